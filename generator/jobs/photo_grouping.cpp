/*
 * Maps a page's request for one picture to launches: kEveryCopy sends the whole job, per-picture
 * mode sends that copy alone, and otherwise only copy 0 starts the job.
 */
#include "generator/jobs/photo_grouping.h"

namespace generator {

void PhotoGrouping::launchPicture(const ResizeJob& photoJob, std::size_t copy)
{
    if (copy == kEveryCopy) {
        next_.launch(photoJob);
        return;
    }
    if (copy >= photoJob.copies.size())
        return;
    if (mode_ == Mode::onePerPicture)
        next_.launch(withCopies(photoJob, {photoJob.copies[copy]}));
    else if (copy == 0)
        next_.launch(photoJob);
}

} // namespace generator
