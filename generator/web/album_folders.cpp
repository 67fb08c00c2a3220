/*
 * Holds an album's folders open as descriptors and turns errors into GenerationError with a French
 * message. The web folder is made and opened once, following a link. Each sub-folder is walked
 * step by step relative to it without following links, and its descriptor is cached by relative
 * text. place maps a path under the web folder to a descriptor and a name, and noteWritten records
 * the facts of files written through it. movedFolders compares each held descriptor with what now
 * stands at its name. folderNameLimit asks pathconf, climbing to a folder that exists.
 */
#include "generator/web/album_folders.h"

#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

namespace fs = std::filesystem;

// "/" is kept whole and "" becomes ".", so open and pathconf get a usable path; "album/" gives
// "album".
std::string withoutTrailingSeparator(const std::string& folder)
{
    if (folder.size() > 1 && folder.back() == kSeparator)
        return folder.substr(0, folder.size() - 1);
    return folder.empty() ? std::string(".") : folder;
}

// The errno value is wrapped in the generic category so frenchReason can word it.
std::error_code systemError(int error)
{
    return {error, std::generic_category()};
}

[[noreturn]] void linkRefused(const std::string& folder)
{
    throw GenerationError("le sous-dossier « " + folder
                          + " » de l'album est un lien symbolique : supprimez-le ou renommez-le, l'album "
                            "n'écrit que dans ses propres dossiers");
}

[[noreturn]] void cannotMake(const std::string& folder, int error)
{
    throw GenerationError("impossible de créer le dossier « " + folder + " » : " + frenchReason(systemError(error)));
}

} // namespace

