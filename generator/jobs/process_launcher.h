#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

namespace generator {

// A folder a child process gets as an open descriptor.
struct ChildFolder {
    int fd = -1;         // ours; the child gets it as number kFirstChildFolder + its index
    std::string shownAs; // the folder's path as messages name it, with its separator
};

// The descriptor number of a child's first ChildFolder; "/proc/self/fd/3/name" names a file
// in it, whatever stands at the folder's path by then.
inline constexpr int kFirstChildFolder = 3;

// The path a child names its ChildFolder number k by, with its separator.
inline std::string childFolderPath(std::size_t k)
{
    return "/proc/self/fd/" + std::to_string(kFirstChildFolder + static_cast<int>(k)) + "/";
}

struct LaunchRequest {
    std::string program;                    // path of the executable
    std::vector<std::string> arguments;     // after the program name (and the options)
    std::string commandLine;                // the text shown in status lines and logs
    std::chrono::milliseconds timeLimit{0}; // 0: none; a job running longer is ended
    // What the process really gets, when it differs from arguments (which the command
    // line, the record and the checks keep): paths into childFolders.
    std::vector<std::string> childArguments{};
    std::vector<ChildFolder> childFolders{};
    // Given to the process before the arguments, and shown in the command line.
    std::vector<std::string> options{};
    // The caller's own, handed back with the ended job (Job::tag).
    std::uint64_t tag = 0;
};

// Starts child processes without waiting for them. Tests record launches through it.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Returns once the process has started; GenerationError when it cannot be.
    virtual void launch(const LaunchRequest& request) = 0;
};

// The system could not start a process for now (a process limit reached): worth a retry
// once a job of ours has ended.
class LaunchBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// vfork and exec with an argument vector (no shell), stdin from /dev/null, none of this
// process's other descriptors inherited but the request's folders and the lock. Each child
// leads a process group of its own, is ended with its whole group, and is killed by the
// system should this process end first (see startChild). Children are reaped as they
// end, one pid at a time, so other owners of child processes (the toolkit) are not
// disturbed; each running child has a descriptor that becomes readable when it ends, to
// sleep on. When output is discarded, what a child writes on its standard error is kept,
// up to kErrorTextLimit bytes, for the job's errorText (its standard output is discarded).
class SpawnLauncher final : public ProcessLauncher {
public:
    enum class Output { discard, inherit }; // the children's stdout and stderr

    using Clock = std::chrono::steady_clock;

    struct Job {
        pid_t pid = 0;
        int endFd = -1; // readable once the process has ended; -1 where the system has none
        std::string commandLine;
        std::vector<std::string> arguments; // as launched, after the program name
        int exitStatus = -1;                // once finished; -1 when ended by a signal or status unknown
        Clock::time_point deadline = Clock::time_point::max();
        bool timedOut = false;   // ended by us for running past its time limit
        bool terminated = false; // sent SIGTERM
        bool killed = false;     // sent SIGKILL after SIGTERM was not enough
        // What the process wrote on its standard error (the start of it), once it has
        // ended; the paths into its folders read as the folders' own paths.
        std::string errorText;
        int errorFd = -1;                     // where that text is gathered while it runs
        std::vector<std::string> folderTexts; // shownAs of its ChildFolders, in order
        std::uint64_t tag = 0;                // the request's
    };

    static constexpr std::size_t kErrorTextLimit = 4096;

    explicit SpawnLauncher(Output output = Output::discard);
    ~SpawnLauncher() override;
    SpawnLauncher(const SpawnLauncher&) = delete;
    SpawnLauncher& operator=(const SpawnLauncher&) = delete;

    // GenerationError when the program cannot be started; LaunchBusy when the system
    // refuses a new process for the moment (EAGAIN).
    void launch(const LaunchRequest& request) override;
    void reapFinished();
    // Ends the jobs that ran past their limit: SIGTERM (the resizer then removes its
    // temporary file), SIGKILL a few seconds later.
    void endOverdueJobs(Clock::time_point now);
    // SIGTERM to every running job; endOverdueJobs sends SIGKILL after a grace.
    void terminateAll();
    // The earliest time endOverdueJobs has something to do.
    Clock::time_point nextDeadline() const;
    // The descriptors to sleep on; empty when some running job has none.
    std::vector<int> endDescriptors() const;

    const std::vector<Job>& runningJobs() const { return running_; }
    int runningCount() const { return static_cast<int>(running_.size()); }
    int finishedCount() const { return finishedCount_; }

    // The descriptor each job keeps while it lives, after its folders: the web folder's
    // lock, so the next run waits until no job of this one can write any more. None: -1.
    std::function<int()> lockForJobs;

    // Called with each job as it is reaped. Ended jobs are counted, not kept: a long
    // session would otherwise hold a record of every job it ever ran.
    std::function<void(const Job&)> onJobEnded;

private:
    Output output_;
    std::vector<Job> running_;
    int finishedCount_ = 0;
};

} // namespace generator
