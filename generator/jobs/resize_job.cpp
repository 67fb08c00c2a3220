/*
 * Turns a ResizeJob into the text shown for it and the process request that runs it. copyPath
 * names each copy under the album. withCopies and copyInFolder split a job and search it.
 * resizerCommandLine builds the displayed line, and resizerRequest builds the LaunchRequest with
 * two parallel lists: plain paths, kept for the command line and the record, and paths through the
 * child's folder descriptors, which the process gets. When no copy is bound to a folder,
 * childArguments is emptied and the process gets the plain list.
 */
#include "generator/jobs/resize_job.h"

#include "generator/album/album_layout.h"

#include <algorithm>
#include <cstdio>

namespace generator {

std::string copyPath(const ResizeJob& job, const ResizeCopy& copy)
{
    return albumSubFolder(job.album, copy.folder.c_str()) + copy.name;
}

ResizeJob withCopies(const ResizeJob& job, std::vector<ResizeCopy> copies)
{
    ResizeJob part = job;
    part.copies = std::move(copies);
    return part;
}

std::size_t copyInFolder(const ResizeJob& job, const std::string& folder)
{
    for (std::size_t i = 0; i < job.copies.size(); ++i) {
        if (job.copies[i].folder == folder)
            return i;
    }
    // Not found is the copy count: a job of three copies, none in the folder, gives 3.
    return job.copies.size();
}

namespace {

std::vector<std::string> options(const ResizeJob& job)
{
    // A clip's helper takes only --hevc; sequential and keepFacts are never passed to it.
    if (job.clip)
        return job.hevc ? std::vector<std::string>{"--hevc"} : std::vector<std::string>{};
    std::vector<std::string> words;
    if (job.sequential)
        words.push_back("--sequential");
    if (job.keepFacts)
        words.push_back("--facts");
    return words;
}

std::string secondsText(double seconds)
{
    char text[32];
    // Three decimals always: 2.5 gives "2.500".
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The clip's arguments: the clip, the poster's time, the video's path (or "-" when it is up
// to date), then a size and a path per poster copy; plain paths, and the same through the
// child's folders.
void clipArguments(const ResizeJob& job, LaunchRequest& request)
{
    // Gives the pair (plain, given); given equals plain for an unbound copy, and for childFolder 1
    // it is "/proc/self/fd/4/" followed by the name.
    const auto paths = [&](const ResizeCopy& copy) {
        const std::string plain = copyPath(job, copy);
        return std::pair{
            plain,
            copy.childFolder < 0 ? plain : childFolderPath(static_cast<std::size_t>(copy.childFolder)) + copy.name};
    };
    // Stays "-" when the job has no side-0 copy; if several had side 0, the last would win.
    std::pair<std::string, std::string> video{"-", "-"};
    for (const ResizeCopy& copy : job.copies)
        if (copy.side == 0)
            video = paths(copy);
    // The clip and poster time are the same in both lists, keeping them aligned index for index.
    for (auto* list : {&request.arguments, &request.childArguments})
        list->insert(list->end(), {job.photo, secondsText(job.posterSeconds)});
    request.arguments.push_back(video.first);
    request.childArguments.push_back(video.second);
    // With copies 0, 640 and 160, the arguments are: clip, "2.500", video path, "640", path,
    // "160", path.
    for (const ResizeCopy& copy : job.copies) {
        if (copy.side == 0)
            continue;
        const auto [plain, given] = paths(copy);
        request.arguments.insert(request.arguments.end(), {std::to_string(copy.side), plain});
        request.childArguments.insert(request.childArguments.end(), {std::to_string(copy.side), given});
    }
}

} // namespace

std::string clipProgram(const std::string& resizerProgram)
{
    const std::size_t slash = resizerProgram.rfind('/');
    // "/opt/x/resizer" gives "/opt/x/varnook-clip"; a program with no slash gives the bare name.
    return (slash == std::string::npos ? std::string() : resizerProgram.substr(0, slash + 1)) + "varnook-clip";
}

std::string resizerCommandLine(const std::string& program, const ResizeJob& job)
{
    if (job.clip) {
        std::string line = clipProgram(program);
        for (const std::string& option : options(job))
            line += " " + option;
        // Paths are quoted and the poster time is left bare, matching the argument order of
        // clipArguments.
        line += " \"" + job.photo + "\" " + secondsText(job.posterSeconds);
        std::string video = "-";
        for (const ResizeCopy& copy : job.copies)
            if (copy.side == 0)
                video = "\"" + copyPath(job, copy) + "\"";
        line += " " + video;
        for (const ResizeCopy& copy : job.copies)
            if (copy.side != 0)
                line += " " + std::to_string(copy.side) + " \"" + copyPath(job, copy) + "\"";
        return line;
    }
    std::string line = program;
    for (const std::string& option : options(job))
        line += " " + option;
    // Copies 160 and 640 give: program 160 "photo" "…/mini/A" 640 "…/img/A"; the input follows
    // only the first size.
    for (std::size_t i = 0; i < job.copies.size(); ++i) {
        line += " " + std::to_string(job.copies[i].side);
        if (i == 0)
            line += " \"" + job.photo + "\"";
        line += " \"" + copyPath(job, job.copies[i]) + "\"";
    }
    return line;
}

LaunchRequest resizerRequest(const std::string& program, const ResizeJob& job, std::uint64_t tag)
{
    LaunchRequest request;
    request.program = program;
    // Kept apart from arguments; the launcher places options before them.
    request.options = options(job);
    request.commandLine = resizerCommandLine(program, job);
    request.timeLimit = job.timeLimit;
    request.childFolders = job.childFolders;
    request.tag = tag;
    if (job.clip) {
        // Replaced after commandLine was built, which is fine because resizerCommandLine derives
        // the clip program itself.
        request.program = clipProgram(program);
        clipArguments(job, request);
        const bool bound = std::any_of(job.copies.begin(), job.copies.end(),
                                       [](const ResizeCopy& copy) { return copy.childFolder >= 0; });
        if (!bound)
            request.childArguments.clear();
        return request;
    }
    bool bound = false;
    for (std::size_t i = 0; i < job.copies.size(); ++i) {
        const ResizeCopy& copy = job.copies[i];
        const std::string plain = copyPath(job, copy);
        const std::string given =
            copy.childFolder < 0 ? plain : childFolderPath(static_cast<std::size_t>(copy.childFolder)) + copy.name;
        bound = bound || copy.childFolder >= 0;
        request.arguments.push_back(std::to_string(copy.side));
        // Each side is copied into both lists so that childArguments stays aligned with arguments.
        request.childArguments.push_back(request.arguments.back());
        if (i == 0) {
            request.arguments.push_back(job.photo);
            request.childArguments.push_back(job.photo);
        }
        request.arguments.push_back(plain);
        request.childArguments.push_back(given);
    }
    // The process gets the plain arguments unless some output goes through a folder.
    if (!bound)
        request.childArguments.clear();
    return request;
}

} // namespace generator
