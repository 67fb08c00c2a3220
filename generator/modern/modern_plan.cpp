#include "generator/modern/modern_plan.h"

#include "generator/album/album_layout.h"
#include "generator/modern/modern_pages.h"
#include "generator/run/album_plan.h"

namespace generator {

void planModernPictures(const AlbumFormat&, PlannedPhoto& photo)
{
    photo.copies = photoCopies(photo.facts.width, photo.facts.height);
    photo.thumbnails = thumbnailCopies(photo.facts.width, photo.facts.height);
    // Sequential copies stream to their files as their rows come, several times faster
    // than progressive ones and with the same pixels; the files are a few percent larger.
    photo.job.sequential = true;
    // A copy downloaded keeps when and with what the photo was taken; never where.
    photo.job.keepFacts = true;
    for (const auto* list : {&photo.thumbnails, &photo.copies}) {
        for (const ModernCopy& copy : *list)
            photo.job.copies.push_back({copy.size, modernImageSubFolder(copy.step), photo.adjusted});
    }
    if (!photo.facts.clip)
        return;
    const ClipFacts& clip = *photo.facts.clip;
    photo.job.clip = true;
    photo.job.hevc = clip.video == "hevc";
    photo.job.clipSeconds = clip.seconds;
    // About a second in, past a fade from black; the middle of a shorter clip.
    photo.job.posterSeconds = clip.seconds >= 2 ? 1.0 : clip.seconds / 2;
    photo.job.copies.push_back({0, kModernVideoFolder, photo.video});
}

void planModernFiles(const AlbumSettings& settings, AlbumPlan& plan)
{
    std::vector<std::string>& files = plan.files;
    if (settings.backgroundMode == BackgroundMode::image)
        files.emplace_back(kBackgroundFile);
    files.emplace_back(kModernStyleFile);
    files.emplace_back(kModernScriptFile);
    if (plan.albums.empty()) {
        for (int page = 0; page < modernIndexPageCount(plan.photos.size()); ++page)
            files.push_back(modernIndexName(page));
    }
    // A tree's albums each have their index pages, sub-album tiles first.
    for (const PlannedAlbum& album : plan.albums) {
        for (int page = 0; page < modernIndexPageCount(album.children.size() + album.photoCount); ++page)
            files.push_back(album.folder + modernIndexName(page));
    }
    for (const PlannedPhoto& photo : plan.photos)
        files.push_back(std::string(kModernPhotoFolder) + kSeparator + photo.page);
    if (settings.downloads != Downloads::original)
        return;
    for (const PlannedPhoto& photo : plan.photos)
        files.push_back(std::string(kModernOriginalFolder) + kSeparator + photo.unique);
    files.emplace_back(kModernZipFile);
    files.emplace_back(kModernZipRecordFile);
}

} // namespace generator
