#include "generator/run/launch_chain.h"

#include "common/atomic_file.h"
#include "common/program_names.h"
#include "generator/album/album_format.h"
#include "generator/run/picture_check.h"
#include "generator/run/run_host.h"
#include "generator/run/run_machinery.h"
#include "generator/web/album_folders.h"
#include "generator/web/page_file.h"

#include <fcntl.h>
#include <unistd.h>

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
                      standInForCopies(job);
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
    if (process.exitStatus != 0)
        standInForCopies(*job);
    parts_.pictures.jobEnded(*job, process);
    finished(job->copies.size());
}

void LaunchChain::standInForCopies(const ResizeJob& job)
{
    const char* picture = albumFormat(parts_.settings.pageFormat).unreadablePicture;
    if (!picture || parts_.host.stopRequested())
        return;
    if (!unreadable_) {
        try {
            unreadable_ = common::readWholeFile(parts_.settings.programFolder + picture);
        } catch (const std::exception&) {
            unreadable_ = std::string(); // the photo is named as failed all the same
        }
    }
    if (unreadable_->empty())
        return;
    // Noted as a page is, so the record names it as a file of the album, never as a
    // picture made from the photo: the next run tries the photo again.
    for (const ResizeCopy& copy : job.copies) {
        try {
            const std::string path = copyPath(job, copy);
            const AlbumFolders::Place place = parts_.folders.place(path);
            if (linkStandIn(place)) {
                parts_.folders.noteWritten(place);
                continue;
            }
            writeAlbumFile(&parts_.folders, path, *unreadable_);
            firstStandIn_.emplace(place.folder, place.name);
        } catch (const std::exception&) {
            // A full disk: the picture check names the photo anyway.
        }
    }
}

// Every stand-in of a folder after the first is a link to it, so a hundred unreadable
// photos cost no more room than one: a full disk keeps its room for the pages.
bool LaunchChain::linkStandIn(const AlbumFolders::Place& place)
{
    const auto first = firstStandIn_.find(place.folder);
    if (first == firstStandIn_.end() || first->second == place.name)
        return false;
    const std::string temporary = common::temporaryName();
    if (::linkat(place.folder, first->second.c_str(), place.folder, temporary.c_str(), 0) != 0)
        return false;
    if (::renameat(place.folder, temporary.c_str(), place.folder, place.name.c_str()) == 0)
        return true;
    ::unlinkat(place.folder, temporary.c_str(), 0);
    return false;
}

void LaunchChain::finished(std::size_t pictures)
{
    parts_.counts.finished += static_cast<int>(pictures);
    parts_.host.setFinished(parts_.counts.finished, parts_.counts.total);
}

} // namespace generator
