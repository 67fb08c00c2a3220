/*
 * Widgets and helpers for picking folders and photos. DriveFolders keeps the sorted mount points
 * and, for each one, the last folder visited there. DriveList is a combo box over those drives.
 * FolderList shows the chain from the root down to the open folder (shown_) with its sub-folders,
 * and tracks a chosen folder (folder_) that can differ from the open one; a file-system watcher
 * keeps the list current. PhotoFileList shows a folder's photo files with check boxes, writes the
 * unchecked names back as excluded photos, and fills in icons as the Thumbnailer delivers them.
 * Paths cross to std::filesystem and the generator through toNative and fromNative.
 */
#include "gui/folder_lists.h"

#include "generator/album/album_file.h"
#include "generator/album/generation_error.h"
#include "generator/album/photo_list.h"
#include "gui/thumbnails.h"

#include <QAccessibleWidget>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace gui {

namespace {

QString cleanFolder(const QString& folder)
{
    // Relative paths are resolved against the current directory before "." and ".." are removed,
    // so equal folders compare equal.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// A mount point holds itself and anything below a slash after it: "/mnt/a" holds "/mnt/a/b" but
// not "/mnt/ab". The root holds every absolute path.
bool holds(const QString& mountPoint, const QString& folder)
{
    if (mountPoint == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    return folder == mountPoint || folder.startsWith(mountPoint + QLatin1Char('/'));
}

// The sub-folders of folder in name order, hidden ones left out; nothing when the folder
// cannot be read, with the reason in error.
std::optional<QStringList> readSubFolders(const QString& folder, std::error_code& error)
{
    namespace fs = std::filesystem;
    // The error_code overloads put failures in error instead of throwing.
    fs::directory_iterator it(toNative(folder), error);
    if (error)
        return std::nullopt;
    QStringList names;
    // increment(error) ends the loop on a failure. The check below then discards the whole list,
    // not just the part read so far.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const QString name = fromNative(it->path().filename().string());
        if (name.startsWith(QLatin1Char('.')))
            continue;
        std::error_code ignored;
        // is_directory follows links, so links to folders are listed. Its errors count as "not a
        // folder".
        if (it->is_directory(ignored))
            names.push_back(name);
    }
    if (error)
        return std::nullopt;
    // Names compare without case first, with a case-sensitive tie-break so the order is total:
    // "b", "B", "a" sort as "a", "B", "b".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

QString childFolder(const QString& folder, const QString& name)
{
    // Avoids "//name" under the root.
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

std::string toNative(const QString& path)
{
    // encodeName converts to the locale's file-name encoding, which fromNative reverses.
    return QFile::encodeName(path).toStdString();
}

QString fromNative(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString withTrailingSeparator(const QString& folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        return folder + QLatin1Char('/');
    return folder;
}

// Reads the mounted volumes now. Later calls to refresh() read them again.
DriveFolders::DriveFolders()
{
    refresh();
}

// A fixed list is never refreshed, since refresh() returns at once.
DriveFolders::DriveFolders(QStringList mountPoints) : fixed_(true)
{
    setDrives(std::move(mountPoints));
}

void DriveFolders::refresh()
{
    if (fixed_)
        return;
    QStringList mountPoints;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are left out.
        if (volume.isValid() && volume.isReady())
            mountPoints.push_back(volume.rootPath());
    }
    setDrives(std::move(mountPoints));
}

void DriveFolders::setDrives(QStringList mountPoints)
{
    // The root always counts, so every folder has a drive.
    mountPoints.push_back(QStringLiteral("/"));
    for (QString& mountPoint : mountPoints)
        mountPoint = cleanFolder(mountPoint);
    // After sorting and removing duplicates, the root appears once even when it was also a mounted
    // volume.
    mountPoints.sort();
    mountPoints.removeDuplicates();
    drives_ = std::move(mountPoints);
}

// The longest mount point that holds the folder wins. With "/", "/home" and "/home/a/usb", the
// folder "/home/a/usb/x" belongs to "/home/a/usb".
QString DriveFolders::driveOf(const QString& folder) const
{
    const QString clean = cleanFolder(folder);
    QString best = QStringLiteral("/");
    for (const QString& drive : drives_) {
        if (holds(drive, clean) && drive.size() > best.size())
            best = drive;
    }
    return best;
}

QString DriveFolders::currentFolder(const QString& drive) const
{
    // A drive with no visit yet opens at its own mount point.
    return current_.value(drive, drive);
}

void DriveFolders::visit(const QString& folder)
{
    // Keeps one folder per drive; a later visit replaces the earlier one.
    current_.insert(driveOf(folder), cleanFolder(folder));
}

namespace {

// Presents the list as a combo box whose value is the drive shown.
class DriveListAccessible final : public QAccessibleWidget {
public:
    explicit DriveListAccessible(DriveList* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<DriveList*>(widget())->currentText();
        return QAccessibleWidget::text(t);
    }

    // Only show-menu and focus are listed, but a press request also opens the list.
    QStringList actionNames() const override { return {showMenuAction(), setFocusAction()}; }
    void doAction(const QString& name) override
    {
        auto* list = static_cast<DriveList*>(widget());
        if (name == showMenuAction() || name == pressAction())
            list->showPopup();
        else if (name == setFocusAction())
            list->setFocus(Qt::OtherFocusReason);
    }
};

QAccessibleInterface* driveListInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("gui::DriveList")) {
        if (auto* list = qobject_cast<DriveList*>(object))
            return new DriveListAccessible(list);
    }
    return nullptr;
}

} // namespace

void installDriveListAccessibility()
{
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(driveListInterface);
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    // Every index change emits driveChanged, even one made by code; that is why the fills below
    // run under QSignalBlocker.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit driveChanged(drive()); });
}

void DriveList::setDriveFolders(DriveFolders* folders)
{
    folders_ = folders;
    // Filling the list sends no driveChanged.
    const QSignalBlocker quiet(this);
    fill(QString());
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::setDrive(const QString& drive)
{
    int index = findData(drive);
    if (index < 0) {
        // A drive mounted since the list was filled.
        {
            const QSignalBlocker quiet(this);
            fill(drive);
        }
        index = findData(drive);
        if (index < 0) {
            const QSignalBlocker quiet(this);
            addItem(drive, drive);
            index = count() - 1;
        }
    }
    // Not blocked: driveChanged fires when the index actually moves.
    setCurrentIndex(index);
}

// Shows a drive without telling listeners.
void DriveList::showDriveQuietly(const QString& drive)
{
    const QSignalBlocker quiet(this);
    setDrive(drive);
}

void DriveList::showPopup()
{
    // The drives are read again each time the list opens, so newly mounted ones appear. The shown
    // drive is kept through the refill.
    if (folders_) {
        const QString selected = drive();
        folders_->refresh();
        const QSignalBlocker quiet(this);
        fill(selected);
    }
    QComboBox::showPopup();
}

void DriveList::fill(const QString& selected)
{
    clear();
    if (!folders_)
        return;
    QStringList drives = folders_->drives();
    // A selected drive that is no longer mounted stays in the list rather than vanishing from
    // view.
    if (!selected.isEmpty() && !drives.contains(selected))
        drives.push_back(selected);
    for (const QString& drive : drives) {
        addItem(drive, drive);
        setItemData(count() - 1, drive, Qt::ToolTipRole);
    }
    // A drive that is not found selects the first entry. The root is always present, so the list
    // is never empty when folders_ is set.
    setCurrentIndex(std::max(0, findData(selected)));
}

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent)
{
    // Items are nested to draw the path chain, but the user cannot fold them; expandAll in
    // showFolder keeps them all open.
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(10);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openEntry(item); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { entryHighlighted(item); });
    // Each change notice restarts the 200 ms timer, so a burst of changes gives one refresh, 200
    // ms after the last.
    refreshLater_.setSingleShot(true);
    refreshLater_.setInterval(200);
    connect(&refreshLater_, &QTimer::timeout, this, &FolderList::refresh);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &refreshLater_, qOverload<>(&QTimer::start));
}

