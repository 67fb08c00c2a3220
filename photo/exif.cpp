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

// The TIFF header's byte order and the offset of IFD0; false when it is not a TIFF header.
bool readTiffHeader(const std::uint8_t* tiff, std::size_t length, bool& bigEndian, std::uint32_t& ifd0)
{
    if (length < 8)
        return false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return false;
    if (readTiff(tiff + 2, bigEndian, 2) != 42)
        return false;
    ifd0 = readTiff(tiff + 4, bigEndian, 4);
    return true;
}

// A LONG (or SHORT) value of a directory entry.
std::uint32_t entryValue(const std::uint8_t* entry, bool bigEndian)
{
    return readTiff(entry + 2, bigEndian, 2) == 3 ? readTiff(entry + 8, bigEndian, 2)
                                                  : readTiff(entry + 8, bigEndian, 4);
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
    bool bigEndian = false;
    std::uint32_t ifd = 0;
    if (!readTiffHeader(tiff, length, bigEndian, ifd))
        return 1;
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

ExifThumbnail exifThumbnail(const std::uint8_t* payload, std::size_t size)
{
    if (size < kExifSignature.size() || std::memcmp(payload, kExifSignature.data(), kExifSignature.size()) != 0)
        return {};
    const std::uint8_t* tiff = payload + kExifSignature.size();
    const std::size_t length = size - kExifSignature.size();
    bool bigEndian = false;
    std::uint32_t ifd0 = 0;
    if (!readTiffHeader(tiff, length, bigEndian, ifd0) || ifd0 > length || length - ifd0 < 2)
        return {};
    // IFD1 follows IFD0's entries through its next-directory offset.
    const std::size_t next = std::size_t(ifd0) + 2 + std::size_t(readTiff(tiff + ifd0, bigEndian, 2)) * 12;
    if (next + 4 > length)
        return {};
    const std::uint32_t ifd1 = readTiff(tiff + next, bigEndian, 4);
    if (ifd1 == 0 || ifd1 > length || length - ifd1 < 2)
        return {};
    std::uint64_t at = 0;
    std::uint64_t bytes = 0;
    const std::uint32_t entries = readTiff(tiff + ifd1, bigEndian, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t(ifd1) + 2 + std::size_t(i) * 12;
        if (entry + 12 > length)
            return {};
        const std::uint32_t tag = readTiff(tiff + entry, bigEndian, 2);
        if (tag == 0x0201)
            at = entryValue(tiff + entry, bigEndian);
        else if (tag == 0x0202)
            bytes = entryValue(tiff + entry, bigEndian);
    }
    if (bytes < 4 || at > length || bytes > length - at || tiff[at] != 0xFF || tiff[at + 1] != 0xD8)
        return {};
    return {kExifSignature.size() + std::size_t(at), std::size_t(bytes)};
}

} // namespace photo
