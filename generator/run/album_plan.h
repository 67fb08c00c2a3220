#pragma once

#include "generator/album/album_settings.h"
#include "generator/album/photo_facts.h"
#include "generator/jobs/resize_job.h"
#include "generator/modern/modern_copies.h"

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
    std::string page;     // its photo page
    PhotoFacts facts;     // read only for a format whose pages show them
    // The modern album's copies and thumbnails, as its pages offer them.
    std::vector<ModernCopy> copies;
    std::vector<ModernCopy> thumbnails;
    // Every picture of it, in the order the pages first need them: one job.
    ResizeJob job;
};

// The whole album, in the photos' order. The page writers are functions of it (and of the
// settings the user may change during the run); the run walks it to launch the jobs.
struct AlbumPlan {
    std::vector<PlannedPhoto> photos;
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
// itself, in the same order; empty when the format does not read them.
AlbumPlan planAlbum(const AlbumSettings& settings, std::vector<PhotoFacts> facts = {});

} // namespace generator
