/*
 * Helpers the run's writers call at each launch place and page. Each checks for a stop request
 * first, so a stop throws RunStopped before the next launch or page.
 */
#include "generator/run/run_context.h"

#include "generator/jobs/job_sink.h"
#include "generator/jobs/pacing.h"
#include "generator/run/album_plan.h"
#include "generator/run/run_host.h"
#include "generator/web/page_file.h"

namespace generator {

void stopIfRequested(const RunHost& host)
{
    if (host.stopRequested())
        throw RunStopped{};
}

namespace {

void launchCopyAndPace(RunContext& run, LaunchPlace place, const ResizeJob& job, std::size_t copy)
{
    stopIfRequested(run.host);
    run.launcher.launchPicture(job, copy);
    countLaunchedJob(run.counters, run.host);
    // The launch is counted on the gauge first, then the pause is set by the place and the source
    // photo's file size.
    run.pacing.pauseAfterLaunch(run.host, pauseUnits(place, sourceFileSize(job.photo)));
}

} // namespace

void launchAndPace(RunContext& run, LaunchPlace place, std::size_t photo)
{
    const ResizeJob& job = run.plan.photos[photo].job;
    // Only the copy bound for this place's subfolder is launched; launchWholeJobAndPace passes
    // kEveryCopy instead.
    launchCopyAndPace(run, place, job, copyInFolder(job, launchPlace(place).subFolder));
}

void launchWholeJobAndPace(RunContext& run, std::size_t photo)
{
    launchCopyAndPace(run, LaunchPlace::photoPages, run.plan.photos[photo].job, kEveryCopy);
}

void launchAtPlace(RunContext& run, LaunchPlace place, std::size_t photo, const std::string& status, int yields)
{
    // The status ends with the photo's adjusted name.
    run.host.setStatus(status + run.plan.photos[photo].adjusted);
    launchAndPace(run, place, photo);
    for (int i = 0; i < yields; ++i)
        run.host.yield();
}

void writeAlbumPage(RunContext& run, const std::string& path, const std::string& text)
{
    stopIfRequested(run.host);
    writePage(run.folders, path, text);
}

} // namespace generator
