#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace photo {

using Bytes = std::vector<std::uint8_t>;

// A file read at given offsets through its descriptor; its first 64 KiB are read at once,
// since the segments worth a look usually lie there.
class FileBytes {
public:
    explicit FileBytes(int fd);

    // Up to `count` bytes from `offset`, fewer at the end of the file.
    Bytes read(std::uint64_t offset, std::size_t count) const;

private:
    std::size_t readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) const;

    int fd_;
    Bytes head_;
};

// What a JPEG's segments before its image data say; empty fields when absent.
struct JpegSegments {
    int frameWidth = 0; // as stored, from the first frame header
    int frameHeight = 0;
    Bytes exif;      // payload of the first APP1 "Exif" segment, its signature included
    std::string xmp; // the first XMP packet
    Bytes photoshop; // the APP13 "Photoshop 3.0" payloads, joined

    // The Exif orientation, 1 to 8: the first Exif segment counts wherever it stands
    // before the first scan, before or after the frame header, as the decoder reads it.
    int orientation() const;
};

// Walks the markers from the start of the file to the first scan. A damaged structure ends
// the walk; what was found before it stands. Reads only what it keeps, within bounds.
JpegSegments readJpegSegments(const FileBytes& file);

} // namespace photo
