#include "gui/main_window.h"

#include "gui/colour_chooser.h"
#include "gui/default_album_folder.h"
#include "gui/filled_shape.h"
#include "gui/path_label.h"
#include "gui/window_placement.h"

#include "generator/album/album_layout.h"
#include "generator/album/photo_names.h"
#include "generator/jobs/pacing.h"
#include "generator/jobs/process_launcher.h"
#include "generator/jobs/stop_signals.h"
#include "generator/run/generation_run.h"
#include "generator/run/program_folder.h"
#include "generator/run/run_machinery.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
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

// The status line: a dark red for what the run says, a dark green for an album made; both
// keep 4.5:1 on the grey face.
const QColor kStatusText(0x9C, 0x00, 0x00);
const QColor kSuccessText(0x00, 0x50, 0x00);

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

} // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    if (options_.programFolder.empty())
        options_.programFolder = generator::programFolder();
    if (!options_.clockRate)
        options_.clockRate = [] { return generator::proc1(); };
    if (!options_.openUrl)
        options_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!options_.drives.isEmpty())
        driveFolders_ = DriveFolders(options_.drives);

    installDriveListAccessibility();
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
    setPalette(formPalette());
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

    // The folder lists are opened by startUp, once the handlers are there.
    for (const char* drive : {"Drive1", "Drive2"})
        control<DriveList>(drive)->setDriveFolders(&driveFolders_);
    control<QLabel>("Label13")->setAlignment(Qt::AlignRight | Qt::AlignTop);
    control<QLabel>("Label13")->setWordWrap(false);
    for (const char* button : {"Command1", "Command4", "Command5", "Command6"})
        control<QPushButton>(button)->setAutoDefault(true); // Return clicks, as in a dialog
    // The captions' access keys reach the lists beside them.
    control<QLabel>("Label5")->setBuddy(control<QWidget>("Dir2"));
    control<QLabel>("Label4")->setBuddy(control<QWidget>("Dir1"));
    control<QLabel>("Label11")->setBuddy(control<QWidget>("Check3"));
    nameControls();
}

