#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace generator {
struct AlbumSettings;
struct RunOutcome;
} // namespace generator

namespace gui {

// The status of a complete album of photos, its pictures counted apart (the details a
// person may look for), and the message naming an incomplete one's problems (one line per
// photo that failed).
QString completeStatus(const generator::RunOutcome& outcome, int photos);
QString checkedPicturesText(const generator::RunOutcome& outcome);
QString incompleteMessage(const generator::RunOutcome& outcome, int photos, int failedPhotos);
// How many of the run's photos the problems name: a photo by its own name or by its
// pictures' (adjusted) name, as a whole path component. Problems naming no photo (the
// background picture) do not count.
int failedPhotoCount(const std::vector<std::string>& problems, const generator::AlbumSettings& settings);
// "1 photo en échec", "3 photos en échec", or the problems counted when none names a photo.
QString failureText(int failedPhotos, int problems);
// "aucune photo", "1 photo", "18 photos".
QString photoCountText(int photos);
// What is left of a run, from the time its done photos took: "environ 2 min restantes".
QString timeLeftText(qint64 elapsedMs, int done, int total);

} // namespace gui
