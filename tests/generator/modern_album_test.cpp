// The modern album: which copies a photo gets, the pages' texts as written, and whole runs
// through the console program with the real resizer.
#include "album_checks.h"
#include "album_fixture.h"
#include "generator/album/generation_error.h"
#include "generator/modern/modern_copies.h"
#include "generator/modern/modern_pages.h"
#include "generator/modern/modern_run.h"
#include "headless/headless_options.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/photo_segments.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace generator;
using album_checks::contains;
using album_checks::readBytes;
namespace fs = std::filesystem;

namespace {

// Flattens each copy to its (step, size) pair so a whole list can be compared with one EXPECT_EQ;
// the step names the copy's folder, and the size is the long side it is actually scaled to, which
// can be smaller than the step.
std::vector<std::pair<int, int>> stepsAndSizes(const std::vector<ModernCopy>& copies)
{
    std::vector<std::pair<int, int>> out;
    for (const ModernCopy& copy : copies)
        out.emplace_back(copy.step, copy.size);
    return out;
}

// The table fixes the rule on the photo's longer side. At 1500x1000, 1280 is below 90 % of 1500
// (1350), so the 1920 step is kept but holds 1500. At 2000x1500, 1920 reaches 1800, so nothing
// follows it. Thumbnails use the 240 and 480 steps the same way: 300x200 gives 240 and then 480
// holding 300. At 200x100 the first thumbnail step already exceeds the photo, so only 240 holding
// 200 remains.
TEST(ModernCopies, StepsNeverAboveThePhotoAndNoGapNearItsOwnSize)
{
    using Steps = std::vector<std::pair<int, int>>;
    // One photo's width and height with the step/size lists expected for the large copies and for
    // the thumbnails.
    struct Case {
        int width, height;
        Steps photos;
        Steps thumbnails;
    };
    // clang-format off
    const Case cases[] = {
        {4000, 3000, {{640, 640}, {1280, 1280}, {1920, 1920}, {2560, 2560}}, {{240, 240}, {480, 480}}},
        {2000, 3000, {{640, 640}, {1280, 1280}, {1920, 1920}, {2560, 2560}}, {{240, 240}, {480, 480}}},
        {2560, 1440, {{640, 640}, {1280, 1280}, {1920, 1920}, {2560, 2560}}, {{240, 240}, {480, 480}}},
        // 1920 is within 90 % of 2000: no copy at the photo's own size beside it.
        {2000, 1500, {{640, 640}, {1280, 1280}, {1920, 1920}}, {{240, 240}, {480, 480}}},
        // 1280 falls short of 90 % of 1500: the next step holds the photo's own size.
        {1500, 1000, {{640, 640}, {1280, 1280}, {1920, 1500}}, {{240, 240}, {480, 480}}},
        {700, 500, {{640, 640}}, {{240, 240}, {480, 480}}},
        {640, 480, {{640, 640}}, {{240, 240}, {480, 480}}},
        // Smaller than the first step: one copy at its own size.
        {600, 400, {{640, 600}}, {{240, 240}, {480, 480}}},
        {300, 200, {{640, 300}}, {{240, 240}, {480, 300}}},
        {200, 100, {{640, 200}}, {{240, 200}}},
        {1, 1, {{640, 1}}, {{240, 1}}},
        // Size unknown (damaged header): as a photo of 640.
        {0, 0, {{640, 640}}, {{240, 240}, {480, 480}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Tags every failure inside the loop with the photo size, because one test body walks all
        // the cases.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Both helpers take the raw width and height, and the orientation does not matter:
        // 2000x3000 and 3000x2000 give the same steps.
        EXPECT_EQ(stepsAndSizes(photoCopies(c.width, c.height)), c.photos);
        EXPECT_EQ(stepsAndSizes(thumbnailCopies(c.width, c.height)), c.thumbnails);
    }
}

// Checks the scaled dimensions against values a resizer produces, since the pages print these
// numbers as width, height and srcset widths.
TEST(ModernCopies, SizesAreTheResizersOwn)
{
    struct Case {
        // The source size, the target long side, and the two dimensions expected back.
        int width, height, size, expectWidth, expectHeight;
    };
    // The cases pin the rounding. 1280x853 at 640 gives 426 from 426.5, 853x1280 is its mirror,
    // and 3x2 at size 1 stays 1x1, so no side ever drops to zero. 1500x1001 at its own size comes
    // back unchanged.
    for (const Case& c :
         {Case{1280, 853, 640, 640, 426}, Case{853, 1280, 640, 426, 640}, Case{1000, 1000, 240, 240, 240},
          Case{3, 2, 1, 1, 1}, Case{4000, 3000, 2560, 2560, 1920}, Case{1500, 1001, 1500, 1500, 1001}}) {
        // Zeroed so a scaledSize that left an output untouched would fail the check rather than
        // compare garbage.
        int width = 0;
        int height = 0;
        // Returns through the two reference arguments.
        scaledSize(c.width, c.height, c.size, width, height);
        EXPECT_EQ(width, c.expectWidth) << c.width << "x" << c.height << " at " << c.size;
        EXPECT_EQ(height, c.expectHeight) << c.width << "x" << c.height << " at " << c.size;
    }
}

// The template language is a section syntax: {{#k}} shows its body when k has a non-empty value,
// and {{^k}} shows it when k is empty or missing.
TEST(ModernTemplates, SectionsShowWithTheirValueAndInvertedOnesWithout)
{
    // "b" is present but empty, so it counts as false. "name" already holds an entity, which shows
    // that values are inserted as given and not escaped a second time.
    const TemplateValues values{{"a", "1"}, {"b", ""}, {"name", "x&amp;y"}};
    EXPECT_EQ(fillTemplate("<{{name}}>", values), "<x&amp;y>");
    EXPECT_EQ(fillTemplate("[{{#a}}A{{name}}{{/a}}][{{#b}}B{{/b}}][{{^b}}notB{{/b}}][{{^a}}notA{{/a}}]", values),
              "[Ax&amp;y][][notB][]");
    // A missing key prints nothing, its section is skipped, and its inverted section shows.
    EXPECT_EQ(fillTemplate("{{missing}}|{{#missing}}x{{/missing}}|{{^missing}}y{{/missing}}", values), "||y");
    // Nested sections combine: the outer true section still hides an inner false one.
    EXPECT_EQ(fillTemplate("{{#a}}{{#b}}inner{{/b}}outer{{/a}}", values), "outer");
    // Unfinished tags are left as they are rather than swallowing the page.
    EXPECT_EQ(fillTemplate("a {{ b", values), "a {{ b");
}

// Each background gets whichever of black or white text reaches the 4.5:1 contrast threshold.
TEST(ModernColours, TextIsBlackOrWhiteWithAtLeastFourAndAHalfToOne)
{
    // The argument is six hex digits without '#', while the result is a short CSS colour.
    EXPECT_EQ(readableTextColour("FFFFFF"), "#000");
    EXPECT_EQ(readableTextColour("000000"), "#fff");
    EXPECT_EQ(readableTextColour("203040"), "#fff");
    EXPECT_EQ(readableTextColour("FFFF00"), "#000");
    EXPECT_EQ(readableTextColour("0000FF"), "#fff");
    EXPECT_EQ(readableTextColour("ff8000"), "#000");
    // 21 is the largest ratio the luminance-contrast formula can give, reached only by white
    // against black.
    EXPECT_NEAR(contrastRatio("FFFFFF", "000000"), 21.0, 1e-9);
    // Every grey and a sweep of colours: the worst case is a mid grey, still above 4.5.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                // Eight bytes hold the six digits and the terminator. Values below 256 always
                // print as two digits each.
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02X%02X%02X", r, g, b);
                // ASSERT stops at the first failing colour, so one bad region does not flood the
                // log with thousands of lines.
                ASSERT_GE(contrastRatio(hex, readableTextColour(hex)), 4.5) << hex;
            }
        }
    }
}

