/*
 * Runs the classic album's page writers on a temporary album fixture and compares each written
 * file with text assembled from shared page literals. Small helpers rebuild the expected pieces:
 * numbered photo stems, thumbnail cells and rows, navigation links, full and closing thumbnail
 * pages, the start page and the choice frames. Each test fills the fixture with photos and
 * settings, takes a RunContext from it, calls one writer, then checks page text, the files
 * created, the resizer launches recorded by the fixture's launcher, pause units and host status
 * lines. The last test calls the text functions directly on a fresh plan and expects exactly the
 * files the full run wrote.
 */
#include "album_fixture.h"
#include "generator/album/page_text.h"
#include "generator/classic/choice_frames.h"
#include "generator/classic/photo_pages.h"
#include "generator/classic/thumbnail_pages.h"
#include "generator/classic/title_frame.h"
#include "generator/run/album_plan.h"
#include "generator/run/classic_run.h"
#include "page_literals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace generator;
namespace L = literals;

namespace {

std::string numbered(int i)
{
    // Pads to two digits: 9 gives P09 and 10 gives P10; from 100 on, the name simply grows.
    return (i < 10 ? "P0" : "P") + std::to_string(i);
}

std::string times(int count, const std::string& text)
{
    // Zero or negative counts give an empty string.
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// Expected thumbnail-page pieces, from the literals.
std::string thumbOpening(const std::string& title, const std::string& colour = "FFFFFF")
{
    // The title appears twice, in the head and in the centred heading; the colour defaults to the
    // white the fixture's settings produce.
    return std::string(L::ThumbHeadOpen) + title + L::ThumbBodyOpen + colour + L::ThumbCenterOpen + L::CenterOpen
        + title + L::CenterClose + L::ThumbTableOpen;
}

std::string thumbCell(const std::string& stem, const std::string& original = " ", const std::string& highRes = " ")
{
    // A cell links to the stem's photo page, shows its mini/ thumbnail, then the picture name.
    // original and highRes default to one blank each, which is what a cell holds when no FTP link
    // is chosen.
    return std::string(L::ThumbCellOpen) + stem + ".html" + L::ThumbImageOpen + "mini/" + stem + ".JPG"
        + L::ThumbImageClose + stem + ".JPG" + original + highRes + L::ThumbCellClose;
}

std::string thumbCells(int first, int last)
{
    std::string out;
    // The range is inclusive, so thumbCells(5, 8) yields four cells.
    for (int i = first; i <= last; ++i)
        out += thumbCell(numbered(i));
    return out;
}

std::string backLink(const std::string& page)
{
    return std::string(L::NavPreviousOpen) + page + L::NavPreviousClose;
}

std::string nextLink(const std::string& page)
{
    return std::string(L::NavNextOpen) + page + L::NavNextClose;
}

std::string fullPage(int n, int firstPhoto, const std::string& back, const std::string& forward)
{
    // A full page is two rows of four cells followed by the given back and forward pieces. The
    // title is "page0" followed by n, as every page these tests build is numbered below 10.
    return thumbOpening("page0" + std::to_string(n)) + thumbCells(firstPhoto, firstPhoto + 3) + L::RowClose + L::RowOpen
        + thumbCells(firstPhoto + 4, firstPhoto + 7) + L::RowClose + L::TableClose + back + forward + L::CRLF;
}

std::string closingPage(int m, int firstPhoto, int photos, const std::string& back)
{
    // A closing page holds the leftover photos in one row, padded with empty cells up to eight,
    // then a back link and the page end; with 0 photos the row is all empty cells.
    return thumbOpening("page0" + std::to_string(m)) + thumbCells(firstPhoto, firstPhoto + photos - 1)
        + times(8 - photos, L::EmptyCell) + L::RowClose + L::TableClose + backLink(back) + L::NavCenterClose
        + L::PageEnd + L::CRLF;
}

std::string startPage(const std::string& links, const std::string& sentences = "  ",
                      const std::string& title = "mes vacances 2001")
{
    // The start page is page00: album heading and title, the FTP sentences (two blanks when there
    // are none), the links to thumbnail pages, then the author links.
    return std::string(L::ThumbHeadOpen) + "page00" + L::ThumbBodyOpen + "FFFFFF" + L::ThumbCenterOpen + L::AlbumHeading
        + L::TitleOpen + title + L::TitleClose + L::ThumbTableOpen + sentences + links + L::RowClose + L::TableClose
        + L::LinksOpen + L::AuthorLinks + L::LinksPageEnd + L::CRLF;
}

std::string pageLink(int i)
{
    const std::string name = "page0" + std::to_string(i);
    // Each link cell both points to the page and is labelled with its name.
    return std::string(L::LinkCellOpen) + name + ".html" + L::LinkCellMiddle + name + L::LinkCellClose;
}

TEST(PhotoPages, ExamplePageOfImg01)
{
    album_testing::Album album;
    album.addPhoto("Img_01.jpg");
    RunContext run = album.context();
    g_photo(run);
    // Img_01.jpg is upper-cased for the page and the picture, IMG_01.html and IMG_01.JPG, while
    // the launch still reads the file under its name on disk.
    EXPECT_EQ(album.page("jpeg/IMG_01.html"),
              "<html><head><title>IMG_01.JPG</title></head><body background=\"../back.gif\"  "
              "bgcolor=\"#FFFFFF\"><center>IMG_01.JPG<p><img SRC=\"  IMG_01.JPG \"  ><br>  "
              "</center></body></html>\r\n");
    ASSERT_EQ(album.launcher.launches.size(), 1u);
    EXPECT_EQ(album.launcher.launches[0].arguments,
              (std::vector<std::string>{"640", album.photos + "Img_01.jpg", album.web + "jpeg/IMG_01.JPG"}));
    // One small photo gives one launch and one pause of 8 units.
    EXPECT_EQ(album.pacing.units, (std::vector<int>{8}));
}

TEST(PhotoPages, CaseFlagsAndPauseUnits)
{
    album_testing::Album album;
    // 800001 bytes counts as large and 800000 as small, which gives pauses of 40 and 8 units.
    album.addPhoto("Img_01.JPG", 800001);
    album.addPhoto("Img_02.jpg", 800000);
    // With upper-case extensions off, the extension comes out in lower case even from .JPG, while
    // the stem is still upper-cased.
    album.settings.upperCaseExtension = false;
    RunContext run = album.context();
    g_photo(run);
    EXPECT_EQ(album.page("jpeg/IMG_01.html"),
              std::string(L::PhotoHeadOpen) + "IMG_01.jpg" + L::PhotoBodyOpen + "FFFFFF" + L::PhotoCenterOpen
                  + "IMG_01.jpg" + L::PhotoImageOpen + "IMG_01.jpg" + L::PhotoImageClose + "  " + L::PhotoPageEnd
                  + L::CRLF);
    EXPECT_EQ(album.pacing.units, (std::vector<int>{40, 8}));
    EXPECT_EQ(album.launcher.outputs(),
              (std::vector<std::string>{album.web + "jpeg/IMG_01.jpg", album.web + "jpeg/IMG_02.jpg"}));
}

struct ThumbnailCase {
    int photos;
    std::vector<std::pair<std::string, std::string>> pages; // file name, expected text
};

TEST(ThumbnailPages, WholePagesFor1And8And9And16Photos)
{
    const std::string none;
    // clang-format off
    const ThumbnailCase cases[] = {
        {1,
         {{"page01.html", closingPage(1, 1, 1, "page01.html")},
          {"page00.html", startPage(pageLink(1))}}},
        {8,
         {{"page01.html", fullPage(1, 1, L::NavStartOnly, std::string(L::NavCenterClose) + L::PageEnd)},
          {"page02.html", closingPage(2, 9, 0, "page01.html")},
          {"page00.html", startPage(pageLink(1))}}},
        {9,
         {{"page01.html", fullPage(1, 1, L::NavStartOnly, nextLink("page02.html") + L::PageEnd)},
          {"page02.html", closingPage(2, 9, 1, "page01.html")},
          {"page00.html", startPage(pageLink(1) + pageLink(2))}}},
        {16,
         {{"page01.html", fullPage(1, 1, L::NavStartOnly, nextLink("page02.html") + L::PageEnd)},
          {"page02.html", fullPage(2, 9, backLink("page01.html"), std::string(L::NavCenterClose) + L::PageEnd)},
          {"page03.html", closingPage(3, 17, 0, "page02.html")},
          {"page00.html", startPage(pageLink(1) + pageLink(2))}}},
    };
    // clang-format on
    for (const ThumbnailCase& c : cases) {
        // Pages hold eight photos each. With 8 photos, page01 has no next link and an empty page02
        // is still written; with 9, page02 holds the ninth; with 16, page03 is the empty closing
        // page. The start page links only the pages that hold photos.
        SCOPED_TRACE(std::to_string(c.photos) + " photos");
        album_testing::Album album;
        album.addNumberedPhotos(c.photos);
        album.settings.pageFormat = PageFormat::noFrames;
        RunContext run = album.context();
        ThumbnailPages(run);
        // The three image folders exist in every case, and every other file must be an expected
        // page, so a stray page fails the file-list check.
        std::vector<std::string> expectedFiles = {"jpeg/", "mini/", "minia/"};
        for (const auto& [name, text] : c.pages) {
            EXPECT_EQ(album.page(name), text) << name;
            expectedFiles.push_back(name);
        }
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(album.files(), expectedFiles);
        // One launch per photo, for its thumbnail.
        EXPECT_EQ(album.launcher.launches.size(), static_cast<std::size_t>(c.photos));
    }
}

TEST(ThumbnailPages, StartPageEndsOnAnEmptyRowAfterAMultipleOfFour)
{
    album_testing::Album album;
    album.addNumberedPhotos(32);
    album.settings.pageFormat = PageFormat::noFrames;
    RunContext run = album.context();
    ThumbnailPages(run);
    // After four page links the row is closed and a new one opened, so with 32 photos the start
    // page's table ends on an empty row.
    const std::string links = pageLink(1) + pageLink(2) + pageLink(3) + pageLink(4) + L::RowClose + L::RowOpen;
    EXPECT_EQ(album.page("page00.html"), startPage(links));
    EXPECT_EQ(album.page("page04.html"),
              fullPage(4, 25, backLink("page03.html"), std::string(L::NavCenterClose) + L::PageEnd));
}

TEST(ThumbnailPages, LaunchesAndPausesByRowAndPhotoSize)
{
    album_testing::Album album;
    // First row: small, large; second row: large at the fifth place; closing page: a large one.
    const std::uintmax_t large = 800001;
    const std::uintmax_t sizes[] = {800000, large, 10, 10, large, 10, 10, 10, large, 10};
    for (int i = 0; i < 10; ++i)
        album.addPhoto(numbered(i + 1) + ".jpg", sizes[i]);
    album.settings.pageFormat = PageFormat::noFrames;
    RunContext run = album.context();
    ThumbnailPages(run);
    // Pauses depend on place and size: in the first row a small photo gets 9 units and a large one
    // 45, later photos get 10 and 50, and 800000 bytes still counts as small.
    EXPECT_EQ(album.pacing.units, (std::vector<int>{9, 45, 9, 9, 50, 10, 10, 10, 50, 10}));
    ASSERT_EQ(album.launcher.launches.size(), 10u);
    // Each launch gets a number, the source path, and a target under mini/ with the upper-cased
    // name.
    EXPECT_EQ(album.launcher.launches[0].arguments,
              (std::vector<std::string>{"160", album.photos + "P01.jpg", album.web + "mini/P01.JPG"}));
    // The first status line names the thumbnail being made and starts with a blank; the per-page
    // line is only required to appear somewhere.
    EXPECT_EQ(album.host.statuses.front(),
              " cr\xC3\xA9"
              "ation miniature P01.JPG");
    EXPECT_NE(std::find(album.host.statuses.begin(), album.host.statuses.end(),
                        "cr\xC3\xA9"
                        "ation des pages miniatures  1"),
              album.host.statuses.end());
}

TEST(FtpLinks, BlanksAroundTheAddressAreTrimmedInLinksAndKeptInText)
{
    album_testing::Album album;
    album.addNumberedPhotos(9);
    album.settings.linkOriginal = true;
    // The addresses carry blanks on both sides, so the test can tell where they are trimmed and
    // where they are kept.
    album.settings.originalUrl = "  ftp://h/o/ ";
    album.settings.linkHighRes = true;
    album.settings.highResUrl = " ftp://h/r/  ";
    album.settings.pageFormat = PageFormat::noFrames;
    RunContext run = album.context();
    ThumbnailPages(run);
    g_photo(run);

    // Builds a link from the trimmed address joined to the picture name; end is the text after the
    // link, a blank in the first row and nothing in the second.
    const auto original = [](const std::string& stem, const char* end) {
        return "<br><a href=\"ftp://h/o/" + stem + ".JPG\">Originale (FTP)</a>" + end;
    };
    const auto highRes = [](const std::string& stem, const char* end) {
        return "<br><a href=\"ftp://h/r/" + stem + ".JPG\">R&#233;solution + (FTP)</a>" + end;
    };
    std::string firstRow;
    std::string secondRow;
    for (int i = 1; i <= 4; ++i)
        firstRow += thumbCell(numbered(i), original(numbered(i), " "), highRes(numbered(i), " "));
    for (int i = 5; i <= 8; ++i)
        secondRow += thumbCell(numbered(i), original(numbered(i), ""), highRes(numbered(i), ""));
    EXPECT_EQ(album.page("page01.html"),
              thumbOpening("page01") + firstRow + L::RowClose + L::RowOpen + secondRow + L::RowClose + L::TableClose
                  + L::NavStartOnly + nextLink("page02.html") + L::PageEnd + L::CRLF);

    // In the start page sentences, the href is trimmed but the displayed address keeps its blanks,
    // inside the page's own spacing.
    const std::string sentences = "<br><br><center><a href=\"ftp://h/o/\">le lien FTP des photos originales est :   "
                                  "ftp://h/o/ <br>"
                                  "<br><center><a href=\"ftp://h/r/\">le lien FTP des photos de  r&#233;solution  "
                                  "interm&#233;diare est :  ftp://h/r/  <br><br>";
    EXPECT_EQ(album.page("page00.html"), startPage(pageLink(1) + pageLink(2), sentences));

    // The photo page lists the better resolution first.
    EXPECT_EQ(album.page("jpeg/P03.html"),
              std::string(L::PhotoHeadOpen) + "P03.JPG" + L::PhotoBodyOpen + "FFFFFF" + L::PhotoCenterOpen + "P03.JPG"
                  + L::PhotoImageOpen + "P03.JPG" + L::PhotoImageClose + highRes("P03", " ") + original("P03", " ")
                  + L::PhotoPageEnd + L::CRLF);
}

TEST(FtpLinks, EmptyAddressLinksToThePictureBesideThePage)
{
    album_testing::Album album;
    album.addPhoto("a.jpg");
    album.settings.linkOriginal = true;
    album.settings.originalUrl = "";
    RunContext run = album.context();
    g_photo(run);
    // An empty address leaves the href as the bare picture name, relative to the photo page in
    // jpeg/.
    EXPECT_NE(album.page("jpeg/A.html").find("<br><a href=\"A.JPG\">Originale (FTP)</a> </center>"), std::string::npos);
}

// Frame k holds the photos of `counts`, in order; rows of navigation as the frame's place asks.
std::string choiceFrame(int k, int frames, int firstPhoto, int photos)
{
    const auto frameName = [](int n) { return "framec0" + std::to_string(n) + ".html"; };
    std::string text = std::string(L::ChoiceHead) + "FFFFFF" + L::ChoiceTableOpen;
    // Every frame but the first starts with a link to the one before it.
    if (k != 0)
        text += std::string(L::CRLF) + L::ChoicePreviousOpen + frameName(k - 1) + L::ChoicePreviousClose;
    // Cells link to the photo pages and show the minia/ thumbnails.
    for (int i = firstPhoto; i < firstPhoto + photos; ++i)
        text += std::string(L::CRLF) + L::ChoiceCellOpen + numbered(i) + ".html" + L::ChoiceImageOpen + "minia/"
            + numbered(i) + ".JPG" + L::ChoiceCellClose;
    // Every frame but the last ends with a link to the next one, so a single frame has no
    // navigation at all.
    if (k != frames - 1)
        text += std::string(L::CRLF) + L::ChoicePreviousOpen + frameName(k + 1) + L::ChoiceNextClose;
    return text + L::CRLF + L::ChoiceEnd + L::CRLF;
}

struct ChoiceCase {
    int photos;
    double perFrame;
    std::vector<int> frameSizes;
};

TEST(ChoiceFrames, SplitIntoChainedFramesEachPhotoOnce)
{
    // clang-format off
    const ChoiceCase cases[] = {
        {40, 16, {16, 16, 8}},
        {32, 16, {16, 16}},
        {10, 16, {10}},
        {16, 4, {4, 4, 4, 4}},
        // A fraction is rounded once, halves to even.
        {41, 20.5, {20, 20, 1}},
        {45, 21.5, {22, 22, 1}},
    };
    // clang-format on
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.photos) + " photos, " + std::to_string(c.perFrame) + " per frame");
        album_testing::Album album;
        album.addNumberedPhotos(c.photos);
        // The count per frame is rounded once, and the photos are cut into frames of that size,
        // the last frame taking the rest: 41 photos at 20.5 round to 20 and give 20, 20 and 1; 45
        // photos at 21.5 round to 22 and give 22, 22 and 1.
        album.settings.thumbnailsPerFrame = c.perFrame;
        RunContext run = album.context();
        // n_framec writes the numbered frames and returns the first photo page's name.
        EXPECT_EQ(n_framec(run), "P01.html");
        const int frames = static_cast<int>(c.frameSizes.size());
        std::vector<std::string> expectedFiles = {"jpeg/", "mini/", "minia/"};
        int first = 1;
        for (int k = 0; k < frames; ++k) {
            const std::string name = "framec0" + std::to_string(k) + ".html";
            EXPECT_EQ(album.page(name), choiceFrame(k, frames, first, c.frameSizes[k])) << name;
            expectedFiles.push_back(name);
            first += c.frameSizes[k];
        }
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(album.files(), expectedFiles);
        ASSERT_EQ(album.launcher.launches.size(), static_cast<std::size_t>(c.photos));
        // The last launch makes the last photo's choice thumbnail, into minia/.
        EXPECT_EQ(album.launcher.launches.back().arguments,
                  (std::vector<std::string>{"120", album.photos + numbered(c.photos) + ".jpg",
                                            album.web + "minia/" + numbered(c.photos) + ".JPG"}));
    }
}

