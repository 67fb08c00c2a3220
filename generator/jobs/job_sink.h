#pragma once

#include "generator/jobs/resize_job.h"

#include <cstddef>
#include <cstdint>

namespace generator {

// A step of the launch chain: takes a job on its way to its process, and hands it on,
// changed, or not at all.
class JobSink {
public:
    virtual ~JobSink() = default;
    virtual void launch(const ResizeJob& job) = 0;
};

// A launch place asks for every copy of the photo's job at once.
inline constexpr std::size_t kEveryCopy = SIZE_MAX;

// Where the pages' launch places send the picture they need: copy number copy of the
// photo's whole job (the pictures in the order the pages first need them), or kEveryCopy.
class PictureLauncher {
public:
    virtual ~PictureLauncher() = default;
    virtual void launchPicture(const ResizeJob& photoJob, std::size_t copy) = 0;
};

} // namespace generator
