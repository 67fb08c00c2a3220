#include "generator/run/launch_chain.h"

#include "common/program_names.h"
#include "generator/run/picture_check.h"
#include "generator/run/run_host.h"
#include "generator/run/run_machinery.h"

namespace generator {

// From the page to the process, a job is: grouped by photo (or kept one per picture),
// dropped when its photo cannot be read now, stripped of the copies the record shows up
// to date, given its folders as descriptors, given its time limit, then turned into the
// resizer's arguments for the pool (or for a stand-in, whose job has ended on return).
// Members are built from the process back to the page, each handing on to the one before.
LaunchChain::LaunchChain(const Parts& parts, PhotoGrouping::Mode mode)
    : parts_(parts)
    , processes_(processTarget(), parts.settings.programFolder + common::kResizerProgram)
    , timeLimit_(processes_, parts.setup.jobTimeScale)
    , folderBinding_(timeLimit_, parts.folders)
    , recorded_(
          folderBinding_, parts.settings.webFolder, parts.setup.remakeAll,
          [this](const ResizeJob& upToDate) {
              parts_.pictures.checkCopies(upToDate);
              parts_.counts.upToDate += static_cast<int>(upToDate.copies.size());
              finished(upToDate.copies.size());
          },
          [this](const std::string& notice) { parts_.host.setStatus(notice); }, &parts.folders)
    , stillThere_(recorded_,
                  [this](const ResizeJob& job, const std::string& reason) {
                      parts_.pictures.photoFailed(job, reason);
                      finished(job.copies.size());
                  })
    , grouping_(stillThere_, mode)
{
}

ProcessLauncher& LaunchChain::processTarget()
{
    if (!parts_.setup.standIn)
        return parts_.processes;
    standIn_.emplace(*parts_.setup.standIn, [this](const SpawnLauncher::Job& process) { processEnded(process); });
    return *standIn_;
}

void LaunchChain::processEnded(const SpawnLauncher::Job& process)
{
    const std::optional<ResizeJob> job = processes_.ended(process);
    if (!job)
        return;
    recorded_.jobEnded(*job, process.exitStatus == 0);
    parts_.pictures.jobEnded(*job, process);
    finished(job->copies.size());
}

void LaunchChain::finished(std::size_t pictures)
{
    parts_.counts.finished += static_cast<int>(pictures);
    parts_.host.setFinished(parts_.counts.finished, parts_.counts.total);
}

} // namespace generator
