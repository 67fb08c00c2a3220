#include "photo/exif.h"

#include <cstring>

namespace photo {

namespace {

std::uint32_t readTiff(const std::uint8_t* p, bool bigEndian, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

} // namespace

int exifOrientation(const std::uint8_t* payload, std::size_t size)
{
    if (size < kExifSignature.size() || std::memcmp(payload, kExifSignature.data(), kExifSignature.size()) != 0)
        return 1;
    return tiffOrientation(payload + kExifSignature.size(), size - kExifSignature.size());
}

int tiffOrientation(const std::uint8_t* tiff, std::size_t length)
{
    if (length < 8)
        return 1;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return 1;
    if (readTiff(tiff + 2, bigEndian, 2) != 42)
        return 1;
    const std::uint32_t ifd = readTiff(tiff + 4, bigEndian, 4);
    if (ifd > length || length - ifd < 2)
        return 1;
    const std::uint32_t entries = readTiff(tiff + ifd, bigEndian, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        if (at + 12 > length)
            return 1;
        const std::uint8_t* entry = tiff + at;
        if (readTiff(entry, bigEndian, 2) != 0x0112)
            continue;
        const std::uint32_t type = readTiff(entry + 2, bigEndian, 2);
        const std::uint32_t count = readTiff(entry + 4, bigEndian, 4);
        std::uint32_t value;
        if (type == 3 && count >= 1) // SHORT, held in the first two bytes of the value field
            value = readTiff(entry + 8, bigEndian, 2);
        else if (type == 4 && count >= 1) // LONG, from writers that chose it
            value = readTiff(entry + 8, bigEndian, 4);
        else
            return 1;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

} // namespace photo
