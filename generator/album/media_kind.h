#pragma once

#include <string>

namespace generator {

// What a file of a photo folder is, told by its extension (any letter case). The album
// tree and the phone formats both ask here, so that a new kind is one line.
enum class MediaKind {
    Jpeg,  // .jpg .jpeg
    Heif,  // .heic .heif
    Png,   // .png
    Avif,  // .avif
    Clip,  // .mp4 .mov .m4v .webm .mkv .avi
    Other, // anything else, hidden names (a dot first) and names that are only an extension
};

MediaKind mediaKindOfName(const std::string& name);

// True for the still photos (JPEG, HEIF, PNG, AVIF).
bool isStillPhoto(MediaKind kind);

bool isJpeg(MediaKind kind);

// What a format takes of a photo folder's files.
using TakesKind = bool (*)(MediaKind kind);

} // namespace generator
