#pragma once

#include "generator/jobs/process_launcher.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace generator {

// One picture a job makes of its photo: the longer side, the album folder it goes to
// ("mini", "img/640") and its name there.
struct ResizeCopy {
    int side = 0;
    std::string folder;
    std::string name;
    // Set by FolderBinding: the copy's folder among the job's childFolders; -1: plain path.
    int childFolder = -1;
};

// One resizer process: every picture it makes of one photo, from one decode. It travels
// the whole launch chain as it is, and becomes an argument vector only where the process
// is started (resizerRequest).
struct ResizeJob {
    std::string photo; // the path the photo is read from
    std::string album; // the web folder as the settings spell it; the copies' folders are in it
    std::vector<ResizeCopy> copies;
    bool sequential = false; // baseline copies even of a progressive photo
    bool keepFacts = false;  // the photo's date, camera and exposure in each copy (never GPS)
    // A clip's job (varnook-clip): its copies are a poster frame's, taken posterSeconds in,
    // and the clip itself (side 0) copied as a browser plays it.
    bool clip = false;
    bool hevc = false;
    double posterSeconds = 0;
    double clipSeconds = 0; // its length, for the time limit
    // Set on the way to the process: how long it may run (0: no limit), and the folders it
    // gets as descriptors.
    std::chrono::milliseconds timeLimit{0};
    std::vector<ChildFolder> childFolders{};
};

// The path of a copy under the album, as the command line, the record and the messages
// name it: "web/mini/A.JPG".
std::string copyPath(const ResizeJob& job, const ResizeCopy& copy);

// The job with these copies only (a picture that needs its own launch, or the pictures
// that are not up to date).
ResizeJob withCopies(const ResizeJob& job, std::vector<ResizeCopy> copies);

// Which copy of the job goes to the album folder; copies.size() when none does.
std::size_t copyInFolder(const ResizeJob& job, const std::string& folder);

// The text status lines and logs show: the program, the options, the sides bare and the
// paths quoted. The process itself gets an argument vector, so no character of a path is
// ever interpreted.
std::string resizerCommandLine(const std::string& program, const ResizeJob& job);

// The clip helper beside the resizer.
std::string clipProgram(const std::string& resizerProgram);

// The process for the job: SIZE INPUT OUTPUT, then SIZE OUTPUT for each further copy;
// a clip's: [--hevc] CLIP SECONDS VIDEO|- then SIZE OUTPUT for each poster copy;
// outputs through the job's child folders where it has them. tag comes back with the
// ended job.
LaunchRequest resizerRequest(const std::string& program, const ResizeJob& job, std::uint64_t tag = 0);

} // namespace generator
