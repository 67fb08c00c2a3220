// PNG, HEIF and AVIF photos through brunsk: upright, in their colours, carrying their
// profile, and refused with a reason when they cannot be read.
#include "photo/decoder.h"
#include "resizer/filter_table.h"
#include "resizer/orientation.h"
#include "resizer/resample.h"
#include "resizer/resize_job.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/photo_segments.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;

// Four quadrants of plain colours (top left, top right, bottom left, bottom right): where
// each one lands shows how the photo was turned.
constexpr Rgb kQuadrants[4] = {{{220, 30, 30}}, {{30, 200, 40}}, {{40, 50, 210}}, {{240, 230, 60}}};
// The background a transparent pixel is expected to show once flattened.
constexpr Rgb kWhite = {{255, 255, 255}};

// The quadrants' colours on the scale `max`; the bottom right one transparent when asked.
fixtures::PixelAt quadrants(int width, int height, std::uint32_t max = 255, bool clearCorner = false)
{
    return [=](int x, int y) {
        // Quadrant index 0 to 3 from integer halves: at width 48, x of 24 or more is the right
        // half, adding 1; y past the middle adds 2.
        const int q = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
        std::vector<std::uint32_t> p;
        for (int c = 0; c < 3; ++c)
            p.push_back(std::uint32_t(std::lround(kQuadrants[q][std::size_t(c)] * double(max) / 255)));
        // Alpha is max (opaque) everywhere except the bottom right quadrant when it is to be
        // clear, where it is 0.
        p.push_back(clearCorner && q == 3 ? 0 : max);
        return p;
    };
}

// The quadrants of the upright picture, as resizer's own turns make them.
std::array<Rgb, 4> uprightQuadrants(int orientation, bool clearCorner)
{
    // One pixel per quadrant, stored row by row in quadrant order, so the 2 by 2 image is the
    // whole picture in miniature.
    resizer::RgbImage stored(2, 2);
    for (int q = 0; q < 4; ++q)
        for (int c = 0; c < 3; ++c)
            stored.pixels[std::size_t(q * 3 + c)] =
                std::uint8_t(clearCorner && q == 3 ? kWhite[std::size_t(c)] : kQuadrants[q][std::size_t(c)]);
    std::uint8_t upright[2][6];
    std::uint8_t* rows[2] = {upright[0], upright[1]};
    // A 2 by 2 image stays 2 by 2 in every orientation, so two 6-byte rows always hold the turned
    // result.
    resizer::uprightRows(stored, orientation, 0, 2, rows);
    std::array<Rgb, 4> out;
    for (int q = 0; q < 4; ++q)
        for (int c = 0; c < 3; ++c)
            out[std::size_t(q)][std::size_t(c)] = upright[q / 2][(q % 2) * 3 + c];
    return out;
}

// Bare TIFF data whose IFD0 holds only the orientation, as PNG's eXIf chunk carries it.
Bytes tiffOrientation(int orientation)
{
    // 26 bytes, no Exif signature: "II", 42, IFD0 at offset 8, one entry of tag 0x0112, type 3,
    // count 1 with the orientation in the value's first byte, then a zero next-IFD offset.
    return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, std::uint8_t(orientation),
            0,   0,   0,  0, 0, 0, 0};
}

// One photo kind; the default tolerance of 10 is used by the HEIF and AVIF cases, while every PNG
// case passes 6.
struct KindCase {
    const char* name;
    std::function<Bytes()> make; // empty bytes: the library here cannot make it
    int orientation = 1;         // how the stored quadrants are seen upright
    bool clearCorner = false;    // the bottom right quadrant shows the white behind it
    bool profile = false;        // carries the test profile
    int tolerance = 10;          // lossy coding, then the copy's own JPEG coding
};

// Wider than tall, so any side swap shows in the copy's dimensions.
constexpr int W = 48;
constexpr int H = 32;

