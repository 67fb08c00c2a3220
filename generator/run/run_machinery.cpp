#include "generator/run/run_machinery.h"

#include "generator/album/album_format.h"
#include "generator/album/album_layout.h"
#include "generator/jobs/job_pool.h"
#include "generator/jobs/jobs_keep_busy.h"
#include "generator/jobs/pacing.h"
#include "generator/run/album_plan.h"
#include "generator/run/generation_run.h"
#include "generator/run/launch_chain.h"
#include "generator/run/picture_check.h"
#include "generator/run/run_host.h"
#include "generator/web/album_folders.h"
#include "generator/web/web_folder_lock.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace generator {

namespace {

// In the folder the run really wrote, whatever its path leads to now.
std::string entryPageOf(const AlbumSettings& settings, const AlbumFolders& folders)
{
    if (!folders.openedFolder().empty())
        return folders.openedFolder() + albumFormat(settings.pageFormat).entryPage;
    const std::string entry = settings.webFolder + albumFormat(settings.pageFormat).entryPage;
    std::error_code error;
    const std::filesystem::path page = std::filesystem::absolute(entry, error);
    return error ? entry : page.string();
}

// The last checks once every job has ended: the background picture, the folders moved
// during the run; then the problems and how the run ended.
void finishOutcome(RunOutcome& outcome, const AlbumSettings& settings, AlbumFolders& folders, PictureCheck& pictures)
{
    if (outcome.ending == RunOutcome::Ending::complete && settings.backgroundMode == BackgroundMode::image)
        pictures.checkAlbumFile(kBackgroundFile);
    for (const std::string& moved : folders.movedFolders())
        pictures.albumProblem("le sous-dossier « " + moved
                              + " » a été déplacé ou remplacé pendant la création : ses images ne sont pas là où "
                                "les pages les cherchent");
    outcome.checkedPictures = pictures.checked();
    outcome.problems = pictures.takeProblems();
    if (outcome.ending == RunOutcome::Ending::complete && !outcome.problems.empty())
        outcome.ending = RunOutcome::Ending::incomplete;
    outcome.entryPage = entryPageOf(settings, folders);
}

} // namespace

RunOutcome makeAlbum(AlbumSettings& settings, RunHost& host, const PageFragments& fragments, const RunSetup& setup)
{
    // Taken by the run before it writes; outlives everything below, jobs and record.
    WebFolderLock webFolderLock;
    SpawnLauncher spawner(setup.jobOutput);
    spawner.lockForJobs = [&webFolderLock] { return webFolderLock.descriptor(); };
    const bool clock = setup.pacing == Pacing::clock;
    const int slots = clock ? 0 : (setup.maxJobs > 0 ? setup.maxJobs : processorCount());
    JobsKeepBusy runHost(host);
    JobPool pool(spawner, runHost, slots);
    ClockPacing clockPacing(setup.clockRate ? *setup.clockRate : proc1(),
                            [&](ClockPacing::Clock::time_point until) { pool.idleUntil(until); });
    NoPausePacing noPause;
    LaunchPacing& pacing = clock ? static_cast<LaunchPacing&>(clockPacing) : noPause;

    AlbumFolders folders(settings.webFolder);
    PictureCheck pictures(settings, folders);
    // The count is known once the album is planned (the modern album's pictures depend on
    // its photos' sizes).
    FinishedPictures counts;
    counts.total = 1;
    // Paced by the clock, every picture keeps a launch of its own (a format whose jobs are
    // whole asks for every copy at once, whatever the pacing).
    const auto grouping = clock ? PhotoGrouping::Mode::onePerPicture : PhotoGrouping::Mode::onePerPhoto;
    LaunchChain chain({settings, setup, runHost, folders, pool, pictures, counts}, grouping);
    spawner.onJobEnded = [&](const SpawnLauncher::Job& process) { chain.processEnded(process); };

    RunOutcome outcome;
    WalkReport walk;
    std::vector<std::uint64_t> plannedPaths; // every path the plan writes, once planned
    bool wasPlanned = false;
    try {
        RunTools tools{fragments, chain.head(), pacing, &webFolderLock, &folders, &walk};
        tools.planned = [&](const AlbumPlan& plan) {
            const std::vector<std::string> files = plannedFiles(plan);
            // The format's own folders are made even when no picture goes in them.
            std::vector<std::string> folderList = plannedFolders(files);
            for (const char* folder : albumFormat(settings.pageFormat).folders)
                folderList.emplace_back(folder);
            plannedPaths = pathHashes(files, folderList);
            wasPlanned = true;
        };
        albumFormat(settings.pageFormat).run(settings, runHost, tools, [&](int planned) {
            counts.total = std::max(planned, 1);
        });
        if (host.stopRequested())
            outcome.ending = RunOutcome::Ending::stopped;
    } catch (const RunCancelled&) {
        outcome.ending = RunOutcome::Ending::cancelled;
    } catch (const std::exception& error) {
        // The status line told it already; the jobs launched still end before the run does.
        outcome.ending = RunOutcome::Ending::failed;
        outcome.error = error.what();
    }
    pool.waitForAll();
    if (host.stopRequested())
        outcome.ending = RunOutcome::Ending::stopped;
    // Only a run that walked its whole plan knows what the album no longer holds.
    outcome.removed = chain.save(plannedPaths, wasPlanned && outcome.ending == RunOutcome::Ending::complete);
    outcome.upToDatePictures = counts.upToDate;
    for (const std::string& problem : walk.problems)
        pictures.albumProblem(problem);
    outcome.leftOut = walk.leftOut;
    outcome.leftOutNames = walk.leftOutNames;
    finishOutcome(outcome, settings, folders, pictures);
    // Every job has ended and the record is saved: the next run may start while this
    // one's end is shown (a message box may stay open).
    webFolderLock.release();
    host.setBusy(false);
    host.runEnded(outcome);
    return outcome;
}

} // namespace generator
