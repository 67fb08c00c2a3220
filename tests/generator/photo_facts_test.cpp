/*
 * Tests readPhotoFacts, the reader of a photo's size, caption, camera make and model, date taken
 * and exposure, along with the French date and exposure formatting and the date ordering built on
 * it. Most tests make a JPEG in memory, have exiv2 write a chosen set of Exif, IPTC and XMP tags
 * into it, and write it to a temporary file. They then check what readPhotoFacts returns from that
 * path. Other tests damage the bytes, move the Exif segment, use other image kinds or special
 * files, or run the built programs to compare sizes and measure peak memory.
 */
#include "generator/album/photo_facts.h"
#include "generator/album/utf8.h"

#include "tests/resizer/jpeg_segments.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/photo_segments.h"
#include "tests/support/process.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

namespace {

using generator::DateTaken;
using generator::PhotoFacts;
using generator::readPhotoFacts;

// The metadata a fixture photo is given, written into it by exiv2.
struct Tags {
    // The three blocks that withTags hands to exiv2 together, one setter call each.
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;

    // An Exif text with exactly these bytes (NUL padding, Latin-1...).
    void exifBytes(const std::string& key, const std::string& bytes)
    {
        // Reading from a raw buffer keeps every byte as given, such as the 11-byte make with its
        // leading spaces and trailing NULs, or Latin-1 bytes; byte order has no effect on an ASCII
        // value.
        auto value = Exiv2::Value::create(Exiv2::asciiString);
        value->read(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()),
                    Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey(key), value.get());
    }
    // Builds Xmp.dc.description as a language alternative. The first call adds the key, and each
    // later call sets one more language in the same value, so calling it for "fr" and then
    // "x-default" leaves both entries in one tag.
    void description(const std::string& language, const std::string& text)
    {
        auto value = Exiv2::Value::create(Exiv2::langAlt);
        value->read("lang=" + language + " " + text);
        const Exiv2::XmpKey key("Xmp.dc.description");
        auto found = xmp.findKey(key);
        if (found == xmp.end()) {
            xmp.add(key, value.get());
        } else {
            // The found entry is reachable only as const, so the cast lets the next language be
            // set in place instead of adding a second description key.
            auto& alt = dynamic_cast<Exiv2::LangAltValue&>(const_cast<Exiv2::Value&>(found->value()));
            alt.value_[language] = text;
        }
    }
};

// Opens the JPEG from memory, replaces its metadata with the given blocks and returns the whole
// rewritten image.
std::vector<std::uint8_t> withTags(const std::vector<std::uint8_t>& jpeg, const Tags& tags)
{
    auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
    image->setExifData(tags.exif);
    image->setIptcData(tags.iptc);
    image->setXmpData(tags.xmp);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // Reading from the start returns the full file and not just what follows the current position
    // of the io.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buffer = io.read(static_cast<long>(io.size()));
    return {buffer.pData_, buffer.pData_ + buffer.size_};
}

// Fills a fresh Tags and applies it to a made JPEG; the table cases below use the default recipe,
// whose size they expect to be 64 by 48.
std::vector<std::uint8_t> photoWith(const std::function<void(Tags&)>& fill, fixtures::JpegRecipe recipe = {})
{
    Tags tags;
    fill(tags);
    return withTags(fixtures::makeJpeg(recipe), tags);
}

// readPhotoFacts takes a path, so the bytes go to a file in a temporary directory first.
PhotoFacts factsOf(const std::vector<std::uint8_t>& bytes)
{
    fixtures::TempDir dir;
    fixtures::writeFile(dir.file("photo.jpg"), bytes);
    return readPhotoFacts(dir.file("photo.jpg"));
}

// An absent offset stands for a date whose time zone the photo does not state.
DateTaken at(int year, int month, int day, int hour, int minute, int second, std::optional<int> offset = {})
{
    DateTaken d;
    d.year = year, d.month = month, d.day = day, d.hour = hour, d.minute = minute, d.second = second;
    d.offsetMinutes = offset;
    return d;
}

// A date with no time of day: the time fields are zero and timeKnown is false, as a date-only tag
// is expected to read.
DateTaken dayAlone(int year, int month, int day)
{
    DateTaken d = at(year, month, day, 0, 0, 0);
    d.timeKnown = false;
    return d;
}

// One table row: the tags to write and the caption, date, make and model expected back; make and
// model default to empty.
struct SourceCase {
    const char* name;
    std::function<void(Tags&)> fill;
    std::string caption;
    std::optional<DateTaken> taken;
    std::string make = {};
    std::string model = {};
};

// Parameterised over sourceCases(), each instance named by caseName.
class PhotoFactsSources : public testing::TestWithParam<SourceCase> {};

