// Upright copies: the Exif orientation read from the first APP1 "Exif" segment, the
// decoded pixels turned as it says, then the resize of that upright image.
#include "jpeg_segments.h"
#include "resizer/orientation.h"
#include "resizer/resample.h"
#include "resizer/resample_reference.h"
#include "resizer/resize_job.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_segments.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using fixtures::ExifEntry;
using fixtures::TempDir;

namespace {

// The IFD tag number of every orientation entry built here; exifSegment writes it in whichever
// byte order the segment uses.
constexpr std::uint16_t kOrientationTag = 0x0112;
// Type code 3, the one exifSegment special-cases: the value goes into the first two bytes of the
// 4-byte field, followed by two zero bytes.
constexpr std::uint16_t kShort = 3;
// Type code 4 fills the whole 4-byte field, so the same orientation sits in different bytes than
// as a SHORT.
constexpr std::uint16_t kLong = 4;

// One-entry IFD0 holding the orientation as a SHORT with count 1, little-endian unless asked
// otherwise, wrapped as a complete APP1 segment with marker and length.
std::vector<std::uint8_t> orientationSegment(int orientation, bool bigEndian = false)
{
    return fixtures::exifSegment({{kOrientationTag, kShort, 1, std::uint32_t(orientation)}}, bigEndian);
}

// Skips the marker and the two length bytes, so exifOrientation sees the payload from its Exif
// signature on; every failure case below expects 1 back.
int orientationOf(const std::vector<std::uint8_t>& segment)
{
    return photo::exifOrientation(segment.data() + 4, segment.size() - 4);
}

// Runs the full decoder over the JPEG in memory and keeps only the orientation it left in the
// header; the pixels are thrown away.
int headerOrientation(const std::vector<std::uint8_t>& jpeg)
{
    photo::Header header;
    resizer::decodeJpeg(photo::Source::memory(jpeg.data(), jpeg.size()), header);
    return header.orientation;
}

// Photographs of the Debian package the tests and benchmarks use: one progressive, one
// baseline that carries its own Exif segment (orientation 1).
// clang-format off
const char* const kPhotos[] = {
    "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
    "/usr/share/backgrounds/mate/nature/Dune.jpg",
};
// clang-format on

} // namespace

