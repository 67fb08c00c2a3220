/*
 * Walks a JPEG's markers from its start-of-image marker to its first scan and keeps a few
 * segments' contents. FileBytes holds the file's first 64 KiB and reads anything else with pread.
 * readJpegSegments steps over fill bytes, stray bytes and markers that have no length, and passes
 * each segment that has a length to readSegment. readSegment keeps the first frame header's size,
 * the first Exif and XMP APP1 payloads, and the APP13 Photoshop payloads joined up to a cap. Every
 * loop and read has a fixed limit, so a hostile file cannot make the walk run long.
 */
#include "photo/jpeg_markers.h"

#include "photo/exif.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace photo {

namespace {

// Segments worth a look are short (64 KiB at most each); what matters is bounded too.
constexpr std::size_t kHeadBytes = 64 * 1024;
// The walk ends after this many markers. The fill-byte count is kept across the whole walk, not
// reset for each marker.
constexpr int kMaxMarkers = 1024;
constexpr int kMaxFillBytes = 1 << 16;
// Stray bytes are searched only this far for the next marker; if none turns up, the walk ends.
constexpr std::size_t kMaxStrayBytes = 1 << 12;
// A Photoshop segment that would push the joined bytes past this cap is skipped whole. A later,
// smaller segment may still fit.
constexpr std::size_t kMaxPhotoshopBytes = 1 << 20;

bool startsWith(const Bytes& bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool isFrameMarker(int marker)
{
    // Accepts SOF0 to SOF15 but not C4 (DHT), C8 (reserved) and CC (DAC), which share that range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Keeps what the segment at payloadAt holds when it is one of those wanted.
void readSegment(const FileBytes& file, int marker, std::uint64_t payloadAt, std::size_t payloadSize, bool& frameSeen,
                 JpegSegments& found)
{
    if (isFrameMarker(marker) && !frameSeen) {
        frameSeen = true;
        // The frame payload starts with a precision byte, then height and width as big-endian
        // 16-bit values. For example, 08 01 E0 02 80 gives height 480 and width 640.
        const Bytes frame = file.read(payloadAt, 5);
        if (frame.size() == 5) {
            found.frameHeight = (frame[1] << 8) | frame[2];
            found.frameWidth = (frame[3] << 8) | frame[4];
        }
    } else if (marker == 0xE1 && (found.exif.empty() || found.xmp.empty())) {
        // A segment is read whole only once its signature says it is wanted.
        static constexpr std::string_view kXmp{"http://ns.adobe.com/xap/1.0/\0", 29};
        // Reads at most as many bytes as the XMP signature holds, so an unwanted segment costs
        // only this short read.
        const Bytes signature = file.read(payloadAt, std::min(payloadSize, kXmp.size()));
        if (found.exif.empty() && startsWith(signature, kExifSignature)) {
            found.exif = file.read(payloadAt, payloadSize);
        } else if (found.xmp.empty() && startsWith(signature, kXmp)) {
            const Bytes payload = file.read(payloadAt, payloadSize);
            // Drops the signature and keeps the packet. The min guards a payload cut shorter than
            // its signature.
            found.xmp.assign(payload.begin() + static_cast<std::ptrdiff_t>(std::min(kXmp.size(), payload.size())),
                             payload.end());
        }
    } else if (marker == 0xED && found.photoshop.size() + payloadSize <= kMaxPhotoshopBytes) {
        static constexpr std::string_view kPhotoshop{"Photoshop 3.0\0", 14};
        if (startsWith(file.read(payloadAt, std::min(payloadSize, kPhotoshop.size())), kPhotoshop)) {
            const Bytes payload = file.read(payloadAt, payloadSize);
            // A segment holding only its signature adds nothing.
            if (payload.size() > kPhotoshop.size())
                found.photoshop.insert(found.photoshop.end(),
                                       payload.begin() + static_cast<std::ptrdiff_t>(kPhotoshop.size()), payload.end());
        }
    }
}

} // namespace

// head_ shrinks to what was actually read, so a file shorter than 64 KiB has a short head.
FileBytes::FileBytes(int fd) : fd_(fd)
{
    head_.resize(kHeadBytes);
    const std::size_t got = readAt(0, head_.data(), head_.size());
    head_.resize(got);
}

Bytes FileBytes::read(std::uint64_t offset, std::size_t count) const
{
    Bytes out;
    // Serves from the head only when the whole range lies inside it. Testing offset first keeps
    // the subtraction from underflowing.
    if (offset < head_.size() && head_.size() - offset >= count) {
        out.assign(head_.begin() + static_cast<std::ptrdiff_t>(offset),
                   head_.begin() + static_cast<std::ptrdiff_t>(offset + count));
        return out;
    }
    out.resize(count);
    // The result is shorter than count at end of file or on a read error.
    out.resize(readAt(offset, out.data(), count));
    return out;
}

std::size_t FileBytes::readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's file position unchanged. The loop retries on EINTR and
        // stops at end of file or on error.
        const ssize_t n = ::pread(fd_, to + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int JpegSegments::orientation() const
{
    return exif.empty() ? 1 : exifOrientation(exif.data(), exif.size());
}

JpegSegments readJpegSegments(const FileBytes& file)
{
    JpegSegments found;
    const Bytes start = file.read(0, 2);
    // Without a start-of-image marker the result is empty.
    if (start.size() < 2 || start[0] != 0xFF || start[1] != 0xD8)
        return found;
    std::uint64_t pos = 2;
    bool frameSeen = false;
    int fillBytes = 0;
    for (int markers = 0; markers < kMaxMarkers; ++markers) {
        Bytes header = file.read(pos, 4);
        // Fill bytes may pad a marker.
        while (header.size() >= 2 && header[0] == 0xFF && header[1] == 0xFF && ++fillBytes < kMaxFillBytes) {
            ++pos;
            header = file.read(pos, 4);
        }
        // A first byte other than FF, or FF followed by a stuffed 00, is not a marker.
        if (header.size() >= 2 && (header[0] != 0xFF || header[1] == 0x00)) {
            // Stray bytes between segments: the decoder skips them to the next marker.
            const Bytes stray = file.read(pos, kMaxStrayBytes);
            std::size_t at = 0;
            // Looks for FF followed by a byte that is neither 00 nor FF, i.e. a real marker.
            while (at + 1 < stray.size() && !(stray[at] == 0xFF && stray[at + 1] != 0x00 && stray[at + 1] != 0xFF))
                ++at;
            if (at + 1 >= stray.size())
                return found;
            pos += at;
            header = file.read(pos, 4);
        }
        if (header.size() < 2 || header[0] != 0xFF)
            return found;
        const int marker = header[1];
        // Start of scan or end of image ends the walk.
        if (marker == 0xDA || marker == 0xD9)
            return found;
        // TEM, RST0 to RST7 and SOI have no length field, only their two marker bytes.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (header.size() < 4)
            return found;
        // The length counts its own two bytes. For example, FF E1 00 10 gives a payload of 14
        // bytes at pos + 4, and the next marker at pos + 18.
        const std::size_t length = (std::size_t(header[2]) << 8) | header[3];
        if (length < 2)
            return found;
        const std::uint64_t payloadAt = pos + 4;
        pos += 2 + length;
        readSegment(file, marker, payloadAt, length - 2, frameSeen, found);
    }
    return found;
}

} // namespace photo
