#include "gui/main_window.h"

#include "gui/colour_chooser.h"
#include "gui/default_album_folder.h"
#include "gui/filled_shape.h"
#include "gui/form_layout.h"
#include "gui/path_label.h"
#include "gui/run_report.h"
#include "gui/run_texts.h"
#include "gui/window_placement.h"

#include "generator/album/album_format.h"
#include "generator/album/album_layout.h"
#include "generator/album/album_tree.h"
#include "generator/album/clip_facts.h"
#include "generator/jobs/pacing.h"
#include "generator/jobs/stop_signals.h"
#include "generator/run/program_folder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace gui {

namespace {

// The background group's option to its swatch box; -1 for the two options without one.
constexpr int kSwatchOfBackground[] = {0, 1, 2, 3, -1, -1, 4, 5, 6, 7, 8};
constexpr int kBackgroundOptions = 11;
constexpr int kSwatches = 9;
constexpr int kCustomColourOption = 4;
constexpr int kImageOption = 5;

// Before the window manager has framed the window its frame is unknown; a usual frame is
// assumed so that the title bar is not placed off screen.
constexpr QMargins kAssumedFrame(4, 30, 4, 4);

// The sound options in the order of their indexes.
const generator::SoundChoice kSounds[] = {generator::SoundChoice::wav, generator::SoundChoice::mp3,
                                          generator::SoundChoice::none};

QString arrayName(const char* array, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

template <class Control>
Control* controlNamed(const ControlMap& controls, const QString& name)
{
    auto* widget = qobject_cast<Control*>(controls.value(name));
    Q_ASSERT(widget);
    return widget;
}

template <class Control>
Control* controlNamed(const ControlMap& controls, const char* name)
{
    return controlNamed<Control>(controls, QString::fromLatin1(name));
}

} // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), remembered_(options_.settingsFile)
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
    installGaugeAccessibility();
    createControls();
    photoList_->setThumbnailFolder(options_.thumbnailFolder);
    createRunReport();
    connectHandlers();
    startUp();
}

MainWindow::~MainWindow() = default;

int MainWindow::imagesPerPhoto() const
{
    generator::AlbumSettings settings;
    settings.pageFormat = pageFormat_;
    return settings.imagesPerPhoto();
}

bool MainWindow::isRunning() const
{
    return report_->isRunning();
}

void MainWindow::createControls()
{
    setWindowTitle(QStringLiteral("générateur de pages WEB photos"));
    setFont(formFont());
    adoptStylePalette();
    setPalette(windowPalette());
    setAutoFillBackground(true);
    resize(FormLayout::startSize());

    // The form follows the window down to its smallest size, then scrolls.
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("form"));
    form_->setMinimumSize(FormLayout::smallestSize());
    form_->setAutoFillBackground(true);
    form_->installEventFilter(this);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form_);
    // Shown when the screen is smaller than the form; a screen reader names them too.
    scroll->horizontalScrollBar()->setAccessibleName(QStringLiteral("Défilement horizontal de la fenêtre"));
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Défilement vertical de la fenêtre"));
    formView_ = scroll->viewport();
    formView_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    const QString programFolder = QString::fromStdString(options_.programFolder);
    setWindowIcon(QIcon(programFolder + QStringLiteral("varnook.png")));

    const ControlMap controls = buildControls(form_, mainWindowControls());
    findControls(controls);
    nameControls(controls);
    formLayout_ = std::make_unique<FormLayout>(mainWindowControls(), controls, photoCount_, photoList_);
    formLayout_->place(FormLayout::startSize());

    QImageReader texture(programFolder + QString::fromLatin1(generator::kBackgroundData), "gif");
    controlNamed<PictureBox>(controls, "Picture1")->setPicture(texture.read());

    // The folder lists are opened by startUp, once the handlers are there.
    for (DriveList* drives : {photoDrive_, webDrive_})
        drives->setDriveFolders(&driveFolders_);
    // The count's own text is what a screen reader says: "18 photos".
    photoCount_->setAccessibleDescription(QStringLiteral("Nombre de photos"));
    gaugeBar_->setMeasure(0, 1, QString());
    photoCount_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    photoCount_->setWordWrap(false);
    for (QPushButton* button :
         {quitButton_, helpButton_, startButton_, stopButton_, openAlbumButton_, newFolderButton_, recentButton_})
        button->setAutoDefault(true); // Return clicks, as in a dialog
    // The captions' access keys reach the lists beside them.
    controlNamed<QLabel>(controls, "Label5")->setBuddy(webFolders_);
    controlNamed<QLabel>(controls, "Label4")->setBuddy(photoFolders_);
    controlNamed<QLabel>(controls, "Label11")->setBuddy(upperCaseName_);

    formats_ = optionGroup(controls, "Option1", static_cast<int>(generator::albumFormats().size()));
    backgrounds_ = optionGroup(controls, "Option2", kBackgroundOptions);
    sounds_ = optionGroup(controls, "Option3", static_cast<int>(std::size(kSounds)));
}

