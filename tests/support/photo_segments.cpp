/*
 * Builds raw metadata for test JPEGs byte by byte: a little-endian TIFF/Exif block laid out in one
 * pass from offsets worked out ahead, an ICC v2 Display P3 profile whose big-endian header, tag
 * table and tag data are built apart and then joined, the APP2 wrapper for that profile, and a
 * splice that inserts marker segments after the JFIF header. put16 and put32 append integers in
 * either byte order, and s15 encodes ICC fixed-point numbers; the rest is built on them.
 */
#include "photo_segments.h"

#include <algorithm>
#include <cmath>

namespace fixtures {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of value, least significant byte first unless big is set; e.g. 0x012A
// gives 2A 01, or 01 2A when big.
void put16(Bytes& out, unsigned value, bool big = false)
{
    if (big) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    } else {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
}

// Splits value into 16-bit halves and writes the high half first when big, so 0x11223344 gives 11
// 22 33 44 big-endian and 44 33 22 11 otherwise.
void put32(Bytes& out, std::uint32_t value, bool big = false)
{
    if (big) {
        put16(out, value >> 16, true);
        put16(out, value & 0xFFFF, true);
    } else {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    }
}

// Encodes an ICC s15Fixed16Number: value times 65536, rounded; going through int32 keeps negatives
// as two's complement, so -0.00105 gives -69, stored as 0xFFFFFFBB, and 1.0 gives 0x00010000.
std::uint32_t s15(double value)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * 65536.0)));
}

} // namespace

// An Exif APP1 body (little-endian TIFF): Make, Model, Orientation in IFD0, and
// DateTimeOriginal in the Exif IFD; the thumbnail, if any, in IFD1.
std::vector<std::uint8_t> exifSegment(const Camera& camera)
{
    // One IFD0 entry: type 2 (ASCII) uses text, types 3 and 4 use value; the Exif IFD pointer's
    // value is filled in when the entry is written.
    struct Entry {
        unsigned tag, type;
        std::string text; // ASCII with its NUL
        std::uint32_t value;
    };
    std::vector<Entry> ifd0 = {{0x010F, 2, camera.make + '\0', 0},
                               {0x0110, 2, camera.model + '\0', 0},
                               {0x0112, 3, "", static_cast<std::uint32_t>(camera.orientation)},
                               {0x8769, 4, "", 0}};
    const std::string taken = camera.taken + '\0';
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // IFD0 is its entry count, 12 bytes an entry and the next-IFD link: 2 + 48 + 4 = 54 bytes, so
    // its out-of-line data starts at 8 + 54 = 62.
    const std::uint32_t ifd0Size = 2 + 12 * static_cast<std::uint32_t>(ifd0.size()) + 4;
    std::uint32_t dataAt = 8 + ifd0Size;
    std::vector<std::uint8_t> data;
    std::uint32_t exifIfdAt = 0;
    // Text values first, then the Exif IFD and its date.
    std::vector<std::uint32_t> offsets;
    // An offset is recorded for every entry so offsets[i] lines up with ifd0[i]; only ASCII
    // entries take bytes, padded to even length so each value starts on a word boundary.
    for (const Entry& entry : ifd0) {
        offsets.push_back(dataAt + static_cast<std::uint32_t>(data.size()));
        if (entry.type == 2)
            data.insert(data.end(), entry.text.begin(), entry.text.end());
        if (data.size() % 2)
            data.push_back(0);
    }
    exifIfdAt = dataAt + static_cast<std::uint32_t>(data.size());
    // Exposure adds four entries to the date: ExposureTime, FNumber, ISOSpeedRatings and
    // FocalLength.
    const std::uint32_t exifEntries = camera.exposure ? 5 : 1;
    // The date follows the Exif IFD directly and the three 8-byte rationals follow the date padded
    // to even; e.g. with one entry dateAt is exifIfdAt + 18.
    const std::uint32_t dateAt = exifIfdAt + 2 + 12 * exifEntries + 4;
    const std::uint32_t rationalsAt = dateAt + static_cast<std::uint32_t>(taken.size() + taken.size() % 2);
    put16(tiff, static_cast<unsigned>(ifd0.size()));
    for (std::size_t i = 0; i < ifd0.size(); ++i) {
        const Entry& entry = ifd0[i];
        put16(tiff, entry.tag);
        put16(tiff, entry.type);
        if (entry.type == 2) {
            put32(tiff, static_cast<std::uint32_t>(entry.text.size()));
            put32(tiff, offsets[i]);
        } else if (entry.type == 3) {
            put32(tiff, 1);
            put16(tiff, entry.value);
            put16(tiff, 0);
        } else {
            put32(tiff, 1);
            put32(tiff, exifIfdAt);
        }
    }
    // IFD0's next-IFD link, zero unless a thumbnail patches it below to point at IFD1.
    put32(tiff, 0);
    tiff.insert(tiff.end(), data.begin(), data.end());
    put16(tiff, exifEntries);
    // Writes one Exif IFD entry whose 4-byte field holds either the value inline or an offset into
    // the TIFF data.
    const auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        put16(tiff, tag), put16(tiff, type), put32(tiff, count), put32(tiff, value);
    };
    // 1/250 s, f/2.8, ISO 100, 26 mm, in tag order around the date.
    if (camera.exposure) {
        // Rationals are numerator then denominator: 1/250 at rationalsAt, 28/10 at +8, 26/1 at
        // +16.
        entry(0x829A, 5, 1, rationalsAt);
        entry(0x829D, 5, 1, rationalsAt + 8);
        // ISO 100 is a SHORT kept inline; the little-endian put32 leaves it in the field's first
        // two bytes.
        entry(0x8827, 3, 1, 100);
    }
    entry(0x9003, 2, static_cast<std::uint32_t>(taken.size()), dateAt);
    if (camera.exposure)
        entry(0x920A, 5, 1, rationalsAt + 16);
    put32(tiff, 0);
    tiff.insert(tiff.end(), taken.begin(), taken.end());
    if (taken.size() % 2)
        tiff.push_back(0);
    if (camera.exposure) {
        // Writes the three pairs in the order the offsets above assume.
        for (const std::uint32_t v : {1u, 250u, 28u, 10u, 26u, 1u})
            put32(tiff, v);
    }
    if (!camera.thumbnail.empty()) {
        const auto ifd1At = static_cast<std::uint32_t>(tiff.size());
        // Position of IFD0's next-IFD link: header 8, count 2, four entries 48, so byte 58;
        // patched in place, little-endian.
        const std::size_t nextIfd = 8 + 2 + 12 * ifd0.size();
        for (int i = 0; i < 4; ++i)
            tiff[nextIfd + std::size_t(i)] = static_cast<std::uint8_t>(ifd1At >> (8 * i));
        // IFD1 holds JPEGInterchangeFormat and its length; the thumbnail sits right after this
        // IFD, at ifd1At + 2 + 24 + 4.
        put16(tiff, 2);
        put16(tiff, 0x0201);
        put16(tiff, 4);
        put32(tiff, 1);
        put32(tiff, ifd1At + 2 + 24 + 4);
        put16(tiff, 0x0202);
        put16(tiff, 4);
        put32(tiff, 1);
        put32(tiff, static_cast<std::uint32_t>(camera.thumbnail.size()));
        put32(tiff, 0);
        tiff.insert(tiff.end(), camera.thumbnail.begin(), camera.thumbnail.end());
    }
    // The APP1 body starts with Exif and two NULs; the TIFF offsets above count from the II and
    // leave these six bytes out.
    std::vector<std::uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    return body;
}

