#pragma once

#include "generator/album/album_settings.h"
#include "generator/classic/page_fragments.h"
#include "generator/jobs/process_launcher.h"
#include "generator/web/album_sweep.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace generator {

class RunHost;

// How launches are paced: a bound on the jobs running at once (the run learns when each
// ends), or the fixed clock pause after every launch, whatever the jobs do.
enum class Pacing { jobs, clock };

// What a front end chooses for a run besides its host.
struct RunSetup {
    Pacing pacing = Pacing::jobs;
    int maxJobs = 0;                       // jobs pacing: at most this many at once; 0: one per processor
    std::optional<std::int32_t> clockRate; // clock pacing; none: read it now (proc1)
    SpawnLauncher::Output jobOutput = SpawnLauncher::Output::discard;
    // A stand-in for the resizer processes (tests): its job is done when launch returns.
    ProcessLauncher* standIn = nullptr;
    // Scales every job's time limit (tests shorten it).
    double jobTimeScale = 1.0;
    // Remake every picture, even those the web folder's record shows up to date.
    bool remakeAll = false;
};

// How a run ended, once its jobs have ended and every picture has been checked.
struct RunOutcome {
    int upToDatePictures = 0; // left as they were: the record showed them up to date
    enum class Ending {
        complete,   // every picture is there
        incomplete, // pages written, but pictures failed or are missing (problems)
        failed,     // the run stopped on an error (error); pages written before it stay
        stopped,    // the host asked the run to stop
        cancelled,  // the title was cancelled; nothing was written
    };
    Ending ending = Ending::complete;
    int checkedPictures = 0;
    // French, one line a failed photo, in the photos' order: "<name as listed> : <why>"
    // (brunsk's own reason when it gave one); then the album's own ("back.gif : image
    // manquante", a sub-folder moved during the run). Never a command line.
    std::vector<std::string> problems;
    std::string error;
    // What the album tree did not take: "3 vidéos et 2 autres fichiers laissés de côté",
    // and those files' paths under the photo folder; empty for an album of one folder.
    std::string leftOut;
    std::vector<std::string> leftOutNames;
    std::string entryPage; // the page to open: index.html, or page00.html without frames
    // What an earlier run made that the album no longer holds, removed once the run had
    // walked its whole plan; a stopped or failed run removes nothing.
    RemovedFiles removed;
};

// One album from settings: the generation run with its resizer jobs, paced as chosen,
// waited for, and every picture the pages name checked. A picture that the web folder's
// record shows made from the same photo, at the same size, under the same rules, and
// still as it was written, is not made again; a page whose bytes would not change is
// left as it is. A photo that cannot be read when its turn comes, or whose job fails,
// costs its own pictures only: the run goes on and ends incomplete. Pages, pictures and
// jobs write through the album's folders opened once (AlbumFolders). The record names
// every file and folder the album holds; a run that walked its whole plan removes what an
// earlier one made and the plan no longer holds (outcome.removed). Ends with
// host.runEnded(outcome)
// and returns the outcome. The host's controls stay busy until the jobs have ended.
RunOutcome makeAlbum(AlbumSettings& settings, RunHost& host, const PageFragments& fragments,
                     const RunSetup& setup = {});

} // namespace generator
