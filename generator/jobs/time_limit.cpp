#include "generator/jobs/time_limit.h"

#include "common/stored_bytes.h"

#include <algorithm>

#include <sys/stat.h>

namespace generator {

std::chrono::milliseconds resizerTimeLimit(std::uintmax_t photoBytes)
{
    using namespace std::chrono_literals;
    // A millisecond for every 100 bytes stored; ten minutes at most, whatever the photo.
    return 10s + std::chrono::milliseconds(std::min<std::uintmax_t>(photoBytes / 100, kLongestExtra.count()));
}

void TimeLimit::launch(const ResizeJob& job)
{
    ResizeJob timed = job;
    // The bytes brunsk can read, not the size a sparse file claims.
    struct stat info {};
    const bool known = ::stat(job.photo.c_str(), &info) == 0;
    auto limit = resizerTimeLimit(known ? static_cast<std::uintmax_t>(common::storedBytes(info)) : 0);
    // A clip is read whole to be copied: its time grows with its length.
    if (job.clip)
        limit += std::chrono::milliseconds(static_cast<std::int64_t>(std::min(job.clipSeconds, 86400.0) * 2000));
    timed.timeLimit = std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(limit.count()) * scale_));
    next_.launch(timed);
}

} // namespace generator
