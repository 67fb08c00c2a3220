#pragma once

#include "generator/album/album_settings.h"
#include "generator/album/photo_facts.h"
#include "generator/modern/modern_copies.h"
#include "generator/run/album_plan.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

// The modern album's skeletons, read from the program's "modern" folder: the pages, the
// pieces repeated in them, and the stylesheet and script copied into the album.
struct ModernTemplates {
    std::string index;
    std::string tile;
    std::string albumTile;
    std::string pageLink;
    std::string photo;
    std::string clip; // a clip's stage on its page, in place of the photo's
    std::string style;
    std::string script;
};

inline constexpr const char* kModernDataFolder = "modern/";
inline constexpr const char* kModernStyleFile = "album.css";
inline constexpr const char* kModernScriptFile = "album.js";
// Thumbnails per index page: a phone scrolls through them smoothly, whatever the album's size.
inline constexpr int kModernTilesPerPage = 60;

// GenerationError naming the file that cannot be read.
ModernTemplates readModernTemplates(const std::string& programFolder);

// A skeleton filled in: {{key}} becomes the value (written as given: the caller escapes
// it); {{#key}}...{{/key}} is kept only when the value is not empty, {{^key}}...{{/key}}
// only when it is. An unknown key counts as empty.
using TemplateValues = std::map<std::string, std::string, std::less<>>;
std::string fillTemplate(std::string_view skeleton, const TemplateValues& values);

// A photo of the modern album, as its pages show it.
using ModernPhoto = PlannedPhoto;

// index.html, index2.html...
std::string modernIndexName(int page);
// How many index pages hold the album's photos (at least one).
int modernIndexPageCount(std::size_t photos);

// The background the modern album shows: the person's choice, or else its own neutral
// colour without a picture.
void settleModernBackground(AlbumSettings& settings);

// Black or white, whichever contrasts more with the colour ("RRGGBB"): "#000" or "#fff".
std::string readableTextColour(std::string_view background);
// The contrast ratio of two colours, 1 to 21.
double contrastRatio(std::string_view first, std::string_view second);

// The name a photo's page shows: its caption, or else its listed name without extension.
std::string shownName(const ModernPhoto& photo);

// Where an album's pages stand in a tree of albums; the default, for the album of one
// folder, is no tree.
struct AlbumPlace {
    bool inTree = false;
    std::string folder; // the album's folder under the web folder, "/" after each step
    std::string title;  // plain UTF-8; empty for the top, which takes the settings' title
    std::string description;
    std::size_t allPhotos = 0;
    // The albums from the top down to this one's parent: their folders and titles.
    std::vector<std::pair<std::string, std::string>> above;
    struct SubAlbum {
        std::string folder; // under the web folder
        std::string title;
        const ModernPhoto* cover = nullptr;
        std::size_t photos = 0; // all levels
        std::string span;       // "juillet 2024"
    };
    std::vector<SubAlbum> subAlbums;
};

// The place of the plan's album number `album` (plan.albums).
AlbumPlace albumPlaceOf(const AlbumPlan& plan, std::size_t album);

// The index pages an album needs: its sub-albums' tiles first, then its photos'.
int modernIndexPageCount(const AlbumPlace& place, std::size_t photos);

std::string modernIndexText(const ModernTemplates& templates, const AlbumSettings& settings,
                            std::span<const ModernPhoto> photos, int page, const AlbumPlace& place = {});
std::string modernPhotoText(const ModernTemplates& templates, const AlbumSettings& settings,
                            std::span<const ModernPhoto> photos, std::size_t photo, const AlbumPlace& place = {});

} // namespace generator
