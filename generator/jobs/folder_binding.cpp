/*
 * Rewrites each job before passing it down the chain: every copy gets an index into the job's
 * childFolders, whose entries pair a folder's open descriptor with its album subfolder.
 */
#include "generator/jobs/folder_binding.h"

#include "generator/album/album_layout.h"
#include "generator/web/album_folders.h"

#include <unistd.h>

namespace generator {

FolderBinding::FolderBinding(JobSink& next, AlbumFolders& folders)
    : FolderBinding(next, folders, ::access("/proc/self/fd", X_OK) == 0)
{
}

void FolderBinding::launch(const ResizeJob& job)
{
    if (!usable_) {
        next_.launch(job);
        return;
    }
    ResizeJob bound = job;
    for (ResizeCopy& copy : bound.copies) {
        const int fd = folders_.folder(copy.folder);
        std::size_t k = 0;
        // Copies that resolve to the same descriptor share one entry, so three copies into two
        // folders get indices 0, 0, 1.
        while (k < bound.childFolders.size() && bound.childFolders[k].fd != fd)
            ++k;
        if (k == bound.childFolders.size())
            bound.childFolders.push_back({fd, albumSubFolder(job.album, copy.folder.c_str())});
        copy.childFolder = static_cast<int>(k);
    }
    next_.launch(bound);
}

} // namespace generator