TEST(ChoiceFrames, SingleFrameIsOneLine)
{
    album_testing::Album album;
    album.addNumberedPhotos(3);
    // P01 is large: its pause grows.
    std::filesystem::resize_file(album.photos + "P01.jpg", 800001);
    RunContext run = album.context();
    // g_framec writes everything into framec00.html, with no navigation rows and no line breaks
    // between cells.
    EXPECT_EQ(g_framec(run), "P01.html");
    std::string rows;
    for (int i = 1; i <= 3; ++i)
        rows += std::string(L::ChoiceCellOpen) + numbered(i) + ".html" + L::ChoiceImageOpen + "minia/" + numbered(i)
            + ".JPG" + L::ChoiceCellClose;
    EXPECT_EQ(album.page("framec00.html"),
              std::string(L::ChoiceHead) + "FFFFFF" + L::ChoiceTableOpen + rows + L::ChoiceEnd + L::CRLF);
    // The large first photo gets 50 units, the others 10 each.
    EXPECT_EQ(album.pacing.units, (std::vector<int>{50, 10, 10}));
    EXPECT_EQ(album.host.statuses.front(),
              "cr\xC3\xA9"
              "ation frame choix ");
}

TEST(ChoiceFrames, NoPhotoWritesNoNumberedFrameAndAnEmptySingleFrame)
{
    album_testing::Album album;
    RunContext run = album.context();
    // With no photos, the numbered writer creates no file and returns an empty name.
    EXPECT_EQ(n_framec(run), "");
    EXPECT_EQ(album.files(), (std::vector<std::string>{"jpeg/", "mini/", "minia/"}));
    // The single-frame writer still writes a frame, empty of cells.
    EXPECT_EQ(g_framec(run), "");
    EXPECT_EQ(album.page("framec00.html"),
              std::string(L::ChoiceHead) + "FFFFFF" + L::ChoiceTableOpen + L::ChoiceEnd + L::CRLF);
}

