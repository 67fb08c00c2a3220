/*
 * Clears a rerun's web folder of what an earlier run's record names but the new plan does not, and
 * builds the French summary of what went. sweepEarlierRecord reads the earlier record through
 * readRecordEntries. It skips paths the new record names already, passes on the entries that are
 * kept or planned, and removes the rest: files only when their facts still match the record, while
 * folders are gathered for a later pass. SweptFolders shares the opened subfolder descriptors
 * across both passes and closes them at the end. removeFolders runs after every file removal, so a
 * folder those removals emptied can go too. pathHashes builds the sorted planned list that the
 * binary searches here expect.
 */
#include "generator/web/album_sweep.h"

#include "common/atomic_file.h"
#include "generator/album/album_layout.h"
#include "generator/web/album_folders.h"
#include "generator/web/picture_record.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string counted(int count, const char* one, const char* several)
{
    // The words come whole from the caller, for example 3 with "ancienne image" and "anciennes
    // images" gives "3 anciennes images"; only 1 picks the singular.
    return std::to_string(count) + " " + (count == 1 ? one : several);
}

// The folders of the web folder opened for the sweep, each once.
class SweptFolders {
public:
    explicit SweptFolders(int web) : web_(web) {}
    ~SweptFolders()
    {
        for (const auto& [relative, fd] : open_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    SweptFolders(const SweptFolders&) = delete;
    SweptFolders& operator=(const SweptFolders&) = delete;

    // The empty path is the web folder itself. Any other path is opened once through
    // common::openInside and cached, a negative result included, so a failed open is not retried
    // and the destructor skips it.
    int folder(const std::string& relative)
    {
        if (relative.empty())
            return web_;
        const auto known = open_.find(relative);
        if (known != open_.end())
            return known->second;
        return open_[relative] = common::openInside(web_, relative);
    }

private:
    int web_;
    std::map<std::string, int> open_;
};

std::string parentOf(const std::string& path)
{
    // For example "2020/mai/a.jpg" gives "2020/mai", and "a.jpg" gives the empty path that stands
    // for the web folder.
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

enum class Removal { removed, notOurs, failed };

// The file only when it is still the one the record saw: a file of the person's put in its
// place since stays.
Removal removeIfOurs(SweptFolders& folders, const std::string& path, const FileFacts& recorded)
{
    const int folder = folders.folder(parentOf(path));
    const std::string name = nameOf(path);
    FileFacts now;
    // The name checks keep unlinkat off the folder itself and its parent. A missing name, a link
    // or anything but a regular file fails fileFactsAt and so reads as not the album's.
    if (folder < 0 || name.empty() || name == "." || name == ".." || !fileFactsAt(folder, name.c_str(), now)
        || now.inode != recorded.inode || now.bytes != recorded.bytes || now.modified != recorded.modified)
        return Removal::notOurs;
    // A file that vanished between the check and the unlink is gone either way, so ENOENT counts
    // as removed.
    return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT ? Removal::removed : Removal::failed;
}

void count(RemovedFiles& removed, const RecordedEntry& entry)
{
    // A picture line counts as a picture whatever its name. A plain file is sorted by extension:
    // "a.html" is a page, "logo.png" a picture, "style.css" another file.
    if (entry.kind == RecordedEntry::Kind::picture)
        ++removed.pictures;
    else if (endsWith(entry.path, ".html") || endsWith(entry.path, ".htm"))
        ++removed.pages;
    else if (endsWith(entry.path, ".gif") || endsWith(entry.path, ".jpg") || endsWith(entry.path, ".png"))
        ++removed.pictures;
    else
        ++removed.others;
}

// Deepest first, each only when empty and no longer needed; a folder the record named and
// that still holds something stays named.
void removeFolders(SweptFolders& swept, const std::set<std::string>& candidates, const std::set<std::string>& named,
                   const std::vector<std::uint64_t>& planned, RemovedFiles& removed, PictureRecordWriter& into)
{
    // Every ancestor joins the candidates: "2020/mai" adds "2020", so a parent left empty once its
    // child is removed goes as well.
    std::set<std::string> all = candidates;
    for (const std::string& folder : candidates) {
        for (std::string up = parentOf(folder); !up.empty(); up = parentOf(up))
            all.insert(up);
    }
    // A prefix sorts before its extensions, so walking in reverse reaches "2020/mai" before
    // "2020", and children always come before their parents.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const std::string& folder = *it;
        // A folder the new plan writes stays, even when it is empty.
        if (std::binary_search(planned.begin(), planned.end(), recordPathHash(folder)))
            continue;
        const int parent = swept.folder(parentOf(folder));
        // AT_REMOVEDIR fails on a folder that still holds something, which is what keeps the
        // removal to empty folders only.
        if (parent >= 0 && ::unlinkat(parent, nameOf(folder).c_str(), AT_REMOVEDIR) == 0)
            ++removed.folders;
        else if (named.count(folder) && errno != ENOENT && parent >= 0)
            into.addFolder(folder);
    }
}

} // namespace

std::string removedFilesText(const RemovedFiles& removed)
{
    std::vector<std::string> parts;
    if (removed.pictures > 0)
        parts.push_back(counted(removed.pictures, "ancienne image", "anciennes images"));
    if (removed.pages > 0)
        parts.push_back(counted(removed.pages, "ancienne page", "anciennes pages"));
    if (removed.others > 0)
        parts.push_back(counted(removed.others, "ancien fichier", "anciens fichiers"));
    if (parts.empty())
        return {};
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " et " : ", ") + parts[i];
    // The participle agrees with all of them: masculine as soon as one is.
    const bool several = removed.files() > 1;
    // "image" and "page" are feminine, so only another file makes the participle masculine: 1
    // picture alone ends in "retirée".
    const bool masculine = removed.others > 0;
    return text + (masculine ? (several ? " retirés" : " retiré") : (several ? " retirées" : " retirée"));
}

