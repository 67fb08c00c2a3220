#pragma once

#include "generator/album/album_layout.h"
#include "generator/album/album_settings.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace generator {

class ProcessLauncher;

// One resize: the longer side in pixels, the JPEG to read, the JPEG to write.
struct ResizerJob {
    int size = 0;
    std::string input;
    std::string output;
};

// programFolder + "brunsk" + " " + size + " " + "\"" + input + "\"" + " " + "\"" + output + "\"".
// It is the text that status lines and logs show; the process itself gets an argument
// vector, so no character of a path is ever interpreted.
std::string resizerCommandLine(const std::string& programFolder, const ResizerJob& job);
// The same text for any argument vector: options and sizes bare, paths quoted.
std::string resizerCommandLine(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& options = {});

// Starts the resizer in programFolder for the job and returns at once; GenerationError
// when it cannot be started.
void launchResizerJob(ProcessLauncher& launcher, const std::string& programFolder, const ResizerJob& job);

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
