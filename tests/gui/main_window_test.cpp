// The window's start-up state and the reactions of its controls.
#include "window_test_support.h"

#include "gui/colour_chooser.h"
#include "gui/filled_shape.h"
#include "gui/folder_lists.h"
#include "gui/form_layout.h"
#include "gui/main_window.h"

#include "generator/album/photo_list.h"
#include "generator/classic/page_fragments.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <filesystem>
#include <memory>

#include <unistd.h>

using namespace window_tests;

namespace {

namespace fs = std::filesystem;

// Writes a 16 by 12 JPEG built by the fixtures to folder + "/" + name. Every caller here creates
// the folder before calling, so only the file itself is new.
void addPhoto(const std::string& folder, const std::string& name)
{
    fixtures::writeFile(folder + "/" + name, fixtures::makeJpeg({.width = 16, .height = 12}));
}

// Decodes the std::string as UTF-8. Folder names such as "Photos d'été" and the accented titles
// reach the widgets intact only through this decoding.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Returns the text a person reads on a control by trying each known kind in turn. For folder and
// drive lists that text is their current folder or drive. Any other widget gives a null QString,
// which startUpState compares with QString() and helpNamesEveryControl treats as having no
// caption.
QString textOf(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<const QLineEdit*>(widget))
        return box->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(widget))
        return frame->title();
    if (auto* list = qobject_cast<const gui::FolderList*>(widget))
        return list->folder();
    if (auto* drives = qobject_cast<const gui::DriveList*>(widget))
        return drives->drive();
    return {};
}

// As a user does it: the first click selects, the second opens.
void doubleClick(QTreeWidget* list, QTreeWidgetItem* item)
{
    // visualItemRect is in viewport coordinates, so the clicks go to the viewport and not to the
    // list widget itself.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Registered with QDesktopServices::setUrlHandler, it receives the URLs the window asks to open
// instead of the system opening them. QDesktopServices invokes the slot by the name given at
// registration, so it must stay "open" and take a single const QUrl&.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds the URLs in the order they were opened, so a test can check that exactly one was
    // opened.
    QList<QUrl> urls;
public slots:
    // Called by QDesktopServices through its slot name, once for each URL the window opens.
    void open(const QUrl& url) { urls.push_back(url); }
};

} // namespace

// A Qt Test class: each private slot is a test function, and a slot ending in _data supplies the
// rows of its namesake. Qt Test runs initTestCase once, and init and cleanup around every test
// function and every data row. Each row therefore gets a freshly built, shown window.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test.
    void initTestCase();
    // Runs before each test and each data row.
    void init();
    // Runs after each test and each data row, even one that failed.
    void cleanup();

    // Supplies one row per control aspect or window value checked right after start-up.
    void startUpState_data();
    void startUpState();
    void startUpWindow();
    void startUpNeverOnTheProgramFolder_data();
    void startUpNeverOnTheProgramFolder();

    void checkBoxes_data();
    void checkBoxes();
    void pageFormats_data();
    void pageFormats();
    void backgrounds_data();
    void backgrounds();
    void backgroundChoicesKeepTheLastColour();
    void colourChooserWindow();
    void sounds_data();
    void sounds();

    // The tests below drive folder and drive choice, the photo list, the help page, drag and drop,
    // remembered settings and the run-time display.
    void photoFolders();
    void webFolder();
    void foldersChosenByAClick_data();
    void foldersChosenByAClick();
    void unreadableFolderLeavesTheLists();
    void driveOfAFolder_data();
    void driveOfAFolder();
    void driveLists();
    void unreadableDriveLeavesTheLists();
    void photoListDoubleClick();
    void photoListInTheRunsFrenchOrder();
    void helpAndQuit();
    void helpNamesEveryControl();
    void droppedFolders_data();
    void droppedFolders();
    void rememberedAtTheNextLaunch_data();
    void rememberedAtTheNextLaunch();
    void newFolderForTheAlbum();
    void chosenWebFolderGoneStaysChosen();
    void untickedPhotosStayOut();
    void modernCountTakesTheTree();
    void settingsFromTheControls();
    void runHostOperations();
    void titleBox_data();
    void titleBox();