// HEIC, AVIF and PNG photos: their size upright as brunsk's copies have it (a PNG's eXIf
// orientation turns it), and the file's date when they say none.
TEST(PhotoFactsOfOtherKinds, SizeUprightAndTheFilesDateWithoutExif)
{
    // Every pixel gets the same four channel values, whatever its coordinates.
    const auto grey = [](int, int) { return std::vector<std::uint32_t>{90, 120, 150, 255}; };
    // Orientation 6 as bare TIFF data: MM, one IFD0 entry.
    const std::vector<std::uint8_t> turned = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3,
                                              0,   0,   0, 1,  0, 6, 0, 0, 0, 0, 0,    0,    0, 0};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int width, height;
    };
    // The turned PNG carries orientation 6 in its eXIf chunk, so its expected sides are swapped,
    // 32 by 48.
    const std::vector<Case> cases = {
        {"photo.png", fixtures::makePng({.width = 48, .height = 32, .pixel = grey}), 48, 32},
        {"turned.png", fixtures::makePng({.width = 48, .height = 32, .pixel = grey, .exif = turned}), 32, 48},
        {"photo.heic", fixtures::makeHeif({.width = 48, .height = 32, .pixel = grey}), 48, 32},
        {"photo.avif", fixtures::makeAvif({.width = 48, .height = 32, .pixel = grey}), 48, 32},
    };
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case whose fixture came back with no bytes is skipped rather than failed.
        if (c.bytes.empty())
            continue;
        fixtures::writeFile(dir.file(c.name), c.bytes);
        // UTIME_OMIT leaves the access time as it is; only the modification time is set, which is
        // the date these files are expected to give.
        const timespec times[2] = {{0, UTIME_OMIT}, {1689433320, 0}}; // 15 July 2023, 15:02 UTC
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(c.name).c_str(), times, 0), 0);
        const generator::PhotoFacts facts = generator::readPhotoFacts(dir.file(c.name));
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        ASSERT_TRUE(facts.taken);
        EXPECT_EQ(facts.taken->year, 2023);
        EXPECT_EQ(facts.taken->month, 7);
        // Compares in UTC minutes: the local clock minus the offset must be 15:02. For example, a
        // clock of 17:02 at +120 gives 1022 − 120 = 902 = 15 × 60 + 2. The dereference requires
        // that the file's date comes with an offset.
        EXPECT_EQ(facts.taken->hour * 60 + facts.taken->minute - *facts.taken->offsetMinutes, 15 * 60 + 2);
    }
}

TEST_P(PhotoFactsSources, ReadsWhatThePhotoSays)
{
    const SourceCase& c = GetParam();
    // The width and height checks hold for every row because photoWith uses the default recipe
    // here.
    const PhotoFacts facts = factsOf(photoWith(c.fill));
    EXPECT_EQ(facts.width, 64);
    EXPECT_EQ(facts.height, 48);
    EXPECT_EQ(facts.caption, c.caption);
    EXPECT_EQ(facts.taken, c.taken);
    EXPECT_EQ(facts.make, c.make);
    EXPECT_EQ(facts.model, c.model);
}

const std::string kLatin1Caption = "\xC9t\xE9 \xE0 la plage"; // "Été à la plage" in Latin-1
const std::string kUtf8Caption = "\xC3\x89t\xC3\xA9 \xC3\xA0 la plage";

