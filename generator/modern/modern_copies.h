#pragma once

#include <string>
#include <vector>

namespace generator {

// The copies of a photo that the modern album holds. Each stands in one folder of the
// album, named after its step ("img/1280/"), whatever size it has: a photo smaller than
// a step gets its own size there, and no copy is ever larger than the photo.
struct ModernCopy {
    int step = 0; // the folder's number
    int size = 0; // the copy's longer side
    int width = 0;
    int height = 0;
};

inline constexpr const char* kModernImageFolder = "img";
inline constexpr const char* kModernPhotoFolder = "photo";
// The photo files themselves, bytes and names unchanged, when the album offers them.
inline constexpr const char* kModernOriginalFolder = "original";
// Every original in one stored ZIP, beside the index.
inline constexpr const char* kModernZipFile = "album.zip";
inline constexpr int kPhotoSteps[] = {640, 1280, 1920, 2560};
// Thumbnails for tiles of about 200 CSS pixels: one for ordinary screens, one for dense ones.
inline constexpr int kThumbnailSteps[] = {240, 480};
// A size for a photo whose own size could not be read.
inline constexpr int kUnknownPhotoSide = 640;

// The size brunsk gives a photo of width x height when its longer side becomes size.
void scaledSize(int width, int height, int size, int& scaledWidth, int& scaledHeight);

// The photo copies, smallest first: every step up to the photo's longer side; the next
// step at the photo's own size when the largest step so far falls short of 90 % of it
// (a photo smaller than the first step gets just one copy, at its own size).
std::vector<ModernCopy> photoCopies(int width, int height);

// The thumbnails, by the same rule (a photo of 240 pixels or less gets just one).
std::vector<ModernCopy> thumbnailCopies(int width, int height);

// The modern album's own folders under the web folder, parents first ("photo", "img",
// "img/240"...).
std::vector<std::string> modernFolders();

// "img/640/" under the web folder.
std::string modernImageFolder(const std::string& webFolder, int step);
// "img/640": the step's folder inside the album.
std::string modernImageSubFolder(int step);
// "img/640/" as a link from the web folder.
std::string modernImageLink(int step);

} // namespace generator
