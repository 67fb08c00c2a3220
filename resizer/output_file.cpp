#include "resizer/output_file.h"

#include "common/atomic_file.h"
#include "resizer/failure.h"

#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace resizer {

// The temporary files being written (one per output a job streams at once), for the
// signal handler: a list of their names, changed only while the stop signals are held
// back, so the handler always walks a whole list. Each OutputFile owns its node.
namespace detail {
struct PendingNode {
    const char* path;
    PendingNode* previous;
    PendingNode* next;
};
} // namespace detail

namespace {

using detail::PendingNode;

PendingNode* volatile pendingHead = nullptr;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePendingAndDie(int signal)
{
    for (const PendingNode* node = pendingHead; node; node = node->next)
        ::unlink(node->path);
    // Die by the signal itself, as the default action would, so the parent sees it.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Holds the stop signals back for its lifetime, so creating or renaming the temporary file
// and publishing its name happen as one step as far as a handler can tell.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kStopSignals)
            sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Callers hold the signals back.
void publish(PendingNode& node, const char* path)
{
    node.path = path;
    node.previous = nullptr;
    node.next = pendingHead;
    if (node.next)
        node.next->previous = &node;
    pendingHead = &node;
}

void withdraw(PendingNode& node)
{
    if (node.previous)
        node.previous->next = node.next;
    else
        pendingHead = node.next;
    if (node.next)
        node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

[[noreturn]] void fail(int error)
{
    throw Failure(outputReason(error));
}

// A device, FIFO, socket or folder at the target is never replaced: as root, a copy
// written to a device's name would put a regular file in its place. A link standing there
// is replaced itself, never written through, as any file is.
void refuseUnlessRegular(const std::string& path)
{
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) != 0) {
        // Told now rather than at the rename, once the copy is made.
        if (errno == ENAMETOOLONG)
            fail(errno);
        return;
    }
    if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
        throw Failure(S_ISDIR(existing.st_mode) ? "la copie prendrait la place d'un dossier"
                                                : "la copie prendrait la place d'un fichier sp\xC3\xA9"
                                                  "cial "
                                                  "(p\xC3\xA9riph\xC3\xA9rique, tube ou socket)");
}

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    refuseUnlessRegular(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string folderText = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    node_ = std::make_unique<PendingNode>();
    SignalsHeld held;
    // The node points at temp_ until it is withdrawn.
    fd_ = common::createTemporaryFile(AT_FDCWD, folderText, temp_);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        // Some file systems (/proc, /sys) refuse new names in a folder that is there.
        const std::string folder = folderText.empty() ? "." : folderText;
        struct stat info {};
        if (error == ENOENT && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            throw Failure("le dossier de la copie n'accepte pas de nouveaux fichiers");
        fail(error);
    }
    publish(*node_, temp_.c_str());
    // Created 0600; give the file the mode a plain create would.
    if (::fchmod(fd_, common::replacementMode(path)) != 0) {
        const int error = errno;
        ::close(fd_);
        ::unlink(temp_.c_str());
        withdraw(*node_);
        temp_.clear();
        fail(error);
    }
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty()) {
        SignalsHeld held;
        ::unlink(temp_.c_str());
        withdraw(*node_);
    }
}

void OutputFile::commit()
{
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(errno);
    // Checked again at the last moment: the target may have changed while the copy was made.
    refuseUnlessRegular(path_);
    SignalsHeld held;
    // rename replaces a link standing at the target, never what it points to.
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        fail(errno);
    withdraw(*node_);
    temp_.clear();
}

void removeOutputOnSignals()
{
    for (int s : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (int other : kStopSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(s, &action, nullptr);
    }
}

} // namespace resizer