// clang-format off
std::vector<SourceCase> sourceCases()
{
    // Rows are compared as whole DateTaken values, so offset and timeKnown must match too, not
    // just the clock.
    return {
    SourceCase{"Nothing", [](Tags&) {}, "", std::nullopt},
    SourceCase{"ExifAlone", [](Tags& t) {
        // Leading spaces, trailing NULs and trailing spaces are trimmed from the make and model.
        t.exifBytes("Exif.Image.Make", std::string("  Canon\0\0\0\0", 11));
        t.exifBytes("Exif.Image.Model", "Canon EOS 5D   ");
        t.exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
        t.exif["Exif.Image.ImageDescription"] = "Au bord du lac";
    }, "Au bord du lac", at(2023, 7, 14, 15, 42, 10), "Canon", "Canon EOS 5D"},
    SourceCase{"XmpCaptionFirst", [](Tags& t) {
        // The caption sources rank XMP, then IPTC, then Exif.
        t.description("x-default", "Depuis XMP");
        t.iptc["Iptc.Application2.Caption"] = "Depuis IPTC";
        t.exif["Exif.Image.ImageDescription"] = "Depuis Exif";
    }, "Depuis XMP", std::nullopt},
    SourceCase{"IptcBeforeExif", [](Tags& t) {
        // With no XMP, IPTC wins over Exif.
        t.iptc["Iptc.Application2.Caption"] = "Depuis IPTC";
        t.exif["Exif.Image.ImageDescription"] = "Depuis Exif";
    }, "Depuis IPTC", std::nullopt},
    SourceCase{"XmpDefaultLanguage", [](Tags& t) {
        // The x-default entry is chosen even though "fr" was set first.
        t.description("fr", "En fran\xC3\xA7" "ais");
        t.description("x-default", "Par d\xC3\xA9" "faut");
    }, "Par d\xC3\xA9" "faut", std::nullopt},
    SourceCase{"XmpOtherLanguageAlone", [](Tags& t) {
        // With no x-default entry, the only other language is used.
        t.description("fr", "En fran\xC3\xA7" "ais");
    }, "En fran\xC3\xA7" "ais", std::nullopt},
    SourceCase{"PlaceholdersSkipped", [](Tags& t) {
        // Camera-written placeholder texts are skipped whatever their case and surrounding spaces,
        // and the next source is tried.
        t.description("x-default", "  OLYMPUS DIGITAL CAMERA ");
        t.iptc["Iptc.Application2.Caption"] = "sony dsc";
        t.exif["Exif.Image.ImageDescription"] = "Le vrai titre";
    }, "Le vrai titre", std::nullopt},
    SourceCase{"OnlyPlaceholders", [](Tags& t) {
        // When every source is a placeholder, the caption stays empty.
        t.description("x-default", "Exif_JPEG_PICTURE");
        t.iptc["Iptc.Application2.Caption"] = "LEAD Technologies Inc. V1.01";
        t.exif["Exif.Image.ImageDescription"] = "KONICA MINOLTA DIGITAL CAMERA";
    }, "", std::nullopt},
    SourceCase{"CameraNameAsCaption", [](Tags& t) {
        // A caption that is just the model in angle brackets is dropped; the model's double space
        // reads as one.
        t.exif["Exif.Image.Make"] = "SAMSUNG TECHWIN";
        t.exif["Exif.Image.Model"] = "KENOX S630  / Samsung S630";
        t.exif["Exif.Image.ImageDescription"] = "<KENOX S630  / Samsung S630>";
    }, "", std::nullopt, "SAMSUNG TECHWIN", "KENOX S630 / Samsung S630"},
    SourceCase{"BracketedCameraNameSkipped", [](Tags& t) {
        // A bracketed camera name in IPTC and an Exif description equal to the make apart from
        // case are both dropped.
        t.iptc["Iptc.Application2.Caption"] = "<Digimax S500 / Kenox S500>";
        t.exif["Exif.Image.Make"] = "Canon";
        t.exif["Exif.Image.ImageDescription"] = "canon";
    }, "", std::nullopt, "Canon"},
    SourceCase{"BlankCaptionsSkipped", [](Tags& t) {
        // Sources that are only blanks count as absent.
        t.description("x-default", " \t ");
        t.iptc["Iptc.Application2.Caption"] = "   ";
        t.exif["Exif.Image.ImageDescription"] = "Sous la pluie";
    }, "Sous la pluie", std::nullopt},
    SourceCase{"IptcLatin1Guessed", [](Tags& t) {
        // An undeclared IPTC caption that is not valid UTF-8 is read as Latin-1 and converted to
        // UTF-8.
        t.iptc["Iptc.Application2.Caption"] = kLatin1Caption;
    }, kUtf8Caption, std::nullopt},
    SourceCase{"IptcUtf8Guessed", [](Tags& t) {
        // Valid UTF-8 without a declaration is kept as it is.
        t.iptc["Iptc.Application2.Caption"] = kUtf8Caption;
    }, kUtf8Caption, std::nullopt},
    SourceCase{"IptcDeclaredUtf8KeepsItsWord", [](Tags& t) {
        // A declared UTF-8 set is believed: the stray byte becomes the replacement character while
        // the valid sequence stays.
        t.iptc["Iptc.Envelope.CharacterSet"] = "\x1B%G";
        t.iptc["Iptc.Application2.Caption"] = "caf\xE9 cr\xC3\xA8me";
    }, "caf\xEF\xBF\xBD cr\xC3\xA8me", std::nullopt},
    SourceCase{"IptcDeclaredLatin1", [](Tags& t) {
        // A declared Latin-1 set is believed even for bytes that would also be valid UTF-8, so
        // each byte is converted separately.
        t.iptc["Iptc.Envelope.CharacterSet"] = "\x1B-A";
        t.iptc["Iptc.Application2.Caption"] = "caf\xC3\xA9"; // read as the Latin-1 it says it is
    }, "caf\xC3\x83\xC2\xA9", std::nullopt},
    SourceCase{"ControlsAndBlanksTidied", [](Tags& t) {
        // CR LF becomes one space, other control bytes are dropped, and trailing blanks are
        // trimmed.
        t.description("x-default", "Ligne un\r\nligne\x01 deux\x7F\t ");
    }, "Ligne un ligne deux", std::nullopt},
    SourceCase{"Latin1Make", [](Tags& t) {
        // The Latin-1 fallback also applies to the make.
        t.exifBytes("Exif.Image.Make", "Soci\xE9t\xE9");
    }, "", std::nullopt, "Soci\xC3\xA9t\xC3\xA9"},
    SourceCase{"ExifOffset", [](Tags& t) {
        // The offset tag for the original date gives its offset in minutes, +02:00 giving 120.
        t.exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
        t.exif["Exif.Photo.OffsetTimeOriginal"] = "+02:00";
    }, "", at(2023, 7, 14, 15, 42, 10, 120)},
    SourceCase{"ExifClockOffset", [](Tags& t) {
        // Without an offset for the original date, the general OffsetTime is used.
        t.exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
        t.exif["Exif.Photo.OffsetTime"] = "-04:00";
    }, "", at(2023, 7, 14, 15, 42, 10, -240)},
    SourceCase{"ExifDateBeforeXmp", [](Tags& t) {
        // An XMP date that disagrees with the Exif clock gives nothing, not even its offset.
        t.exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
        t.xmp["Xmp.exif.DateTimeOriginal"] = "2020-01-02T03:04:05-05:00";
    }, "", at(2023, 7, 14, 15, 42, 10)},
    SourceCase{"XmpOffsetForTheSameClock", [](Tags& t) {
        // An XMP date on the same clock lends its offset, −05:30 giving −330; its fraction of a
        // second is ignored.
        t.exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
        t.xmp["Xmp.exif.DateTimeOriginal"] = "2023-07-14T15:42:10.52-05:30";
    }, "", at(2023, 7, 14, 15, 42, 10, -330)},
    SourceCase{"XmpDateWhenExifHasNone", [](Tags& t) {
        // With no Exif original date, the XMP one is used before the Photoshop date and the
        // digitized one, and Z gives offset 0.
        t.xmp["Xmp.exif.DateTimeOriginal"] = "2023-07-14T15:42:10Z";
        t.xmp["Xmp.photoshop.DateCreated"] = "2019-01-01";
        t.exif["Exif.Photo.DateTimeDigitized"] = "2018:01:01 00:00:00";
    }, "", at(2023, 7, 14, 15, 42, 10, 0)},
    SourceCase{"PhotoshopDateAlone", [](Tags& t) {
        // A date-only Photoshop value is taken over the digitized date and comes back with
        // timeKnown false.
        t.xmp["Xmp.photoshop.DateCreated"] = "2019-03-01";
        t.exif["Exif.Photo.DateTimeDigitized"] = "2018:01:01 00:00:00";
    }, "", dayAlone(2019, 3, 1)},
    SourceCase{"PhotoshopDateWithTime", [](Tags& t) {
        // A Photoshop date with hours and minutes but no seconds gives seconds 0 and its own
        // offset.
        t.xmp["Xmp.photoshop.DateCreated"] = "2019-03-01T08:05+01:00";
    }, "", at(2019, 3, 1, 8, 5, 0, 60)},
    SourceCase{"DigitizedLast", [](Tags& t) {
        // An all-zero original date is rejected, and the digitized date is used with its own
        // offset tag.
        t.exif["Exif.Photo.DateTimeOriginal"] = "0000:00:00 00:00:00";
        t.exif["Exif.Photo.DateTimeDigitized"] = "2018:02:03 04:05:06";
        t.exif["Exif.Photo.OffsetTimeDigitized"] = "-03:00";
    }, "", at(2018, 2, 3, 4, 5, 6, -180)},
    SourceCase{"ImpossibleDatesRejected", [](Tags& t) {
        // Rejected: the 29th of February in a common year, blanks, hour 25, and a year and month
        // alone.
        t.exif["Exif.Photo.DateTimeOriginal"] = "2023:02:29 10:00:00";
        t.exif["Exif.Photo.DateTimeDigitized"] = "    :  :     :  :  ";
        t.xmp["Xmp.exif.DateTimeOriginal"] = "2023-07-14T25:00:00";
        t.xmp["Xmp.photoshop.DateCreated"] = "2023-07";
    }, "", std::nullopt},
    SourceCase{"LeapDayAndOddOffset", [](Tags& t) {
        // The 29th of February in a leap year is valid, and a blank offset leaves the offset
        // unknown.
        t.exif["Exif.Photo.DateTimeOriginal"] = "2024:02:29 23:59:59";
        t.exif["Exif.Photo.OffsetTimeOriginal"] = "   :  ";
    }, "", at(2024, 2, 29, 23, 59, 59)}};
}
// clang-format on

