#pragma once

#include "generator/album/album_settings.h"
#include "generator/classic/page_fragments.h"
#include "generator/jobs/job_sink.h"
#include "generator/jobs/pacing.h"
#include "generator/run/run_host.h"

#include <functional>
#include <string>
#include <vector>

namespace generator {

class WebFolderLock;
class AlbumFolders;
struct AlbumPlan;

// What a run that walks the photo folder's tree has to tell besides its pictures.
struct WalkReport {
    std::vector<std::string> problems; // folders not read, loops, album files' bad lines (French)
    std::string leftOut;               // "3 vidéos et 2 autres fichiers laissés de côté", or empty
    std::vector<std::string> leftOutNames;
};

// What a run works with besides the settings and the host.
struct RunTools {
    const PageFragments& fragments;
    PictureLauncher& launcher; // the head of the launch chain
    LaunchPacing& pacing;
    // Taken right before the run's first write and held by the caller until the run has
    // ended; none: the caller holds the web folder already.
    WebFolderLock* webFolderLock = nullptr;
    // The album's folders, opened by the run when it reaches them and shared with whoever
    // launches its jobs and checks its pictures; none: the run holds its own.
    AlbumFolders* folders = nullptr;
    // Filled by a run that walks a tree of albums; none: what it says is dropped.
    WalkReport* walk = nullptr;
    // Learns the album's plan once it is made, before the first write.
    std::function<void(const AlbumPlan&)> planned = {};
};

// The status left when a run has launched its last job.
inline constexpr const char* kRunEndStatus = "patientez encore tant que des taches  \"brunsk\" sont actives ";
inline constexpr const char* kRunStoppedStatus = "réalisation interrompue";
inline constexpr const char* kRunCancelledStatus = "création annulée : rien n'a été écrit";

// Runs one generation. On GenerationError it calls host.setBusy(false) and
// host.setStatus(<French message>) and rethrows; when host.stopRequested() turns true it
// stops before the next launch or page and returns. A cancelled title sets
// kRunCancelledStatus and rethrows RunCancelled.
// picturesPlanned learns how many pictures the album holds, once it is planned.
void GenerationRun(AlbumSettings& settings, RunHost& host, const RunTools& tools,
                   const std::function<void(int)>& picturesPlanned = {});

// The first steps of every run: the page names worked out (a clash is refused before the
// user types a title for nothing), then the title asked; a cancel throws RunCancelled.
void planNamesAndAskTitle(AlbumSettings& settings, RunHost& host);

// brunsk would write a photo's copy over the photo itself when the photos are read from one
// of the album's own folders: GenerationError before anything is written.
void refusePhotoFolderInsideAlbum(const AlbumSettings& settings, const std::vector<std::string>& folders);

// Runs a generation's steps and ends them on the host as GenerationRun does: the controls
// come back and the status says how it ended, whatever ended it.
void runEndingOnTheHost(RunHost& host, const std::function<void()>& steps);

// The clamped frame count as the thumbnails-per-frame box shows it: 16, 4, 20.5.
std::string frameCountText(double thumbnailsPerFrame);

} // namespace generator
