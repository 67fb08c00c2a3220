#include "generator/run/album_plan.h"

#include "generator/album/photo_names.h"
#include "generator/jobs/resizer_launch.h"

namespace generator {

namespace {

// The modern album's job: thumbnails first (the index needs them first), then the copies.
void planModernPictures(PlannedPhoto& photo)
{
    photo.copies = photoCopies(photo.facts.width, photo.facts.height);
    photo.thumbnails = thumbnailCopies(photo.facts.width, photo.facts.height);
    // Sequential copies stream to their files as their rows come, several times faster
    // than progressive ones and with the same pixels; the files are a few percent larger.
    photo.job.sequential = true;
    for (const auto* list : {&photo.thumbnails, &photo.copies}) {
        for (const ModernCopy& copy : *list)
            photo.job.copies.push_back({copy.size, modernImageSubFolder(copy.step), photo.adjusted});
    }
}

} // namespace

int AlbumPlan::pictureCount() const
{
    int count = 0;
    for (const PlannedPhoto& photo : photos)
        count += static_cast<int>(photo.job.copies.size());
    return count;
}

AlbumPlan planAlbum(const AlbumSettings& settings, std::vector<PhotoFacts> facts)
{
    AlbumPlan plan;
    plan.photos.resize(settings.photoFiles.size());
    for (std::size_t i = 0; i < plan.photos.size(); ++i) {
        PlannedPhoto& photo = plan.photos[i];
        photo.listed = settings.photoFiles[i];
        photo.adjusted = adjustedName(photo.listed, settings.upperCaseName, settings.upperCaseExtension);
        photo.page = photoPageOf(settings, i);
        if (i < facts.size())
            photo.facts = std::move(facts[i]);
        photo.job.photo = settings.photoFolder + photo.listed;
        photo.job.album = settings.webFolder;
        if (settings.pageFormat == PageFormat::modern)
            planModernPictures(photo);
        else
            photo.job = classicPhotoJob(settings, photo.listed, photo.adjusted);
    }
    return plan;
}

} // namespace generator
