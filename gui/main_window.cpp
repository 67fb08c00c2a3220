#include "main_window.h"

#include "colour_chooser.h"
#include "filled_shape.h"
#include "path_label.h"
#include "window_placement.h"

#include "album_layout.h"
#include "generation_run.h"
#include "pacing.h"
#include "process_launcher.h"
#include "program_folder.h"
#include "run_machinery.h"
#include "stop_signals.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace gui {

namespace {

constexpr int kClientWidth = 714;
constexpr int kClientHeight = 588;

// The bar of the progress gauge rises at most 2500 twips (15 per pixel) from its base.
constexpr double kGaugeTwips = 2500;
constexpr double kTwipsPerPixel = 15;

// Option2's index to the Text4 swatch beside it; -1 for the two buttons without one.
constexpr int kSwatchOfOption2[] = {0, 1, 2, 3, -1, -1, 4, 5, 6, 7, 8};
constexpr int kCustomColourOption = 4;
constexpr int kImageOption = 5;

// The classic grey of a disabled text on the grey face.
const QColor kDisabledText(0x80, 0x80, 0x80);

// Before the window manager has framed the window its frame is unknown; a usual frame is
// assumed so that the title bar is not placed off screen.
constexpr QMargins kAssumedFrame(4, 30, 4, 4);

// An incomplete album's message names this many problems, then counts the others.
constexpr int kProblemsNamed = 5;

const generator::SoundChoice kSoundOfOption3[] = {generator::SoundChoice::wav, generator::SoundChoice::mp3,
                                                  generator::SoundChoice::none};

QString arrayName(const char* array, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

// The program folder as the system gives it, without the separator the rule appends.
QString systemFolderText(const QString& folder)
{
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        return folder.chopped(1);
    return folder;
}

} // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
{
    if (options_.programFolder.empty())
        options_.programFolder = generator::programFolder();
    if (!options_.clockRate)
        options_.clockRate = [] { return generator::proc1(); };
    if (!options_.drives.isEmpty())
        driveFolders_ = DriveFolders(options_.drives);

    createControls();
    connectHandlers();
    startUp();
}

MainWindow::~MainWindow() = default;

template <class Control>
Control* MainWindow::control(const QString& name) const
{
    auto* widget = qobject_cast<Control*>(controls_.value(name));
    Q_ASSERT(widget);
    return widget;
}

template <class Control>
Control* MainWindow::control(const char* name) const
{
    return control<Control>(QString::fromLatin1(name));
}

bool MainWindow::checked(const QString& name) const
{
    return control<QAbstractButton>(name)->isChecked();
}

void MainWindow::clearStatus()
{
    control<QLabel>("Label1")->clear();
}

void MainWindow::createControls()
{
    setWindowTitle(QStringLiteral("générateur de pages WEB photos"));
    setFont(formFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledText);
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(kClientWidth, kClientHeight);

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("form"));
    form_->setFixedSize(kClientWidth, kClientHeight);
    form_->setAutoFillBackground(true);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(form_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    const QString programFolder = QString::fromStdString(options_.programFolder);
    setWindowIcon(QIcon(programFolder + QStringLiteral("varnook.png")));

    controls_ = buildControls(form_, mainWindowControls());

    QImageReader texture(programFolder + QString::fromLatin1(generator::kBackgroundData), "gif");
    control<PictureBox>("Picture1")->setPicture(texture.read());

    // The folder lists open on the working folder; no handler runs for that.
    for (const char* drive : {"Drive1", "Drive2"})
        control<DriveList>(drive)->setDriveFolders(&driveFolders_);
    QString start = QDir::currentPath();
    for (const char* dir : {"Dir1", "Dir2"}) {
        if (!control<FolderList>(dir)->openFolder(start)) {
            start = QStringLiteral("/");
            control<FolderList>(dir)->openFolder(start);
        }
    }
    driveFolders_.visit(start);
    for (const char* drive : {"Drive1", "Drive2"})
        control<DriveList>(drive)->showDriveQuietly(driveFolders_.driveOf(start));
    control<PhotoFileList>("File1")->setFolder(start);
}

void MainWindow::connectHandlers()
{
    for (const char* name : {"Check1", "Check2", "Check3", "Check4"})
        connect(control<QAbstractButton>(name), &QAbstractButton::clicked, this, &MainWindow::checkClicked);
    connect(control<QAbstractButton>("Check5"), &QAbstractButton::clicked, this, &MainWindow::check5Clicked);
    connect(control<QAbstractButton>("Check6"), &QAbstractButton::clicked, this, &MainWindow::check6Clicked);
    connect(control<QAbstractButton>("Check7"), &QAbstractButton::clicked, this, &MainWindow::check7Clicked);

    // One exclusive group per option array; a click runs the handler even on the button
    // already selected, so "couleur personalisée" can reopen a closed chooser.
    auto group = [this](const char* array, int size) {
        auto* buttons = new QButtonGroup(this);
        buttons->setObjectName(QString::fromLatin1(array));
        for (int i = 0; i < size; ++i)
            buttons->addButton(control<QAbstractButton>(arrayName(array, i)), i);
        return buttons;
    };
    QButtonGroup* option1 = group("Option1", 4);
    QButtonGroup* option2 = group("Option2", 11);
    QButtonGroup* option3 = group("Option3", 3);
    connect(option1, &QButtonGroup::idClicked, this, &MainWindow::option1Clicked);
    connect(option2, &QButtonGroup::idClicked, this, &MainWindow::option2Clicked);
    connect(option3, &QButtonGroup::idClicked, this, &MainWindow::option3Clicked);
    for (QButtonGroup* buttons : {option1, option2, option3})
        keepTabOnSelectedOption(buttons);

    connect(control<DriveList>("Drive1"), &DriveList::driveChanged, this, &MainWindow::drive1Changed);
    connect(control<DriveList>("Drive2"), &DriveList::driveChanged, this, &MainWindow::drive2Changed);
    for (const char* dir : {"Dir1", "Dir2"}) {
        connect(control<FolderList>(dir), &FolderList::folderUnreadable, this,
                [this](const QString& message) { setStatus(message.toStdString()); });
    }
    connect(control<FolderList>("Dir1"), &FolderList::folderChanged, this, &MainWindow::dir1Changed);
    connect(control<FolderList>("Dir2"), &FolderList::folderChanged, this, &MainWindow::dir2Changed);
    connect(control<FolderList>("Dir1"), &FolderList::contentsChanged, this, &MainWindow::photoFolderContentsChanged);
    connect(control<PhotoFileList>("File1"), &QListWidget::itemDoubleClicked, this,
            &MainWindow::file1DoubleClicked);

    connect(control<QPushButton>("Command1"), &QPushButton::clicked, this, &MainWindow::command1Clicked);
    connect(control<QPushButton>("Command4"), &QPushButton::clicked, this, &MainWindow::command4Clicked);
    connect(control<QPushButton>("Command5"), &QPushButton::clicked, this, &MainWindow::command5Clicked);
}

void MainWindow::keepTabOnSelectedOption(QButtonGroup* group)
{
    // The tab key stops on a group's selected button only; the arrow keys move the choice
    // inside the group.
    const auto follow = [group] {
        for (QAbstractButton* button : group->buttons())
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    follow();
    connect(group, &QButtonGroup::buttonToggled, this, follow);
}

void MainWindow::startUp()
{
    placeOnScreen();

    const QString programFolder = QString::fromStdString(options_.programFolder);
    const QString systemText = systemFolderText(programFolder);
    // A folder given on the command line (a file manager's "open with") takes the program
    // folder's place; a photo given stands for its folder.
    QString photoStart = systemText;
    QString problem;
    if (!options_.photoFolder.isEmpty()) {
        const QFileInfo given(options_.photoFolder);
        if (given.exists())
            photoStart = QDir::cleanPath(given.isDir() ? given.absoluteFilePath() : given.absolutePath());
        else
            problem = QStringLiteral("le dossier « %1 » n'existe pas").arg(options_.photoFolder);
    }
    auto* dir1 = control<FolderList>("Dir1");
    control<DriveList>("Drive1")->setDrive(driveFolders_.driveOf(photoStart));
    if (!dir1->openFolder(photoStart) && photoStart != systemText) {
        problem = control<QLabel>("Label1")->text();
        photoStart = systemText;
        control<DriveList>("Drive1")->setDrive(driveFolders_.driveOf(photoStart));
        dir1->openFolder(photoStart);
    }
    const bool folderGiven = photoStart != systemText;
    // Started inside the folder given, the list already shows it and no handler ran; the
    // user asked for that folder all the same.
    if (folderGiven && photoFolder_.isEmpty())
        dir1Changed(dir1->folder());

    // The album goes where Dir2 is open: the working folder, or the root when that cannot
    // be read (then named explicitly, as the working folder is not where the list is).
    const QString webShown = control<FolderList>("Dir2")->folder();
    if (webShown != QDir::cleanPath(QDir::currentPath()))
        webFolder_ = withTrailingSeparator(webShown);
    control<PathLabel>("Label6")->setPath(webShown);
    control<PathLabel>("Label8")->setPath(folderGiven ? photoFolder_ : systemText);

    fragments_ = generator::buildPageFragments();
    programFolder_ = withTrailingSeparator(programFolder);
    backgroundColour_ = QString::fromLatin1(generator::kStartBackgroundColour);

    backgroundMode_ = generator::BackgroundMode::image;
    control<QLabel>("Label1")->setText(problem.isEmpty() ? QStringLiteral("Faites vos choix !") : problem);
    imagesPerPhoto_ = 2;

    clockRate_ = options_.clockRate();

    // The focus is shown from the start, not only once the user has pressed Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void MainWindow::placeOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (const QWindow* native = windowHandle(); native && frame.isNull())
        frame = native->frameMargins();
    // Platforms without a window manager draw no frame at all.
    const QString platform = QGuiApplication::platformName();
    if (frame.isNull() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        frame = kAssumedFrame;
    const WindowPlacement placement =
        placeWindow(screen->geometry(), screen->availableGeometry(), QSize(kClientWidth, kClientHeight), frame);
    setFixedSize(placement.clientSize);
    move(placement.frameTopLeft);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Once the native window exists its frame may be known: placed again with it.
    if (!shownOnce_) {
        shownOnce_ = true;
        placeOnScreen();
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
    QWidget::showEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    // Activation resets the window's keyboard state; the focus stays shown.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget::changeEvent(event);
}

void MainWindow::checkClicked()
{
    clearStatus();
}

void MainWindow::check5Clicked()
{
    control<QLineEdit>("Text1")->setEnabled(checked("Check5"));
    clearStatus();
}

void MainWindow::check6Clicked()
{
    control<QLineEdit>("Text2")->setEnabled(checked("Check6"));
    clearStatus();
}

void MainWindow::check7Clicked()
{
    control<QLineEdit>("Text5")->setEnabled(!checked("Check7"));
}

void MainWindow::option1Clicked(int index)
{
    pageFormat_ = index;
    clearStatus();
    auto* text5 = control<QLineEdit>("Text5");
    auto* check7 = control<QAbstractButton>("Check7");
    // The modern album has no choice frames either; it orders by date unless told otherwise.
    const bool modern = index == static_cast<int>(generator::PageFormat::modern);
    control<QAbstractButton>("Check8")->setChecked(modern);
    const bool noFrames = modern || index == static_cast<int>(generator::PageFormat::noFrames);
    if (noFrames && !modern)
        text5->setText(QStringLiteral("8"));
    text5->setEnabled(!noFrames);
    control<QLabel>("Label12")->setEnabled(!noFrames);
    // Set from code: Check7's own handler does not run.
    if (noFrames)
        check7->setChecked(false);
    check7->setEnabled(!noFrames);
    imagesPerPhoto_ = index == static_cast<int>(generator::PageFormat::both) ? 3 : 2;
}

void MainWindow::option2Clicked(int index)
{
    backgroundMode_ = generator::BackgroundMode::colour;
    if (index == kCustomColourOption) {
        openColourChooser();
        return;
    }
    if (index == kImageOption) {
        backgroundMode_ = generator::BackgroundMode::image;
        return;
    }
    const QColor swatch = control<QLineEdit>(arrayName("Text4", kSwatchOfOption2[index]))
                              ->palette()
                              .color(QPalette::Base);
    auto* text3 = control<QLineEdit>("Text3");
    QPalette palette = text3->palette();
    palette.setColor(QPalette::Base, swatch);
    text3->setPalette(palette);
    backgroundColour_ = ColourChooser::colourText(swatch.red(), swatch.green(), swatch.blue());
}

void MainWindow::option3Clicked()
{
    for (int i = 0; i < 3; ++i) {
        if (checked(arrayName("Option3", i))) {
            generator::setTitleFrameSound(fragments_, kSoundOfOption3[i]);
            return;
        }
    }
}

void MainWindow::drive1Changed(const QString& drive)
{
    auto* dir1 = control<FolderList>("Dir1");
    if (!dir1->openFolder(driveFolders_.currentFolder(drive))) {
        // The message stays in the status line; the lists stay on the readable folder.
        control<DriveList>("Drive1")->showDriveQuietly(driveFolders_.driveOf(dir1->folder()));
        return;
    }
    clearStatus();
}

void MainWindow::drive2Changed(const QString& drive)
{
    auto* dir2 = control<FolderList>("Dir2");
    if (!dir2->openFolder(driveFolders_.currentFolder(drive))) {
        control<DriveList>("Drive2")->showDriveQuietly(driveFolders_.driveOf(dir2->folder()));
        return;
    }
    clearStatus();
}

void MainWindow::dir1Changed(const QString& folder)
{
    driveFolders_.visit(folder);
    auto* file1 = control<PhotoFileList>("File1");
    file1->setFolder(folder);
    photoFolder_ = withTrailingSeparator(folder);
    auto* command5 = control<QPushButton>("Command5");
    if (file1->count() > 0) {
        // A run in progress owns the start button until it ends.
        if (!running_)
            command5->setEnabled(true);
    } else {
        command5->setEnabled(false);
        clearStatus();
    }
    clearStatus();
    control<PathLabel>("Label8")->setPath(photoFolder_);
    // Opening a folder on another file system moves the drive list with it.
    control<DriveList>("Drive1")->setDrive(driveFolders_.driveOf(folder));
}

void MainWindow::dir2Changed(const QString& folder)
{
    driveFolders_.visit(folder);
    webFolder_ = withTrailingSeparator(folder);
    clearStatus();
    control<PathLabel>("Label6")->setPath(webFolder_);
    control<DriveList>("Drive2")->setDrive(driveFolders_.driveOf(folder));
}

void MainWindow::photoFolderContentsChanged()
{
    // Photos copied into the open folder count at once; a run keeps the list it started with.
    if (running_)
        return;
    auto* file1 = control<PhotoFileList>("File1");
    file1->setFolder(control<FolderList>("Dir1")->folder());
    control<QPushButton>("Command5")->setEnabled(file1->count() > 0);
}

void MainWindow::file1DoubleClicked(QListWidgetItem* item)
{
    if (item)
        control<QLabel>("Label1")->setText(control<PhotoFileList>("File1")->pathOf(item));
}

void MainWindow::command1Clicked()
{
    // During a run the window asks first, and may stay.
    if (close())
        QCoreApplication::quit();
}

void MainWindow::command4Clicked()
{
    // Nothing is reported when no application can open the page.
    QDesktopServices::openUrl(QUrl::fromLocalFile(programFolder_ + QString::fromLatin1(generator::kHelpFile)));
}

bool MainWindow::stopRequested() const
{
    return stopRequested_ || generator::stopSignal() != 0;
}

void MainWindow::command5Clicked()
{
    if (running_)
        return;
    generator::AlbumSettings settings = albumSettings();
    running_ = true;
    runOver_ = false;
    stopRequested_ = false;
    generator::RunSetup setup;
    setup.standIn = options_.launcher;
    generator::makeAlbum(settings, *this, fragments_, setup);
    running_ = false;
    // A stop signal ended the run; now it ends the program.
    if (generator::stopSignal() != 0) {
        close();
        QCoreApplication::quit();
    }
}

void MainWindow::openColourChooser()
{
    if (chooser_) {
        chooser_->raise();
        chooser_->activateWindow();
        return;
    }
    chooser_ = new ColourChooser(this);
    connect(chooser_, &ColourChooser::colourMixed, this, &MainWindow::colourMixed);
    chooser_->show();
}

void MainWindow::colourMixed(const QColor& colour, const QString& text)
{
    auto* text3 = control<QLineEdit>("Text3");
    QPalette palette = text3->palette();
    palette.setColor(QPalette::Base, colour);
    text3->setPalette(palette);
    backgroundColour_ = text;
}

generator::AlbumSettings MainWindow::albumSettings() const
{
    generator::AlbumSettings settings;
    settings.webFolder = toNative(webFolder_);
    settings.photoFolder = toNative(photoFolder_);
    settings.photoFiles = control<PhotoFileList>("File1")->names();
    settings.programFolder = toNative(programFolder_);
    settings.pageFormat = static_cast<generator::PageFormat>(pageFormat_);
    settings.allThumbnailsInOneFrame = checked("Check7");
    settings.thumbnailsPerFrame =
        generator::thumbnailsPerFrameFromText(control<QLineEdit>("Text5")->text().toStdString());
    settings.backgroundMode = backgroundMode_;
    settings.upperCaseName = checked("Check3");
    settings.upperCaseExtension = checked("Check4");
    settings.photoOrder = checked("Check8") ? generator::PhotoOrder::date : generator::PhotoOrder::name;
    copyLiveOptions(settings);
    return settings;
}

void MainWindow::refreshLiveOptions(generator::AlbumSettings& settings)
{
    copyLiveOptions(settings);
}

void MainWindow::copyLiveOptions(generator::AlbumSettings& settings) const
{
    // The options a change of which mid-run suits the photos still to come. The name
    // case and the frame layout stay as the run began, or the pages already written
    // would link to names and frames the rest of the album does not have.
    settings.backgroundColour = backgroundColour_.toStdString();
    for (int i = 0; i < 3; ++i) {
        if (checked(arrayName("Option3", i)))
            settings.soundChoice = kSoundOfOption3[i];
    }
    settings.linkToIndex = checked("Check1");
    settings.authorLinks = checked("Check2");
    settings.linkOriginal = checked("Check5");
    settings.originalUrl = control<QLineEdit>("Text1")->text().toStdString();
    settings.linkHighRes = checked("Check6");
    settings.highResUrl = control<QLineEdit>("Text2")->text().toStdString();
}

std::string MainWindow::askTitle()
{
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("titleBox"));
    box.setWindowTitle(QString::fromUtf8(generator::kTitleCaption));
    box.setLabelText(QString::fromUtf8(generator::kTitlePrompt));
    box.setTextValue(QString::fromUtf8(generator::kTitlePreset));
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.textValue().toStdString();
}

void MainWindow::setStatus(const std::string& text)
{
    control<QLabel>("Label1")->setText(QString::fromStdString(text));
}

void MainWindow::setProgress(int launched, int total)
{
    // The gauge follows finished pictures: a launch says little when the pool starts a
    // job as soon as one ends.
    (void)launched;
    (void)total;
}

void MainWindow::showGauge(int done, int total)
{
    if (total <= 0)
        return;
    const QRect frame = control<FilledShape>("Shape1")->geometry();
    const int base = frame.top() + qRound(kGaugeTwips / kTwipsPerPixel);
    const double share = std::clamp(double(done) / total, 0.0, 1.0);
    const int height = qRound(kGaugeTwips * share / kTwipsPerPixel);
    control<FilledShape>("Shape2")->setGeometry(frame.left(), base - height, frame.width(), height);
}

void MainWindow::setBusy(bool busy)
{
    for (const char* name : {"Command1", "Command5", "Dir1", "Text5"})
        control<QWidget>(name)->setEnabled(!busy);
    auto* frame = control<FilledShape>("Shape1");
    auto* bar = control<FilledShape>("Shape2");
    if (busy)
        bar->setGeometry(frame->x(), frame->y(), frame->width(), 1);
    frame->setVisible(busy);
    bar->setVisible(busy);
}

void MainWindow::showFrameCount(const std::string& text)
{
    control<QLineEdit>("Text5")->setText(QString::fromStdString(text));
}

void MainWindow::yield()
{
    QCoreApplication::processEvents();
}

void MainWindow::waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout)
{
    // A job that ends, or the timeout, is an event like any other: the loop sleeps until
    // one of them or the user's next action.
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (const int fd : wakeFds) {
        auto& notifier = notifiers.emplace_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
        // An ended job's descriptor stays readable until it is reaped after this wait: a
        // modal box opened meanwhile (the close question) must not spin on it.
        QSocketNotifier* self = notifier.get();
        connect(self, &QSocketNotifier::activated, self, [self] { self->setEnabled(false); });
    }
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void MainWindow::setFinished(int finished, int total)
{
    showGauge(finished, total);
}

void MainWindow::runEnded(const generator::RunOutcome& outcome)
{
    using Ending = generator::RunOutcome::Ending;
    // Its jobs have ended: closing while its message is shown stops nothing.
    runOver_ = true;
    switch (outcome.ending) {
    case Ending::complete:
        setStatus(completeStatus(outcome));
        return;
    case Ending::incomplete: {
        const QString message = incompleteMessage(outcome);
        setStatus(QStringLiteral("album incomplet : %1 problème(s) sur %2 images vérifiées")
                      .arg(outcome.problems.size())
                      .arg(outcome.checkedPictures)
                      .toStdString());
        if (isVisible()) {
            QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
            // Every problem, for an album with more than the message names.
            QStringList all;
            for (const std::string& problem : outcome.problems)
                all.push_back(QString::fromStdString(problem));
            box.setDetailedText(all.join(QLatin1Char('\n')));
            box.exec();
        }
        return;
    }
    case Ending::failed:
        if (isVisible())
            QMessageBox::warning(this, windowTitle(), control<QLabel>("Label1")->text());
        return;
    case Ending::stopped:
        setStatus(generator::kRunStoppedStatus);
        return;
    }
}

std::string MainWindow::completeStatus(const generator::RunOutcome& outcome)
{
    const QString entry = QFileInfo(fromNative(outcome.entryPage)).fileName();
    return QStringLiteral("album terminé : %1 images vérifiées ; ouvrez %2")
        .arg(outcome.checkedPictures)
        .arg(entry)
        .toStdString();
}

QString MainWindow::incompleteMessage(const generator::RunOutcome& outcome)
{
    const auto count = static_cast<qsizetype>(outcome.problems.size());
    QString message = QStringLiteral("L'album est incomplet : %1 problème(s) sur %2 images vérifiées.\n")
                          .arg(count)
                          .arg(outcome.checkedPictures);
    for (qsizetype i = 0; i < std::min<qsizetype>(count, kProblemsNamed); ++i)
        message += QStringLiteral("\n") + QString::fromStdString(outcome.problems[std::size_t(i)]);
    if (count > kProblemsNamed)
        message += QStringLiteral("\n… et %1 autre(s).").arg(count - kProblemsNamed);
    return message;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (running_ && !runOver_ && !stopRequested_) {
        const auto answer = QMessageBox::question(
            this, windowTitle(),
            QStringLiteral("Une réalisation est en cours. Voulez-vous l'arrêter et fermer la fenêtre ?\n\n"
                           "Les réductions en cours sont arrêtées ; les pages et images déjà faites restent."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // The run launches nothing more, ends its running jobs and waits for them.
        stopRequested_ = true;
    }
    if (chooser_)
        chooser_->close();
    event->accept();
}

} // namespace gui
