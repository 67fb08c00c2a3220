/*
 * Turns one row of 8- or 16-bit samples, R G B or R G B A, into 8-bit R G B in a single rounding,
 * compositing alpha over kBackground.
 */
#include "photo/samples.h"

namespace photo {

namespace {

template <typename Sample>
void reduce(const Sample* in, std::size_t width, const SampleFormat& format, std::uint8_t* out)
{
    const std::uint64_t max = format.maxValue;
    if (format.channels == 3) {
        // round(c * 255 / max)
        for (std::size_t i = 0; i < width * 3; ++i)
            out[i] = static_cast<std::uint8_t>((std::uint64_t(in[i]) * 510 + max) / (2 * max));
        return;
    }
    for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
        // Samples above maxValue are clamped first; 64-bit sums hold up to 65535² × 255 × 2.
        const std::uint64_t alpha = in[3] > max ? max : in[3];
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t colour = in[c] > max ? max : in[c];
            // round((c * a + B * (max - a)) * 255 / max^2), B on 0..255 scaled by max / 255;
            // premultiplied colours already hold c * a / max.
            const std::uint64_t shown = format.premultiplied ? colour * 255 * max : colour * alpha * 255;
            // E.g. max 255, colour 0 and alpha 128: 255 × 255 × 127 over 65025 gives 127.
            const std::uint64_t behind = std::uint64_t(kBackground[c]) * max * (max - alpha);
            const std::uint64_t den = max * max;
            const std::uint64_t value = ((shown + behind) * 2 + den) / (2 * den);
            // A premultiplied colour larger than its alpha can exceed 255, so the result is
            // clamped.
            out[c] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
        }
    }
}

} // namespace

void toRgb8(const std::uint8_t* in, std::size_t width, const SampleFormat& format, std::uint8_t* out)
{
    reduce(in, width, format, out);
}

void toRgb8(const std::uint16_t* in, std::size_t width, const SampleFormat& format, std::uint8_t* out)
{
    reduce(in, width, format, out);
}

} // namespace photo
