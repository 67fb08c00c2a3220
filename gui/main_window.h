#pragma once

#include "gui/colour_chooser.h"
#include "gui/control_table.h"
#include "gui/folder_lists.h"
#include "gui/remembered.h"
#include "gui/status_line.h"

#include "generator/album/album_format.h"
#include "generator/album/album_settings.h"
#include "generator/classic/page_fragments.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMimeData;
class QListWidgetItem;
class QPushButton;

namespace generator {
class ProcessLauncher;
} // namespace generator

namespace gui {

class FilledShape;
class FormLayout;
class PathLabel;
class RunReport;

struct MainWindowOptions {
    // Where brunsk and the data files live; empty means the running program's folder.
    std::string programFolder;
    // The processor clock rate in MHz; empty means proc1. A rate high enough makes every
    // pause after a launch zero ticks long.
    std::function<std::int32_t()> clockRate;
    // A stand-in for the resizer processes (tests): each job is done when launch returns.
    // Null: real resizer jobs, as many at once as the machine has processors.
    generator::ProcessLauncher* launcher = nullptr;
    // The mount points the drive lists offer; empty means the mounted file systems.
    QStringList drives;
    // The photo folder to open at start (varnook DOSSIER); empty means the Pictures folder,
    // else the home folder.
    QString photoFolder;
    // The person's Pictures folder; empty means as the desktop sets it (picturesFolder()).
    QString picturesFolder;
    // Opens a finished album's entry page and the help page; empty means the desktop's
    // default opener.
    std::function<bool(const QUrl&)> openUrl;
    // Where the choices and the recent albums are kept (an INI file); empty remembers
    // nothing. The program passes usualSettingsFile().
    QString settingsFile;
};

// The program's one window: every choice of a run. Its controls carry the form's control
// names as object names (an element of a control array is named like "Option2(0)"); the
// members name them for what they do. A run reports through its RunReport.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window variables.
    int pageFormat() const { return static_cast<int>(pageFormat_); }
    int imagesPerPhoto() const;
    generator::BackgroundMode backgroundMode() const { return backgroundMode_; }
    const QString& backgroundColour() const { return backgroundColour_; }
    const QString& photoFolder() const { return photoFolder_; }
    const QString& webFolder() const { return webFolder_; }
    // True once the person chose the web folder; until then the album goes to a folder of
    // its own under the Pictures folder (webFolder() names it).
    bool webFolderChosen() const { return webChosen_; }
    const QString& programFolder() const { return programFolder_; }
    std::int32_t clockRate() const { return clockRate_; }
    const generator::PageFragments& fragments() const { return fragments_; }

