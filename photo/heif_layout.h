#pragma once

#include "photo/decoder.h"

#include <cstdint>

namespace photo {

// What decoding a HEIF file will cost, read from its boxes before the codec sees a byte.
// A grid may name one small tile hundreds of times, and a tile's HEVC parameters may claim
// far more pixels than its declared size: libheif would decode all of it before anything
// could be refused.
struct HeifCost {
    // Pixels the codec makes in all: every coded picture at the larger of its declared size
    // and its sequence parameters' size, once for each time an image uses it.
    std::int64_t decodedPixels = 0;
    // The largest of those pictures, held whole while it is decoded.
    std::int64_t largestPicture = 0;
    // The primary image's declared size, turned by its rotation (irot); 0 when not declared.
    int width = 0;
    int height = 0;
};

// Reads the meta box of a HEIF or AVIF file (the source's first bytes onward), sums its
// coded HEVC pictures and tells the primary image's size. What it cannot make sense of is left to libheif, which refuses it on its own;
// the reading itself stays within the meta box's bytes.
HeifCost heifCost(const Source& source);

} // namespace photo