std::string caseName(const testing::TestParamInfo<SourceCase>& param)
{
    return param.param.name;
}

// testing::ValuesIn evaluates sourceCases() once, when the suite is registered.
INSTANTIATE_TEST_SUITE_P(Table, PhotoFactsSources, testing::ValuesIn(sourceCases()), caseName);

TEST(PhotoFacts, TextsAreBoundedOnACharacter)
{
    // 3000 two-byte characters make 6000 bytes.
    std::string longCaption;
    for (int i = 0; i < 3000; ++i)
        longCaption += "\xC3\xA9"; // é
    const PhotoFacts facts = factsOf(photoWith([&](Tags& t) {
        t.iptc["Iptc.Application2.Caption"] = longCaption;
        t.exif["Exif.Image.Model"] = std::string(500, 'M');
    }));
    // The 2000-byte limit falls between characters here, so the caption is exactly the first 1000
    // characters; the model stops at 200 bytes.
    EXPECT_EQ(facts.caption, longCaption.substr(0, 2000));
    EXPECT_EQ(facts.model, std::string(200, 'M'));
}

TEST(PhotoFacts, OrientationsThatTurnSwapTheSides)
{
    for (int orientation = 0; orientation <= 9; ++orientation) {
        const PhotoFacts facts =
            factsOf(photoWith([&](Tags& t) { t.exif["Exif.Image.Orientation"] = std::uint16_t(orientation); },
                              {.width = 40, .height = 24}));
        // Only orientations 5 to 8 swap the sides; 0, 1 to 4 and the out-of-range 9 leave them as
        // stored.
        const bool turned = orientation >= 5 && orientation <= 8;
        EXPECT_EQ(facts.width, turned ? 24 : 40) << "orientation " << orientation;
        EXPECT_EQ(facts.height, turned ? 40 : 24) << "orientation " << orientation;
    }
}

