// Writes the fuzzer's seed corpus: small JPEGs of every kind brunsk meets, each prefixed
// by the byte that picks the target size.
#include "tests/support/jpeg_fixtures.h"

#include <cstdio>
#include <string>

namespace {

// The JPEG with an APP1 Exif segment after SOI whose IFD0 holds one orientation entry.
std::vector<std::uint8_t> withOrientation(std::vector<std::uint8_t> jpeg, int orientation, bool bigEndian)
{
    // Writes a 16-bit value in the byte order the TIFF header declares, so the entry reads back
    // the same either way.
    auto u16 = [&](unsigned v) {
        return bigEndian ? std::vector<std::uint8_t>{std::uint8_t(v >> 8), std::uint8_t(v)}
                         : std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8)};
    };
    // "II" declares little-endian TIFF data and "MM" big-endian; the caller passes big-endian for
    // even orientations, so both orders are seeded.
    std::vector<std::uint8_t> tiff = {std::uint8_t(bigEndian ? 'M' : 'I'), std::uint8_t(bigEndian ? 'M' : 'I')};
    auto append = [&](const std::vector<std::uint8_t>& bytes) { tiff.insert(tiff.end(), bytes.begin(), bytes.end()); };
    append(u16(42));
    // The offset of IFD0, 8, counted from the start of the TIFF data: right after this 8-byte
    // header.
    append(bigEndian ? std::vector<std::uint8_t>{0, 0, 0, 8} : std::vector<std::uint8_t>{8, 0, 0, 0});
    append(u16(1));
    // One entry: tag 0x0112, type 3 (a 16-bit SHORT), count 1, its value in the first two bytes of
    // a four-byte field.
    append(u16(0x0112));
    append(u16(3));
    append(bigEndian ? std::vector<std::uint8_t>{0, 0, 0, 1} : std::vector<std::uint8_t>{1, 0, 0, 0});
    append(u16(unsigned(orientation)));
    // Two bytes pad the value field to four, then four zero bytes end the chain of IFDs.
    append({0, 0, 0, 0, 0, 0});
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The JPEG length field is big-endian whatever the TIFF order and counts itself but not the
    // marker: 10 header bytes plus 26 TIFF bytes make 36, so it holds 34.
    segment[2] = std::uint8_t((segment.size() - 2) >> 8);
    segment[3] = std::uint8_t(segment.size() - 2);
    // Inserted at offset 2, right after SOI.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// An APP2 "ICC_PROFILE" segment: sequence number, count, and bytes standing for the profile.
std::vector<std::uint8_t> iccSegment(int sequence, int count, std::size_t size)
{
    // The two length bytes are filled in once the payload is known; sequence and count follow the
    // zero-terminated identifier.
    std::vector<std::uint8_t> segment = {0xFF,
                                         0xE2,
                                         0,
                                         0,
                                         'I',
                                         'C',
                                         'C',
                                         '_',
                                         'P',
                                         'R',
                                         'O',
                                         'F',
                                         'I',
                                         'L',
                                         'E',
                                         0,
                                         std::uint8_t(sequence),
                                         std::uint8_t(count)};
    // The filler depends on the sequence number, so the chunks of a set differ and a reader that
    // mixes them up yields another profile.
    for (std::size_t i = 0; i < size; ++i)
        segment.push_back(std::uint8_t(i * 7 + std::size_t(sequence)));
    // 18 header bytes plus the filler: 300 bytes of filler make a 318-byte segment whose field
    // holds 316.
    segment[2] = std::uint8_t((segment.size() - 2) >> 8);
    segment[3] = std::uint8_t(segment.size() - 2);
    return segment;
}

std::vector<std::uint8_t> withSegments(std::vector<std::uint8_t> jpeg,
                                       const std::vector<std::vector<std::uint8_t>>& segments)
{
    // Each segment goes after the previous one, so they appear in the order given, which the
    // shuffled and incomplete sets rely on.
    std::size_t at = 2;
    for (const auto& segment : segments) {
        jpeg.insert(jpeg.begin() + long(at), segment.begin(), segment.end());
        at += segment.size();
    }
    return jpeg;
}

