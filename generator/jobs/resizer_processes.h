#pragma once

#include "generator/jobs/job_sink.h"
#include "generator/jobs/process_launcher.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace generator {

// The end of the launch chain: each job becomes the resizer's argument vector and goes to
// the processes (the pool, or a stand-in); the job comes back typed when its process ends.
class ResizerProcesses final : public JobSink {
public:
    ResizerProcesses(ProcessLauncher& processes, std::string program)
        : processes_(processes), program_(std::move(program))
    {
    }

    void launch(const ResizeJob& job) override;

    // The job an ended process was started for; none for a process of someone else's.
    std::optional<ResizeJob> ended(const SpawnLauncher::Job& process);

private:
    ProcessLauncher& processes_;
    std::string program_;
    std::uint64_t lastTag_ = 0;
    std::map<std::uint64_t, ResizeJob> running_;
};

// Hands each process to a stand-in (tests), which has finished it when launch returns:
// ended then hears of it, successful.
class StandInProcesses final : public ProcessLauncher {
public:
    using Ended = std::function<void(const SpawnLauncher::Job&)>;

    StandInProcesses(ProcessLauncher& standIn, Ended ended) : standIn_(standIn), ended_(std::move(ended)) {}

    void launch(const LaunchRequest& request) override;

private:
    ProcessLauncher& standIn_;
    Ended ended_;
};

} // namespace generator
