#pragma once

#include "photo/colour_profile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace photo {

// A photo that cannot be read; what() says why in plain French, without a file name.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reason for a system error met while opening or reading a photo.
std::string readReason(int error);

// Where the compressed bytes come from: a buffer, or a file descriptor read as a stream
// (never loaded whole; what a decoder skips is seeked over when the descriptor allows it).
struct Source {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int fd = -1;

    static Source memory(const std::uint8_t* bytes, std::size_t count) { return {bytes, count, -1}; }
    static Source descriptor(int descriptor) { return {nullptr, 0, descriptor}; }
};

// What a photo says before any pixel is decoded: enough to weigh the job and refuse it.
struct Header {
    std::int32_t width = 0; // as stored, before the orientation
    std::int32_t height = 0;
    int components = 0;
    bool multipleScans = false; // a progressive JPEG, whose copies are progressive too
    // Bytes the decoder holds for the whole image while it decodes: a multi-scan JPEG's
    // coefficient arrays (2 bytes per coefficient, each component padded to its sampling),
    // a whole decoded frame; 0 when it works a few rows at a time.
    std::int64_t coefficientBytes = 0;
    // Bytes of the decoder's own row buffers and working state, as an upper estimate.
    std::int64_t decoderRowBytes = 0;
    // Pixels the codec makes in all when they are more than width x height: a HEIF grid's
    // tiles, each decoded whole at the size its codec parameters claim; 0 otherwise.
    std::int64_t decodedPixels = 0;
    // Exif orientation 1 to 8 still to apply to the rows given; 1 when absent or unreadable.
    int orientation = 1;
    // Bytes the input holds (the file's size), or -1 when the source cannot tell.
    std::int64_t inputBytes = -1;
    ColourProfile profile;
    // The photo's Exif trimmed to date, camera and exposure (trimmedExif); empty when none.
    std::vector<std::uint8_t> facts;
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

// Rows a decoder gives at most at a time.
inline constexpr int kRowsPerRead = 16;

// A photo seen as a header, then rows: opening reads the header (and refuses what cannot be
// decoded at all); start() begins the decode once the caller has weighed the header; each
// readRows() gives the next rows, top to bottom as stored, 3 bytes per pixel (R G B), 8 bits
// a sample. Every step throws DecodeError, saying why; the decoder is then spent.
class Decoder {
public:
    virtual ~Decoder() = default;

    virtual const Header& header() const = 0;
    virtual void start(const DecodeLimits& limits) = 0;
    // Points `rows` at the next rows (rows[0 .. count-1]), valid until the next call, and
    // returns count (at most kRowsPerRead); 0 once every row has been given.
    virtual int readRows(const std::uint8_t* const*& rows) = 0;
};

// A JPEG: the float inverse DCT at full size, fancy upsampling and block smoothing; a
// one-component file through the 236-level Floyd-Steinberg quantiser, as grey RGB. Warnings
// that can only come from a damaged or hostile file (a scan that repeats what earlier scans
// sent) fail the decode; those a truncated or slightly damaged photo gives are borne, the
// library filling in what is missing.
std::unique_ptr<Decoder> openJpeg(const Source& source);

// A PNG: the image before any animation's frames; palettes, grey and transparency made
// R G B, alpha composited over white, 16-bit samples rounded once to 8 bits. Its eXIf
// orientation and iCCP profile count as a JPEG's do.
std::unique_ptr<Decoder> openPng(const Source& source);

// A HEIF photo (HEIC): its primary image, upright by its own transforms (orientation 1).
std::unique_ptr<Decoder> openHeif(const Source& source);

// An AVIF photo: its first frame, its rotation and mirror given as the orientation.
std::unique_ptr<Decoder> openAvif(const Source& source);

// The decoder for the kind of photo the first bytes tell: PNG, HEIF, AVIF, else JPEG.
std::unique_ptr<Decoder> openPhoto(const Source& source);

} // namespace photo
