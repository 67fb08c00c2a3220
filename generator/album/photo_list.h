#pragma once

#include "generator/album/media_kind.h"

#include <string>
#include <vector>

namespace generator {

// True for a name the photo list takes: ".jpg" or ".jpeg" in any letter case, not hidden
// (a dot first), something before the extension.
bool isPhotoName(const std::string& name);

// The photos of a folder as the photo list shows them: regular files of the kinds taken
// (JPEG unless told), in photo order (below).
// GenerationError names the folder when it cannot be read.
std::vector<std::string> listPhotoFiles(const std::string& folder, TakesKind takes = isJpeg);

// The photos of an album made from the folder: its photo list without those its album
// file leaves out ("exclure : NOM.jpg" lines of album.txt, album_file.h).
std::vector<std::string> listAlbumPhotos(const std::string& folder, TakesKind takes = isJpeg);

// "3 photos d'autres sortes (HEIC, PNG, AVIF, vidéos) laissées de côté : l'album moderne les
// prend", for a classic album of the folder's JPEGs; empty when there are none.
std::string leftOutOfClassicText(const std::vector<std::string>& modernFiles);

// The order of a French user's file manager: letters compared without case and accents
// first, numbers inside names by value ("photo 2" before "photo 10"), then accents, then
// small letters before capitals, and last the exact bytes, so that the order of any set
// of names is always the same.
void sortInPhotoOrder(std::vector<std::string>& names);

} // namespace generator
