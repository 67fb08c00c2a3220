#include "generator/modern/modern_plan.h"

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
}

} // namespace generator
