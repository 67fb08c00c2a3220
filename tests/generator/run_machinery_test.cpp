// Runs with real processes: each job has a time limit, a run that stops ends its jobs with
// whatever they started, and none is ever left behind; a photo that goes or turns into
// something else costs that photo only; each failure says why; the album's sub-folders
// swapped for links mid-run receive nothing.
#include "album_checks.h"
#include "album_fixture.h"
#include "generator/run/run_machinery.h"
#include "generator/web/picture_record.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace generator;
using album_checks::contains;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

using testing_host::SleepingHost;

void installResizer(const album_testing::Album& album, const std::string& body)
{
    const std::string script = album.program + "brunsk";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    fs::permissions(script, fs::perms::owner_all);
}

// A resizer that notes its pid in the album's folder, starts a child that notes its own,
// then never ends by itself.
void installHangingResizer(const album_testing::Album& album)
{
    const std::string dir = album.dir.path();
    installResizer(album, "echo $$ > \"" + dir + "/pid.$$\"\nsleep 60 &\necho $! > \"" + dir + "/pid.$!\"\nwait\n");
}

// Copies the photo to each output, as the stand-in resizer does.
const char* const kCopyingResizer = "in=$2\ncp \"$in\" \"$3\" || exit 1\nshift 3\n"
                                    "while [ $# -ge 2 ]; do cp \"$in\" \"$2\" || exit 1; shift 2; done\n";

std::vector<pid_t> notedPids(const album_testing::Album& album)
{
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator(album.dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pid.", 0) == 0)
            pids.push_back(static_cast<pid_t>(std::stol(name.substr(4))));
    }
    return pids;
}

// A process that has ended but is not reaped yet (an orphan, reaped by the system) counts
// as ended. A second is allowed for the ending.
bool stillRunning(pid_t pid)
{
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return false;
        const std::size_t end = line.rfind(") ");
        if (end == std::string::npos || line[end + 2] == 'Z' || line[end + 2] == 'X')
            return false;
        ::poll(nullptr, 0, 10);
    }
    return true;
}

TEST(RunMachinery, JobPastItsTimeLimitIsEndedAndNamed)
{
    album_testing::Album album;
    installHangingResizer(album);
    album.addPhoto("lente.jpg");
    SleepingHost host;
    host.title = "titre";
    RunSetup setup;
    setup.jobTimeScale = 0.03; // some 300 ms for a photo of a few bytes
    const auto start = Clock::now();
    const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments, setup);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::incomplete);
    // One line for the photo, whatever its pictures.
    EXPECT_EQ(outcome.problems, (std::vector<std::string>{"lente.jpg : réduction arrêtée, trop longue"}));
    // The job and the child it started.
    const std::vector<pid_t> pids = notedPids(album);
    EXPECT_EQ(pids.size(), 2u);
    for (const pid_t pid : pids)
        EXPECT_FALSE(stillRunning(pid)) << pid;
    EXPECT_EQ(host.busy.back(), false);
}

TEST(RunMachinery, StopEndsTheRunningJobsAndWaitsForThem)
{
    album_testing::Album album;
    installHangingResizer(album);
    album.addNumberedPhotos(6);
    SleepingHost host;
    host.title = "titre";
    // The user closes the window once three jobs run and one of them is surely under way.
    host.stop = [&] { return host.progress.size() >= 3 && !notedPids(album).empty(); };
    RunSetup setup;
    setup.maxJobs = 4;
    const auto start = Clock::now();
    const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments, setup);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::stopped);
    const std::vector<pid_t> pids = notedPids(album);
    EXPECT_FALSE(pids.empty());
    for (const pid_t pid : pids)
        EXPECT_FALSE(stillRunning(pid)) << pid;
    // The controls came back only once the jobs had ended.
    EXPECT_EQ(host.busy, (std::vector<bool>{true, false}));
}

