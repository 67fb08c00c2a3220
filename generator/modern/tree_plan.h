#pragma once

#include "generator/album/album_settings.h"
#include "generator/album/album_tree.h"
#include "generator/album/photo_facts.h"
#include "generator/run/album_plan.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

// The folder name an album's pages get in the web folder: its name in small ASCII
// letters and digits, accents taken off, every other run of characters one "-", at most
// 40 bytes ("Été 2023.v2" -> "ete-2023-v2", "Tom & Jerry #1" -> "tom-jerry-1"); "album"
// when nothing is left. Safe in a URL, on every file system, and never hidden.
std::string webFolderName(std::string_view name);

// The tree's photos before their facts are read: their paths under the photo folder in
// the walk's order (album by album, parents first), the name each has in the album's
// pictures, and the albums, each with its own photos' range in that order.
struct TreeListing {
    std::vector<std::string> photoFiles;
    std::vector<std::string> albumNames;
    std::vector<PlannedAlbum> albums;
    std::vector<const AlbumFolder*> folders; // the walk's folder of each album
    std::shared_ptr<const PhotoTree> keep;   // the walk those point into, when the listing holds it
};

// The top album's photos keep their names; a sub-album's get its web folder path before
// them ("2024-italie-IMG_1.jpg"), made unique across the tree, letter case aside.
TreeListing listTree(const PhotoTree& tree);

// Puts each album's photos and sub-albums in its order (its album file's "ordre", else its
// parent's; photos by `photos` and sub-albums by name when none says), fills the counts,
// date spans and covers, and returns the new order of the photos, to apply (permute) to
// every list that follows them. problems: covers named that are not there.
std::vector<std::size_t> orderTree(TreeListing& listing, const std::vector<PhotoFacts>& facts, PhotoOrder photos,
                                   std::vector<std::string>& problems);

// "juillet 2024", "mai – juillet 2024", "2023 – 2025"; empty without a date.
std::string dateSpan(const PlannedAlbum& album);

} // namespace generator
