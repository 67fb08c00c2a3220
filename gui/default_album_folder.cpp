/*
 * Finds the person's Pictures folder, derives where an album goes when no web folder is chosen,
 * and tells whether a folder already holds files of its own. picturesFolder settles the home
 * folder first, then tries the XDG_PICTURES_DIR variable, then the user-dirs.dirs file, then
 * existing ~/Images or ~/Pictures folders. Values from the variable and from the file both go
 * through userDirsValue, so they resolve the same way. holdsOtherFiles stands alone: it spots this
 * program's album markers by name and counts anything else as the person's files.
 */
#include "gui/default_album_folder.h"

#include "generator/album/album_layout.h"
#include "generator/web/picture_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace gui {

namespace {

// A value of user-dirs.dirs: "$HOME/Images" or an absolute path; others are relative to
// the home folder.
QString userDirsValue(QString value, const QString& home)
{
    // Outer quotes come off only when both ends have one, as the file writes them. Trace with home
    // "/home/a": "\"$HOME/Images\"" becomes "$HOME/Images", then "/home/a/Images". A bare "Photos"
    // becomes "/home/a/Photos".
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    // mid(5) drops exactly the five characters of "$HOME", keeping the slash that follows.
    if (value.startsWith(QLatin1String("$HOME")))
        value = home + value.mid(5);
    else if (!value.startsWith(QLatin1Char('/')))
        value = home + QLatin1Char('/') + value;
    // cleanPath removes doubled slashes and "." or ".." parts, so callers always get one spelling
    // of the folder.
    return QDir::cleanPath(value);
}

QString fromUserDirsFile(const QProcessEnvironment& environment, const QString& home)
{
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !config.startsWith(QLatin1Char('/')))
        config = home + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    // A missing or unreadable file gives an empty result, which makes the caller fall through to
    // its next source.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    const QString key = QStringLiteral("XDG_PICTURES_DIR=");
    while (!in.atEnd()) {
        // Lines are trimmed before matching, so indented keys still count. A commented-out
        // "#XDG_PICTURES_DIR=" never matches because it starts with '#'. The first matching line
        // wins.
        const QString line = in.readLine().trimmed();
        if (line.startsWith(key))
            return userDirsValue(line.mid(key.size()), home);
    }
    return {};
}

} // namespace

QString picturesFolder(const QProcessEnvironment& environment)
{
    QString home = environment.value(QStringLiteral("HOME"));
    // An empty HOME falls back to the toolkit's own home path, so home is never empty below.
    if (home.isEmpty())
        home = QDir::homePath();
    home = QDir::cleanPath(home);
    const QString given = environment.value(QStringLiteral("XDG_PICTURES_DIR"));
    // The environment variable outranks the file.
    if (!given.isEmpty())
        return userDirsValue(given, home);
    if (const QString listed = fromUserDirsFile(environment, home); !listed.isEmpty())
        return listed;
    // Images is tried before Pictures, so when both folders exist, Images is used.
    for (const char* name : {"Images", "Pictures"}) {
        const QString folder = home + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo(folder).isDir())
            return folder;
    }
    // This path may not exist yet.
    return home + QStringLiteral("/Images");
}

QString defaultAlbumFolder(const QString& pictures, const QString& photoFolder)
{
    // cleanPath drops a trailing slash, so "/data/Trip/" gives "Trip". "/" has no file name, so it
    // gives "album". With pictures "/home/a/Images", the result is "/home/a/Images/Albums/Trip".
    QString name = QFileInfo(QDir::cleanPath(photoFolder)).fileName();
    if (name.isEmpty())
        name = QStringLiteral("album");
    return QDir::cleanPath(pictures + QStringLiteral("/Albums/") + name);
}

bool holdsOtherFiles(const QString& folder)
{
    const QDir dir(folder);
    // A folder that does not exist has nothing to scatter among.
    if (!dir.exists())
        return false;
    if (dir.exists(QString::fromLatin1(generator::kPictureRecordFile)))
        return false;
    // An entry page counts as an album only when the jpeg sub-folder sits beside it.
    const bool entryPage = dir.exists(QString::fromLatin1(generator::kIndexFile))
        || dir.exists(QString::fromLatin1(generator::kStartPage));
    if (entryPage && QFileInfo(dir.filePath(QString::fromLatin1(generator::kJpegFolder))).isDir())
        return false;
    // Only the album's own sub-folders (a run refused or stopped early) count as an album.
    const QStringList own = {QString::fromLatin1(generator::kJpegFolder), QString::fromLatin1(generator::kMiniFolder),
                             QString::fromLatin1(generator::kMiniaFolder)};
    // Without QDir::Hidden, dot-files are not listed, so a folder holding only hidden entries
    // counts as free. System adds entries such as broken links.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (!own.contains(name))
            return true;
    }
    return false;
}

} // namespace gui