void MainWindow::findControls(const ControlMap& controls)
{
    webDrive_ = controlNamed<DriveList>(controls, "Drive2");
    webFolders_ = controlNamed<FolderList>(controls, "Dir2");
    photoDrive_ = controlNamed<DriveList>(controls, "Drive1");
    photoFolders_ = controlNamed<FolderList>(controls, "Dir1");
    photoList_ = controlNamed<PhotoFileList>(controls, "File1");
    formatGroup_ = controlNamed<QWidget>(controls, "Frame1");
    oneChoiceFrame_ = controlNamed<QAbstractButton>(controls, "Check7");
    perFrameCaption_ = controlNamed<QLabel>(controls, "Label12");
    perFrameBox_ = controlNamed<QLineEdit>(controls, "Text5");
    startButton_ = controlNamed<QPushButton>(controls, "Command5");
    stopButton_ = controlNamed<QPushButton>(controls, "Command7");
    quitButton_ = controlNamed<QPushButton>(controls, "Command1");
    helpButton_ = controlNamed<QPushButton>(controls, "Command4");
    openAlbumButton_ = controlNamed<QPushButton>(controls, "Command6");
    newFolderButton_ = controlNamed<QPushButton>(controls, "Command8");
    recentButton_ = controlNamed<QPushButton>(controls, "Command9");
    backgroundCaption_ = controlNamed<QLabel>(controls, "Label7");
    colourPreview_ = controlNamed<QLineEdit>(controls, "Text3");
    for (int i = 0; i < kSwatches; ++i)
        swatches_.push_back(controlNamed<QLineEdit>(controls, arrayName("Text4", i)));
    upperCaseName_ = controlNamed<QAbstractButton>(controls, "Check3");
    upperCaseExtension_ = controlNamed<QAbstractButton>(controls, "Check4");
    linkOriginal_ = controlNamed<QAbstractButton>(controls, "Check5");
    originalUrl_ = controlNamed<QLineEdit>(controls, "Text1");
    linkHighRes_ = controlNamed<QAbstractButton>(controls, "Check6");
    highResUrl_ = controlNamed<QLineEdit>(controls, "Text2");
    linkToIndex_ = controlNamed<QAbstractButton>(controls, "Check1");
    authorLinks_ = controlNamed<QAbstractButton>(controls, "Check2");
    dateOrder_ = controlNamed<QAbstractButton>(controls, "Check8");
    downloadOriginals_ = controlNamed<QAbstractButton>(controls, "Check9");
    albumAddress_ = controlNamed<QLineEdit>(controls, "Text6");
    controlNamed<QLabel>(controls, "Label14")->setBuddy(albumAddress_);
    webFolderLabel_ = controlNamed<PathLabel>(controls, "Label6");
    photoFolderLabel_ = controlNamed<PathLabel>(controls, "Label8");
    photoCount_ = controlNamed<QLabel>(controls, "Label13");
    gaugeFrame_ = controlNamed<FilledShape>(controls, "Shape1");
    gaugeBar_ = controlNamed<FilledShape>(controls, "Shape2");
    status_ = std::make_unique<StatusLine>(controlNamed<QLabel>(controls, "Label1"));
}

