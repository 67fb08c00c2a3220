#pragma once

#include "resizer/jpeg_io.h"
#include "resizer/rgb_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resizer {

struct TargetSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The longer side becomes `size`; the other is scaled by the extended-precision quotient
// and rounded half to even (1280 x 853 at 640 gives 640 x 426).
TargetSize targetSize(std::int32_t width, std::int32_t height, std::int32_t size);

// A size argument: optional blanks, an optional sign, then decimal digits, or hexadecimal
// digits after "$" or "0x"; nothing else, and within the signed 32-bit range.
std::optional<std::int32_t> parseSizeArgument(std::string_view text);

// No image that a job holds (source, intermediate or result) may exceed this many pixels:
// a header that claims more is refused before anything is decoded. 2^28 pixels is 768 MiB
// of 24-bit samples.
inline constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

// Everything a job holds at once, as the header predicts it, must fit in this: the
// decoder's coefficient arrays (multi-scan files) and row buffers, a stored image when
// the orientation needs one, the resampler's weights and intermediate rows, the results
// and the encoder's own arrays. A baseline photo of kMaxPixels resized to its own size
// needs about 800 MiB held whole (resizeToImages), 13 MiB streamed to its file.
inline constexpr std::int64_t kMemoryBudget = std::int64_t(1) << 30;

// What decoding may cost is bounded by the bytes the input carries: every photo gets a
// free allowance (any photo of up to 16 megapixels), and beyond it a claimed size must be
// paid for in bytes. Real photos hold a byte for every 1 to 24 pixels; a plain colour, the
// extreme, a byte for 64 pixels (baseline, standard tables, as most cameras and editors
// write) to 170 (optimised tables or progressive). A file far shorter than its claimed
// size is refused before any pixel is decoded; a 1 MB file gets at most about 80
// megapixels, under a second of decoding, and a quarter of a gibibyte.
struct DataBounds {
    // Pixels of the photo.
    std::int64_t freePixels = std::int64_t(1) << 24;
    std::int64_t pixelsPerByte = 64;
    // What decoding holds in whole-image arrays: the coefficients of a progressive photo and
    // the stored photo of a turned one.
    std::int64_t freeMemory = std::int64_t(128) << 20;
    std::int64_t memoryPerByte = 64;
    // Blocks visited by the scans, each scan counting every block of its components.
    std::int64_t freeScanBlocks = std::int64_t(1) << 23; // 64 scans over 8 megapixels
    std::int64_t scanBlocksPerByte = 8;
};

struct ResizeLimits {
    std::int64_t maxPixels = kMaxPixels;
    std::int64_t memoryBudget = kMemoryBudget;
    int maxScans = photo::kMaxScans;
    DataBounds data;
};

// The text after the last folder separator, as the job's messages show it.
std::string displayName(const std::string& path);

// A name as a terminal may show it: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 are written as \xHH, so a name cannot retitle, recolour or clear the terminal.
std::string escapeForTerminal(std::string_view text);

// How the copies of a file job are laid out: progressive when the photo is (each copy
// then held whole to be encoded), or always sequential (baseline), streamed to its file
// as its rows are made. The pixels are the same either way.
enum class CopyScans { likePhoto, sequential };

// What a file job (resizeJpegFile) with copies like the photo predicts it will hold for
// these sides, from the header alone: sequential copies streamed to their files,
// progressive ones held whole. Throws Failure when an image would exceed maxPixels or no
// target can be made.
std::int64_t jobMemory(const photo::Header& header, const std::vector<std::int32_t>& sides,
                       std::int64_t maxPixels = kMaxPixels);

// One result of a job: the upright picture at one side, or why it could not be made.
struct Resized {
    std::int32_t side = 0;
    RgbImage image;
    bool made = false;
    std::string error; // why it was not made
};

// Decodes once and resizes the upright photo to every side (Lanczos3). A side whose
// target is impossible fails alone; a decode failure, or a job beyond the limits, throws
// Failure. A shorter side that rounds to 0 becomes 1.
std::vector<Resized> resizeToImages(const photo::Source& source, const std::vector<std::int32_t>& sides,
                                    photo::Header& header, const ResizeLimits& limits = {});

// Resizes a JPEG held in memory and returns the encoded result. Throws on any failure,
// including a header that claims more than maxPixels for any image the job would hold.
std::vector<std::uint8_t> resizeJpeg(const std::uint8_t* data, std::size_t size, std::int32_t targetSide,
                                     std::int64_t maxPixels = kMaxPixels);

// Opens a photo for reading without ever blocking (a FIFO or device would): regular
// files only. Returns the descriptor; throws Failure.
int openInput(const std::string& path);

// Reads input, resizes its longer side to `size` with Lanczos3 and replaces output with
// a JPEG of quality 90. Throws on any failure, leaving an existing output untouched.
void resizeJpegFile(std::int32_t size, const std::string& input, const std::string& output);

// What became of one output: written, or why not (a Failure's text).
struct OutputOutcome {
    bool written = false;
    std::string reason;
};

// The same for several sides from one decode; returns, for each output in order, what
// became of it. Copies carry the photo's colour profile and no other metadata. Throws
// Failure when the input cannot be read or decoded, or nothing can be made.
std::vector<OutputOutcome> resizeJpegFile(const std::string& input,
                                          const std::vector<std::pair<std::int32_t, std::string>>& outputs,
                                          CopyScans scans = CopyScans::likePhoto, const CopyStyle& style = {});

} // namespace resizer