void FolderList::watch(const QString& folder)
{
    const QStringList watched = watcher_.directories();
    // Only one folder is watched at a time. Watching the same folder again does nothing.
    if (watched == QStringList{folder})
        return;
    if (!watched.isEmpty())
        watcher_.removePaths(watched);
    // Without a watch (inotify limits, a file system without notices) the list is as
    // before: read again when the user opens a folder.
    watcher_.addPath(folder);
}

void FolderList::refresh()
{
    std::error_code error;
    const std::optional<QStringList> subFolders = readSubFolders(shown_, error);
    // The open folder can no longer be read, so its parents are tried in turn.
    if (!subFolders) {
        // The open folder went away: the nearest parent still there.
        QString parent = shown_;
        // From "/a/b/c" the walk tries "/a/b", "/a", then "/". If the root is unreadable too, or
        // was itself the open folder, nothing changes.
        while (parent != QLatin1String("/")) {
            parent = cleanFolder(parent + QStringLiteral("/.."));
            std::error_code ignored;
            if (readSubFolders(parent, ignored)) {
                // Without keepsChoice_, the parent is opened and also chosen, which emits
                // folderChanged.
                if (!keepsChoice_) {
                    openFolder(parent);
                    return;
                }
                const QString gone = folder_;
                // With keepsChoice_, the parent is only browsed, which clears the choice without a
                // signal; the lost choice is then reported.
                browseFolder(parent);
                if (!gone.isEmpty())
                    emit chosenFolderGone(gone);
                return;
            }
        }
        return;
    }
    // Entries are rebuilt only when the sub-folder names differ, and the scroll position is put
    // back afterwards.
    if (*subFolders != subFolders_) {
        const int scrolled = verticalScrollBar()->value();
        showFolder(shown_, *subFolders);
        // With keepsChoice_, a chosen folder that lost its entry is dropped and reported.
        if (!folder_.isEmpty() && !entryFor(folder_) && keepsChoice_) {
            const QString gone = std::exchange(folder_, QString());
            highlight(QString());
            emit chosenFolderGone(gone);
        } else if (!folder_.isEmpty() && !entryFor(folder_)) {
            // The chosen folder went away: the open folder is chosen instead.
            highlight(shown_);
            folder_ = shown_;
            emit folderChanged(folder_);
        } else {
            highlight(folder_);
        }
        verticalScrollBar()->setValue(scrolled);
    }
    // Sent after every refresh that could read the folder, whether or not the entries changed.
    emit contentsChanged();
}