TEST(PhotoFrameset, NamesTheFirstPhotoPage)
{
    album_testing::Album album;
    RunContext run = album.context();
    // The frameset opens on the page name passed in, and the writer reports exactly one status
    // line.
    g_framep(run, "IMG_01.html");
    EXPECT_EQ(album.page("framep.html"), std::string(L::FramesetOpen) + "IMG_01.html" + L::FramesetClose + L::CRLF);
    EXPECT_EQ(album.host.statuses,
              (std::vector<std::string>{"cr\xC3\xA9"
                                        "ation cadre photo "}));
}

struct TitleCase {
    SoundChoice sound;
    const char* soundPiece;
    bool indexLink;
    const char* title;
    const char* expectedTitle;
};

TEST(TitleFrame, SoundAndIndexLinkAndTitleAsTyped)
{
    // clang-format off
    const TitleCase cases[] = {
        {SoundChoice::none, L::SoundNone, false, "mes vacances 2001", "mes vacances 2001"},
        {SoundChoice::mp3, L::SoundMp3, true, "No\xC3\xABl & <i>amis</i>", "No&#235;l & <i>amis</i>"},
        {SoundChoice::wav, L::SoundWav, false, "", ""},
        {SoundChoice::none, L::SoundNone, true, "\xC3\xA9t\xC3\xA9", "&#233;t&#233;"},
    };
    // clang-format on
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.soundPiece);
        album_testing::Album album;
        album.settings.linkToIndex = c.indexLink;
        album.settings.albumTitle = c.title;
        album.settings.backgroundColour = "00FF80";
        // The sound is set on the fragments before the context is made, so the frame's head
        // carries the matching sound piece.
        setTitleFrameSound(album.fragments, c.sound);
        RunContext run = album.context();
        TitleFrame(run);
        // Non-ASCII letters in the title become numeric character references, while & and tags
        // pass through as typed; the index link appears only when asked for.
        EXPECT_EQ(album.page("frame1.html"),
                  std::string(L::TitleFrameHeadStart) + c.soundPiece + L::TitleFrameHeadEnd + "00FF80"
                      + L::TitleFrameTableOpen + (c.indexLink ? L::TitleFrameIndexLink : "") + L::TitleFrameTitleOpen
                      + c.expectedTitle + L::TitleFrameEnd + L::CRLF);
    }
}