// A Display P3 matrix/TRC profile (ICC v2): its primaries adapted to D50, and the sRGB
// curve as a sampled table.
std::vector<std::uint8_t> displayP3Profile()
{
    struct Tag {
        const char* signature;
        std::vector<std::uint8_t> data;
    };
    // An XYZType tag: signature, four reserved bytes, then X, Y and Z as big-endian s15Fixed16.
    const auto xyz = [](double x, double y, double z) {
        std::vector<std::uint8_t> b = {'X', 'Y', 'Z', ' ', 0, 0, 0, 0};
        put32(b, s15(x), true);
        put32(b, s15(y), true);
        put32(b, s15(z), true);
        return b;
    };
    // A curveType of 1024 entries, each the sRGB decoding of i/1023 scaled to 16 bits; e.g. i =
    // 1023 gives 65535 and i = 0 gives 0.
    std::vector<std::uint8_t> curve = {'c', 'u', 'r', 'v', 0, 0, 0, 0};
    const int samples = 1024;
    put32(curve, samples, true);
    for (int i = 0; i < samples; ++i) {
        const double v = i / double(samples - 1);
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        put16(curve, static_cast<unsigned>(std::lround(linear * 65535.0)), true);
    }
    const std::string name = "Display P3 (tests)";
    // A textDescriptionType: ASCII length including its NUL, the ASCII, then the empty Unicode and
    // ScriptCode parts, which still take their fixed sizes.
    std::vector<std::uint8_t> desc = {'d', 'e', 's', 'c', 0, 0, 0, 0};
    put32(desc, static_cast<std::uint32_t>(name.size() + 1), true);
    desc.insert(desc.end(), name.begin(), name.end());
    desc.push_back(0);
    desc.insert(desc.end(), 4 + 4 + 2 + 1 + 67, 0); // no Unicode or ScriptCode text
    std::vector<std::uint8_t> text = {'t', 'e', 'x', 't', 0, 0, 0, 0};
    const std::string notice = "No copyright, test data";
    text.insert(text.end(), notice.begin(), notice.end());
    text.push_back(0);
    // clang-format off
    std::vector<Tag> tags = {
        {"desc", desc},
        {"cprt", text},
        {"wtpt", xyz(0.9642, 1.0, 0.8249)},
        {"rXYZ", xyz(0.515102, 0.241182, -0.001050)},
        {"gXYZ", xyz(0.291965, 0.692236, 0.041882)},
        {"bXYZ", xyz(0.157153, 0.066582, 0.784378)},
        {"rTRC", curve},
        {"gTRC", curve},
        {"bTRC", curve},
    };
    // clang-format on
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> body;
    // Tag data starts after the 128-byte header, the tag count and 12 bytes a tag: 128 + 4 + 108 =
    // 240 for nine tags; offsets count from the start of the profile.
    std::uint32_t at = 128 + 4 + 12 * static_cast<std::uint32_t>(tags.size());
    put32(table, static_cast<std::uint32_t>(tags.size()), true);
    for (const Tag& tag : tags) {
        table.insert(table.end(), tag.signature, tag.signature + 4);
        put32(table, at + static_cast<std::uint32_t>(body.size()), true);
        put32(table, static_cast<std::uint32_t>(tag.data.size()), true);
        body.insert(body.end(), tag.data.begin(), tag.data.end());
        // Each tag's data is padded to a multiple of four so the next offset stays aligned; the
        // curve is copied three times, each copy at its own offset.
        while (body.size() % 4)
            body.push_back(0);
    }
    std::vector<std::uint8_t> header(128, 0);
    // The header's first field is the whole profile size, big-endian.
    const std::uint32_t size = 128 + static_cast<std::uint32_t>(table.size() + body.size());
    std::vector<std::uint8_t> field;
    put32(field, size, true);
    std::copy(field.begin(), field.end(), header.begin());
    header[8] = 2;
    header[9] = 0x10; // version 2.1
    const auto at4 = [&](std::size_t offset, const char* four) { std::copy(four, four + 4, header.begin() + offset); };
    // Device class, colour space and connection space; acsp at 36 is the profile signature, the
    // D50 illuminant goes at 68, and other header fields stay zero.
    at4(12, "mntr");
    at4(16, "RGB ");
    at4(20, "XYZ ");
    at4(36, "acsp");
    std::vector<std::uint8_t> illuminant;
    put32(illuminant, s15(0.9642), true);
    put32(illuminant, s15(1.0), true);
    put32(illuminant, s15(0.8249), true);
    std::copy(illuminant.begin(), illuminant.end(), header.begin() + 68);
    std::vector<std::uint8_t> profile = header;
    profile.insert(profile.end(), table.begin(), table.end());
    profile.insert(profile.end(), body.begin(), body.end());
    return profile;
}

