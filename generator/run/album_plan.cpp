/*
 * Turns the settings into the album's plan before anything is written. planAlbum names each photo
 * and hands it to the format's planPictures hook, which for the classic formats adds one copy per
 * picture kind to the photo's single resize job. The format's planFiles hook then lists the
 * album's other files. plannedFiles flattens the pictures, then those files, into paths under the
 * web folder, and plannedFolders derives every folder those paths need, parents first.
 */
#include "generator/run/album_plan.h"

#include "generator/album/album_format.h"
#include "generator/album/album_layout.h"
#include "generator/album/media_kind.h"
#include "generator/album/photo_names.h"
#include "generator/classic/choice_frames.h"
#include "generator/classic/thumbnail_pages.h"

#include <algorithm>
#include <map>
#include <set>

namespace generator {

void planClassicPictures(const AlbumFormat& format, PlannedPhoto& photo)
{
    // Every copy takes the photo's adjusted name, so two kinds give two pictures of the same name
    // that differ only in size and subfolder.
    for (const PictureKind& kind : format.pictures)
        photo.job.copies.push_back({kind.size, kind.subFolder, photo.adjusted});
}

void planClassicFiles(const AlbumSettings& settings, AlbumPlan& plan)
{
    const AlbumFormat& format = albumFormat(settings.pageFormat);
    std::vector<std::string>& files = plan.files;
    if (settings.backgroundMode == BackgroundMode::image)
        files.emplace_back(kBackgroundFile);
    if (format.thumbnailPages) {
        // The closing page is written even when no photo is left for it.
        const int pages = thumbnailPageSplit(plan.photos.size()).fullPages + 1;
        // The loop starts at 0, so with 2 full pages, pages is 3 and names 0 through 3 are listed:
        // four names, including the closing page.
        for (int n = 0; n <= pages; ++n)
            files.push_back(thumbnailPageName(n));
    }
    if (format.choiceFrames) {
        files.emplace_back(kTitleFrameFile);
        // The frame count follows the photo count and the one-frame setting, so it matches what
        // choiceFramesOf writes.
        const ChoiceFrames frames = choiceFrames(settings, plan.photos.size(), settings.allThumbnailsInOneFrame);
        for (int k = 0; k < frames.frameCount(); ++k)
            files.push_back(choiceFrameName(k));
        files.emplace_back(kPhotoFramesetFile);
        files.emplace_back(kIndexFile);
    }
    for (const PlannedPhoto& photo : plan.photos)
        files.push_back(std::string(kJpegFolder) + kSeparator + photo.page);
}

std::vector<std::string> plannedFiles(const AlbumPlan& plan)
{
    std::vector<std::string> files;
    // Counting the copies and the other files first lets the vector be sized once.
    files.reserve(static_cast<std::size_t>(plan.pictureCount()) + plan.files.size());
    for (const PlannedPhoto& photo : plan.photos) {
        for (const ResizeCopy& copy : photo.job.copies)
            files.push_back(copy.folder.empty() ? copy.name : copy.folder + kSeparator + copy.name);
    }
    files.insert(files.end(), plan.files.begin(), plan.files.end());
    return files;
}

std::vector<std::string> plannedFolders(const std::vector<std::string>& files)
{
    std::set<std::string> seen;
    std::vector<std::string> folders;
    for (const std::string& file : files) {
        // Each separator ends one step, so "a/b/c.jpg" gives "a" and then "a/b"; the set keeps a
        // folder shared by many files only once.
        for (std::size_t slash = file.find(kSeparator); slash != std::string::npos;
             slash = file.find(kSeparator, slash + 1)) {
            std::string folder = file.substr(0, slash);
            if (seen.insert(folder).second)
                folders.push_back(std::move(folder));
        }
    }
    // A parent is a prefix of its children, so it sorts before them.
    std::sort(folders.begin(), folders.end());
    return folders;
}

int AlbumPlan::pictureCount() const
{
    int count = 0;
    for (const PlannedPhoto& photo : photos)
        count += static_cast<int>(photo.job.copies.size());
    return count;
}

namespace {

std::string withoutExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // A dot at index 0 starts a hidden name, not an extension: ".profile" stays whole, while
    // "x.tar.gz" loses only ".gz".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The pictures of every photo are JPEGs: a HEIC, PNG or AVIF photo's take its stem and the
// JPEG extension, or its whole name before it when that stem is another photo's too (a
// phone's IMG_1.HEIC beside IMG_1.JPG).
std::vector<std::string> pictureNames(const AlbumSettings& settings)
{
    const bool upper = settings.upperCaseExtension;
    std::vector<std::string> names;
    std::map<std::string, int> stems;
    const std::vector<std::string>& named = namesOfPictures(settings);
    for (const std::string& listed : named) {
        names.push_back(adjustedName(listed, settings.upperCaseName, upper));
        // Stems are counted case-folded across every photo, so IMG_1.HEIC and img_1.jpg count as a
        // clash.
        ++stems[lowerCase(withoutExtension(listed))];
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (mediaKindOfName(named[i]) == MediaKind::Jpeg)
            continue;
        const bool shared = stems[lowerCase(withoutExtension(named[i]))] > 1;
        // Example: IMG_1.HEIC beside IMG_1.JPG has a stem count of 2, so its picture keeps its
        // whole adjusted name plus ".jpg". A lone B.PNG becomes its adjusted stem plus ".jpg".
        names[i] = (shared ? names[i] : withoutExtension(names[i])) + (upper ? ".JPG" : ".jpg");
    }
    return names;
}

} // namespace

AlbumPlan planAlbum(const AlbumSettings& settings, std::vector<PhotoFacts> facts, std::vector<PlannedAlbum> albums)
{
    const std::vector<std::string> pictures = pictureNames(settings);
    const AlbumFormat& format = albumFormat(settings.pageFormat);
    AlbumPlan plan;
    // There is one planned photo per listed file; facts may be shorter or empty, and photos
    // without facts keep default ones.
    plan.photos.resize(settings.photoFiles.size());
    for (std::size_t i = 0; i < plan.photos.size(); ++i) {
        PlannedPhoto& photo = plan.photos[i];
        photo.listed = settings.photoFiles[i];
        photo.unique = namesOfPictures(settings)[i];
        // The case flags change the file's name, not the folders of a tree above it.
        const std::size_t folderEnd = photo.listed.rfind('/') + 1;
        photo.original = photo.listed.substr(0, folderEnd)
            + adjustedName(photo.listed.substr(folderEnd), settings.upperCaseName, settings.upperCaseExtension);
        photo.adjusted = pictures[i];
        photo.page = photoPageOf(settings, i);
        if (i < facts.size())
            photo.facts = std::move(facts[i]);
        if (photo.facts.clip) {
            const std::size_t dot = photo.listed.rfind('.');
            // A clip's own extension is lowercased before clipCopyExtension sees it; a name
            // without a dot passes an empty one.
            const std::string own = dot == std::string::npos ? std::string() : lowerCase(photo.listed.substr(dot + 1));
            photo.video = withoutExtension(photo.adjusted) + "." + clipCopyExtension(*photo.facts.clip, own);
        }
        // photoFolder is joined without a separator, so the join relies on it already ending in
        // one.
        photo.job.photo = settings.photoFolder + photo.listed;
        photo.job.album = settings.webFolder;
        // This runs only after the names are set, since the classic copies take photo.adjusted.
        format.planPictures(format, photo);
    }
    plan.albums = std::move(albums);
    // planFiles runs last because it needs every photo's page and the photo count.
    format.planFiles(settings, plan);
    return plan;
}

} // namespace generator
