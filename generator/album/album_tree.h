#pragma once

#include "generator/album/album_file.h"
#include "generator/album/media_kind.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace generator {

// A folder of the photo tree that holds at least one photo somewhere under it: one album.
struct AlbumFolder {
    std::string path;                  // under the photo folder, "/" after each step: "" for the top, "2024/Italie/"
    std::string name;                  // the folder's own name; empty for the top
    AlbumFileSettings settings;        // what its album.txt says
    std::vector<std::string> photos;   // its own photos' names, in photo order, without those excluded
    std::vector<AlbumFolder> children; // in French natural order of their names

    // Its photos and those of every album below it.
    std::size_t photoCountAll() const;
    // It and every album below it.
    std::size_t albumCount() const;
};

// What the walk did not take, by kind, and each file's path under the photo folder.
struct LeftOut {
    std::map<MediaKind, int> counts;
    std::vector<std::string> names;

    void add(MediaKind kind, std::string path);
    bool empty() const { return names.empty(); }
};

// The photo folder seen as a tree of albums.
struct PhotoTree {
    AlbumFolder top;
    // In French, in the order met: folders that could not be read, loops and second links
    // to one folder, album files' bad lines. None costs more than its own folder or line.
    std::vector<std::string> problems;
    LeftOut leftOut;
};

// Walks the photo folder: hidden names (a dot first, "@eaDir") and the web folder itself are
// skipped, as is a folder whose album file says "masquer". Links to folders are followed,
// each folder once (by device and inode): a second way to it is named and not taken, and a
// loop ends there. A folder that cannot be read is named and left out; the top one throws
// GenerationError. takes: the kinds kept as photos; every other regular file counts in
// leftOut (the album files and hidden names excepted): the format's own (AlbumFormat::takes),
// so that what is left out follows what the album learns to show.
PhotoTree walkPhotoTree(const std::string& photoFolder, const std::string& webFolder, TakesKind takes);

// "3 vidéos, 12 fichiers HEIC et 2 autres fichiers laissés de côté"; empty when nothing was.
std::string leftOutSentence(const LeftOut& leftOut);

// What the window says of a photo folder for the modern album: "1 240 photos dans 37
// dossiers" (the folders that hold photos of their own), "1 photo dans 1 dossier".
std::string treeCountText(const PhotoTree& tree);

// For an album of the folder alone: "2 sous-dossiers non parcourus : l'album moderne les
// prend aussi", counting the sub-folders that are neither hidden nor the web folder;
// empty when there is none.
std::string subFoldersNotEntered(const std::string& photoFolder, const std::string& webFolder);

// A count as French writes it: "1 240", a space between thousands.
std::string frenchCount(std::size_t count);

} // namespace generator
