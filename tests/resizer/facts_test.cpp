// What a copy may keep of the photo's Exif when asked (--facts): the date taken, the camera
// and the exposure, and never where the photo was taken or what identifies its owner.
#include "jpeg_segments.h"
#include "photo/exif.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_segments.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A TIFF entry to write: its value's bytes in the block's own order.
struct Entry {
    std::uint16_t tag;
    // TIFF type codes as used here: 2 text, 3 16-bit, 4 32-bit, 5 rational, 7 raw bytes; count is
    // in units of that type.
    std::uint16_t type;
    std::uint32_t count;
    Bytes value;
};

// An Exif APP1 payload in either byte order: IFD0, then the Exif IFD and the GPS IFD it
// points to, each with its values after it.
class ExifWriter {
public:
    // big picks the "MM" order, with the most significant byte first; otherwise "II", least
    // significant first.
    explicit ExifWriter(bool big) : big_(big) {}

    // Adds the terminating NUL, so an entry's count must include it ("Canon" has count 6).
    Bytes text(const std::string& s) const
    {
        Bytes b(s.begin(), s.end());
        b.push_back(0);
        return b;
    }
    // Writes the low bytes of v in the writer's byte order; higher bytes are dropped.
    Bytes number(std::uint32_t v, int bytes) const
    {
        Bytes b;
        for (int i = 0; i < bytes; ++i)
            b.push_back(std::uint8_t(v >> (8 * (big_ ? bytes - 1 - i : i))));
        return b;
    }
    Bytes rational(std::uint32_t n, std::uint32_t d) const
    {
        Bytes b = number(n, 4);
        const Bytes low = number(d, 4);
        b.insert(b.end(), low.begin(), low.end());
        return b;
    }

    // IFD0 is taken by value because the two pointer entries are appended to it.
    Bytes payload(std::vector<Entry> ifd0, const std::vector<Entry>& exif, const std::vector<Entry>& gps) const
    {
        // Pointers first with a placeholder, filled once the IFDs' places are known.
        ifd0.push_back({0x8769, 4, 1, number(0, 4)});
        ifd0.push_back({0x8825, 4, 1, number(0, 4)});
        Bytes tiff = big_ ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
        // The offset of the Exif pointer's entry: the 8-byte header, the 2-byte count, then 12
        // bytes per entry before the pointers. +8 below skips tag, type and count to reach the
        // value field, and the GPS pointer lies 12 bytes further on.
        const std::size_t pointers = 8 + 2 + 12 * (ifd0.size() - 2);
        writeIfd(tiff, ifd0);
        // Each sub-IFD is appended after the previous IFD's values, and its start is written into
        // its pointer.
        patch(tiff, pointers + 8, writeIfd(tiff, exif));
        patch(tiff, pointers + 12 + 8, writeIfd(tiff, gps));
        Bytes out(photo::kExifSignature.begin(), photo::kExifSignature.end());
        out.insert(out.end(), tiff.begin(), tiff.end());
        return out;
    }

private:
    bool big_;

    void patch(Bytes& tiff, std::size_t at, std::uint32_t value) const
    {
        const Bytes b = number(value, 4);
        std::copy(b.begin(), b.end(), tiff.begin() + long(at));
    }

    // Returns where the IFD starts. Values longer than 4 bytes go to a tail placed after the zero
    // next-IFD link, and their field holds the tail offset. Shorter values are stored in place,
    // padded with zeros.
    std::uint32_t writeIfd(Bytes& tiff, const std::vector<Entry>& entries) const
    {
        const auto start = std::uint32_t(tiff.size());
        const Bytes count = number(std::uint32_t(entries.size()), 2);
        tiff.insert(tiff.end(), count.begin(), count.end());
        std::size_t values = start + 2 + 12 * entries.size() + 4;
        Bytes tail;
        for (const Entry& e : entries) {
            for (const Bytes& part : {number(e.tag, 2), number(e.type, 2), number(e.count, 4)})
                tiff.insert(tiff.end(), part.begin(), part.end());
            Bytes field = e.value;
            if (field.size() > 4) {
                field = number(std::uint32_t(values + tail.size()), 4);
                tail.insert(tail.end(), e.value.begin(), e.value.end());
            }
            field.resize(4, 0);
            tiff.insert(tiff.end(), field.begin(), field.end());
        }
        tiff.insert(tiff.end(), 4, 0);
        tiff.insert(tiff.end(), tail.begin(), tail.end());
        return start;
    }
};