private:
    // Looks a control up by its object name through the support's control(). A missing name ends
    // the whole program with qFatal. QVERIFY cannot stand here because it returns void from the
    // function it is in, and this function returns a widget.
    QWidget* find(const char* name) const
    {
        QWidget* widget = control(window_.get(), QString::fromLatin1(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }
    // Same lookup, then a qobject_cast to T. A control of another kind is just as fatal as a
    // missing one, so callers never receive null.
    template <class T>
    T* find(const char* name) const
    {
        T* widget = qobject_cast<T*>(find(name));
        if (!widget)
            qFatal("control %s is not of the expected kind", name);
        return widget;
    }
    // QTest::mouseClick with no position presses at the widget's centre, as a person would.
    void click(const char* name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    // Label1 is the status line. runReport().setStatus writes into it, and the tests read it back
    // through this call.
    QString status() const { return find<QLabel>("Label1")->text(); }
    // Goes through Dir1's own openFolder, so the window reacts as to a person's choice: Label8,
    // File1, Label13 and Command5 all follow.
    void openPhotoFolder(const std::string& folder) { find<gui::FolderList>("Dir1")->openFolder(q(folder)); }

    // The members are destroyed in reverse order: window_ first, then working_, then workDir_. So
    // the temporary folder outlives everything that uses it.
    std::unique_ptr<fixtures::TempDir> workDir_;
    // Built on workDir_'s path in initTestCase and kept for every test of the run.
    std::unique_ptr<WorkingFolder> working_;
    // Rebuilt by init and destroyed by cleanup for each test and row.
    std::unique_ptr<gui::MainWindow> window_;
};

void MainWindowTest::initTestCase()
{
    // A single temporary folder serves the whole run. It is removed only when the test object goes
    // away.
    workDir_ = std::make_unique<fixtures::TempDir>();
    working_ = std::make_unique<WorkingFolder>(workDir_->path());
}

void MainWindowTest::init()
{
    // testOptions comes from the support header. Only the drive list is changed here.
    gui::MainWindowOptions options = testOptions();
    // A single drive keeps the drive lists independent of the machine's mounts. startUpState
    // expects "/" in both Drive1 and Drive2.
    options.drives = {QStringLiteral("/")};
    window_ = std::make_unique<gui::MainWindow>(options);
    window_->show();
    // Tests that click, check visibility or send drag events need a mapped window, so each row
    // waits for exposure before starting.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void MainWindowTest::cleanup()
{
    // The window goes first, while the working folder and temporary folder still exist.
    window_.reset();
    // Objects scheduled with deleteLater, such as a closed colour chooser, are deleted now. They
    // cannot then outlive their window into the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each row: a control (or "window" for a window variable), what is looked at, its value.
void MainWindowTest::startUpState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("aspect");
    QTest::addColumn<QVariant>("expected");

    // The folder the program was built into. The window's programFolder must equal it.
    const QString bin = q(builtProgramFolder());
    // No photo folder given: the Pictures folder; the album goes to a folder of its own.
    const QString pictures = q(fs::canonical(testPicturesFolder()).string());
    // The album folder is the Pictures folder plus "/Albums/" plus the Pictures folder's own last
    // name, with a trailing separator. For example, "/tmp/h/Images" gives
    // "/tmp/h/Images/Albums/Images/".
    const QString album = pictures + QStringLiteral("/Albums/") + QFileInfo(pictures).fileName() + QLatin1Char('/');
    // face is the fill expected behind the two folder labels Label6 and Label8.
    const QColor blue(0x0000FF), red(0x9C0000), black(Qt::black), grey(0xC0C0C0), face(0xD4D0C8);
    // Each row is named "<control> <aspect>", for example "Label5 text", so a failure names the
    // control and what was looked at.
    auto row = [](const char* name, const char* aspect, const QVariant& value) {
        QTest::addRow("%s %s", name, aspect) << QString::fromLatin1(name) << QString::fromLatin1(aspect) << value;
    };

    row("Label5", "text", QStringLiteral("1- Choix du répertoire des pages &Web"));
    row("Label5", "colour", blue);
    row("Drive2", "text", QStringLiteral("/"));
    row("Dir2", "text", QString()); // nothing chosen yet
    row("Label4", "text", QStringLiteral("2- choix du répertoire des &photos"));
    row("Label4", "colour", blue);
    row("Drive1", "text", QStringLiteral("/"));
    // Dir1 reports the canonical folder without a trailing separator. Label8 and photoFolder() add
    // one, as the rows below expect.
    row("Dir1", "text", pictures);
    row("File1", "shown", true);
    // The test Pictures folder holds no photo, which is why Command5 starts disabled and Label13
    // reads "aucune photo".
    row("File1", "count", 0);
    row("Frame1", "text", QStringLiteral("3 - choix du &format"));
    row("Frame1", "colour", blue);
    row("Option1(0)", "text", QStringLiteral("Avec cadres (index.html)"));
    row("Option1(0)", "checked", true);
    row("Option1(0)", "colour", black);
    row("Option1(1)", "text", QStringLiteral("Sans cadre (page00.html)"));
    row("Option1(1)", "checked", false);
    row("Option1(2)", "text", QStringLiteral("Les deux"));
    row("Option1(2)", "checked", false);
    row("Check7", "text", QStringLiteral("Toutes les miniatures dans un seul cadre de choix"));
    row("Check7", "checked", false);
    row("Check7", "enabled", true);
    row("Label12", "text", QStringLiteral("Nombre de miniatures par cadre choix"));
    row("Label12", "enabled", true);
    row("Text5", "text", QStringLiteral("16"));
    row("Text5", "enabled", true);
    row("Command5", "text", QStringLiteral("&Lancer la réalisation  des pages"));
    // Command5 is enabled only once the photo folder holds a photo to use, as photoFolders shows.
    row("Command5", "enabled", false);
    row("Command1", "text", QStringLiteral("&Quitter"));
    row("Command1", "enabled", true);
    row("Command4", "text", QStringLiteral("&Aide"));
    row("Command6", "text", QStringLiteral("&Ouvrir l'album"));
    row("Command6", "shown", false);
    row("Command4", "enabled", true);
    row("Label7", "text", QStringLiteral("4- Choix a&rrière plan"));
    row("Label7", "colour", blue);
    row("Text3", "text", QString());
    row("Text3", "fill", QColor(0xFFFFFF));
    // The swatch buttons skip Option2(4) and Option2(5), the custom colour and the image, while
    // their colour boxes number on without a gap. So Option2(6) pairs with Text4(4) and
    // Option2(10) with Text4(8).
    const struct {
        const char* option;
        const char* box;
        QRgb colour;
    } swatches[] = {{"Option2(0)", "Text4(0)", 0xC0C0C0}, {"Option2(1)", "Text4(1)", 0xFF80FF},
                    {"Option2(2)", "Text4(2)", 0x80FF80}, {"Option2(3)", "Text4(3)", 0x00FFFF},
                    {"Option2(6)", "Text4(4)", 0xFF8000}, {"Option2(7)", "Text4(5)", 0xFF0000},
                    {"Option2(8)", "Text4(6)", 0xFFFF00}, {"Option2(9)", "Text4(7)", 0xFFC0C0},
                    {"Option2(10)", "Text4(8)", 0xFFFFFF}};
    // Each swatch adds four rows: an empty caption and unchecked state for the button, and an
    // empty caption and its colour as fill for the box.
    for (const auto& swatch : swatches) {
        row(swatch.option, "text", QString());
        row(swatch.option, "checked", false);
        row(swatch.box, "text", QString());
        row(swatch.box, "fill", QColor(swatch.colour));
    }
    // Only the first colour box has its text colour checked.
    row("Text4(0)", "colour", QColor(0x404040));
    row("Option2(4)", "text", QStringLiteral("couleur personnalisée"));
    row("Option2(4)", "checked", false);
    row("Option2(5)", "text", QStringLiteral("image back.gif"));
    // The image background is chosen at start-up, which matches the window's backgroundMode row
    // "image" below.
    row("Option2(5)", "checked", true);
    // Both shapes stay hidden until a run sets the window busy, as runHostOperations shows.
    row("Shape1", "shown", false);
    row("Shape1", "fill", QColor(0xE0E0E0));
    row("Shape2", "shown", false);
    row("Shape2", "fill", QColor(0x00FF00));
    row("Label11", "text", QStringLiteral("5- au&tres paramètres"));
    row("Label11", "colour", blue);
    row("Check3", "text", QStringLiteral("nom du fichier jpeg en majuscule"));
    row("Check3", "checked", true);
    row("Check4", "text", QStringLiteral("extension du fichier jpeg en majuscule"));
    row("Check4", "checked", true);
    row("Check5", "text", QStringLiteral("inclure un lien pour le téléchargement de l'original"));
    row("Check5", "checked", false);
    row("Label2", "text", QStringLiteral("lien répertoire des originaux"));
    row("Text1", "text", QStringLiteral("ftp://ftp.varnook.example/repertoire1/"));
    // Disabled because Check5 starts unchecked. checkBoxes shows that ticking Check5 enables
    // Text1.
    row("Text1", "enabled", false);
    row("Check6", "text", QStringLiteral("inclure un lien pour le téléchargement   d'une meilleure résolution"));
    row("Check6", "checked", false);
    row("Label3", "text", QStringLiteral("lien répertoire des résolutions+"));
    row("Text2", "text", QStringLiteral("ftp://ftp.varnook.example/repertoire2/"));
    // Disabled because Check6 starts unchecked. It follows Check6 the same way Text1 follows
    // Check5.
    row("Text2", "enabled", false);
    row("Check1", "text", QStringLiteral("Inclure un retour vers une page index.html"));
    row("Check1", "checked", false);
    row("Check2", "text", QStringLiteral("Inclure les liens internet  de l'auteur du logiciel"));
    row("Check2", "checked", true);
    row("Frame2", "text", QStringLiteral("&son"));
    row("Frame2", "colour", black);
    row("Option3(0)", "text", QStringLiteral("son.wav"));
    row("Option3(0)", "checked", false);
    row("Option3(1)", "text", QStringLiteral("son.mp3"));
    row("Option3(1)", "checked", false);
    row("Option3(2)", "text", QStringLiteral("aucun"));
    row("Option3(2)", "checked", true);
    row("Label9", "text", QStringLiteral("Répertoire Web"));
    row("Label9", "colour", black);
    row("Label9", "fill", grey);
    // Where the album goes.
    row("Label6", "text", album);
    row("Label6", "fill", face);
    row("Label10", "text", QStringLiteral("Répertoire Photos"));
    row("Label8", "text", pictures + QLatin1Char('/'));
    row("Label8", "fill", face);
    row("Label13", "text", QStringLiteral("aucune photo"));
    row("Label1", "text", QStringLiteral("Faites vos choix !"));
    row("Label1", "colour", red);

    // Rows named "window" are read through MainWindow's getters, not from a control.
    row("window", "pageFormat", 0);
    // Two pictures a photo with the framed format. pageFormats shows that "both" needs three and
    // the modern album none.
    row("window", "imagesPerPhoto", 2);
    row("window", "backgroundMode", QStringLiteral("image"));
    // The colour is kept beside the image mode, so choosing a colour option later starts from
    // white.
    row("window", "backgroundColour", QStringLiteral("FFFFFF"));
    row("window", "photoFolder", pictures + QLatin1Char('/'));
    row("window", "webFolder", album);
    row("window", "programFolder", bin);
    row("window", "clockRate", std::numeric_limits<std::int32_t>::max());
    // Matches the checked "aucun" button, Option3(2).
    row("window", "soundChoice", int(generator::SoundChoice::none));
}

void MainWindowTest::startUpState()
{
    QFETCH(QString, name);
    QFETCH(QString, aspect);
    QFETCH(QVariant, expected);

    QVariant actual;
    // Getters are compared with the row value as plain values. Any aspect not listed leaves actual
    // invalid.
    if (name == QLatin1String("window")) {
        const gui::MainWindow& w = *window_;
        if (aspect == QLatin1String("pageFormat"))
            actual = w.pageFormat();
        else if (aspect == QLatin1String("imagesPerPhoto"))
            actual = w.imagesPerPhoto();
        else if (aspect == QLatin1String("backgroundMode"))
            actual = w.backgroundMode() == generator::BackgroundMode::image ? QStringLiteral("image")
                                                                            : QStringLiteral("colour");
        else if (aspect == QLatin1String("backgroundColour"))
            actual = w.backgroundColour();
        else if (aspect == QLatin1String("photoFolder"))
            actual = w.photoFolder();
        else if (aspect == QLatin1String("webFolder"))
            actual = w.webFolder();
        else if (aspect == QLatin1String("programFolder"))
            actual = w.programFolder();
        else if (aspect == QLatin1String("clockRate"))
            actual = w.clockRate();
        else if (aspect == QLatin1String("soundChoice"))
            actual = int(w.albumSettings().soundChoice);
    } else {
        // QVERIFY2 fails the row and prints the control name when no control has that name.
        const QWidget* widget = control(window_.get(), name);
        QVERIFY2(widget, qPrintable(name));
        if (aspect == QLatin1String("text"))
            actual = textOf(widget);
        else if (aspect == QLatin1String("enabled"))
            actual = widget->isEnabled();
        else if (aspect == QLatin1String("checked"))
            actual = qobject_cast<const QAbstractButton*>(widget)->isChecked();
        else if (aspect == QLatin1String("shown"))
            actual = widget->isVisible();
        else if (aspect == QLatin1String("count"))
            actual = qobject_cast<const QListWidget*>(widget)->count();
        else if (aspect == QLatin1String("colour"))
            actual = textColourOf(widget);
        else if (aspect == QLatin1String("fill"))
            actual = fillOf(widget);
    }
    // A misspelt aspect in the data reaches no branch. It fails here instead of comparing an
    // invalid QVariant.
    QVERIFY2(actual.isValid(), "aspect not looked at");
    // QVariant equality needs the same value in comparable types. An int row therefore needs an
    // int getter, and a QColor row a QColor fill.
    QCOMPARE(actual, expected);
}

void MainWindowTest::startUpWindow()
{
    gui::MainWindow& w = *window_;
    // The title is compared exactly, accents included.
    QCOMPARE(w.windowTitle(), QStringLiteral("générateur de pages WEB photos"));
    // The table's layout with the photo column, as far as the screen allows.
    QCOMPARE(w.height(), gui::FormLayout::startSize().height());
    QVERIFY(w.width() <= gui::FormLayout::startSize().width());
    QVERIFY(w.width() >= std::min(gui::FormLayout::startSize().width(), w.screen()->availableGeometry().width() - 8));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(0xC0C0C0));
    // Check6 has the window's exact font, so controls inherit it rather than setting one of their
    // own.
    QCOMPARE(w.font().pointSizeF(), 8.25);
    QVERIFY(w.font().bold());
    QCOMPARE(w.font().styleHint(), QFont::SansSerif);
    QCOMPARE(find("Check6")->font(), w.font());
    // The window icon must offer a 32 by 32 image.
    QVERIFY(w.windowIcon().availableSizes().contains(QSize(32, 32)));
    // The texture is drawn unscaled: the whole 150 x 150 picture, clipped by the box.
    QCOMPARE(find<gui::PictureBox>("Picture1")->picture().size(), QSize(150, 150));

    // No pause after a launch counts ticks in the window: it has no 100-ms timer.
    QVERIFY(!w.findChild<QTimer*>(QStringLiteral("Timer1")));

    // Centred by its outer size, halves truncated.
    gui::MainWindow fresh(testOptions());
    // The screen offset counts, so the centring also holds on a screen that does not start at 0,0.
    const QRect screen = fresh.screen()->geometry();
    const QSize outer = fresh.frameGeometry().size();
    // Integer division truncates the half. On a screen 1920 wide, a window 805 wide outside lands
    // at x = (1920 - 805) / 2 = 557, not 558.
    QCOMPARE(
        fresh.pos(),
        QPoint(screen.x() + (screen.width() - outer.width()) / 2, screen.y() + (screen.height() - outer.height()) / 2));
}

void MainWindowTest::startUpNeverOnTheProgramFolder_data()
{
    // True: a Pictures folder with a photo exists under the temporary home. False: it does not,
    // and the home folder is used.
    QTest::addColumn<bool>("picturesThere");
    QTest::newRow("the Pictures folder") << true;
    QTest::newRow("no Pictures folder: home") << false;
}

// Started from the menu with no folder, the photo list opens on the person's Pictures
// folder, else the home folder; never on the program's own folder, even when photos lie
// there and the program was started in it.
void MainWindowTest::startUpNeverOnTheProgramFolder()
{
    QFETCH(bool, picturesThere);
    // The program folder holds vue.jpg, so a window that wrongly opened on it would find a photo
    // there.
    fixtures::TempDir programDir;
    fixtures::TempDir home;
    addPhoto(programDir.path(), "vue.jpg");
    // Named "Images" inside the temporary home. It is created only in the first row.
    const std::string pictures = home.file("Images");
    if (picturesThere) {
        fs::create_directory(pictures);
        addPhoto(pictures, "chat.jpeg");
    }
    // The current folder becomes the program folder, which is the start-up case being guarded
    // against.
    WorkingFolder working(programDir.path());
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at the temporary home only while the window is built. It is restored on the next
    // line, so later tests see the real value.
    qputenv("HOME", QByteArray::fromStdString(home.path()));

    gui::MainWindowOptions options = testOptions();
    // The program folder is given with its trailing separator.
    options.programFolder = programDir.path() + "/";
    options.picturesFolder = q(pictures);
    gui::MainWindow w(options);
    qputenv("HOME", oldHome);
    // Dir1 reports canonical paths, so the expectation is canonicalised too. It is the Pictures
    // folder in one row and the home folder in the other.
    const QString folder = q(fs::canonical(picturesThere ? pictures : home.path()).string());
    QCOMPARE(control<gui::FolderList>(&w, QStringLiteral("Dir1"))->folder(), folder);
    QCOMPARE(w.photoFolder(), folder + QLatin1Char('/'));
    QCOMPARE(control<QLabel>(&w, QStringLiteral("Label1"))->text(), QStringLiteral("Faites vos choix !"));
    // chat.jpeg is counted, so a .jpeg extension is enough to enable Command5. The home folder
    // holds no photo.
    QCOMPARE(control<QPushButton>(&w, QStringLiteral("Command5"))->isEnabled(), picturesThere);
    QCOMPARE(control<QLabel>(&w, QStringLiteral("Label13"))->text(),
             picturesThere ? QStringLiteral("1 photo") : QStringLiteral("aucune photo"));
    // The Pictures folder is not made for a window that only looked.
    QCOMPARE(fs::exists(pictures), picturesThere);
}

void MainWindowTest::checkBoxes_data()
{
    // Each row names a check box, the text box it governs if any, and whether ticking it clears
    // the status line.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("dependent"); // the text box the box enables or disables
    QTest::addColumn<bool>("enabledWhenChecked");
    QTest::addColumn<bool>("clearsStatus");

    // Check1 to Check4 govern no text box and clear the status when clicked.
    for (const char* box : {"Check1", "Check2", "Check3", "Check4"})
        QTest::newRow(box) << QString::fromLatin1(box) << QString() << false << true;
    QTest::newRow("Check5") << QStringLiteral("Check5") << QStringLiteral("Text1") << true << true;
    QTest::newRow("Check6") << QStringLiteral("Check6") << QStringLiteral("Text2") << true << true;
    // Ticking Check7 disables Text5, and the click leaves the status line untouched.
    QTest::newRow("Check7") << QStringLiteral("Check7") << QStringLiteral("Text5") << false << false;
}

void MainWindowTest::checkBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, dependent);
    QFETCH(bool, enabledWhenChecked);
    QFETCH(bool, clearsStatus);

    // The same button is clicked twice per row, so each row both ticks and unticks it and ends at
    // its start-up state.
    auto* button = control<QAbstractButton>(window_.get(), box);
    for (int round = 0; round < 2; ++round) {
        // Reset before every click, so the status check sees what this click did and not the
        // previous one.
        window_->runReport().setStatus("avant");
        const bool wasChecked = button->isChecked();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->isChecked(), !wasChecked);
        QCOMPARE(status(), clearsStatus ? QString() : QStringLiteral("avant"));
        if (!dependent.isEmpty())
            QCOMPARE(control(window_.get(), dependent)->isEnabled(), button->isChecked() == enabledWhenChecked);
    }
}