bool FolderList::show(const QString& clean)
{
    std::error_code error;
    const std::optional<QStringList> subFolders = readSubFolders(clean, error);
    if (!subFolders) {
        // The French message carries the folder and the reason. On failure the list stays as it
        // was.
        emit folderUnreadable(QStringLiteral("impossible d'ouvrir le dossier « %1 » : %2")
                                  .arg(clean, QString::fromStdString(generator::frenchReason(error))));
        return false;
    }
    showFolder(clean, *subFolders);
    return true;
}

bool FolderList::openFolder(const QString& folder)
{
    const QString clean = cleanFolder(folder);
    // Already open and chosen: nothing to read or signal.
    if (clean == folder_ && clean == shown_)
        return true;
    // The open folder is not read again when only the choice changes.
    if (clean != shown_ && !show(clean))
        return false;
    highlight(clean);
    if (clean != folder_) {
        folder_ = clean;
        emit folderChanged(folder_);
    }
    return true;
}

// Opens a folder for browsing only; the choice is cleared without a folderChanged signal.
bool FolderList::browseFolder(const QString& folder)
{
    const QString clean = cleanFolder(folder);
    if (clean != shown_ && !show(clean))
        return false;
    folder_.clear();
    highlight(QString());
    return true;
}

// A linear search over every entry, the path chain included, comparing the full paths stored in
// UserRole.
QTreeWidgetItem* FolderList::entryFor(const QString& folder)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == folder)
            return *it;
    }
    return nullptr;
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter open the current entry instead of reaching the tree's default key handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openEntry(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FolderList::focusInEvent(QFocusEvent* event)
{
    // A current item the base class sets when focus arrives is not taken as the user's choice.
    const bool wasQuiet = std::exchange(quiet_, true);
    QTreeWidget::focusInEvent(event);
    quiet_ = wasQuiet;
}