// Every tag of an IFD and of the IFDs its Exif and GPS pointers lead to, with the value's
// bytes (little-endian, as the trimmed Exif is written).
std::map<std::uint16_t, Bytes> tagsOf(const Bytes& payload)
{
    std::map<std::uint16_t, Bytes> tags;
    // Offsets count from the TIFF header, which begins 6 bytes into the payload.
    const std::uint8_t* t = payload.data() + 6;
    // Reads little-endian only, which is enough because only the trimmed Exif is parsed here.
    const auto get = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | t[at + std::size_t(i)];
        return v;
    };
    std::vector<std::uint32_t> ifds = {get(4, 4)};
    for (std::size_t k = 0; k < ifds.size(); ++k) {
        const std::uint32_t at = ifds[k];
        for (std::uint32_t i = 0; i < get(at, 2); ++i) {
            const std::size_t e = at + 2 + 12 * i;
            const auto tag = std::uint16_t(get(e, 2));
            const std::uint32_t type = get(e + 2, 2);
            // Converts the count to bytes (rationals 8, 16-bit 2, 32-bit 4, anything else 1);
            // values of up to 4 bytes sit in the entry itself.
            const std::uint32_t size = get(e + 4, 4) * (type == 5 ? 8 : type == 3 ? 2 : type == 4 ? 4 : 1);
            const std::size_t from = size <= 4 ? e + 8 : get(e + 8, 4);
            tags[tag] = Bytes(t + from, t + from + size);
            // Following both pointer tags folds the Exif and GPS entries into the same map.
            if (tag == 0x8769 || tag == 0x8825)
                ifds.push_back(get(e + 8, 4));
        }
    }
    return tags;
}

// The Artist, maker's notes and body serial number, together with the orientation and the GPS IFD,
// give the trimmer things it must drop beside the date, camera and exposure it keeps.
Bytes cameraExif(bool big)
{
    const ExifWriter w(big);
    return w.payload({{0x010F, 2, 6, w.text("Canon")},
                      {0x0110, 2, 13, w.text("Canon EOS R5")},
                      {0x0112, 3, 1, w.number(6, 2)},
                      {0x013B, 2, 10, w.text("Jean Dupe")}}, // Artist
                     {{0x829A, 5, 1, w.rational(1, 250)},
                      {0x829D, 5, 1, w.rational(28, 10)},
                      {0x8827, 3, 1, w.number(100, 2)},
                      {0x9003, 2, 20, w.text("2023:07:14 15:42:10")},
                      {0x9011, 2, 7, w.text("+02:00")},
                      {0x920A, 5, 1, w.rational(26, 1)},
                      {0x927C, 7, 8, Bytes{'m', 'a', 'k', 'e', 'r', 0, 0, 0}}, // maker's notes
                      {0xA431, 2, 8, w.text("0123456")}},                      // body serial number
                     {{0x0001, 2, 2, w.text("N")},
                      {0x0002, 5, 3, [&] {
                           Bytes b;
                           for (const Bytes& r : {w.rational(48, 1), w.rational(51, 1), w.rational(24, 1)})
                               b.insert(b.end(), r.begin(), r.end());
                           return b;
                       }()}});
}

} // namespace