// A modern album made with a recording launcher, from real JPEG headers.
class ModernPages : public ::testing::Test {
protected:
    // Gives each test its own folders, settings, host, launcher and pacing, so tests share no
    // state.
    album_testing::Album album;

    // Supplies the modern templates from the source tree under the program folder, because the run
    // reads them from there.
    void SetUp() override
    {
        // create_directories must come first, because copy_file does not create the parent folder.
        fs::create_directories(album.program + "modern");
        for (const auto& entry : fs::directory_iterator(std::string(VARNOOK_SOURCE_DIR) + "/data/modern"))
            fs::copy_file(entry.path(), album.program + "modern/" + entry.path().filename().string());
        album.settings.pageFormat = PageFormat::modern;
        // Cleared so each test lists only the photos it adds itself.
        album.settings.photoFiles.clear();
    }

    // Writes a synthetic JPEG whose header carries the given size, and registers its name in the
    // order the calls are made.
    void addPhoto(const std::string& name, int width, int height)
    {
        fixtures::JpegRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        fixtures::writeFile(album.photos + name, fixtures::makeJpeg(recipe));
        album.settings.photoFiles.push_back(name);
    }

    // Like addPhoto, but with an EXIF block carrying camera make, model, date and orientation, so
    // date order and the camera line can be exercised.
    void addCameraPhoto(const std::string& name, const fixtures::Camera& camera, int width = 64, int height = 48)
    {
        fixtures::JpegRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        // 0xE1 is the JPEG APP1 marker, the segment EXIF data lives in.
        fixtures::writeFile(
            album.photos + name,
            fixtures::withSegments(fixtures::makeJpeg(recipe), {{0xE1, fixtures::exifSegment(camera)}}));
        album.settings.photoFiles.push_back(name);
    }

    // One complete generation. Calling it again in the same test reruns into the same web folder,
    // which the rerun checks rely on.
    void run() { ModernRun(album.settings, album.host, {album.fragments, album.launcher, album.pacing}); }
};