std::vector<KindCase> kindCases()
{
    using fixtures::PngColour;
    // Each wrapper defers making the photo until the test loop calls it, where an empty result
    // means no encoder is at hand.
    const auto png = [](fixtures::PngRecipe r) { return [r] { return fixtures::makePng(r); }; };
    const auto heif = [](fixtures::HeifRecipe r) { return [r] { return fixtures::makeHeif(r); }; };
    const auto avif = [](fixtures::AvifRecipe r) { return [r] { return fixtures::makeAvif(r); }; };
    // The quadrant picture at the recipe's size, with a chosen sample maximum and optionally a
    // clear corner.
    const auto q = [](std::uint32_t max = 255, bool clear = false) { return quadrants(W, H, max, clear); };
    // One RGBA palette entry per quadrant, in quadrant order.
    std::vector<std::vector<std::uint8_t>> palette;
    for (const Rgb& c : kQuadrants)
        palette.push_back({std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
    // The last entry, the bottom right quadrant, is made fully transparent.
    palette.back()[3] = 0;
    // The palette image's first sample is the entry index, which is the quadrant number itself.
    const fixtures::PixelAt byIndex = [](int x, int y) {
        return std::vector<std::uint32_t>{std::uint32_t((y >= H / 2 ? 2 : 0) + (x >= W / 2 ? 1 : 0)), 0, 0, 0};
    };
    // The AVIF recipes state quarter turns and mirror axes directly; the number after them is the
    // Exif orientation the copy must match, for example one quarter turn against 8.
    const Bytes p3 = fixtures::displayP3Profile();
    // clang-format off
    return {
        {"png rgb", png({.pixel = q()}), 1, false, false, 6},
        {"png rgba", png({.colour = PngColour::rgba, .pixel = q(255, true)}), 1, true, false, 6},
        {"png 16-bit", png({.depth = 16, .pixel = q(65535)}), 1, false, false, 6},
        {"png 16-bit rgba", png({.colour = PngColour::rgba, .depth = 16, .pixel = q(65535, true)}), 1, true, false, 6},
        {"png palette with transparency", png({.colour = PngColour::palette, .pixel = byIndex, .palette = palette}), 1, true, false, 6},
        {"png interlaced", png({.interlaced = true, .pixel = q()}), 1, false, false, 6},
        {"png eXIf 6", png({.pixel = q(), .exif = tiffOrientation(6)}), 6, false, false, 6},
        {"png eXIf 7", png({.pixel = q(), .exif = tiffOrientation(7)}), 7, false, false, 6},
        {"png iCCP", png({.pixel = q(), .iccProfile = p3}), 1, false, true, 6},
        {"png animated", png({.pixel = q(), .animated = true}), 1, false, false, 6},
        {"heic", heif({.pixel = q()})},
        {"heic irot 6", heif({.orientation = 6, .pixel = q()}), 6},
        {"heic irot imir 5", heif({.orientation = 5, .pixel = q()}), 5},
        {"heic imir 2", heif({.orientation = 2, .pixel = q()}), 2},
        {"heic alpha", heif({.alpha = true, .pixel = q(255, true)}), 1, true},
        {"heic 10-bit", heif({.depth = 10, .pixel = q(1023)})},
        {"heic profile", heif({.pixel = q(), .iccProfile = p3}), 1, false, true},
        {"avif", avif({.pixel = q()})},
        {"avif 10-bit", avif({.depth = 10, .pixel = q(1023)})},
        {"avif 12-bit alpha", avif({.depth = 12, .alpha = true, .pixel = q(4095, true)}), 1, true},
        {"avif irot 1", avif({.quarterTurns = 1, .pixel = q()}), 8},
        {"avif irot 3", avif({.quarterTurns = 3, .pixel = q()}), 6},
        {"avif imir 0", avif({.mirror = 0, .pixel = q()}), 4},
        {"avif irot 1 imir 1", avif({.quarterTurns = 1, .mirror = 1, .pixel = q()}), 7},
        {"avif irot 3 imir 0", avif({.quarterTurns = 3, .mirror = 0, .pixel = q()}), 7},
        {"avif animated", avif({.pixel = q(), .frames = 3})},
        {"avif profile", avif({.pixel = q(), .iccProfile = p3}), 1, false, true},
    };
    // clang-format on
}

// RGB bytes in row-major order, 3 per pixel: pixel (2, 1) of a 48-wide copy starts at (48 + 2) * 3
// = 150.
Rgb pixelAt(const fixtures::JpegFacts& copy, int x, int y)
{
    const std::size_t at = (std::size_t(y) * std::size_t(copy.width) + std::size_t(x)) * 3;
    return {{copy.rgb[at], copy.rgb[at + 1], copy.rgb[at + 2]}};
}

TEST(PhotoKinds, CopiesAreUprightJpegsInThePhotosColours)
{
    const std::string brunsk = fixtures::builtProgram("brunsk");
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        // An empty result is reported and the kind left out instead of failing.
        const Bytes bytes = c.make();
        if (bytes.empty()) {
            std::printf("%s: no encoder for it here, left out\n", c.name);
            continue;
        }
        fixtures::TempDir dir;
        fixtures::writeFile(dir.file("photo"), bytes);
        // Side 48 equals W, the longer side, so the copy keeps 48 by 32 or 32 by 48 without
        // scaling down.
        const auto run = fixtures::runProgram(brunsk, {"48", dir.file("photo"), dir.file("copy.jpg")});
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes written = fixtures::readFile(dir.file("copy.jpg"));
        const fixtures::JpegFacts copy = fixtures::inspectJpeg(written);
        const bool turned = resizer::swapsSides(c.orientation);
        ASSERT_EQ(copy.width, turned ? H : W);
        ASSERT_EQ(copy.height, turned ? W : H);
        const std::array<Rgb, 4> expected = uprightQuadrants(c.orientation, c.clearCorner);
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            // Samples the centre of each quadrant, away from edges blurred by resampling: for 48
            // by 32 that is (12, 8), (36, 8), (12, 24) and (36, 24).
            const Rgb seen = pixelAt(copy, copy.width / 4 + (quadrant % 2) * copy.width / 2,
                                     copy.height / 4 + (quadrant / 2) * copy.height / 2);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(seen[std::size_t(k)], expected[std::size_t(quadrant)][std::size_t(k)], c.tolerance)
                    << "quadrant " << quadrant << " channel " << k;
        }
        // Re-reads the written copy to see which profile it carries.
        photo::Header header = photo::openJpeg(photo::Source::memory(written.data(), written.size()))->header();
        if (c.profile) {
            const Bytes p3 = fixtures::displayP3Profile();
            ASSERT_EQ(header.profile.chunks.size(), 1u);
            // The first 14 bytes of the chunk are skipped; the rest must be the test profile
            // unchanged.
            EXPECT_EQ(Bytes(header.profile.chunks[0].begin() + 14, header.profile.chunks[0].end()), p3);
        } else {
            EXPECT_TRUE(header.profile.empty());
        }
    }
}

