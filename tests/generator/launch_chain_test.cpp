// Each step of the launch chain alone, with a sink that records what it is handed on.
#include "generator/jobs/folder_binding.h"
#include "generator/jobs/job_failure.h"
#include "generator/jobs/photo_grouping.h"
#include "generator/jobs/photo_still_there.h"
#include "generator/jobs/recorded_jobs.h"
#include "generator/jobs/resizer_processes.h"
#include "generator/jobs/time_limit.h"
#include "generator/web/album_folders.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace generator;
namespace fs = std::filesystem;

namespace {

// Keeps every job handed to launch, in order, so each test can check exactly what a step passed
// on.
class RecordingSink : public JobSink {
public:
    std::vector<ResizeJob> jobs;
    void launch(const ResizeJob& job) override { jobs.push_back(job); }

    // Gives one inner list per launched job, holding that job's copy folders in order; a whole
    // threeCopies job gives {{"mini", "minia", "jpeg"}}.
    std::vector<std::vector<std::string>> folders() const
    {
        std::vector<std::vector<std::string>> all;
        for (const ResizeJob& job : jobs) {
            all.emplace_back();
            for (const ResizeCopy& copy : job.copies)
                all.back().push_back(copy.folder);
        }
        return all;
    }
};

// Every test starts from this job, whose places 0, 1 and 2 are the copies in the mini, minia and
// jpeg folders, all named A.JPG.
ResizeJob threeCopies(const std::string& photo = "photos/a.jpg", const std::string& album = "web/")
{
    return {photo, album, {{160, "mini", "A.JPG"}, {120, "minia", "A.JPG"}, {640, "jpeg", "A.JPG"}}};
}

// Really written, not a hole: the time limit counts stored bytes only.
void writeBytes(const std::string& path, std::uintmax_t bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the caller goes on.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// onePerPhoto launches the whole job only when place 0 is asked; onePerPicture launches one
// single-copy job for each place the job has; kEveryCopy launches the whole job in either mode.
TEST(PhotoGrouping, WholeJobAtTheFirstPlaceOrOneLaunchAPicture)
{
    using Mode = PhotoGrouping::Mode;
    using Folders = std::vector<std::vector<std::string>>;
    struct Case {
        Mode mode;
        std::vector<std::size_t> places; // the copies asked, in order
        Folders launched;
    };
    const Folders whole = {{"mini", "minia", "jpeg"}};
    // clang-format off
    const Case cases[] = {
        {Mode::onePerPhoto, {0, 1, 2}, whole},
        {Mode::onePerPhoto, {1, 2}, {}}, // only the first place starts the job
        {Mode::onePerPicture, {0, 1, 2}, {{"mini"}, {"minia"}, {"jpeg"}}},
        {Mode::onePerPicture, {2, 7}, {{"jpeg"}}}, // a copy the job does not have starts nothing
        {Mode::onePerPicture, {kEveryCopy}, whole},
        {Mode::onePerPhoto, {kEveryCopy}, whole},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh sink and grouping for each case keep the launches of one case out of the next.
        RecordingSink sink;
        PhotoGrouping grouping(sink, c.mode);
        for (const std::size_t copy : c.places)
            grouping.launchPicture(threeCopies(), copy);
        EXPECT_EQ(sink.folders(), c.launched);
    }
}

TEST(PhotoStillThere, APhotoThatCannotBeReadNowIsOneFailureNotALaunch)
{
    fixtures::TempDir dir;
    // The four photos cover four kinds of path: a regular file, a named pipe, a directory, and
    // partie.jpg, which is never created.
    writeBytes(dir.file("ici.jpg"), 10);
    // The named-pipe case needs this pipe, so the test stops if it cannot be made.
    ASSERT_EQ(::mkfifo(dir.file("tube.jpg").c_str(), 0600), 0);
    fs::create_directory(dir.file("dossier.jpg"));
    struct Case {
        const char* photo;
        const char* reason; // empty: launched
    };
    const Case cases[] = {
        {"ici.jpg", ""},
        {"partie.jpg", "photo disparue pendant la création"},
        {"tube.jpg", "n'est plus un fichier ordinaire (c'est maintenant un tube nommé)"},
        {"dossier.jpg", "n'est plus un fichier ordinaire (c'est maintenant un dossier)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        RecordingSink sink;
        std::vector<std::string> reasons;
        // The failure callback receives the whole job with its three copies, together with the
        // reason.
        PhotoStillThere stage(sink, [&](const ResizeJob& job, const std::string& reason) {
            EXPECT_EQ(job.copies.size(), 3u);
            reasons.push_back(reason);
        });
        stage.launch(threeCopies(dir.file(c.photo)));
        // An empty reason means one launch and no failure; any other reason means no launch and
        // exactly that one reason.
        EXPECT_EQ(sink.jobs.size(), std::string(c.reason).empty() ? 1u : 0u);
        EXPECT_EQ(reasons,
                  std::string(c.reason).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reason});
    }
}

// A second run skips what the first made and recorded, and makes what changed since.
TEST(RecordedJobs, UpToDateCopiesAreLeftOutAndTheRestGoOn)
{
    fixtures::TempDir dir;
    const std::string web = dir.path() + "/web/";
    for (const char* sub : {"mini", "minia", "jpeg"})
        fs::create_directories(web + sub);
    writeBytes(dir.file("a.jpg"), 100);
    const ResizeJob job = threeCopies(dir.file("a.jpg"), web);
    // Each run launches the job through a fresh RecordedJobs, writes 10 bytes for every launched
    // copy, reports the first copy as failed and the others as done, then saves; skipped keeps
    // growing across runs until it is cleared.
    const auto runOnce = [&](bool remakeAll, std::vector<std::string>& skipped) {
        RecordingSink sink;
        RecordedJobs recorded(
            sink, web, remakeAll,
            [&](const ResizeJob& upToDate) {
                for (const ResizeCopy& copy : upToDate.copies)
                    skipped.push_back(copy.folder);
            },
            [](const std::string&) {});
        recorded.launch(job);
        for (const ResizeJob& launched : sink.jobs) {
            for (const ResizeCopy& copy : launched.copies)
                writeBytes(copyPath(launched, copy), 10);
            // The first copy's process failed: it is not recorded.
            recorded.jobEnded(withCopies(launched, {launched.copies.front()}), false);
            // Only the copies that end with true are recorded, so a later run can skip them.
            recorded.jobEnded(withCopies(launched, {launched.copies.begin() + 1, launched.copies.end()}), true);
        }
        recorded.save();
        return sink.folders();
    };
    using Folders = std::vector<std::vector<std::string>>;
    std::vector<std::string> skipped;
    // First run: nothing is recorded yet, so all three copies launch, and only minia and jpeg get
    // recorded.
    EXPECT_EQ(runOnce(false, skipped), (Folders{{"mini", "minia", "jpeg"}}));
    EXPECT_TRUE(skipped.empty());
    // Second run: mini failed last time, so it launches again, and the two recorded copies are
    // skipped.
    EXPECT_EQ(runOnce(false, skipped), (Folders{{"mini"}}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"minia", "jpeg"}));
    skipped.clear();
    // With its output deleted, the jpeg copy no longer counts as up to date even though it is
    // recorded, so the third run remakes it together with mini.
    fs::remove(web + "jpeg/A.JPG");
    EXPECT_EQ(runOnce(false, skipped), (Folders{{"mini", "jpeg"}}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"minia"}));
    skipped.clear();
    // remakeAll ignores the records, so every copy launches and none is skipped.
    EXPECT_EQ(runOnce(true, skipped), (Folders{{"mini", "minia", "jpeg"}}));
    EXPECT_TRUE(skipped.empty());
}

