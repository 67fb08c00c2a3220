#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace generator {

class AlbumFolders;
class PictureRecordWriter;

// What a rerun took out of the web folder: files an earlier run made that the album no
// longer has.
struct RemovedFiles {
    int pictures = 0;
    int pages = 0;
    int others = 0; // stylesheets, scripts
    int folders = 0;

    int files() const { return pictures + pages + others; }
};

// "3 anciennes images et 2 anciennes pages retirées"; empty when nothing was removed.
std::string removedFilesText(const RemovedFiles& removed);

// Passes the earlier record's entries on to the new one (into, which holds this run's
// already), and, when remove is true, removes instead each file it names that the new album
// does not (planned: the sorted hashes of every path the plan writes, folders included):
// only a regular file still as the record saw it, through the run's open web folder,
// never through a link. The folders that are left empty by it, or that the album made and
// no longer needs, go too when empty. A file that cannot be removed stays named.
// remove false (a run stopped or failed) removes nothing and passes every entry on.
RemovedFiles sweepEarlierRecord(AlbumFolders& folders, const std::vector<std::uint64_t>& planned, bool remove,
                                PictureRecordWriter& into);

// The sorted hashes of these paths (plannedFiles, plannedFolders).
std::vector<std::uint64_t> pathHashes(const std::vector<std::string>& files, const std::vector<std::string>& folders);

} // namespace generator
