#pragma once

#include "generator/album/album_settings.h"
#include "generator/jobs/job_counters.h"
#include "generator/jobs/resizer_launch.h"

#include <string>

namespace generator {

class AlbumFolders;
class LaunchPacing;
class PictureLauncher;
class RunHost;
struct AlbumPlan;
struct PageFragments;

// Everything the run works with while it walks the plan, launching jobs and writing pages.
struct RunContext {
    AlbumSettings& settings;
    RunHost& host;
    const PageFragments& fragments;
    PictureLauncher& launcher;
    LaunchPacing& pacing;
    JobCounters& counters;
    const AlbumPlan& plan;
    // The run's open folders, where pages are written; none for a step called alone
    // (pages then go to their path).
    AlbumFolders* folders = nullptr;
};

void stopIfRequested(const RunHost& host);

// Launches the photo's picture for this place (photo: its number in the plan), counts it
// on the gauge, then pauses by the photo's size. The caller yields.
void launchAndPace(RunContext& run, LaunchPlace place, std::size_t photo);
// The same for every picture of the photo at once, paced as a photo page's launch.
void launchWholeJobAndPace(RunContext& run, std::size_t photo);

// What the run does at a thumbnail's launch place: show status + the photo's name,
// launchAndPace, and yield yields times. (The caller took in the options the user changed
// meanwhile, before the thumbnail's piece of its page.)
void launchAtPlace(RunContext& run, LaunchPlace place, std::size_t photo, const std::string& status, int yields);

// Writes a finished page, unless the host asked the run to stop.
void writeAlbumPage(RunContext& run, const std::string& path, const std::string& text);

} // namespace generator
