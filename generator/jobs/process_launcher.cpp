#include "generator/jobs/process_launcher.h"

#include "generator/album/generation_error.h"
#include "generator/jobs/child_start.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace generator {

namespace {

// A descriptor that becomes readable when the process ends; -1 when the system has none.
int openEndDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// A copy of fd numbered at least atLeast (the original is closed), so that the child's
// fixed numbers below it cannot overwrite it before it is handed on.
int movedAbove(int fd, int atLeast)
{
    if (fd < 0 || fd >= atLeast)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, atLeast);
    ::close(fd);
    return moved;
}

// Where a child's standard error is gathered: a memory file of kErrorTextLimit bytes that
// cannot grow, so a child that writes without end costs nothing more and never blocks.
// -1 when the system has none: the error output is then discarded.
int openErrorCapture()
{
#ifdef MFD_ALLOW_SEALING
    const int fd = ::memfd_create("brunsk-erreurs", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, static_cast<off_t>(SpawnLauncher::kErrorTextLimit)) != 0
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return movedAbove(fd, 3);
#else
    return -1;
#endif
}

// The text gathered in a capture, with the child's paths into its folders read back as
// the folders' own.
std::string capturedText(int fd, const std::vector<std::string>& folderTexts)
{
    std::string text(SpawnLauncher::kErrorTextLimit, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t last = text.find_last_not_of('\0');
    text.resize(last == std::string::npos ? 0 : last + 1);
    for (std::size_t k = 0; k < folderTexts.size(); ++k) {
        const std::string inChild = childFolderPath(k);
        for (std::size_t at = 0; (at = text.find(inChild, at)) != std::string::npos; at += folderTexts[k].size())
            text.replace(at, inChild.size(), folderTexts[k]);
    }
    return text;
}

// A job and whatever it started: each child leads its own group.
void signalJob(pid_t pid, int signal)
{
    if (::kill(-pid, signal) != 0)
        ::kill(pid, signal);
}

// After SIGTERM, the time a job has to end before SIGKILL.
constexpr auto kTermGrace = std::chrono::seconds(3);

[[noreturn]] void failLaunch(const std::string& program, int error)
{
    if (error == EAGAIN)
        throw LaunchBusy("EAGAIN");
    throw GenerationError("impossible de lancer « " + program
                          + " » : " + frenchReason(std::error_code(error, std::generic_category())));
}

} // namespace

SpawnLauncher::SpawnLauncher(Output output) : output_(output)
{
}

SpawnLauncher::~SpawnLauncher()
{
    for (const Job& job : running_) {
        if (job.endFd >= 0)
            ::close(job.endFd);
        if (job.errorFd >= 0)
            ::close(job.errorFd);
    }
}