void makeFolder(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    // Something that exists but is no folder becomes not_a_directory, unless the is_directory
    // check itself failed; then that check's error is kept.
    if (!error && !fs::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw GenerationError("impossible de créer le dossier « " + folder + " » : " + frenchReason(error));
}

AlbumFolders::AlbumFolders(std::string webFolder) : webFolder_(std::move(webFolder))
{
}

AlbumFolders::~AlbumFolders()
{
    for (const auto& [relative, fd] : opened_)
        ::close(fd);
    if (web_ >= 0)
        ::close(web_);
}

void AlbumFolders::open()
{
    // Later calls reuse the descriptor, so the web folder is resolved only once per run.
    if (web_ >= 0)
        return;
    const std::string folder = withoutTrailingSeparator(webFolder_);
    makeFolder(folder);
    web_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (web_ < 0)
        throw GenerationError("impossible d'ouvrir le dossier « " + folder
                              + " » : " + frenchReason(systemError(errno)));
    std::error_code error;
    // The descriptor's /proc entry names the folder actually opened; when it cannot be read,
    // opened_folder_ stays empty.
    const fs::path resolved = fs::read_symlink("/proc/self/fd/" + std::to_string(web_), error);
    if (!error && resolved.is_absolute())
        opened_folder_ = withTrailingSeparator(resolved.string());
}

void AlbumFolders::refuseWhatIsNoFolder(const std::string& relative) const
{
    // Before open(), the web folder's path is looked at: nothing has been written yet.
    const std::string shown = webFolder_ + relative;
    struct stat info {};
    const int found = web_ >= 0 ? ::fstatat(web_, relative.c_str(), &info, AT_SYMLINK_NOFOLLOW)
                                : ::lstat(shown.c_str(), &info);
    // A missing or unreadable name is no refusal; making it later reports any real fault.
    if (found != 0)
        return;
    if (S_ISLNK(info.st_mode))
        linkRefused(shown);
    if (!S_ISDIR(info.st_mode))
        cannotMake(shown, ENOTDIR);
}

int AlbumFolders::folder(const std::string& relative)
{
    if (relative.empty()) {
        open();
        return web_;
    }
    // Each relative folder is walked once; later calls return the same descriptor.
    const auto known = opened_.find(relative);
    if (known != opened_.end())
        return known->second;
    open();
    int parent = web_;
    std::string walked;
    std::size_t start = 0;
    int fd = -1;
    // Each separator-delimited step is walked in turn, so "a/b" makes and opens "a", then "b"
    // inside it; start moving past the size ends the loop.
    while (start <= relative.size()) {
        std::size_t end = relative.find(kSeparator, start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string step = relative.substr(start, end - start);
        walked += (walked.empty() ? std::string() : std::string(1, kSeparator)) + step;
        const std::string shown = webFolder_ + walked;
        // EEXIST is not an error here; folders this call made are noted parents first, as
        // madeFolders promises.
        const bool made = ::mkdirat(parent, step.c_str(), 0777) == 0;
        if (made)
            made_.push_back(walked);
        if (!made && errno != EEXIST) {
            const int error = errno;
            // Intermediate descriptors are closed, but never web_, which stays held.
            if (parent != web_)
                ::close(parent);
            cannotMake(shown, error);
        }
        fd = ::openat(parent, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved before close can overwrite it.
        const int error = errno;
        if (parent != web_)
            ::close(parent);
        if (fd < 0) {
            struct stat info {};
            // O_NOFOLLOW makes a link fail, usually with ELOOP; the fstatat check also names a
            // link when another errno is reported.
            if (error == ELOOP
                || (::fstatat(web_, walked.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)))
                linkRefused(shown);
            cannotMake(shown, error);
        }
        // This step's descriptor is the next step's parent; only the last one is kept in opened_.
        parent = fd;
        start = end + 1;
    }
    opened_.emplace(relative, fd);
    return fd;
}

AlbumFolders::Place AlbumFolders::place(const std::string& path)
{
    // With webFolder "site/", the path "site/mini/a.jpg" gives rest "mini/a.jpg", relative "mini",
    // name "a.jpg" and folderText "site/mini/"; "site/" itself is refused.
    if (path.compare(0, webFolder_.size(), webFolder_) != 0 || path.size() == webFolder_.size())
        throw GenerationError("« " + path + " » n'est pas dans le dossier de l'album « " + webFolder_ + " »");
    const std::string rest = path.substr(webFolder_.size());
    const std::size_t slash = rest.find_last_of(kSeparator);
    Place place;
    const std::string relative = slash == std::string::npos ? std::string() : rest.substr(0, slash);
    place.name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    place.folderText = path.substr(0, path.size() - place.name.size());
    place.relative = rest;
    place.folder = folder(relative);
    return place;
}

void AlbumFolders::noteWritten(const Place& place)
{
    noteWritten(place.folder, place.name, place.relative);
}

void AlbumFolders::noteWritten(int folder, const std::string& name, const std::string& relative)
{
    FileFacts facts;
    // A file whose facts cannot be read is not noted.
    if (fileFactsAt(folder, name.c_str(), facts))
        written_.push_back({relative, facts});
}

std::vector<std::string> AlbumFolders::movedFolders() const
{
    std::vector<std::string> moved;
    for (const auto& [relative, fd] : opened_) {
        struct stat now {};
        struct stat held {};
        // A folder counts as moved when its descriptor or its name can no longer be read, or when
        // the device or inode differ.
        if (::fstat(fd, &held) != 0 || ::fstatat(web_, relative.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0
            || now.st_dev != held.st_dev || now.st_ino != held.st_ino)
            moved.push_back(webFolder_ + relative);
    }
    return moved;
}

std::size_t folderNameLimit(const std::string& folder)
{
    fs::path at = withoutTrailingSeparator(folder);
    // For "site/new/" with "new" missing, pathconf fails with ENOENT and "site" is asked. The
    // climb stops after 256 levels, on another error, or at a root that is its own parent.
    for (int up = 0; up < 256; ++up) {
        errno = 0;
        const long limit = ::pathconf(at.c_str(), _PC_NAME_MAX);
        if (limit > 0)
            return static_cast<std::size_t>(limit);
        if (errno != ENOENT && errno != ENOTDIR)
            break;
        fs::path parent = at.parent_path();
        if (parent.empty())
            parent = ".";
        if (parent == at)
            break;
        at = parent;
    }
    return NAME_MAX;
}

} // namespace generator