// The photo P02 changes between its listing and its job; the other photos' pictures and
// every page are made, and the one line names P02 and says what happened.
TEST(RunMachinery, PhotoThatGoesOrTurnsIntoSomethingElseCostsThatPhotoOnly)
{
    struct Row {
        const char* name;
        void (*change)(const std::string& photo);
        const char* problem;
    };
    // clang-format off
    const Row rows[] = {
        {"disparue", [](const std::string& photo) { fs::remove(photo); }, "P02.jpg : photo disparue pendant la création"},
        {"tube nommé",
         [](const std::string& photo) {
             fs::remove(photo);
             ASSERT_EQ(::mkfifo(photo.c_str(), 0600), 0);
         },
         "P02.jpg : n'est plus un fichier ordinaire (c'est maintenant un tube nommé)"},
        {"dossier",
         [](const std::string& photo) {
             fs::remove(photo);
             fs::create_directory(photo);
         },
         "P02.jpg : n'est plus un fichier ordinaire (c'est maintenant un dossier)"},
    };
    // clang-format on
    for (const Row& row : rows) {
        for (const Pacing pacing : {Pacing::jobs, Pacing::clock}) {
            SCOPED_TRACE(std::string(row.name) + (pacing == Pacing::clock ? " clock" : " jobs"));
            album_testing::Album album;
            installResizer(album, kCopyingResizer);
            album.settings.pageFormat = PageFormat::both;
            album.addNumberedPhotos(3);
            SleepingHost host;
            host.title = "titre";
            // Writers take in the live options before each photo: the second is P02.
            int photosBegun = 0;
            host.onRefresh = [&](AlbumSettings&) {
                if (++photosBegun == 2)
                    row.change(album.photos + "P02.jpg");
            };
            RunSetup setup;
            setup.pacing = pacing;
            setup.clockRate = 1'000'000; // the shortest pauses
            const auto start = Clock::now();
            const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments, setup);
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
            EXPECT_EQ(outcome.ending, RunOutcome::Ending::incomplete) << outcome.error;
            EXPECT_EQ(outcome.problems, (std::vector<std::string>{row.problem}));
            EXPECT_EQ(outcome.checkedPictures, 10); // and back.gif
            for (const char* file : {"index.html", "page00.html", "framec00.html", "jpeg/P01.html", "jpeg/P02.html",
                                     "jpeg/P03.html", "mini/P01.JPG", "minia/P03.JPG", "jpeg/P03.JPG"})
                EXPECT_TRUE(fs::exists(album.web + file)) << file;
            EXPECT_FALSE(fs::exists(album.web + "jpeg/P02.JPG"));
            EXPECT_EQ(host.busy.back(), false);
        }
    }
}

// Annuler or Escape in the title box: an empty title is a title, a cancel ends the run
// before its web folder is even made.
TEST(RunMachinery, CancelledTitleWritesNothing)
{
    for (const bool cancel : {true, false}) {
        album_testing::Album album;
        album.addNumberedPhotos(2);
        album.settings.webFolder = album.web + "nouvel album/";
        album.host.title = cancel ? std::nullopt : std::optional<std::string>("");
        RunSetup setup;
        setup.standIn = &album.launcher;
        const RunOutcome outcome = makeAlbum(album.settings, album.host, album.fragments, setup);
        EXPECT_EQ(outcome.ending == RunOutcome::Ending::cancelled, cancel);
        EXPECT_EQ(fs::exists(album.settings.webFolder), !cancel);
        EXPECT_EQ(album.launcher.launches.empty(), cancel);
        EXPECT_EQ(album.host.busy.back(), false);
        if (cancel) {
            EXPECT_EQ(album.host.statuses.back(), kRunCancelledStatus);
        }
    }
}