TEST(ExifOrientation, ReadFromIfd0InEitherByteOrder)
{
    struct Case {
        const char* name;
        std::vector<ExifEntry> entries;
        bool bigEndian;
        int expected;
        // clang-format off
    } cases[] = {
        {"little-endian 6", {{kOrientationTag, kShort, 1, 6}}, false, 6},
        {"big-endian 6", {{kOrientationTag, kShort, 1, 6}}, true, 6},
        {"big-endian 8", {{kOrientationTag, kShort, 1, 8}}, true, 8},
        {"after other tags", {{0x010F, 2, 4, 0}, {0x0110, 2, 4, 0}, {kOrientationTag, kShort, 1, 3}}, false, 3},
        {"as a LONG", {{kOrientationTag, kLong, 1, 5}}, true, 5},
        {"0 is out of range", {{kOrientationTag, kShort, 1, 0}}, false, 1},
        {"9 is out of range", {{kOrientationTag, kShort, 1, 9}}, true, 1},
        {"65535", {{kOrientationTag, kShort, 1, 65535}}, false, 1},
        {"wrong type", {{kOrientationTag, 2, 1, 6}}, false, 1},
        {"no orientation tag", {{0x010F, 2, 4, 0}}, false, 1},
        {"empty IFD", {}, false, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the case in any failure message, since the loop's assertions are otherwise
        // identical.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orientationOf(fixtures::exifSegment(c.entries, c.bigEndian)), c.expected);
    }

    // Damaged segments read as 1, never beyond their end.
    const auto good = orientationSegment(6, true);
    // The cut starts at 4 so marker and length are always kept. A big-endian one-entry segment is
    // 36 bytes: 4 for marker and length, 6 for the signature, 8 for the TIFF header, 2 for the
    // entry count, 12 for the entry and 4 for the next-IFD offset. Cuts 4 to 31 each lose part of
    // the entry.
    for (std::size_t cut = 4; cut < good.size(); ++cut)
        if (cut < good.size() - 4) { // the next-IFD offset after the entry is not needed
            const std::vector<std::uint8_t> part(good.begin(), good.begin() + long(cut));
            EXPECT_EQ(orientationOf(part), 1) << "cut at " << cut;
        }
    auto badOrder = good;
    // Byte 10 is the first byte-order byte, after the 4 marker and length bytes and the 6
    // signature bytes; "XM" is neither "II" nor "MM".
    badOrder[10] = 'X';
    EXPECT_EQ(orientationOf(badOrder), 1);
    auto bad42 = good;
    // In big-endian order the 42 is 0x00 0x2A at bytes 12 and 13; raising the low byte gives 43.
    bad42[13] = 43;
    EXPECT_EQ(orientationOf(bad42), 1);
    // The IFD0 offset is bytes 14 to 17 and reads 8; setting its low byte makes it 240, while the
    // TIFF data is only 26 bytes.
    auto farIfd = good;
    farIfd[17] = 0xF0; // IFD0 offset beyond the segment
    EXPECT_EQ(orientationOf(farIfd), 1);
    // The entry count is bytes 18 and 19; setting its low byte turns 1 into 255 entries, 3060
    // bytes of entries in a 36-byte segment.
    auto manyEntries = fixtures::exifSegment({{0x010F, 2, 4, 0}}, true);
    manyEntries[19] = 0xFF; // more entries than the segment holds, none of them the tag
    EXPECT_EQ(orientationOf(manyEntries), 1);
}

TEST(ExifOrientation, FirstExifSegmentOfTheFileCounts)
{
    // A plain generated JPEG without any APP1 segment, the base for every insertion below.
    const auto photo = fixtures::makeJpeg({.width = 24, .height = 16});
    // The length 0x1F is 31: two length bytes, the 28 characters of the namespace and its
    // terminating zero.
    const std::string xmpText = std::string("\xFF\xE1\x00\x1F", 4) + "http://ns.adobe.com/xap/1.0/" + '\0';
    const std::vector<std::uint8_t> xmp(xmpText.begin(), xmpText.end());
    // Its length of 6 covers only the length bytes and "Exif", so the segment lacks the two zero
    // bytes of the full signature.
    std::vector<std::uint8_t> almostExif = {0xFF, 0xE1, 0, 6, 'E', 'x', 'i', 'f'};

    // No Exif segment at all reads as orientation 1.
    EXPECT_EQ(headerOrientation(photo), 1);
    EXPECT_EQ(headerOrientation(fixtures::withSegment(photo, orientationSegment(7))), 7);
    // Another APP1 segment first (XMP, or one that only starts like Exif) is passed over.
    EXPECT_EQ(headerOrientation(fixtures::withSegment(fixtures::withSegment(photo, orientationSegment(5, true)), xmp)),
              5);
    // withSegment inserts right after SOI, so the segment added last, by the outer call, comes
    // first in the file.
    EXPECT_EQ(headerOrientation(fixtures::withSegment(fixtures::withSegment(photo, orientationSegment(5)), almostExif)),
              5);
    // Of two Exif segments the first holds.
    EXPECT_EQ(headerOrientation(
                  fixtures::withSegment(fixtures::withSegment(photo, orientationSegment(2)), orientationSegment(8))),
              8);
    // An unreadable first Exif segment means 1, even with a readable one after it.
    auto broken = orientationSegment(6);
    // Damages the byte order of the segment that is inserted last and so comes first in the file.
    broken[10] = 'X';
    EXPECT_EQ(headerOrientation(fixtures::withSegment(fixtures::withSegment(photo, orientationSegment(6)), broken)), 1);
}

TEST(ExifThumbnail, FoundInIfd1OnlyWhenWhollyThereAndAJpeg)
{
    // The thumbnail to embed, small enough to sit whole inside the Exif payload.
    const std::vector<std::uint8_t> small = fixtures::makeJpeg({.width = 16, .height = 12});
    fixtures::Camera camera;
    camera.orientation = 6;
    const std::vector<std::uint8_t> without = fixtures::exifSegment(camera);
    camera.thumbnail = small;
    const std::vector<std::uint8_t> withThumbnail = fixtures::exifSegment(camera);
    // The camera thumbnail's bytes end the payload, so its offset is the payload's size less the
    // thumbnail's.
    const std::size_t thumbnailAt = withThumbnail.size() - small.size();
    // The next-directory offset after IFD0's four entries (make, model, orientation, Exif IFD).
    const std::size_t nextIfd = 6 + 8 + 2 + 4 * 12;
    // Each damaged case changes its own copy of the intact payload, so one change never leaks into
    // another case.
    auto changed = [&](auto change) {
        std::vector<std::uint8_t> bytes = withThumbnail;
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        photo::ExifThumbnail expected;
        // clang-format off
    } cases[] = {
        {"none", without, {}},
        {"camera thumbnail", withThumbnail, {thumbnailAt, small.size()}},
        {"cut short", changed([](auto& b) { b.pop_back(); }), {}},
        {"not a JPEG", changed([&](auto& b) { b[thumbnailAt] = 'X'; }), {}},
        {"IFD1 past the end", changed([&](auto& b) { b[nextIfd + 3] = 0x7F; }), {}},
        {"no Exif signature", changed([](auto& b) { b[0] = 'e'; }), {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The payload is passed as the Exif segment's body; a default ExifThumbnail in the table
        // means none was found, and offset and size must both match it.
        const photo::ExifThumbnail found = photo::exifThumbnail(c.payload.data(), c.payload.size());
        EXPECT_EQ(found.offset, c.expected.offset);
        EXPECT_EQ(found.size, c.expected.size);
    }
}

TEST(UprightCopies, RealPhotosInEveryOrientationEqualThePlainArithmetic)
{
    // Each photo gets a tagged copy per orientation. brunsk's file must be, byte for byte,
    // the encoding of the plain arithmetic applied to the decode turned pixel by pixel; its
    // sides are upright and it carries no APP1 segment. Orientation 1 (and no tag) gives
    // the untagged photo's very bytes.
    std::vector<std::string> photos;
    // Only the installed photographs are used; the test is skipped when neither exists.
    for (const char* p : kPhotos)
        if (std::filesystem::exists(p))
            photos.push_back(p);
    if (photos.empty())
        GTEST_SKIP() << "the photographs of mate-backgrounds are not installed (scripts/install-deps)";
    TempDir dir;
    // The same Lanczos3 table entry the reference resampling uses, so expected and written pixels
    // come from one filter.
    const auto& lanczos3 = resizer::filterAt(resizer::FilterIndex::Lanczos3);
    for (const std::string& photo : photos) {
        const auto original = fixtures::readFile(photo);
        photo::Header header;
        // The stored, unturned pixels, plus the header whose multipleScans flag decides how the
        // expected copy is encoded.
        const resizer::RgbImage stored = resizer::decodeJpeg(original.data(), original.size(), header);
        std::vector<std::vector<std::uint8_t>> untagged;
        // Untagged outputs, one per side, in the same order the inner loop walks the sides, so
        // sizeIndex picks the matching one.
        for (const std::int32_t side : {640, 160, 120}) {
            fixtures::writeFile(dir.file("plain.jpg"), original);
            const auto r = fixtures::runProgram(fixtures::builtProgram("brunsk"),
                                                {std::to_string(side), dir.file("plain.jpg"), dir.file("out.jpg")});
            ASSERT_EQ(r.status, 0);
            untagged.push_back(fixtures::readFile(dir.file("out.jpg")));
        }
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const resizer::RgbImage upright = resizer::detail::referenceOrient(stored, orientation);
            // Orientations 5 to 8 exchange width and height; 1 to 4 keep them.
            const bool swapped = orientation >= 5;
            EXPECT_EQ(upright.width, swapped ? stored.height : stored.width);
            fixtures::writeFile(dir.file("tagged.jpg"),
                                fixtures::withSegment(original, orientationSegment(orientation, orientation % 2 == 0)));
            int sizeIndex = 0;
            for (const std::int32_t side : {640, 160, 120}) {
                SCOPED_TRACE(photo + ", orientation " + std::to_string(orientation) + ", at " + std::to_string(side));
                // The target size is computed from the upright sides, not the stored ones.
                const auto target = resizer::targetSize(upright.width, upright.height, side);
                resizer::RgbImage expected(std::int32_t(target.width), std::int32_t(target.height));
                resizer::detail::referenceStretchImage(upright, expected, lanczos3.filter, lanczos3.support);

                const auto r =
                    fixtures::runProgram(fixtures::builtProgram("brunsk"),
                                         {std::to_string(side), dir.file("tagged.jpg"), dir.file("out.jpg")});
                ASSERT_EQ(r.status, 0) << r.out;
                const auto written = fixtures::readFile(dir.file("out.jpg"));
                const auto facts = fixtures::inspectJpeg(written);
                EXPECT_EQ(facts.width, target.width);
                EXPECT_EQ(facts.height, target.height);
                // Swapped orientations must give a copy taller than wide and the others one wider
                // than tall, which holds only for photos stored wider than tall.
                EXPECT_EQ(swapped ? facts.height > facts.width : facts.width > facts.height, true);
                // Byte equality with the encoder's output from the reference pixels, so any
                // difference in turning, resampling or encoding fails here.
                EXPECT_EQ(written == resizer::encodeJpeg(expected, header.multipleScans), true)
                    << "the pixels differ from the plain arithmetic";
                // The copy must drop every APP1 segment, including the orientation one.
                for (const auto& segment : fixtures::jpegSegments(written))
                    EXPECT_NE(segment.marker, 0xE1) << "an APP1 segment in the copy";
                // With orientation 1 the tag must change nothing: the output equals the untagged
                // photo's at the same side.
                if (orientation == 1) {
                    EXPECT_EQ(written == untagged[std::size_t(sizeIndex)], true) << "orientation 1 changed the bytes";
                }
                ++sizeIndex;
            }
        }
    }
}

TEST(UprightCopies, TurnedRowsEqualThePixelByPixelTurn)
{
    // Odd shapes, so a band of rows, a last short band and single rows or columns all occur.
    for (const auto& [w, h] : {std::pair{1, 1}, {1, 9}, {9, 1}, {7, 5}, {17, 23}, {40, 3}}) {
        resizer::RgbImage stored(w, h);
        for (std::size_t i = 0; i < stored.pixels.size(); ++i)
            stored.pixels[i] = std::uint8_t(i * 37 + i / 3);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", orientation " + std::to_string(orientation));
            const resizer::RgbImage expected = resizer::detail::referenceOrient(stored, orientation);
            // One buffer per output row; for orientations 5 to 8 the output has w rows of h
            // pixels.
            std::vector<std::vector<std::uint8_t>> rows(std::size_t(expected.height),
                                                        std::vector<std::uint8_t>(expected.rowBytes()));
            // Output rows are produced in bands of up to 8, the row pointer array's size.
            for (std::int32_t y = 0; y < expected.height; y += 8) {
                std::uint8_t* band[8];
                // The last band can be short: 23 rows give bands at 0, 8 and 16, the last holding
                // 7.
                const int count = std::min(8, expected.height - y);
                for (int k = 0; k < count; ++k)
                    band[k] = rows[std::size_t(y + k)].data();
                // Orientation 2 keeps every row in place, so mirrorRow on stored row y + k must
                // give output row y + k.
                if (orientation == 2) {
                    for (int k = 0; k < count; ++k)
                        resizer::mirrorRow(stored.row(y + k), w, band[k]);
                } else {
                    // uprightRows fills count output rows starting at output row y of the turned
                    // image.
                    resizer::uprightRows(stored, orientation, y, count, band);
                }
            }
            // Each produced row must match the reference turn byte for byte.
            for (std::int32_t y = 0; y < expected.height; ++y)
                ASSERT_EQ(0, std::memcmp(rows[std::size_t(y)].data(), expected.row(y), expected.rowBytes()))
                    << "row " << y;
        }
    }
}
