// Writes the fuzzer's seed corpus: small JPEGs of every kind brunsk meets, each prefixed
// by the byte that picks the target size.
#include "jpeg_fixtures.h"

#include <cstdio>
#include <string>

namespace {

// The JPEG with an APP1 Exif segment after SOI whose IFD0 holds one orientation entry.
std::vector<std::uint8_t> withOrientation(std::vector<std::uint8_t> jpeg, int orientation, bool bigEndian)
{
    auto u16 = [&](unsigned v) {
        return bigEndian ? std::vector<std::uint8_t>{std::uint8_t(v >> 8), std::uint8_t(v)}
                         : std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8)};
    };
    std::vector<std::uint8_t> tiff = {std::uint8_t(bigEndian ? 'M' : 'I'), std::uint8_t(bigEndian ? 'M' : 'I')};
    auto append = [&](const std::vector<std::uint8_t>& bytes) { tiff.insert(tiff.end(), bytes.begin(), bytes.end()); };
    append(u16(42));
    append(bigEndian ? std::vector<std::uint8_t>{0, 0, 0, 8} : std::vector<std::uint8_t>{8, 0, 0, 0});
    append(u16(1));
    append(u16(0x0112));
    append(u16(3));
    append(bigEndian ? std::vector<std::uint8_t>{0, 0, 0, 1} : std::vector<std::uint8_t>{1, 0, 0, 0});
    append(u16(unsigned(orientation)));
    append({0, 0, 0, 0, 0, 0});
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    segment[2] = std::uint8_t((segment.size() - 2) >> 8);
    segment[3] = std::uint8_t(segment.size() - 2);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int count = 0;
    auto emit = [&](const std::string& name, std::vector<std::uint8_t> jpeg, std::uint8_t sizePick) {
        jpeg.insert(jpeg.begin(), sizePick);
        fixtures::writeFile(folder + "/" + name, jpeg);
        ++count;
    };
    const std::pair<int, int> shapes[] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {8, 8}, {9, 7}, {16, 1}, {1, 16}, {17, 3}, {3, 17}, {33, 20}};
    for (auto [w, h] : shapes) {
        const std::string base = std::to_string(w) + "x" + std::to_string(h);
        emit(base + "-baseline", fixtures::makeJpeg({.width = w, .height = h}), std::uint8_t(w + h));
        emit(base + "-progressive", fixtures::makeJpeg({.width = w, .height = h, .progressive = true}), std::uint8_t(w));
        emit(base + "-grey", fixtures::makeJpeg({.width = w, .height = h, .grey = true}), std::uint8_t(h));
    }
    emit("restart", fixtures::makeJpeg({.width = 40, .height = 40, .restartInterval = 1}), 5);
    emit("arithmetic", fixtures::makeJpeg({.width = 24, .height = 16, .arithmetic = true}), 6);
    emit("cmyk", fixtures::makeJpeg({.width = 16, .height = 16, .cmyk = true}), 4);
    emit("grey-progressive", fixtures::makeJpeg({.width = 30, .height = 10, .grey = true, .progressive = true}), 3);
    for (int orientation = 2; orientation <= 8; ++orientation)
        emit("orientation-" + std::to_string(orientation),
             withOrientation(fixtures::makeJpeg({.width = 13, .height = 9}), orientation, orientation % 2 == 0),
             std::uint8_t(orientation * 17));
    const auto whole = fixtures::makeJpeg({.width = 48, .height = 32, .progressive = true});
    for (std::size_t cut : {2u, 20u, 200u, 400u})
        if (cut < whole.size())
            emit("truncated-" + std::to_string(cut), {whole.begin(), whole.begin() + long(cut)}, 6);
    std::printf("%d seeds written to %s\n", count, folder.c_str());
    return 0;
}
