/*
 * Drives whole album runs through the album_testing::Album fixture, which records host events,
 * launched resize jobs and written files, and checks them against fixed expectations. The tests
 * cover several things: the exact order of status, progress, pause and page events; the folders,
 * pages and jobs each page format produces; page text that stays ASCII through numeric references;
 * frame-count handling; page-name collisions; and failures that must write nothing yet free the
 * host. Local helpers decode character references, run an album that must throw GenerationError,
 * and keep only broken links that point at pages.
 */
#include "album_checks.h"
#include "album_fixture.h"
#include "generator/album/generation_error.h"
#include "generator/album/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace generator;

namespace {

// Builds the text the recording host logs for one resize launch: program, target size, then quoted
// source under photos/ and quoted output under web/. For example, launchEvent(160, "a.jpg",
// "mini/A.JPG") gives launch:program/brunsk 160 "photos/a.jpg" "web/mini/A.JPG".
std::string launchEvent(int size, const std::string& photo, const std::string& output)
{
    return "launch:program/brunsk " + std::to_string(size) + " \"photos/" + photo + "\" \"web/" + output + "\"";
}

// With both formats each photo gets three jobs: a 160 thumbnail in mini/, a 120 frame thumbnail in
// minia/ and a 640 page picture in jpeg/. Two photos therefore make progress count to 6. The pause
// after a launch follows the photo's size: a.jpg at 1000 bytes pauses 10 or 8, while b.jpg, one
// byte past 800000, pauses 50 or 40. Status texts are compared byte for byte, doubled and trailing
// spaces included.
TEST(GenerationRun, StatusesLaunchesPausesAndPagesInOrder)
{
    album_testing::Album album;
    album.addPhoto("a.jpg", 1000);
    album.addPhoto("b.jpg", 800001);
    album.settings.pageFormat = PageFormat::both;
    // Every host call is logged as one event string, so the whole sequence, yields included, can
    // be compared in one go.
    album.logEverything();
    album.run();

    // clang-format off
    const std::vector<std::string> expected = {
        "busy:on",
        "frames:16",
        "title",
        "file:back.gif",
        "file:jpeg/",
        "status:création du sous répertoires mini",
        "file:mini/",
        "status:création des pages miniatures ",
        "yield",
        "status: création miniature A.JPG",
        launchEvent(160, "a.jpg", "mini/A.JPG"),
        "progress:1/6",
        "pause:10",
        "yield",
        "status: création miniature B.JPG",
        launchEvent(160, "b.jpg", "mini/B.JPG"),
        "progress:2/6",
        "pause:50",
        "yield",
        "file:page01.html",
        "yield",
        "file:minia/",
        "file:page00.html",
        "yield",
        "file:frame1.html",
        "status:création photo du cadre choix A.JPG",
        launchEvent(120, "a.jpg", "minia/A.JPG"),
        "progress:3/6",
        "pause:10",
        "yield",
        "yield",
        "status:création photo du cadre choix B.JPG",
        launchEvent(120, "b.jpg", "minia/B.JPG"),
        "progress:4/6",
        "pause:50",
        "yield",
        "yield",
        "file:framec00.html",
        "status:création cadre photo ",
        "yield",
        "file:framep.html",
        "status:création page index ",
        "yield",
        "file:index.html",
        "status:création des pages photos ",
        "yield",
        "yield",
        "file:jpeg/A.html",
        "status:création  page photo A.JPG",
        "yield",
        launchEvent(640, "a.jpg", "jpeg/A.JPG"),
        "progress:5/6",
        "pause:8",
        "yield",
        "yield",
        "file:jpeg/B.html",
        "status:création  page photo B.JPG",
        "yield",
        launchEvent(640, "b.jpg", "jpeg/B.JPG"),
        "progress:6/6",
        "pause:40",
        "yield",
        "busy:off",
        "status:patientez encore tant que des taches  \"brunsk\" sont actives ",
    };
    // clang-format on
    EXPECT_EQ(album.host.events, expected);
    // The host's title event left the settings' default album title in place.
    EXPECT_EQ(album.settings.albumTitle, "mes vacances 2001");
}

// One row per format and background: the sorted files expected under the web folder, the resize
// outputs in launch order, and the final progress count.
struct FormatCase {
    PageFormat format;
    BackgroundMode background;
    std::vector<std::string> files;
    std::vector<std::string> outputs; // relative to the web folder
    int totalJobs;
};

// Adds the photo pages that every format writes, then sorts the list so it compares equal to
// album.files() as a whole.
TEST(GenerationRun, FoldersFilesAndJobsOfEachFormat)
{
    const std::vector<std::string> photoPages = {"jpeg/", "jpeg/A.html", "jpeg/B.html"};
    const auto with = [&](std::vector<std::string> files) {
        files.insert(files.end(), photoPages.begin(), photoPages.end());
        std::sort(files.begin(), files.end());
        return files;
    };
    // clang-format off
    const FormatCase cases[] = {
        {PageFormat::frames, BackgroundMode::image,
         with({"back.gif", "frame1.html", "framec00.html", "framep.html", "index.html", "minia/"}),
         {"minia/A.JPG", "minia/B.JPG", "jpeg/A.JPG", "jpeg/B.JPG"}, 4},
        {PageFormat::noFrames, BackgroundMode::image, with({"back.gif", "mini/", "page00.html", "page01.html"}),
         {"mini/A.JPG", "mini/B.JPG", "jpeg/A.JPG", "jpeg/B.JPG"}, 4},
        {PageFormat::both, BackgroundMode::image,
         with({"back.gif", "frame1.html", "framec00.html", "framep.html", "index.html", "mini/", "minia/",
               "page00.html", "page01.html"}),
         {"mini/A.JPG", "mini/B.JPG", "minia/A.JPG", "minia/B.JPG", "jpeg/A.JPG", "jpeg/B.JPG"}, 6},
        // A colour background copies no picture; the pages still name back.gif.
        {PageFormat::noFrames, BackgroundMode::colour, with({"mini/", "page00.html", "page01.html"}),
         {"mini/A.JPG", "mini/B.JPG", "jpeg/A.JPG", "jpeg/B.JPG"}, 4},
    };
    // clang-format on
    for (const FormatCase& c : cases) {
        // The format enum is printed as its number, so a failure names the row it came from.
        SCOPED_TRACE(static_cast<int>(c.format));
        album_testing::Album album;
        album.addPhoto("a.jpg");
        album.addPhoto("b.jpg");
        album.settings.pageFormat = c.format;
        album.settings.backgroundMode = c.background;
        album.run();
        EXPECT_EQ(album.files(), c.files);
        std::vector<std::string> outputs;
        for (const std::string& output : c.outputs)
            outputs.push_back(album.web + output);
        EXPECT_EQ(album.launcher.outputs(), outputs);
        ASSERT_FALSE(album.host.progress.empty());
        // The last progress pair is (done, total) with both equal to the job count: two jobs a
        // photo with one thumbnail folder, three with both (2 photos × 3 = 6).
        EXPECT_EQ(album.host.progress.back(), std::make_pair(c.totalJobs, c.totalJobs));
        // A colour background writes no back.gif but the page still names it; an image background
        // copies program/back.don byte for byte as back.gif.
        if (c.background == BackgroundMode::colour)
            EXPECT_NE(album.page("page01.html").find("<body background=\"back.gif\""), std::string::npos);
        else
            EXPECT_EQ(album.page("back.gif"), album.page("../program/back.don"));
    }
}

TEST(GenerationRun, EntryPageIsTheDataFileAsItIs)
{
    album_testing::Album album;
    album.addPhoto("a.jpg");
    album.run();
    // index.html must be the data file's bytes unchanged, with no substitution.
    EXPECT_EQ(album.page("index.html"), album.page("../program/index.don"));
}

// The page text with every numeric reference replaced by its character in UTF-8.
std::string withReferencesDecoded(const std::string& page)
{
    std::string out;
    for (std::size_t i = 0; i < page.size(); ++i) {
        // A reference is decoded only when four things hold: "&#" starts at i, a ';' follows at
        // least one character later, the span is under 10 characters, and only digits lie between.
        // For example, "&#233;" at i gives end = i + 5, digits "233", appended as UTF-8. Anything
        // else is copied one byte at a time.
        const std::size_t end = page.find(';', i);
        if (page.compare(i, 2, "&#") == 0 && end != std::string::npos && end > i + 2 && end - i < 10
            && page.find_first_not_of("0123456789", i + 2) == end) {
            generator::detail::appendUtf8(out, static_cast<char32_t>(std::stoul(page.substr(i + 2, end - i - 2))));
            // Setting i to the ';' lets the loop's ++i resume just past the reference.
            i = end;
        } else {
            out += page[i];
        }
    }
    return out;
}

// Photo names, title and original URL all carry non-ASCII text. Every .html page must hold bytes
// below 0x80 only. Yet once its references are decoded, the joined text of all pages must contain
// each typed string unchanged.
TEST(GenerationRun, EveryPageIsAsciiAndReadsAsTyped)
{
    album_testing::Album album;
    for (const char* name : {"été.jpg", "Çà.jpg", "Noël €.jpg", "東京.jpg", "plage.jpg"})
        album.addPhoto(name);
    album.host.title = "Vacances d'été à Noël €";
    album.settings.pageFormat = PageFormat::both;
    album.settings.thumbnailsPerFrame = 4;
    album.settings.linkOriginal = true;
    album.settings.originalUrl = "ftp://hôte/répertoire1/";
    album.settings.linkHighRes = true;
    album.run();

    std::string everything;
    for (const std::string& name : album.files()) {
        // Names shorter than five characters cannot end in .html; pictures and folder entries are
        // skipped too.
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0)
            continue;
        SCOPED_TRACE(name);
        const std::string page = album.page(name);
        // Masking with 0x80 finds a high byte whether char is signed or not.
        const auto beyond = std::find_if(page.begin(), page.end(), [](char c) { return (c & 0x80) != 0; });
        EXPECT_EQ(beyond, page.end()) << "byte beyond ASCII at " << (beyond - page.begin());
        everything += withReferencesDecoded(page);
    }
    // The raw frame page carries the title with each non-ASCII letter written as a decimal
    // reference.
    EXPECT_NE(album.page("frame1.html").find("Vacances d'&#233;t&#233; &#224; No&#235;l &#8364;"), std::string::npos);
    for (const char* text :
         {"Vacances d'été à Noël €", "ÉTÉ.JPG", "ÇÀ.JPG", "NOËL €.JPG", "東京.JPG", ">précédentes</a>",
          ">Résolution + (FTP)</a>", "ftp://hôte/répertoire1/", "photos de  résolution  intermédiare"})
        EXPECT_NE(everything.find(text), std::string::npos) << text;
    // Names in links stay percent-encoded as UTF-8.
    EXPECT_NE(album.page("page01.html").find("jpeg/%C3%89T%C3%89.html"), std::string::npos);
}