// The Option1 index equals the page format value: 0 framed, 1 no frames, 2 both, 3 modern.
void MainWindowTest::pageFormats_data()
{
    QTest::addColumn<bool>("check7First");
    QTest::addColumn<QList<int>>("formats"); // Option1 buttons clicked in turn
    QTest::addColumn<int>("pageFormat");
    QTest::addColumn<int>("imagesPerPhoto");
    QTest::addColumn<QString>("text5");
    QTest::addColumn<bool>("text5Enabled");
    QTest::addColumn<bool>("label12Enabled");
    QTest::addColumn<bool>("check7Checked");
    QTest::addColumn<bool>("check7Enabled");

    // Each row clicks the listed format buttons in turn, optionally after ticking Check7, and
    // gives the expected state afterwards.
    QTest::newRow("frames") << false << QList<int>{0} << 0 << 2 << "16" << true << true << false << true;
    // Choosing no frames writes 8 into Text5 and disables Text5, Label12 and Check7.
    QTest::newRow("no frames") << false << QList<int>{1} << 1 << 2 << "8" << false << false << false << false;
    QTest::newRow("both") << false << QList<int>{2} << 2 << 3 << "16" << true << true << false << true;
    // Check7 is cleared from code: its handler, which would enable Text5, does not run.
    QTest::newRow("no frames, Check7 checked")
        << true << QList<int>{1} << 1 << 2 << "8" << false << false << false << false;
    // A framed format re-enables Text5 and Label12 even while Check7 stays ticked, unlike a click
    // on Check7 itself.
    QTest::newRow("frames, Check7 checked") << true << QList<int>{0} << 0 << 2 << "16" << true << true << true << true;
    QTest::newRow("both, Check7 checked") << true << QList<int>{2} << 2 << 3 << "16" << true << true << true << true;
    // The 8 written by no frames is not put back when another format is chosen. Clicking 1 then 2
    // leaves "8" under "both".
    QTest::newRow("the 8 stays") << false << QList<int>{1, 2} << 2 << 3 << "8" << true << true << false << true;
    // Going from both, through no frames, back to frames also leaves "8" in Text5.
    QTest::newRow("back to frames") << false << QList<int>{2, 1, 0} << 0 << 2 << "8" << true << true << false << true;
    // The modern album has no choice frames either, and keeps the count typed; its pictures
    // depend on each photo's size, so it has no fixed count a photo.
    QTest::newRow("modern") << false << QList<int>{3} << 3 << 0 << "16" << false << false << false << false;
    // Leaving the modern album restores the controls but keeps the typed "16".
    QTest::newRow("modern, then both") << false << QList<int>{3, 2} << 2 << 3 << "16" << true << true << false << true;
}