void FolderList::openEntry(QTreeWidgetItem* item)
{
    if (item)
        openFolder(item->data(0, Qt::UserRole).toString());
}

void FolderList::entryHighlighted(QTreeWidgetItem* item)
{
    // A highlight move by the user chooses the folder without opening it. quiet_ screens out moves
    // made by code.
    if (quiet_ || !item)
        return;
    const QString chosen = item->data(0, Qt::UserRole).toString();
    if (chosen == folder_)
        return;
    // A folder that cannot be read is not chosen: the highlight goes back.
    std::error_code error;
    if (!readSubFolders(chosen, error)) {
        emit folderUnreadable(QStringLiteral("impossible d'ouvrir le dossier « %1 » : %2")
                                  .arg(chosen, QString::fromStdString(generator::frenchReason(error))));
        // The highlight goes back on the next pass of the event loop, after the current change has
        // finished.
        QTimer::singleShot(0, this, [this] { highlight(folder_); });
        return;
    }
    folder_ = chosen;
    emit folderChanged(folder_);
}

void FolderList::highlight(const QString& folder)
{
    // quiet_ stops setCurrentItem from reaching entryHighlighted. The earlier value is restored,
    // so nested calls stay quiet.
    const bool wasQuiet = std::exchange(quiet_, true);
    if (QTreeWidgetItem* entry = folder.isEmpty() ? nullptr : entryFor(folder)) {
        setCurrentItem(entry);
        scrollToItem(entry);
    } else {
        setCurrentItem(nullptr);
        clearSelection();
    }
    quiet_ = wasQuiet;
}

// For "/home/a" with the sub-folder "x", the chain is "/" (data "/"), "home" ("/home"), "a"
// ("/home/a"), with "x" ("/home/a/x") below "a". Chain entries get the open icon and sub-folders
// the closed one.
void FolderList::showFolder(const QString& folder, const QStringList& subFolders)
{
    const bool wasQuiet = std::exchange(quiet_, true);
    shown_ = folder;
    subFolders_ = subFolders;
    // Whichever folder is shown becomes the one watched.
    watch(folder);
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);

    // A name too long for the list is elided; its entry's tooltip shows it whole.
    auto* entry = new QTreeWidgetItem(this, {QStringLiteral("/")});
    entry->setData(0, Qt::UserRole, QStringLiteral("/"));
    entry->setToolTip(0, QStringLiteral("/"));
    entry->setIcon(0, openIcon);
    QString path = QStringLiteral("/");
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = childFolder(path, part);
        entry = new QTreeWidgetItem(entry, {part});
        entry->setData(0, Qt::UserRole, path);
        entry->setToolTip(0, part);
        entry->setIcon(0, openIcon);
    }
    for (const QString& name : subFolders) {
        auto* child = new QTreeWidgetItem(entry, {name});
        child->setData(0, Qt::UserRole, childFolder(folder, name));
        child->setToolTip(0, name);
        child->setIcon(0, closedIcon);
    }
    expandAll();
    // entry is now the open folder's own entry.
    scrollToItem(entry);
    quiet_ = wasQuiet;
}