// The shipped data files must be ASCII. An empty read would mean the file was not found, so
// emptiness stops the case before the count.
TEST(DataFiles, EntryAndHelpPagesArePureAscii)
{
    for (const char* name : {"index.don", "aide.htm"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(VARNOOK_SOURCE_DIR) + "/data/" + name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }), 0);
    }
}

// text is what the user typed, shown is what the host reports as the frame count, and frames are
// the framec pages expected for five photos.
struct FrameCountCase {
    const char* text;
    const char* shown;
    std::vector<std::string> frames;
};

// Text that is not a number, or is below the floor, is shown as 4; anything above is shown as 32;
// 20.5 stays as typed. With five photos, 4 a frame needs framec00 and framec01, while 16, 20.5 or
// 32 fit in framec00 alone.
TEST(GenerationRun, FrameCountIsClampedShownAndRoundedOnceForTheFrames)
{
    // clang-format off
    const FrameCountCase cases[] = {
        {"abc", "4", {"framec00.html", "framec01.html"}},
        {"2.5", "4", {"framec00.html", "framec01.html"}},
        {"100", "32", {"framec00.html"}},
        {"20.5", "20.5", {"framec00.html"}},
        {"16", "16", {"framec00.html"}},
    };
    // clang-format on
    for (const FrameCountCase& c : cases) {
        SCOPED_TRACE(c.text);
        album_testing::Album album;
        album.addNumberedPhotos(5);
        // The setting is parsed from text here. The shown value and the frame pages both come from
        // what the run does with it.
        album.settings.thumbnailsPerFrame = thumbnailsPerFrameFromText(c.text);
        album.run();
        EXPECT_EQ(album.host.frameCounts, (std::vector<std::string>{c.shown}));
        std::vector<std::string> frames;
        for (const std::string& file : album.files()) {
            if (file.rfind("framec", 0) == 0)
                frames.push_back(file);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// Runs the album expecting a GenerationError; checks the host was freed with the message.
std::string failingRun(album_testing::Album& album)
{
    try {
        album.run();
    } catch (const GenerationError& error) {
        // A failed run must have set the host busy and then free, once each, and left the error
        // message as its last status.
        EXPECT_EQ(album.host.busy, (std::vector<bool>{true, false}));
        EXPECT_EQ(album.host.statuses.back(), error.what());
        return error.what();
    }
    // A run that returns normally fails the test. The empty result also makes the callers' find
    // checks fail.
    ADD_FAILURE() << "the run did not fail";
    return {};
}

// Links between pages that lead nowhere (the recording launcher makes no pictures).
std::vector<std::string> brokenPageLinks(const std::string& web)
{
    std::vector<std::string> broken;
    for (const std::string& link : album_checks::brokenLinks(web)) {
        // The search for ".html" starts at " -> ", so the source page's own name does not count. A
        // line without the separator yields npos and is dropped.
        if (link.find(".html", link.find(" -> ")) != std::string::npos)
            broken.push_back(link);
    }
    return broken;
}

// Names with several dots must still give four distinct pages. "vue.mer.jpg" becomes
// jpeg/VUE.html, while the names beginning with digits and dots keep their whole stem.
TEST(GenerationRun, PhotosThatWouldShareAPageEachGetTheirOwn)
{
    album_testing::Album album;
    for (const char* name : {"2023.07.14 plage.jpg", "2023.07.15 ville.jpg", "2024.jpg", "vue.mer.jpg"})
        album.addPhoto(name);
    album.settings.pageFormat = PageFormat::both;
    album.run();
    const std::vector<std::string> files = album.files();
    for (const char* page :
         {"jpeg/2023.07.14 PLAGE.html", "jpeg/2023.07.15 VILLE.html", "jpeg/2024.html", "jpeg/VUE.html"})
        EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.rfind("jpeg/", 0) == 0 && f.find(".html") != f.npos; }),
              4);
    EXPECT_NE(album.page("jpeg/2023.07.15 VILLE.html").find("<title>2023.07.15 VILLE.JPG</title>"), std::string::npos);
    // The page01 link keeps a space before its closing quote. page01, framec00 and framep must all
    // name the same page files, and brokenPageLinks confirms none dangles.
    EXPECT_NE(album.page("page01.html").find("href=\"jpeg/2023.07.14 PLAGE.html \""), std::string::npos);
    EXPECT_NE(album.page("framec00.html").find("href=\"jpeg/2023.07.15 VILLE.html\""), std::string::npos);
    EXPECT_NE(album.page("framep.html").find("src=\"jpeg/2023.07.14 PLAGE.html\""), std::string::npos);
    EXPECT_EQ(brokenPageLinks(album.web), std::vector<std::string>{});
}