void MainWindowTest::pageFormats()
{
    QFETCH(bool, check7First);
    QFETCH(QList<int>, formats);
    QFETCH(int, pageFormat);
    QFETCH(int, imagesPerPhoto);
    QFETCH(QString, text5);
    QFETCH(bool, text5Enabled);
    QFETCH(bool, label12Enabled);
    QFETCH(bool, check7Checked);
    QFETCH(bool, check7Enabled);

    auto* check7 = find<QAbstractButton>("Check7");
    // The spy counts clicked signals only. A programmatic setChecked does not emit clicked.
    QSignalSpy check7Clicks(check7, &QAbstractButton::clicked);
    // When used, this is the one Check7 click the spy may count.
    if (check7First)
        click("Check7");
    for (int format : formats) {
        // Each format click must clear the status line, so it is reset before every click.
        window_->runReport().setStatus("avant");
        QTest::mouseClick(control(window_.get(), QStringLiteral("Option1(%1)").arg(format)), Qt::LeftButton);
        QCOMPARE(status(), QString());
    }
    QCOMPARE(window_->pageFormat(), pageFormat);
    QCOMPARE(window_->imagesPerPhoto(), imagesPerPhoto);
    QCOMPARE(find<QLineEdit>("Text5")->text(), text5);
    QCOMPARE(find("Text5")->isEnabled(), text5Enabled);
    QCOMPARE(find("Label12")->isEnabled(), label12Enabled);
    QCOMPARE(check7->isChecked(), check7Checked);
    QCOMPARE(check7->isEnabled(), check7Enabled);
    // One signal when the test itself ticked Check7, none otherwise. A format change therefore
    // clears Check7 without going through its click handler.
    QCOMPARE(check7Clicks.count(), check7First ? 1 : 0);
    QCOMPARE(int(window_->albumSettings().pageFormat), pageFormat);
    // Date order comes with the modern album, name order with the others.
    const bool byDate = pageFormat == int(generator::PageFormat::modern);
    // Check8 follows the format: ticked only for the modern album.
    QCOMPARE(find<QAbstractButton>("Check8")->isChecked(), byDate);
    QCOMPARE(window_->albumSettings().effectiveOrder() == generator::PhotoOrder::date, byDate);
}

void MainWindowTest::backgrounds_data()
{
    // Each row clicks one Option2 button and gives the expected colour text, Text3 fill and mode.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("colourText");
    QTest::addColumn<QColor>("text3");
    QTest::addColumn<bool>("imageMode");

    const struct {
        int index;
        const char* text;
    } swatches[] = {{0, "C0C0C0"}, {1, "FF80FF"}, {2, "80FF80"}, {3, "00FFFF"}, {6, "FF8000"},
                    {7, "FF0000"}, {8, "FFFF00"}, {9, "FFC0C0"}, {10, "FFFFFF"}};
    for (const auto& swatch : swatches) {
        // The expected Text3 fill is the swatch's own text parsed as "#RRGGBB".
        QTest::addRow("swatch %d", swatch.index) << swatch.index << QString::fromLatin1(swatch.text)
                                                 << QColor(QLatin1Char('#') + QLatin1String(swatch.text)) << false;
    }
    // The custom colour opens the chooser without moving a bar, so the start-up white stays.
    QTest::newRow("custom colour") << 4 << "FFFFFF" << QColor(Qt::white) << false;
    // The image mode keeps the start-up white as its colour.
    QTest::newRow("image") << 5 << "FFFFFF" << QColor(Qt::white) << true;
}

void MainWindowTest::backgrounds()
{
    QFETCH(int, index);
    QFETCH(QString, colourText);
    QFETCH(QColor, text3);
    QFETCH(bool, imageMode);

    QTest::mouseClick(control(window_.get(), QStringLiteral("Option2(%1)").arg(index)), Qt::LeftButton);
    QCOMPARE(window_->backgroundColour(), colourText);
    QCOMPARE(fillOf(find("Text3")), text3);
    QCOMPARE(window_->backgroundMode(),
             imageMode ? generator::BackgroundMode::image : generator::BackgroundMode::colour);
    // Only the custom colour button, index 4, opens a chooser.
    QCOMPARE(window_->colourChooser() != nullptr, index == 4);
    const generator::AlbumSettings settings = window_->albumSettings();
    // albumSettings carries the same colour text and mode that the window reports.
    QCOMPARE(q(settings.backgroundColour), colourText);
    QCOMPARE(settings.backgroundMode, window_->backgroundMode());
}

void MainWindowTest::backgroundChoicesKeepTheLastColour()
{
    // The custom colour closed without moving a bar keeps the colour of start-up.
    click("Option2(4)");
    // A QPointer becomes null once the chooser is deleted, which shows below whether closing
    // destroyed it.
    QPointer<gui::ColourChooser> chooser = window_->colourChooser();
    QVERIFY(chooser);
    // The button named "fin" closes the chooser.
    QTest::mouseClick(control(chooser.data(), QStringLiteral("fin")), Qt::LeftButton);
    // The chooser is deleted later, so pending deferred deletions are run before the QPointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!chooser);
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FFFFFF"));
    // Choosing the custom colour alone switches the mode to colour, even with no bar moved.
    QCOMPARE(window_->backgroundMode(), generator::BackgroundMode::colour);

    // The picture after a swatch keeps the swatch's colour beside it.
    click("Option2(7)");
    click("Option2(5)");
    QCOMPARE(window_->backgroundMode(), generator::BackgroundMode::image);
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FF0000"));
    QCOMPARE(fillOf(find("Text3")), QColor(0xFF0000));

    // A colour mixed in the chooser reaches the window, whatever the last option was.
    click("Option2(4)");
    // The red bar is named HScrollr. The other two bars still stand at 255.
    auto* red = control<QScrollBar>(window_->colourChooser(), QStringLiteral("HScrollr"));
    // 254 is 0xFE and the other bars stay at 255, so the colour text becomes "FEFFFF".
    red->setValue(254);
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FEFFFF"));
    QCOMPARE(fillOf(find("Text3")), QColor(0xFEFFFF));
    // Choosing the image leaves the chooser open and keeps its colour.
    click("Option2(5)");
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FEFFFF"));
    // With red at 0 the colour becomes "00FFFF" while the mode stays image, so the chooser sets
    // the colour whatever option is chosen.
    red->setValue(0);
    QCOMPARE(window_->backgroundColour(), QStringLiteral("00FFFF"));
    QCOMPARE(window_->backgroundMode(), generator::BackgroundMode::image);
}

void MainWindowTest::colourChooserWindow()
{
    click("Option2(4)");
    QPointer<gui::ColourChooser> chooser = window_->colourChooser();
    QVERIFY(chooser);
    // The chooser is a window of its own and must be exposed like the main window.
    QVERIFY(QTest::qWaitForWindowExposed(chooser.data()));
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Arrière plan"));
    // It does not block the main window.
    QVERIFY(!chooser->isModal());
    // No modal widget is active, so the main window's buttons can still be clicked while the
    // chooser is open.
    QVERIFY(!QApplication::activeModalWidget());
    // A swatch chosen while the chooser is open still sets its own colour.
    click("Option2(1)");
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FF80FF"));

    // Chosen again while open: the same chooser, with its values.
    auto* green = control<QScrollBar>(chooser.data(), QStringLiteral("HScrollv"));
    // Moving green to 10 mixes the chooser's bars: red 255, green 10, blue 255, giving "FF0AFF".
    green->setValue(10);
    click("Option2(4)");
    // Choosing the custom colour while the chooser is open returns the same chooser, not a new
    // one.
    QCOMPARE(window_->colourChooser(), chooser.data());
    QCOMPARE(green->value(), 10);

    // Closed from its frame, then reopened: a fresh one with every bar at 255, and the
    // colour stays what was last mixed until a bar moves.
    chooser->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!chooser);
    // Closing keeps the last mixed colour, "FF0AFF".
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FF0AFF"));
    click("Option2(4)");
    QVERIFY(window_->colourChooser());
    // The reopened chooser starts every bar at 255.
    for (const char* bar : {"HScrollr", "HScrollv", "HScrollb"})
        QCOMPARE(control<QScrollBar>(window_->colourChooser(), QString::fromLatin1(bar))->value(), 255);
    // Opening the fresh chooser does not push its 255s into the window.
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FF0AFF"));

    // Closing the main window closes the chooser with it.
    QPointer<gui::ColourChooser> second = window_->colourChooser();
    // window_ stays owned by the unique_ptr. Closing only hides it, and cleanup destroys it later.
    window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The chooser has gone with the main window's close.
    QVERIFY(!second);
}

void MainWindowTest::sounds_data()
{
    // The Option3 buttons clicked in turn. The expected choice is stored as an int and cast back
    // in sounds.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("sound"); // generator::SoundChoice

    QTest::newRow("son.wav") << QList<int>{0} << int(generator::SoundChoice::wav);
    QTest::newRow("son.mp3") << QList<int>{1} << int(generator::SoundChoice::mp3);
    QTest::newRow("aucun") << QList<int>{2} << int(generator::SoundChoice::none);
    // The buttons are exclusive, so the last click decides: son.mp3 then aucun gives none.
    QTest::newRow("son.mp3 then aucun") << QList<int>{1, 2} << int(generator::SoundChoice::none);
    QTest::newRow("son.wav then son.mp3") << QList<int>{0, 1} << int(generator::SoundChoice::mp3);
}

void MainWindowTest::sounds()
{
    QFETCH(QList<int>, clicks);
    QFETCH(int, sound);
    // Clicks go to the buttons themselves, so the window's handlers set the sound choice.
    for (int index : clicks)
        QTest::mouseClick(control(window_.get(), QStringLiteral("Option3(%1)").arg(index)), Qt::LeftButton);
    const auto choice = static_cast<generator::SoundChoice>(sound);
    QCOMPARE(window_->albumSettings().soundChoice, choice);
}

