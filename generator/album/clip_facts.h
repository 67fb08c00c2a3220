#pragma once

#include "generator/album/media_kind.h"

#include <string>

namespace generator {

// What Debian's ffprobe says of a clip; `probed` false when it could not be read (ffprobe
// missing, the file damaged or not a clip).
struct ClipFacts {
    bool probed = false;
    double seconds = 0;
    int width = 0; // upright, as players show it
    int height = 0;
    std::string video; // codec names as ffprobe gives them ("h264", "hevc", "vp9"); empty: none
    std::string audio;
    std::string created; // the container's creation time (ISO 8601), when it has one
};

ClipFacts probeClip(const std::string& path);

// True when the ffmpeg and ffprobe programs are on the PATH: without them clips are left out.
bool clipToolsPresent();

// The kinds a format takes on this machine: its own, less the clips where ffmpeg is missing.
TakesKind kindsTakenHere(TakesKind takes);

// The file the album offers of a clip, copied without re-encoding: "mp4" for H.264 and HEVC
// with AAC or MP3 sound or none (HEVC plays in Safari and, with the hardware for it, in Chromium; not in Firefox), "webm"
// for VP8, VP9 and AV1 with Opus or Vorbis sound or none; else the clip's own extension
// (offered for download, its poster shown).
std::string clipCopyExtension(const ClipFacts& facts, const std::string& ownExtension);

} // namespace generator
