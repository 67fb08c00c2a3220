// One run per web folder: a second run waits, says so and may be stopped while it waits;
// the lock covers everything a run writes, jobs and record included, and nothing before
// the run's first write; the record is read only once the lock is held.
#include "album_checks.h"
#include "album_fixture.h"
#include "common/atomic_file.h"
#include "generator/album/generation_error.h"
#include "generator/run/run_machinery.h"
#include "generator/web/picture_record.h"
#include "generator/web/web_folder_lock.h"
#include "tests/support/resizer_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace generator;
using album_checks::contains;
using album_checks::readBytes;
namespace fs = std::filesystem;

namespace {

using testing_host::SleepingHost;

// Stands in for the resizer: each output gets the photo's bytes at once.
class CopyingResizer : public ProcessLauncher {
public:
    void launch(const LaunchRequest& request) override
    {
        for (const std::string& output : fixtures::resizerOutputs(request.arguments))
            fs::copy_file(request.arguments.at(1), output, fs::copy_options::overwrite_existing);
    }
};

int count(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// This process's descriptors open on the file.
std::vector<int> descriptorsOn(const std::string& path)
{
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::equivalent(fs::read_symlink(entry.path(), error), path, error))
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

TEST(WebFolderLock, SecondRunWaitsSayingSoOnceAndGoesOnWhenTheFirstLetsGo)
{
    fixtures::TempDir dir;
    const std::string web = dir.file("web/"); // made by the first
    testing_host::RecordingHost first;
    WebFolderLock held;
    held.acquire(web, first);
    EXPECT_TRUE(first.statuses.empty());
    EXPECT_EQ(first.eventWaits, 0);
    // Passed on to the run's jobs only, by the launcher itself.
    const std::vector<int> descriptors = descriptorsOn(web + kWebFolderLockFile);
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_TRUE(::fcntl(descriptors[0], F_GETFD) & FD_CLOEXEC);

    testing_host::RecordingHost second;
    second.onWaitForEvents = [&] {
        if (second.eventWaits == 3)
            held.release();
    };
    WebFolderLock waiting;
    waiting.acquire(web, second);
    EXPECT_TRUE(waiting.held());
    EXPECT_EQ(second.eventWaits, 3);
    EXPECT_EQ(second.statuses, std::vector<std::string>{kWebFolderBusyStatus});

    // Now the first one waits in turn.
    testing_host::RecordingHost third;
    third.stop = [&] { return third.eventWaits == 2; };
    WebFolderLock late;
    EXPECT_THROW(late.acquire(web, third), RunStopped);
    EXPECT_FALSE(late.held());
    EXPECT_EQ(third.statuses, std::vector<std::string>{kWebFolderBusyStatus});
}

TEST(WebFolderLock, StopWhileWaitingEndsTheRunAsStoppedHavingWrittenNothing)
{
    album_testing::Album album;
    album.addNumberedPhotos(3);
    album.settings.pageFormat = PageFormat::both;
    std::ofstream(album.web + "index.html") << "l'album de l'autre";
    WebFolderLock other;
    other.acquire(album.web, album.host);
    const std::vector<std::string> before = album.files();

    album.host.stop = [&] { return album.host.eventWaits == 5; };
    RunSetup setup;
    setup.standIn = &album.launcher;
    const RunOutcome outcome = makeAlbum(album.settings, album.host, album.fragments, setup);
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::stopped);
    EXPECT_EQ(album.host.eventWaits, 5);
    EXPECT_EQ(count(album.host.statuses, kWebFolderBusyStatus), 1);
    EXPECT_EQ(album.host.statuses.back(), kRunStoppedStatus);
    EXPECT_TRUE(album.launcher.launches.empty());
    EXPECT_EQ(album.files(), before);
    EXPECT_EQ(album.page("index.html"), "l'album de l'autre");
    EXPECT_EQ(album.host.busy.back(), false);
}

TEST(WebFolderLock, RunRefusedOrStoppedBeforeItsFirstWriteLeavesNoTrace)
{
    struct Row {
        const char* name;
        int photos;
        bool stopAtTitle;
    };
    for (const Row& row : {Row{"no photo", 0, false}, Row{"stopped at the title", 2, true}}) {
        SCOPED_TRACE(row.name);
        album_testing::Album album;
        fs::remove(album.web);
        album.addNumberedPhotos(row.photos);
        album.host.stop = [&] { return row.stopAtTitle && count(album.host.events, "title") > 0; };
        RunSetup setup;
        setup.standIn = &album.launcher;
        const RunOutcome outcome = makeAlbum(album.settings, album.host, album.fragments, setup);
        EXPECT_NE(outcome.ending, RunOutcome::Ending::complete);
        EXPECT_FALSE(fs::exists(album.web)) << "not even the web folder or its lock file";
        EXPECT_EQ(count(album.host.statuses, kWebFolderBusyStatus), 0);
    }
}

TEST(WebFolderLock, SomethingElseInTheLockFilesPlaceIsRefusedWithoutBlocking)
{
    // clang-format off
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> places = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"folder", [](const std::string& path) { fs::create_directory(path); }},
        {"link", [](const std::string& path) { fs::create_symlink(path + "-cible", path); }},
    };
    // clang-format on
    for (const auto& [name, make] : places) {
        SCOPED_TRACE(name);
        album_testing::Album album;
        album.addNumberedPhotos(2);
        make(album.web + kWebFolderLockFile);
        RunSetup setup;
        setup.standIn = &album.launcher;
        const RunOutcome outcome = makeAlbum(album.settings, album.host, album.fragments, setup);
        EXPECT_EQ(outcome.ending, RunOutcome::Ending::failed);
        EXPECT_TRUE(contains(outcome.error, "n'est pas un fichier ordinaire")) << outcome.error;
        EXPECT_TRUE(album.launcher.launches.empty());
        EXPECT_FALSE(fs::exists(album.web + kWebFolderLockFile + "-cible"));
    }
}