void MainWindow::nameControls()
{
    // What a screen reader says of a control whose caption is missing or says too little.
    static const struct {
        const char* control;
        const char* name;
        const char* description;
        // clang-format off
    } kNames[] = {
        {"Drive2", "Lecteur du répertoire des pages Web", ""},
        {"Dir2", "Répertoire des pages Web", "Un clic choisit le dossier où l'album est écrit ; un double clic "
                                             "ou Entrée l'ouvre."},
        {"Drive1", "Lecteur du répertoire des photos", ""},
        {"Dir1", "Répertoire des photos", "Un clic choisit le dossier des photos ; un double clic ou Entrée l'ouvre."},
        {"File1", "Photos du répertoire", ""},
        {"Text5", "Nombre de miniatures par cadre choix", "De 4 à 32."},
        {"Text3", "Couleur de fond choisie", ""},
        {"Option2(0)", "Fond gris", ""},
        {"Option2(1)", "Fond rose", ""},
        {"Option2(2)", "Fond vert clair", ""},
        {"Option2(3)", "Fond cyan", ""},
        {"Option2(6)", "Fond orange", ""},
        {"Option2(7)", "Fond rouge", ""},
        {"Option2(8)", "Fond jaune", ""},
        {"Option2(9)", "Fond rose pâle", ""},
        {"Option2(10)", "Fond blanc", ""},
        {"Option2(4)", "Couleur personnalisée", "Espace, Entrée ou un clic ouvrent le mélangeur de couleur."},
        {"Text4(0)", "Gris", ""},
        {"Text4(1)", "Rose", ""},
        {"Text4(2)", "Vert clair", ""},
        {"Text4(3)", "Cyan", ""},
        {"Text4(4)", "Orange", ""},
        {"Text4(5)", "Rouge", ""},
        {"Text4(6)", "Jaune", ""},
        {"Text4(7)", "Rose pâle", ""},
        {"Text4(8)", "Blanc", ""},
        {"Picture1", "Image de fond back.gif", ""},
        {"Text1", "Adresse du répertoire des originaux", ""},
        {"Text2", "Adresse du répertoire des meilleures résolutions", ""},
        {"Label6", "Répertoire Web", ""},
        {"Label8", "Répertoire Photos", ""},
        {"Label13", "Nombre de photos", ""},
        {"Label1", "État", ""},
        {"Shape2", "Avancement", ""},
        {"Command6", "Ouvrir l'album", "Ouvre la page d'entrée de l'album dans le navigateur."},
    };
    // clang-format on
    for (const auto& entry : kNames) {
        QWidget* widget = control<QWidget>(entry.control);
        widget->setAccessibleName(QString::fromUtf8(entry.name));
        if (*entry.description)
            widget->setAccessibleDescription(QString::fromUtf8(entry.description));
    }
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
    connect(control<PhotoFileList>("File1"), &QListWidget::itemDoubleClicked, this, &MainWindow::file1DoubleClicked);

    connect(control<QPushButton>("Command1"), &QPushButton::clicked, this, &MainWindow::command1Clicked);
    connect(control<QPushButton>("Command4"), &QPushButton::clicked, this, &MainWindow::command4Clicked);
    connect(control<QPushButton>("Command5"), &QPushButton::clicked, this, &MainWindow::command5Clicked);
    connect(control<QPushButton>("Command6"), &QPushButton::clicked, this, &MainWindow::command6Clicked);
    // Return picks an option; an arrow key moves the background choice without opening
    // the colour chooser.
    for (QButtonGroup* buttons : {option1, option2, option3}) {
        for (QAbstractButton* button : buttons->buttons())
            button->installEventFilter(this);
    }
    // The background group's caption leads to its selected option.
    control<QLabel>("Label7")->setBuddy(option2->checkedButton());
    connect(option2, &QButtonGroup::buttonToggled, this, [this, option2] {
        if (QAbstractButton* selected = option2->checkedButton())
            control<QLabel>("Label7")->setBuddy(selected);
    });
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
    pictures_ = options_.picturesFolder.isEmpty() ? picturesFolder() : QDir::cleanPath(options_.picturesFolder);
    // A folder given on the command line (a file manager's "open with") is the photo
    // folder, a photo given stands for its folder; else the Pictures folder, else home.
    // Never the program's own folder: it holds no photos of the person's.
    QStringList photoStarts;
    QString problem;
    if (!options_.photoFolder.isEmpty()) {
        const QFileInfo given(options_.photoFolder);
        if (given.exists())
            photoStarts.push_back(QDir::cleanPath(given.isDir() ? given.absoluteFilePath() : given.absolutePath()));
        else
            problem = QStringLiteral("le dossier « %1 » n'existe pas").arg(options_.photoFolder);
    }
    photoStarts << pictures_ << QDir::homePath() << QStringLiteral("/");
    auto* dir1 = control<FolderList>("Dir1");
    const bool folderGiven = !options_.photoFolder.isEmpty() && problem.isEmpty();
    for (qsizetype i = 0; i < photoStarts.size(); ++i) {
        const QString& start = photoStarts[i];
        // The Pictures folder may not exist yet: no message for that.
        if (start == pictures_ && !QFileInfo(start).isDir())
            continue;
        if (dir1->openFolder(start))
            break;
        if (i == 0 && folderGiven)
            problem = control<QLabel>("Label1")->text();
    }
    // Until the person chooses a web folder the album goes to a folder of its own.
    webChosen_ = false;
    followPhotoFolder();
    fragments_ = generator::buildPageFragments();
    programFolder_ = withTrailingSeparator(programFolder);
    backgroundColour_ = QString::fromLatin1(generator::kStartBackgroundColour);

    backgroundMode_ = generator::BackgroundMode::image;
    if (!problem.isEmpty())
        showStatus(problem);
    else if (folderGiven && control<PhotoFileList>("File1")->count() == 0)
        showStatus(QStringLiteral("aucune photo (.jpg, .jpeg) dans « %1 » : choisissez le dossier des photos")
                       .arg(dir1->folder()));
    else
        showStatus(QStringLiteral("Faites vos choix !"));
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
        // An arrow key passing over the option chooses it; only Space, Return or a click
        // open the chooser, which would take the focus from the group.
        if (!arrowKey_)
            openColourChooser();
        return;
    }
    if (index == kImageOption) {
        backgroundMode_ = generator::BackgroundMode::image;
        return;
    }
    const QColor swatch =
        control<QLineEdit>(arrayName("Text4", kSwatchOfOption2[index]))->palette().color(QPalette::Base);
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
    // A run in progress owns the start button until it ends.
    if (!running_)
        control<QPushButton>("Command5")->setEnabled(file1->count() > 0);
    showPhotoCount();
    if (file1->count() > 0)
        clearStatus();
    else
        showStatus(QStringLiteral("aucune photo (.jpg, .jpeg) dans ce dossier : choisissez le dossier des photos"));
    control<PathLabel>("Label8")->setPath(photoFolder_);
    // Opening a folder on another file system moves the drive list with it.
    control<DriveList>("Drive1")->setDrive(driveFolders_.driveOf(folder));
    followPhotoFolder();
}