// Used to prove that pages encode every non-ASCII character as a reference or percent escape
// instead of emitting raw UTF-8 bytes.
bool pureAscii(const std::string& text)
{
    for (const char c : text) {
        // The cast matters: as a plain char, bytes of multibyte characters can be negative and
        // would never compare as ≥ 0x80.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

TEST_F(ModernPages, IndexAndPhotoPagesCarryWhatPhonesAndBrowsersNeed)
{
    // In the photo list's order.
    addPhoto("2023.07.14 plage.jpg", 3000, 2000);
    // A portrait photo, so its page and tile dimensions run the other way.
    addPhoto("2023.07.15 ville.jpg", 2000, 3000);
    // '#' and '&' must be percent-escaped in links and entity-escaped in text.
    addPhoto("a#b&c.d.jpg", 400, 600);
    addPhoto("\xC3\x89t\xC3\xA9 \xC3\xA0 la plage.jpg", 1500, 1000); // Été à la plage
    // Sets an explicit colour so the --bg/--fg pair can be checked. With 203040,
    // readableTextColour picks white.
    album.settings.backgroundMode = BackgroundMode::colour;
    album.settings.backgroundColour = "203040";
    album.settings.backgroundChosen = true;
    album.settings.photoOrder = PhotoOrder::name;
    run();

    // page() reads a generated file relative to the web folder.
    const std::string index = album.page("index.html");
    for (const char* part :
         {"<!doctype html>", "<html lang=\"fr\">", "<meta charset=\"utf-8\">",
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
          "<link rel=\"stylesheet\" href=\"album.css\">", "<script src=\"album.js\"></script>",
          "--bg:#203040;--fg:#fff", "<title>mes vacances 2001</title>", "4 photos", "<meta name=\"description\""})
        EXPECT_TRUE(contains(index, part)) << part;
    // Must hold even with the accented file name, whose text appears as numeric references below.
    EXPECT_TRUE(pureAscii(index));
    EXPECT_FALSE(contains(index, "<frame"));
    // No absolute or protocol-relative link may appear, so the album works wherever it is copied
    // or opened.
    EXPECT_FALSE(contains(index, "http:") || contains(index, "https:") || contains(index, "//"));
    // Names reach their files whatever they hold; the two dotted names get pages of their own.
    EXPECT_TRUE(contains(index, "<a href=\"photo/%C3%89T%C3%89%20%C3%80%20LA%20PLAGE.html\">"));
    // The 400x600 photo gives a 160x240 thumbnail at the 240 step and 320x480 at the 480 step. The
    // srcset widths come from the scaled width, not the step.
    EXPECT_TRUE(contains(index, "srcset=\"img/240/A%23B%26C.D.JPG 160w, img/480/A%23B%26C.D.JPG 320w\""));
    // The tile's name is its link's text; the picture beside it says nothing more.
    EXPECT_TRUE(contains(index, "width=\"160\" height=\"240\" alt=\"\"><span>a#b&amp;c.d</span>"));
    EXPECT_TRUE(contains(index, "<span>&#201;t&#233; &#224; la plage</span>"));
    // Names are upper-cased for files and links, and spaces become %20.
    EXPECT_TRUE(contains(index, "href=\"photo/2023.07.14%20PLAGE.html\""));
    EXPECT_TRUE(contains(index, "href=\"photo/2023.07.15%20VILLE.html\""));
    EXPECT_FALSE(contains(index, "loading=\"lazy\"")); // four photos: all in the first row
    EXPECT_FALSE(contains(index, "<audio"));
    EXPECT_FALSE(contains(index, "index2.html"));

    // page() takes the file name unescaped, with the literal space.
    const std::string page = album.page("photo/2023.07.14 PLAGE.html");
    // For 3000x2000, the largest copy is 2560 wide and 1707 high (2000 × 2560 / 3000 = 1706.67).
    // The aspect 2560/1707 ≈ 1.4997 feeds both the media query and the calc in sizes.
    for (const char* part :
         {"<html lang=\"fr\">", "<link rel=\"stylesheet\" href=\"../album.css\">",
          "<script src=\"../album.js\"></script>",
          "<img src=\"../img/1280/2023.07.14%20PLAGE.JPG\" srcset=\"../img/640/2023.07.14%20PLAGE.JPG 640w, "
          "../img/1280/2023.07.14%20PLAGE.JPG 1280w, ../img/1920/2023.07.14%20PLAGE.JPG 1920w, "
          "../img/2560/2023.07.14%20PLAGE.JPG 2560w\" sizes=\"(max-aspect-ratio: 2560/1707) 100vw, "
          "calc((100vh - 6.25rem) * 1.4997)\" width=\"2560\" height=\"1707\"",
          "<a href=\"2023.07.15%20VILLE.html\" rel=\"next\" data-key=\"ArrowRight\">",
          "<a href=\"../index.html#p1\" data-key=\"Escape\">",
          // The largest copy, named as the photo is (its page's names are capitals).
          "<a href=\"../img/2560/2023.07.14%20PLAGE.JPG\" download=\"2023.07.14 plage.jpg\">",
          "data-next-srcset=\"../img/640/2023.07.15%20VILLE.JPG 427w,", "<h1>2023.07.14 plage</h1>"})
        EXPECT_TRUE(contains(page, part)) << part;
    EXPECT_TRUE(pureAscii(page));
    // The first photo in order has no previous link, and the last (checked below) has no next.
    EXPECT_FALSE(contains(page, "rel=\"prev\""));
    EXPECT_TRUE(contains(album.page("photo/2023.07.15 VILLE.html"),
                         "<a href=\"2023.07.14%20PLAGE.html\" rel=\"prev\" data-key=\"ArrowLeft\">"));
    EXPECT_TRUE(contains(album.page("photo/2023.07.15 VILLE.html"),
                         "<a href=\"A%23B%26C.html\" rel=\"next\" data-key=\"ArrowRight\">"));
    EXPECT_FALSE(contains(album.page("photo/\xC3\x89T\xC3\x89 \xC3\x80 LA PLAGE.html"), "rel=\"next\""));

    // Every page and stylesheet is there, and nothing of the classic album.
    const std::vector<std::string> files = album.files();
    // The page for "a#b&c.d.jpg" is stored under its literal characters; the escaping exists only
    // in links.
    for (const char* file : {"album.css", "album.js", "index.html", "photo/A#B&C.html"})
        EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
    // Folders and files of the classic format must not appear when the modern format is chosen.
    for (const char* classic : {"jpeg/", "mini/", "minia/", "page00.html", "back.gif"})
        EXPECT_EQ(std::find(files.begin(), files.end(), classic), files.end()) << classic;
}

// A name or a camera that holds a right-to-left override or a zero-width character shows as
// it is spelt in the title, the heading, the alt text and the description: "RTL\u202Egpj.exe"
// must not read "RTL exe.jpg". Its links still reach the file.
TEST_F(ModernPages, InvisibleCharactersThatReorderTextNeverReachThePages)
{
    // Two code points are inserted into the model and the name, to be dropped from displayed text.
    addCameraPhoto("RTL \u202Egpj.exe.jpg", {"Canon", "EOS\u200B \u2066R5\u2069", "2023:07:15 09:00:00", 1});
    // This name carries other invisible code points, on both sides of the visible "b".
    addPhoto("\u200Fb\uFEFF.jpg", 64, 48);
    run();
    const std::string index = album.page("index.html");
    const std::string page = album.page("photo/RTL \u202EGPJ.html");
    const std::string second = album.page("photo/\u200FB\uFEFF.html");
    // The listed references are the decimal forms of the code points inserted above (0x202E =
    // 8238, 0x200B = 8203, 0x2066 = 8294, 0x2069 = 8297, 0x200F = 8207, 0xFEFF = 65279). None may
    // appear, even escaped.
    for (const std::string* text : {&index, &page, &second}) {
        for (const char* hidden : {"&#8238;", "&#8203;", "&#8294;", "&#8297;", "&#8207;", "&#65279;"})
            EXPECT_FALSE(contains(*text, hidden)) << hidden << " in " << *text;
    }
    // "photo 1 sur 2" holds because the dated camera photo sorts before the undated one in the
    // default date order.
    for (const char* part : {"<title>RTL gpj.exe - ", "alt=\"RTL gpj.exe\"", "<h1>RTL gpj.exe</h1>",
                             "content=\"RTL gpj.exe, photo 1 sur 2", "<p>Canon EOS R5</p>",
                             "src=\"../img/640/RTL%20%E2%80%AEGPJ.EXE.JPG\""})
        EXPECT_TRUE(contains(page, part)) << part << " in " << page;
    EXPECT_TRUE(contains(index, "<span>RTL gpj.exe</span>"));
    EXPECT_TRUE(contains(second, "<h1>b</h1>"));
}

// The resizer is launched once per photo and writes every copy from that one read.
TEST_F(ModernPages, OneJobPerPhotoMakesEveryCopyAndThumbnail)
{
    addPhoto("grande.jpg", 3000, 2000);
    addPhoto("petite.jpg", 300, 200);
    album.settings.photoOrder = PhotoOrder::name;
    run();
    // Name order makes grande first and petite second.
    ASSERT_EQ(album.launcher.launches.size(), 2u);
    const std::string web = album.web;
    const std::string input = album.photos + "grande.jpg";
    // The argument layout is: the first size, the input photo, that size's output, then a
    // size/output pair for each further copy, smallest first.
    EXPECT_EQ(album.launcher.launches[0].arguments,
              (std::vector<std::string>{"240", input, web + "img/240/GRANDE.JPG", "480", web + "img/480/GRANDE.JPG",
                                        "640", web + "img/640/GRANDE.JPG", "1280", web + "img/1280/GRANDE.JPG", "1920",
                                        web + "img/1920/GRANDE.JPG", "2560", web + "img/2560/GRANDE.JPG"}));
    // For 300x200, the 480 and 640 folders both receive 300-pixel copies, and no larger step is
    // requested at all.
    EXPECT_EQ(album.launcher.launches[1].arguments,
              (std::vector<std::string>{"240", album.photos + "petite.jpg", web + "img/240/PETITE.JPG", "300",
                                        web + "img/480/PETITE.JPG", "300", web + "img/640/PETITE.JPG"}));
    // Sequential copies: the same pixels, streamed, several times faster than progressive.
    EXPECT_EQ(album.launcher.launches[1].options, std::vector<std::string>{"--sequential"});
    EXPECT_TRUE(contains(album.launcher.launches[1].commandLine, "brunsk --sequential 240 \""));
    // One pacing unit per launched photo.
    EXPECT_EQ(album.pacing.units.size(), 2u);
}

// One photo more than fits on an index page forces a second page.
TEST_F(ModernPages, LargeAlbumsAreSplitIntoIndexPagesThatLinkEachOther)
{
    // The numbers in the names keep name order equal to the numeric order, so photo i gets anchor
    // pi.
    for (int i = 1; i <= kModernTilesPerPage + 1; ++i)
        addPhoto("p" + std::to_string(1000 + i) + ".jpg", 16, 16);
    album.settings.photoOrder = PhotoOrder::name;
    run();
    const std::string first = album.page("index.html");
    const std::string second = album.page("index2.html");
    EXPECT_TRUE(contains(first, "<a href=\"index2.html\" rel=\"next\" data-key=\"ArrowRight\">"));
    EXPECT_TRUE(contains(first, "<a href=\"index.html\" aria-current=\"page\">1</a>"));
    EXPECT_TRUE(contains(second, "<a href=\"index.html\" rel=\"prev\" data-key=\"ArrowLeft\">"));
    EXPECT_TRUE(contains(second, "<a href=\"index2.html\" aria-current=\"page\">2</a>"));
    // The ids show the split: with kModernTilesPerPage photos per page, photo 61 opens page two
    // and photo 60 ends page one.
    EXPECT_TRUE(contains(second, "id=\"p61\""));
    EXPECT_FALSE(contains(second, "id=\"p60\""));
    EXPECT_TRUE(contains(first, "id=\"p5\"><a href=\"photo/P1005.html\"><img src=\"img/240/P1005.JPG\""));
    EXPECT_TRUE(contains(first, "alt=\"\" loading=\"lazy\"><span>p1005</span>"));
    EXPECT_TRUE(contains(first, "alt=\"\"><span>p1004</span>"));
    // Each photo page's back link points to the index page that holds its tile and jumps to its
    // anchor.
    EXPECT_TRUE(contains(album.page("photo/P1061.html"), "href=\"../index2.html#p61\""));
    EXPECT_TRUE(contains(album.page("photo/P1060.html"), "href=\"../index.html#p60\""));
}

// With no order set, the modern format sorts by the date the photo was taken.
TEST_F(ModernPages, DateOrderByDefaultWithTheDateAndCameraShown)
{
    addCameraPhoto("a.jpg", {"Canon", "Canon EOS 5D", "2023:07:15 09:00:00", 1});
    // Photos without a date come after every dated one.
    addPhoto("b.jpg", 64, 48); // no date: after the dated ones
    addCameraPhoto("c.jpg", {"NIKON CORPORATION", "NIKON D750", "2023:07:14 15:42:10", 1});
    // Orientation 6 means the stored pixels must be turned a quarter turn to stand upright.
    addCameraPhoto("d.jpg", {"Apple", "iPhone 12", "2021:01:02 03:04:05", 6}, 64, 48);
    addPhoto("e.jpg", 64, 48);
    run();
    const std::string index = album.page("index.html");
    // Positions of each page link in the index, in the expected order d, c, a, b, e.
    std::vector<std::size_t> at;
    for (const char* page : {"photo/D.html", "photo/C.html", "photo/A.html", "photo/B.html", "photo/E.html"})
        at.push_back(index.find(page));
    // npos is the largest size_t, so a sorted list whose last entry is found proves every link was
    // found, in order.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << index;
    const std::string c = album.page("photo/C.html");
    EXPECT_TRUE(contains(c, "<p class=\"taken\">14 juillet 2023, 15 h 42</p>")) << c;
    EXPECT_TRUE(contains(c, "<p>NIKON D750</p>"));
    // Previous and next follow the date order, not the names.
    EXPECT_TRUE(contains(c, "<a href=\"D.html\" rel=\"prev\""));
    EXPECT_TRUE(contains(c, "<a href=\"A.html\" rel=\"next\""));
    EXPECT_TRUE(contains(c, "14 juillet 2023, 15 h 42.\">")); // in the description too
    EXPECT_TRUE(contains(album.page("photo/D.html"), "<p>Apple iPhone 12</p>"));
    EXPECT_TRUE(contains(album.page("photo/A.html"), "<p>Canon EOS 5D</p>"));
    EXPECT_FALSE(contains(album.page("photo/B.html"), "juillet"));
    // Turned upright by its orientation: the page gives the upright size.
    EXPECT_TRUE(contains(album.page("photo/D.html"), "width=\"48\" height=\"64\""));

    // Name order when asked.
    album.settings.photoOrder = PhotoOrder::name;
    // The second run reuses the same photos folder and web folder.
    album.settings.photoFiles = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    run();
    const std::string byName = album.page("index.html");
    EXPECT_LT(byName.find("photo/A.html"), byName.find("photo/B.html"));
    EXPECT_LT(byName.find("photo/C.html"), byName.find("photo/D.html"));
}

// Classic-album options that the modern pages also honour: case of names, sound, a link to a
// parent index, outside copies, the title and a background image.
TEST_F(ModernPages, OptionsThatMakeSenseHereApply)
{
    addPhoto("a.jpg", 800, 600);
    album.settings.upperCaseName = false;
    album.settings.upperCaseExtension = false;
    album.settings.soundChoice = SoundChoice::mp3;
    album.settings.linkToIndex = true;
    album.settings.linkOriginal = true;
    album.settings.originalUrl = " ftp://h/o/ ";
    album.settings.linkHighRes = true;
    album.settings.highResUrl = "ftp://h/r/";
    album.host.title = "<b>No\xC3\xABl</b> & \"famille\"";
    album.settings.backgroundMode = BackgroundMode::image;
    album.settings.backgroundChosen = true;
    run();
    const std::string index = album.page("index.html");
    EXPECT_TRUE(contains(index, "<audio controls loop src=\"son.mp3\">"));
    EXPECT_TRUE(contains(index, "<a href=\"../index.html\">"));
    EXPECT_TRUE(contains(index, "<h1><b>No&#235;l</b> & \"famille\"</h1>")); // as typed
    EXPECT_TRUE(contains(index, "<title>No&#235;l & &quot;famille&quot;</title>"));
    EXPECT_TRUE(contains(index, "body{background-image:url(back.gif)}"));
    const std::string page = album.page("photo/a.html");
    EXPECT_TRUE(contains(page, "<a href=\"ftp://h/o/a.jpg\">"));
    EXPECT_TRUE(contains(page, "<a href=\"ftp://h/r/a.jpg\">"));
    EXPECT_TRUE(contains(page, "url(../back.gif)"));
    EXPECT_TRUE(fs::exists(album.web + "back.gif"));
    EXPECT_TRUE(contains(album.launcher.launches.at(0).commandLine, "img/640/a.jpg"));
}

// A shared link shows a preview: its title and description always, its picture only when
// the album's address makes an absolute one. Links say what they are and keep the photo's
// own name.
TEST_F(ModernPages, SharedLinksPreviewAndLinksSayWhatTheyAre)
{
    // A 3000x2000 photo, so a 1280 copy exists for the preview picture.
    addPhoto("Dune soir.jpg", 3000, 2000);
    album.settings.linkHighRes = true;
    album.settings.highResUrl = "https://h/r/";
    album.settings.linkOriginal = true;
    album.settings.originalUrl = "FTP://h/o/";
    run();
    std::string page = album.page("photo/DUNE SOIR.html");
    EXPECT_TRUE(contains(page, "<meta property=\"og:title\" content=\"Dune soir\">")) << page;
    EXPECT_TRUE(contains(page, "<meta property=\"og:description\" content=\"Dune soir, photo 1 sur 1"));
    // Without an album address an absolute image URL cannot be built, so og:image is left out of
    // both page kinds.
    EXPECT_FALSE(contains(page, "og:image"));
    EXPECT_FALSE(contains(album.page("index.html"), "og:image"));
    EXPECT_TRUE(contains(page, "<a href=\"https://h/r/Dune%20soir.jpg\">R&#233;solution sup&#233;rieure</a>"));
    // The scheme label is printed even though the scheme is written in capitals.
    EXPECT_TRUE(contains(page, "<a href=\"FTP://h/o/Dune%20soir.jpg\">Photo originale (FTP)</a>"));

    // Surrounding spaces are trimmed and the address is joined with '/' to the copy's path.
    album.settings.address = " https://exemple.fr/vacances ";
    // Offering originals adds a download link on each page and an album.zip link on the index.
    album.settings.downloads = Downloads::original;
    run();
    page = album.page("photo/DUNE SOIR.html");
    for (const char* part :
         {"<meta property=\"og:image\" content=\"https://exemple.fr/vacances/img/1280/DUNE%20SOIR.JPG\">",
          "<meta property=\"og:url\" content=\"https://exemple.fr/vacances/photo/DUNE%20SOIR.html\">",
          "<a href=\"../original/Dune%20soir.jpg\" download=\"Dune soir.jpg\">Original</a>"})
        EXPECT_TRUE(contains(page, part)) << part << "\n" << page;
    const std::string index = album.page("index.html");
    EXPECT_TRUE(contains(index, "content=\"https://exemple.fr/vacances/img/1280/DUNE%20SOIR.JPG\">"));
    EXPECT_TRUE(contains(index, "<a href=\"album.zip\" download>Tout t&#233;l&#233;charger</a>"));
}

// Offered as they are, the photo files reach the album byte for byte under their own
// names, and all of them in a ZIP that unzip takes; a rerun copies and zips only what
// changed.
TEST_F(ModernPages, OriginalsAreCopiedAsTheyAreAndZippedOncePerChange)
{
    // A name with a semicolon, quotes, a space and accented letters tests that copying and zipping
    // keep the name exactly.
    const std::string odd = "Dune; soir '\xC3\xA9t\xC3\xA9'.JPG";
    addPhoto(odd, 300, 200);
    addPhoto("b.jpeg", 200, 300);
    album.settings.downloads = Downloads::original;
    run();
    // On failure the last status line the host received shows why no ZIP was made.
    ASSERT_TRUE(fs::exists(album.web + "album.zip")) << album.host.statuses.back();
    for (const std::string& name : {odd, std::string("b.jpeg")}) {
        EXPECT_EQ(fixtures::readFile(album.web + "original/" + name), fixtures::readFile(album.photos + name)) << name;
        // Modification times are copied too; the rerun below depends on them to see what changed.
        EXPECT_EQ(fs::last_write_time(album.web + "original/" + name), fs::last_write_time(album.photos + name));
    }
    const std::string zip = album.web + "album.zip";
    // unzip -t checks every entry's data against its stored checksum.
    const fixtures::ProcessResult test = fixtures::runProgram("/usr/bin/unzip", {"-t", zip});
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    EXPECT_TRUE(contains(test.out, "testing: " + odd)) << test.out;
    EXPECT_TRUE(contains(test.out, "No errors detected")) << test.out;
    const fixtures::ProcessResult listing = fixtures::runProgram("/usr/bin/unzip", {"-Z", "-v", zip});
    // Entries are stored without compression.
    EXPECT_TRUE(contains(listing.out, "compression method:                             none (stored)")) << listing.out;

    // Unchanged: nothing rewritten. One photo changed: it and the ZIP are.
    const auto zipTime = fs::last_write_time(zip);
    const auto copyTime = fs::last_write_time(album.web + "original/b.jpeg");
    // The pause makes a rewritten file get a different timestamp, so an unwanted rewrite could not
    // pass unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run();
    EXPECT_EQ(fs::last_write_time(zip), zipTime);
    EXPECT_EQ(fs::last_write_time(album.web + "original/b.jpeg"), copyTime);
    fixtures::JpegRecipe recipe;
    recipe.width = 210;
    recipe.height = 300;
    // Different content and a newer time: on the next run that photo's copy and the ZIP are
    // remade, and the other photo's copy is not.
    fixtures::writeFile(album.photos + "b.jpeg", fixtures::makeJpeg(recipe));
    run();
    EXPECT_NE(fs::last_write_time(zip), zipTime);
    EXPECT_EQ(fixtures::readFile(album.web + "original/b.jpeg"), fixtures::readFile(album.photos + "b.jpeg"));
    EXPECT_EQ(fixtures::runProgram("/usr/bin/unzip", {"-t", zip}).status, 0);
}

// Unless the person chose a background, the photos stand on a dark neutral grey, without
// the classic album's texture; a choice, even of the texture, is kept.
TEST_F(ModernPages, NeutralFrameUnlessABackgroundWasChosen)
{
    // No background is chosen here, so the neutral frame is used and back.gif must not be written.
    addPhoto("a.jpg", 800, 600);
    // Saved so the second run differs from the first only by backgroundChosen.
    const AlbumSettings asGiven = album.settings;
    run();
    for (const char* page : {"index.html", "photo/A.html"}) {
        EXPECT_TRUE(contains(album.page(page), "--bg:#1E1E1E;--fg:#fff}</style>")) << page;
        EXPECT_FALSE(contains(album.page(page), "back.gif")) << page;
    }
    EXPECT_FALSE(fs::exists(album.web + "back.gif"));

    album.settings = asGiven;
    album.settings.backgroundChosen = true;
    run();
    // Choosing a background, even without changing it, brings back white with black text and the
    // texture image.
    EXPECT_TRUE(contains(album.page("index.html"), "--bg:#FFFFFF;--fg:#000}"));
    EXPECT_TRUE(contains(album.page("index.html"), "url(back.gif)"));
    EXPECT_TRUE(fs::exists(album.web + "back.gif"));
}

// A symbolic link inside the output tree must make the run fail before any page is written or any
// resizer is launched.
TEST_F(ModernPages, RefusedBeforeWritingAnythingWhenAFolderIsALink)
{
    addPhoto("a.jpg", 800, 600);
    fs::create_directories(album.web + "img");
    // album.dir is the test's temporary root, so a write through the link would land outside the
    // album.
    fs::create_directory_symlink(album.dir.path(), album.web + "img/640");
    EXPECT_THROW(run(), GenerationError);
    EXPECT_FALSE(fs::exists(album.web + "index.html"));
    // An empty launch list shows the check runs before the first resizer job.
    EXPECT_TRUE(album.launcher.launches.empty());
}

// Parses console arguments the way the headless program does and checks the resulting format and
// effective order.
TEST(ModernOptions, FormatAndOrderFromTheConsole)
{
    using headless::parseHeadlessOptions;
    using headless::settingsFromOptions;
    const auto modern = parseHeadlessOptions({"--photos", "p", "--web", "w", "--format", "modern"});
    ASSERT_EQ(modern.error, "");
    AlbumSettings settings = settingsFromOptions(modern.options);
    EXPECT_EQ(settings.pageFormat, PageFormat::modern);
    EXPECT_EQ(settings.effectiveOrder(), PhotoOrder::date);
    // The --name=value form is accepted as well as a separate value.
    const auto byName = parseHeadlessOptions({"--photos", "p", "--web", "w", "--format=modern", "--order", "name"});
    ASSERT_EQ(byName.error, "");
    EXPECT_EQ(settingsFromOptions(byName.options).effectiveOrder(), PhotoOrder::name);
    const auto classic = parseHeadlessOptions({"--photos", "p", "--web", "w"});
    EXPECT_EQ(settingsFromOptions(classic.options).effectiveOrder(), PhotoOrder::name);
    // "--ord" is accepted as a shortened "--order".
    const auto classicByDate = parseHeadlessOptions({"--photos", "p", "--web", "w", "--ord=date"});
    EXPECT_EQ(settingsFromOptions(classicByDate.options).effectiveOrder(), PhotoOrder::date);
    // Only name and date are accepted. The message quotes the bad value.
    EXPECT_EQ(parseHeadlessOptions({"--photos", "p", "--web", "w", "--order", "size"}).error,
              "--order attend name ou date, pas « size »");
    EXPECT_TRUE(contains(headless::headlessHelpText(), "--order name|date"));
    EXPECT_TRUE(contains(headless::headlessHelpText(), "modern"));
}

// A photo that cannot be read costs that photo alone: the album is written, the other
// photos get their copies, and the run names the photo and ends incomplete.
TEST(ModernRun, OneBadPhotoCostsOnlyItself)
{
    // Runs the built console program end to end in a temporary folder, rather than through the
    // fixture.
    fixtures::TempDir dir;
    const std::string photos = dir.file("photos");
    const std::string web = dir.file("album");
    fs::create_directories(photos);
    fixtures::writeFile(photos + "/bonne.jpg", fixtures::makeJpeg({}));
    // These bytes are not a JPEG, so the header cannot be read.
    fixtures::writeFile(photos + "/cassee.jpg", {'n', 'o', ' ', 'j', 'p', 'e', 'g'});
    const fixtures::ProcessResult result = fixtures::runProgram(
        fixtures::builtProgram("varnook"), {"--photos", photos, "--web", web, "--format", "modern"});
    // Status 1 marks a run that finished but was incomplete.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.err + result.out, "cassee.jpg")) << result.out << result.err;
    EXPECT_FALSE(contains(result.err, "bonne.jpg")) << result.err;
    // The unreadable photo still gets its page, and the good one gets its copies.
    for (const char* file :
         {"index.html", "photo/BONNE.html", "photo/CASSEE.html", "img/240/BONNE.JPG", "img/640/BONNE.JPG"})
        EXPECT_TRUE(fs::exists(web + "/" + file)) << file;
}

// A phone's folder: HEIC, PNG and AVIF photos beside JPEGs. The modern album gives each JPEG
// copies; the original keeps its own name; the classic albums leave them out and say so.
TEST(ModernRun, PhonePhotosOfEveryKindGetCopiesAndPages)
{
    fixtures::TempDir dir;
    const std::string photos = dir.file("photos");
    const std::string web = dir.file("album");
    fs::create_directories(photos);
    // Every pixel has the same four channel values; the content does not matter, only that it
    // decodes.
    const auto grey = [](int, int) { return std::vector<std::uint32_t>{90, 120, 150, 128}; };
    const std::vector<std::uint8_t> heif = fixtures::makeHeif({.pixel = grey});
    const std::vector<std::uint8_t> avif = fixtures::makeAvif({.pixel = grey});
    // Building the HEIC and AVIF fixtures needs encoders that may be absent; an empty result means
    // the test is skipped rather than failed.
    if (heif.empty() || avif.empty())
        GTEST_SKIP() << "no HEVC or AV1 encoder here";
    fixtures::writeFile(photos + "/IMG_1.jpg", fixtures::makeJpeg({}));
    fixtures::writeFile(photos + "/IMG_1.heic", heif);
    fixtures::writeFile(photos + "/capture.png",
                        fixtures::makePng({.colour = fixtures::PngColour::rgba, .pixel = grey}));
    fixtures::writeFile(photos + "/ciel.avif", avif);
    // A non-image file in the folder must produce no page.
    fixtures::writeFile(photos + "/notes.txt", {'x'});
    const fixtures::ProcessResult run =
        fixtures::runProgram(fixtures::builtProgram("varnook"),
                             {"--photos", photos, "--web", web, "--format", "modern", "--lower-name", "--lower-ext",
                              "--original-url", "https://example.org/o/"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // A stem two photos share keeps the photo's extension in its pictures' and page's names.
    for (const char* file : {"photo/img_1.jpg.html", "photo/img_1.heic.html", "photo/capture.html", "photo/ciel.html",
                             "img/240/img_1.jpg", "img/240/img_1.heic.jpg", "img/640/capture.jpg", "img/240/ciel.jpg"})
        EXPECT_TRUE(fs::is_regular_file(web + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(web + "/photo/notes.html"));
    const std::string heicPage = readBytes(web + "/photo/img_1.heic.html");
    // Links to the originals keep the photo file's own name, whatever the case options.
    EXPECT_TRUE(contains(heicPage, "https://example.org/o/IMG_1.heic")) << heicPage;
    EXPECT_TRUE(contains(heicPage, "img_1.heic.jpg")) << heicPage;

    // The same folder through a classic format: only JPEGs are used, and the count of the other
    // three is reported on standard output.
    const fixtures::ProcessResult classic =
        fixtures::runProgram(fixtures::builtProgram("varnook"),
                             {"--photos", photos, "--web", dir.file("classique"), "--format", "noframes"});
    EXPECT_EQ(classic.status, 0) << classic.out << classic.err;
    EXPECT_TRUE(
        contains(classic.out,
                 "3 photos d'autres sortes (HEIC, PNG, AVIF ou vidéos) laissées de côté : l'album moderne les prend"))
        << classic.out;
    // The PNG must not appear among the classic album's JPEG copies.
    EXPECT_FALSE(fs::exists(dir.file("classique") + "/jpeg/CAPTURE.JPG"));
}

// Date order is a choice for the classic albums too.
TEST(ModernRun, ClassicAlbumsFollowDateOrderWhenAsked)
{
    // Three JPEGs, two dated through EXIF and one without, to test date order in a classic album.
    fixtures::TempDir dir;
    const std::string photos = dir.file("photos");
    fs::create_directories(photos);
    fixtures::writeFile(photos + "/a.jpg",
                        fixtures::withSegments(fixtures::makeJpeg({}),
                                               {{0xE1, fixtures::exifSegment({"", "", "2023:07:15 09:00:00", 1})}}));
    fixtures::writeFile(photos + "/b.jpg", fixtures::makeJpeg({}));
    fixtures::writeFile(photos + "/c.jpg",
                        fixtures::withSegments(fixtures::makeJpeg({}),
                                               {{0xE1, fixtures::exifSegment({"", "", "2022:01:01 09:00:00", 1})}}));
    // Runs a classic album with the extra arguments and returns the letters in the order their
    // thumbnails appear on page01.html. The folder name uses the argument count, so the two runs
    // write to different folders.
    const auto order = [&](const std::vector<std::string>& extra) {
        const std::string web = dir.file("album" + std::to_string(extra.size()));
        std::vector<std::string> arguments{"--photos", photos, "--web", web, "--format", "noframes"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const fixtures::ProcessResult result = fixtures::runProgram(fixtures::builtProgram("varnook"), arguments);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        const std::string page = readBytes(web + "/page01.html");
        std::vector<std::pair<std::size_t, char>> at;
        for (const char name : {'A', 'B', 'C'})
            at.emplace_back(page.find(std::string("mini/") + name + ".JPG"), name);
        std::sort(at.begin(), at.end());
        std::string names;
        for (const auto& [position, name] : at)
            names += name;
        return names;
    };
    EXPECT_EQ(order({}), "ABC");
    // By date: c (2022), then a (2023), then the undated b.
    EXPECT_EQ(order({"--order", "date"}), "CAB");
}

// The console program with the real resizer: the copies have the sizes the pages give
// them, and an unchanged rerun remakes nothing.
TEST(ModernRun, RealCopiesMatchTheirPagesAndAnUnchangedRerunMakesNothing)
{
    // Runs with the real resizer, so the copies' actual pixel sizes can be checked against the
    // pages.
    fixtures::TempDir dir;
    const std::string photos = dir.file("photos");
    const std::string web = dir.file("album");
    fs::create_directories(photos);
    fixtures::JpegRecipe recipe;
    // At 1500x1000, 1280 is below 90 % of 1500, so a 1920-step copy holding 1500 is made (see the
    // copies table above).
    recipe.width = 1500;
    recipe.height = 1000;
    fixtures::writeFile(photos + "/large.jpg", fixtures::makeJpeg(recipe));
    recipe.width = 120;
    // 120x90 is smaller than every step, so it gets one thumbnail and one copy, both at its own
    // size.
    recipe.height = 90;
    fixtures::writeFile(photos + "/tiny.jpg", fixtures::makeJpeg(recipe));
    const std::vector<std::string> arguments{"--photos", photos, "--web", web, "--format", "modern"};
    const fixtures::ProcessResult first = fixtures::runProgram(fixtures::builtProgram("varnook"), arguments);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    // Seven images: five for the large photo (240, 480, 640, 1280, 1920) and two for the tiny one.
    EXPECT_TRUE(contains(first.out,
                         "7 images v\xC3\xA9rifi\xC3\xA9"
                         "es"))
        << first.out; // 5 + 2, and no back.gif in the neutral frame

    // Expected real sizes. 640 × 1000 / 1500 = 426.67 becomes 427, and 1280 × 1000 / 1500 = 853.33
    // becomes 853.
    const std::map<std::string, std::pair<int, int>> expected{
        {"img/240/LARGE.JPG", {240, 160}},   {"img/480/LARGE.JPG", {480, 320}},    {"img/640/LARGE.JPG", {640, 427}},
        {"img/1280/LARGE.JPG", {1280, 853}}, {"img/1920/LARGE.JPG", {1500, 1000}}, {"img/240/TINY.JPG", {120, 90}},
        {"img/640/TINY.JPG", {120, 90}},
    };
    for (const auto& [file, size] : expected) {
        const fixtures::JpegFacts facts = fixtures::inspectJpeg(fixtures::readFile(web + "/" + file));
        EXPECT_EQ(std::make_pair(facts.width, facts.height), size) << file;
        // The page that shows it says the same.
        const std::string page = readBytes(web + "/photo/" + (contains(file, "LARGE") ? "LARGE.html" : "TINY.html"));
        // Thumbnail steps appear only on the index, so only copies from 640 up are looked for in
        // the photo page's srcset.
        if (!contains(file, "/240/") && !contains(file, "/480/")) {
            EXPECT_TRUE(contains(
                page, file.substr(file.find('/') + 1).insert(0, "img/") + " " + std::to_string(size.first) + "w"))
                << file;
        }
    }
    // No 2560 copy, because the 1920 step already holds the full 1500.
    EXPECT_FALSE(fs::exists(web + "/img/2560/LARGE.JPG"));
    // Every link in the generated album must lead to an existing file.
    EXPECT_TRUE(album_checks::brokenLinks(web).empty());

    // The same arguments on the unchanged folder: the report must count all 7 images as already
    // present.
    const fixtures::ProcessResult again = fixtures::runProgram(fixtures::builtProgram("varnook"), arguments);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(contains(again.out, "dont 7 d\xC3\xA9j\xC3\xA0 \xC3\xA0 jour")) << again.out;
}

} // namespace