TEST(FolderBinding, EachOutputFolderOnceAsADescriptor)
{
    fixtures::TempDir dir;
    const std::string web = dir.path() + "/web/";
    AlbumFolders folders(web);
    RecordingSink sink;
    ResizeJob job = threeCopies("a.jpg", web);
    // A fourth copy in the mini folder again shows that one folder shared by two copies gets a
    // single descriptor.
    job.copies.push_back({80, "mini", "A2.JPG"});

    // The same job goes through once unbound (false) and once bound (true).
    FolderBinding(sink, folders, false).launch(job);
    FolderBinding(sink, folders, true).launch(job);
    ASSERT_EQ(sink.jobs.size(), 2u);
    // Without /proc: the plain paths, and no folder made.
    EXPECT_TRUE(sink.jobs[0].childFolders.empty());
    EXPECT_EQ(sink.jobs[0].copies[0].childFolder, -1);
    const ResizeJob& bound = sink.jobs[1];
    ASSERT_EQ(bound.childFolders.size(), 3u);
    EXPECT_EQ(bound.childFolders[0].fd, folders.folder("mini"));
    EXPECT_EQ(bound.childFolders[2].shownAs, web + "jpeg/");
    std::vector<int> indexes;
    for (const ResizeCopy& copy : bound.copies)
        indexes.push_back(copy.childFolder);
    // The fourth copy reuses index 0, the entry for mini, so three folders serve four copies.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 0}));
    // minia did not exist before; the bound launch created it.
    EXPECT_TRUE(fs::is_directory(web + "minia"));
}