// The colour reaches the pages still to be written; the names were planned with the run,
// so a name case changed meanwhile (which the window holds anyway) renames nothing.
TEST(LiveOptions, ChangesMadeDuringARunReachThePhotosThatFollow)
{
    album_testing::Album album;
    album.addPhoto("a.jpg");
    album.addPhoto("b.jpg");
    int photosSeen = 0;
    // The host calls onRefresh with the live settings during the run; by the test's count, the
    // second call falls after A's page and before B's.
    album.host.onRefresh = [&](AlbumSettings& settings) {
        // The user clears the name check box and picks a colour after the first photo.
        if (++photosSeen == 2) {
            settings.upperCaseName = false;
            settings.backgroundColour = "123456";
        }
    };
    RunContext run = album.context();
    g_photo(run);
    // No lower-case b page appears, even though the name check box was cleared before B.
    EXPECT_EQ(album.files(), (std::vector<std::string>{"jpeg/", "jpeg/A.html", "jpeg/B.html", "mini/", "minia/"}));
    EXPECT_NE(album.page("jpeg/A.html").find("bgcolor=\"#FFFFFF\""), std::string::npos);
    EXPECT_NE(album.page("jpeg/B.html").find("bgcolor=\"#123456\"><center>B.JPG"), std::string::npos);
    EXPECT_EQ(album.launcher.outputs().back(), album.web + "jpeg/B.JPG");
}

