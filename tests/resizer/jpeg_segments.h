#pragma once

// Taking JPEG files apart and patching them, for inputs no encoder would write.

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fixtures {

struct JpegSegment {
    std::uint8_t marker = 0;
    std::vector<std::uint8_t> bytes; // marker, length, payload, and a scan's entropy data
    std::size_t headerLength = 0;    // the marker segment alone, without entropy data
};

inline std::vector<JpegSegment> jpegSegments(const std::vector<std::uint8_t>& jpeg)
{
    std::vector<JpegSegment> segments;
    std::size_t p = 0;
    while (p + 1 < jpeg.size()) {
        if (jpeg[p] != 0xFF)
            throw std::runtime_error("not at a marker");
        const std::uint8_t marker = jpeg[p + 1];
        std::size_t end = p + 2;
        if (marker != 0xD8 && marker != 0xD9 && !(marker >= 0xD0 && marker <= 0xD7)) {
            if (p + 3 >= jpeg.size())
                throw std::runtime_error("cut segment");
            end = p + 2 + (std::size_t(jpeg[p + 2]) << 8 | jpeg[p + 3]);
        }
        const std::size_t header = end - p;
        if (marker == 0xDA) // entropy data runs to the next marker other than a stuffed byte or restart
            while (end + 1 < jpeg.size()
                   && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && !(jpeg[end + 1] >= 0xD0 && jpeg[end + 1] <= 0xD7)))
                ++end;
        segments.push_back({marker, {jpeg.begin() + long(p), jpeg.begin() + long(std::min(end, jpeg.size()))}, header});
        p = end;
    }
    return segments;
}

inline std::size_t frameHeaderAt(const std::vector<std::uint8_t>& jpeg)
{
    for (std::size_t i = 0; i + 11 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2)
            return i;
    throw std::runtime_error("no frame header");
}

inline void setFrameSize(std::vector<std::uint8_t>& jpeg, int width, int height)
{
    const std::size_t at = frameHeaderAt(jpeg);
    jpeg[at + 5] = std::uint8_t(height >> 8);
    jpeg[at + 6] = std::uint8_t(height);
    jpeg[at + 7] = std::uint8_t(width >> 8);
    jpeg[at + 8] = std::uint8_t(width);
}

inline void setLumaSampling(std::vector<std::uint8_t>& jpeg, int horizontal, int vertical)
{
    jpeg[frameHeaderAt(jpeg) + 11] = std::uint8_t(horizontal << 4 | vertical);
}

// An APP1 "Exif" segment whose IFD0 holds the given entries (tag, type, count, value as
// stored in the 4-byte field), in either byte order.
struct ExifEntry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

inline std::vector<std::uint8_t> exifSegment(const std::vector<ExifEntry>& entries, bool bigEndian)
{
    std::vector<std::uint8_t> tiff;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff.push_back(std::uint8_t(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    put(42, 2);
    put(8, 4);
    put(std::uint32_t(entries.size()), 2);
    for (const ExifEntry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        if (e.type == 3) { // a SHORT sits in the first two bytes of the field
            put(e.value, 2);
            put(0, 2);
        } else {
            put(e.value, 4);
        }
    }
    put(0, 4); // no next IFD
    const std::uint8_t start[] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    std::vector<std::uint8_t> segment(std::begin(start), std::end(start));
    for (const std::uint8_t byte : tiff)
        segment.push_back(byte);
    segment[2] = std::uint8_t((segment.size() - 2) >> 8);
    segment[3] = std::uint8_t(segment.size() - 2);
    return segment;
}

// The JPEG with a segment inserted right after its SOI marker.
inline std::vector<std::uint8_t> withSegment(std::vector<std::uint8_t> jpeg, const std::vector<std::uint8_t>& segment)
{
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

} // namespace fixtures