TEST(TimeLimit, TenSecondsPlusOneForEvery100kBStoredScaled)
{
    fixtures::TempDir dir;
    writeBytes(dir.file("a.jpg"), 2'000'000);
    // A few bytes of real data, then a hole of 4 GiB: nothing stored earns nothing.
    writeBytes(dir.file("creuse.jpg"), 1000);
    fs::resize_file(dir.file("creuse.jpg"), std::uintmax_t(4) << 30);
    using std::chrono::milliseconds;
    // Base case: 10 s for an empty photo.
    EXPECT_EQ(resizerTimeLimit(0), milliseconds(10'000));
    // 2,000,000 bytes is 20 lots of 100 kB, so 10 s + 20 s = 30 s.
    EXPECT_EQ(resizerTimeLimit(2'000'000), milliseconds(30'000));
    // Minutes, whatever the photo.
    EXPECT_EQ(resizerTimeLimit(std::uintmax_t(1) << 40), milliseconds(600'000));
    RecordingSink sink;
    // The second factor scales the limit: 0.5 turns 30 s into 15 s.
    TimeLimit(sink, 1.0).launch(threeCopies(dir.file("a.jpg")));
    TimeLimit(sink, 0.5).launch(threeCopies(dir.file("a.jpg")));
    // A photo that is missing is still passed on, with the base 10 s.
    TimeLimit(sink, 1.0).launch(threeCopies(dir.file("disparue.jpg")));
    TimeLimit(sink, 1.0).launch(threeCopies(dir.file("creuse.jpg")));
    ASSERT_EQ(sink.jobs.size(), 4u);
    EXPECT_EQ(sink.jobs[0].timeLimit, milliseconds(30'000));
    EXPECT_EQ(sink.jobs[1].timeLimit, milliseconds(15'000));
    EXPECT_EQ(sink.jobs[2].timeLimit, milliseconds(10'000));
    // The sparse file's stored blocks may exceed the 1000 bytes written, so up to 10 kB stored
    // (10.1 s) is accepted rather than an exact value.
    EXPECT_LE(sink.jobs[3].timeLimit, milliseconds(10'100));
}

// The process is started from the job's argument vector and its end names the very job,
// whatever else ends meanwhile.
TEST(ResizerProcesses, AnEndedProcessGivesBackItsJob)
{
    // Records each launch request in place of starting a process, so its argument vector, time
    // limit and tag can be inspected.
    class Requests : public ProcessLauncher {
    public:
        std::vector<LaunchRequest> seen;
        void launch(const LaunchRequest& request) override { seen.push_back(request); }
    } processes;
    ResizerProcesses stage(processes, "prog/brunsk");
    ResizeJob a = threeCopies("a.jpg");
    ResizeJob b = threeCopies("b.jpg");
    a.timeLimit = std::chrono::milliseconds(1234);
    stage.launch(a);
    stage.launch(b);
    ASSERT_EQ(processes.seen.size(), 2u);
    EXPECT_EQ(processes.seen[0].timeLimit, a.timeLimit);
    // Argument 1 carries the photo path of the job.
    EXPECT_EQ(processes.seen[1].arguments[1], "b.jpg");
    // Ending b before a checks that the tag, not the launch order, picks the job returned.
    SpawnLauncher::Job ended;
    ended.tag = processes.seen[1].tag;
    EXPECT_EQ(stage.ended(ended).value().photo, "b.jpg");
    // A tag gives its job back only once; a second end, like an unknown tag, gives nothing.
    EXPECT_FALSE(stage.ended(ended)); // once
    ended.tag = 999;
    EXPECT_FALSE(stage.ended(ended));
    ended.tag = processes.seen[0].tag;
    EXPECT_EQ(stage.ended(ended).value().photo, "a.jpg");
}

// Error lines starting with "brunsk:" are trimmed of blanks and carriage returns, repeats are
// dropped, and the rest are joined with " ; "; an empty brunsk line is ignored, leaving the
// exit-status text or the signal text; a timeout wins over any reason; and the result is cut to
// 300 characters.
TEST(JobFailure, BrunsksOwnReasonElseWhatTheRunSaw)
{
    struct Case {
        bool timedOut;
        int status;
        std::string errorText;
        std::string failure;
    };
    const std::string longReason(400, 'e');
    // clang-format off
    const Case cases[] = {
        {false, 1, "brunsk: plus de place sur le disque\n", "plus de place sur le disque"},
        {false, 1, "bruit\nbrunsk:   deux  \r\nbrunsk: deux\nbrunsk: trois", "deux ; trois"},
        {false, 1, "brunsk: \nautre: chose\n", "échec de la réduction (statut 1)"},
        {false, -1, "", "échec de la réduction (arrêtée par un signal)"},
        {true, -1, "brunsk: plus de place sur le disque\n", "réduction arrêtée, trop longue"},
        {false, 2, "brunsk: " + longReason, std::string(300, 'e')},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorText);
        SpawnLauncher::Job job;
        job.timedOut = c.timedOut;
        job.exitStatus = c.status;
        job.errorText = c.errorText;
        EXPECT_EQ(jobFailure(job), c.failure);
    }
}

} // namespace
