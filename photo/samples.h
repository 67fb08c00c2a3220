#pragma once

#include <cstddef>
#include <cstdint>

namespace photo {

// How a decoder's pixels are laid out before they become 8-bit R G B.
struct SampleFormat {
    int channels = 3;             // R G B, or R G B A
    bool premultiplied = false;   // colours already multiplied by their alpha
    std::uint32_t maxValue = 255; // of a sample: 255, 1023, 4095, 65535...
};

// The colour alpha shows through: white, as a page behind the photo would be.
inline constexpr std::uint8_t kBackground[3] = {255, 255, 255};

// A row made 8-bit R G B in one rounding, half up: alpha composited over the background and
// deep samples scaled down together, so a 16-bit or 10-bit photo is rounded once.
void toRgb8(const std::uint8_t* in, std::size_t width, const SampleFormat& format, std::uint8_t* out);
void toRgb8(const std::uint16_t* in, std::size_t width, const SampleFormat& format, std::uint8_t* out);

} // namespace photo
