#pragma once

#include "generator/jobs/job_sink.h"
#include "generator/web/album_sweep.h"
#include "generator/web/picture_record.h"

#include <functional>
#include <map>
#include <string>

namespace generator {

// Starts only the copies that are not up to date, by the web folder's record of what each
// picture was made from, and records the pictures made, as their jobs end.
class RecordedJobs final : public JobSink {
public:
    // skipped: a job of the copies left out as up to date. notice: a French line about the
    // record itself (a folder in its place, past the cap).
    using Skipped = std::function<void(const ResizeJob&)>;
    using Notice = std::function<void(const std::string&)>;

    // folders: the run's open folders, through which the record is read and written and
    // each picture looked at; none: by paths.
    RecordedJobs(JobSink& next, const std::string& webFolder, bool remakeAll, Skipped skipped, Notice notice,
                 AlbumFolders* folders = nullptr);

    // A job left with no copy is not started.
    void launch(const ResizeJob& job) override;

    // The copies of a job whose process has ended: recorded when it succeeded.
    void jobEnded(const ResizeJob& job, bool succeeded);

    // Saves what the next run may skip; the album is whole without it. A run that made no
    // picture (refused, stopped at once) leaves the web folder as it was.
    void save();
    // The same, the record naming too every other file the run wrote and folder it made
    // (through folders), and what the earlier record named: when remove is true, what the
    // new album no longer holds (planned: pathHashes of the plan) is removed instead.
    RemovedFiles save(AlbumFolders& folders, const std::vector<std::uint64_t>& planned, bool remove);

private:
    void readOldRecord();
    bool copyUpToDate(const std::string& path, const ResizeJob& job, const ResizeCopy& copy);
    // The picture's facts through the folder the run opened; false when it cannot be seen.
    bool pictureFacts(const std::string& path, FileFacts& facts);

    JobSink& next_;
    std::string webFolder_;
    bool remakeAll_;
    Skipped skipped_;
    Notice notice_;
    AlbumFolders* folders_;
    PictureRecord old_;
    PictureRecordWriter made_;
    std::map<std::string, PictureSource> pending_; // by the copy's path
    bool used_ = false;
};

} // namespace generator
