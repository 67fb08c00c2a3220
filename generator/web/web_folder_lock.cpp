#include "generator/web/web_folder_lock.h"

#include "common/atomic_file.h"
#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/modern/modern_copies.h"
#include "generator/run/run_host.h"
#include "generator/web/album_folders.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

// Every folder an album of any format writes into, so a rerun in another format still
// clears what a killed run of the first left.
std::vector<std::string> albumOwnFolders()
{
    std::vector<std::string> folders{kJpegFolder, kMiniFolder, kMiniaFolder};
    for (const std::string& folder : modernFolders())
        folders.push_back(folder);
    return folders;
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// The lock file, made when missing. Something else in its place is refused rather than
// opened: a FIFO would block, a device could react to being opened.
int openLockFile(int web, const std::string& path)
{
    struct stat info {};
    if (::fstatat(web, kWebFolderLockFile, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
        throw GenerationError("« " + path
                              + " » n'est pas un fichier ordinaire : supprimez-le, il sert à ce "
                                "qu'un seul album se fasse à la fois dans ce répertoire");
    const int fd =
        ::openat(web, kWebFolderLockFile, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        throw GenerationError("impossible de créer le fichier « " + path
                              + " » dans le dossier de l'album : " + frenchReason(lastError()));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw GenerationError("« " + path
                              + " » n'est pas un fichier ordinaire : supprimez-le, il sert à ce "
                                "qu'un seul album se fasse à la fois dans ce répertoire");
    }
    return fd;
}

// True when the name still leads to the locked file: a lock file deleted meanwhile (by
// hand, or with the whole album) would let the next run lock a new one beside ours.
bool stillInPlace(int fd, int web)
{
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::fstatat(web, kWebFolderLockFile, &named, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

void WebFolderLock::acquire(const std::string& webFolder, RunHost& host)
{
    AlbumFolders folders(webFolder);
    acquire(folders, host);
}

void WebFolderLock::acquire(AlbumFolders& folders, RunHost& host)
{
    release();
    folders.open();
    const int web = folders.webDescriptor();
    const std::string path = folders.webFolderText() + kWebFolderLockFile;
    bool told = false;
    for (;;) {
        const int fd = openLockFile(web, path);
        int locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR)
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno != EWOULDBLOCK) {
            // A file system without locks (some network or user-space ones): the album is
            // made as before, unguarded, rather than not at all.
            fd_ = fd;
            return;
        }
        if (locked == 0) {
            if (stillInPlace(fd, web)) {
                fd_ = fd;
                // No other run can be writing here now, nor any job of one (they hold the
                // lock while they live): what a killed one left goes.
                common::removeLeftoverTemporaries(web, albumOwnFolders());
                return;
            }
            ::close(fd);
            continue;
        }
        ::close(fd);
        if (!told) {
            host.setStatus(kWebFolderBusyStatus);
            told = true;
        }
        if (host.stopRequested())
            throw RunStopped{};
        host.waitForEvents({}, kRetry);
        if (host.stopRequested())
            throw RunStopped{};
    }
}

void WebFolderLock::release()
{
    if (fd_ >= 0) {
        // Closing the only descriptor of the open file lets the lock go.
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace generator
