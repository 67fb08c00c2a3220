#pragma once

#include <chrono>
#include <string>

namespace generator {

class AlbumFolders;
class RunHost;

// The hidden file in the web folder whose lock one run at a time holds.
inline constexpr const char* kWebFolderLockFile = ".varnook-lock";

// What a run says while another album is being made in its web folder.
inline constexpr const char* kWebFolderBusyStatus = "un autre album se fait dans ce répertoire, attente…";

// One run per web folder: two runs writing the same pages and pictures at once would leave
// an album of both, and a record that pairs one run's photo with the other's picture.
// The lock is an flock on a hidden file of the web folder, so the system lets it go when
// the process ends however it ends, and its jobs with it: they keep the descriptor while
// they live, so the next run cannot begin while a job of a killed run could still write.
class WebFolderLock {
public:
    WebFolderLock() = default;
    ~WebFolderLock() { release(); }
    WebFolderLock(const WebFolderLock&) = delete;
    WebFolderLock& operator=(const WebFolderLock&) = delete;

    // Makes the web folder when it is missing, then takes its lock. While another run
    // holds it, shows kWebFolderBusyStatus and waits through host.waitForEvents, checking
    // host.stopRequested(): a stop throws RunStopped, having written nothing. A folder or
    // lock file that cannot be made throws GenerationError (French). Call it once, before
    // the run writes anything; hold the object until the run has ended (its jobs waited
    // for, its record saved).
    void acquire(const std::string& webFolder, RunHost& host);
    // The same in the run's folders: the web folder opened (made when missing) first, and
    // the lock taken and the leftovers cleared in that very folder.
    void acquire(AlbumFolders& folders, RunHost& host);

    // Lets the next run in; the destructor does it too.
    void release();

    bool held() const { return fd_ >= 0; }
    // The locked file's descriptor (close-on-exec), for the run's jobs; -1 when not held.
    int descriptor() const { return fd_; }

    // How often a waiting run tries the lock again.
    static constexpr std::chrono::milliseconds kRetry{100};

private:
    int fd_ = -1;
};

} // namespace generator
