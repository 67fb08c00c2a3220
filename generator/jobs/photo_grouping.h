#pragma once

#include "generator/jobs/job_sink.h"

namespace generator {

// The head of the launch chain. One job per photo makes every picture the album needs of
// it, from one decode: the photo's first launch place starts the whole job, the later
// ones start nothing (their picture is on its way). Paced by the clock, every picture
// keeps a launch of its own instead.
class PhotoGrouping final : public PictureLauncher {
public:
    enum class Mode { onePerPhoto, onePerPicture };

    PhotoGrouping(JobSink& next, Mode mode) : next_(next), mode_(mode) {}

    void launchPicture(const ResizeJob& photoJob, std::size_t copy) override;

private:
    JobSink& next_;
    Mode mode_;
};

} // namespace generator
