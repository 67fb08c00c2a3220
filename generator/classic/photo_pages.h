#pragma once

#include <string>

namespace generator {

struct AlbumSettings;
struct PageFragments;
struct PlannedPhoto;

// framep.html: the choice column framec00.html beside the first photo's page.
std::string photoFramesetText(const PageFragments& fragments, const std::string& firstPhotoPage);

// The photo's page in "jpeg", around its 640-pixel copy.
std::string photoPageText(const PlannedPhoto& photo, const AlbumSettings& settings, const PageFragments& fragments);

} // namespace generator