void MainWindow::nameControls(const ControlMap& controls)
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
        {"Check9", "Originaux à télécharger",
         "Album moderne : chaque photo se télécharge telle quelle, et toutes dans un ZIP."},
        {"Text6", "Adresse de l'album",
         "Album moderne : l'adresse https:// où il sera publié, pour l'image d'aperçu des liens partagés."},
        {"Label6", "Répertoire Web", ""},
        {"Label8", "Répertoire Photos", ""},
        {"Label1", "État", ""},
        {"Shape2", "Avancement", ""},
        {"Command6", "Ouvrir l'album", "Ouvre la page d'entrée de l'album dans le navigateur."},
        {"Command7", "Arrêter la réalisation", "Échap aussi. Les images déjà faites sont gardées."},
        {"Command8", "Nouveau dossier", "Crée un dossier dans le répertoire des pages Web affiché et le choisit."},
        {"Command9", "Albums récents", "Les dix derniers albums : en choisir un reprend ses dossiers et son titre."},
    };
    // clang-format on
    for (const auto& entry : kNames) {
        QWidget* widget = controlNamed<QWidget>(controls, entry.control);
        widget->setAccessibleName(QString::fromUtf8(entry.name));
        if (*entry.description)
            widget->setAccessibleDescription(QString::fromUtf8(entry.description));
    }
}

QButtonGroup* MainWindow::optionGroup(const ControlMap& controls, const char* array, int size)
{
    // One exclusive group per option array, its ids the elements' indexes.
    auto* buttons = new QButtonGroup(this);
    buttons->setObjectName(QString::fromLatin1(array));
    for (int i = 0; i < size; ++i)
        buttons->addButton(controlNamed<QAbstractButton>(controls, arrayName(array, i)), i);
    return buttons;
}

void MainWindow::createRunReport()
{
    RunReportParts parts;
    parts.window = this;
    parts.status = status_.get();
    parts.photoCount = photoCount_;
    parts.gaugeFrame = gaugeFrame_;
    parts.gaugeBar = gaugeBar_;
    parts.openAlbum = openAlbumButton_;
    parts.frameCount = perFrameBox_;
    parts.start = startButton_;
    parts.stop = stopButton_;
    // Everything the run read at its start is held until it ends: the folders, the format
    // group, the order, the name case. The links, the sound and the background may change
    // mid-run.
    parts.heldDuringRun = {quitButton_, startButton_,     photoFolders_, webFolders_,    photoDrive_,
                           webDrive_,   formatGroup_,     perFrameBox_,  upperCaseName_, upperCaseExtension_,
                           dateOrder_,  newFolderButton_, recentButton_, photoList_};
    report_ = std::make_unique<RunReport>(
        std::move(parts), [this] { return photoList_->chosenCount() > 0; },
        [this](generator::AlbumSettings& settings) { copyLiveOptions(settings); });
}

void MainWindow::connectHandlers()
{
    for (QAbstractButton* option : {linkToIndex_, authorLinks_, upperCaseName_, upperCaseExtension_})
        connect(option, &QAbstractButton::clicked, this, &MainWindow::optionClicked);
    connect(linkOriginal_, &QAbstractButton::clicked, this, &MainWindow::linkOriginalClicked);
    connect(linkHighRes_, &QAbstractButton::clicked, this, &MainWindow::linkHighResClicked);
    connect(oneChoiceFrame_, &QAbstractButton::clicked, this, &MainWindow::oneChoiceFrameClicked);
    connectOptionGroups();
    connectFolderLists();
    connect(photoList_, &QListWidget::itemDoubleClicked, this, &MainWindow::photoDoubleClicked);
    connect(photoList_, &PhotoFileList::choiceChanged, this, [this](const QString& failure) {
        if (!report_->isRunning())
            startButton_->setEnabled(photoList_->chosenCount() > 0);
        showPhotoCount();
        if (!failure.isEmpty())
            showStatus(QStringLiteral("choix des photos non enregistré : %1").arg(failure));
    });
    connect(quitButton_, &QPushButton::clicked, this, &MainWindow::quit);
    connect(helpButton_, &QPushButton::clicked, this, &MainWindow::openHelp);
    connect(startButton_, &QPushButton::clicked, this, &MainWindow::startAlbum);
    connect(stopButton_, &QPushButton::clicked, this, &MainWindow::stopAlbum);
    // Escape stops a run too: the shortcut lives with the button, shown only during a run.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), stopButton_);
    connect(escape, &QShortcut::activated, this, &MainWindow::stopAlbum);
    connect(openAlbumButton_, &QPushButton::clicked, this, &MainWindow::openAlbum);
    connect(newFolderButton_, &QPushButton::clicked, this, &MainWindow::makeNewFolder);
    connect(recentButton_, &QPushButton::clicked, this, &MainWindow::showRecentAlbums);
}

