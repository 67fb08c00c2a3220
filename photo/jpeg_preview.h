#pragma once

#include <cstdint>
#include <vector>

namespace photo {

// A JPEG decoded small: R G B rows, top to bottom as stored (the orientation not applied).
struct PreviewImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Decodes the JPEG open at fd (read from its start) at the smallest of 1/1, 1/2, 1/4 and
// 1/8 of its size whose longer side still reaches `side`, libjpeg scaling as it decodes. A
// progressive photo is drawn from its first scans only, as soon as each component has its
// block averages: at 1/8 that is the whole picture a preview needs, and the rest of a large
// file is never read. Empty when the file cannot be decoded, or would take more than
// maxBytes of memory.
PreviewImage decodeJpegPreview(int fd, int side, std::int64_t maxBytes = std::int64_t(256) << 20);

} // namespace photo
