#include "generator/jobs/resize_job.h"

#include "generator/album/album_layout.h"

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
    return job.copies.size();
}

namespace {

std::vector<std::string> options(const ResizeJob& job)
{
    std::vector<std::string> words;
    if (job.sequential)
        words.push_back("--sequential");
    if (job.keepFacts)
        words.push_back("--facts");
    return words;
}

} // namespace

std::string resizerCommandLine(const std::string& program, const ResizeJob& job)
{
    std::string line = program;
    for (const std::string& option : options(job))
        line += " " + option;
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
    request.options = options(job);
    request.commandLine = resizerCommandLine(program, job);
    request.timeLimit = job.timeLimit;
    request.childFolders = job.childFolders;
    request.tag = tag;
    bool bound = false;
    for (std::size_t i = 0; i < job.copies.size(); ++i) {
        const ResizeCopy& copy = job.copies[i];
        const std::string plain = copyPath(job, copy);
        const std::string given =
            copy.childFolder < 0 ? plain : childFolderPath(static_cast<std::size_t>(copy.childFolder)) + copy.name;
        bound = bound || copy.childFolder >= 0;
        request.arguments.push_back(std::to_string(copy.side));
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
