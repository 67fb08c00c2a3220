#pragma once

#include "generator/jobs/job_sink.h"

namespace generator {

class AlbumFolders;

// Tells each job where to write through the run's open folders: the process gets each
// output folder as a descriptor and its outputs as paths through it, so a folder swapped
// for a link meanwhile cannot send a picture elsewhere. The command line, the record and
// the checks keep the plain paths. Where the system offers no such paths (no /proc), the
// plain paths are given.
class FolderBinding final : public JobSink {
public:
    FolderBinding(JobSink& next, AlbumFolders& folders);
    // usable: whether the system names a descriptor's folder by a path (tests force it).
    FolderBinding(JobSink& next, AlbumFolders& folders, bool usable) : next_(next), folders_(folders), usable_(usable)
    {
    }

    void launch(const ResizeJob& job) override;

private:
    JobSink& next_;
    AlbumFolders& folders_;
    bool usable_;
};

} // namespace generator
