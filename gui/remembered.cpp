/*
 * Stores the window's choices and the recent albums in the INI file named by file_, opening a
 * fresh QSettings in each call so each read sees what the last write left. choices and saveChoices
 * map each RememberedChoices field to one fixed key, so the two must change together; recentAlbums
 * and addRecentAlbum share the "recents" array and its five keys in the same way. With an empty
 * file name every method returns early: reads give default values and writes store nothing.
 */
#include "gui/remembered.h"

#include <QSettings>

#include <utility>

namespace gui {

RememberedChoices Remembered::choices() const
{
    RememberedChoices choices;
    // Disabled, so the defaults come back: texts empty, booleans false, sound and background -1.
    if (!enabled())
        return choices;
    const QSettings settings(file_, QSettings::IniFormat);
    choices.photoFolder = settings.value(QStringLiteral("dossiers/photos")).toString();
    choices.webFolder = settings.value(QStringLiteral("dossiers/web")).toString();
    choices.title = settings.value(QStringLiteral("album/titre")).toString();
    choices.format = settings.value(QStringLiteral("album/format")).toString();
    choices.dateOrder = settings.value(QStringLiteral("album/ordreDates"), false).toBool();
    // A missing key gives an empty list.
    choices.checked = settings.value(QStringLiteral("album/cases")).toStringList();
    choices.perFrame = settings.value(QStringLiteral("album/miniaturesParCadre")).toString();
    choices.originalUrl = settings.value(QStringLiteral("album/lienOriginaux")).toString();
    choices.highResUrl = settings.value(QStringLiteral("album/lienResolutions")).toString();
    choices.address = settings.value(QStringLiteral("album/adresse")).toString();
    // -1 marks an index that was never saved.
    choices.sound = settings.value(QStringLiteral("album/son"), -1).toInt();
    choices.background = settings.value(QStringLiteral("album/fond"), -1).toInt();
    choices.colour = settings.value(QStringLiteral("album/couleur")).toString();
    choices.backgroundChosen = settings.value(QStringLiteral("album/fondChoisi"), false).toBool();
    return choices;
}

void Remembered::saveChoices(const RememberedChoices& choices) const
{
    if (!enabled())
        return;
    // The values reach the file when settings goes out of scope, or earlier if Qt syncs.
    QSettings settings(file_, QSettings::IniFormat);
    settings.setValue(QStringLiteral("dossiers/photos"), choices.photoFolder);
    settings.setValue(QStringLiteral("dossiers/web"), choices.webFolder);
    settings.setValue(QStringLiteral("album/titre"), choices.title);
    settings.setValue(QStringLiteral("album/format"), choices.format);
    settings.setValue(QStringLiteral("album/ordreDates"), choices.dateOrder);
    settings.setValue(QStringLiteral("album/cases"), choices.checked);
    settings.setValue(QStringLiteral("album/miniaturesParCadre"), choices.perFrame);
    settings.setValue(QStringLiteral("album/lienOriginaux"), choices.originalUrl);
    settings.setValue(QStringLiteral("album/lienResolutions"), choices.highResUrl);
    settings.setValue(QStringLiteral("album/adresse"), choices.address);
    settings.setValue(QStringLiteral("album/son"), choices.sound);
    settings.setValue(QStringLiteral("album/fond"), choices.background);
    settings.setValue(QStringLiteral("album/couleur"), choices.colour);
    settings.setValue(QStringLiteral("album/fondChoisi"), choices.backgroundChosen);
}

std::vector<RecentAlbum> Remembered::recentAlbums() const
{
    std::vector<RecentAlbum> albums;
    if (!enabled())
        return albums;
    QSettings settings(file_, QSettings::IniFormat);
    const int count = settings.beginReadArray(QStringLiteral("recents"));
    // Reads at most kRecentAlbums entries even if the file holds more; a count of 12 gives 10.
    for (int i = 0; i < count && i < kRecentAlbums; ++i) {
        settings.setArrayIndex(i);
        RecentAlbum album{
            settings.value(QStringLiteral("titre")).toString(), settings.value(QStringLiteral("photos")).toString(),
            settings.value(QStringLiteral("web")).toString(), settings.value(QStringLiteral("format")).toString(),
            settings.value(QStringLiteral("entree")).toString()};
        // An entry without a web folder is skipped; the web folder is also the key addRecentAlbum
        // uses to drop duplicates.
        if (!album.webFolder.isEmpty())
            albums.push_back(std::move(album));
    }
    settings.endArray();
    return albums;
}

void Remembered::addRecentAlbum(const RecentAlbum& album) const
{
    if (!enabled())
        return;
    // The new album goes first, followed by older albums with a different web folder, up to
    // kRecentAlbums. With 10 stored and one of them sharing the new web folder, the other 9 follow
    // the new one; with none sharing it, the oldest is dropped.
    std::vector<RecentAlbum> albums = {album};
    for (RecentAlbum& older : recentAlbums()) {
        if (older.webFolder != album.webFolder && albums.size() < std::size_t(kRecentAlbums))
            albums.push_back(std::move(older));
    }
    QSettings settings(file_, QSettings::IniFormat);
    // Removing the old array first means entries beyond the new size do not remain in the file.
    settings.remove(QStringLiteral("recents"));
    settings.beginWriteArray(QStringLiteral("recents"), int(albums.size()));
    for (int i = 0; i < int(albums.size()); ++i) {
        const RecentAlbum& a = albums[std::size_t(i)];
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("titre"), a.title);
        settings.setValue(QStringLiteral("photos"), a.photoFolder);
        settings.setValue(QStringLiteral("web"), a.webFolder);
        settings.setValue(QStringLiteral("format"), a.format);
        settings.setValue(QStringLiteral("entree"), a.entryPage);
    }
    settings.endArray();
}

QString usualSettingsFile()
{
    // The QSettings object is built only to ask Qt where the INI file for this organisation and
    // application lives in the user scope; only its file name is kept.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("varnook"), QStringLiteral("varnook"))
        .fileName();
}

} // namespace gui
