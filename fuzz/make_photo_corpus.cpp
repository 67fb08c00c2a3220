// Writes seed photos for a decoder's fuzz target: small PNG, HEIF or AVIF files of every
// layout the fixtures make, each behind the target's source byte.
#include "tests/support/photo_fixtures.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes each non-empty seed twice, each time behind one leading byte. The byte 0 goes to the
// "-file" seed and 1 to the "-memory" seed, matching the decoder target, where bit 0 of the first
// byte selects memory. An empty result writes nothing.
void write(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    for (char source : {'\0', '\1'}) {
        std::ofstream out(folder + "/" + name + (source ? "-memory" : "-file"), std::ios::binary);
        out.put(source);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Gives four samples per pixel, each reduced modulo max + 1 so it stays within 0..max. For
// example, max 255 at x 3, y 2 gives 111, 106, 55 and 6. With max 1 every sample is 0 or 1.
fixtures::PixelAt gradient(std::uint32_t max)
{
    return [max](int x, int y) {
        return std::vector<std::uint32_t>{std::uint32_t(x * 37 % (max + 1)), std::uint32_t(y * 53 % (max + 1)),
                                          std::uint32_t((x + y) * 11 % (max + 1)), std::uint32_t((x * y) % (max + 1))};
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Takes exactly a kind and a folder, and nothing else.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_photo_corpus png|heif|avif FOLDER\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string folder = argv[2];
    using fixtures::PngColour;
    if (kind == "png") {
        // The three loops make 16 seeds, numbered n = colour×4 + depth×2 + interlaced by loop
        // position. For example, png5 is RGB, 8-bit and interlaced.
        int n = 0;
        for (PngColour colour : {PngColour::grey, PngColour::rgb, PngColour::greyAlpha, PngColour::rgba})
            for (int depth : {8, 16})
                for (bool interlaced : {false, true})
                    write(folder, "png" + std::to_string(n++),
                          fixtures::makePng({.width = 9,
                                             .height = 7,
                                             .colour = colour,
                                             .depth = depth,
                                             .interlaced = interlaced,
                                             .pixel = gradient(depth == 16 ? 65535 : 255)}));
        // At depth 1, gradient(1) keeps every sample at 0 or 1.
        write(
            folder, "png-grey1",
            fixtures::makePng({.width = 9, .height = 7, .colour = PngColour::grey, .depth = 1, .pixel = gradient(1)}));
        // At depth 2, gradient(3) yields indices 0..3, one for each of the four palette entries.
        // Those entries differ in their fourth value.
        write(folder, "png-palette",
              fixtures::makePng({.width = 9,
                                 .height = 7,
                                 .colour = PngColour::palette,
                                 .depth = 2,
                                 .pixel = gradient(3),
                                 .palette = {{0, 0, 0, 255}, {255, 0, 0, 128}, {0, 255, 0, 0}, {9, 9, 9, 9}}}));
        // Attaches a fixed Exif payload to an otherwise plain 9×7 PNG.
        write(folder, "png-exif",
              fixtures::makePng(
                  {.width = 9, .height = 7, .pixel = gradient(255), .exif = {'M', 'M', 0,    42, 0, 0, 0, 8, 0,
                                                                             1,   1,   0x12, 0,  3, 0, 0, 0, 1,
                                                                             0,   6,   0,    0,  0, 0, 0, 0}}));
        write(folder, "png-animated",
              fixtures::makePng({.width = 9, .height = 7, .pixel = gradient(255), .animated = true}));
    } else if (kind == "heif") {
        write(folder, "heif", fixtures::makeHeif({.width = 16, .height = 8, .pixel = gradient(255)}));
        // Orientation 5 lies inside the 1..8 range that the decoder target requires of every
        // header.
        write(folder, "heif-turned",
              fixtures::makeHeif({.width = 16, .height = 8, .orientation = 5, .pixel = gradient(255)}));
        write(folder, "heif-alpha",
              fixtures::makeHeif({.width = 16, .height = 8, .alpha = true, .pixel = gradient(255)}));
        // gradient(1023) keeps the samples within 10 bits.
        write(folder, "heif-10", fixtures::makeHeif({.width = 16, .height = 8, .depth = 10, .pixel = gradient(1023)}));
        write(folder, "heif-nclx",
              fixtures::makeHeif({.width = 16, .height = 8, .pixel = gradient(255), .nclxPrimaries = 12}));
    } else if (kind == "avif") {
        write(folder, "avif", fixtures::makeAvif({.width = 16, .height = 8, .pixel = gradient(255)}));
        // Combines depth 10, alpha and a quarter turn in one seed.
        write(folder, "avif-10",
              fixtures::makeAvif({.width = 16,
                                  .height = 8,
                                  .depth = 10,
                                  .alpha = true,
                                  .quarterTurns = 1,
                                  .mirror = 0,
                                  .pixel = gradient(1023)}));
        write(folder, "avif-frames",
              fixtures::makeAvif({.width = 16, .height = 8, .pixel = gradient(255), .frames = 2}));
    } else {
        // An unknown kind fails with status 2, the same as a usage error, but prints nothing.
        return 2;
    }
    return 0;
}
