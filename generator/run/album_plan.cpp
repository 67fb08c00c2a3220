#include "generator/run/album_plan.h"

#include "generator/album/album_format.h"
#include "generator/album/photo_names.h"

namespace generator {

void planClassicPictures(const AlbumFormat& format, PlannedPhoto& photo)
{
    for (const PictureKind& kind : format.pictures)
        photo.job.copies.push_back({kind.size, kind.subFolder, photo.adjusted});
}

int AlbumPlan::pictureCount() const
{
    int count = 0;
    for (const PlannedPhoto& photo : photos)
        count += static_cast<int>(photo.job.copies.size());
    return count;
}

AlbumPlan planAlbum(const AlbumSettings& settings, std::vector<PhotoFacts> facts)
{
    const AlbumFormat& format = albumFormat(settings.pageFormat);
    AlbumPlan plan;
    plan.photos.resize(settings.photoFiles.size());
    for (std::size_t i = 0; i < plan.photos.size(); ++i) {
        PlannedPhoto& photo = plan.photos[i];
        photo.listed = settings.photoFiles[i];
        photo.adjusted =
            adjustedName(namesOfPictures(settings)[i], settings.upperCaseName, settings.upperCaseExtension);
        photo.page = photoPageOf(settings, i);
        if (i < facts.size())
            photo.facts = std::move(facts[i]);
        photo.job.photo = settings.photoFolder + photo.listed;
        photo.job.album = settings.webFolder;
        format.planPictures(format, photo);
    }
    return plan;
}

} // namespace generator