// The s15Fixed16 X, Y, Z of a profile's tag.
std::array<double, 3> xyzTag(const Bytes& profile, const char* signature)
{
    // Reads a big-endian 32-bit value, the byte order ICC profiles use.
    const auto get32 = [&](std::size_t at) {
        return std::uint32_t(profile[at]) << 24 | std::uint32_t(profile[at + 1]) << 16
            | std::uint32_t(profile[at + 2]) << 8 | profile[at + 3];
    };
    // The tag count sits at byte 128, right after the 128-byte header; each 12-byte table entry
    // holds a signature, an offset and a size.
    for (std::uint32_t i = 0; i < get32(128); ++i) {
        const std::size_t entry = 132 + std::size_t(i) * 12;
        if (std::memcmp(profile.data() + entry, signature, 4) == 0) {
            // An XYZ tag begins with 8 bytes of type and reserved fields before its three numbers.
            const std::size_t at = get32(entry + 4) + 8;
            // s15Fixed16 is a signed 32-bit value with 16 fraction bits, so it is divided by
            // 65536.
            return {std::int32_t(get32(at)) / 65536.0, std::int32_t(get32(at + 4)) / 65536.0,
                    std::int32_t(get32(at + 8)) / 65536.0};
        }
    }
    // A missing tag gives three zeros.
    return {};
}