namespace {

// Marks entries whose icon is final, either a thumbnail or the fallback, so hurryVisible skips
// them.
constexpr int kShownRole = Qt::UserRole + 1;
// The list's icons: a thumbnail of kThumbnailSide pixels is sharp at scale 2.
constexpr int kIconSide = kThumbnailSide / 2;

// Entries as wide as the list and no wider: a long name is elided (textElideMode) instead
// of running out of sight behind a sideways scroll bar.
class FittedEntries : public QStyledItemDelegate {
public:
    explicit FittedEntries(QListView* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Capping the width at the viewport makes long names elide inside the list.
        size.setWidth(std::min(size.width(), list_->viewport()->width()));
        return size;
    }

private:
    QListView* list_;
};

// A picture in the middle of a square: tall and wide photos keep their names in one column.
QIcon squareIcon(const QImage& image)
{
    // The side is the larger dimension, and at least 1 for a null image. A 160×90 picture goes
    // into a 160×160 square at (0, 35).
    const int side = std::max({image.width(), image.height(), 1});
    QPixmap square(side, side);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((side - image.width()) / 2, (side - image.height()) / 2, image);
    painter.end();
    return QIcon(square);
}

// A transparent placeholder the size of an icon keeps rows their full height until thumbnails
// arrive.
QIcon blankIcon()
{
    QPixmap blank(kIconSide, kIconSide);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

PhotoFileList::PhotoFileList(QWidget* parent)
    : QListWidget(parent)
    , thumbnails_(std::make_unique<Thumbnailer>(QString()))
    , waiting_(blankIcon())
    , noThumbnail_(style()->standardIcon(QStyle::SP_FileIcon))
{
    setIconSize(QSize(kIconSide, kIconSide));
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegate(new FittedEntries(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // itemChanged also fires for icon and check changes made by code; filling_ keeps those from
    // rewriting the exclusion list.
    connect(this, &QListWidget::itemChanged, this, [this] {
        if (!filling_)
            saveChoice();
    });
    // Scrolling asks for the thumbnails now in view first.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PhotoFileList::hurryVisible);
    connect(thumbnails_.get(), &Thumbnailer::ready, this, &PhotoFileList::showThumbnail);
}

PhotoFileList::~PhotoFileList() = default;

void PhotoFileList::setThumbnailFolder(const QString& folder)
{
    setThumbnailer(std::make_unique<Thumbnailer>(folder));
}

void PhotoFileList::setThumbnailer(std::unique_ptr<Thumbnailer> thumbnailer)
{
    // Replacing the pointer destroys the old thumbnailer. The new one starts paused if the list is
    // disabled, and is connected anew.
    thumbnails_ = std::move(thumbnailer);
    thumbnails_->setPaused(!isEnabled());
    connect(thumbnails_.get(), &Thumbnailer::ready, this, &PhotoFileList::showThumbnail);
}

bool PhotoFileList::thumbnailShown(const QListWidgetItem* item)
{
    return item && item->data(kShownRole).toBool();
}

bool PhotoFileList::setFolder(const QString& folder)
{
    std::vector<std::string> names;
    std::vector<std::string> excluded;
    bool read = true;
    try {
        // A GenerationError from either call leaves names empty, so the list is emptied; the
        // return value then reports false.
        excluded = generator::excludedPhotos(toNative(folder));
        names = generator::listPhotoFiles(toNative(folder));
    } catch (const generator::GenerationError&) {
        read = false;
    }
    // The same photos again (the folder changed around them): the entries and where the
    // list was scrolled stay.
    bool same = folder == folder_ && int(names.size()) == count();
    for (int i = 0; same && i < count(); ++i)
        same = item(i)->text() == fromNative(names[std::size_t(i)]);
    folder_ = folder;
    // Check marks set here must not be saved back as a user choice.
    const bool wasFilling = std::exchange(filling_, true);
    if (!same) {
        clear();
        entries_.clear();
    }
    QStringList paths;
    for (std::size_t i = 0; i < names.size(); ++i) {
        QListWidgetItem* entry = same ? item(int(i)) : new QListWidgetItem(fromNative(names[i]), this);
        if (!same) {
            entry->setToolTip(entry->text());
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setIcon(waiting_);
            // entries_ maps each full path to its entry, so delivered thumbnails find their row.
            entries_.insert(pathOf(entry), entry);
        }
        const bool out = std::find(excluded.begin(), excluded.end(), names[i]) != excluded.end();
        entry->setCheckState(out ? Qt::Unchecked : Qt::Checked);
        paths.push_back(pathOf(entry));
    }
    filling_ = wasFilling;
    // A photo changed in place gets a new thumbnail; the others come from memory.
    thumbnails_->request(paths);
    return read;
}

void PhotoFileList::showThumbnail(const QString& path, const QImage& image)
{
    // Paths no longer in the list, such as those from an earlier folder, are ignored.
    QListWidgetItem* entry = entries_.value(path);
    if (!entry)
        return;
    const bool wasFilling = std::exchange(filling_, true);
    // A null image means no thumbnail could be made, so the file icon is shown.
    entry->setIcon(image.isNull() ? noThumbnail_ : squareIcon(image));
    entry->setData(kShownRole, true);
    filling_ = wasFilling;
}

void PhotoFileList::hurryVisible()
{
    QStringList paths;
    // Rows are walked from the first one visible until a row starts below the viewport, collecting
    // those still without an icon.
    const QModelIndex first = indexAt(QPoint(0, 0));
    for (int row = first.isValid() ? first.row() : 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        if (visualItemRect(entry).top() > viewport()->height())
            break;
        if (!thumbnailShown(entry))
            paths.push_back(pathOf(entry));
    }
    if (!paths.isEmpty())
        thumbnails_->hurry(paths);
}

void PhotoFileList::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    // Thumbnail work stays paused while the list is disabled.
    if (event->type() == QEvent::EnabledChange)
        thumbnails_->setPaused(!isEnabled());
}

void PhotoFileList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // A narrow column keeps room for the names with smaller pictures.
    const int side = viewport()->width() < 3 * kIconSide + 40 ? kIconSide / 2 : kIconSide;
    if (iconSize().width() != side)
        setIconSize(QSize(side, side));
    // A larger viewport can bring more rows into view.
    hurryVisible();
}

// Every unchecked entry is written as excluded. An empty failure text in choiceChanged means the
// save worked.
void PhotoFileList::saveChoice()
{
    std::vector<std::string> excluded;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->checkState() != Qt::Checked)
            excluded.push_back(toNative(item(i)->text()));
    }
    QString failure;
    try {
        // Names left out that are no longer in the folder stay left out.
        for (const std::string& name : generator::excludedPhotos(toNative(folder_))) {
            if (findItems(fromNative(name), Qt::MatchExactly).isEmpty())
                excluded.push_back(name);
        }
        generator::writeExcludedPhotos(toNative(folder_), excluded);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    emit choiceChanged(failure);
}

int PhotoFileList::chosenCount() const
{
    int chosen = 0;
    for (int i = 0; i < count(); ++i)
        chosen += item(i)->checkState() == Qt::Checked ? 1 : 0;
    return chosen;
}

// The checked names in list order, in the native encoding the generator expects.
std::vector<std::string> PhotoFileList::names() const
{
    std::vector<std::string> result;
    result.reserve(std::size_t(count()));
    for (int i = 0; i < count(); ++i) {
        if (item(i)->checkState() == Qt::Checked)
            result.push_back(toNative(item(i)->text()));
    }
    return result;
}

QString PhotoFileList::pathOf(const QListWidgetItem* item) const
{
    return withTrailingSeparator(folder_) + item->text();
}

} // namespace gui