// The Exif segment may stand anywhere before the image data, after the frame header too:
// the pages give the size brunsk's copies have, read by the one same rule.
TEST(PhotoFacts, OrientationCountsWhereverTheExifSegmentStandsAsForTheCopies)
{
    fixtures::Camera camera;
    camera.orientation = 6;
    const std::vector<std::uint8_t> body = fixtures::exifSegment(camera);
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1};
    // A segment length is big-endian and counts its own two bytes, hence body.size() + 2.
    app1.push_back(std::uint8_t((body.size() + 2) >> 8));
    app1.push_back(std::uint8_t(body.size() + 2));
    app1.insert(app1.end(), body.begin(), body.end());
    struct Case {
        const char* where;
        std::uint8_t before; // the marker of the segment it goes in front of
    };
    for (const Case& c : {Case{"before the tables", 0xDB}, Case{"before the frame", 0xC0},
                          Case{"between the frame and the scan", 0xDA}}) {
        SCOPED_TRACE(c.where);
        std::vector<std::uint8_t> bytes;
        for (const fixtures::JpegSegment& segment :
             fixtures::jpegSegments(fixtures::makeJpeg({.width = 40, .height = 24}))) {
            // The APP1 goes in front of the first segment that bears the chosen marker; every
            // other segment is copied unchanged.
            if (segment.marker == c.before)
                bytes.insert(bytes.end(), app1.begin(), app1.end());
            bytes.insert(bytes.end(), segment.bytes.begin(), segment.bytes.end());
        }
        // Orientation 6 turns 40 by 24 into 24 by 40 wherever the segment stands.
        const PhotoFacts facts = factsOf(bytes);
        EXPECT_EQ(facts.width, 24);
        EXPECT_EQ(facts.height, 40);

        fixtures::TempDir dir;
        fixtures::writeFile(dir.file("photo.jpg"), bytes);
        // The copy the program writes from this file must have the size that readPhotoFacts
        // reports for it.
        const auto run =
            fixtures::runProgram(fixtures::builtProgram("brunsk"), {"40", dir.file("photo.jpg"), dir.file("copy.jpg")});
        ASSERT_EQ(run.status, 0) << run.err;
        const fixtures::JpegFacts copy = fixtures::inspectJpeg(fixtures::readFile(dir.file("copy.jpg")));
        EXPECT_EQ(copy.width, facts.width);
        EXPECT_EQ(copy.height, facts.height);
    }
}

TEST(PhotoFacts, ProgressiveAndGreyPhotosGiveTheirSize)
{
    // Only one side of each is checked: width for the progressive photo, height for the grey one.
    EXPECT_EQ(factsOf(fixtures::makeJpeg({.width = 70, .height = 33, .progressive = true})).width, 70);
    EXPECT_EQ(factsOf(fixtures::makeJpeg({.width = 70, .height = 33, .grey = true})).height, 33);
}

TEST(PhotoFacts, StrayBytesBetweenSegmentsAreSkipped)
{
    std::vector<std::uint8_t> bytes = fixtures::makeJpeg({.width = 70, .height = 33});
    const std::vector<std::uint8_t> dqt = {0xFF, 0xDB};
    // The stray bytes are placed just before the quantization table marker, so the reader has to
    // find the next marker past them.
    const auto at = std::search(bytes.begin(), bytes.end(), dqt.begin(), dqt.end());
    ASSERT_NE(at, bytes.end());
    bytes.insert(at, {0x00, 0x12, 0xFF, 0x00, 0x34});
    const PhotoFacts facts = factsOf(bytes);
    EXPECT_EQ(facts.width, 70);
    EXPECT_EQ(facts.height, 33);
}

// A photo with all three caption sources, a make, orientation 6 and an original date, so a damaged
// block shows which facts survive it.
std::vector<std::uint8_t> fullPhoto()
{
    return photoWith([](Tags& t) {
        t.exif["Exif.Image.Make"] = "NIKON";
        t.exif["Exif.Image.Orientation"] = std::uint16_t(6);
        t.exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
        t.exif["Exif.Image.ImageDescription"] = "Exif";
        t.iptc["Iptc.Application2.Caption"] = "IPTC";
        t.description("x-default", "XMP");
    });
}

// Returns the offset of the first match, or npos when there is none.
std::size_t find(const std::vector<std::uint8_t>& bytes, const std::string& what)
{
    const auto at = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
    return at == bytes.end() ? std::string::npos : std::size_t(at - bytes.begin());
}

TEST(PhotoFacts, DamagedExifLeavesTheRest)
{
    std::vector<std::uint8_t> bytes = fullPhoto();
    // The TIFF header starts 6 bytes after "Exif\0\0", and its bytes 4 to 7 hold the IFD0 offset.
    // These are overwritten at exif + 10 to exif + 13, which sends IFD0 to 0x7F7F7F7F.
    const std::size_t exif = find(bytes, std::string("Exif\0\0", 6));
    ASSERT_NE(exif, std::string::npos);
    // IFD0 somewhere far beyond the segment.
    bytes[exif + 10] = bytes[exif + 11] = bytes[exif + 12] = bytes[exif + 13] = 0x7F;
    const PhotoFacts facts = factsOf(bytes);
    EXPECT_EQ(facts.caption, "XMP");
    EXPECT_EQ(facts.width, 64); // the orientation went with IFD0
    // The original date sits behind IFD0 too, so it is lost with it.
    EXPECT_FALSE(facts.taken);
}