TEST(GenerationRun, PageNamesHoldWhenTheCaseFlagsChangeDuringTheRun)
{
    album_testing::Album album;
    for (const char* name : {"a.b.jpg", "a.c.jpg", "d.jpg"})
        album.addPhoto(name);
    album.settings.pageFormat = PageFormat::both;
    int photosSeen = 0;
    // The run calls onRefresh as it goes. On the fourth call the upper-case flag is turned off, so
    // pages named earlier and links written later must still agree.
    album.host.onRefresh = [&](AlbumSettings& settings) {
        if (++photosSeen == 4)
            settings.upperCaseName = false;
    };
    album.run();
    EXPECT_EQ(brokenPageLinks(album.web), std::vector<std::string>{});
    const std::vector<std::string> files = album.files();
    for (const char* page : {"jpeg/A.B.html", "jpeg/A.C.html", "jpeg/D.html"})
        EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
}

// "B.jpg" and "b.jpg" both become B.JPG. The run refuses before writing, launching or asking for
// the title. It names both photos in list order and asks to rename the later one.
TEST(GenerationRunFailures, PhotosThatWouldShareAnImageWriteNothing)
{
    album_testing::Album album;
    for (const char* name : {"B.jpg", "a.jpg", "b.jpg"})
        album.addPhoto(name);
    album.settings.pageFormat = PageFormat::both;
    album.logEverything();
    const std::string message = failingRun(album);
    EXPECT_NE(message.find("« B.jpg » et « b.jpg » donneraient la même image « B.JPG »"), std::string::npos) << message;
    EXPECT_NE(message.find("Renommez la photo « b.jpg »"), std::string::npos) << message;
    EXPECT_TRUE(album.files().empty());
    EXPECT_TRUE(album.launcher.launches.empty());
    // Refused before the title is asked for.
    EXPECT_EQ(std::count(album.host.events.begin(), album.host.events.end(), "title"), 0);
}

