/*
 * Decides which copies of each job still need making and records the ones that get made.
 * RecordedJobs sits in a chain of JobSinks. On its first launch it reads the web folder's earlier
 * record into old_. Each job's copies are then split: up-to-date ones are reported through
 * skipped_ and kept in made_, and stale ones go on to next_, their sources parked in pending_ by
 * copy path. jobEnded moves a pending copy into made_ only when its process succeeded, and one of
 * the save overloads commits made_ at the end of the run.
 */
#include "generator/jobs/recorded_jobs.h"

#include "generator/web/album_folders.h"

namespace generator {

RecordedJobs::RecordedJobs(JobSink& next, const std::string& webFolder, bool remakeAll, Skipped skipped, Notice notice,
                           AlbumFolders* folders)
    : next_(next)
    , webFolder_(webFolder)
    , remakeAll_(remakeAll)
    , skipped_(std::move(skipped))
    , notice_(std::move(notice))
    , folders_(folders)
    , made_(webFolder)
{
}

void RecordedJobs::launch(const ResizeJob& job)
{
    // Should readOldRecord throw, used_ stays false and the next launch tries the read again.
    if (!used_)
        readOldRecord();
    used_ = true;
    std::vector<ResizeCopy> stale;
    std::vector<ResizeCopy> upToDate;
    for (const ResizeCopy& copy : job.copies) {
        const std::string path = copyPath(job, copy);
        if (copyUpToDate(path, job, copy)) {
            // Carries the earlier entry into the new record, so a skipped copy stays recorded.
            old_.keep(webFolder_, path, made_);
            upToDate.push_back(copy);
            continue;
        }
        PictureSource source;
        // A copy whose source cannot be determined is still started, but it never enters pending_,
        // so jobEnded never records it and the next run makes it again.
        if (photoSource(job.photo, copy.side, source))
            pending_[path] = source;
        stale.push_back(copy);
    }
    if (!upToDate.empty())
        skipped_(withCopies(job, std::move(upToDate)));
    // When no copy was up to date the job goes on as it came; otherwise only its stale copies do.
    if (!stale.empty())
        next_.launch(stale.size() == job.copies.size() ? job : withCopies(job, std::move(stale)));
}

void RecordedJobs::jobEnded(const ResizeJob& job, bool succeeded)
{
    for (const ResizeCopy& copy : job.copies) {
        const auto found = pending_.find(copyPath(job, copy));
        if (found == pending_.end())
            continue;
        // Without folders the copy is noted by path alone; with them its facts are read first, and
        // a copy that cannot be seen or has zero bytes is left unrecorded.
        if (succeeded && !folders_)
            made_.note(found->first, found->second);
        else if (succeeded && pictureFacts(found->first, found->second.picture))
            made_.noteRead(found->first, found->second);
        // Erased whether or not the job succeeded, so a failed copy never reaches the record.
        pending_.erase(found);
    }
}

void RecordedJobs::save()
{
    if (used_)
        made_.commit();
}

bool RecordedJobs::pictureFacts(const std::string& path, FileFacts& facts)
{
    try {
        const AlbumFolders::Place place = folders_->place(path);
        return fileFactsAt(place.folder, place.name.c_str(), facts) && facts.bytes != 0;
    } catch (const std::exception&) {
        return false; // not under the web folder, or its folder cannot be opened
    }
}

bool RecordedJobs::copyUpToDate(const std::string& path, const ResizeJob& job, const ResizeCopy& copy)
{
    if (!folders_)
        return old_.upToDate(webFolder_, path, job.photo, copy.side);
    FileFacts facts;
    return pictureFacts(path, facts) && old_.upToDate(webFolder_, path, facts, job.photo, copy.side);
}

RemovedFiles RecordedJobs::save(AlbumFolders& folders, const std::vector<std::uint64_t>& planned, bool remove)
{
    // Nothing launched and nothing written: nothing is committed and the web folder keeps its
    // earlier record.
    if (!used_ && folders.written().empty())
        return {};
    // readOldRecord, which otherwise points made_ at the open web folder, never ran in this case.
    if (!used_ && folders.webDescriptor() >= 0)
        made_.useFolder(folders.webDescriptor());
    for (const AlbumFolders::Written& file : folders.written())
        made_.addFile(file.relative, file.facts);
    for (const std::string& folder : folders.madeFolders())
        made_.addFolder(folder);
    const RemovedFiles removed = sweepEarlierRecord(folders, planned, remove, made_);
    made_.commit();
    return removed;
}

// At the first launch, which comes after the run has taken the web folder's lock: read any
// earlier, the record could be one another run is still rewriting. (Taking the lock
// cleared the temporary records a killed run left.)
void RecordedJobs::readOldRecord()
{
    std::string notice;
    const int web = folders_ ? folders_->webDescriptor() : -1;
    if (web >= 0)
        made_.useFolder(web);
    old_ = web >= 0 ? PictureRecord::read(web, webFolder_, notice, !remakeAll_)
                    : PictureRecord::read(webFolder_, notice, !remakeAll_);
    if (!notice.empty())
        notice_(notice);
}

} // namespace generator