void SpawnLauncher::launch(const LaunchRequest& request)
{
    reapFinished();

    ChildStart start;
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0)
        failLaunch(request.program, errno);
    int errorFd = output_ == Output::discard ? openErrorCapture() : -1;
    start.input = nothing;
    if (output_ == Output::discard) {
        start.output = nothing;
        start.error = errorFd >= 0 ? errorFd : nothing;
    }
    // The folders go to fixed numbers, then the lock; a source among those numbers (or the
    // standard ones) is handed on from a copy above them.
    const int lock = lockForJobs ? lockForJobs() : -1;
    const int folderEnd = kFirstChildFolder + static_cast<int>(request.childFolders.size());
    const int end = folderEnd + (lock >= 0 ? 1 : 0);
    std::vector<int> copies;
    int rc = 0;
    const auto handOn = [&](int source, int number) {
        if (source < end) {
            source = ::fcntl(source, F_DUPFD_CLOEXEC, end);
            if (source < 0) {
                rc = errno;
                return;
            }
            copies.push_back(source);
        }
        start.handedOn.emplace_back(source, number);
    };
    for (std::size_t k = 0; rc == 0 && k < request.childFolders.size(); ++k)
        handOn(request.childFolders[k].fd, kFirstChildFolder + static_cast<int>(k));
    if (rc == 0 && lock >= 0)
        handOn(lock, folderEnd);

    const std::vector<std::string>& given = request.childArguments.empty() ? request.arguments : request.childArguments;
    std::vector<char*> argv;
    argv.reserve(request.options.size() + given.size() + 2);
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& option : request.options)
        argv.push_back(const_cast<char*>(option.c_str()));
    for (const std::string& argument : given)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    start.program = request.program.c_str();
    start.argv = argv.data();
    start.envp = environ;

    pid_t pid = 0;
    if (rc == 0)
        rc = startChild(start, pid);
    for (const int copy : copies)
        ::close(copy);
    ::close(nothing);
    if (rc != 0) {
        if (errorFd >= 0)
            ::close(errorFd);
        failLaunch(request.program, rc);
    }
    Job job;
    job.pid = pid;
    // Our own pid cannot be reused before we reap it, so this names our child.
    job.endFd = openEndDescriptor(pid);
    job.commandLine = request.commandLine;
    job.arguments = request.arguments;
    job.tag = request.tag;
    job.errorFd = errorFd;
    for (const ChildFolder& folder : request.childFolders)
        job.folderTexts.push_back(folder.shownAs);
    if (request.timeLimit.count() > 0)
        job.deadline = Clock::now() + request.timeLimit;
    running_.push_back(std::move(job));
}

void SpawnLauncher::endOverdueJobs(Clock::time_point now)
{
    for (Job& job : running_) {
        if (now < job.deadline)
            continue;
        if (!job.terminated) {
            job.timedOut = true;
            job.terminated = true;
            signalJob(job.pid, SIGTERM);
            job.deadline = now + kTermGrace;
        } else if (!job.killed) {
            job.killed = true;
            signalJob(job.pid, SIGKILL);
            job.deadline = Clock::time_point::max();
        }
    }
}

void SpawnLauncher::terminateAll()
{
    const Clock::time_point now = Clock::now();
    for (Job& job : running_) {
        if (job.terminated)
            continue;
        job.terminated = true;
        signalJob(job.pid, SIGTERM);
        job.deadline = now + kTermGrace;
    }
}

SpawnLauncher::Clock::time_point SpawnLauncher::nextDeadline() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const Job& job : running_)
        next = std::min(next, job.deadline);
    return next;
}

std::vector<int> SpawnLauncher::endDescriptors() const
{
    std::vector<int> fds;
    for (const Job& job : running_) {
        if (job.endFd < 0)
            return {};
        fds.push_back(job.endFd);
    }
    return fds;
}

void SpawnLauncher::reapFinished()
{
    std::vector<Job> ended;
    for (auto it = running_.begin(); it != running_.end();) {
        int status = 0;
        pid_t result = 0;
        do {
            result = ::waitpid(it->pid, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0) {
            ++it;
            continue;
        }
        // result < 0 (ECHILD): someone else reaped it, or SIGCHLD is ignored; it has ended.
        Job job = std::move(*it);
        if (job.endFd >= 0)
            ::close(job.endFd);
        job.endFd = -1;
        // What it started and left behind goes with it once we ended it. Until the group
        // is empty its number cannot be given to another process.
        if (job.terminated && result > 0)
            ::kill(-job.pid, SIGKILL);
        if (job.errorFd >= 0) {
            job.errorText = capturedText(job.errorFd, job.folderTexts);
            ::close(job.errorFd);
            job.errorFd = -1;
        }
        job.exitStatus = result > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ended.push_back(std::move(job));
        it = running_.erase(it);
    }
    finishedCount_ += static_cast<int>(ended.size());
    // After the loop: the handler may launch again.
    if (onJobEnded) {
        for (const Job& job : ended)
            onJobEnded(job);
    }
}

} // namespace generator