TEST(PageNames, CharactersThatBreakAUrlOrTheTextAreEscapedOnlyThere)
{
    album_testing::Album album;
    album.addPhoto("a#b <c>.jpg");
    album.addPhoto("\xC3\xA9t\xC3\xA9 1.jpg");
    RunContext run = album.context();
    g_photo(run);
    // File names keep the raw characters. The text escapes < and > as entities, while the image
    // source percent-encodes #, < and > and leaves the blank as it is.
    EXPECT_EQ(album.page("jpeg/A#B <C>.html"),
              std::string(L::PhotoHeadOpen) + "A#B &lt;C&gt;.JPG" + L::PhotoBodyOpen + "FFFFFF" + L::PhotoCenterOpen
                  + "A#B &lt;C&gt;.JPG" + L::PhotoImageOpen + "A%23B %3CC%3E.JPG" + L::PhotoImageClose + "  "
                  + L::PhotoPageEnd + L::CRLF);
    // Non-ASCII letters are upper-cased in the file name, written as numeric references in the
    // text, and as percent-encoded UTF-8 bytes in the link.
    EXPECT_EQ(album.page("jpeg/\xC3\x89T\xC3\x89 1.html"),
              std::string(L::PhotoHeadOpen) + "&#201;T&#201; 1.JPG" + L::PhotoBodyOpen + "FFFFFF" + L::PhotoCenterOpen
                  + "&#201;T&#201; 1.JPG" + L::PhotoImageOpen + "%C3%89T%C3%89 1.JPG" + L::PhotoImageClose + "  "
                  + L::PhotoPageEnd + L::CRLF);
    // The resizer gets the names as they are on disk.
    EXPECT_EQ(album.launcher.launches[1].arguments[1], album.photos + "\xC3\xA9t\xC3\xA9 1.jpg");
    EXPECT_EQ(album.launcher.launches[1].arguments[2], album.web + "jpeg/\xC3\x89T\xC3\x89 1.JPG");
}

} // namespace