// Only the jpeg/ folder exists when the missing data file is found. The message carries its full
// path, and nothing is launched.
TEST(GenerationRunFailures, MissingBackgroundDataFileEndsTheRunBeforeAnyPage)
{
    album_testing::Album album;
    album.addPhoto("a.jpg");
    std::filesystem::remove(album.program + "back.don");
    const std::string message = failingRun(album);
    EXPECT_NE(message.find(album.program + "back.don"), std::string::npos) << message;
    EXPECT_EQ(album.files(), (std::vector<std::string>{"jpeg/"}));
    EXPECT_TRUE(album.launcher.launches.empty());
}

TEST(GenerationRunFailures, WebFolderThatCannotBeMade)
{
    album_testing::Album album;
    album.addPhoto("a.jpg");
    // The temporary stream writes one byte and closes at the end of the statement, leaving a plain
    // file where the web folder's parent should be.
    std::ofstream(album.dir.file("fichier")).put('x');
    album.settings.webFolder = album.dir.file("fichier") + "/web/";
    const std::string message = failingRun(album);
    EXPECT_NE(message.find("impossible de créer le dossier"), std::string::npos) << message;
    EXPECT_NE(message.find(album.dir.file("fichier")), std::string::npos) << message;
}

// A photo that goes during the run costs that photo only: its jobs are still asked for (the
// run's job checks name it), and every page is written.
TEST(GenerationRun, PhotoDeletedDuringTheRunCostsOnlyThatPhoto)
{
    album_testing::Album album;
    album.addNumberedPhotos(3);
    album.settings.pageFormat = PageFormat::frames;
    // arguments[1] is the source photo path, as in the launch events. P02 is removed at its first
    // launch.
    album.launcher.onLaunch = [&](const LaunchRequest& request) {
        if (request.arguments[1] == album.photos + "P02.jpg")
            std::filesystem::remove(album.photos + "P02.jpg");
    };
    album.run();
    EXPECT_EQ(album.host.statuses.back(), kRunEndStatus);
    // The frames format gives two jobs a photo, so three photos make 6 launches, the lost photo's
    // second job included. All three pages are still written.
    EXPECT_EQ(album.launcher.launches.size(), 6u);
    EXPECT_EQ(album.files(),
              (std::vector<std::string>{"back.gif", "frame1.html", "framec00.html", "framep.html", "index.html",
                                        "jpeg/", "jpeg/P01.html", "jpeg/P02.html", "jpeg/P03.html", "minia/"}));
}