// Stopped while the photos are read for date order, a classic run ends as a stop (it once
// ended the program) and has written nothing.
TEST(RunMachinery, StopWhileReadingThePhotosEndsTheRun)
{
    for (const PageFormat format : {PageFormat::frames, PageFormat::noFrames}) {
        SCOPED_TRACE(static_cast<int>(format));
        album_testing::Album album;
        album.addNumberedPhotos(3);
        album.settings.pageFormat = format;
        album.settings.photoOrder = PhotoOrder::date;
        album.settings.webFolder = album.web + "nouvel album/";
        album.host.title = "titre";
        album.host.stop = [&] { return album.host.yields > 0; };
        RunSetup setup;
        setup.standIn = &album.launcher;
        const RunOutcome outcome = makeAlbum(album.settings, album.host, album.fragments, setup);
        EXPECT_EQ(outcome.ending, RunOutcome::Ending::stopped) << outcome.error;
        EXPECT_FALSE(fs::exists(album.settings.webFolder));
        EXPECT_TRUE(album.launcher.launches.empty());
        EXPECT_EQ(album.host.busy.back(), false);
    }
}

// Each failed photo is one line, in the order of the photos, with brunsk's reason when it
// gives one (its lines "brunsk: ..." on its error output), else what the run saw.
TEST(RunMachinery, EachFailedPhotoIsOneLineSayingWhy)
{
    album_testing::Album album;
    installResizer(album,
                   std::string("case \"$2\" in\n")
                       // Every output failed for the same reason: said once.
                       + "*P01.jpg) for o in 1 2 3; do echo 'brunsk: espace de couleurs non pris en charge "
                         "(CMYK)' >&2; done; exit 1;;\n"
                       + "*P02.jpg) exit 1;;\n"
                       + "*P03.jpg) kill -9 $$;;\n"
                       // Its output paths are read back as the album's.
                       + "*P04.jpg) echo 'Failed to resize'; echo \"brunsk: impossible d'écrire « $3 » : "
                         "plus de place sur le disque\" >&2; exit 1;;\n"
                       // Says it succeeded, but one picture is not there.
                       + "*P05.jpg) cp \"$2\" \"$3\"; cp \"$2\" \"$5\"; exit 0;;\n"
                       // Its reason first, then more than the run keeps.
                       + "*P06.jpg) echo 'brunsk: trop de bruit' >&2; yes xxxxxxxxxxxxxxx | head -c 100000 >&2; "
                         "exit 1;;\n"
                       + "esac\n" + kCopyingResizer);
    album.settings.pageFormat = PageFormat::both;
    album.addNumberedPhotos(7);
    SleepingHost host;
    host.title = "titre";
    const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments);
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::incomplete);
    EXPECT_EQ(outcome.problems,
              (std::vector<std::string>{
                  "P01.jpg : espace de couleurs non pris en charge (CMYK)",
                  "P02.jpg : échec de la réduction (statut 1)",
                  "P03.jpg : échec de la réduction (arrêtée par un signal)",
                  "P04.jpg : impossible d'écrire « " + album.web + "mini/P04.JPG » : plus de place sur le disque",
                  "P05.jpg : image manquante (jpeg/P05.JPG)",
                  "P06.jpg : trop de bruit",
              }));
    EXPECT_TRUE(fs::exists(album.web + "jpeg/P07.JPG"));
    EXPECT_TRUE(fs::exists(album.web + "index.html"));
}

