#pragma once

#include "generator/album/album_layout.h"

#include <cstddef>
#include <string>

namespace generator {

struct AlbumPlan;
struct AlbumSettings;
struct PageFragments;

// The album without frames: page01.html on, eight thumbnails a page in two rows of four;
// then the closing page (written even when no photo is left for it) and page00.html.
inline constexpr int kThumbnailCellsPerRow = 4;
inline constexpr int kThumbnailCellsPerPage = 8;

PageSplit thumbnailPageSplit(std::size_t photos);

// Thumbnail page number (1 on; fullPages + 1 is the closing page).
std::string thumbnailPageText(const AlbumPlan& plan, const AlbumSettings& settings, const PageFragments& fragments,
                              int number);
// page00.html: the title and a link to every thumbnail page.
std::string thumbnailStartPageText(const AlbumPlan& plan, const AlbumSettings& settings,
                                   const PageFragments& fragments);

} // namespace generator