void MainWindow::connectOptionGroups()
{
    // A click runs the handler even on the button already selected, so "couleur
    // personnalisée" can reopen a closed chooser.
    connect(formats_, &QButtonGroup::idClicked, this,
            [this](int position) { formatChosen(generator::albumFormats()[std::size_t(position)]); });
    connect(backgrounds_, &QButtonGroup::idClicked, this, &MainWindow::backgroundChosen);
    for (QButtonGroup* buttons : {formats_, backgrounds_, sounds_}) {
        keepTabOnSelectedOption(buttons);
        // Return picks an option; an arrow key moves the background choice without
        // opening the colour chooser.
        for (QAbstractButton* button : buttons->buttons())
            button->installEventFilter(this);
    }
    // The background group's caption leads to its selected option.
    backgroundCaption_->setBuddy(backgrounds_->checkedButton());
    connect(backgrounds_, &QButtonGroup::buttonToggled, this, [this] {
        if (QAbstractButton* selected = backgrounds_->checkedButton())
            backgroundCaption_->setBuddy(selected);
    });
}

void MainWindow::connectFolderLists()
{
    connect(photoDrive_, &DriveList::driveChanged, this, &MainWindow::photoDriveChanged);
    connect(webDrive_, &DriveList::driveChanged, this, &MainWindow::webDriveChanged);
    for (FolderList* folders : {photoFolders_, webFolders_}) {
        connect(folders, &FolderList::folderUnreadable, this,
                [this](const QString& message) { report_->setStatus(message.toStdString()); });
    }
    connect(photoFolders_, &FolderList::folderChanged, this, &MainWindow::photoFolderChanged);
    connect(webFolders_, &FolderList::folderChanged, this, &MainWindow::webFolderChanged);
    webFolders_->setKeepsChoice(true);
    connect(webFolders_, &FolderList::chosenFolderGone, this, &MainWindow::webFolderGone);
    connect(photoFolders_, &FolderList::contentsChanged, this, &MainWindow::photoFolderContentsChanged);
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

    pictures_ = options_.picturesFolder.isEmpty() ? picturesFolder() : QDir::cleanPath(options_.picturesFolder);
    const QString problem = openFirstPhotoFolder();
    const bool folderGiven = !options_.photoFolder.isEmpty() && problem.isEmpty();
    // Until the person chooses a web folder the album goes to a folder of its own.
    webChosen_ = false;
    followPhotoFolder();
    fragments_ = generator::buildPageFragments();
    programFolder_ = withTrailingSeparator(QString::fromStdString(options_.programFolder));
    backgroundColour_ = QString::fromLatin1(generator::kStartBackgroundColour);

    backgroundMode_ = generator::BackgroundMode::image;
    backgroundChosen_ = false;
    if (!problem.isEmpty())
        showStatus(problem);
    else if (folderGiven && photoList_->count() == 0)
        showStatus(QStringLiteral("aucune photo (.jpg, .jpeg) dans « %1 » : choisissez le dossier des photos")
                       .arg(photoFolders_->folder()));
    else
        showStatus(QStringLiteral("Faites vos choix !"));

    clockRate_ = options_.clockRate();
    restoreChoices();

    setAcceptDrops(true);

    // The focus is shown from the start, not only once the user has pressed Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

QString MainWindow::openFirstPhotoFolder()
{
    // A folder given on the command line (a file manager's "open with") is the photo
    // folder, a photo given stands for its folder; else the Pictures folder, else home.
    // Never the program's own folder: it holds no photos of the person's.
    QStringList starts;
    QString problem;
    if (!options_.photoFolder.isEmpty()) {
        const QFileInfo given(options_.photoFolder);
        if (given.exists())
            starts.push_back(QDir::cleanPath(given.isDir() ? given.absoluteFilePath() : given.absolutePath()));
        else
            problem = QStringLiteral("le dossier « %1 » n'existe pas").arg(options_.photoFolder);
    }
    const bool folderGiven = !options_.photoFolder.isEmpty() && problem.isEmpty();
    starts << pictures_ << QDir::homePath() << QStringLiteral("/");
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QString& start = starts[i];
        // The Pictures folder may not exist yet: no message for that.
        if (start == pictures_ && !QFileInfo(start).isDir())
            continue;
        if (photoFolders_->openFolder(start))
            break;
        if (i == 0 && folderGiven)
            problem = status_->text();
    }
    return problem;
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
        placeWindow(screen->geometry(), screen->availableGeometry(), FormLayout::startSize(), frame);
    resize(placement.clientSize);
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

QString MainWindow::droppedFolder(const QMimeData* dropped) const
{
    // A run holds its folders until it ends.
    if (report_->isRunning() || !dropped->hasUrls() || dropped->urls().isEmpty())
        return {};
    const QUrl url = dropped->urls().first();
    if (!url.isLocalFile())
        return {};
    const QFileInfo file(url.toLocalFile());
    if (file.isDir())
        return QDir::cleanPath(file.absoluteFilePath());
    return file.isFile() ? QDir::cleanPath(file.absolutePath()) : QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    event->acceptProposedAction();
    const QPoint at = webFolders_->mapFrom(this, event->position().toPoint());
    if (webFolders_->rect().contains(at))
        webFolders_->openFolder(folder);
    else
        photoFolders_->openFolder(folder);
    activateWindow();
}

void MainWindow::showStatus(const QString& text)
{
    report_->showStatus(text);
}

void MainWindow::clearStatus()
{
    status_->clear();
}

void MainWindow::optionClicked()
{
    clearStatus();
}

void MainWindow::linkOriginalClicked()
{
    originalUrl_->setEnabled(linkOriginal_->isChecked());
    clearStatus();
}

void MainWindow::linkHighResClicked()
{
    highResUrl_->setEnabled(linkHighRes_->isChecked());
    clearStatus();
}

void MainWindow::oneChoiceFrameClicked()
{
    perFrameBox_->setEnabled(!oneChoiceFrame_->isChecked());
}

void MainWindow::formatChosen(const generator::AlbumFormat& format)
{
    pageFormat_ = format.id;
    clearStatus();
    dateOrder_->setChecked(format.defaultOrder == generator::PhotoOrder::date);
    // Without frames the box shows the 8 thumbnails of a page; it keeps them afterwards.
    if (format.id == generator::PageFormat::noFrames)
        perFrameBox_->setText(QStringLiteral("8"));
    perFrameBox_->setEnabled(format.choiceFrames);
    perFrameCaption_->setEnabled(format.choiceFrames);
    // Set from code: the check box's own handler does not run.
    if (!format.choiceFrames)
        oneChoiceFrame_->setChecked(false);
    oneChoiceFrame_->setEnabled(format.choiceFrames);
    if (!report_ || !report_->isRunning())
        startButton_->setEnabled(photoList_->chosenCount() > 0);
    showPhotoCount();
}

void MainWindow::backgroundChosen(int option)
{
    backgroundChosen_ = true;
    backgroundMode_ = generator::BackgroundMode::colour;
    if (option == kCustomColourOption) {
        // An arrow key passing over the option chooses it; only Space, Return or a click
        // open the chooser, which would take the focus from the group.
        if (!arrowKey_)
            openColourChooser();
        return;
    }
    if (option == kImageOption) {
        backgroundMode_ = generator::BackgroundMode::image;
        return;
    }
    const QColor swatch = swatches_[std::size_t(kSwatchOfBackground[option])]->palette().color(QPalette::Base);
    QPalette palette = colourPreview_->palette();
    palette.setColor(QPalette::Base, swatch);
    colourPreview_->setPalette(palette);
    backgroundColour_ = ColourChooser::colourText(swatch.red(), swatch.green(), swatch.blue());
}

void MainWindow::photoDriveChanged(const QString& drive)
{
    if (!photoFolders_->openFolder(driveFolders_.currentFolder(drive))) {
        // The message stays in the status line; the lists stay on the readable folder.
        photoDrive_->showDriveQuietly(driveFolders_.driveOf(photoFolders_->folder()));
        return;
    }
    clearStatus();
}

void MainWindow::webDriveChanged(const QString& drive)
{
    if (!webFolders_->openFolder(driveFolders_.currentFolder(drive))) {
        webDrive_->showDriveQuietly(driveFolders_.driveOf(webFolders_->folder()));
        return;
    }
    clearStatus();
}

void MainWindow::photoFolderChanged(const QString& folder)
{
    driveFolders_.visit(folder);
    photoList_->setFolder(folder);
    photoFolder_ = withTrailingSeparator(folder);
    // A run in progress owns the start button until it ends.
    if (!report_->isRunning())
        startButton_->setEnabled(photoList_->chosenCount() > 0);
    showPhotoCount();
    if (photoList_->count() > 0)
        clearStatus();
    else
        showStatus(QStringLiteral("aucune photo (.jpg, .jpeg) dans ce dossier : choisissez le dossier des photos"));
    photoFolderLabel_->setPath(photoFolder_);
    // Opening a folder on another file system moves the drive list with it.
    photoDrive_->setDrive(driveFolders_.driveOf(folder));
    followPhotoFolder();
}

void MainWindow::followPhotoFolder()
{
    if (webChosen_)
        return;
    const QString album = defaultAlbumFolder(pictures_, photoFolders_->folder());
    webFolder_ = withTrailingSeparator(album);
    webFolderLabel_->setPath(webFolder_);
    // The web list shows where the album will go from, with nothing chosen in it: the
    // highlight and the label never disagree.
    QString shown = album;
    while (!QFileInfo(shown).isDir() && shown != QLatin1String("/"))
        shown = QFileInfo(shown).absolutePath();
    if (!webFolders_->browseFolder(shown))
        webFolders_->browseFolder(QStringLiteral("/"));
    webDrive_->showDriveQuietly(driveFolders_.driveOf(webFolders_->shownFolder()));
}

void MainWindow::webFolderChanged(const QString& folder)
{
    if (folder.isEmpty())
        return;
    driveFolders_.visit(folder);
    webChosen_ = true;
    webFolder_ = withTrailingSeparator(folder);
    clearStatus();
    webFolderLabel_->setPath(webFolder_);
    webDrive_->setDrive(driveFolders_.driveOf(folder));
}

void MainWindow::photoFolderContentsChanged()
{
    // Photos copied into the open folder count at once; a run keeps the list it started with.
    if (report_->isRunning())
        return;
    photoList_->setFolder(photoFolders_->folder());
    startButton_->setEnabled(photoList_->chosenCount() > 0);
    showPhotoCount();
}

void MainWindow::showPhotoCount()
{
    const int chosen = photoList_->chosenCount();
    const int left = photoList_->count() - chosen;
    QString text = photoCountText(chosen);
    if (left > 0)
        text += left == 1 ? QStringLiteral(" (1 laissée de côté)") : QStringLiteral(" (%1 laissées de côté)").arg(left);
    // The modern album takes the folder's whole tree: its count, and a start for a folder
    // whose photos all stand in sub-folders.
    if (pageFormat_ == generator::PageFormat::modern && !photoFolder_.isEmpty()) {
        try {
            const generator::PhotoTree tree =
                generator::walkPhotoTree(toNative(photoFolder_), toNative(webFolder_),
                                         generator::kindsTakenHere(generator::albumFormat(pageFormat_).takes));
            const qsizetype unticked = text.indexOf(QStringLiteral(" ("));
            text = QString::fromStdString(generator::treeCountText(tree))
                + (unticked < 0 ? QString() : text.mid(unticked));
            if ((!report_ || !report_->isRunning()) && tree.top.photoCountAll() > 0)
                startButton_->setEnabled(true);
        } catch (const std::exception&) {
            // The list above says what the folder holds.
        }
    }
    photoCount_->setText(text);
}

void MainWindow::photoDoubleClicked(QListWidgetItem* item)
{
    if (item)
        status_->label()->setText(photoList_->pathOf(item));
}

void MainWindow::quit()
{
    // During a run the window asks first, and may stay.
    if (close())
        QCoreApplication::quit();
}

void MainWindow::openHelp()
{
    // Nothing is reported when no application can open the page.
    const QUrl help = QUrl::fromLocalFile(programFolder_ + QString::fromLatin1(generator::kHelpFile));
    options_.openUrl(help);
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

void MainWindow::startAlbum()
{
    if (report_->isRunning())
        return;
    generator::AlbumSettings settings = albumSettings();
    if (!missingWebFolderMayBeMade()) {
        showStatus(QStringLiteral("création annulée : choisissez un répertoire Web"));
        return;
    }
    if (!webFolderMayBeUsed()) {
        showStatus(QStringLiteral("création annulée : choisissez un répertoire Web vide ou un album"));
        return;
    }
    // The run disables the focused start button, which sends the focus on to whatever
    // comes next (Aide): it comes back, so Return does not open the help.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    remembered_.saveChoices(currentChoices());
    report_->run(std::move(settings), fragments_, options_.launcher);
    showPhotoCount();
    rememberAlbum();
    if (focused && focused->isEnabled() && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
    else if (startButton_->isEnabled())
        startButton_->setFocus(Qt::OtherFocusReason);
    // A stop signal ended the run; now it ends the program.
    if (generator::stopSignal() != 0) {
        close();
        QCoreApplication::quit();
    }
}

void MainWindow::stopAlbum()
{
    if (!report_->isRunning() || report_->jobsEnded() || report_->stopAsked())
        return;
    report_->requestStop();
    stopButton_->setEnabled(false);
    showStatus(QStringLiteral("arrêt demandé : fin des réductions en cours…"));
}

void MainWindow::openAlbum()
{
    const QString& entry = report_->albumEntry();
    if (entry.isEmpty())
        return;
    if (!options_.openUrl(QUrl::fromLocalFile(entry)))
        showStatus(QStringLiteral("aucune application n'a pu ouvrir « %1 »").arg(entry));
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
    QPalette palette = colourPreview_->palette();
    palette.setColor(QPalette::Base, colour);
    colourPreview_->setPalette(palette);
    backgroundColour_ = text;
}

generator::AlbumSettings MainWindow::albumSettings() const
{
    generator::AlbumSettings settings;
    settings.webFolder = toNative(webFolder_);
    settings.photoFolder = toNative(photoFolder_);
    settings.photoFiles = photoList_->names();
    settings.programFolder = toNative(programFolder_);
    settings.pageFormat = pageFormat_;
    settings.albumTree = pageFormat_ == generator::PageFormat::modern;
    settings.allThumbnailsInOneFrame = oneChoiceFrame_->isChecked();
    settings.thumbnailsPerFrame = generator::thumbnailsPerFrameFromText(perFrameBox_->text().toStdString());
    settings.backgroundMode = backgroundMode_;
    settings.backgroundChosen = backgroundChosen_;
    settings.downloads = downloadOriginals_->isChecked() ? generator::Downloads::original
                                                         : generator::Downloads::largestCopy;
    // Only an absolute web address makes a preview's picture reachable.
    const QString address = albumAddress_->text().trimmed();
    if (address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        settings.address = address.toStdString();
    settings.upperCaseName = upperCaseName_->isChecked();
    settings.upperCaseExtension = upperCaseExtension_->isChecked();
    settings.photoOrder = dateOrder_->isChecked() ? generator::PhotoOrder::date : generator::PhotoOrder::name;
    copyLiveOptions(settings);
    return settings;
}

void MainWindow::copyLiveOptions(generator::AlbumSettings& settings) const
{
    // The options a change of which mid-run suits the photos still to come. The name
    // case and the frame layout stay as the run began, or the pages already written
    // would link to names and frames the rest of the album does not have.
    // The modern album's own frame, taken when the person chose none, stays for the run.
    if (settings.backgroundChosen || settings.pageFormat != generator::PageFormat::modern)
        settings.backgroundColour = backgroundColour_.toStdString();
    if (const int selected = sounds_->checkedId(); selected >= 0)
        settings.soundChoice = kSounds[selected];
    settings.linkToIndex = linkToIndex_->isChecked();
    settings.authorLinks = authorLinks_->isChecked();
    settings.linkOriginal = linkOriginal_->isChecked();
    settings.originalUrl = originalUrl_->text().toStdString();
    settings.linkHighRes = linkHighRes_->isChecked();
    settings.highResUrl = highResUrl_->text().toStdString();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::Resize) {
        formLayout_->place(form_->size());
        return false;
    }
    if (watched == formView_ && event->type() == QEvent::Resize) {
        // A form that scrolls sideways anyway gives the photo list its whole column: in the
        // narrowest one a name had no room beside its picture.
        const bool scrolls = formView_->width() < FormLayout::smallestSize().width();
        form_->setMinimumWidth(scrolls ? FormLayout::startSize().width() : FormLayout::smallestSize().width());
        return false;
    }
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
    if (report_->isRunning() && !report_->jobsEnded() && !report_->stopAsked()) {
        const auto answer = QMessageBox::question(
            this, windowTitle(),
            QStringLiteral("Une réalisation est en cours. Voulez-vous l'arrêter et fermer la fenêtre ?\n\n"
                           "Les réductions en cours sont arrêtées ; les pages et images déjà faites restent."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        report_->requestStop();
    }
    if (chooser_)
        chooser_->close();
    remembered_.saveChoices(currentChoices());
    event->accept();
}

} // namespace gui