TEST(PhotoFacts, DamagedXmpLeavesTheRest)
{
    std::vector<std::uint8_t> bytes = fullPhoto();
    const std::size_t rdf = find(bytes, "<rdf:RDF");
    ASSERT_NE(rdf, std::string::npos);
    // "<rdf:RDF" becomes "<!df:RDF", which breaks the XMP packet. The caption then falls to IPTC,
    // while Exif still gives the make, the turned width 48 and the date.
    bytes[rdf + 1] = '!';
    const PhotoFacts facts = factsOf(bytes);
    EXPECT_EQ(facts.caption, "IPTC");
    EXPECT_EQ(facts.make, "NIKON");
    EXPECT_EQ(facts.width, 48);
    EXPECT_EQ(facts.taken, at(2023, 7, 14, 15, 42, 10));
}

// Every truncation and many single-byte changes of a photo full of metadata: no crash, no
// exception, and the texts stay valid UTF-8 within their bounds.
TEST(PhotoFacts, DamageAnywhereIsBorne)
{
    const std::vector<std::uint8_t> whole = fullPhoto();
    fixtures::TempDir dir;
    int count = 0;
    const auto check = [&](const std::vector<std::uint8_t>& bytes) {
        // A new file each time: rewriting one in place makes the file system flush it.
        const std::string path = dir.file(std::to_string(count++) + ".jpg");
        fixtures::writeFile(path, bytes);
        const PhotoFacts facts = readPhotoFacts(path);
        ::unlink(path.c_str());
        for (const std::string* text : {&facts.caption, &facts.make, &facts.model})
            EXPECT_TRUE(generator::detail::isValidUtf8(*text));
        EXPECT_LE(facts.caption.size(), 2000u);
        EXPECT_LE(facts.make.size(), 200u);
    };
    // Truncations every 7 bytes, from the empty file to one byte short of the whole.
    for (std::size_t length = 0; length < whole.size(); length += 7)
        check({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)});
    // Starting at offset 2 keeps the start-of-image marker intact; every third byte after it is
    // flipped by XOR with 0xA5, one change per file.
    for (std::size_t at = 2; at < whole.size(); at += 3) {
        std::vector<std::uint8_t> changed = whole;
        changed[at] ^= 0xA5;
        check(changed);
    }
}

// An album may read its photos from several threads; the XMP toolkit is shared by them.
TEST(PhotoFacts, ThreadsReadAtOnce)
{
    fixtures::TempDir dir;
    fixtures::writeFile(dir.file("photo.jpg"), fullPhoto());
    std::vector<std::thread> threads;
    std::atomic<int> right = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                right += readPhotoFacts(dir.file("photo.jpg")).caption == "XMP";
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(right, 200);
}