std::vector<std::uint8_t> iccSegment(const std::vector<std::uint8_t>& profile)
{
    // ICC_PROFILE and a NUL, then chunk number 1 of 1 chunk.
    std::vector<std::uint8_t> body = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    body.insert(body.end(), profile.begin(), profile.end());
    return body;
}

// The JPEG with these segments right after its JFIF header.
std::vector<std::uint8_t> withSegments(std::vector<std::uint8_t> jpeg,
                                       const std::vector<std::pair<int, std::vector<std::uint8_t>>>& segments)
{
    // The default insertion point is right after SOI; if an APP0 follows, its length, which counts
    // its own two bytes, is skipped, e.g. a 16-byte JFIF APP0 gives 4 + 16 = 20.
    std::size_t at = 2;
    if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        at = 4 + (static_cast<std::size_t>(jpeg[4]) << 8 | jpeg[5]);
    std::vector<std::uint8_t> inserted;
    for (const auto& [marker, body] : segments) {
        inserted.push_back(0xFF);
        inserted.push_back(static_cast<std::uint8_t>(marker));
        // The length field counts itself plus the body in 16 bits, so each body must stay within
        // 65533 bytes; segments keep the given order.
        put16(inserted, static_cast<unsigned>(body.size() + 2), true);
        inserted.insert(inserted.end(), body.begin(), body.end());
    }
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return jpeg;
}

} // namespace fixtures