// On the console: the waiting line, then Ctrl+C ends the wait as it ends a run, saying
// that nothing was written.
TEST(WebFolderLock, ConsoleRunSaysItWaitsAndCtrlCEndsTheWait)
{
    album_testing::Album album;
    album.addNumberedPhotos(2);
    testing_host::RecordingHost holder;
    WebFolderLock other;
    other.acquire(album.web, holder);
    const std::vector<std::string> before = album.files();

    const std::string program = fixtures::builtProgram("varnook");
    const std::vector<std::string> arguments = {program, "--photos", album.photos, "--web", album.web};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string out = album.dir.file("sortie");
    const std::string err = album.dir.file("erreurs");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!contains(readBytes(out), kWebFolderBusyStatus) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Still waiting a while later.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(readBytes(out), std::string(kWebFolderBusyStatus) + "\n" + kRunStoppedStatus + "\n");
    EXPECT_EQ(readBytes(err),
              "varnook : réalisation interrompue pendant l'attente de l'autre album : rien n'a été écrit\n");
    EXPECT_EQ(album.files(), before);
}

// Only meaningful for an ordinary user (scripts/test-unprivileged): root writes anywhere.
TEST(WebFolderLock, UnwritableWebFolderIsNamedBeforeAnythingIsWritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    album_testing::Album album;
    album.addNumberedPhotos(2);
    fs::permissions(album.web, fs::perms::owner_read | fs::perms::owner_exec);
    RunSetup setup;
    setup.standIn = &album.launcher;
    const RunOutcome outcome = makeAlbum(album.settings, album.host, album.fragments, setup);
    fs::permissions(album.web, fs::perms::owner_all);
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::failed);
    EXPECT_EQ(outcome.error,
              "impossible de créer le fichier « " + album.web + kWebFolderLockFile
                  + " » dans le dossier de l'album : accès refusé");
    EXPECT_TRUE(album.files().empty());
}

// The jobs run under the lock and hold it too, so no job of a killed run can write once the
// next run has begun. The host hears the end only once the lock is free.
TEST(WebFolderLock, HeldWhileTheJobsRunAndByThemFreeOnceTheRunHasEnded)
{
    album_testing::Album album;
    album.addNumberedPhotos(2);
    const std::string script = album.program + "brunsk";
    const std::string lock = album.web + kWebFolderLockFile;
    std::ofstream(script) << "#!/bin/sh\n"
                          << "ls -l /proc/$$/fd > \"" << album.dir.path() << "/fds.$$\"\n"
                          << "if flock -n \"" << lock << "\" true; then echo libre; else echo pris; fi > \""
                          << album.dir.path() << "/verrou.$$\"\n"
                          << "in=$2; out=$3; shift 3; cp \"$in\" \"$out\"\n"
                          << "while [ $# -ge 2 ]; do cp \"$in\" \"$2\"; shift 2; done\n";
    fs::permissions(script, fs::perms::owner_all);

    class EndHost : public SleepingHost {
    public:
        std::string lock;
        bool freeAtEnd = false;
        void runEnded(const RunOutcome&) override
        {
            testing_host::RecordingHost probe;
            probe.stop = [] { return true; };
            WebFolderLock next;
            try {
                next.acquire(lock.substr(0, lock.size() - std::string(kWebFolderLockFile).size()), probe);
                freeAtEnd = true;
            } catch (const RunStopped&) {
            }
        }
    } host;
    host.title = "titre";
    host.lock = lock;
    const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments);
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::complete) << (outcome.problems.empty() ? "" : outcome.problems[0]);
    EXPECT_TRUE(host.freeAtEnd);

    int jobs = 0;
    for (const auto& entry : fs::directory_iterator(album.dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("fds.", 0) == 0) {
            ++jobs;
            EXPECT_TRUE(contains(readBytes(entry.path().string()), kWebFolderLockFile))
                << readBytes(entry.path().string());
        } else if (name.rfind("verrou.", 0) == 0) {
            EXPECT_EQ(readBytes(entry.path().string()), "pris\n");
        }
    }
    EXPECT_EQ(jobs, 2);
}

