#pragma once

#include "generator/album/album_layout.h"
#include "generator/album/album_settings.h"
#include "generator/jobs/resize_job.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace generator {

// The job that makes every picture a classic album of the settings' format holds of a photo
// (read from listed, its pictures named adjusted), in the order its pages first need them.
ResizeJob classicPhotoJob(const AlbumSettings& settings, const std::string& listed, const std::string& adjusted);

// Which copy of such a job goes to the album folder subFolder.
std::size_t copyInFolder(const ResizeJob& job, const char* subFolder);

// The program's six launch places and their pause units after a launch.
enum class LaunchPlace {
    thumbnailFirstRow,    // thumbnail pages, first row of a page
    thumbnailSecondRow,   // thumbnail pages, second row of a page
    thumbnailClosingPage, // thumbnail pages, the closing page
    choiceFrames,         // n_framec
    singleChoiceFrame,    // g_framec
    photoPages,           // g_photo
};

// The picture each place makes: its longer side and the album folder it goes to.
struct LaunchPlaceRow {
    LaunchPlace place;
    int size;
    const char* subFolder;
};

// clang-format off
inline constexpr LaunchPlaceRow kLaunchPlaces[] = {
    {LaunchPlace::thumbnailFirstRow, kThumbnailSize, kMiniFolder},
    {LaunchPlace::thumbnailSecondRow, kThumbnailSize, kMiniFolder},
    {LaunchPlace::thumbnailClosingPage, kThumbnailSize, kMiniFolder},
    {LaunchPlace::choiceFrames, kChoiceThumbnailSize, kMiniaFolder},
    {LaunchPlace::singleChoiceFrame, kChoiceThumbnailSize, kMiniaFolder},
    {LaunchPlace::photoPages, kPhotoCopySize, kJpegFolder},
};
// clang-format on

const LaunchPlaceRow& launchPlace(LaunchPlace place);

// A kind of picture an album holds: its longer side and its folder.
struct PictureKind {
    int size;
    const char* subFolder;
};

// The pictures an album of this format holds of each photo, in the order its pages first
// need them.
std::vector<PictureKind> pictureKinds(PageFormat format);

// The length of the source photo, for the pause after its launch; 0 when it cannot be
// read (the run names that photo as failed, and goes on).
std::uintmax_t sourceFileSize(const std::string& path);

} // namespace generator