void MainWindow::followPhotoFolder()
{
    if (webChosen_)
        return;
    const QString album = defaultAlbumFolder(pictures_, control<FolderList>("Dir1")->folder());
    webFolder_ = withTrailingSeparator(album);
    control<PathLabel>("Label6")->setPath(webFolder_);
    // The web list shows where the album will go from, with nothing chosen in it: the
    // highlight and the label never disagree.
    QString shown = album;
    while (!QFileInfo(shown).isDir() && shown != QLatin1String("/"))
        shown = QFileInfo(shown).absolutePath();
    auto* dir2 = control<FolderList>("Dir2");
    if (!dir2->browseFolder(shown))
        dir2->browseFolder(QStringLiteral("/"));
    control<DriveList>("Drive2")->showDriveQuietly(driveFolders_.driveOf(dir2->shownFolder()));
}

void MainWindow::dir2Changed(const QString& folder)
{
    if (folder.isEmpty())
        return;
    driveFolders_.visit(folder);
    webChosen_ = true;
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
    showPhotoCount();
}

void MainWindow::showPhotoCount()
{
    control<QLabel>("Label13")->setText(photoCountText(control<PhotoFileList>("File1")->count()));
}

QString MainWindow::photoCountText(int photos)
{
    if (photos == 0)
        return QStringLiteral("aucune photo");
    return photos == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(photos);
}

QString MainWindow::timeLeftText(qint64 elapsedMs, int done, int total)
{
    if (done <= 0 || total <= done)
        return {};
    const double seconds = double(elapsedMs) / 1000.0 * (total - done) / done;
    if (seconds < 60)
        return QStringLiteral("moins d'une minute restante");
    const long long minutes = qRound64(seconds / 60);
    if (minutes < 2)
        return QStringLiteral("environ 1 min restante");
    if (minutes < 120)
        return QStringLiteral("environ %1 min restantes").arg(minutes);
    return QStringLiteral("environ %1 h restantes").arg(qRound64(seconds / 3600));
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
    const QUrl help = QUrl::fromLocalFile(programFolder_ + QString::fromLatin1(generator::kHelpFile));
    options_.openUrl(help);
}

bool MainWindow::stopRequested() const
{
    return stopRequested_ || generator::stopSignal() != 0;
}

