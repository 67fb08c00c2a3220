/*
 * Works out which resized copies of a photo the modern album stores and where they go. copiesAt
 * walks a list of step sizes upward, keeping every step below the photo's longer side and capping
 * the last copy at the photo's own size; scaledSize takes each copy's width and height from
 * resizer::targetSize. The folder helpers build the "img/<step>" names used for writing files and
 * for links.
 */
#include "generator/modern/modern_copies.h"

#include "resizer/resize_job.h"

#include <algorithm>

namespace generator {

namespace {

std::vector<ModernCopy> copiesAt(int width, int height, const int* steps, std::size_t count)
{
    // A side that is zero or negative makes the photo count as 640 × 640, so it still gets copies.
    if (width <= 0 || height <= 0)
        width = height = kUnknownPhotoSide;
    const int longer = std::max(width, height);
    std::vector<ModernCopy> copies;
    for (std::size_t i = 0; i < count; ++i) {
        const int step = steps[i];
        int size = step;
        if (step > longer) {
            // A step larger than the photo adds a copy at the photo's own size only when nothing
            // came before or the last copy is under 90 % of that size. Steps 640, 1280, 1920 for a
            // 1500-pixel side: 12800 < 13500, so the 1920 folder gets a 1500 copy; for 1400, 12800
            // < 12600 fails and the list ends at 1280.
            const bool wanted = copies.empty() || (copies.back().size * 10 < longer * 9);
            if (!wanted)
                break;
            size = longer;
        }
        ModernCopy copy{step, size, 0, 0};
        scaledSize(width, height, size, copy.width, copy.height);
        copies.push_back(copy);
        // Once a copy reaches the photo's own size no larger step is tried, so no copy exceeds the
        // photo.
        if (size == longer)
            break;
    }
    return copies;
}

} // namespace

void scaledSize(int width, int height, int size, int& scaledWidth, int& scaledHeight)
{
    const resizer::TargetSize target = resizer::targetSize(width, height, size);
    // Each side is at least 1, even for an extreme aspect ratio.
    scaledWidth = static_cast<int>(std::max<std::int64_t>(target.width, 1));
    scaledHeight = static_cast<int>(std::max<std::int64_t>(target.height, 1));
}

std::vector<ModernCopy> photoCopies(int width, int height)
{
    return copiesAt(width, height, kPhotoSteps, std::size(kPhotoSteps));
}

std::vector<ModernCopy> thumbnailCopies(int width, int height)
{
    return copiesAt(width, height, kThumbnailSteps, std::size(kThumbnailSteps));
}

std::string modernImageFolder(const std::string& webFolder, int step)
{
    return webFolder + modernImageLink(step);
}

std::string modernImageSubFolder(int step)
{
    return std::string(kModernImageFolder) + "/" + std::to_string(step);
}

std::string modernImageLink(int step)
{
    return std::string(kModernImageFolder) + "/" + std::to_string(step) + "/";
}

std::vector<std::string> modernFolders()
{
    std::vector<std::string> folders{kModernPhotoFolder, kModernImageFolder};
    for (const int step : kThumbnailSteps)
        folders.push_back(modernImageSubFolder(step));
    for (const int step : kPhotoSteps)
        folders.push_back(modernImageSubFolder(step));
    return folders;
}

} // namespace generator
