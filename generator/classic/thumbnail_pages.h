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

// Thumbnail page number (1 on; fullPages + 1 is the closing page) in the pieces a run
// writes it in, each from the options as they stand when its turn comes: the opening as
// the page begins, each cell as its photo comes, then the end.
class ThumbnailPage {
public:
    ThumbnailPage(const AlbumPlan& plan, const PageFragments& fragments, int number);

    int cellCount() const { return cells_; }
    // The plan's number of the photo in cell k.
    std::size_t photo(int k) const { return first_ + static_cast<std::size_t>(k); }
    bool full() const { return full_; }

    std::string opening(const AlbumSettings& settings) const;
    // With the row break after the first row of a full page.
    std::string cell(int k, const AlbumSettings& settings) const;
    std::string ending() const;

private:
    const AlbumPlan& plan_;
    const PageFragments& f_;
    int number_;
    int pageCount_;
    std::size_t first_;
    int cells_;
    bool full_;
};

// The whole page from one state of the options.
std::string thumbnailPageText(const AlbumPlan& plan, const AlbumSettings& settings, const PageFragments& fragments,
                              int number);
// page00.html: the title and a link to every thumbnail page.
std::string thumbnailStartPageText(const AlbumPlan& plan, const AlbumSettings& settings,
                                   const PageFragments& fragments);

} // namespace generator
