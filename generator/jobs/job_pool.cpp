/*
 * Bounds how many jobs run at once and retries launches the system refuses. Each launch reaps,
 * waits for a free slot, then retries a refused launch for up to 30 s. Every wait goes through
 * waitOnce, which sleeps in the host on the jobs' end descriptors and the stop-signal descriptor,
 * then reaps and ends overdue jobs. The host therefore stays live and time limits are enforced
 * during every wait.
 */
#include "generator/jobs/job_pool.h"

#include "generator/album/generation_error.h"
#include "generator/jobs/stop_signals.h"
#include "generator/run/run_host.h"

#include <algorithm>
#include <chrono>

#include <sched.h>
#include <unistd.h>

namespace generator {

namespace {

using namespace std::chrono_literals;

// Without descriptors to sleep on (an old kernel), jobs are looked at this often.
constexpr auto kPollWithoutDescriptors = 10ms;
// A process limit that never lets a launch through ends the run after this long.
constexpr auto kMostWaitForAProcess = 30s;

} // namespace

int processorCount()
{
    // Affinity gives the processors this process may use; the online count is the fallback, and 1
    // when even that fails.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

JobPool::JobPool(SpawnLauncher& spawner, RunHost& host, int maxRunning)
    : spawner_(spawner), host_(host), maxRunning_(maxRunning > 0 ? maxRunning : 0)
{
}

void JobPool::launch(const LaunchRequest& request)
{
    // Reaping first lets jobs that already ended free their slots without a wait.
    spawner_.reapFinished();
    while (maxRunning_ > 0 && spawner_.runningCount() >= maxRunning_) {
        if (host_.stopRequested())
            throw RunStopped{};
        waitOnce(Clock::time_point::max());
    }
    // The 30 s limit starts only once a slot is free, so time spent waiting on the bound does not
    // count against it.
    const Clock::time_point giveUp = Clock::now() + kMostWaitForAProcess;
    for (;;) {
        try {
            spawner_.launch(request);
            break;
        } catch (const LaunchBusy&) {
            if (Clock::now() >= giveUp)
                throw GenerationError("impossible de lancer « " + request.program
                                      + " » : le système refuse de nouveaux processus");
            if (host_.stopRequested())
                throw RunStopped{};
            // A job of ours that ends frees a process; else try again a little later.
            waitOnce(Clock::now() + 100ms);
        }
    }
    ++launchedCount_;
}

void JobPool::waitOnce(Clock::time_point deadline)
{
    std::vector<int> fds = spawner_.endDescriptors();
    deadline = std::min(deadline, spawner_.nextDeadline());
    const Clock::time_point now = Clock::now();
    // Rounded up, so a deadline 0.3 ms away sleeps 1 ms instead of skipping the sleep.
    auto timeout = deadline > now ? std::chrono::ceil<std::chrono::milliseconds>(deadline - now) : 0ms;
    // Without end descriptors the sleep is capped at 10 ms, so running jobs are still polled.
    if (fds.empty() && spawner_.runningCount() > 0)
        timeout = std::min<std::chrono::milliseconds>(timeout, kPollWithoutDescriptors);
    if (stopSignalDescriptor() >= 0)
        fds.push_back(stopSignalDescriptor());
    // A day stands for "until something happens"; it keeps the arithmetic finite.
    timeout = std::min<std::chrono::milliseconds>(timeout, 24h);
    // A deadline already passed skips the sleep but still reaps and enforces the time limits.
    if (timeout > 0ms)
        host_.waitForEvents(fds, timeout);
    drainStopSignalDescriptor();
    spawner_.reapFinished();
    // Overdue jobs are judged by the time after the sleep, not the time read before it.
    spawner_.endOverdueJobs(Clock::now());
}

void JobPool::idleUntil(Clock::time_point deadline)
{
    while (Clock::now() < deadline && !host_.stopRequested())
        waitOnce(deadline);
}

void JobPool::waitForAll()
{
    spawner_.reapFinished();
    // terminateAll runs once per stop request, not on every pass of the loop.
    bool stopping = false;
    while (spawner_.runningCount() > 0) {
        if (!stopping && host_.stopRequested()) {
            stopping = true;
            spawner_.terminateAll();
        }
        waitOnce(Clock::time_point::max());
    }
}

void JobPool::stopAll()
{
    spawner_.terminateAll();
    waitForAll();
}

} // namespace generator