// A colour description in numbers becomes a profile when its primaries are not sRGB's: a
// Display P3 photo without a profile keeps its colours in the copies.
TEST(PhotoKinds, ColourDescriptionsBecomeProfiles)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool profile;
    };
    const std::vector<Case> cases = {
        {"heic nclx Display P3", fixtures::makeHeif({.pixel = quadrants(W, H), .nclxPrimaries = 12}), true},
        {"heic nclx BT.709", fixtures::makeHeif({.pixel = quadrants(W, H), .nclxPrimaries = 1}), false},
        {"avif Display P3", fixtures::makeAvif({.pixel = quadrants(W, H), .primaries = 12}), true},
        {"avif BT.709", fixtures::makeAvif({.pixel = quadrants(W, H), .primaries = 1}), false},
    };
    const Bytes p3 = fixtures::displayP3Profile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A kind the local encoders cannot make is skipped.
        if (c.bytes.empty())
            continue;
        photo::Header header;
        // Resizes to a single side of 20 straight from memory, filling header with what the
        // decoder found.
        const auto made = resizer::resizeToImages(photo::Source::memory(c.bytes.data(), c.bytes.size()), {20}, header);
        ASSERT_TRUE(made.front().made);
        // Only the Display P3 primaries must produce a profile; BT.709 ones must leave it empty.
        ASSERT_EQ(header.profile.empty(), !c.profile);
        if (!c.profile)
            continue;
        ASSERT_EQ(header.profile.chunks.size(), 1u);
        // The profile's bytes after the first 14 of its chunk.
        const Bytes made3(header.profile.chunks[0].begin() + 14, header.profile.chunks[0].end());
        // The made profile's primaries and white point must match the test profile's within 0.002.
        for (const char* tag : {"rXYZ", "gXYZ", "bXYZ", "wtpt"})
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(xyzTag(made3, tag)[std::size_t(k)], xyzTag(p3, tag)[std::size_t(k)], 0.002) << tag;
    }
}

// A decoder's pixels reach the engine as they are: a PNG copy is the very resampling of its
// samples, deep ones rounded once to 8 bits.
TEST(PhotoKinds, PngSamplesReachTheEngineUnchanged)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const std::uint32_t max = depth == 16 ? 65535 : 255;
        // Spreads samples across the whole range by taking a mixed sum modulo max + 1.
        const auto sample = [max](int x, int y, int c) {
            return std::uint32_t((x * 7919 + y * 104729 + c * 15485863) % (max + 1));
        };
        const Bytes bytes = fixtures::makePng(
            {.width = 37, .height = 23, .depth = depth, .pixel = [&](int x, int y) {
                 return std::vector<std::uint32_t>{sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), max};
             }});
        resizer::RgbImage source(37, 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                for (int c = 0; c < 3; ++c)
                    source.row(y)[x * 3 + c] = std::uint8_t((std::uint64_t(sample(x, y, c)) * 510 + max) / (2 * max));
        photo::Header header;
        // A 37 by 23 photo at side 20 becomes 20 by 12, the size of the expected image.
        const auto made = resizer::resizeToImages(photo::Source::memory(bytes.data(), bytes.size()), {20}, header);
        ASSERT_TRUE(made.front().made) << made.front().error;
        resizer::RgbImage expected(20, 12);
        resizer::StretchImage(source, expected, resizer::filterAt(resizer::FilterIndex::Lanczos3));
        // Exact equality: no extra colour step may change the samples before resampling.
        EXPECT_EQ(made.front().image.pixels, expected.pixels);
    }
}

// Alpha over white and deep samples in one rounding: round((c a + W (max - a)) 255 / max^2).
TEST(PhotoKinds, TranslucentDeepPixelsAreRoundedOnce)
{
    struct Pixel {
        std::uint32_t colour, alpha, max;
    };
    for (const Pixel& p : {Pixel{0, 0, 255}, Pixel{0, 128, 255}, Pixel{200, 255, 255}, Pixel{0x8000, 0x8000, 65535},
                           Pixel{0x1234, 0xFFFF, 65535}, Pixel{0xFFFF, 1, 65535}, Pixel{0x7F7F, 0x0101, 65535}}) {
        SCOPED_TRACE(std::to_string(p.colour) + "/" + std::to_string(p.alpha));
        const Bytes bytes =
            fixtures::makePng({.width = 1,
                               .height = 1,
                               .colour = fixtures::PngColour::rgba,
                               .depth = p.max == 255 ? 8 : 16,
                               .pixel = [&](int, int) {
                                   return std::vector<std::uint32_t>{p.colour, p.colour, p.colour, p.alpha};
                               }});
        // Reads the decoder's rows directly, without resizing, to see the flattened 8-bit result.
        const auto decoder = photo::openPhoto(photo::Source::memory(bytes.data(), bytes.size()));
        decoder->start({});
        const std::uint8_t* const* rows = nullptr;
        // A 1 by 1 image yields exactly one row, and a second call yields none.
        ASSERT_EQ(decoder->readRows(rows), 1);
        // Example: colour 0xFFFF with alpha 1 gives (65535 + 65535 * 65534) * 255 / 65535² = 255
        // exactly.
        const double exact =
            (double(p.colour) * p.alpha + double(p.max) * (p.max - p.alpha)) * 255 / (double(p.max) * p.max);
        // All three channels are equal, so the first byte stands for the pixel.
        EXPECT_EQ(rows[0][0], std::lround(exact));
        EXPECT_EQ(decoder->readRows(rows), 0);
    }
}

