// Runs with real processes: each job has a time limit, a run that stops ends its jobs,
// and none is ever left behind; a photo that turns into a FIFO cannot hang the run.
#include "album_fixture.h"
#include "album_checks.h"
#include "process.h"
#include "run_machinery.h"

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

// A recording host that really sleeps while the run waits for its jobs.
class SleepingHost : public testing_host::RecordingHost {
public:
    void waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout) override
    {
        RecordingHost::waitForEvents(wakeFds, timeout);
        std::vector<pollfd> fds;
        for (const int fd : wakeFds)
            fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
    }
};

// A resizer that notes its pid in the album's folder, then never ends by itself.
void installHangingResizer(const album_testing::Album& album)
{
    const std::string script = album.program + "brunsk";
    std::ofstream(script) << "#!/bin/sh\necho $$ > \"" << album.dir.path() << "/pid.$$\"\nexec sleep 60\n";
    fs::permissions(script, fs::perms::owner_all);
}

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

bool stillRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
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
    ASSERT_EQ(outcome.problems.size(), 3u); // the photo's one job ended, its two pictures missing
    EXPECT_TRUE(contains(outcome.problems[0], "réduction arrêtée, trop longue : ")) << outcome.problems[0];
    for (const pid_t pid : notedPids(album))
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

TEST(RunMachinery, PhotoTurnedIntoAFifoCannotHangTheRun)
{
    album_testing::Album album;
    album.settings.programFolder = fs::path(fixtures::builtProgram("brunsk")).parent_path().string() + "/";
    album.addNumberedPhotos(2);
    // Listed as a photo, then replaced before the run reads it.
    fs::remove(album.photos + "P02.jpg");
    ASSERT_EQ(::mkfifo((album.photos + "P02.jpg").c_str(), 0600), 0);
    SleepingHost host;
    host.title = "titre";
    const auto start = Clock::now();
    const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments);
    // The resizer refuses the FIFO at once; the job time limit (10 s) is not what ends it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::failed);
    EXPECT_TRUE(contains(outcome.error, "P02.jpg")) << outcome.error;
    EXPECT_FALSE(contains(outcome.error, "supported")) << outcome.error; // French, not the system's English
}

} // namespace
