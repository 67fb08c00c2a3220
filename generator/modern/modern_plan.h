#pragma once

namespace generator {

struct AlbumFormat;
struct AlbumPlan;
struct AlbumSettings;
struct PlannedPhoto;

// The modern album's folders inside the web folder, parents first: the photo pages, then
// one folder of pictures a step (kThumbnailSteps, then kPhotoSteps).
inline constexpr const char* kModernFolders[] = {"photo",   "img",      "img/240",  "img/480",
                                                 "img/640", "img/1280", "img/1920", "img/2560"};

// The photo's copies and thumbnails by its size (photoCopies, thumbnailCopies), and its
// one job: thumbnails first (the index needs them first), then the copies, sequential.
void planModernPictures(const AlbumFormat& format, PlannedPhoto& photo);
// The modern album's pages, stylesheet, script and copied files (plan.files), the photos
// planned.
void planModernFiles(const AlbumSettings& settings, AlbumPlan& plan);

} // namespace generator