void MainWindowTest::photoFolders()
{
    fixtures::TempDir root;
    const std::string empty = root.file("vide");
    const std::string one = root.file("une");
    fs::create_directory(empty);
    fs::create_directory(one);
    // The empty folder still holds files: a text file and a hidden JPEG whose name begins with a
    // dot. Neither counts as a photo.
    fixtures::writeFile(empty + "/notes.txt", {'x'});
    addPhoto(empty, ".cachee.jpg");
    // An upper-case extension still counts as a photo.
    addPhoto(one, "Vue.JPG");
    auto* command5 = find<QPushButton>("Command5");

    window_->runReport().setStatus("avant");
    openPhotoFolder(one);
    QVERIFY(command5->isEnabled());
    QCOMPARE(status(), QString());
    // Label8 and photoFolder() both end with a separator.
    QCOMPARE(find<QLabel>("Label8")->text(), q(one) + "/");
    QCOMPARE(window_->photoFolder(), q(one) + "/");
    QCOMPARE(find<QListWidget>("File1")->count(), 1);
    QCOMPARE(find<QLabel>("Label13")->text(), QStringLiteral("1 photo"));

    window_->runReport().setStatus("avant");
    openPhotoFolder(empty);
    QVERIFY(!command5->isEnabled());
    // An empty photo folder disables Command5 and puts this message in the status line.
    QCOMPARE(status(), QStringLiteral("aucune photo (.jpg, .jpeg) dans ce dossier : choisissez le dossier des photos"));
    QCOMPARE(find<QLabel>("Label13")->text(), QStringLiteral("aucune photo"));
    QCOMPARE(find<QLabel>("Label8")->text(), q(empty) + "/");
    // With no photo, albumSettings lists no photo files.
    QCOMPARE(window_->albumSettings().photoFiles, std::vector<std::string>{});

    // A root keeps its single separator.
    openPhotoFolder("/");
    QCOMPARE(find<QLabel>("Label8")->text(), QStringLiteral("/"));
    QCOMPARE(window_->photoFolder(), QStringLiteral("/"));
}

void MainWindowTest::webFolder()
{
    fixtures::TempDir web;
    window_->runReport().setStatus("avant");
    // openFolder reports success, true here, for a readable folder.
    QVERIFY(find<gui::FolderList>("Dir2")->openFolder(q(web.path())));
    QCOMPARE(window_->webFolder(), q(web.path()) + "/");
    QCOMPARE(find<QLabel>("Label6")->text(), q(web.path()) + "/");
    QCOMPARE(status(), QString());
    // The settings carry the web folder with its separator, like the label and getter.
    QCOMPARE(q(window_->albumSettings().webFolder), q(web.path()) + "/");
    // The photo side is left alone.
    QCOMPARE(find<QLabel>("Label8")->text(), q(fs::canonical(testPicturesFolder()).string()) + "/");

    // The root keeps its single separator on the web side too.
    find<gui::FolderList>("Dir2")->openFolder(QStringLiteral("/"));
    QCOMPARE(find<QLabel>("Label6")->text(), QStringLiteral("/"));
}

// As in a file dialog: a click or an arrow key chooses the highlighted folder, a double
// click or Enter also shows its sub-folders. The highlight and the label always agree.
void MainWindowTest::foldersChosenByAClick()
{
    QFETCH(QString, list);
    // The row decides which label and which window getter must follow the list.
    const bool photos = list == QLatin1String("Dir1");
    fixtures::TempDir root;
    // An apostrophe and accents in the name check that such paths survive between the list, the
    // label and the getters.
    const std::string album = root.file("Photos d'été");
    fs::create_directories(album + "/sous");
    addPhoto(album, "a.jpg");
    auto* dir = find<gui::FolderList>(list.toLatin1().constData());
    auto* label = find<QLabel>(photos ? "Label8" : "Label6");
    // The list shows the root, where the album folder is one entry.
    dir->openFolder(q(root.path()));
    // One choice seen five ways must agree: the list's folder, the current item's path in
    // UserRole, the label with its separator, the window's getter, and the label's separator form
    // again in the getter.
    const auto agree = [&](const QString& folder) {
        QCOMPARE(dir->folder(), folder);
        QVERIFY(dir->currentItem());
        QCOMPARE(dir->currentItem()->data(0, Qt::UserRole).toString(), folder);
        QCOMPARE(label->text(), folder + QLatin1Char('/'));
        QCOMPARE(photos ? window_->photoFolder() : window_->webFolder(), folder + QLatin1Char('/'));
    };

    QTreeWidgetItem* entry = dir->entryFor(q(album));
    QVERIFY(entry);
    // A single click chooses the album but does not enter it: the list still shows the root.
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualItemRect(entry).center());
    agree(q(album));
    QCOMPARE(dir->shownFolder(), q(root.path()));
    // The album holds a.jpg, so choosing it enables Command5.
    if (photos)
        QVERIFY(find("Command5")->isEnabled());

    // The double click enters the album, and its sub-folder "sous" is listed.
    doubleClick(dir, entry);
    agree(q(album));
    QCOMPARE(dir->shownFolder(), q(album));
    QVERIFY(dir->entryFor(q(album + "/sous")));

    // An arrow key chooses as it moves; Enter opens.
    dir->setFocus();
    // The arrow key moves the highlight to the root's entry and chooses it at once.
    QTest::keyClick(dir, Qt::Key_Up);
    agree(q(root.path()));
    // Enter opens the highlighted root.
    QTest::keyClick(dir, Qt::Key_Return);
    QCOMPARE(dir->shownFolder(), q(root.path()));
    agree(q(root.path()));
    // The root holds no photo itself, since a.jpg is in the album, so Command5 is disabled again.
    if (photos)
        QVERIFY(!find("Command5")->isEnabled());
}

void MainWindowTest::foldersChosenByAClick_data()
{
    // The same behaviour is checked on the photo list Dir1 and on the web list Dir2.
    QTest::addColumn<QString>("list");
    QTest::newRow("photos") << "Dir1";
    QTest::newRow("web pages") << "Dir2";
}

void MainWindowTest::unreadableFolderLeavesTheLists()
{
    fixtures::TempDir root;
    addPhoto(root.path(), "a.jpg");
    // The folder exists when the list is read, so it has an entry to double-click.
    const std::string gone = root.file("parti");
    fs::create_directory(gone);
    auto* dir1 = find<gui::FolderList>("Dir1");
    openPhotoFolder(root.path());
    QTreeWidgetItem* entry = dir1->entryFor(q(gone));
    QVERIFY(entry);
    // Removed after listing, so the double click aims at a folder that is no longer there.
    fs::remove(gone);
    doubleClick(dir1, entry);
    // The failed open leaves the list, the getter, the label and Command5 as they were on the
    // root.
    QCOMPARE(dir1->folder(), q(root.path()));
    QCOMPARE(window_->photoFolder(), q(root.path()) + "/");
    QCOMPARE(find<QLabel>("Label8")->text(), q(root.path()) + "/");
    QVERIFY(find("Command5")->isEnabled());
    // The status names the folder that could not be opened and gives the reason.
    QCOMPARE(status(),
             QStringLiteral("impossible d'ouvrir le dossier « %1 » : fichier ou dossier introuvable").arg(q(gone)));

    // The root user passes permission checks, so the locked-folder case runs only for other users.
    if (::geteuid() != 0) {
        const std::string locked = root.file("ferme");
        fs::create_directory(locked);
        // With no permissions the folder cannot be listed. openFolder returns false and the list
        // stays on the root.
        fs::permissions(locked, fs::perms::none);
        QVERIFY(!dir1->openFolder(q(locked)));
        QCOMPARE(dir1->folder(), q(root.path()));
        QVERIFY(status().endsWith(QStringLiteral("accès refusé")));
    }
}

void MainWindowTest::driveOfAFolder_data()
{
    // Each row gives a folder and the drive it belongs to, among "/" and the two mount points
    // given below.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("drive");
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("on the root") << "/usr/share"
                                 << "/";
    QTest::newRow("a mount point itself") << "/home"
                                          << "/home";
    QTest::newRow("under a mount point") << "/home/anne/photos"
                                         << "/home";
    QTest::newRow("the deepest mount wins") << "/home/anne/cle/2001"
                                            << "/home/anne/cle";
    // Matching goes by whole path components: "/homework" is not under "/home".
    QTest::newRow("a name that only begins like a mount") << "/homework"
                                                          << "/";
    // ".." and a trailing separator are resolved before matching.
    QTest::newRow("unclean path") << "/home/anne/../anne/cle/"
                                  << "/home/anne/cle";
}

void MainWindowTest::driveOfAFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, drive);
    // Built from two mount points in any order. drives() adds "/" and sorts, giving the list
    // compared next.
    const gui::DriveFolders drives({QStringLiteral("/home/anne/cle"), QStringLiteral("/home")});
    QCOMPARE(drives.drives(), (QStringList{"/", "/home", "/home/anne/cle"}));
    QCOMPARE(drives.driveOf(folder), drive);

    // The system's list: the mounted file systems, the root among them.
    const gui::DriveFolders system;
    QVERIFY(system.drives().contains(QStringLiteral("/")));
    // The drive of the current folder must be one of the listed drives.
    QVERIFY(system.drives().contains(system.driveOf(QDir::currentPath())));
}