std::vector<std::uint64_t> pathHashes(const std::vector<std::string>& files, const std::vector<std::string>& folders)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(files.size() + folders.size());
    for (const auto* list : {&files, &folders}) {
        for (const std::string& path : *list)
            hashes.push_back(recordPathHash(path));
    }
    // Sorted so that sweepEarlierRecord and removeFolders can binary_search it; files and folders
    // share one list.
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

RemovedFiles sweepEarlierRecord(AlbumFolders& folders, const std::vector<std::uint64_t>& planned, bool remove,
                                PictureRecordWriter& into)
{
    RemovedFiles removed;
    const int web = folders.webDescriptor();
    // Without the web folder open, nothing is removed and nothing is passed on.
    if (web < 0)
        return removed;
    // These are the paths this run has written so far, taken before the read: an earlier entry for
    // one of them is neither copied a second time nor removed.
    const std::vector<std::uint64_t> fresh = into.named();
    SweptFolders swept(web);
    std::set<std::string> emptied;
    std::set<std::string> namedFolders;
    readRecordEntries(web, folders.webFolderText(), [&](const RecordedEntry& entry) {
        const std::uint64_t hash = recordPathHash(entry.path);
        if (std::binary_search(fresh.begin(), fresh.end(), hash))
            return;
        // With remove false, or for a path the plan writes again, the entry goes on to the new
        // record unchanged.
        if (!remove || std::binary_search(planned.begin(), planned.end(), hash)) {
            into.add(entry);
            return;
        }
        const std::string path(entry.path);
        // Folders are only collected here, because they can go only after the files in them have
        // been removed.
        if (entry.kind == RecordedEntry::Kind::folder) {
            namedFolders.insert(path);
            emptied.insert(path);
            return;
        }
        switch (removeIfOurs(swept, path, entry.source.picture)) {
        case Removal::removed:
            count(removed, entry);
            // A file at the top has an empty parent, so the web folder itself never becomes a
            // candidate.
            if (!parentOf(path).empty())
                emptied.insert(parentOf(path));
            break;
        case Removal::notOurs: break; // gone, or the person's now: no longer the album's
        // An entry that could not be removed stays in the record, so a later run tries again.
        case Removal::failed: into.add(entry); break;
        }
    });
    removeFolders(swept, emptied, namedFolders, planned, removed, into);
    return removed;
}

} // namespace generator
