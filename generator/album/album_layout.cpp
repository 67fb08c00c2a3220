/*
 * Builds the album's sub-folder paths, relative links and page file names from fixed parts, and
 * cuts a count of items into full pages plus a remainder.
 */
#include "generator/album/album_layout.h"

#include "generator/album/photo_names.h"

namespace generator {

std::string withTrailingSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != kSeparator)
        folder += kSeparator;
    return folder;
}

std::string albumSubFolder(const std::string& webFolder, const char* name)
{
    return webFolder + name + kSeparator;
}

std::string folderLink(const char* name)
{
    return std::string(name) + "/";
}

std::string thumbnailPageTitle(int number)
{
    return "page" + pageNumberText(number);
}

std::string thumbnailPageName(int number)
{
    return thumbnailPageTitle(number) + ".html";
}

std::string choiceFrameName(int number)
{
    return "framec" + pageNumberText(number) + ".html";
}

PageSplit splitIntoPages(int itemCount, int perPage)
{
    PageSplit split;
    // Example: 35 items at 16 a page give 2 full pages and a remainder of 3, so pageCount() gives
    // 3.
    split.fullPages = itemCount / perPage;
    split.remainder = itemCount - perPage * split.fullPages;
    return split;
}

} // namespace generator
