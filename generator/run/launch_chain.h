#pragma once

#include "generator/jobs/folder_binding.h"
#include "generator/jobs/photo_grouping.h"
#include "generator/jobs/photo_still_there.h"
#include "generator/jobs/recorded_jobs.h"
#include "generator/jobs/resizer_processes.h"
#include "generator/jobs/time_limit.h"

#include <optional>

namespace generator {

class AlbumFolders;
class PictureCheck;
class RunHost;
struct AlbumSettings;
struct RunSetup;

// The run's count of finished pictures behind the gauge: made, failed or up to date.
struct FinishedPictures {
    int finished = 0;
    int total = 0;
    int upToDate = 0;
};

// Everything a job meets between the page that needs its picture and its process, and
// what happens to it when the process ends. The order is the constructor's.
class LaunchChain {
public:
    struct Parts {
        const AlbumSettings& settings;
        const RunSetup& setup;
        RunHost& host;
        AlbumFolders& folders;
        ProcessLauncher& processes; // the pool
        PictureCheck& pictures;
        FinishedPictures& counts;
    };

    LaunchChain(const Parts& parts, PhotoGrouping::Mode mode);

    // Where the pages' launch places send their pictures.
    PictureLauncher& head() { return grouping_; }

    // A process of the run has ended (the spawner's onJobEnded).
    void processEnded(const SpawnLauncher::Job& process);
    // Once every job has ended: the record saved, what the album no longer holds removed
    // when remove is true (see RecordedJobs::save).
    RemovedFiles save(const std::vector<std::uint64_t>& planned, bool remove)
    {
        return recorded_.save(parts_.folders, planned, remove);
    }

private:
    // The pool, or the setup's stand-in.
    ProcessLauncher& processTarget();
    void finished(std::size_t pictures);

    Parts parts_;
    std::optional<StandInProcesses> standIn_;
    ResizerProcesses processes_;
    TimeLimit timeLimit_;
    FolderBinding folderBinding_;
    RecordedJobs recorded_;
    PhotoStillThere stillThere_;
    PhotoGrouping grouping_;
};

} // namespace generator