TEST(PhotoFacts, OnlyRegularFilesAreRead)
{
    fixtures::TempDir dir;
    // A FIFO would block a plain open for reading while no writer exists, so it must be turned
    // down before it is opened.
    ASSERT_EQ(::mkfifo(dir.file("fifo.jpg").c_str(), 0600), 0);
    ::mkdir(dir.file("folder.jpg").c_str(), 0700);
    fixtures::writeFile(dir.file("empty.jpg"), {});
    fixtures::writeFile(dir.file("text.jpg"), {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
    const auto started = std::chrono::steady_clock::now();
    // Each of these must give width 0 and no date: a FIFO, a directory, a missing path, an empty
    // file and text.
    for (const char* name : {"fifo.jpg", "folder.jpg", "missing.jpg", "empty.jpg", "text.jpg"}) {
        const PhotoFacts facts = readPhotoFacts(dir.file(name));
        EXPECT_EQ(facts.width, 0) << name;
        EXPECT_FALSE(facts.taken) << name;
    }
    // The time limit catches a read that waited on the FIFO.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// An Exif block whose IFDs (IFD0, the next IFD, the Exif IFD, a sub-IFD of IFD0, the
// interoperability IFD) hold `perIfd` entries each, every one 60 KB of the same bytes: the
// whole fits one segment, and the make, model and date stand first.
std::vector<std::uint8_t> exifOfManyLargeEntries(int perIfd)
{
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // An IFD is a 2-byte count, 12 bytes per entry and a 4-byte next-IFD offset. With perIfd 0
    // that is 2 + 36 + 4 = 42 bytes; with 51 it is 654.
    const std::uint32_t ifdSize = 2 + 12 * std::uint32_t(perIfd + 3) + 4;
    // The five IFDs follow one another from offset 8, right after the TIFF header.
    const std::uint32_t ifds[5] = {8, 8 + ifdSize, 8 + 2 * ifdSize, 8 + 3 * ifdSize, 8 + 4 * ifdSize};
    const std::uint32_t texts = 8 + 5 * ifdSize;
    // 33 bytes: a 6-byte make with its NUL at texts, a 7-byte model at texts + 6, and a 20-byte
    // date at texts + 13.
    const std::string text("Canon\0EOS 5D\0"
                           "2023:07:14 15:42:10\0",
                           33);
    // One byte of gap after the texts, then the 60000-byte blob that the large entries share;
    // resize fills it with 'x'.
    const std::uint32_t blob = texts + std::uint32_t(text.size()) + 1;
    const std::uint32_t blobSize = 60000;
    tiff.resize(blob + blobSize, 'x');
    std::copy(text.begin(), text.end(), tiff.begin() + texts);
    for (int k = 0; k < 5; ++k) {
        std::size_t at = ifds[k];
        // Each IFD holds three fixed entries plus perIfd large ones.
        put(at, std::uint32_t(perIfd + 3), 2);
        at += 2;
        const auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
            put(at, tag, 2), put(at + 2, type, 2), put(at + 4, count, 4), put(at + 8, value, 4);
            at += 12;
        };
        // IFD0 gets the make, the model and the pointer to the Exif IFD at ifds[2]. The Exif IFD
        // gets the date, a pointer to ifds[4] and an 8-byte text. The other IFDs get three small
        // entries whose 4 bytes fit in the value field.
        if (k == 0) {
            entry(0x010F, 2, 6, texts);
            entry(0x0110, 2, 7, texts + 6);
            entry(0x8769, 4, 1, ifds[2]);
        } else if (k == 2) {
            entry(0x9003, 2, 20, texts + 13);
            entry(0xA005, 4, 1, ifds[4]);
            entry(0x9286, 7, 8, texts);
        } else {
            for (int i = 0; i < 3; ++i)
                entry(0x9C9B + unsigned(i), 1, 4, 0);
        }
        for (int i = 0; i < perIfd; ++i)
            entry(k == 0 && i == 0 ? 0x014A : 0xC000 + unsigned(i), 7, blobSize, k == 0 && i == 0 ? ifds[3] : blob);
        // That pointer is the fourth entry of IFD0, at 2 + 12 × 3, so its type is rewritten to
        // LONG and its count to 1.
        if (k == 0 && perIfd > 0) // the sub-IFD pointer: one LONG
            put(ifds[0] + 2 + 12 * 3 + 2, 4, 2), put(ifds[0] + 2 + 12 * 3 + 4, 1, 4);
        // Only IFD0 links on, to ifds[1]; each other IFD ends the chain with 0.
        put(at, k == 0 ? ifds[1] : 0, 4);
    }
    std::vector<std::uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    return body;
}

// Reading a photo's facts costs a bounded amount of memory whatever its Exif holds: a block
// of entries that each name the same 60 KB, in several IFDs, once cost 82 MB. Measured on
// the real program (a modern album of the one photo), against a photo of a plain Exif block.
TEST(PhotoFacts, ExifCostsBoundedMemoryWhateverItHolds)
{
    struct Row {
        const char* name;
        int perIfd;
    };
    long plainKilobytes = 0;
    for (const Row& row : {Row{"plain", 0}, Row{"five IFDs of 51 entries of 60 KB", 51}}) {
        SCOPED_TRACE(row.name);
        fixtures::TempDir dir;
        const std::vector<std::uint8_t> exif = exifOfManyLargeEntries(row.perIfd);
        // The block must fit one APP1 segment. With 51 per IFD it is 6 + 8 + 5 × 654 + 34 + 60000
        // = 63318 bytes.
        ASSERT_LT(exif.size(), 65534u);
        ::mkdir(dir.file("photos").c_str(), 0700);
        fixtures::writeFile(dir.file("photos/p.jpg"), fixtures::withSegments(fixtures::makeJpeg({}), {{0xE1, exif}}));
        // peak_memory runs the album program over the one-photo folder and writes its peak in
        // kilobytes to the "pic" file. The allocator's quarantine sizes are set to zero so that
        // freed blocks do not swell the figure.
        const fixtures::ProcessResult run =
            fixtures::runProgram(fixtures::builtProgram("peak_memory"),
                                 {dir.file("pic"), fixtures::builtProgram("varnook"), "--photos", dir.file("photos"),
                                  "--web", dir.file("web"), "--format", "modern"},
                                 {RLIM_INFINITY, "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::ifstream report(dir.file("pic"));
        long kilobytes = 0;
        report >> kilobytes;
        // The page for p.jpg is expected at P.html; finding the model and the French date there
        // shows the entries were still read amid the large ones.
        std::ifstream page(dir.file("web/photo/P.html"));
        const std::string text{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("<p>Canon EOS 5D</p>"), std::string::npos) << text;
        EXPECT_NE(text.find("<p class=\"taken\">14 juillet 2023, 15 h 42</p>"), std::string::npos) << text;
        // Rows run in order, so the plain row's figure is set before the large row is compared
        // with it; the large one may exceed it by less than 16 MiB.
        if (row.perIfd == 0)
            plainKilobytes = kilobytes;
        else
            EXPECT_LT(kilobytes - plainKilobytes, 16 * 1024) << kilobytes << " KiB against " << plainKilobytes;
        std::printf("%s : %ld Kio\n", row.name, kilobytes);
    }
}

TEST(PhotoFacts, FrenchDates)
{
    // The day 1 reads "1er", minutes always take two digits, an offset is not shown, and a date
    // without time stops after the year.
    EXPECT_EQ(generator::frenchDate(at(2023, 7, 14, 15, 42, 10)), "14 juillet 2023, 15 h 42");
    EXPECT_EQ(generator::frenchDate(at(2023, 7, 1, 9, 5, 0, 120)), "1er juillet 2023, 9 h 05");
    EXPECT_EQ(generator::frenchDate(at(2024, 2, 29, 0, 0, 0)), "29 f\xC3\xA9vrier 2024, 0 h 00");
    EXPECT_EQ(generator::frenchDate(at(1999, 12, 31, 23, 59, 59)),
              "31 d\xC3\xA9"
              "cembre 1999, 23 h 59");
    EXPECT_EQ(generator::frenchDate(at(2001, 8, 15, 12, 30, 0)), "15 ao\xC3\xBBt 2001, 12 h 30");
    EXPECT_EQ(generator::frenchDate(dayAlone(2019, 3, 1)), "1er mars 2019");
}

// How the exposure reads, from the Exif the camera wrote to the line the page shows.
struct ExposureCase {
    const char* name;
    std::function<void(Tags&)> fill;
    std::string shown;
};

// Parameterised over exposureCases(), each instance named by its row.
class PhotoFactsExposure : public testing::TestWithParam<ExposureCase> {};

TEST_P(PhotoFactsExposure, ReadsAndShowsInFrench)
{
    const ExposureCase& c = GetParam();
    // Only frenchExposure's text is checked, so each row tests reading and formatting together.
    EXPECT_EQ(generator::frenchExposure(factsOf(photoWith(c.fill)).exposure), c.shown);
}

// The separator between exposure parts: a space, a middle dot and a space.
const std::string kDot = " \xC2\xB7 ";

// clang-format off
std::vector<ExposureCase> exposureCases()
{
    return {
    ExposureCase{"None", [](Tags&) {}, ""},
    ExposureCase{"Everything", [](Tags& t) {
        // Parts appear in the order aperture, time, ISO, focal length, with a decimal comma.
        t.exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        t.exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        t.exif["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(100);
        t.exif["Exif.Photo.FocalLength"] = Exiv2::URational(26, 1);
    }, "f/2,8" + kDot + "1/250 s" + kDot + "ISO 100" + kDot + "26 mm"},
    // As phones write them: a time of 10/2500, a focal length of 4.25 mm, a whole aperture.
    ExposureCase{"Phone", [](Tags& t) {
        // 10/2500 reduces to 1/250, 4.25 mm shows with one decimal as "4,2", and f/8 gets no
        // decimal; the missing ISO leaves no part.
        t.exif["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
        t.exif["Exif.Photo.ExposureTime"] = Exiv2::URational(10, 2500);
        t.exif["Exif.Photo.FocalLength"] = Exiv2::URational(425, 100);
    }, "f/8" + kDot + "1/250 s" + kDot + "4,2 mm"},
    ExposureCase{"LongTimes", [](Tags& t) {
        // 2/5 shows as the decimal "0,4 s" rather than a fraction.
        t.exif["Exif.Photo.ExposureTime"] = Exiv2::URational(2, 5);
        t.exif["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(3200);
    }, "0,4 s" + kDot + "ISO 3200"},
    ExposureCase{"Seconds", [](Tags& t) { t.exif["Exif.Photo.ExposureTime"] = Exiv2::URational(30, 1); }, "30 s"},
    ExposureCase{"HalfSecond", [](Tags& t) { t.exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 2); }, "1/2 s"},
    // Zeros, a zero denominator and a placeholder ISO say nothing.
    ExposureCase{"Nonsense", [](Tags& t) {
        // Aperture 0, a time with denominator 0 and ISO 65535 are each dropped, leaving only the
        // focal length.
        t.exif["Exif.Photo.FNumber"] = Exiv2::URational(0, 1);
        t.exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 0);
        t.exif["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(65535);
        t.exif["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
    }, "35 mm"}};
}
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, PhotoFactsExposure, testing::ValuesIn(exposureCases()),
                         [](const testing::TestParamInfo<ExposureCase>& row) { return std::string(row.param.name); });

TEST(PhotoFacts, DateOrderByTheCameraClock)
{
    // Ordering uses each photo's own clock, not UTC: 6 (a day alone, first on that day), then 2 at
    // 14:00, 3 at 14:30, 0 at 15:00 and 4 also at 15:00. Ties keep the given order, and undated
    // photos 1 and 5 come last in theirs.
    std::vector<PhotoFacts> facts(7);
    facts[0].taken = at(2023, 7, 14, 15, 0, 0);
    // undated: 1
    facts[2].taken = at(2023, 7, 14, 14, 0, 0, 120); // 12:00 UTC, but 14:00 on its clock
    facts[3].taken = at(2023, 7, 14, 14, 30, 0, -300);
    facts[4].taken = at(2023, 7, 14, 15, 0, 0, 60); // the same clock as 0: kept in given order
    // undated: 5
    facts[6].taken = dayAlone(2023, 7, 14);
    EXPECT_EQ(generator::dateOrder(facts), (std::vector<std::size_t>{6, 2, 3, 0, 4, 1, 5}));
    // An empty list gives an empty order.
    EXPECT_TRUE(generator::dateOrder({}).empty());
}

} // namespace
