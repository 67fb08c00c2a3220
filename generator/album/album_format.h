#pragma once

#include "generator/album/album_settings.h"
#include "generator/album/media_kind.h"

#include <functional>
#include <span>
#include <string_view>

namespace generator {

class RunHost;
struct AlbumPlan;
struct PlannedPhoto;
struct RunTools;

// A kind of picture an album holds of every photo: its longer side and its folder.
struct PictureKind {
    int size;
    const char* subFolder;
};

// Everything the program knows of an album format, declared once for each: the console's
// word, the window's label, the order it takes unless told, its entry page, its folders,
// the pictures each photo needs and how its pages are written. The front ends list formats
// from here, in this order; the run does what the format says.
struct AlbumFormat {
    PageFormat id;
    const char* option; // --format WORD
    const char* label;  // the window's button
    PhotoOrder defaultOrder;
    const char* entryPage; // under the web folder
    bool choiceFrames;     // the framed pages: thumbnails per frame and one frame apply
    bool thumbnailPages;   // the pages without frames, page00.html on
    // Its folders inside the web folder, parents first: refused before the first write when
    // a link or something else stands there.
    std::span<const char* const> folders;
    // The pictures each photo needs, in the order its pages first need them; empty when
    // they depend on the photo (planPictures decides).
    std::span<const PictureKind> pictures;
    // The files of the photo folder it makes pages of.
    TakesKind takes;
    // Sets photo.job's copies (the photo, album and name are set).
    void (*planPictures)(const AlbumFormat& format, PlannedPhoto& photo);
    // A run of the format: it plans the album, writes its pages and launches its jobs as it
    // walks the plan; picturesPlanned learns how many pictures the album holds.
    void (*run)(AlbumSettings& settings, RunHost& host, const RunTools& tools,
                const std::function<void(int)>& picturesPlanned);
    // Sets plan.files: every file the album writes besides the pictures (its photos planned).
    void (*planFiles)(const AlbumSettings& settings, AlbumPlan& plan);
};

// Every format, in the window's order (its buttons) and the console's.
std::span<const AlbumFormat> albumFormats();
const AlbumFormat& albumFormat(PageFormat id);
// Null when no format has that word.
const AlbumFormat* albumFormatNamed(std::string_view option);
// The formats' words, joined: "frames|noframes|both|modern"; with a last separator of its
// own ("frames, noframes, both ou modern").
std::string albumFormatWords(std::string_view separator, std::string_view lastSeparator = {});

} // namespace generator
