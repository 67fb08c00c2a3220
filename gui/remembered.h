#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace gui {

// An album made from the window, as "Récents" offers it again.
struct RecentAlbum {
    QString title;
    QString photoFolder;
    QString webFolder;
    QString format; // the format's console word ("frames", "modern"…)
    QString entryPage;
};

// The window's choices as the last session left them. Empty texts were never saved.
struct RememberedChoices {
    QString photoFolder;
    QString webFolder; // only one the person chose; the automatic folder follows the photos
    QString title;
    QString format;
    bool dateOrder = false;
    QStringList checked;           // the check boxes checked, by name ("Check3")
    QString perFrame;              // Text5
    QString originalUrl;           // Text1
    QString highResUrl;            // Text2
    QString address;               // Text6
    int sound = -1;                // the Option3 index, -1 unknown
    int background = -1;           // the Option2 index, -1 unknown
    QString colour;                // RRGGBB
    bool backgroundChosen = false; // by the person, not the start-up state
};

inline constexpr int kRecentAlbums = 10;

// Reads and writes the choices and the recent albums in an INI file (QSettings). An empty
// file name remembers nothing: every call does nothing and loads read nothing.
class Remembered {
public:
    explicit Remembered(QString file) : file_(std::move(file)) {}

    bool enabled() const { return !file_.isEmpty(); }
    RememberedChoices choices() const;
    void saveChoices(const RememberedChoices& choices) const;
    // The newest first, at most kRecentAlbums, one per web folder.
    std::vector<RecentAlbum> recentAlbums() const;
    void addRecentAlbum(const RecentAlbum& album) const;

private:
    QString file_;
};

// The desktop's usual place for the program's settings (~/.config/varnook/varnook.conf).
QString usualSettingsFile();

} // namespace gui
