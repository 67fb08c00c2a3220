#include "generator/jobs/resizer_launch.h"

#include "common/program_names.h"
#include "generator/album/generation_error.h"
#include "generator/jobs/process_launcher.h"

#include <filesystem>
#include <system_error>

namespace generator {

std::string resizerCommandLine(const std::string& programFolder, const ResizerJob& job)
{
    return programFolder + common::kResizerProgram + " " + std::to_string(job.size) + " " + "\"" + job.input + "\""
        + " " + "\"" + job.output + "\"";
}

std::string resizerCommandLine(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& options)
{
    std::string line = program;
    for (const std::string& option : options)
        line += " " + option;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The sizes stand at 0, 3, 5...; the paths between them.
        const bool size = i == 0 || (i >= 3 && i % 2 == 1);
        line += size ? " " + arguments[i] : " \"" + arguments[i] + "\"";
    }
    return line;
}

void launchResizerJob(ProcessLauncher& launcher, const std::string& programFolder, const ResizerJob& job)
{
    LaunchRequest request;
    request.program = programFolder + common::kResizerProgram;
    request.arguments = {std::to_string(job.size), job.input, job.output};
    request.commandLine = resizerCommandLine(programFolder, job);
    launcher.launch(request);
}

const LaunchPlaceRow& launchPlace(LaunchPlace place)
{
    for (const LaunchPlaceRow& row : kLaunchPlaces) {
        if (row.place == place)
            return row;
    }
    return kLaunchPlaces[0]; // unreachable: every place has its row
}

std::vector<PictureKind> pictureKinds(PageFormat format)
{
    std::vector<PictureKind> kinds;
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
    return error ? 0 : size;
}

} // namespace generator
