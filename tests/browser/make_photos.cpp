// Writes the photos of the browser tests' album into a folder: names with accents, dots,
// '#' and '&', a photo turned by its Exif orientation, dated photos from a camera, and a
// wide-gamut (Display P3) photo with its ICC profile.
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_segments.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Smooth, saturated colours, with lines for detail unless the colours alone are measured.
fixtures::JpegRecipe picture(int width, int height, int seed, bool lines = true)
{
    fixtures::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.quality = 85;
    recipe.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            std::uint8_t* p = &recipe.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            const bool line = lines && ((x / 40 + y / 40 + seed) % 7) == 0;
            p[0] = static_cast<std::uint8_t>(line ? 250 : 255 * u);
            p[1] = static_cast<std::uint8_t>(line ? 250 : 255 * (1 - u) * v);
            p[2] = static_cast<std::uint8_t>(line ? 40 : 255 * (1 - v) * ((seed % 3) / 2.0 + 0.2));
        }
    }
    return recipe;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_photos FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const auto write = [&](const std::string& name, const Bytes& bytes) { fixtures::writeFile(folder + name, bytes); };
    write("\xC3\x89t\xC3\xA9 \xC3\xA0 la plage.jpg", // Été à la plage
          withSegments(fixtures::makeJpeg(picture(3000, 2000, 1)),
                       {{0xE1, exifSegment({"Canon", "Canon EOS 5D", "2023:07:14 15:42:10", 1})}}));
    write("2023.07.14 matin.jpg",
          withSegments(fixtures::makeJpeg(picture(2000, 1500, 2)),
                       {{0xE1, exifSegment({"NIKON CORPORATION", "NIKON D750", "2023:07:14 08:05:00", 1, true})}}));
    write("2023.07.15 soir.jpg", fixtures::makeJpeg(picture(1600, 1200, 3)));
    write("a#b&c.jpg", fixtures::makeJpeg(picture(1200, 900, 4)));
    // Stored landscape, shown portrait: the camera was turned a quarter clockwise.
    write("tourn\xC3\xA9"
          "e.jpg",
          withSegments(fixtures::makeJpeg(picture(1600, 1200, 5)),
                       {{0xE1, exifSegment({"Apple", "iPhone 12", "2023:07:13 12:00:00", 6})}}));
    write("large gamme.jpg",
          withSegments(fixtures::makeJpeg(picture(1600, 1000, 6, false)), {{0xE2, iccSegment(displayP3Profile())}}));
    write("petite.jpg", fixtures::makeJpeg(picture(500, 375, 7)));
    return 0;
}