    // The settings the start button gives a run, from the controls and variables.
    generator::AlbumSettings albumSettings() const;
    bool isRunning() const;
    // What the runs report through: the window's host for them.
    RunReport& runReport() const { return *report_; }
    // The open colour chooser, or null.
    ColourChooser* colourChooser() const { return chooser_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A folder dropped on the window (from a file manager) becomes the photo folder; on the
    // web folder list, the web folder. A file stands for its folder.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void findControls(const ControlMap& controls);
    void nameControls(const ControlMap& controls);
    QButtonGroup* optionGroup(const ControlMap& controls, const char* array, int size);
    void createRunReport();
    void connectHandlers();
    void connectFolderLists();
    void connectOptionGroups();
    void keepTabOnSelectedOption(QButtonGroup* group);
    void startUp();
    QString openFirstPhotoFolder();
    void placeOnScreen();
    QString droppedFolder(const QMimeData* data) const;

    void showStatus(const QString& text);
    void clearStatus();
    void showPhotoCount();
    void followPhotoFolder();
    void photoFolderContentsChanged();

    // Handlers.
    void optionClicked();
    void linkOriginalClicked();
    void linkHighResClicked();
    void oneChoiceFrameClicked();
    void formatChosen(const generator::AlbumFormat& format);
    void backgroundChosen(int option);
    void photoDriveChanged(const QString& drive);
    void webDriveChanged(const QString& drive);
    void photoFolderChanged(const QString& folder);
    void webFolderChanged(const QString& folder);
    void photoDoubleClicked(QListWidgetItem* item);
    void quit();
    void openHelp();
    void startAlbum();
    void stopAlbum();
    void openAlbum();
    bool webFolderMayBeUsed();

    // What is remembered from one session to the next (main_window_memory.cpp).
    void restoreChoices();
    void restoreOptions(const RememberedChoices& choices);
    void restoreBackground(const RememberedChoices& choices);
    RememberedChoices currentChoices() const;
    void rememberAlbum();
    void showRecentAlbums();
    void openRecentAlbum(const RecentAlbum& album);
    void makeNewFolder();
    void webFolderGone(const QString& folder);
    bool missingWebFolderMayBeMade();

    void openColourChooser();
    void colourMixed(const QColor& colour, const QString& text);
    void copyLiveOptions(generator::AlbumSettings& settings) const;

    MainWindowOptions options_;
    Remembered remembered_;
    // The controls' surface; it scrolls when the screen is too small for the whole window.
    QWidget* form_ = nullptr;
    std::unique_ptr<FormLayout> formLayout_;
    QPointer<ColourChooser> chooser_;
    DriveFolders driveFolders_;
    std::unique_ptr<StatusLine> status_;
    std::unique_ptr<RunReport> report_;

    // The controls, by what they do.
    DriveList* webDrive_ = nullptr;
    FolderList* webFolders_ = nullptr;
    DriveList* photoDrive_ = nullptr;
    FolderList* photoFolders_ = nullptr;
    PhotoFileList* photoList_ = nullptr;
    QWidget* formatGroup_ = nullptr;
    QAbstractButton* oneChoiceFrame_ = nullptr;
    QLabel* perFrameCaption_ = nullptr;
    QLineEdit* perFrameBox_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* openAlbumButton_ = nullptr;
    QPushButton* newFolderButton_ = nullptr;
    QPushButton* recentButton_ = nullptr;
    QLabel* backgroundCaption_ = nullptr;
    QLineEdit* colourPreview_ = nullptr;
    std::vector<QLineEdit*> swatches_; // in the order of their boxes' indexes
    QAbstractButton* upperCaseName_ = nullptr;
    QAbstractButton* upperCaseExtension_ = nullptr;
    QAbstractButton* linkOriginal_ = nullptr;
    QLineEdit* originalUrl_ = nullptr;
    QAbstractButton* linkHighRes_ = nullptr;
    QLineEdit* highResUrl_ = nullptr;
    QAbstractButton* linkToIndex_ = nullptr;
    QAbstractButton* authorLinks_ = nullptr;
    QAbstractButton* dateOrder_ = nullptr;
    QAbstractButton* downloadOriginals_ = nullptr; // the modern album's originals
    QLineEdit* albumAddress_ = nullptr;
    PathLabel* webFolderLabel_ = nullptr;
    PathLabel* photoFolderLabel_ = nullptr;
    QLabel* photoCount_ = nullptr;
    FilledShape* gaugeFrame_ = nullptr;
    FilledShape* gaugeBar_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QButtonGroup* backgrounds_ = nullptr;
    QButtonGroup* sounds_ = nullptr;

    generator::PageFormat pageFormat_ = generator::PageFormat::frames;
    generator::BackgroundMode backgroundMode_ = generator::BackgroundMode::image;
    QString backgroundColour_ = QStringLiteral("FFFFFF");
    bool backgroundChosen_ = false; // by the person: the modern album keeps its own otherwise
    QString photoFolder_;
    QString webFolder_;
    QString programFolder_;
    std::int32_t clockRate_ = 0;
    generator::PageFragments fragments_;

    QString pictures_;
    bool webChosen_ = false;
    bool arrowKey_ = false; // an arrow key is moving the background choice
    bool shownOnce_ = false;
};

} // namespace gui