// A link, or anything but a folder, at a sub-folder's name: refused before anything is
// written, whichever sub-folder it is.
TEST(GenerationRunFailures, SubFolderThatIsNoFolderWritesNothing)
{
    // Each sub-folder is tried both as a symlink to an outside folder and as a plain file.
    for (const char* sub : {"jpeg", "mini", "minia"}) {
        for (const bool link : {true, false}) {
            SCOPED_TRACE(std::string(sub) + (link ? " lien" : " fichier"));
            album_testing::Album album;
            album.addPhoto("a.jpg");
            album.settings.pageFormat = PageFormat::both;
            const std::string outside = album.dir.file("ailleurs");
            std::filesystem::create_directories(outside);
            if (link)
                std::filesystem::create_directory_symlink(outside, album.web + sub);
            else
                std::ofstream(album.web + sub) << "x";
            const std::string message = failingRun(album);
            EXPECT_NE(message.find(album.web + sub), std::string::npos) << message;
            // The web folder holds exactly one entry, the one planted; the outside folder stays
            // empty, so the link was not followed.
            EXPECT_EQ(
                std::distance(std::filesystem::directory_iterator(album.web), std::filesystem::directory_iterator()),
                1);
            EXPECT_TRUE(std::filesystem::is_empty(outside));
            EXPECT_TRUE(album.launcher.launches.empty());
        }
    }
}

