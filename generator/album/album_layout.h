#pragma once

#include <string>

namespace generator {

inline constexpr char kSeparator = '/';

// Album entries under webFolder, and the program's own files in programFolder.
inline constexpr const char* kJpegFolder = "jpeg";
inline constexpr const char* kMiniFolder = "mini";
inline constexpr const char* kMiniaFolder = "minia";
inline constexpr const char* kStartPage = "page00.html"; // thumbnailPageName(0)
inline constexpr const char* kTitleFrameFile = "frame1.html";
inline constexpr const char* kPhotoFramesetFile = "framep.html";
inline constexpr const char* kIndexFile = "index.html";
inline constexpr const char* kBackgroundFile = "back.gif";
inline constexpr const char* kBackgroundData = "back.don";
inline constexpr const char* kIndexData = "index.don";
inline constexpr const char* kHelpFile = "aide.htm";
// Stands for the copies of a photo that could not be read (from illisible.svg).
inline constexpr const char* kUnreadablePictureData = "illisible.jpg";

// The longer side of each kind of picture: thumbnails of the pages without frames (in
// "mini"), of the choice frames (in "minia"), and the copy on each photo page (in "jpeg").
inline constexpr int kThumbnailSize = 160;
inline constexpr int kChoiceThumbnailSize = 120;
inline constexpr int kPhotoCopySize = 640;

// A folder text ends with the separator, appended only when missing. An empty text stays
// empty: it stands for the current folder, and "" + name is a relative path.
std::string withTrailingSeparator(std::string folder);

// webFolder + name + separator, e.g. "album/" + "mini" -> "album/mini/".
std::string albumSubFolder(const std::string& webFolder, const char* name);

// An album sub-folder as a relative link from the web folder: "mini/".
std::string folderLink(const char* name);

// "page" + two-digit number: the thumbnail page's title and the text of links to it.
std::string thumbnailPageTitle(int number);
// thumbnailPageTitle + ".html"; "framec" + two-digit number + ".html".
std::string thumbnailPageName(int number);
std::string choiceFrameName(int number);

// A list cut into pages of perPage items: the full pages, then one page for the rest.
struct PageSplit {
    int fullPages = 0;
    int remainder = 0;
    // The page for the rest counts only when some item is left for it.
    int pageCount() const { return fullPages + (remainder != 0 ? 1 : 0); }
};

PageSplit splitIntoPages(int itemCount, int perPage);

} // namespace generator