// A run that waited must not act on the record as it stood before its wait: the other run
// was rewriting it. Nor may it take the other run's temporary record for a stale one.
TEST(WebFolderLock, RecordIsReadAndStaleTemporariesClearedOnlyUnderTheLock)
{
    album_testing::Album album;
    album.addNumberedPhotos(3);
    album.settings.pageFormat = PageFormat::both;
    CopyingResizer resizer;
    RunSetup setup;
    setup.standIn = &resizer;
    ASSERT_EQ(makeAlbum(album.settings, album.host, album.fragments, setup).ending, RunOutcome::Ending::complete);
    ASSERT_EQ(makeAlbum(album.settings, album.host, album.fragments, setup).upToDatePictures, 9);

    // The other run holds the web folder, with its record half rewritten.
    WebFolderLock other;
    other.acquire(album.web, album.host);
    const std::string temporary = album.web + common::temporaryName();
    std::ofstream(temporary) << "varnook-images-2 2\n";
    // Its page and picture writers' temporaries, beside names that are none of ours.
    const std::vector<std::string> leftovers = {album.web + common::temporaryName(),
                                                album.web + "jpeg/" + common::temporaryName(),
                                                album.web + "mini/" + common::temporaryName()};
    const std::vector<std::string> others = {album.web + ".varnook.court", album.web + ".notes.txt.abcdef",
                                             album.web + "jpeg/.P01.JPG.Qw12E", album.web + "jpeg/P01.JPG.Qw12Er"};
    for (const std::string& path : leftovers)
        std::ofstream(path) << "x";
    for (const std::string& path : others)
        std::ofstream(path) << "x";
    const std::string folderOfOurShape = album.web + common::temporaryName();
    const std::string linkOfOurShape = album.web + "minia/" + common::temporaryName();
    fs::create_directory(folderOfOurShape);
    fs::create_symlink(album.web + ".notes.txt.abcdef", linkOfOurShape);
    testing_host::RecordingHost host;
    host.title = "titre";
    bool temporaryKeptWhileWaiting = true;
    host.onWaitForEvents = [&] {
        temporaryKeptWhileWaiting = temporaryKeptWhileWaiting && fs::exists(temporary);
        for (const std::string& path : leftovers)
            temporaryKeptWhileWaiting = temporaryKeptWhileWaiting && fs::exists(path);
        if (host.eventWaits == 2) {
            // The other run ends: its new record names none of these pictures.
            std::ofstream(album.web + kPictureRecordFile) << "varnook-images-2 2\n";
            other.release();
        }
    };
    const RunOutcome outcome = makeAlbum(album.settings, host, album.fragments, setup);
    EXPECT_EQ(host.eventWaits, 2);
    EXPECT_TRUE(temporaryKeptWhileWaiting);
    EXPECT_EQ(outcome.ending, RunOutcome::Ending::complete);
    EXPECT_EQ(outcome.upToDatePictures, 0);
    EXPECT_FALSE(fs::exists(temporary));
    for (const std::string& path : leftovers)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const std::string& path : others)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(folderOfOurShape));
    EXPECT_TRUE(fs::is_symlink(linkOfOurShape));
}

// A file of the person's is never removed, whatever its name: only regular files of our
// own temporary shape go, in the web folder and in every folder an album of either format
// writes, two levels down included. What earlier versions left under their looser shapes
// stays too: those names cannot be told from a person's.
TEST(WebFolderLock, OnlyOurOwnTemporariesGoInEveryFolderOfTheAlbum)
{
    std::string badCheck = common::temporaryName();
    badCheck.back() = badCheck.back() == 'a' ? 'b' : 'a';
    struct Row {
        std::string path;
        bool goes;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {".vacances.jpg.backup", false},       {"old/.IMG_0001.JPG.backup", false},
        {"old/.b.jpeg.a1B2c3", false},         {".varnook-images.mydata", false},
        {"jpeg/.P01.JPG.Qw12Er", false},       {"img/640/.AQUA.JPG.RMURey", false},
        {".varnook-images.a1B2c3", false},     {".varnook.Xy12Ab34", false},
        {badCheck, false},                     {"jpeg/" + badCheck.substr(0, 17), false},
        {"old/" + common::temporaryName(), false},
        {common::temporaryName(), true},       {"jpeg/" + common::temporaryName(), true},
        {"mini/" + common::temporaryName(), true},  {"minia/" + common::temporaryName(), true},
        {"photo/" + common::temporaryName(), true}, {"img/" + common::temporaryName(), true},
        {"img/240/" + common::temporaryName(), true}, {"img/640/" + common::temporaryName(), true},
        {"img/2560/" + common::temporaryName(), true},
    };
    // clang-format on
    album_testing::Album album; // a first run, into a folder that was no album
    album.addNumberedPhotos(2);
    album.settings.pageFormat = PageFormat::both;
    for (const Row& row : rows) {
        fs::create_directories(fs::path(album.web + row.path).parent_path());
        std::ofstream(album.web + row.path) << "à garder";
    }
    CopyingResizer resizer;
    RunSetup setup;
    setup.standIn = &resizer;
    ASSERT_EQ(makeAlbum(album.settings, album.host, album.fragments, setup).ending, RunOutcome::Ending::complete);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(fs::exists(album.web + row.path), !row.goes);
    }
}

} // namespace
