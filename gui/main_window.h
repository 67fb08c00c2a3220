#pragma once

#include "gui/colour_chooser.h"
#include "gui/control_table.h"
#include "gui/folder_lists.h"

#include "generator/album/album_settings.h"
#include "generator/classic/page_fragments.h"
#include "generator/run/run_host.h"
#include "generator/run/run_machinery.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QButtonGroup;
class QListWidgetItem;

namespace generator {
class ProcessLauncher;
} // namespace generator

namespace gui {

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
};

// The program's one window: every choice of a run, and the host the run reports to.
// Controls are found by their object names; an element of a control array is named
// like "Option1(0)".
class MainWindow : public QWidget, public generator::RunHost {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window variables.
    int pageFormat() const { return pageFormat_; }
    int imagesPerPhoto() const { return imagesPerPhoto_; }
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
    bool isRunning() const { return running_; }
    // The open colour chooser, or null.
    ColourChooser* colourChooser() const { return chooser_; }

    // What a run needs from the window.
    std::optional<std::string> askTitle() override;
    void setStatus(const std::string& text) override;
    void setProgress(int launched, int total) override;
    void setBusy(bool busy) override;
    void showFrameCount(const std::string& text) override;
    void yield() override;
    void setFinished(int finished, int total) override;
    void waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout) override;
    void runEnded(const generator::RunOutcome& outcome) override;
    void refreshLiveOptions(generator::AlbumSettings& settings) override;
    // The user's answer to the close question, or a stop signal (SIGINT, SIGTERM, SIGHUP).
    bool stopRequested() const override;

    // The status of a complete album, and the message naming an incomplete one's problems
    // (one line per photo that failed).
    static QString completeStatus(const generator::RunOutcome& outcome);
    static QString incompleteMessage(const generator::RunOutcome& outcome, int photos, int failedPhotos);
    // How many of the run's photos the problems name: a photo by its own name or by its
    // pictures' (adjusted) name, as a whole path component. Problems naming no photo (the
    // background picture) do not count.
    static int failedPhotoCount(const std::vector<std::string>& problems, const generator::AlbumSettings& settings);
    // "1 photo en échec", "3 photos en échec", or the problems counted when none names a photo.
    static QString failureText(int failedPhotos, int problems);
    // "aucune photo", "1 photo", "18 photos".
    static QString photoCountText(int photos);
    // What is left of a run, from the time its done photos took: "environ 2 min restantes".
    static QString timeLeftText(qint64 elapsedMs, int done, int total);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <class Control>
    Control* control(const QString& name) const;
    template <class Control>
    Control* control(const char* name) const;
    bool checked(const QString& name) const;
    bool checked(const char* name) const { return checked(QString::fromLatin1(name)); }
    void clearStatus();
    void showStatus(const QString& text, bool success = false);
    void showPhotoCount();
    void followPhotoFolder();
    void nameControls();

    void createControls();
    void connectHandlers();
    void startUp();
    void placeOnScreen();
    void keepTabOnSelectedOption(QButtonGroup* group);
    void showGauge(int done, int total);
    void photoFolderContentsChanged();

    void checkClicked();
    void check5Clicked();
    void check6Clicked();
    void check7Clicked();
    void option1Clicked(int index);
    void option2Clicked(int index);
    void option3Clicked();
    void drive1Changed(const QString& drive);
    void drive2Changed(const QString& drive);
    void dir1Changed(const QString& folder);
    void dir2Changed(const QString& folder);
    void file1DoubleClicked(QListWidgetItem* item);
    void command1Clicked();
    void command4Clicked();
    void command5Clicked();
    void command6Clicked();
    bool webFolderMayBeUsed();

    void openColourChooser();
    void colourMixed(const QColor& colour, const QString& text);
    void copyLiveOptions(generator::AlbumSettings& settings) const;

    MainWindowOptions options_;
    // The controls' surface; it scrolls when the screen is too small for the whole window.
    QWidget* form_ = nullptr;
    ControlMap controls_;
    QPointer<ColourChooser> chooser_;
    DriveFolders driveFolders_;

    int pageFormat_ = 0;
    int imagesPerPhoto_ = 2;
    generator::BackgroundMode backgroundMode_ = generator::BackgroundMode::image;
    QString backgroundColour_ = QStringLiteral("FFFFFF");
    QString photoFolder_;
    QString webFolder_;
    QString programFolder_;
    std::int32_t clockRate_ = 0;
    generator::PageFragments fragments_;

    QString pictures_;
    bool webChosen_ = false;
    QString albumEntry_;                   // the page the open button opens
    generator::AlbumSettings runSettings_; // what the run under way started with
    QElapsedTimer runClock_;               // from the run's first launch
    QString runStatus_;                    // the run's own status, which the time left precedes
    QString timeLeft_;
    bool arrowKey_ = false; // an arrow key is moving the background choice

    bool shownOnce_ = false;
    bool running_ = false;
    bool runOver_ = false; // the run's jobs have ended; only its ending is being shown
    bool stopRequested_ = false;
};

} // namespace gui