// The PNG with its header's sides replaced (the header's checksum made anew).
Bytes withSides(Bytes png, std::uint32_t width, std::uint32_t height)
{
    // Width and height are big-endian at bytes 16 and 20: 8 signature bytes, the 4-byte length and
    // "IHDR" come before them.
    for (int i = 0; i < 4; ++i) {
        png[16 + std::size_t(i)] = std::uint8_t(width >> (24 - 8 * i));
        png[20 + std::size_t(i)] = std::uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from 12, and is stored at
    // 29 so the changed header still passes its check.
    const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    return png;
}

// The PNG with a chunk of that name after its header claiming `length` bytes, followed by
// only a few.
Bytes withChunk(const Bytes& png, const char* name, std::uint32_t length)
{
    // A minimal big-endian TIFF: header, IFD0 at offset 8 with no entries, zero next offset.
    const Bytes tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
    Bytes out;
    for (std::size_t i = 0; i < png.size(); ++i) {
        // Byte 33 is just past the 25-byte header chunk, so the new chunk comes right after it.
        if (i == 33) {
            for (const int shift : {24, 16, 8, 0})
                out.push_back(std::uint8_t(length >> shift));
            for (int c = 0; c < 4; ++c)
                out.push_back(std::uint8_t(name[c]));
            for (const std::uint8_t byte : tiff)
                out.push_back(byte);
        }
        // No checksum follows the 14 bytes; the original chunks continue right after them, far
        // short of the claimed length.
        out.push_back(png[i]);
    }
    return out;
}

Bytes cut(Bytes bytes, std::size_t keep)
{
    // Keeps at most keep bytes, leaving shorter input unchanged.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

TEST(PhotoKinds, UnreadablePhotosAreRefusedWithAReason)
{
    const Bytes png = fixtures::makePng({.width = 300, .height = 200, .pixel = quadrants(300, 200)});
    const Bytes heif = fixtures::makeHeif({.pixel = quadrants(W, H)});
    const Bytes avif = fixtures::makeAvif({.pixel = quadrants(W, H)});
    Bytes damagedPng = png;
    // Scrambles 30 bytes from 60 on, inside the compressed image data of the 300 by 200 PNG.
    for (std::size_t i = 60; i < 90 && i < damagedPng.size(); ++i)
        damagedPng[i] ^= 0x5A;
    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"a text", {'b', 'o', 'n', 'j', 'o', 'u', 'r', '\n'}, "ce n'est pas une image JPEG, PNG, HEIC ou AVIF"},
        {"png cut in its image data", cut(png, png.size() / 2), "image PNG incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant la fin de l'image"},
        {"png damaged", damagedPng, "image PNG endommag\xC3\xA9" "e"},
        {"png claiming 16000 x 16000", withSides(png, 16000, 16000), "fichier trop court pour la taille d'image annonc\xC3\xA9" "e"},
        {"png claiming 70000 x 70000", withSides(png, 70000, 70000), "image trop grande (plus de 268 millions de pixels)"},
        // libpng allocated a chunk's claimed length before reading it: 1.7 GB for this one.
        {"png with an eXIf chunk claiming 1.7 GB", withChunk(png, "eXIf", 0x6800001A), "image PNG incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant l'image"},
        {"heic cut", cut(heif, heif.size() / 2), "image HEIF"},
        {"avif cut", cut(avif, avif.size() / 2), "image AVIF"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A format without an encoder here gives empty bytes, and the case is skipped.
        if (c.bytes.empty())
            continue;
        fixtures::TempDir dir;
        fixtures::writeFile(dir.file("photo"), c.bytes);
        const auto run =
            fixtures::runProgram(fixtures::builtProgram("brunsk"), {"48", dir.file("photo"), dir.file("copy.jpg")});
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 can only match at the start, so the error output must begin with
        // the program name and the reason.
        EXPECT_EQ(run.err.rfind("brunsk: " + c.reason, 0), 0u) << run.err;
        // A refused photo must leave nothing behind: the folder holds only the input.
        EXPECT_EQ(fixtures::folderEntries(dir.path()), std::vector<std::string>{"photo"});
    }
}

} // namespace
