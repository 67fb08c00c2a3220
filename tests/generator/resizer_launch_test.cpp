#include "album_fixture.h"
#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/jobs/pacing.h"
#include "generator/jobs/process_launcher.h"
#include "generator/jobs/resize_job.h"
#include "generator/jobs/resizer_launch.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace generator;

namespace {

std::string binFolder()
{
    return std::filesystem::path(fixtures::builtProgram("brunsk")).parent_path().string() + "/";
}

// Polls for the children to end; a bounded wait for a real process, not a pause length.
bool waitUntilFinished(SpawnLauncher& launcher)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (launcher.reapFinished(); launcher.runningCount() > 0; launcher.reapFinished()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The typed job becomes the command line shown and the argument vector only here: sides
// bare, paths quoted in the text and whole in the vector, the photo once, the option first.
TEST(ResizerLaunch, CommandLineTextAndArgumentVector)
{
    ResizeJob job{"/home/moi/mes photos/Img 01.jpg", "/srv/album web/", {{160, "mini", "IMG 01.JPG"}}};
    const std::string program = "/opt/mon album/brunsk";
    EXPECT_EQ(resizerCommandLine(program, job),
              "/opt/mon album/brunsk 160 \"/home/moi/mes photos/Img 01.jpg\" \"/srv/album web/mini/IMG 01.JPG\"");
    LaunchRequest request = resizerRequest(program, job, 7);
    EXPECT_EQ(request.program, program);
    // Each path is one argument, without quotes, whatever characters it holds.
    EXPECT_EQ(request.arguments,
              (std::vector<std::string>{"160", "/home/moi/mes photos/Img 01.jpg", "/srv/album web/mini/IMG 01.JPG"}));
    EXPECT_TRUE(request.childArguments.empty());
    EXPECT_EQ(request.commandLine, resizerCommandLine(program, job));
    EXPECT_EQ(request.tag, 7u);

    // Several copies, sequential, the second through a folder descriptor.
    job.sequential = true;
    job.copies.push_back({120, "minia", "IMG 01.JPG", 0});
    job.childFolders = {{5, "/srv/album web/minia/"}};
    request = resizerRequest(program, job);
    EXPECT_EQ(request.commandLine,
              "/opt/mon album/brunsk --sequential 160 \"/home/moi/mes photos/Img 01.jpg\" "
              "\"/srv/album web/mini/IMG 01.JPG\" 120 \"/srv/album web/minia/IMG 01.JPG\"");
    EXPECT_EQ(request.options, std::vector<std::string>{"--sequential"});
    EXPECT_EQ(request.arguments.back(), "/srv/album web/minia/IMG 01.JPG");
    EXPECT_EQ(request.childArguments,
              (std::vector<std::string>{"160", "/home/moi/mes photos/Img 01.jpg", "/srv/album web/mini/IMG 01.JPG",
                                        "120", "/proc/self/fd/3/IMG 01.JPG"}));
    EXPECT_EQ(request.childFolders.size(), 1u);
}

TEST(ResizerLaunch, RealResizerMakesItsOutputFromPathsWithBlanks)
{
    fixtures::TempDir dir;
    const std::string photos = dir.file("mes photos/");
    const std::string album = dir.file("album web/");
    std::filesystem::create_directories(photos);
    std::filesystem::create_directories(album + "mini");
    fixtures::writeFile(photos + "Img 01.jpg", fixtures::makeJpeg({}));
    const ResizeJob job{photos + "Img 01.jpg", album, {{32, "mini", "IMG 01.JPG"}}};
    const std::string output = album + "mini/IMG 01.JPG";

    SpawnLauncher launcher;
    std::vector<SpawnLauncher::Job> ended;
    launcher.onJobEnded = [&](const SpawnLauncher::Job& end) { ended.push_back(end); };
    launcher.launch(resizerRequest(binFolder() + "brunsk", job, 42));
    ASSERT_EQ(launcher.runningCount() + launcher.finishedCount(), 1);
    ASSERT_TRUE(waitUntilFinished(launcher)) << "brunsk did not end";

    ASSERT_EQ(launcher.finishedCount(), 1);
    ASSERT_EQ(ended.size(), 1u);
    const SpawnLauncher::Job& finished = ended[0];
    EXPECT_EQ(finished.exitStatus, 0);
    EXPECT_EQ(finished.tag, 42u);
    EXPECT_EQ(finished.commandLine, resizerCommandLine(binFolder() + "brunsk", job));
    EXPECT_EQ(finished.arguments, (std::vector<std::string>{"32", job.photo, output}));
    const fixtures::JpegFacts facts = fixtures::inspectJpeg(fixtures::readFile(output));
    EXPECT_EQ(facts.width, 32);
    EXPECT_EQ(facts.height, 24);
    // Reaped: no zombie is left for this pid.
    EXPECT_EQ(::waitpid(finished.pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ResizerLaunch, MissingResizerFailsNamingIt)
{
    fixtures::TempDir dir;
    SpawnLauncher launcher;
    const std::string folder = dir.path() + "/";
    try {
        launcher.launch(resizerRequest(folder + "brunsk", {dir.file("a.jpg"), folder, {{120, "minia", "b.jpg"}}}));
        FAIL() << "launched a program that does not exist";
    } catch (const GenerationError& error) {
        EXPECT_NE(std::string(error.what()).find(folder + "brunsk"), std::string::npos) << error.what();
    }
    EXPECT_EQ(launcher.runningCount(), 0);
}

TEST(ResizerLaunch, ChildGetsNoDescriptorOfOursAndNoConsole)
{
    fixtures::TempDir dir;
    // A descriptor left inheritable, as a careless library might leave one.
    const int probe = ::dup2(::open("/dev/null", O_RDONLY | O_CLOEXEC), 57);
    ASSERT_EQ(probe, 57);
    const std::string out = dir.file("out");
    // Read the shell's own descriptors before any redirection of its output. Its standard
    // error is gathered for the run (a memory file); the folder it is given is its 3, and
    // nothing above; it leads its own process group.
    const std::string script = "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); c=$(readlink /proc/$$/fd/2); "
                               "if [ -e /proc/$$/fd/57 ] || [ -e /proc/$$/fd/4 ]; then d=leaked; else d=closed; fi; "
                               "e=$(readlink /proc/$$/fd/3); set -- $(cut -d' ' -f5 /proc/$$/stat); "
                               "if [ \"$1\" = $$ ]; then f=leader; else f=member; fi; "
                               "printf '%s\\n' \"$a\" \"$b\" \"${c%% *}\" \"$d\" \"$e\" \"$f\" > '"
        + out + "'";
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    SpawnLauncher launcher;
    LaunchRequest request{"/bin/sh", {"-c", script}, "sh"};
    request.childFolders = {{folder, dir.path() + "/"}};
    launcher.launch(request);
    ::close(folder);
    const bool ended = waitUntilFinished(launcher);
    ::close(probe);
    ASSERT_TRUE(ended);
    EXPECT_EQ(readText(out), "/dev/null\n/dev/null\n/memfd:brunsk-erreurs\nclosed\n" + dir.path() + "\nleader\n");
}

// What a child writes on its standard error is kept for its job, bounded, with paths into
// its folders read back as the folders' own; a child that writes without end is not held up.
TEST(ResizerLaunch, ErrorOutputIsKeptBoundedAndSpeaksOfTheFoldersByTheirPaths)
{
    fixtures::TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    SpawnLauncher launcher;
    std::vector<SpawnLauncher::Job> ended;
    launcher.onJobEnded = [&](const SpawnLauncher::Job& job) { ended.push_back(job); };
    LaunchRequest request{"/bin/sh",
                          {"-c",
                           "echo sortie; echo \"brunsk: impossible d'écrire « $0 »\" >&2; "
                           "yes xxxxxxxxxxxxxxx | head -c 1000000 >&2; exit 3",
                           "/proc/self/fd/3/a.jpg"},
                          "sh"};
    request.childFolders = {{folder, "album/mini/"}};
    launcher.launch(request);
    ::close(folder);
    ASSERT_TRUE(waitUntilFinished(launcher));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].exitStatus, 3);
    const std::string& text = ended[0].errorText;
    EXPECT_EQ(text.rfind("brunsk: impossible d'écrire « album/mini/a.jpg »\nxxx", 0), 0u)
        << testing::PrintToString(text.substr(0, 200));
    EXPECT_LE(text.size(), SpawnLauncher::kErrorTextLimit);
    EXPECT_GT(text.size(), SpawnLauncher::kErrorTextLimit - 100);
}

// Each picture a page shows is the one a launch made for it: the <img> of every page names
// a launch's output folder and name, and each folder holds one size.
TEST(ResizerLaunch, EachLaunchMakesThePictureItsPageShows)
{
    for (const PageFormat format : {PageFormat::frames, PageFormat::noFrames, PageFormat::both}) {
        SCOPED_TRACE(static_cast<int>(format));
        album_testing::Album album;
        album.settings.pageFormat = format;
        album.addNumberedPhotos(11);
        album.run();

        std::map<std::string, std::set<std::string>> sizesByFolder;
        std::set<std::string> made;
        for (const LaunchRequest& request : album.launcher.launches) {
            const std::filesystem::path output = std::filesystem::relative(request.arguments.at(2), album.web);
            sizesByFolder[output.parent_path().string()].insert(request.arguments.at(0));
            made.insert(output.string());
        }
        const std::map<std::string, std::string> expectedSizes = {{kMiniFolder, std::to_string(kThumbnailSize)},
                                                                  {kMiniaFolder, std::to_string(kChoiceThumbnailSize)},
                                                                  {kJpegFolder, std::to_string(kPhotoCopySize)}};
        for (const auto& [folder, sizes] : sizesByFolder) {
            SCOPED_TRACE(folder);
            ASSERT_EQ(sizes.size(), 1u);
            EXPECT_EQ(*sizes.begin(), expectedSizes.at(folder));
        }

        // Every <img src> of every page, relative to the web folder.
        std::set<std::string> shown;
        for (const std::string& name : album.files()) {
            if (!name.ends_with(".html"))
                continue;
            const std::string page = album.page(name);
            std::string lower = page;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string base = name.find('/') == std::string::npos ? "" : name.substr(0, name.find('/') + 1);
            for (std::size_t at = 0; (at = lower.find("src=\"", at)) != std::string::npos;) {
                // Browsers drop the blanks around a URL.
                at = page.find_first_not_of(' ', at + 5);
                const std::string src = page.substr(at, page.find_last_not_of(' ', page.find('"', at) - 1) + 1 - at);
                if (src.ends_with(".JPG"))
                    shown.insert(std::filesystem::path(base + src).lexically_normal().string());
            }
        }
        EXPECT_EQ(shown, made);
    }
}

TEST(ResizerLaunch, PauseAfterALaunchIsFiveTimesLongerAbove800000Bytes)
{
    fixtures::TempDir dir;
    const std::string atLimit = dir.file("limite.jpg");
    const std::string above = dir.file("au-dessus.jpg");
    std::ofstream(atLimit).close();
    std::ofstream(above).close();
    std::filesystem::resize_file(atLimit, 800000);
    std::filesystem::resize_file(above, 800001);
    for (const LaunchPlaceRow& row : kLaunchPlaces) {
        SCOPED_TRACE(static_cast<int>(row.place));
        const int small = pauseUnits(row.place, sourceFileSize(atLimit));
        EXPECT_GT(small, 0);
        EXPECT_EQ(pauseUnits(row.place, sourceFileSize(above)), 5 * small);
        EXPECT_EQ(pauseUnits(row.place, 0), small);
    }
}

// The run goes on past a photo it cannot size: the photo's job check names it.
TEST(ResizerLaunch, UnreadableSourceSizePausesAsAnEmptyPhoto)
{
    fixtures::TempDir dir;
    EXPECT_EQ(sourceFileSize(dir.file("disparue.jpg")), 0u);
}

} // namespace
