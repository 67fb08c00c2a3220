#pragma once

#include "generator/album/album_settings.h"
#include "generator/jobs/job_counters.h"
#include "generator/jobs/resizer_launch.h"

#include <string>
#include <string_view>

namespace generator {

class AlbumFolders;
class LaunchPacing;
class PictureLauncher;
class RunHost;
struct PageFragments;

// Everything a page writer works with during one run.
struct RunContext {
    AlbumSettings& settings;
    RunHost& host;
    const PageFragments& fragments;
    PictureLauncher& launcher;
    LaunchPacing& pacing;
    JobCounters& counters;
    // The run's open folders, where pages are written; none for a writer called alone
    // (pages then go to their path).
    AlbumFolders* folders = nullptr;
};

void stopIfRequested(const RunHost& host);

// A photo as the writers name it.
struct PhotoNames {
    std::string listed;   // as the folder lists it: the source is read under this name
    std::string adjusted; // the album's name of its pictures
    std::string page;     // its photo page in "jpeg"
};

// What every writer does first for a photo: take in the options the user changed
// meanwhile, then name photo number index of the list.
PhotoNames nextPhoto(RunContext& run, std::size_t index);

// The part every launch place shares: launch the job for the photo (read under its listed
// name), count it on the gauge, then pause by the source photo's size. The caller yields.
void launchAndPace(RunContext& run, LaunchPlace place, const PhotoNames& photo);

// The FTP link of a thumbnail cell or a photo page to url + the photo's name; " " when
// not wanted. Some forms end with a blank.
enum class LinkEnd { bare, blank };
std::string ftpLink(bool wanted, const std::string& url, const std::string& adjusted, const char* caption, LinkEnd end);

// Writes a finished page, unless the host asked the run to stop.
void writeAlbumPage(RunContext& run, const std::string& path, const std::string& text);

// An FTP folder as a link target: the text typed without the blanks around it.
std::string withoutOuterBlanks(std::string_view text);

} // namespace generator