TEST(TrimmedExif, KeepsDateCameraAndExposureOnlyInEitherByteOrder)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes photo = cameraExif(big);
        const Bytes trimmed = photo::trimmedExif(photo.data(), photo.size());
        const std::map<std::uint16_t, Bytes> tags = tagsOf(trimmed);
        std::vector<std::uint16_t> names;
        for (const auto& [tag, value] : tags)
            names.push_back(tag);
        // The Exif pointer stays because kept tags live in the Exif IFD; the GPS pointer, the
        // orientation and the owner's tags are gone.
        EXPECT_EQ(names,
                  (std::vector<std::uint16_t>{0x010F, 0x0110, 0x829A, 0x829D, 0x8769, 0x8827, 0x9003, 0x9011, 0x920A}));
        // Expected values are built little-endian whatever the source order was, so the trimmed
        // block is rewritten in that order.
        EXPECT_EQ(tags.at(0x9003), ExifWriter(false).text("2023:07:14 15:42:10"));
        EXPECT_EQ(tags.at(0x829A), ExifWriter(false).rational(1, 250));
        EXPECT_EQ(tags.at(0x8827), ExifWriter(false).number(100, 2));
        // With the orientation entry dropped, exifOrientation reads the trimmed block as 1.
        EXPECT_EQ(photo::exifOrientation(trimmed.data(), trimmed.size()), 1);
        EXPECT_LT(trimmed.size(), 400u);
    }
}

TEST(TrimmedExif, NothingWorthKeepingGivesNothing)
{
    const ExifWriter w(false);
    const Bytes gpsOnly = w.payload({{0x0112, 3, 1, w.number(3, 2)}}, {}, {{0x0001, 2, 2, w.text("N")}});
    // Only the orientation and GPS data are present, so nothing is kept and the result is empty.
    EXPECT_TRUE(photo::trimmedExif(gpsOnly.data(), gpsOnly.size()).empty());
    // Cut anywhere, it never reads past its end.
    const Bytes whole = cameraExif(true);
    // Every truncated length is fed in; the result is ignored, and only running without fault is
    // checked.
    for (std::size_t size = 0; size < whole.size(); ++size)
        photo::trimmedExif(whole.data(), size);
}

// brunsk --facts writes the trimmed Exif right after the JFIF header of every copy; without
// it the copies are what they always were, with no Exif at all.
TEST(BrunskFacts, CopiesKeepTheTrimmedExifOnlyWhenAsked)
{
    fixtures::TempDir dir;
    const Bytes exif = cameraExif(false);
    fixtures::writeFile(dir.file("in.jpg"),
                        fixtures::withSegments(fixtures::makeJpeg({.width = 300, .height = 200}), {{0xE1, exif}}));
    const std::string brunsk = fixtures::builtProgram("brunsk");
    // One run with --facts writes two copies, a.jpg and b.jpg, from the same input.
    ASSERT_EQ(
        fixtures::runProgram(brunsk, {"--facts", "160", dir.file("in.jpg"), dir.file("a.jpg"), "64", dir.file("b.jpg")})
            .status,
        0);
    // The same input without --facts gives c.jpg, which must carry no APP1.
    ASSERT_EQ(fixtures::runProgram(brunsk, {"160", dir.file("in.jpg"), dir.file("c.jpg")}).status, 0);
    const Bytes trimmed = photo::trimmedExif(exif.data(), exif.size());
    for (const char* name : {"a.jpg", "b.jpg"}) {
        const auto segments = fixtures::jpegSegments(fixtures::readFile(dir.file(name)));
        // Segment 2 follows the two segments before it; the overview comment calls this "right
        // after the JFIF header".
        ASSERT_EQ(segments.at(2).marker, 0xE1) << name;
        // The first 4 bytes are the marker and the length field, so the rest must equal the
        // trimmed payload exactly.
        EXPECT_EQ(Bytes(segments.at(2).bytes.begin() + 4, segments.at(2).bytes.end()), trimmed) << name;
        EXPECT_EQ(tagsOf(trimmed).count(0x8825), 0u);
    }
    for (const auto& s : fixtures::jpegSegments(fixtures::readFile(dir.file("c.jpg"))))
        EXPECT_NE(s.marker, 0xE1);
}
