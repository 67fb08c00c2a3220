/*
 * Tests the headless side. Options are parsed into AlbumSettings, and the built program runs as a
 * child process, judged by exit status, stderr and stdout. Generated albums are browsed from disk
 * and over a loopback HTTP server. JobPool must keep its bound on running processes, its timeouts
 * and its stop, and ConsoleHost its status lines, clock pacing and escaping of control characters.
 * The HeadlessRun fixture gives each test a temporary folder with a photos path and an album path.
 * The tests expect exit status 2 for input refused before writing, 1 for an incomplete album, and
 * 0 for success.
 */
#include "album_checks.h"
#include "generator/jobs/job_pool.h"
#include "generator/jobs/pacing.h"
#include "headless/console_host.h"
#include "headless/headless_options.h"
#include "loopback_server.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace generator;
using namespace headless;
using album_checks::browseAlbum;
using album_checks::chromiumProgram;
using album_checks::contains;
using album_checks::withPrefix;
namespace fs = std::filesystem;

namespace {

TEST(HeadlessOptions, EveryOptionReachesTheSettings)
{
    // Options come in both "--opt value" and "--opt=value" forms; each one must reach its setting.
    const ParsedOptions parsed = parseHeadlessOptions({"--photos",
                                                       "mes photos",
                                                       "--web=album",
                                                       "--title",
                                                       "No\xC3\xABl",
                                                       "--format",
                                                       "both",
                                                       "--per-frame",
                                                       "20.5",
                                                       "--one-frame",
                                                       "--background",
                                                       "colour",
                                                       "--colour",
                                                       "00ff80",
                                                       "--sound",
                                                       "wav",
                                                       "--index-link",
                                                       "--no-author-links",
                                                       "--lower-name",
                                                       "--lower-ext",
                                                       "--original-url",
                                                       " ftp://h/o/ ",
                                                       "--highres=ftp://h/r/",
                                                       "--pace",
                                                       "jobs",
                                                       "--jobs",
                                                       "3"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.jobs, 3);
    // Several conversions show here: folders gain a trailing slash, the colour is upper-cased, the
    // original URL keeps its spaces, and the lower-case options clear the upper-case flags.
    const AlbumSettings s = settingsFromOptions(parsed.options);
    EXPECT_EQ(s.photoFolder, "mes photos/");
    EXPECT_EQ(s.webFolder, "album/");
    EXPECT_EQ(s.albumTitle, "No\xC3\xABl");
    EXPECT_EQ(s.pageFormat, PageFormat::both);
    EXPECT_EQ(s.thumbnailsPerFrame, 20.5);
    EXPECT_TRUE(s.allThumbnailsInOneFrame);
    EXPECT_EQ(s.backgroundMode, BackgroundMode::colour);
    EXPECT_EQ(s.backgroundColour, "00FF80");
    EXPECT_TRUE(s.backgroundChosen);
    EXPECT_EQ(s.soundChoice, SoundChoice::wav);
    EXPECT_TRUE(s.linkToIndex);
    EXPECT_FALSE(s.authorLinks);
    EXPECT_FALSE(s.upperCaseName);
    EXPECT_FALSE(s.upperCaseExtension);
    EXPECT_TRUE(s.linkOriginal);
    EXPECT_EQ(s.originalUrl, " ftp://h/o/ ");
    EXPECT_TRUE(s.linkHighRes);
    EXPECT_EQ(s.highResUrl, "ftp://h/r/");
}

TEST(HeadlessOptions, DefaultsAreTheWindowsStartUpState)
{
    // With only the two required options, format, background and original URL match a
    // default-constructed AlbumSettings, and jobs stays 0.
    const ParsedOptions parsed = parseHeadlessOptions({"--photos", "p", "--web", "w"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.pace, Pacing::jobs);
    EXPECT_EQ(parsed.options.jobs, 0);
    const AlbumSettings s = settingsFromOptions(parsed.options);
    const AlbumSettings window;
    EXPECT_EQ(s.albumTitle, "mes vacances 2001");
    EXPECT_EQ(s.pageFormat, window.pageFormat);
    EXPECT_EQ(s.thumbnailsPerFrame, 16);
    EXPECT_EQ(s.backgroundMode, window.backgroundMode);
    EXPECT_EQ(s.backgroundColour, "FFFFFF");
    EXPECT_FALSE(s.backgroundChosen); // the modern album takes its own frame
    EXPECT_EQ(s.soundChoice, SoundChoice::none);
    EXPECT_TRUE(s.authorLinks && s.upperCaseName && s.upperCaseExtension);
    EXPECT_FALSE(s.linkOriginal || s.linkHighRes || s.linkToIndex || s.allThumbnailsInOneFrame);
    EXPECT_EQ(s.originalUrl, window.originalUrl);
}

TEST(HeadlessOptions, BadOptionsGiveOneLineNamingTheOption)
{
    const struct {
        std::vector<std::string> arguments;
        const char* named;
        // clang-format off
    } cases[] = {
        {{"--photos", "p", "--web", "w", "--frobnicate"}, "--frobnicate"},
        {{"--photos", "p", "--web", "w", "--lower"}, "--lower"}, // ambiguous
        {{"--photos", "p", "--web", "w", "--format", "cadres"}, "--format"},
        {{"--photos", "p", "--web", "w", "--background=gris"}, "--background"},
        {{"--photos", "p", "--web", "w", "--colour", "FFF"}, "--colour"},
        {{"--photos", "p", "--web", "w", "--colour", "GG0000"}, "--colour"},
        {{"--photos", "p", "--web", "w", "--sound", "ogg"}, "--sound"},
        {{"--photos", "p", "--web", "w", "--pace", "vite"}, "--pace"},
        {{"--photos", "p", "--web", "w", "--jobs", "0"}, "--jobs"},
        {{"--photos", "p", "--web", "w", "--jobs", "2x"}, "--jobs"},
        {{"--photos", "p", "--web", "w", "--pace", "clock", "--jobs", "2"}, "--jobs"},
        {{"--photos", "p", "--web", "w", "--one-frame=oui"}, "--one-frame"},
        {{"--photos", "p", "--web"}, "--web"},
        {{"--web", "w"}, "--photos"},
        {{"--photos", "p"}, "--web"},
        {{"--photos", "", "--web", "w"}, "--photos"},
        {{"--photos", "p", "--web", "w", "album"}, "album"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const ParsedOptions parsed = parseHeadlessOptions(c.arguments);
        SCOPED_TRACE(c.named);
        EXPECT_TRUE(contains(parsed.error, c.named)) << parsed.error;
        EXPECT_FALSE(contains(parsed.error, "\n"));
    }
    EXPECT_TRUE(parseHeadlessOptions({"--help"}).options.help);
    // A unique prefix is accepted, as "--vers" shows.
    EXPECT_TRUE(parseHeadlessOptions({"--vers"}).options.version);
}

// Members are built in declaration order, so dir must stay above photos and web, whose
// initialisers use it.
class HeadlessRun : public testing::Test {
protected:
    fixtures::TempDir dir;
    std::string photos = dir.file("photos");
    std::string web = dir.file("album");

    void SetUp() override { fs::create_directories(photos); }

    void addPhoto(const std::string& name, const fixtures::JpegRecipe& picture = {})
    {
        // The default recipe gives a small valid JPEG.
        fixtures::writeFile(photos + "/" + name, fixtures::makeJpeg(picture));
    }

    fixtures::ProcessResult varnook(std::vector<std::string> arguments,
                                    const std::string& program = fixtures::builtProgram("varnook"))
    {
        return fixtures::runProgram(program, arguments);
    }
};

// Each case must exit 2 with exactly one stderr line naming the bad value, and the web folder must
// never be created. The cases are a bad format, no photo folder, an absent folder, a file, and a
// folder with no photos.
TEST_F(HeadlessRun, BadInputExitsWithTwoBeforeWritingAnything)
{
    fs::create_directories(dir.file("vide"));
    std::ofstream(dir.file("fichier")).put('x');
    addPhoto("a.jpg");
    const struct {
        std::vector<std::string> arguments;
        const char* named;
        // clang-format off
    } cases[] = {
        {{"--photos", photos, "--web", web, "--format", "cadres"}, "--format"},
        {{"--web", web}, "--photos"},
        {{"--photos", dir.file("absent"), "--web", web}, "absent"},
        {{"--photos", dir.file("fichier"), "--web", web}, "fichier"},
        {{"--photos", dir.file("vide"), "--web", web}, "vide"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const fixtures::ProcessResult result = varnook(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(contains(result.err, c.named)) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(web));
    }
}

TEST_F(HeadlessRun, HelpAndVersion)
{
    const fixtures::ProcessResult help = varnook({"--help"});
    EXPECT_EQ(help.status, 0);
    // Every option the parser knows must appear in the help text.
    for (const char* option :
         {"--photos", "--web", "--title", "--format", "--per-frame", "--one-frame", "--background", "--colour",
          "--sound", "--index-link", "--no-author-links", "--lower-name", "--lower-ext", "--original-url",
          "--highres-url", "--downloads", "--address", "--pace", "--jobs"})
        EXPECT_TRUE(contains(help.out, option)) << option;
    const fixtures::ProcessResult version = varnook({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(contains(version.out, "varnook ")) << version.out;
}

#ifdef VARNOOK_HEADLESS_ONLY
TEST_F(HeadlessRun, WithoutTheWindowAndWithoutOptionsSaysSoAndShowsTheHelp)
{
    // Built without the window and given no arguments, the program must say so and show the usage,
    // exiting 2.
    const fixtures::ProcessResult result = varnook({});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(contains(result.err, "la fenêtre n'a pas été construite")) << result.err;
    EXPECT_TRUE(contains(result.err, "--photos DIR")) << result.err;
}
#endif

TEST_F(HeadlessRun, JpegThatTheResizerCannotReadIsListedAndExitsWithOne)
{
    addPhoto("bonne.jpg");
    // These few bytes are something the resizer cannot read.
    fixtures::writeFile(photos + "/cassee.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 'n', 'o', 'n'});
    const fixtures::ProcessResult result =
        varnook({"--photos", photos, "--web", web, "--format", "noframes", "--jobs", "2"});
    // With two parallel jobs the broken photo only makes the album incomplete: exit status 1. The
    // photo is named as listed, not upper-cased, and the good photo's picture is still written.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // One line names the photo as it is listed and says why; the good photo's pictures are there.
    EXPECT_TRUE(contains(result.err, "varnook : cassee.jpg : ")) << result.err;
    EXPECT_TRUE(contains(result.err, "varnook : 1 problème(s) : l'album est incomplet\n")) << result.err;
    EXPECT_FALSE(contains(result.err, "BONNE")) << result.err;
    EXPECT_TRUE(fs::file_size(web + "/jpeg/BONNE.JPG") > 0);
    // Every status was printed as a line, the last one before the check.
    EXPECT_TRUE(contains(result.out,
                         " cr\xC3\xA9"
                         "ation miniature BONNE.JPG\n"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "patientez encore tant que des taches  \"brunsk\" sont actives \n")) << result.out;
}

// A folder of phone photos named .jpeg: every one goes in, under its own extension.
TEST_F(HeadlessRun, JpegExtensionInAnyCaseCounts)
{
    // Both extensions are accepted and upper-cased. The count 5 is 2 photos × 2 pictures (jpeg and
    // mini) plus back.gif.
    addPhoto("plage.jpeg");
    addPhoto("Vue.JPEG");
    const fixtures::ProcessResult result = varnook({"--photos", photos, "--web", web, "--format", "noframes"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(contains(result.out, "album terminé : 5 images vérifiées")) << result.out; // and back.gif
    for (const char* picture : {"/jpeg/PLAGE.JPEG", "/mini/PLAGE.JPEG", "/jpeg/VUE.JPEG", "/mini/VUE.JPEG"})
        EXPECT_GT(fs::file_size(web + picture), 0u) << picture;
}

// The web folder must not exist at all afterwards: the refusal comes before it is made.
TEST_F(HeadlessRun, PhotosEqualButForCaseEndTheRunWithOneWritingNothing)
{
    addPhoto("B.jpg");
    addPhoto("b.jpg");
    addPhoto("vue.jpg");
    const fixtures::ProcessResult result = varnook({"--photos", photos, "--web", web, "--format", "both"});
    EXPECT_EQ(result.status, 1);
    // In list order: small letters first.
    EXPECT_TRUE(contains(result.err, "« b.jpg » et « B.jpg » donneraient la même image « B.JPG »")) << result.err;
    EXPECT_TRUE(contains(result.err, "Renommez la photo « B.jpg »")) << result.err;
    EXPECT_FALSE(fs::exists(web));
}

TEST_F(HeadlessRun, MissingDataFileEndsTheRunWithOne)
{
    // An installation without back.don: the programs alone in a folder.
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    // Everything the program needs but back.don is copied, so the missing path must be the one
    // beside the copied program, reported on stderr and as a status.
    for (const char* file : {"varnook", "brunsk", "index.don"})
        fs::copy_file(fixtures::builtProgram(file), bin + "/" + file);
    addPhoto("a.jpg");
    const fixtures::ProcessResult result = varnook({"--photos", photos, "--web", web}, bin + "/varnook");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, bin + "/back.don")) << result.err;
    EXPECT_TRUE(contains(result.out, bin + "/back.don")) << result.out; // the status line
    EXPECT_TRUE(fs::is_empty(web + "/jpeg"));
}

TEST_F(HeadlessRun, EndToEndEveryImageAndLinkResolvesInTheBrowser)
{
    ASSERT_FALSE(chromiumProgram().empty()) << "chromium is missing: run scripts/install-deps";
    addPhoto("vue du lac.jpg", {.width = 120, .height = 90});
    addPhoto("\xC3\xA9t\xC3\xA9.jpg", {.width = 90, .height = 120});
    // Noise does not compress: a photo above 800000 bytes, for the long pauses' branch.
    fixtures::JpegRecipe large{.width = 1000, .height = 800, .quality = 98};
    std::uint32_t seed = 12345;
    large.pixels.resize(std::size_t(1000) * 800 * 3);
    for (std::uint8_t& sample : large.pixels) {
        // Each step is a linear congruential update whose top byte becomes a sample. The fixed
        // seed makes the same picture every run.
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<std::uint8_t>(seed >> 24);
    }
    addPhoto("grande.jpg", large);
    ASSERT_GT(fs::file_size(photos + "/grande.jpg"), 800000u);
    addPhoto("Zz.JPG");
    addPhoto("abc.jpg");

    const fixtures::ProcessResult run =
        varnook({"--photos", photos, "--web", web, "--format", "both", "--per-frame", "2"}); // 4 a frame;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "album terminé : 16 images vérifiées ; ouvrez " + web + "/index.html")) << run.out;

    // browseAlbum returns prefixed lines: PAGE for each page reached, BROKEN for each dead link,
    // and DONE once at the end.
    const std::vector<std::string> lines = browseAlbum(dir, "album");
    const std::vector<std::string> pages = withPrefix(lines, "PAGE ");
    for (const char* page :
         {"index.html", "page00.html", "frame1.html", "framep.html", "framec00.html", "framec01.html", "page01.html",
          "jpeg/VUE DU LAC.html", "jpeg/\xC3\x89T\xC3\x89.html", "jpeg/GRANDE.html", "jpeg/ZZ.html"})
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << "never reached " << page;
    for (const std::string& broken : withPrefix(lines, "BROKEN "))
        ADD_FAILURE() << "broken: " << broken;
    EXPECT_EQ(withPrefix(lines, "DONE ").size(), 1u) << testing::PrintToString(lines);

    // The check itself sees what a user would: a missing thumbnail and a missing page.
    fs::remove(web + "/mini/GRANDE.JPG");
    fs::remove(web + "/jpeg/ZZ.html");
    const std::vector<std::string> broken = withPrefix(browseAlbum(dir, "album"), "BROKEN ");
    for (const char* expected : {"page01.html -> img  mini/GRANDE.JPG", "page01.html -> a jpeg/ZZ.html ",
                                 "framec01.html -> a jpeg/ZZ.html"}) // French order: ZZ comes last
        EXPECT_NE(std::find(broken.begin(), broken.end(), expected), broken.end())
            << expected << " not in " << testing::PrintToString(broken);
}

// The "TEXT" lines of a browser check, by page.
std::map<std::string, std::string> pageTexts(const std::vector<std::string>& lines)
{
    std::map<std::string, std::string> texts;
    for (const std::string& line : withPrefix(lines, "TEXT ")) {
        // The key runs to the end of ".html" (html + 5) and the text starts after the following
        // space (html + 6). Lines without ".html " are skipped, and a later line for the same page
        // replaces the earlier one.
        const std::size_t html = line.find(".html ");
        if (html != std::string::npos)
            texts[line.substr(0, html + 5)] = line.substr(html + 6);
    }
    return texts;
}

TEST_F(HeadlessRun, PagesReadAsIntendedWhenAHostLabelsThemUtf8)
{
    // The same album is browsed twice, from disk and served by a loopback server that labels pages
    // UTF-8. Both must reach the same pages and read the same text.
    ASSERT_FALSE(chromiumProgram().empty()) << "chromium is missing: run scripts/install-deps";
    for (const char* name : {"plage.jpg", "photo 10.jpg", "\xC3\xA9t\xC3\xA9.jpg", "photo 2.jpg",
                             "\xC3\x87\xC3\xA0.jpg", "No\xC3\xABl \xE2\x82\xAC.jpg"})
        addPhoto(name);
    const std::string title = "Vacances d'\xC3\xA9t\xC3\xA9 \xC3\xA0 No\xC3\xABl \xE2\x82\xAC";
    const fixtures::ProcessResult run = varnook({"--photos", photos, "--web", web, "--format", "both", "--per-frame",
                                                 "4", "--title", title, "--highres-url", "ftp://h/r/"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const std::vector<std::string> fromDisk = browseAlbum(dir, "album");
    LoopbackServer host(dir.path());
    ASSERT_FALSE(host.origin().empty());
    const std::vector<std::string> served = browseAlbum(dir, "album", host.origin());
    EXPECT_GT(host.requestCount(), 0);

    for (const std::string& broken : withPrefix(served, "BROKEN "))
        ADD_FAILURE() << "broken over HTTP: " << broken;
    EXPECT_EQ(withPrefix(served, "DONE ").size(), 1u) << testing::PrintToString(served);
    EXPECT_EQ(withPrefix(served, "PAGE "), withPrefix(fromDisk, "PAGE "));
    // The host's label is the one the browser goes by.
    const std::vector<std::string> sets = withPrefix(served, "CHARSET ");
    // Each reached page must report exactly one character set, and each must be UTF-8.
    EXPECT_EQ(sets.size(), withPrefix(served, "PAGE ").size());
    for (const std::string& set : sets)
        EXPECT_TRUE(set.size() > 6 && set.compare(set.size() - 6, 6, " UTF-8") == 0) << set;

    const std::map<std::string, std::string> texts = pageTexts(served);
    EXPECT_EQ(texts, pageTexts(fromDisk)) << "the same text whatever the character set";
    // No page text may hold the three bytes checked for here.
    for (const auto& [page, text] : texts)
        EXPECT_FALSE(contains(text, "\xEF\xBF\xBD")) << page << ": " << text;
    const struct {
        const char* page;
        std::string text;
        // clang-format off
    } expected[] = {
        {"frame1.html", title},
        {"page00.html", title},
        {"framec01.html", "pr\xC3\xA9" "c\xC3\xA9" "dentes"},
        {"page01.html", "\xC3\x87\xC3\x80.JPG R\xC3\xA9solution + (FTP) \xC3\x89T\xC3\x89.JPG R\xC3\xA9solution + (FTP) "
                        "NO\xC3\x8BL \xE2\x82\xAC.JPG R\xC3\xA9solution + (FTP) PHOTO 2.JPG R\xC3\xA9solution + (FTP) "
                        "PHOTO 10.JPG R\xC3\xA9solution + (FTP) PLAGE.JPG"},
        {"page01.html", "page pr\xC3\xA9" "c\xC3\xA9" "dente"},
        {"jpeg/\xC3\x89T\xC3\x89.html", "\xC3\x89T\xC3\x89.JPG \xC3\x89T\xC3\x89.JPGR\xC3\xA9solution + (FTP)"},
        {"jpeg/NO\xC3\x8BL \xE2\x82\xAC.html", "NO\xC3\x8BL \xE2\x82\xAC.JPG"},
    };
    // clang-format on
    for (const auto& [page, text] : expected) {
        const auto found = texts.find(page);
        ASSERT_NE(found, texts.end()) << page << " not read";
        EXPECT_TRUE(contains(found->second, text)) << page << ": " << found->second << "\nwithout: " << text;
    }
}

TEST(JobPool, NeverMoreJobsRunningThanTheBoundAndAllWaitedFor)
{
    // Six 0.1 s sleeps run through a pool bounded at 2.
    SpawnLauncher spawner;
    ConsoleHost host("", std::tmpfile(), false);
    JobPool pool(spawner, host, 2);
    int peak = 0;
    std::vector<SpawnLauncher::Job> ended;
    spawner.onJobEnded = [&](const SpawnLauncher::Job& job) { ended.push_back(job); };
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) {
        pool.launch({"/bin/sleep", {"0.1"}, "sleep " + std::to_string(i)});
        // Each launch, even one held back, ends with that very job newest among the running. At
        // most two run at once, all six end with status 0, and the whole takes at least three
        // rounds.
        peak = std::max(peak, spawner.runningCount());
        // A held-back launch starts, in its turn, the very job asked for.
        EXPECT_EQ(spawner.runningJobs().back().commandLine, "sleep " + std::to_string(i));
    }
    pool.waitForAll();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(peak, 2);
    EXPECT_EQ(spawner.runningCount(), 0);
    EXPECT_EQ(spawner.finishedCount(), 6);
    ASSERT_EQ(ended.size(), 6u);
    for (const auto& job : ended)
        EXPECT_EQ(job.exitStatus, 0) << job.commandLine;
    EXPECT_GE(elapsed, std::chrono::milliseconds(300)); // three rounds of two
    EXPECT_EQ(pool.launchedCount(), 6);
}

TEST(JobPool, OverdueJobIsEndedAndStopEndsTheRest)
{
    SpawnLauncher spawner;
    ConsoleHost host("", std::tmpfile(), false);
    // A bound of 0 still lets two jobs run together below.
    JobPool pool(spawner, host, 0);
    std::vector<SpawnLauncher::Job> ended;
    spawner.onJobEnded = [&](const SpawnLauncher::Job& job) { ended.push_back(job); };
    const auto start = std::chrono::steady_clock::now();
    // A 30 s sleep given a 200 ms limit must be ended by waitForAll, marked timed out, and given
    // exit status -1.
    LaunchRequest slow{"/bin/sleep", {"30"}, "lente", std::chrono::milliseconds(200)};
    pool.launch(slow);
    pool.waitForAll();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].timedOut);
    EXPECT_EQ(ended[0].exitStatus, -1);

    pool.launch({"/bin/sleep", {"30"}, "une"});
    pool.launch({"/bin/sleep", {"30"}, "deux"});
    // stopAll ends both running sleeps without marking them timed out. Finishing within 10 s shows
    // that no 30 s sleep ran its course.
    pool.stopAll();
    EXPECT_EQ(spawner.runningCount(), 0);
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_FALSE(ended[1].timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

double cpuSeconds()
{
    // Sums this process's user and system CPU time, seconds and microseconds separately, the
    // latter divided by 1e6.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(ConsoleHost, StatusLinesAndAClockPauseThatSleeps)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // A title passed in is what askTitle returns. The false flag marks the output as no terminal.
    ConsoleHost host("mon titre", out, false);
    SpawnLauncher spawner;
    JobPool pool(spawner, host, 0);
    int idles = 0;
    ClockPacing pacing(2800, [&](ClockPacing::Clock::time_point until) {
        ++idles;
        pool.idleUntil(until);
    });
    EXPECT_EQ(host.askTitle(), "mon titre");
    host.setStatus(" cr\xC3\xA9"
                   "ation miniature A.JPG");
    host.setProgress(1, 2);
    host.setStatus("fin ");

    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // Three idle callbacks must come within 200 ms to 1 s of wall time, yet use under 0.1 s of
    // CPU.
    pacing.pauseAfterLaunch(host, 3);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(idles, 3);
    EXPECT_GE(elapsed, std::chrono::milliseconds(200)); // the first tick comes within 100 ms
    EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.1); // slept, did not spin

    std::rewind(out);
    std::string printed;
    for (int c; (c = std::fgetc(out)) != EOF;)
        printed += static_cast<char>(c);
    std::fclose(out);
    // Each status is one line; progress prints nothing off a terminal.
    EXPECT_EQ(printed,
              " cr\xC3\xA9"
              "ation miniature A.JPG\nfin \n"); // no bar off a terminal
}

} // namespace

namespace {

// escapedForTerminal writes each control byte as a lowercase \xNN: C0 controls, DEL, and the
// two-byte C1 introducer, which becomes a single \x9b. Other UTF-8 letters pass through unchanged.
TEST(ConsoleHost, ControlCharactersReachATerminalEscaped)
{
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"vue du lac.JPG", "vue du lac.JPG"},
        {"\xC3\xA9t\xC3\xA9 \xE6\x9D\xB1.JPG", "\xC3\xA9t\xC3\xA9 \xE6\x9D\xB1.JPG"}, // letters are no controls
        {"a\x1B]0;titre\x07" "b.JPG", "a\\x1b]0;titre\\x07b.JPG"},                  // retitles the terminal
        {"\x1B[31m.JPG", "\\x1b[31m.JPG"},
        {"ligne\r\nsuite\t.JPG", "ligne\\x0d\\x0asuite\\x09.JPG"},
        {"x\x7Fy\xC2\x9B" "2J.JPG", "x\\x7fy\\x9b2J.JPG"}, // DEL, and the C1 control sequence introducer
    };
    // clang-format on
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(escapedForTerminal(name), shown);
        // Off a terminal (a file, a pipe), names keep their bytes.
        for (const bool terminal : {true, false}) {
            std::FILE* out = std::tmpfile();
            // ConsoleHost escapes names only when told its output is a terminal; to a file or pipe
            // the bytes go out as they are.
            ConsoleHost host("", out, terminal);
            host.setStatus(" création miniature " + name);
            std::rewind(out);
            std::string printed;
            for (int c; (c = std::fgetc(out)) != EOF;)
                printed += static_cast<char>(c);
            std::fclose(out);
            EXPECT_EQ(printed, " création miniature " + (terminal ? shown : name) + "\n");
        }
    }
}

} // namespace
