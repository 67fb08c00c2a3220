#pragma once

#include "generator/album/album_settings.h"
#include "generator/jobs/process_launcher.h"
#include "generator/jobs/resize_job.h"

#include <map>
#include <string>
#include <vector>

namespace generator {

class AlbumFolders;

// Every picture the pages name must be there and not empty once its job has ended; a job
// that failed counts too, even when an earlier run's picture is still in its place. Each
// picture is checked as its job ends, through the run's open folders, and only the
// problems are kept, by photo: one line a photo, naming it as its folder lists it, so the
// memory of a run does not grow with the number of photos.
class PictureCheck {
public:
    PictureCheck(const AlbumSettings& settings, AlbumFolders& folders) : settings_(settings), folders_(folders) {}

    // A job that was not started (its photo could not be read): its copies count as
    // checked, and failed.
    void photoFailed(const ResizeJob& job, const std::string& reason);
    // A job whose process has ended, well or not.
    void jobEnded(const ResizeJob& job, const SpawnLauncher::Job& process);
    // Copies there already (up to date), or made.
    void checkCopies(const ResizeJob& job);
    // A picture of the album's own, in the web folder itself ("back.gif").
    void checkAlbumFile(const std::string& name);
    void albumProblem(std::string line) { others_.push_back(std::move(line)); }

    int checked() const { return checked_; }

    // In the order of the photo list, then the album's own problems.
    std::vector<std::string> takeProblems();

private:
    std::string pictureTrouble(const std::string& folder, const std::string& name);
    void note(const std::string& photo, const std::string& reason);

    const AlbumSettings& settings_;
    AlbumFolders& folders_;
    int checked_ = 0;
    std::map<std::string, std::vector<std::string>> failed_; // by the photo's listed name
    std::vector<std::string> others_;
};

} // namespace generator
