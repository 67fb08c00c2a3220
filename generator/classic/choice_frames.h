#pragma once

#include "generator/album/album_layout.h"

#include <string>

namespace generator {

struct AlbumPlan;
struct AlbumSettings;
struct PageFragments;

// The thumbnail column of the framed album: framec00.html, framec01.html... of
// thumbnailsPerFrame thumbnails each, chained by "précédentes"/"suivantes" rows, or all of
// them in framec00.html.
struct ChoiceFrames {
    int perFrame = 0;
    PageSplit split;
    bool single = false;

    int frameCount() const { return single ? 1 : split.pageCount(); }
    // The photos of frame k: [first, first + count).
    std::size_t first(int k) const { return single ? 0 : static_cast<std::size_t>(k * perFrame); }
    std::size_t count(int k, std::size_t photos) const;
};

// single: every thumbnail in framec00.html, whatever thumbnailsPerFrame says.
ChoiceFrames choiceFrames(const AlbumSettings& settings, std::size_t photos, bool single);

// Frame k in the two pieces a run writes it in: the opening (the colour) as the frame
// begins, the rest once its thumbnails are launched; and whole.
std::string choiceFrameOpening(const AlbumSettings& settings, const PageFragments& fragments);
std::string choiceFrameRest(const AlbumPlan& plan, const PageFragments& fragments, const ChoiceFrames& frames, int k);
std::string choiceFrameText(const AlbumPlan& plan, const AlbumSettings& settings, const PageFragments& fragments,
                            const ChoiceFrames& frames, int k);

// The whole number of thumbnails per frame: the clamped value (which may carry a fraction)
// rounded once, halves to even, so each photo lands in exactly one frame.
int wholeThumbnailsPerFrame(double thumbnailsPerFrame);

// The run's clamping of the thumbnails-per-frame box: below 4 gives 4, above 32 gives 32.
double clampedThumbnailsPerFrame(double thumbnailsPerFrame);

} // namespace generator
