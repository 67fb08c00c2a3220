/*
 * Keeps each launched resize job under a fresh tag until its process ends, so ended() can return
 * that job; StandInProcesses reports each request as ended, with exit status 0, right after
 * launching it.
 */
#include "generator/jobs/resizer_processes.h"

namespace generator {

void ResizerProcesses::launch(const ResizeJob& job)
{
    const std::uint64_t tag = ++lastTag_;
    // Noted first: a stand-in ends its process before launch returns.
    running_.emplace(tag, job);
    try {
        processes_.launch(resizerRequest(program_, job, tag));
    } catch (...) {
        // A launch that throws leaves no entry, so no tag waits for a process that never started.
        running_.erase(tag);
        throw;
    }
}

std::optional<ResizeJob> ResizerProcesses::ended(const SpawnLauncher::Job& process)
{
    const auto found = running_.find(process.tag);
    if (found == running_.end())
        return std::nullopt;
    ResizeJob job = std::move(found->second);
    running_.erase(found);
    return job;
}

void StandInProcesses::launch(const LaunchRequest& request)
{
    standIn_.launch(request);
    SpawnLauncher::Job job;
    job.commandLine = request.commandLine;
    job.arguments = request.arguments;
    job.tag = request.tag;
    job.exitStatus = 0;
    ended_(job);
}

} // namespace generator
