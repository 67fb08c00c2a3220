#pragma once

#include <algorithm>
#include <cstdint>

#include <sys/stat.h>

namespace common {

// The bytes of a file a reader gets that are really stored: its size, but no more than its
// allocated blocks hold, so a sparse file (holes read as zeros and cost nothing to make)
// earns no allowance of work or time for its holes. A file without a single block (all
// hole, or data kept inside the inode) counts one page at most.
inline std::int64_t storedBytes(const struct stat& info)
{
    const std::int64_t size = static_cast<std::int64_t>(info.st_size);
    const std::int64_t allocated = static_cast<std::int64_t>(info.st_blocks) * 512;
    return allocated == 0 ? std::min<std::int64_t>(size, 4096) : std::min(size, allocated);
}

} // namespace common