void MainWindowTest::driveLists()
{
    fixtures::TempDir root;
    const std::string key = root.file("cle");
    const std::string sub = key + "/sous";
    fs::create_directories(sub);
    addPhoto(key, "photo.jpg");
    gui::MainWindowOptions options = testOptions();
    // Two drives: the root and a temporary folder acting as a mount point.
    options.drives = {QStringLiteral("/"), q(key)};
    gui::MainWindow w(options);
    auto* drive1 = control<gui::DriveList>(&w, QStringLiteral("Drive1"));
    auto* dir1 = control<gui::FolderList>(&w, QStringLiteral("Dir1"));
    auto* drive2 = control<gui::DriveList>(&w, QStringLiteral("Drive2"));
    auto* dir2 = control<gui::FolderList>(&w, QStringLiteral("Dir2"));
    auto* label1 = control<QLabel>(&w, QStringLiteral("Label1"));
    // bin holds the canonical test Pictures folder, where Dir1 starts.
    const QString bin = q(fs::canonical(testPicturesFolder()).string());
    QCOMPARE(drive1->count(), 2);

    // A drive never visited opens on its mount point, and its handlers run.
    w.runReport().setStatus("avant");
    // Each drive list item carries its path as data, so findData locates it.
    drive1->setCurrentIndex(drive1->findData(q(key)));
    QCOMPARE(dir1->folder(), q(key));
    QCOMPARE(w.photoFolder(), q(key) + "/");
    QCOMPARE(control<QLabel>(&w, QStringLiteral("Label8"))->text(), q(key) + "/");
    QVERIFY(control(&w, QStringLiteral("Command5"))->isEnabled());
    // The drive change ran the window's handlers, which cleared the status.
    QCOMPARE(label1->text(), QString());

    // Each drive comes back on the folder last visited on it.
    dir1->openFolder(q(sub));
    QCOMPARE(drive1->drive(), q(key));
    // Back on "/", Dir1 returns to the folder it started on.
    drive1->setCurrentIndex(drive1->findData(QStringLiteral("/")));
    QCOMPARE(dir1->folder(), bin);
    drive1->setCurrentIndex(drive1->findData(q(key)));
    QCOMPARE(dir1->folder(), q(sub));
    // sub holds no photo, so Command5 is disabled.
    QVERIFY(!control(&w, QStringLiteral("Command5"))->isEnabled());

    // Opening a folder of another file system in the list moves the drive list with it.
    dir1->openFolder(bin);
    QCOMPARE(drive1->drive(), QStringLiteral("/"));

    // The web side works the same way, on its own lists.
    w.runReport().setStatus("avant");
    drive2->setCurrentIndex(drive2->findData(q(key)));
    QCOMPARE(dir2->folder(), q(sub)); // visited through Dir1: drives remember for every list
    QCOMPARE(w.webFolder(), q(sub) + "/");
    QCOMPARE(control<QLabel>(&w, QStringLiteral("Label6"))->text(), q(sub) + "/");
    QCOMPARE(label1->text(), QString());
    // Choosing a drive on the web side leaves Dir1 where it was.
    QCOMPARE(dir1->folder(), bin);
}

void MainWindowTest::unreadableDriveLeavesTheLists()
{
    fixtures::TempDir root;
    // Never created, so choosing this drive cannot open its mount point.
    const std::string absent = root.file("absent");
    gui::MainWindowOptions options = testOptions();
    options.drives = {QStringLiteral("/"), q(absent)};
    gui::MainWindow w(options);
    auto* drive1 = control<gui::DriveList>(&w, QStringLiteral("Drive1"));
    auto* dir1 = control<gui::FolderList>(&w, QStringLiteral("Dir1"));
    const QString before = dir1->folder();

    // The failed drive change leaves Dir1 on its folder and puts Drive1 back on "/".
    drive1->setCurrentIndex(drive1->findData(q(absent)));
    QCOMPARE(dir1->folder(), before);
    QCOMPARE(drive1->drive(), QStringLiteral("/"));
    QCOMPARE(w.photoFolder(), before + "/");
    // The status tells of the failure.
    QVERIFY(control<QLabel>(&w, QStringLiteral("Label1"))->text().startsWith(QStringLiteral("impossible d'ouvrir")));
}

void MainWindowTest::photoListDoubleClick()
{
    fixtures::TempDir root;
    addPhoto(root.path(), "b.jpg");
    // The list sorts case-insensitively, so A.JPG comes before b.jpg.
    addPhoto(root.path(), "A.JPG");
    openPhotoFolder(root.path());
    auto* file1 = find<QListWidget>("File1");
    QCOMPARE(file1->count(), 2);
    QCOMPARE(file1->item(0)->text(), QStringLiteral("A.JPG"));
    // The double-click signal is emitted directly, which runs the window's handler without a
    // mouse. Item 1 is b.jpg.
    emit file1->itemDoubleClicked(file1->item(1));
    // A double-clicked photo shows its full path in the status line.
    QCOMPARE(status(), q(root.path()) + QStringLiteral("/b.jpg"));
}

void MainWindowTest::photoListInTheRunsFrenchOrder()
{
    fixtures::TempDir root;
    // Written out of order. The accents, case and the numbers 2 and 10 test the sort below.
    for (const char* name : {"plage.jpg", "photo 10.jpg", "été.jpg", "photo 2.jpg", "Çà.jpg"})
        addPhoto(root.path(), name);
    openPhotoFolder(root.path());
    auto* file1 = find<QListWidget>("File1");
    QStringList shown;
    for (int i = 0; i < file1->count(); ++i)
        shown << file1->item(i)->text();
    // Accents are folded (Ç and é sort among C and e) and numbers compare by value, so "photo 2"
    // precedes "photo 10".
    QCOMPARE(shown,
             (QStringList{QStringLiteral("Çà.jpg"), QStringLiteral("été.jpg"), QStringLiteral("photo 2.jpg"),
                          QStringLiteral("photo 10.jpg"), QStringLiteral("plage.jpg")}));
    // The run walks the photos in the very order the list shows.
    QCOMPARE(window_->albumSettings().photoFiles, generator::listPhotoFiles(root.path()));
}

void MainWindowTest::helpAndQuit()
{
    UrlCatcher catcher;
    // The file scheme is caught so the help page is recorded instead of being opened. The handler
    // is removed right after the click.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    window_->runReport().setStatus("avant");
    click("Command4");
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // builtProgramFolder ends with a separator, so aide.htm is appended directly.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(q(builtProgramFolder()) + QStringLiteral("aide.htm"))});
    // Opening the help leaves the status line as it was.
    QCOMPARE(status(), QStringLiteral("avant"));

    // Alt+Q is the quit shortcut, matching the "&Quitter" mnemonic.
    QCOMPARE(find<QAbstractButton>("Command1")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Q));
    click("Command1");
    // Quitting hides the window. The test's unique_ptr still owns it until cleanup.
    QVERIFY(!window_->isVisible());
}

// The help page speaks of the window a person sees: every caption of the window and of the
// colour chooser appears in it, as the control shows it. A control added or renamed without
// a word in the help fails here.
void MainWindowTest::helpNamesEveryControl()
{
    QFile file(q(builtProgramFolder()) + QStringLiteral("aide.htm"));
    // The help page must exist beside the built program.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument page;
    page.setHtml(QString::fromUtf8(file.readAll()));
    // Converted to plain text with runs of white space collapsed, so captions compare with what a
    // reader sees.
    const QString help = page.toPlainText().simplified();
    // The page must hold more than 1000 characters of text.
    QVERIFY(help.size() > 1000);

    // The chooser is opened so that its captions are checked too.
    click("Option2(4)");
    QVERIFY(window_->colourChooser());
    // Texts that change with the run (status, count, folders) and the chooser's colour text.
    const QStringList changing = {"Label1", "Label6", "Label8", "Label13", "Label3"};
    QStringList missing;
    int captions = 0;
    for (const QWidget* form :
         {static_cast<const QWidget*>(window_.get()), static_cast<const QWidget*>(window_->colourChooser())}) {
        for (const QWidget* widget : form->findChildren<QWidget*>()) {
            // Controls without a name and those whose text changes at run time are skipped.
            if (widget->objectName().isEmpty() || changing.contains(widget->objectName()))
                continue;
            // Line edits hold values and item views hold folder and file entries, not captions.
            if (qobject_cast<const QLineEdit*>(widget) || widget->inherits("QAbstractItemView"))
                continue;
            QString caption = textOf(widget);
            // Mnemonic markers go and white space collapses: "&Lancer la réalisation  des pages"
            // becomes "Lancer la réalisation des pages".
            caption.remove(QLatin1Char('&'));
            caption = caption.simplified();
            if (caption.isEmpty())
                continue;
            ++captions;
            if (!help.contains(caption))
                missing << widget->objectName() + QStringLiteral(" « ") + caption + QStringLiteral(" »");
        }
    }
    // More than 30 captions must be checked.
    QVERIFY(captions > 30);
    // A failure lists every control whose caption the page lacks, by name and caption.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    // What the window does today, in its own words.
    for (const char* fact : {"un clic", "double clic", ".jpeg", "Annuler", "création annulée", "Moderne",
                             "ordre des dates", "Ouvrir l'album", "XDG_PICTURES_DIR"})
        QVERIFY2(help.contains(QString::fromUtf8(fact), Qt::CaseInsensitive), fact);
}

void MainWindowTest::droppedFolders_data()
{
    // An empty dropped entry sends a web address instead of a local file.
    QTest::addColumn<QString>("dropped"); // under the test's folder; "" drops a web address
    QTest::addColumn<QString>("on");      // the control dropped on
    QTest::addColumn<QString>("photos");  // the photo folder after the drop, under the test's folder
    QTest::addColumn<QString>("web");     // the chosen web folder after, "" for none
    QTest::newRow("a folder on the window") << "vacances"
                                            << "Label11"
                                            << "vacances"
                                            << "";
    QTest::newRow("a folder on the photo list") << "vacances"
                                                << "File1"
                                                << "vacances"
                                                << "";
    QTest::newRow("a photo: its folder") << "vacances/a.jpg"
                                         << "Frame1"
                                         << "vacances"
                                         << "";
    // Dropped on Dir2, the folder becomes the web folder and the photo folder stays "depart".
    QTest::newRow("a folder on the web list") << "site"
                                              << "Dir2"
                                              << "depart"
                                              << "site";
    // "parti" is never created, so the drop names a folder that does not exist.
    QTest::newRow("gone: nothing changes") << "parti"
                                           << "Label11"
                                           << "depart"
                                           << "";
    QTest::newRow("not a local file") << ""
                                      << "Label11"
                                      << "depart"
                                      << "";
}

