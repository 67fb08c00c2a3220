#pragma once

#include "generator/album/album_settings.h"
#include "generator/album/photo_facts.h"
#include "generator/jobs/resize_job.h"
#include "generator/modern/modern_copies.h"

#include <optional>
#include <string>
#include <vector>

namespace generator {

struct AlbumFormat;

// A photo as the album plans it, before anything is written: its names, what it says of
// itself, and every picture the album holds of it.
struct PlannedPhoto {
    std::string listed;   // as the folder lists it: the photo is read under this name
    std::string adjusted; // the album's name of its pictures: a JPEG's (".jpg") whatever the photo's kind
    std::string video;    // a clip's copy in the video folder; empty for a photo
    std::string original; // the photo's own name under the case settings, extension kept
    // listed, or in a tree of albums the name its path gives it, unique across the tree (the
    // album keeps the photo file itself under it)
    std::string unique;
    std::string page; // its photo page
    PhotoFacts facts; // read only for a format whose pages show them
    // The modern album's copies and thumbnails, as its pages offer them.
    std::vector<ModernCopy> copies;
    std::vector<ModernCopy> thumbnails;
    // Every picture of it, in the order the pages first need them: one job.
    ResizeJob job;
};

// An album of the modern album's tree: a folder of the photo folder holding photos
// somewhere under it. Its own photos stand together in the plan's list.
struct PlannedAlbum {
    std::string folder; // its pages' folder under the web folder, "/" after each step: "" for the top
    std::string title;  // as its album file or its folder names it (UTF-8, not escaped)
    std::string description;
    int parent = -1;
    std::vector<std::size_t> children; // in the album's order
    std::size_t firstPhoto = 0;        // its own photos: plan.photos[firstPhoto, firstPhoto + photoCount)
    std::size_t photoCount = 0;
    std::size_t allPhotos = 0;         // its own and every album's below it
    std::optional<std::size_t> cover;  // the photo whose thumbnails stand for it
    std::optional<DateTaken> earliest; // the span of its dated photos, all levels
    std::optional<DateTaken> latest;
};

// The whole album, in the photos' order. The page writers are functions of it (and of the
// settings the user may change during the run); the run walks it to launch the jobs.
struct AlbumPlan {
    std::vector<PlannedPhoto> photos;
    // The tree of albums, the top first, each before those below it; empty for an album of
    // one folder.
    std::vector<PlannedAlbum> albums;
    // Every file of the album besides its photos' pictures, by its path under the web folder
    // (at any depth): pages, stylesheets, files copied in. Planned by the format.
    std::vector<std::string> files;

    // Every picture the album holds of its photos.
    int pictureCount() const;
    // The first photo's page; empty without a photo.
    std::string firstPhotoPage() const { return photos.empty() ? std::string() : photos.front().page; }
};

// The classic formats' pictures: the format's kinds, in its order.
void planClassicPictures(const AlbumFormat& format, PlannedPhoto& photo);
// The classic formats' pages and copied files (plan.files), the photos planned.
void planClassicFiles(const AlbumSettings& settings, AlbumPlan& plan);

// Every file the plan will write, by its path under the web folder: each photo's pictures,
// then the album's other files. What the plan holds is what is listed, so whatever a
// format comes to plan (deeper pages, files beside the pictures) is listed with it.
std::vector<std::string> plannedFiles(const AlbumPlan& plan);
// The folders those files stand in (every step of each), parents first, each once.
std::vector<std::string> plannedFolders(const std::vector<std::string>& files);

// The plan of the settings' photos, in their order, named as settings.photoPages says (the
// run's planned names; for writers called alone, the rule's under the case flags).
// The pictures each photo needs are the settings' format's. facts: what each photo says of
// itself, in the same order; empty when the format does not read them. albums: the tree of
// albums over those photos, for a format that makes one.
AlbumPlan planAlbum(const AlbumSettings& settings, std::vector<PhotoFacts> facts = {},
                    std::vector<PlannedAlbum> albums = {});

} // namespace generator