bool MainWindow::webFolderMayBeUsed()
{
    const QString folder = QDir::cleanPath(webFolder_);
    if (!holdsOtherFiles(folder))
        return true;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Le dossier « %1 » contient déjà des fichiers qui ne sont pas un album.\n\n"
                                   "L'album y ajouterait ses pages (index.html, page00.html…), ses dossiers "
                                   "jpeg, mini et minia et l'image back.gif, mêlés à ces fichiers ; ceux qui "
                                   "portent les mêmes noms seraient remplacés.\n\n"
                                   "Écrire l'album dans ce dossier quand même ?")
                        .arg(folder),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Écrire ici"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Non, choisir un autre dossier"));
    box.setObjectName(QStringLiteral("webFolderQuestion"));
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::command5Clicked()
{
    if (running_)
        return;
    generator::AlbumSettings settings = albumSettings();
    if (!webFolderMayBeUsed()) {
        showStatus(QStringLiteral("création annulée : choisissez un répertoire Web vide ou un album"));
        return;
    }
    control<QPushButton>("Command6")->hide();
    albumEntry_.clear();
    runSettings_ = settings;
    runStatus_.clear();
    runClock_.invalidate();
    timeLeft_.clear();
    running_ = true;
    runOver_ = false;
    stopRequested_ = false;
    generator::RunSetup setup;
    setup.standIn = options_.launcher;
    generator::makeAlbum(settings, *this, fragments_, setup);
    running_ = false;
    timeLeft_.clear();
    showPhotoCount();
    // A stop signal ended the run; now it ends the program.
    if (generator::stopSignal() != 0) {
        close();
        QCoreApplication::quit();
    }
}

void MainWindow::command6Clicked()
{
    if (albumEntry_.isEmpty())
        return;
    const QUrl page = QUrl::fromLocalFile(albumEntry_);
    if (!options_.openUrl(page))
        showStatus(QStringLiteral("aucune application n'a pu ouvrir « %1 »").arg(albumEntry_));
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

std::optional<std::string> MainWindow::askTitle()
{
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("titleBox"));
    box.setWindowTitle(QString::fromUtf8(generator::kTitleCaption));
    box.setLabelText(QString::fromUtf8(generator::kTitlePrompt));
    box.setTextValue(QString::fromUtf8(generator::kTitlePreset));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue().toStdString();
}

void MainWindow::setStatus(const std::string& text)
{
    runStatus_ = QString::fromStdString(text);
    showStatus(runStatus_);
}

void MainWindow::showStatus(const QString& text, bool success)
{
    auto* label = control<QLabel>("Label1");
    // During a run the time left comes first, where a long file name cannot push it out.
    const bool withTimeLeft = running_ && !runOver_ && !timeLeft_.isEmpty() && !text.isEmpty();
    label->setText(withTimeLeft ? timeLeft_ + QStringLiteral(" — ") + text : text);
    // A long folder name may not fit the two lines of the status: the tooltip has it whole.
    label->setToolTip(label->text());
    QPalette palette = label->palette();
    const QColor colour = success ? kSuccessText : kStatusText;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, colour);
    label->setPalette(palette);
}

void MainWindow::setProgress(int launched, int total)
{
    // The gauge follows finished pictures: a launch says little when the pool starts a
    // job as soon as one ends. The time left counts from the first launch, not from the
    // title box.
    (void)launched;
    (void)total;
    if (!runClock_.isValid())
        runClock_.start();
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
    // Everything the run read at its start is held until it ends: the folders, the format
    // group, the order, the name case. The links, the sound and the background may change
    // mid-run.
    for (const char* name :
         {"Command1", "Command5", "Dir1", "Dir2", "Drive1", "Drive2", "Frame1", "Text5", "Check3", "Check4", "Check8"})
        control<QWidget>(name)->setEnabled(!busy);
    if (!busy)
        control<QPushButton>("Command5")->setEnabled(control<PhotoFileList>("File1")->count() > 0);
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
    // Pictures are counted as they end; every photo has as many, so the photos done are
    // the whole share of them.
    const auto photos = static_cast<int>(runSettings_.photoFiles.size());
    if (photos <= 0 || total <= 0)
        return;
    const int done = int(qint64(finished) * photos / total);
    control<QLabel>("Label13")->setText(QStringLiteral("%1 / %2 photos").arg(done).arg(photos));
    if (!runClock_.isValid())
        runClock_.start();
    // A few photos first, or the estimate says little.
    constexpr int kPhotosBeforeEstimate = 3;
    timeLeft_ = done >= kPhotosBeforeEstimate ? timeLeftText(runClock_.elapsed(), done, photos) : QString();
    if (!runStatus_.isEmpty())
        showStatus(runStatus_);
}