// The photo's frame header made to claim another size, its data cut after the first scan
// header.
std::vector<std::uint8_t> claiming(std::vector<std::uint8_t> jpeg, int width, int height)
{
    // The first SOF0, SOF1 or SOF2 marker is taken; the bound i + 8 keeps the four rewritten bytes
    // inside the vector.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
            // Length and precision come first in a frame header, so height sits 5 and width 7
            // bytes after the 0xFF, both big-endian.
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            break;
        }
    for (std::size_t i = 0; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            // Keeps the SOS marker and its header, whose length counts its own two bytes: a
            // 12-byte header ends the vector at i + 14, with no coded data after it.
            jpeg.resize(i + 2 + (std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]));
            break;
        }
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
    // The size byte goes in front, where the fuzzer reads it as data[0]: bits 0-2 and 4-6 pick the
    // two sides, bit 3 memory over a descriptor, bit 7 the tight bounds.
    auto emit = [&](const std::string& name, std::vector<std::uint8_t> jpeg, std::uint8_t sizePick) {
        jpeg.insert(jpeg.begin(), sizePick);
        fixtures::writeFile(folder + "/" + name, jpeg);
        ++count;
    };
    // One pixel, single rows and columns, one whole 8x8 block, and odd sizes that leave partial
    // blocks at the edges.
    const std::pair<int, int> shapes[] = {{1, 1},  {2, 1},  {1, 2},  {3, 3},  {8, 8},  {9, 7},
                                          {16, 1}, {1, 16}, {17, 3}, {3, 17}, {33, 20}};
    for (auto [w, h] : shapes) {
        const std::string base = std::to_string(w) + "x" + std::to_string(h);
        // 33x20 gives 53: bits 0-2 are 5, a side of 32; bits 4-6 are 3, a side of 7; bit 3 is
        // clear, so it is read through a descriptor.
        emit(base + "-baseline", fixtures::makeJpeg({.width = w, .height = h}), std::uint8_t(w + h));
        emit(base + "-progressive", fixtures::makeJpeg({.width = w, .height = h, .progressive = true}),
             std::uint8_t(w));
        emit(base + "-grey", fixtures::makeJpeg({.width = w, .height = h, .grey = true}), std::uint8_t(h));
    }
    emit("restart", fixtures::makeJpeg({.width = 40, .height = 40, .restartInterval = 1}), 5);
    emit("arithmetic", fixtures::makeJpeg({.width = 24, .height = 16, .arithmetic = true}), 6);
    emit("cmyk", fixtures::makeJpeg({.width = 16, .height = 16, .cmyk = true}), 4);
    emit("grey-progressive", fixtures::makeJpeg({.width = 30, .height = 10, .grey = true, .progressive = true}), 3);
    // The size byte is 17 times the orientation, so both nibbles match: orientation 2 gives 0x22,
    // both sides 3.
    for (int orientation = 2; orientation <= 8; ++orientation)
        emit("orientation-" + std::to_string(orientation),
             withOrientation(fixtures::makeJpeg({.width = 13, .height = 9}), orientation, orientation % 2 == 0),
             std::uint8_t(orientation * 17));
    // Colour profiles: whole, in three chunks (in and out of order), and broken sets.
    const auto small = fixtures::makeJpeg({.width = 20, .height = 12});
    emit("icc-one", withSegments(small, {iccSegment(1, 1, 300)}), 0x12);
    emit("icc-three", withSegments(small, {iccSegment(1, 3, 40), iccSegment(2, 3, 40), iccSegment(3, 3, 9)}), 0x27);
    emit("icc-shuffled", withSegments(small, {iccSegment(3, 3, 9), iccSegment(1, 3, 40), iccSegment(2, 3, 40)}), 0x0B);
    // The second of three chunks is left out here, and the next set holds chunk 1 of 2 twice.
    emit("icc-missing", withSegments(small, {iccSegment(1, 3, 40), iccSegment(3, 3, 9)}), 0x33);
    emit("icc-repeated", withSegments(small, {iccSegment(1, 2, 40), iccSegment(1, 2, 40)}), 0x45);
    emit("icc-progressive",
         withSegments(fixtures::makeJpeg({.width = 24, .height = 18, .progressive = true}), {iccSegment(1, 1, 64)}),
         0x56);
    // Headers claiming far more than their bytes hold, with the tight bounds (bit 7).
    emit("claims-baseline", claiming(fixtures::makeJpeg({.width = 16, .height = 16}), 2048, 2048), 0x80);
    // 0x80, 0x91, 0xA2 and 0xB3 all set bit 7, so these seeds run under the tight bounds; 0x91
    // picks sides 2 and 2.
    emit("claims-progressive",
         claiming(fixtures::makeJpeg({.width = 16, .height = 16, .progressive = true}), 2000, 1000), 0x91);
    emit("claims-grey", claiming(fixtures::makeJpeg({.width = 16, .height = 16, .grey = true}), 1024, 4096), 0xA2);
    // A photo whose header tells the truth, still under tight bounds, with 0xB3 picking both sides
    // 7.
    emit("tight-progressive", fixtures::makeJpeg({.width = 64, .height = 64, .progressive = true}), 0xB3);
    const auto whole = fixtures::makeJpeg({.width = 48, .height = 32, .progressive = true});
    // Cuts at or past the file's length are skipped, so each seed is a true prefix; a cut of 2
    // leaves only SOI.
    for (std::size_t cut : {2u, 20u, 200u, 400u})
        if (cut < whole.size())
            emit("truncated-" + std::to_string(cut), {whole.begin(), whole.begin() + long(cut)}, 6);
    std::printf("%d seeds written to %s\n", count, folder.c_str());
    return 0;
}
