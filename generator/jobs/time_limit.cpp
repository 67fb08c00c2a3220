#include "generator/jobs/time_limit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace generator {

std::chrono::milliseconds resizerTimeLimit(std::uintmax_t photoBytes)
{
    using namespace std::chrono_literals;
    return 10s + std::chrono::milliseconds(std::min<std::uintmax_t>(photoBytes / 100, 1'000'000'000));
}

void TimeLimit::launch(const ResizeJob& job)
{
    ResizeJob timed = job;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(job.photo, error);
    auto limit = resizerTimeLimit(error ? 0 : bytes);
    // A clip is read whole to be copied: its time grows with its length.
    if (job.clip)
        limit += std::chrono::milliseconds(static_cast<std::int64_t>(std::min(job.clipSeconds, 86400.0) * 2000));
    timed.timeLimit = std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(limit.count()) * scale_));
    next_.launch(timed);
}

} // namespace generator
