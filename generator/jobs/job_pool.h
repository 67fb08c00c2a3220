#pragma once

#include "generator/jobs/process_launcher.h"

namespace generator {

class RunHost;

// Starts the run's jobs while at most maxRunning of them run at once (0: no bound), and
// waits for them through the host: the window stays live and a console run sleeps, waking
// when a job ends, when a job passes its time limit, or when the host handled an event.
// Launches keep their order; a launch the system refuses for now (a process limit) waits
// for a job to end and is tried again.
class JobPool final : public ProcessLauncher {
public:
    using Clock = SpawnLauncher::Clock;

    JobPool(SpawnLauncher& spawner, RunHost& host, int maxRunning);

    // Holds the launch back until a slot is free; RunStopped when the host asks to stop
    // meanwhile.
    void launch(const LaunchRequest& request) override;

    // Sleeps until the deadline, reaping jobs as they end; returns early when the host
    // asks the run to stop.
    void idleUntil(Clock::time_point deadline);
    // Until every job launched so far has ended. When the host asks to stop, the running
    // jobs are ended (SIGTERM, then SIGKILL after a grace) and still waited for.
    void waitForAll();
    // Ends every running job now and waits for them.
    void stopAll();

    int launchedCount() const { return launchedCount_; }

private:
    // One sleep of at most until the deadline, then reaping and the time limits.
    void waitOnce(Clock::time_point deadline);

    SpawnLauncher& spawner_;
    RunHost& host_;
    int maxRunning_;
    int launchedCount_ = 0;
};

// The processors this process may run on; at least 1.
int processorCount();

} // namespace generator