namespace {

// The page texts are functions of the plan and the settings: called alone, without a host
// or a launcher, they give the very pages a run writes.
TEST(PageWriters, TextsComeFromThePlanAndTheSettingsAlone)
{
    album_testing::Album album;
    album.addNumberedPhotos(11);
    album.settings.pageFormat = PageFormat::both;
    album.settings.thumbnailsPerFrame = 4;
    album.settings.linkOriginal = true;
    // A whole run writes every page to disk before the texts are computed again.
    album.run();

    // The plan is rebuilt from the settings alone, after the run.
    const AlbumPlan plan = planAlbum(album.settings);
    const AlbumSettings& s = album.settings;
    const PageFragments& f = album.fragments;
    // 11 photos at 4 per frame make three frames, the last holding 3.
    const ChoiceFrames frames = choiceFrames(s, plan.photos.size(), false);
    ASSERT_EQ(frames.frameCount(), 3);
    const std::pair<std::string, std::string> pages[] = {
        {"page01.html", thumbnailPageText(plan, s, f, 1)},
        {"page02.html", thumbnailPageText(plan, s, f, 2)},
        {"page00.html", thumbnailStartPageText(plan, s, f)},
        {"frame1.html", titleFrameText(s, f)},
        {"framec00.html", choiceFrameText(plan, s, f, frames, 0)},
        {"framec02.html", choiceFrameText(plan, s, f, frames, 2)},
        {"framep.html", photoFramesetText(f, plan.firstPhotoPage())},
        {"jpeg/P11.html", photoPageText(plan.photos[10], s, f)},
    };
    for (const auto& [name, text] : pages)
        EXPECT_EQ(album.page(name), encodeAscii(text) + L::CRLF) << name;
}

} // namespace
