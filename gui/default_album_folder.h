#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace gui {

// The person's Pictures folder: XDG_PICTURES_DIR from the environment or from the
// user-dirs.dirs file, else ~/Images or ~/Pictures when one of them exists, else ~/Images
// (made by the first album that goes there). A clean absolute path.
QString picturesFolder(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Where an album goes when no web folder is chosen: a folder of its own, named after the
// photo folder, in "Albums" under the Pictures folder.
QString defaultAlbumFolder(const QString& pictures, const QString& photoFolder);

// True when folder holds visible files or folders and is not an album this program made
// (its picture record, an entry page beside its "jpeg" folder, or nothing but the album's
// sub-folders): writing an album there would scatter it among the person's own files.
bool holdsOtherFiles(const QString& folder);

} // namespace gui
