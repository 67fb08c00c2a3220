#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace photo {

// The signature that opens an APP1 segment of Exif data.
inline constexpr std::string_view kExifSignature{"Exif\0\0", 6};

// The Exif orientation held in the payload of an APP1 segment ("Exif\0\0" then TIFF data,
// either byte order): IFD0 tag 0x0112. 1 when absent, unreadable or out of range.
int exifOrientation(const std::uint8_t* payload, std::size_t size);

// The same from bare TIFF data, as PNG's eXIf chunk holds it.
int tiffOrientation(const std::uint8_t* tiff, std::size_t size);

// An APP1 payload that keeps only what a viewer of a copy wants to know and nothing that
// locates or identifies beyond the camera: the date taken (DateTimeOriginal and its
// OffsetTimeOriginal), Make, Model, and the exposure (ExposureTime, FNumber, ISO,
// FocalLength), each copied only when whole and of its usual type. No orientation (copies
// are upright), no GPS, no serial number, no maker's notes, no thumbnail. Empty when none
// of these is there. Little-endian, whatever the photo's order; at most a few hundred
// bytes.
std::vector<std::uint8_t> trimmedExif(const std::uint8_t* payload, std::size_t size);

// Exif orientations: how the stored pixels are turned to be seen upright. 1 as stored,
// 2 mirrored left-right, 3 turned half a turn, 4 mirrored top-bottom, 5 transposed,
// 6 turned a quarter clockwise, 7 transversed, 8 turned a quarter anticlockwise.
inline bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace photo