// A folder dragged from a file manager: dropped on the window it is the photo folder, on the
// web list the web folder; what is not a folder of this machine is refused.
void MainWindowTest::droppedFolders()
{
    QFETCH(QString, dropped);
    QFETCH(QString, on);
    QFETCH(QString, photos);
    QFETCH(QString, web);
    fixtures::TempDir root;
    // Canonical with its separator, since the window reports canonical folders.
    const QString base = q(fs::canonical(root.path()).string()) + QLatin1Char('/');
    for (const char* folder : {"vacances", "site", "depart"})
        fs::create_directory(root.file(folder));
    addPhoto(root.file("vacances"), "a.jpg");
    // The photo folder starts on "depart", so a refused drop leaves it there.
    openPhotoFolder(root.file("depart"));
    // Rows that choose no web folder check that the drop leaves this state unchanged.
    const bool chosenBefore = window_->webFolderChosen();

    QMimeData data;
    data.setUrls(
        {dropped.isEmpty() ? QUrl(QStringLiteral("https://exemple.fr/photos/")) : QUrl::fromLocalFile(base + dropped)});
    QWidget* target = find(on.toLatin1().constData());
    // Both events go to the window, so the target's centre is mapped into window coordinates. The
    // window must then find the control under that point.
    const QPointF at = target->mapTo(window_.get(), target->rect().center());
    // The enter event is sent before the drop, as a real drag does. Its acceptance shows whether
    // the window would take the data.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    // The drag is accepted exactly when the drop changes something: a new photo folder or a chosen
    // web folder.
    QCOMPARE(enter.isAccepted(), photos != QLatin1String("depart") || !web.isEmpty());
    // A dropped photo gives its folder: "vacances/a.jpg" sets "vacances".
    QCOMPARE(window_->photoFolder(), base + photos + QLatin1Char('/'));
    if (web.isEmpty()) {
        QCOMPARE(window_->webFolderChosen(), chosenBefore);
    } else {
        QVERIFY(window_->webFolderChosen());
        QCOMPARE(window_->webFolder(), base + web + QLatin1Char('/'));
    }
}

void MainWindowTest::rememberedAtTheNextLaunch_data()
{
    // Each row removes the photo folder, the web folder or neither between the two windows.
    QTest::addColumn<bool>("photosGone"); // removed between the two launches
    QTest::addColumn<bool>("webGone");
    QTest::newRow("both there") << false << false;
    QTest::newRow("photo folder gone") << true << false;
    QTest::newRow("web folder gone") << false << true;
}

// The choices of one launch come back at the next; a folder that has gone since does not:
// the window falls back as it would without it, and says so.
void MainWindowTest::rememberedAtTheNextLaunch()
{
    QFETCH(bool, photosGone);
    QFETCH(bool, webGone);
    fixtures::TempDir root;
    const std::string photos = root.file("vacances");
    const std::string web = root.file("site");
    fs::create_directory(photos);
    fs::create_directory(web);
    addPhoto(photos, "a.jpg");
    gui::MainWindowOptions options = testOptions();
    options.drives = {QStringLiteral("/")};
    // Both windows read and write the same settings file inside the temporary folder.
    options.settingsFile = q(root.file("varnook.conf"));
    {
        // The first window is closed and destroyed at the end of this block, before the second is
        // built.
        gui::MainWindow first(options);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        control<gui::FolderList>(&first, QStringLiteral("Dir1"))->openFolder(q(photos));
        control<gui::FolderList>(&first, QStringLiteral("Dir2"))->openFolder(q(web));
        // Both formats, Check7 and Check1 ticked, Check3 unticked (it starts ticked), son.wav, and
        // the FF0000 swatch.
        for (const char* name : {"Option1(2)", "Check7", "Check1", "Check3", "Option3(0)", "Option2(7)"})
            QTest::mouseClick(control(&first, QString::fromLatin1(name)), Qt::LeftButton);
        first.runReport().setTitlePreset(QStringLiteral("Été à Noël"));
        first.close();
    }
    // The folder is removed between the two launches.
    if (photosGone)
        fs::remove_all(photos);
    if (webGone)
        fs::remove_all(web);

    gui::MainWindow second(options);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    // The photo folder returns only if it still exists.
    QCOMPARE(second.photoFolder() == gui::withTrailingSeparator(q(photos)), !photosGone);
    QCOMPARE(second.webFolderChosen(), !webGone);
    if (!webGone)
        QCOMPARE(second.webFolder(), gui::withTrailingSeparator(q(web)));
    const QString status = control<QLabel>(&second, QStringLiteral("Label1"))->text();
    // A folder that has gone is reported with "n'existe plus" in the status.
    QCOMPARE(status.contains(QStringLiteral("n'existe plus")), photosGone || webGone);
    QCOMPARE(second.pageFormat(), 2);
    QCOMPARE(second.runReport().titlePreset(), QStringLiteral("Été à Noël"));
    for (const char* checked : {"Check7", "Check1", "Option3(0)", "Option2(7)"})
        QVERIFY2(control<QAbstractButton>(&second, QString::fromLatin1(checked))->isChecked(), checked);
    QVERIFY(!control<QAbstractButton>(&second, QStringLiteral("Check3"))->isChecked());
    // Check7 came back ticked, so Text5 is disabled again under "both".
    QVERIFY(!control(&second, QStringLiteral("Text5"))->isEnabled());
    QCOMPARE(second.backgroundColour(), QStringLiteral("FF0000"));
    // The swatch's colour and the colour mode come back together.
    QCOMPARE(second.backgroundMode(), generator::BackgroundMode::colour);
    QCOMPARE(second.albumSettings().soundChoice, generator::SoundChoice::wav);
}

// "Nouveau dossier" makes a folder where the web list stands and chooses it.
void MainWindowTest::newFolderForTheAlbum()
{
    fixtures::TempDir root;
    const QString base = q(fs::canonical(root.path()).string());
    find<gui::FolderList>("Dir2")->openFolder(base);
    // CatchShow calls the callback when a QInputDialog is shown. Here it types the name and
    // accepts.
    CatchShow catcher;
    catcher.setCallback<QInputDialog>([](QInputDialog* box) {
        box->setTextValue(QStringLiteral("Mariage d'Anne"));
        box->accept();
    });
    // Command8 asks for the name and makes the folder inside the folder Dir2 shows.
    click("Command8");
    // Exactly one dialog was shown.
    QCOMPARE(catcher.count(), 1);
    QVERIFY(fs::is_directory(root.file("Mariage d'Anne")));
    QVERIFY(window_->webFolderChosen());
    // The new folder is chosen at once, with its separator.
    QCOMPARE(window_->webFolder(), base + QStringLiteral("/Mariage d'Anne/"));
}

// The chosen web folder deleted behind the window's back stays the web folder, and the
// status says the next run makes it again; the list does not choose its parent.
void MainWindowTest::chosenWebFolderGoneStaysChosen()
{
    fixtures::TempDir root;
    const std::string album = root.file("album");
    fs::create_directory(album);
    auto* dir2 = find<gui::FolderList>("Dir2");
    dir2->openFolder(q(album));
    QCOMPARE(window_->webFolder(), gui::withTrailingSeparator(q(album)));
    // Removed behind the window's back after it was chosen.
    fs::remove(album);
    // QTRY_VERIFY processes events and retries until its timeout, so the window can notice the
    // removal after this point.
    QTRY_VERIFY(status().contains(QStringLiteral("a disparu")));
    QVERIFY(window_->webFolderChosen());
    QCOMPARE(window_->webFolder(), gui::withTrailingSeparator(q(album)));
    // The list shows no folder, rather than moving to the parent.
    QCOMPARE(dir2->folder(), QString());
}

// The modern album takes the folder's tree: the count says so, and a folder whose photos
// all stand in sub-folders can be started.
void MainWindowTest::modernCountTakesTheTree()
{
    fixtures::TempDir root;
    const std::string photos = root.file("photos");
    // The chosen folder has no photo of its own. One sub-folder holds one photo and its sub-folder
    // holds two.
    fs::create_directories(photos + "/2024/Italie");
    addPhoto(photos + "/2024", "a.jpg");
    addPhoto(photos + "/2024/Italie", "b.jpg");
    addPhoto(photos + "/2024/Italie", "c.jpg");
    openPhotoFolder(photos);
    // Outside the modern album only the folder itself counts, so there is no photo and no start.
    QCOMPARE(find<QLabel>("Label13")->text(), QStringLiteral("aucune photo"));
    QVERIFY(!find("Command5")->isEnabled());
    QTest::mouseClick(find("Option1(3)"), Qt::LeftButton);
    // The modern album counts the whole tree: 3 photos in 2 folders, and Command5 is enabled.
    QCOMPARE(find<QLabel>("Label13")->text(), QStringLiteral("3 photos dans 2 dossiers"));
    QVERIFY(find("Command5")->isEnabled());
    QVERIFY(window_->albumSettings().albumTree);
    // Back to no frames, the count and Command5 go back, and albumTree is cleared.
    QTest::mouseClick(find("Option1(1)"), Qt::LeftButton);
    QCOMPARE(find<QLabel>("Label13")->text(), QStringLiteral("aucune photo"));
    QVERIFY(!find("Command5")->isEnabled());
    QVERIFY(!window_->albumSettings().albumTree);
}

