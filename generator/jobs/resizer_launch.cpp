/*
 * Builds the ordinary photo job from the album settings, lists the picture kinds a page format
 * needs, and answers small lookups over jobs, launch places and source files.
 */
#include "generator/jobs/resizer_launch.h"

#include <filesystem>
#include <system_error>

namespace generator {

ResizeJob classicPhotoJob(const AlbumSettings& settings, const std::string& listed, const std::string& adjusted)
{
    ResizeJob job;
    // The listed name is appended to photoFolder as is; every copy is named adjusted, one per
    // picture kind, in pictureKinds order.
    job.photo = settings.photoFolder + listed;
    job.album = settings.webFolder;
    for (const PictureKind& kind : pictureKinds(settings.pageFormat))
        job.copies.push_back({kind.size, kind.subFolder, adjusted});
    return job;
}

std::size_t copyInFolder(const ResizeJob& job, const char* subFolder)
{
    for (std::size_t i = 0; i < job.copies.size(); ++i) {
        if (job.copies[i].folder == subFolder)
            return i;
    }
    return job.copies.size();
}

const LaunchPlaceRow& launchPlace(LaunchPlace place)
{
    for (const LaunchPlaceRow& row : kLaunchPlaces) {
        if (row.place == place)
            return row;
    }
    // A place with no row gets the first row.
    return kLaunchPlaces[0]; // unreachable: every place has its row
}

std::vector<PictureKind> pictureKinds(PageFormat format)
{
    std::vector<PictureKind> kinds;
    // frames drops the mini thumbnail and noFrames drops the minia one; any other format gets
    // both. The photo copy always comes last.
    if (format != PageFormat::frames)
        kinds.push_back({kThumbnailSize, kMiniFolder});
    if (format != PageFormat::noFrames)
        kinds.push_back({kChoiceThumbnailSize, kMiniaFolder});
    kinds.push_back({kPhotoCopySize, kJpegFolder});
    return kinds;
}

std::uintmax_t sourceFileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A file that cannot be read reports 0, the same as an empty one.
    return error ? 0 : size;
}

} // namespace generator
