#pragma once

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QHash>
#include <QListWidget>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace gui {

class Thumbnailer;

// The mounted file systems stand for drives. Each drive remembers the last folder visited
// on it, in any list; a drive never visited opens on its mount point.
class DriveFolders {
public:
    DriveFolders(); // the system's mounted file systems
    // A fixed set of drives, which refresh() keeps.
    explicit DriveFolders(QStringList mountPoints);

    // Reads the mounted file systems again (a medium may have come or gone).
    void refresh();
    const QStringList& drives() const { return drives_; }
    // The mount point holding folder: the longest one that is folder or one of its parents.
    QString driveOf(const QString& folder) const;
    QString currentFolder(const QString& drive) const;
    void visit(const QString& folder);

private:
    void setDrives(QStringList mountPoints);

    QStringList drives_;
    QHash<QString, QString> current_;
    bool fixed_ = false;
};

// Drive list: its value is the chosen drive's mount point; driveChanged follows every
// change of the value, by the user or by code. A screen reader hears its accessible name
// and then its value, on every platform (installDriveListAccessibility).
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    void setDriveFolders(DriveFolders* folders);
    QString drive() const;
    // Emits driveChanged when the value changes.
    void setDrive(const QString& drive);
    // Shows drive without running anything: to put the list back after a failed change.
    void showDriveQuietly(const QString& drive);

    void showPopup() override;

signals:
    void driveChanged(const QString& drive);

private:
    void fill(const QString& selected);

    DriveFolders* folders_ = nullptr;
};

// Folder list: the path from the root to the open folder, then the open folder's
// sub-folders. Its value is the chosen folder, the highlighted entry: a click or the arrow
// keys choose, as in a file dialog, so the highlight and the value always agree. Opening
// an entry (double click or Enter) also shows its sub-folders. Folders are clean absolute
// paths without a trailing separator (except "/"). Folders created or removed in the open
// folder meanwhile show up by themselves; when the open folder itself goes, the list moves
// up to the nearest folder still there.
class FolderList : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // The chosen folder; empty while nothing is chosen.
    QString folder() const { return folder_; }
    // The folder whose sub-folders are shown.
    QString shownFolder() const { return shown_; }
    // Opens and chooses folder; emits folderChanged when that changes the value. A folder
    // that cannot be read changes nothing: folderUnreadable says why and the result is false.
    bool openFolder(const QString& folder);
    // Shows folder's sub-folders with nothing chosen (the value becomes empty, without
    // folderChanged): a place to start looking from.
    bool browseFolder(const QString& folder);
    // The entry of a folder shown in the list, or nullptr.
    QTreeWidgetItem* entryFor(const QString& folder);
    // When the chosen folder goes away, the list chooses nothing instead of the nearest
    // folder still there, and says so (chosenFolderGone): a web folder stays the person's.
    void setKeepsChoice(bool keeps) { keepsChoice_ = keeps; }

signals:
    void folderChanged(const QString& folder);
    void folderUnreadable(const QString& message);
    void chosenFolderGone(const QString& folder);
    // Something in the open folder changed (a file or a folder came or went).
    void contentsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tabbing into a list with nothing chosen puts the keyboard on its first entry without
    // choosing it: only a click or an arrow key chooses.
    void focusInEvent(QFocusEvent* event) override;
    // The path is shown by indentation alone: no expand arrows, nothing to fold.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    bool show(const QString& folder);
    void openEntry(QTreeWidgetItem* item);
    void entryHighlighted(QTreeWidgetItem* item);
    void highlight(const QString& folder);
    void showFolder(const QString& folder, const QStringList& subFolders);
    void watch(const QString& folder);
    void refresh();

    QString folder_;
    QString shown_;
    QStringList subFolders_;
    bool quiet_ = false; // the entries are being rebuilt or set from code
    bool keepsChoice_ = false;
    QFileSystemWatcher watcher_;
    // Changes come in bursts (a run writing pages): one look after the burst.
    QTimer refreshLater_;
};

// The photo list: the photos of its folder, in the run's order, each with its thumbnail
// and a tick; an unticked photo stays out of the album (its folder's album.txt keeps that,
// so the console leaves it out too). Thumbnails are made in the background, those shown
// first; a name too long for the column is elided in the middle, whole in its tooltip.
class PhotoFileList : public QListWidget {
    Q_OBJECT
public:
    explicit PhotoFileList(QWidget* parent = nullptr);
    ~PhotoFileList() override;

    QString folder() const { return folder_; }
    // Lists folder's photos (".jpg" and ".jpeg" in any case), ticked unless its album file
    // leaves them out, and asks for their thumbnails; an unreadable folder leaves the list
    // empty and returns false.
    bool setFolder(const QString& folder);
    // The ticked photos, which the album takes.
    std::vector<std::string> names() const;
    int chosenCount() const;
    // Where thumbnails are kept between sessions; empty keeps them in memory only.
    void setThumbnailFolder(const QString& folder);
    // The maker of the thumbnails (tests give one that counts or waits).
    void setThumbnailer(std::unique_ptr<Thumbnailer> thumbnailer);
    Thumbnailer& thumbnailer() const { return *thumbnails_; }
    // True once the entry shows its photo's thumbnail, or the generic picture of a photo
    // that has none.
    static bool thumbnailShown(const QListWidgetItem* item);

    // The full path of an entry, as the double-click handler shows it.
    QString pathOf(const QListWidgetItem* item) const;

signals:
    // A tick changed; the album file has been written, or failure says why not.
    void choiceChanged(const QString& failure);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A disabled list (a run is working) makes no thumbnails meanwhile.
    void changeEvent(QEvent* event) override;

private:
    void saveChoice();
    void showThumbnail(const QString& path, const QImage& image);
    // Puts the thumbnails of the entries in view at the front of the queue.
    void hurryVisible();

    QString folder_;
    bool filling_ = false;
    std::unique_ptr<Thumbnailer> thumbnails_;
    QHash<QString, QListWidgetItem*> entries_; // by full path
    QIcon waiting_;
    QIcon noThumbnail_;
};

// Lets the drive lists' accessible names reach screen readers: the toolkit's own combo box
// interface names a box after its value on Linux, "/" for both. Installed once.
void installDriveListAccessibility();

// Folder texts as the window shows and the run reads them: with one trailing separator.
QString withTrailingSeparator(const QString& folder);

std::string toNative(const QString& path);
QString fromNative(const std::string& path);

} // namespace gui