// The album's sub-folders are swapped for links to a folder outside once the first job is
// on its way: pages and pictures still go where the run opened them, nothing goes outside,
// and the run says the folders were moved.
TEST(RunMachinery, SubFoldersSwappedForLinksMidRunReceiveNothing)
{
    album_testing::Album album;
    installResizer(album, kCopyingResizer);
    album.settings.pageFormat = PageFormat::both;
    album.addNumberedPhotos(4);
    const std::string outside = album.dir.file("dehors");
    fs::create_directories(outside);
    SleepingHost host;
    host.title = "titre";
    bool swapped = false;
    host.onRefresh = [&](AlbumSettings&) {
        // Once the first launch has made the folders.
        if (swapped || !fs::exists(album.web + "minia"))
            return;
        swapped = true;
        for (const char* sub : {"mini", "minia", "jpeg"}) {
            fs::rename(album.web + sub, album.web + sub + ".ancien");
            fs::create_directory_symlink(outside, album.web + sub);
        }
    };
    RunSetup setup;
    setup.maxJobs = 1;
    const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments, setup);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::incomplete) << outcome.error;
    ASSERT_EQ(outcome.problems.size(), 3u);
    for (const std::string& problem : outcome.problems)
        EXPECT_TRUE(contains(problem, "a été déplacé ou remplacé pendant la création")) << problem;
    for (const char* file :
         {"mini.ancien/P04.JPG", "minia.ancien/P04.JPG", "jpeg.ancien/P04.JPG", "jpeg.ancien/P04.html"})
        EXPECT_TRUE(fs::exists(album.web + file)) << file;
}

// The record notes each picture as the run's own folders hold it, and the run writes and
// names the web folder it opened, whatever its paths lead to meanwhile.
struct Swap {
    const char* what;
    // Run by the first run's resizer once it has made its copies ($W: the web folder as
    // given, $D: the test's folder).
    const char* afterCopies;
    const char* web; // the web folder given, under $D
};

// clang-format off
const Swap kSwaps[] = {
    // A foreign file takes each picture's place in a folder put where the album's was.
    {"pictures' folders swapped for others holding foreign files",
     "cd \"$W\" && for f in mini jpeg; do mv $f $f.vraie && mkdir $f && for x in $f.vraie/*.JPG; do "
     "printf etranger > $f/${x##*/}; done; done", "web"},
    // The web folder given as a link, retargeted once the run is under way.
    {"web folder given as a link, retargeted mid-run",
     "ln -sfn \"$D/autre\" \"$D/lien\"", "lien"},
};
// clang-format on

TEST(RunMachinery, RecordAndNamesFollowTheFoldersTheRunOpened)
{
    for (const Swap& swap : kSwaps) {
        SCOPED_TRACE(swap.what);
        album_testing::Album album;
        album.addNumberedPhotos(2);
        album.settings.pageFormat = PageFormat::noFrames;
        const std::string d = album.dir.path();
        fs::create_directories(d + "/premier");
        fs::create_directories(d + "/autre");
        fs::create_directory_symlink(d + "/premier", d + "/lien");
        album.settings.webFolder = d + "/" + swap.web + "/";
        installResizer(album,
                       std::string(kCopyingResizer) + "[ -e \"" + d + "/fait\" ] && exit 0\ntouch \"" + d
                           + "/fait\"\nW=\"" + album.settings.webFolder + "\" D=\"" + d + "\"\n" + swap.afterCopies
                           + "\n");
        SleepingHost host;
        host.title = "titre";
        RunSetup setup;
        setup.maxJobs = 1;
        const RunOutcome first = makeAlbum(album.settings, host, album.fragments, setup);
        // The run names the folder it wrote, and nothing of it went anywhere else.
        const std::string wrote = swap.web == std::string("lien") ? d + "/premier/" : d + "/web/";
        EXPECT_EQ(first.entryPage, wrote + "page00.html");
        EXPECT_TRUE(fs::is_empty(d + "/autre"));
        EXPECT_TRUE(fs::exists(wrote + generator::kPictureRecordFile));

        // The next run into the same path remakes what is not what the record saw.
        installResizer(album, kCopyingResizer);
        const RunOutcome rerun = makeAlbum(album.settings, host, album.fragments, setup);
        const bool linkMoved = swap.web == std::string("lien");
        EXPECT_EQ(rerun.upToDatePictures, 0) << "a file the run never made called up to date";
        if (!linkMoved) {
            for (const char* picture : {"mini/P01.JPG", "jpeg/P02.JPG"})
                EXPECT_NE(album_checks::readBytes(album.settings.webFolder + picture), "etranger") << picture;
        }
    }
}

} // namespace
