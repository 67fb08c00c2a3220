// Stands in for the metadata reader until it is built: the upright pixel size from the
// JPEG's frame header and Exif orientation, nothing else. Compiled only while
// photo_facts.cpp is missing.
#include "photo_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <numeric>

namespace generator {

namespace {

// Reads an APP1 payload: after the 6-byte Exif marker comes a TIFF header. Its first byte picks
// the byte order ('I' is little-endian, anything else big-endian), and the offset at 4 leads to
// the first IFD. It scans that IFD's 12-byte entries for tag 0x0112 and returns a value of 1 to 8,
// else 1.
int orientationOf(const std::uint8_t* data, std::size_t size)
{
    if (size < 14 || std::string(reinterpret_cast<const char*>(data), 6) != std::string("Exif\0\0", 6))
        return 1;
    const std::uint8_t* tiff = data + 6;
    const std::size_t length = size - 6;
    const bool little = tiff[0] == 'I';
    const auto u16 = [&](std::size_t at) -> unsigned {
        // A read past the payload gives 0, so a cut-short payload ends the scan with a count of 0
        // or no match.
        return at + 2 > length ? 0 : little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
    };
    const auto u32 = [&](std::size_t at) -> std::size_t {
        // Two 16-bit halves are joined in the file's byte order.
        return at + 4 > length ? 0 : little ? (std::size_t(u16(at + 2)) << 16 | u16(at)) : (std::size_t(u16(at)) << 16 | u16(at + 2));
    };
    const std::size_t ifd = u32(4);
    const unsigned count = u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (u16(entry) == 0x0112) {
            // A short value sits at the start of the entry's 4-byte value field, so a u16 read
            // there works in both byte orders.
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

} // namespace

// Returns facts with default sizes when the file cannot be opened or does not start with the JPEG
// start marker.
PhotoFacts readPhotoFacts(const std::string& path)
{
    PhotoFacts facts;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return facts;
    int orientation = 1;
    bool exifSeen = false;
    if (std::fgetc(file) == 0xFF && std::fgetc(file) == 0xD8) {
        for (;;) {
            int c = std::fgetc(file);
            // 0xFF fill bytes before a marker code are skipped.
            while (c == 0xFF)
                c = std::fgetc(file);
            if (c == EOF)
                break;
            const int high = std::fgetc(file);
            const int low = std::fgetc(file);
            if (high == EOF || low == EOF)
                break;
            // The stored length counts its own two bytes, hence length - 2 bytes of payload.
            const std::size_t length = static_cast<std::size_t>(high << 8 | low);
            if (length < 2)
                break;
            std::vector<std::uint8_t> segment(length - 2);
            if (std::fread(segment.data(), 1, segment.size(), file) != segment.size())
                break;
            // Only the first APP1 segment is used for the orientation.
            if (c == 0xE1 && !exifSeen) {
                exifSeen = true;
                orientation = orientationOf(segment.data(), segment.size());
            } else if ((c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC) && segment.size() >= 5) {
                facts.height = segment[1] << 8 | segment[2];
                facts.width = segment[3] << 8 | segment[4];
                break;
            }
        }
    }
    std::fclose(file);
    // Orientations 5 to 8 are a quarter turn, so with orientation 6 a 640×480 frame gives width
    // 480 and height 640.
    if (orientation >= 5)
        std::swap(facts.width, facts.height);
    return facts;
}

std::string frenchDate(const DateTaken& taken)
{
    static const char* const kMonths[] = {"janvier", "f\xC3\xA9vrier", "mars", "avril", "mai", "juin", "juillet",
                                          "ao\xC3\xBBt", "septembre", "octobre", "novembre", "d\xC3\xA9" "cembre"};
    // An out-of-range month is clamped: 0 gives January and 13 gives December. Day 3, month 3,
    // 2024, 9:05 gives "3 mars 2024, 9 h 05".
    const int month = std::clamp(taken.month, 1, 12);
    char text[96];
    std::snprintf(text, sizeof text, "%d %s %d, %d h %02d", taken.day, kMonths[month - 1], taken.year, taken.hour,
                  taken.minute);
    return text;
}

// Dated photos come first, by date; undated ones follow in their input order.
std::vector<std::size_t> dateOrder(const std::vector<PhotoFacts>& facts)
{
    std::vector<std::size_t> order(facts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (facts[a].taken && facts[b].taken)
            return *facts[a].taken < *facts[b].taken;
        return facts[a].taken.has_value() && !facts[b].taken.has_value();
    });
    return order;
}

} // namespace generator
