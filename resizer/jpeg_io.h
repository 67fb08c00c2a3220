#pragma once

#include "photo/decoder.h"
#include "resizer/failure.h"
#include "resizer/rgb_image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace resizer {

// A copy the library cannot write; what() says why in French.
class JpegError : public Failure {
public:
    using Failure::Failure;
};

using photo::ColourProfile;

// How a copy is coded beyond its pixels; the defaults are brunsk's own: quality 90, no
// Exif.
struct CopyStyle {
    int quality = 90; // 1 to 100
    // Keep the photo's trimmed Exif (photo::trimmedExif): date, camera and exposure.
    bool keepFacts = false;
    // The APP1 payload written right after the JFIF header; empty: none.
    std::vector<std::uint8_t> exif;
};

// Decodes a whole photo at full size, as stored (the orientation is reported in the
// header, not applied). Throws photo::DecodeError.
RgbImage decodeJpeg(const photo::Source& source, photo::Header& header);

inline RgbImage decodeJpeg(const std::uint8_t* data, std::size_t size, photo::Header& header)
{
    return decodeJpeg(photo::Source::memory(data, size), header);
}

// Encodes R, G, B rows at quality 90 (baseline tables) unless the style says otherwise,
// float forward DCT, 2x2 chroma subsampling, as a progressive file when asked. The style's
// Exif segment, then the profile's segments follow the JFIF header unchanged; nothing else
// is added.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, bool progressive, const ColourProfile& profile = {},
                                     const CopyStyle& style = {});

// The same, written straight to a file descriptor; throws JpegError (saying why, as for a
// full disk) when a write fails.
void encodeJpegTo(int fd, const RgbImage& image, bool progressive, const ColourProfile& profile = {},
                  const CopyStyle& style = {});

namespace detail {
struct EncodeJob;
}

// A single-scan copy encoded as its rows come, straight to a file descriptor: the same
// bytes encodeJpegTo writes for the whole image, without holding it. Every step throws
// JpegError (saying why, as for a full disk) when it fails; the encoder is then spent.
class JpegRowEncoder {
public:
    // Writes the headers and the profile's segments.
    JpegRowEncoder(int fd, std::int32_t width, std::int32_t height, const ColourProfile& profile,
                   const CopyStyle& style = {});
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

} // namespace resizer