// A photo unticked in the list stays out of the album: the window's run leaves it out, its
// folder's album.txt says so, the console leaves it out too, and it comes back unticked.
void MainWindowTest::untickedPhotosStayOut()
{
    fixtures::TempDir root;
    const std::string photos = root.file("photos");
    fs::create_directory(photos);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        addPhoto(photos, name);
    openPhotoFolder(photos);
    auto* list = find<QListWidget>("File1");
    QCOMPARE(list->count(), 3);
    // Unticking b.jpg takes it out of the settings and rewrites album.txt straight away.
    list->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(window_->albumSettings().photoFiles, (std::vector<std::string>{"a.jpg", "c.jpg"}));
    QCOMPARE(find<QLabel>("Label13")->text(), QStringLiteral("2 photos (1 laissée de côté)"));
    const std::vector<std::uint8_t> albumFile = fixtures::readFile(photos + "/album.txt");
    // album.txt holds a single line naming the excluded photo.
    QCOMPARE(std::string(albumFile.begin(), albumFile.end()), std::string("exclure : b.jpg\n"));
    QVERIFY(find("Command5")->isEnabled());

    // The console's album from the same folder.
    const std::string web = root.file("site");
    // The console program builds a no-frames album from the same folder and reads the same
    // album.txt.
    const fixtures::ProcessResult console = fixtures::runProgram(
        fixtures::builtProgram("varnook"), {"--photos", photos, "--web", web, "--format", "noframes"});
    QVERIFY2(console.status == 0, console.err.c_str());
    // Output names are upper-cased, as the defaults of Check3 and Check4 ask, and B.JPG is absent.
    QVERIFY(fs::exists(web + "/jpeg/A.JPG"));
    QVERIFY(!fs::exists(web + "/jpeg/B.JPG"));

    // Read again: still unticked. All unticked: nothing to start.
    openPhotoFolder(root.path());
    openPhotoFolder(photos);
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(2)->setCheckState(Qt::Unchecked);
    // With all photos unticked there is nothing to start.
    QVERIFY(!find("Command5")->isEnabled());
}

void MainWindowTest::settingsFromTheControls()
{
    fixtures::TempDir root;
    addPhoto(root.path(), "b.jpg");
    // Written in reverse order. The settings list them sorted.
    addPhoto(root.path(), "a.jpg");
    openPhotoFolder(root.path());
    find<gui::FolderList>("Dir2")->openFolder(q(root.path()));
    click("Option1(2)");
    click("Check7");
    // Only the leading number is taken: "20.5 par cadre" gives 20.5 thumbnails a frame.
    find<QLineEdit>("Text5")->setText(QStringLiteral("20.5 par cadre"));
    // Option2(9) is the FFC0C0 swatch.
    click("Option2(9)");
    click("Option3(0)");
    // Each box is toggled once. Check1, Check5 and Check6 become ticked and Check2, Check3 and
    // Check4 unticked, which the settings below follow.
    for (const char* box : {"Check1", "Check2", "Check3", "Check4", "Check5", "Check6"})
        click(box);
    find<QLineEdit>("Text1")->setText(QStringLiteral("ftp://a/"));
    find<QLineEdit>("Text2")->setText(QStringLiteral("ftp://b/"));

    const generator::AlbumSettings s = window_->albumSettings();
    const std::string folder = root.path() + "/";
    QCOMPARE(s.webFolder, folder);
    QCOMPARE(s.photoFolder, folder);
    QCOMPARE(s.photoFiles, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    QCOMPARE(s.programFolder, builtProgramFolder());
    QCOMPARE(s.pageFormat, generator::PageFormat::both);
    QCOMPARE(s.imagesPerPhoto(), window_->imagesPerPhoto());
    QVERIFY(s.allThumbnailsInOneFrame);
    QCOMPARE(s.thumbnailsPerFrame, 20.5);
    QCOMPARE(s.backgroundMode, generator::BackgroundMode::colour);
    QCOMPARE(s.backgroundColour, std::string("FFC0C0"));
    QCOMPARE(s.soundChoice, generator::SoundChoice::wav);
    QVERIFY(s.linkToIndex);
    QVERIFY(!s.authorLinks);
    QVERIFY(!s.upperCaseName);
    QVERIFY(!s.upperCaseExtension);
    QVERIFY(s.linkOriginal);
    QCOMPARE(s.originalUrl, std::string("ftp://a/"));
    QVERIFY(s.linkHighRes);
    QCOMPARE(s.highResUrl, std::string("ftp://b/"));
    // No title was asked for, so the title stays empty.
    QCOMPARE(s.albumTitle, std::string());
}

void MainWindowTest::runHostOperations()
{
    auto* frame = find<gui::FilledShape>("Shape1");
    auto* bar = find<gui::FilledShape>("Shape2");
    // The controls a run disables and re-enables.
    const char* const busyControls[] = {"Command1", "Command5", "Dir1", "Text5"};
    fixtures::TempDir root;
    addPhoto(root.path(), "a.jpg");
    openPhotoFolder(root.path());
    click("Option1(1)"); // disables Text5; the end of a run enables it all the same

    // Busy shows the frame and a bar one pixel high.
    window_->runReport().setBusy(true);
    for (const char* name : busyControls)
        QVERIFY2(!find(name)->isEnabled(), name);
    QVERIFY(frame->isVisible());
    QVERIFY(bar->isVisible());
    // The bar's bottom stays at 399, which is 232 + 167. Its height is the finished share of 167
    // pixels.
    QCOMPARE(bar->geometry(), QRect(680, 232, 17, 1));

    // The bar follows finished pictures, not launches; it rises from 2500 twips (167
    // pixels) below the frame's top.
    window_->runReport().setProgress(6, 12);
    QCOMPARE(bar->geometry(), QRect(680, 232, 17, 1));
    window_->runReport().setFinished(6, 12);
    // 6 of 12 finished gives 83 pixels, so the top is 399 - 83 = 316.
    QCOMPARE(bar->geometry(), QRect(680, 316, 17, 83));
    window_->runReport().setFinished(12, 12);
    QCOMPARE(bar->geometry(), QRect(680, 232, 17, 167));
    window_->runReport().setFinished(1, 3);
    // 1 of 3 gives 56 pixels, so the top is 399 - 56 = 343.
    QCOMPARE(bar->geometry(), QRect(680, 343, 17, 56));

    // The run writes its frame count into Text5.
    window_->runReport().showFrameCount("20.5");
    QCOMPARE(find<QLineEdit>("Text5")->text(), QStringLiteral("20.5"));
    // Angle brackets, an ampersand and a double space must appear as written.
    window_->runReport().setStatus("création  page photo <IMG_01.JPG> & été");
    QCOMPARE(status(), QStringLiteral("création  page photo <IMG_01.JPG> & été"));
    // Plain text format keeps "<IMG_01.JPG>" from being read as markup.
    QCOMPARE(find<QLabel>("Label1")->textFormat(), Qt::PlainText);

    // The end of the run enables every busy control again, Text5 included, even under no frames.
    window_->runReport().setBusy(false);
    for (const char* name : busyControls)
        QVERIFY2(find(name)->isEnabled(), name);
    QVERIFY(!frame->isVisible());
    QVERIFY(!bar->isVisible());
}

void MainWindowTest::titleBox_data()
{
    // A null QString cancels the box, while QStringLiteral("") types an empty answer. The two
    // differ for QString::isNull.
    QTest::addColumn<QString>("typed"); // null: the box is cancelled
    QTest::addColumn<QString>("title"); // null: no title, the run is cancelled
    QTest::newRow("preset kept") << QStringLiteral("mes vacances 2001") << QStringLiteral("mes vacances 2001");
    QTest::newRow("typed") << QStringLiteral("Noël à Brest") << QStringLiteral("Noël à Brest");
    // An empty answer is still a title: askTitle returns an empty string, not nothing.
    QTest::newRow("emptied: a title all the same") << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("cancelled") << QString() << QString();
}

void MainWindowTest::titleBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QString caption, prompt, preset;
    CatchShow catcher;
    // The callback records the box's caption, prompt and preset before answering, so the checks
    // below see what was shown.
    catcher.setCallback<QInputDialog>([&](QInputDialog* box) {
        caption = box->windowTitle();
        prompt = box->labelText();
        preset = box->textValue();
        if (typed.isNull()) {
            box->reject();
        } else {
            box->setTextValue(typed);
            box->accept();
        }
    });
    // askTitle returns no value when the box is cancelled, and otherwise the text typed.
    const std::optional<std::string> answer = window_->runReport().askTitle();
    QCOMPARE(answer.has_value(), !title.isNull());
    if (answer)
        QCOMPARE(q(*answer), title);
    QCOMPARE(caption, QStringLiteral("générateur album photo"));
    QCOMPARE(prompt, QStringLiteral("quel titre voulez vous donner à la production"));
    // Every row finds the same preset in the box.
    QCOMPARE(preset, QStringLiteral("mes vacances 2001"));
}

// Builds the application object and runs each test slot of MainWindowTest. The moc include is
// needed because classes with Q_OBJECT are declared in this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
