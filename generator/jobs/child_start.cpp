#include "generator/jobs/child_start.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace generator {

namespace {

// Blocks every signal for its lifetime: the child must not run one of our handlers, in our
// memory, before it has set its own dispositions.
class AllSignalsHeld {
public:
    AllSignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~AllSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsHeld(const AllSignalsHeld&) = delete;
    AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// dup2, which leaves a descriptor already at its number close-on-exec: clear that too.
bool moveTo(int from, int to)
{
    if (from == to)
        return ::fcntl(to, F_SETFD, 0) == 0;
    return ::dup2(from, to) == to;
}

// Between vfork and exec, in a process that shares our memory and may have other threads:
// only async-signal-safe calls, and nothing of ours changes but errno. Tells the parent
// the errno of what failed through report.
[[noreturn]] void becomeChild(const ChildStart& start, pid_t parent, int report)
{
    int failed = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failed = errno;
    // Checked after: a parent that died just before the call sent nothing.
    else if (::getppid() != parent)
        ::_exit(127);
    if (!failed && ::setpgid(0, 0) != 0)
        failed = errno;
    for (int s = 1; s < NSIG && !failed; ++s) {
        struct sigaction current {};
        if (s == SIGKILL || s == SIGSTOP || ::sigaction(s, nullptr, &current) != 0)
            continue;
        if (s == SIGXFSZ && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(s, &plain, nullptr);
    }
    if (!failed
        && !(moveTo(start.input, 0) && (start.output < 0 || moveTo(start.output, 1))
             && (start.error < 0 || moveTo(start.error, 2))))
        failed = errno;
    int keep = 3;
    for (const auto& [ours, theirs] : start.handedOn) {
        if (!failed && !moveTo(ours, theirs))
            failed = errno;
        keep = theirs + 1 > keep ? theirs + 1 : keep;
    }
    // The report (above every number given) goes just above them, and closes when the
    // exec succeeds.
    if (!failed && (::dup2(report, keep) != keep || ::fcntl(keep, F_SETFD, FD_CLOEXEC) != 0))
        failed = errno;
    if (!failed) {
        report = keep;
        ::closefrom(keep + 1);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(start.program, start.argv, start.envp);
        failed = errno;
    }
    while (::write(report, &failed, sizeof failed) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// vfork: the child borrows our memory until its exec instead of copying its map, which
// cost a 30 MiB process 1.3 ms of CPU a job (against 0.14 ms), a 150 MiB one 5 ms. We are
// suspended meanwhile, and it writes nothing of ours.
pid_t startCopy(const ChildStart& start, pid_t parent, int report)
{
    const pid_t pid = ::vfork();
    if (pid == 0)
        becomeChild(start, parent, report);
    return pid;
}

} // namespace

int startChild(const ChildStart& start, pid_t& pid)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    // The report must survive the child's moves: above every number it is given.
    int keep = 3;
    for (const auto& handed : start.handedOn)
        keep = std::max(keep, handed.second + 1);
    if (report[1] < keep) {
        const int above = ::fcntl(report[1], F_DUPFD_CLOEXEC, keep);
        const int error = errno;
        ::close(report[1]);
        if (above < 0) {
            ::close(report[0]);
            return error;
        }
        report[1] = above;
    }
    const pid_t parent = ::getpid();
    int error = 0;
    {
        AllSignalsHeld held;
        pid = startCopy(start, parent, report[1]);
        if (pid < 0)
            error = errno;
    }
    ::close(report[1]);
    if (pid > 0) {
        // Nothing comes once the exec has succeeded: the pipe closes with it.
        int told = 0;
        ssize_t n;
        while ((n = ::read(report[0], &told, sizeof told)) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof told)) {
            error = told;
            // The child has exited; reap it, it was never a job.
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ::close(report[0]);
    return error;
}

} // namespace generator
