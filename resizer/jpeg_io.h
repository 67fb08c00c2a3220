#pragma once

#include "resizer/failure.h"
#include "resizer/rgb_image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace resizer {

// A photo the library cannot read, or a copy it cannot write; what() says why in French.
class JpegError : public Failure {
public:
    using Failure::Failure;
};

// The ICC colour profile a photo carries: the payloads of its APP2 "ICC_PROFILE" segments
// ("ICC_PROFILE\0", sequence number, count, then the profile's bytes), in sequence order
// and unchanged. Empty when the photo has none, or only a damaged or incomplete set.
struct ColourProfile {
    std::vector<std::vector<std::uint8_t>> chunks;

    bool empty() const { return chunks.empty(); }
    std::int64_t bytes() const
    {
        std::int64_t total = 0;
        for (const auto& chunk : chunks)
            total += static_cast<std::int64_t>(chunk.size());
        return total;
    }
};

// Profile bytes kept from one photo; a larger set is dropped whole. Display and camera
// profiles take a few kilobytes, the largest printer tables a few megabytes.
inline constexpr std::int64_t kMaxProfileBytes = std::int64_t(4) << 20;

// Where the compressed bytes come from: a buffer, or a file descriptor read as a stream
// (never loaded whole; skipped segments are seeked over when the descriptor allows it).
struct JpegSource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int fd = -1;

    static JpegSource memory(const std::uint8_t* bytes, std::size_t count) { return {bytes, count, -1}; }
    static JpegSource descriptor(int descriptor) { return {nullptr, 0, descriptor}; }
};

struct JpegHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int components = 0;
    bool multipleScans = false; // progressive input, re-encoded progressive
    // Bytes of the whole-image coefficient arrays the decoder keeps for a multi-scan file
    // (2 bytes per coefficient, each component padded to its sampling); 0 for one scan.
    std::int64_t coefficientBytes = 0;
    // Bytes of the decoder's own row buffers, as an upper estimate.
    std::int64_t decoderRowBytes = 0;
    // Exif orientation 1 to 8 of the first APP1 "Exif" segment; 1 when absent or unreadable.
    int orientation = 1;
    // Bytes the input holds (the file's size), or -1 when the source cannot tell.
    std::int64_t inputBytes = -1;
    ColourProfile profile;
};

// A progressive photo has about ten scans; each scan can cost a pass over the image.
inline constexpr int kMaxScans = 64;

// What a decode may cost, checked as the file is read.
struct DecodeLimits {
    // Scans of input beyond this number stop the decode.
    int maxScans = kMaxScans;
    // Largest memory the library may take for itself; 0 leaves it unbounded.
    std::int64_t decoderMemory = 0;
    // Blocks (8 x 8 samples of one component) the scans may visit in all, counting each
    // scan's components whole; 0 leaves it unbounded. Each scan is a pass over its blocks.
    std::int64_t scanBlocks = 0;
};

// Called with the header before any pixel is decoded; throwing from it stops the decode.
// It may lower the limits, typically the decoder's memory to what the header says it needs.
using HeaderCheck = std::function<void(const JpegHeader&, DecodeLimits&)>;

// Receives decoded rows in order, a few at a time (3 bytes per pixel, R G B).
using RowConsumer = std::function<void(const std::uint8_t* const* rows, int count)>;

// Decodes a JPEG row by row, as decodeJpeg does, handing the rows to consume instead of
// keeping them. Warnings that can only come from a damaged or hostile file (a scan that
// repeats what earlier scans sent) fail the decode like errors; the warnings a truncated
// or slightly damaged photo gives are borne, the library filling in what is missing.
void decodeJpegRows(const JpegSource& source, JpegHeader& header, const HeaderCheck& check, const RowConsumer& consume,
                    const DecodeLimits& limits = {});

// Decodes a whole JPEG at full size with the float inverse DCT, as stored (the orientation
// is reported, not applied). A one-component file goes through the 236-level
// Floyd-Steinberg quantiser and comes out as grey RGB. Fatal errors throw JpegError.
RgbImage decodeJpeg(const JpegSource& source, JpegHeader& header, const HeaderCheck& check = {});

inline RgbImage decodeJpeg(const std::uint8_t* data, std::size_t size, JpegHeader& header)
{
    return decodeJpeg(JpegSource::memory(data, size), header);
}

// Encodes R, G, B rows at quality 90 (baseline tables), float forward DCT, 2x2 chroma
// subsampling, as a progressive file when asked. The profile's segments follow the JFIF
// header unchanged; nothing else is added.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, bool progressive, const ColourProfile& profile = {});

// The same, written straight to a file descriptor; throws JpegError (saying why, as for a
// full disk) when a write fails.
void encodeJpegTo(int fd, const RgbImage& image, bool progressive, const ColourProfile& profile = {});

namespace detail {
struct EncodeJob;
}

// A single-scan copy encoded as its rows come, straight to a file descriptor: the same
// bytes encodeJpegTo writes for the whole image, without holding it. Every step throws
// JpegError (saying why, as for a full disk) when it fails; the encoder is then spent.
class JpegRowEncoder {
public:
    // Writes the headers and the profile's segments.
    JpegRowEncoder(int fd, std::int32_t width, std::int32_t height, const ColourProfile& profile);
    ~JpegRowEncoder();
    JpegRowEncoder(const JpegRowEncoder&) = delete;
    JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;

    // The next row, 3 bytes per pixel.
    void writeRow(const std::uint8_t* row);
    // After the last row: writes what is left of the file.
    void finish();

private:
    [[noreturn]] void fail();

    std::unique_ptr<detail::EncodeJob> job_;
};

// The Exif orientation held in the payload of an APP1 segment ("Exif\0\0" then TIFF data,
// either byte order): IFD0 tag 0x0112. 1 when absent, unreadable or out of range.
int exifOrientation(const std::uint8_t* payload, std::size_t size);

} // namespace resizer
