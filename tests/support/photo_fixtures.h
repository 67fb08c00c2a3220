#pragma once

// PNG, HEIF and AVIF photos made on the fly with the libraries' own encoders.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fixtures {

// A sample of a pixel (R G B A), on the scale of the photo's depth (255, 1023, 65535...).
using PixelAt = std::function<std::vector<std::uint32_t>(int x, int y)>;

enum class PngColour { grey, rgb, palette, greyAlpha, rgba };

struct PngRecipe {
    int width = 48;
    int height = 32;
    PngColour colour = PngColour::rgb;
    int depth = 8; // bits a sample (palette: bits an index)
    bool interlaced = false;
    PixelAt pixel = {}; // R G B A at the given depth (grey takes R; palette: colours below)
    std::vector<std::vector<std::uint8_t>> palette = {}; // R G B A each, for palette images
    std::vector<std::uint8_t> exif = {};                 // eXIf chunk: bare TIFF data
    std::vector<std::uint8_t> iccProfile = {};           // iCCP chunk
    bool animated = false;                               // an acTL chunk before the image, a second frame after it
};

std::vector<std::uint8_t> makePng(const PngRecipe& recipe);

struct HeifRecipe {
    int width = 48;
    int height = 32;
    int depth = 8;
    bool alpha = false;
    int orientation = 1; // written as irot/imir
    PixelAt pixel = {};
    std::optional<int> nclxPrimaries = {}; // a colour description instead of a profile
    std::vector<std::uint8_t> iccProfile = {};
};

// Empty when libheif here has no HEVC encoder, or cannot encode at that depth.
std::vector<std::uint8_t> makeHeif(const HeifRecipe& recipe);

// A HEIF grid, as phones write their photos: `rows` x `columns` uses of one coded tile (the
// recipe's picture), the grid turned by `orientation` (irot/imir on the grid item; not 5 or 7). A tile may
// declare another size than its coded one (`tileWidth`, `tileHeight`): hostile files do.
struct HeifGridRecipe {
    HeifRecipe tile = {};
    int rows = 2;
    int columns = 2;
    int tileWidth = 0; // 0: the coded size
    int tileHeight = 0;
    int orientation = 1;
};

// Empty when libheif here has no HEVC encoder.
std::vector<std::uint8_t> makeHeifGrid(const HeifGridRecipe& recipe);

struct AvifRecipe {
    int width = 48;
    int height = 32;
    int depth = 8;
    bool alpha = false;
    int quarterTurns = 0; // irot: anticlockwise
    int mirror = -1;      // imir mode: 0 top-bottom, 1 left-right; -1 none
    PixelAt pixel = {};
    std::vector<std::uint8_t> iccProfile = {};
    int frames = 1;
    int primaries = 2; // the colour description's (H.273): unspecified
};

// Empty when libavif here has no AV1 encoder.
std::vector<std::uint8_t> makeAvif(const AvifRecipe& recipe);

} // namespace fixtures
