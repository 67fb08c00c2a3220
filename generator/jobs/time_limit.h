#pragma once

#include "generator/jobs/job_sink.h"

#include <chrono>
#include <cstdint>

namespace generator {

// The most a job's time limit grows with its photo's bytes.
inline constexpr std::chrono::milliseconds kLongestExtra{590'000};

// How long a resizer job may run before it is ended and its picture counted as failed:
// 10 s, plus 1 s for every 100 kB stored of its photo (a sparse file's holes earn nothing),
// ten minutes at most. A 20-megapixel photo takes a fraction of a second; only a job stuck
// on a crafted or endless input comes near it.
std::chrono::milliseconds resizerTimeLimit(std::uintmax_t photoBytes);

// Gives each job its time limit, from the size of the photo it reads, scaled (tests
// shorten it).
class TimeLimit final : public JobSink {
public:
    TimeLimit(JobSink& next, double scale) : next_(next), scale_(scale) {}

    void launch(const ResizeJob& job) override;

private:
    JobSink& next_;
    double scale_;
};

} // namespace generator