void MainWindow::runEnded(const generator::RunOutcome& outcome)
{
    using Ending = generator::RunOutcome::Ending;
    // Its jobs have ended: closing while its message is shown stops nothing.
    runOver_ = true;
    timeLeft_.clear();
    const int failedPhotos = failedPhotoCount(outcome.problems, runSettings_);
    const auto problems = static_cast<int>(outcome.problems.size());
    const auto photos = static_cast<int>(runSettings_.photoFiles.size());
    if (outcome.ending == Ending::complete || outcome.ending == Ending::incomplete) {
        albumEntry_ = fromNative(outcome.entryPage);
        control<QPushButton>("Command6")->show();
    }
    switch (outcome.ending) {
    case Ending::complete: showStatus(completeStatus(outcome), true); return;
    case Ending::incomplete: {
        const QString message = incompleteMessage(outcome, photos, failedPhotos);
        showStatus(QStringLiteral("album incomplet : %1 sur %2 ; il est dans « %3 »")
                       .arg(failureText(failedPhotos, problems))
                       .arg(photos)
                       .arg(QFileInfo(albumEntry_).absolutePath()));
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
    case Ending::stopped: showStatus(QString::fromUtf8(generator::kRunStoppedStatus)); return;
    case Ending::cancelled: showStatus(QString::fromUtf8(generator::kRunCancelledStatus)); return;
    }
}

QString MainWindow::completeStatus(const generator::RunOutcome& outcome)
{
    const QString folder = QFileInfo(fromNative(outcome.entryPage)).absolutePath();
    return QStringLiteral("album terminé : %1 images vérifiées ; il est dans « %2 »")
        .arg(outcome.checkedPictures)
        .arg(folder);
}

QString MainWindow::failureText(int failedPhotos, int problems)
{
    if (failedPhotos == 0)
        return problems == 1 ? QStringLiteral("1 problème") : QStringLiteral("%1 problèmes").arg(problems);
    return failedPhotos == 1 ? QStringLiteral("1 photo en échec")
                             : QStringLiteral("%1 photos en échec").arg(failedPhotos);
}

int MainWindow::failedPhotoCount(const std::vector<std::string>& problems, const generator::AlbumSettings& settings)
{
    // A name counts where it stands whole: after a separator, a blank, a quote or the start,
    // and before the end, a blank, a quote or punctuation ("a.jpg" is not named by "ba.jpg").
    const auto named = [&problems](const std::string& name) {
        const auto bound = [](char c) { return c == '/' || c == ' ' || c == '"' || c == '\'' || c == '\t'; };
        const auto closing = [&bound](char c) { return bound(c) || c == ':' || c == ',' || c == ';' || c == ')'; };
        for (const std::string& line : problems) {
            for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
                const std::size_t end = at + name.size();
                if ((at == 0 || bound(line[at - 1])) && (end == line.size() || closing(line[end])))
                    return true;
            }
        }
        return false;
    };
    int failed = 0;
    for (const std::string& photo : settings.photoFiles) {
        if (named(photo) || named(generator::adjustedName(photo, settings.upperCaseName, settings.upperCaseExtension)))
            ++failed;
    }
    return failed;
}

QString MainWindow::incompleteMessage(const generator::RunOutcome& outcome, int photos, int failedPhotos)
{
    const auto count = static_cast<qsizetype>(outcome.problems.size());
    QString message = QStringLiteral("L'album est incomplet : %1 sur %2.\n")
                          .arg(failureText(failedPhotos, static_cast<int>(count)))
                          .arg(photos);
    for (qsizetype i = 0; i < std::min<qsizetype>(count, kProblemsNamed); ++i)
        message += QStringLiteral("\n") + QString::fromStdString(outcome.problems[std::size_t(i)]);
    if (count > kProblemsNamed)
        message += QStringLiteral("\n… et %1 autre(s).").arg(count - kProblemsNamed);
    return message;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        button->click();
        return true;
    }
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    if (arrow && !arrowKey_) {
        // The button moves the choice itself; the flag tells the handler how it came.
        arrowKey_ = true;
        QCoreApplication::sendEvent(watched, event);
        arrowKey_ = false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