TEST(GenerationRunFailures, MoreThan32767JobsWritesNothing)
{
    // Each count is one past the limit: frames uses 2 × 16384 = 32768 jobs and both uses 3 × 10923
    // = 32769. The names are only listed, never written to disk.
    for (const auto& [format, photos] : {std::pair{PageFormat::frames, 16384}, std::pair{PageFormat::both, 10923}}) {
        SCOPED_TRACE(photos);
        album_testing::Album album;
        album.settings.pageFormat = format;
        album.settings.photoFiles.assign(static_cast<std::size_t>(photos), "a.jpg");
        const std::string message = failingRun(album);
        EXPECT_NE(message.find("32767"), std::string::npos) << message;
        EXPECT_TRUE(album.files().empty());
    }
}

TEST(GenerationRunFailures, PhotosReadFromAnAlbumSubFolderAreNeverOverwritten)
{
    for (const char* sub : {"jpeg", "mini", "minia"}) {
        SCOPED_TRACE(sub);
        album_testing::Album album;
        // The photo folder is itself one of the album's sub-folders. The run must refuse, name
        // that sub-folder in guillemets, and leave the photo's bytes as they were.
        album.settings.photoFolder = album.web + sub + "/";
        std::filesystem::create_directories(album.settings.photoFolder);
        std::ofstream(album.settings.photoFolder + "A.JPG") << "photo";
        album.settings.photoFiles = {"A.JPG"};
        const std::string message = failingRun(album);
        EXPECT_NE(message.find(std::string("« ") + sub + " »"), std::string::npos) << message;
        EXPECT_TRUE(album.launcher.launches.empty());
        EXPECT_EQ(album.page(std::string(sub) + "/A.JPG"), "photo");
    }
}

TEST(GenerationRunFailures, AnyOtherErrorStillFreesTheHost)
{
    album_testing::Album album;
    album.addPhoto("a.jpg");
    // An exception other than GenerationError passes through unchanged. The host is still freed,
    // and its last status carries the message.
    album.launcher.onLaunch = [](const LaunchRequest&) { throw std::runtime_error("plus de mémoire"); };
    EXPECT_THROW(album.run(), std::runtime_error);
    EXPECT_EQ(album.host.busy, (std::vector<bool>{true, false}));
    EXPECT_NE(album.host.statuses.back().find("plus de mémoire"), std::string::npos);
}

TEST(GenerationRun, StopRequestedEndsBeforeTheNextLaunchOrPage)
{
    album_testing::Album album;
    album.addNumberedPhotos(5);
    album.settings.pageFormat = PageFormat::frames;
    // stop is polled before each launch and page. It turns true once three launches are recorded.
    album.host.stop = [&] { return album.launcher.launches.size() >= 3; };
    album.run();
    // With the default frame size, all five photos share one frame. That frame's minia jobs are
    // cut off at three, so framec00 and later pages are never written, and kRunStoppedStatus is
    // the last status.
    EXPECT_EQ(album.launcher.launches.size(), 3u);
    EXPECT_EQ(album.host.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(album.host.statuses.back(), kRunStoppedStatus);
    // The frame whose jobs were not all launched is not written.
    EXPECT_EQ(album.files(), (std::vector<std::string>{"back.gif", "frame1.html", "jpeg/", "minia/"}));
}

} // namespace
