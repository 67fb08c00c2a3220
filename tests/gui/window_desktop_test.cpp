// The window as a desktop program: its command line, a missing display, French standard
// dialogs, its place on the screen, folder texts and lists that tell the truth, keyboard
// focus.
#include "window_test_support.h"

#include "gui/desktop_start.h"
#include "gui/folder_lists.h"
#include "gui/main_window.h"
#include "gui/path_label.h"
#include "gui/window_placement.h"

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

#include <cstdlib>

using namespace window_tests;

namespace {

namespace fs = std::filesystem;

// Converts a UTF-8 standard string to a QString so that file system paths can be compared with the
// text the widgets hold.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Writes a 16 by 12 JPEG under the given name, so that the folder holds at least one file with a
// photo extension.
void addPhoto(const std::string& folder, const std::string& name)
{
    fixtures::writeFile(folder + "/" + name, fixtures::makeJpeg({.width = 16, .height = 12}));
}

// Leaves an environment variable out for the life of the object.
class WithoutVariable {
public:
    // Saves the variable's current value, if it has one, before unsetting it, so the destructor
    // can put back exactly what was there.
    explicit WithoutVariable(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name))
            saved_ = value;
        ::unsetenv(name);
    }
    // Restores the value only when one was saved; a variable that was unset at construction stays
    // unset afterwards.
    ~WithoutVariable()
    {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
    }

private:
    // Held as a raw pointer and read again in the destructor, so the name must outlive the object;
    // the callers pass string literals.
    const char* name_;
    // Empty when the variable was absent at construction; the destructor uses this to tell "unset"
    // apart from "set to an empty string".
    std::optional<std::string> saved_;
};

// Resolves symbolic links and dot segments, so a path matches the form the folder lists report;
// fs::canonical throws if the folder does not exist.
QString canonical(const std::string& folder)
{
    return q(fs::canonical(folder).string());
}

} // namespace

// Each test gets a fresh temporary tree with a "travail" folder inside it, set up by init and torn
// down by cleanup; the French translations are installed once for the whole run.
class WindowDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void photoFolderGiven_data();
    void photoFolderGiven();
    void webLabelShowsTheAlbumsOwnFolder();
    void longPathsKeepTheirEnd_data();
    void longPathsKeepTheirEnd();
    void folderListsFollowTheDisk();
    void disabledLabelLooksDisabled();
    void tabLandsOnTheSelectedOption_data();
    void tabLandsOnTheSelectedOption();
    void focusShownFromTheStart();
    void frenchStandardButtons_data();
    void frenchStandardButtons();
    void placement_data();
    void placement();
    void commandLine_data();
    void commandLine();
    void windowCommandLine_data();
    void windowCommandLine();
    void noDisplay_data();
    void noDisplay();
    void incompleteMessage_data();
    void incompleteMessage();
    void failedPhotosCounted_data();
    void failedPhotosCounted();

private:
    // Waits until the window is exposed, so that geometry, focus and grabs act on a window that is
    // really on screen; if it never appears, qFatal ends the whole run instead of letting later
    // checks fail in confusing ways.
    std::unique_ptr<gui::MainWindow> openWindow(gui::MainWindowOptions options = testOptions())
    {
        auto window = std::make_unique<gui::MainWindow>(std::move(options));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("window not shown");
        return window;
    }

    // Replaced in every init, so no test sees folders or files left by an earlier one.
    std::unique_ptr<fixtures::TempDir> dir_;
    // Made in init from the "travail" folder inside dir_, so it must be released before dir_.
    std::unique_ptr<WorkingFolder> working_;
};

void WindowDesktopTest::initTestCase()
{
    // Runs once before any test, because the French dialog button texts and status messages
    // compared below depend on these translations.
    QVERIFY(gui::installFrenchTranslations(*qApp));
}

void WindowDesktopTest::init()
{
    dir_ = std::make_unique<fixtures::TempDir>();
    // Created before the WorkingFolder object, which is given this path.
    fs::create_directory(dir_->file("travail"));
    working_ = std::make_unique<WorkingFolder>(dir_->file("travail"));
}

// Deleted widgets still waiting in the event queue are destroyed first, then the working folder is
// dropped before the temporary tree that contains it is removed.
void WindowDesktopTest::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    working_.reset();
    dir_.reset();
}

void WindowDesktopTest::photoFolderGiven_data()
{
    // A "." value is passed to the window unchanged, so it is resolved against the working folder
    // and not against the test's tree.
    QTest::addColumn<QString>("given");  // under the test's folder; "." is the working folder
    QTest::addColumn<QString>("opened"); // the photo folder the window opens on; "" the Pictures folder
    QTest::addColumn<bool>("startable");
    QTest::addColumn<QString>("status");

    // Each row gives the path handed to the window, the folder the photo list should open on,
    // whether Command5 should be enabled, and the status text in Label1.
    QTest::newRow("a folder of photos") << "photos"
                                        << "photos" << true << "Faites vos choix !";
    QTest::newRow("a photo: its folder") << "photos/Vue.jpg"
                                         << "photos" << true << "Faites vos choix !";
    // Started inside it, the list shows it already: chosen all the same.
    QTest::newRow("the working folder") << "."
                                        << "travail" << true << "Faites vos choix !";
    // An existing folder with no .jpg or .jpeg file is still opened, but Command5 stays disabled
    // and the status names the folder through %2.
    QTest::newRow("a folder without photos")
        << "vide"
        << "vide" << false << "aucune photo (.jpg, .jpeg) dans « %2 » : choisissez le dossier des photos";
    // Holds only an upper-case .JPEG file, so this row checks that the extension is matched
    // without regard to case and that .jpeg counts as well as .jpg.
    QTest::newRow("a folder of .jpeg photos") << "telephone"
                                              << "telephone" << true << "Faites vos choix !";
    // A missing path falls back to the Pictures folder; the message names the path as it was
    // given, through %1.
    QTest::newRow("nothing there") << "absent"
                                   << "" << false << "le dossier « %1 » n'existe pas";
}

void WindowDesktopTest::photoFolderGiven()
{
    QFETCH(QString, given);
    QFETCH(QString, opened);
    QFETCH(bool, startable);
    QFETCH(QString, status);
    // The same four folders are built for every row, so that one tree answers all of them.
    fs::create_directory(dir_->file("photos"));
    fs::create_directory(dir_->file("vide"));
    fs::create_directory(dir_->file("telephone"));
    addPhoto(dir_->file("photos"), "Vue.jpg");
    addPhoto(dir_->file("telephone"), "IMG_0001.JPEG");
    addPhoto(dir_->file("travail"), "Ici.jpg");

    gui::MainWindowOptions options = testOptions();
    // For example, "photos/Vue.jpg" becomes that file's full path under the temporary tree, and
    // the window is expected to open the folder that holds it.
    const QString givenPath = given == QLatin1String(".") ? given : q(dir_->file(given.toStdString()));
    options.photoFolder = givenPath;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);

    // An empty "opened" value stands for the test Pictures folder; "travail" is looked up like any
    // other folder but is named on its own here.
    const QString expected = opened.isEmpty() ? canonical(testPicturesFolder())
        : opened == QLatin1String("travail")  ? canonical(dir_->file("travail"))
                                              : canonical(dir_->file(opened.toStdString()));
    QCOMPARE(control<gui::FolderList>(window.get(), QStringLiteral("Dir1"))->folder(), expected);
    // Command5 is enabled only when the opened folder has photos in it.
    QCOMPARE(control(window.get(), QStringLiteral("Command5"))->isEnabled(), startable);
    // %1 is filled with the path as given and %2 with the canonical folder, so the error rows
    // check both forms of the path.
    QCOMPARE(control<QLabel>(window.get(), QStringLiteral("Label1"))->text(),
             status.contains(QLatin1String("%1"))       ? status.arg(givenPath)
                 : status.contains(QLatin1String("%2")) ? QString(status).replace(QLatin1String("%2"), expected)
                                                        : status);
    // When the window falls back to the Pictures folder, its photo folder and Label8 are not
    // checked.
    if (!opened.isEmpty()) {
        // The photo folder is reported with a trailing slash, unlike the list's folder() value.
        QCOMPARE(window->photoFolder(), expected + QLatin1Char('/'));
        QCOMPARE(control<QLabel>(window.get(), QStringLiteral("Label8"))->text(), expected + QLatin1Char('/'));
    }
}

// Started from the menu, the working folder is the home folder, full of the person's files:
// the album goes to a folder of its own under the Pictures folder instead, named after the
// photo folder, and follows the photo folder until the person chooses a web folder.
void WindowDesktopTest::webLabelShowsTheAlbumsOwnFolder()
{
    // Creates the parent folder "Albums" but not the per-album folder, so the test can check that
    // the window chooses an album folder without creating it on disk.
    fs::create_directories(dir_->file("Images/vacances"));
    fs::create_directories(dir_->file("Images/Albums"));
    addPhoto(dir_->file("Images/vacances"), "plage.jpg");
    gui::MainWindowOptions options = testOptions();
    options.picturesFolder = q(dir_->file("Images"));
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    auto* dir1 = control<gui::FolderList>(window.get(), QStringLiteral("Dir1"));
    auto* dir2 = control<gui::FolderList>(window.get(), QStringLiteral("Dir2"));
    auto* label6 = control<QLabel>(window.get(), QStringLiteral("Label6"));
    const QString images = canonical(dir_->file("Images"));
    // No photo folder given: the photo list opens on the Pictures folder.
    QCOMPARE(dir1->folder(), images);
    // With no photo folder given, the album folder is named after the Pictures folder itself:
    // Images/Albums/Images/.
    QCOMPARE(window->webFolder(), images + QStringLiteral("/Albums/Images/"));

    // Opening "vacances" moves the album folder to Albums/vacances/, because it follows the photo
    // folder until a web folder has been chosen.
    dir1->openFolder(images + QStringLiteral("/vacances"));
    const QString album = images + QStringLiteral("/Albums/vacances/");
    QCOMPARE(label6->text(), album);
    QCOMPARE(window->webFolder(), album);
    QCOMPARE(q(window->albumSettings().webFolder), album);
    // The album folder has only been derived so far; no web folder has been chosen, so it can
    // still follow the photo folder.
    QVERIFY(!window->webFolderChosen());
    // The web list starts from the nearest folder there, with nothing highlighted.
    QCOMPARE(dir2->folder(), QString());
    // Albums/vacances does not exist yet, so the web list shows its nearest existing ancestor
    // while folder() stays empty.
    QCOMPARE(dir2->shownFolder(), images + QStringLiteral("/Albums"));
    QVERIFY(!dir2->currentItem());
    // Deriving and showing the album folder must not create it on disk.
    QVERIFY(!fs::exists(dir_->file("Images/Albums/vacances")));

    // Once chosen, the web folder stays when the photo folder changes.
    QTest::mouseClick(dir2->viewport(), Qt::LeftButton, {}, dir2->visualItemRect(dir2->entryFor(images)).center());
    // A click on the Images entry in the web list counts as a choice, and Label6 switches to that
    // folder.
    QVERIFY(window->webFolderChosen());
    QCOMPARE(label6->text(), images + QLatin1Char('/'));
    // Once a web folder has been chosen, opening another photo folder leaves it unchanged.
    dir1->openFolder(canonical(dir_->file("travail")));
    QCOMPARE(window->webFolder(), images + QLatin1Char('/'));
}

void WindowDesktopTest::longPathsKeepTheirEnd_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("short") << 1;
    // Twelve segments of about thirty characters each give a path of several hundred characters,
    // far wider than either label.
    QTest::newRow("longer than the box") << 12;
}

void WindowDesktopTest::longPathsKeepTheirEnd()
{
    QFETCH(int, depth);
    std::string folder = dir_->path();
    // Each segment has a distinct number, so the nested folders all differ and the elided middle
    // is clearly cut out of a unique path.
    for (int i = 0; i < depth; ++i)
        folder += "/un-dossier-au-nom-assez-long-" + std::to_string(i);
    folder += "/Dernier";
    fs::create_directories(folder);
    addPhoto(folder, "a.jpg");
    std::unique_ptr<gui::MainWindow> window = openWindow();
    control<gui::FolderList>(window.get(), QStringLiteral("Dir1"))->openFolder(q(folder));
    control<gui::FolderList>(window.get(), QStringLiteral("Dir2"))->openFolder(q(folder));

    // Both labels show the same folder because both lists opened it.
    const QString full = canonical(folder) + QLatin1Char('/');
    for (const char* name : {"Label6", "Label8"}) {
        auto* label = control<gui::PathLabel>(window.get(), QString::fromLatin1(name));
        QVERIFY2(label, name);
        QCOMPARE(label->text(), full);
        QCOMPARE(label->toolTip(), full);
        const QString shown = label->shownText();
        // Whatever the depth, the text actually drawn must fit inside the label's contents width.
        QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(), qPrintable(shown));
        if (depth == 1) {
            QCOMPARE(shown, full);
        } else {
            // The long case is elided in the middle with U+2026: the first five characters of the
            // path and the final "/Dernier/" remain visible.
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral("/Dernier/")), qPrintable(shown));
            QVERIFY2(shown.startsWith(full.left(5)), qPrintable(shown));
        }
    }
}

// The disk is changed while the window is open; each check polls for up to 5000 ms, because the
// lists take in those changes only after some delay and not at once.
void WindowDesktopTest::folderListsFollowTheDisk()
{
    const std::string photos = dir_->file("photos");
    fs::create_directory(photos);
    // A 120-character folder name is long enough to be elided in a list column.
    const std::string longName(120, 'x');
    fs::create_directory(photos + "/" + longName);
    std::unique_ptr<gui::MainWindow> window = openWindow();
    auto* dir1 = control<gui::FolderList>(window.get(), QStringLiteral("Dir1"));
    auto* dir2 = control<gui::FolderList>(window.get(), QStringLiteral("Dir2"));
    dir1->openFolder(q(photos));
    const QString photoFolder = canonical(photos);
    QWidget* command5 = control(window.get(), QStringLiteral("Command5"));
    // The folder holds only a subfolder and no photos, so the start button starts disabled.
    QVERIFY(!command5->isEnabled());

    // A long name is elided in the list; its entry's tooltip shows it whole.
    QTreeWidgetItem* longEntry = dir1->entryFor(photoFolder + QLatin1Char('/') + q(longName));
    QVERIFY(longEntry);
    QCOMPARE(longEntry->toolTip(0), q(longName));

    // A folder made meanwhile shows up in both lists, one removed goes.
    const QString working = canonical(dir_->file("travail"));
    dir2->openFolder(working);
    // Made in both open folders, so that both lists must pick up the new entry.
    fs::create_directory(dir_->file("travail/Nouveau"));
    fs::create_directory(photos + "/Nouveau");
    QTRY_VERIFY_WITH_TIMEOUT(dir2->entryFor(working + QStringLiteral("/Nouveau")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(dir1->entryFor(photoFolder + QStringLiteral("/Nouveau")), 5000);
    fs::remove(photos + "/Nouveau");
    // Removal is watched for as well, not only creation.
    QTRY_VERIFY_WITH_TIMEOUT(!dir1->entryFor(photoFolder + QStringLiteral("/Nouveau")), 5000);

    // Photos copied into the open folder make it startable.
    addPhoto(photos, "Arrivee.jpg");
    // A photo arriving in the open folder enables Command5 with no action from the user.
    QTRY_VERIFY_WITH_TIMEOUT(command5->isEnabled(), 5000);

    // The open folder itself removed: the list moves up to its parent.
    dir2->openFolder(working + QStringLiteral("/Nouveau"));
    // Deletes the folder the web list currently shows; the list must fall back to its parent, and
    // Label6 must follow.
    fs::remove(dir_->file("travail/Nouveau"));
    QTRY_COMPARE_WITH_TIMEOUT(dir2->folder(), working, 5000);
    QCOMPARE(control<QLabel>(window.get(), QStringLiteral("Label6"))->text(), working + QLatin1Char('/'));
}

void WindowDesktopTest::disabledLabelLooksDisabled()
{
    std::unique_ptr<gui::MainWindow> window = openWindow();
    auto* label = control<QLabel>(window.get(), QStringLiteral("Label12"));
    // Choosing this format option is what disables Label12.
    QTest::mouseClick(control(window.get(), QStringLiteral("Option1(1)")), Qt::LeftButton);
    QVERIFY(!label->isEnabled());
    // What is drawn: the disabled text colour differs from the enabled one, and the grab of
    // the label holds no black pixel.
    QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    // The palette sets the disabled text colour to mid-grey, while the active text colour stays
    // black.
    QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(0x808080));
    // The grab is scanned for any black pixel; both loops stop at the first one found.
    const QImage drawn = label->grab().toImage();
    bool black = false;
    for (int y = 0; y < drawn.height() && !black; ++y) {
        for (int x = 0; x < drawn.width() && !black; ++x)
            black = drawn.pixelColor(x, y) == QColor(Qt::black);
    }
    QVERIFY(!black);
}

void WindowDesktopTest::tabLandsOnTheSelectedOption_data()
{
    QTest::addColumn<QString>("before"); // the control before the group in keyboard order
    // An empty "select" value leaves the option checked at start-up.
    QTest::addColumn<QString>("select"); // clicked first; "" keeps the start-up choice
    QTest::addColumn<QString>("expected");

    // The expected widget is the radio button that is checked in the group, not the group's first
    // button: "format, at start" expects Option1(0), while "format, both chosen" first clicks
    // Option1(2) and then expects Option1(2).
    QTest::newRow("format, at start") << "File1"
                                      << ""
                                      << "Option1(0)";
    QTest::newRow("format, both chosen") << "File1"
                                         << "Option1(2)"
                                         << "Option1(2)";
    QTest::newRow("background, image at start") << "Command4"
                                                << ""
                                                << "Option2(5)";
    QTest::newRow("background, a swatch") << "Command4"
                                          << "Option2(8)"
                                          << "Option2(8)";
    QTest::newRow("sound, none at start") << "Check2"
                                          << ""
                                          << "Option3(2)";
    QTest::newRow("sound, mp3") << "Check2"
                                << "Option3(1)"
                                << "Option3(1)";
}

void WindowDesktopTest::tabLandsOnTheSelectedOption()
{
    QFETCH(QString, before);
    QFETCH(QString, select);
    QFETCH(QString, expected);
    std::unique_ptr<gui::MainWindow> window = openWindow();
    // Keyboard focus and Tab handling only take effect in the active window, so the test waits for
    // activation before moving focus.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    if (!select.isEmpty())
        QTest::mouseClick(control(window.get(), select), Qt::LeftButton);
    // Focus is placed on the control just before the group, so that a single Tab enters the group.
    control(window.get(), before)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(window.get(), expected));
}

void WindowDesktopTest::focusShownFromTheStart()
{
    std::unique_ptr<gui::MainWindow> window = openWindow();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    // Some control inside the main window must hold focus as soon as the window becomes active.
    QVERIFY(window->isAncestorOf(focused));
    // The style draws focus only for a window that has seen a keyboard focus change.
    QVERIFY(window->testAttribute(Qt::WA_KeyboardFocusChange));
}

// Three dialogs are checked: the title prompt reached through runReport().askTitle(), and the
// standard question and warning message boxes.
void WindowDesktopTest::frenchStandardButtons_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("title box") << "input" << QStringList{"Annuler", "OK"};
    QTest::newRow("question") << "question" << QStringList{"&Non", "&Oui"};
    QTest::newRow("warning") << "warning" << QStringList{"OK"};
}

void WindowDesktopTest::frenchStandardButtons()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, buttons);
    std::unique_ptr<gui::MainWindow> window = openWindow();
    QStringList shown;
    CatchShow catcher;
    // Only buttons whose parent is a QDialogButtonBox are collected. The box is rejected from
    // inside the callback, so the modal call returns and the test goes on.
    catcher.setCallback<QDialog>([&shown](QDialog* box) {
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (qobject_cast<QDialogButtonBox*>(button->parentWidget()))
                shown.push_back(button->text());
        }
        box->reject();
    });
    // Each branch opens a modal dialog; the catcher closes it as soon as it is shown.
    if (dialog == QLatin1String("input"))
        window->runReport().askTitle();
    else if (dialog == QLatin1String("question"))
        QMessageBox::question(window.get(), window->windowTitle(), QStringLiteral("?"));
    else
        QMessageBox::warning(window.get(), window->windowTitle(), QStringLiteral("!"));
    // Exactly one dialog must have been shown.
    QCOMPARE(catcher.count(), 1);
    // Sorted, so the check depends only on which texts appear and not on the order in which the
    // button box lays them out.
    shown.sort();
    QCOMPARE(shown, buttons);
}

void WindowDesktopTest::placement_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected"); // the frame's top-left and the client size

    // These are the client size and frame margins that every row except the last places.
    const QSize client(714, 588);
    // Left, top, right and bottom frame margins: the outer size is 714+4+4=722 by 588+30+4=622.
    const QMargins frame(4, 30, 4, 4);
    // (1920−722)/2=599 and (1080−622)/2=229: the expected point is centred on the full screen
    // height of 1080, not on the available 1050, and still fits inside the available area.
    QTest::newRow("fits: centred, halves truncated")
        << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1050) << frame << QRect(QPoint(599, 229), client);
    // Centred on the second screen's own rectangle: 1920+(1280−722)/2=2199 and (1024−622)/2=201.
    QTest::newRow("second screen: centred on it")
        << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1024) << frame << QRect(QPoint(2199, 201), client);
    // Only 600 pixels are available below the panel, so the client height shrinks to 600−34=566
    // and the top moves to the panel's edge at y=40; x is (1024−722)/2=151.
    QTest::newRow("panel at the top: moved below it")
        << QRect(0, 0, 1024, 640) << QRect(0, 40, 1024, 600) << frame << QRect(QPoint(151, 40), QSize(714, 566));
    // 1280 x 1024 at scale 2 is 640 x 512 for the window; the form scrolls inside.
    QTest::newRow("1280x1024 at scale 2")
        << QRect(0, 0, 640, 512) << QRect(0, 0, 640, 512) << frame << QRect(QPoint(0, 0), QSize(632, 478));
    // The client shrinks to 640−8=632 by 488−34=454 so that the frame fills the available area
    // exactly.
    QTest::newRow("1280x1024 at scale 2, bottom panel")
        << QRect(0, 0, 640, 512) << QRect(0, 0, 640, 488) << frame << QRect(QPoint(0, 0), QSize(632, 454));
    // With no frame margins, a client the size of the screen is placed at the origin with its size
    // unchanged.
    QTest::newRow("no frame known, just fits")
        << QRect(0, 0, 714, 588) << QRect(0, 0, 714, 588) << QMargins() << QRect(QPoint(0, 0), client);
}

void WindowDesktopTest::placement()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    // The placement is computed from the rectangles alone, with no window or screen involved.
    const gui::WindowPlacement placed = gui::placeWindow(screen, available, QSize(714, 588), frame);
    QCOMPARE(QRect(placed.frameTopLeft, placed.clientSize), expected);
    // The outer rectangle is rebuilt from the placement and the margins, for a check that holds in
    // every row.
    const QRect outer(placed.frameTopLeft, placed.clientSize.grownBy(frame));
    // Every row must keep the whole frame inside the available area, not only the expected values.
    QVERIFY(available.contains(outer));
}

void WindowDesktopTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // on the standard output (status 0) or error

    // With --help the program exits 0, and the text is read from standard output.
    QTest::newRow("console help") << QStringList{"--help"} << 0 << "Usage : varnook --photos";
    // "-platform offscreen" is consumed as a Qt option, and the bare "--photos" that is left over
    // is refused with status 2.
    QTest::newRow("console, Qt option left to it")
        << QStringList{"-platform", "offscreen", "--photos"} << 2 << "varnook : ";
    // After Qt's options are removed, at most one folder argument is accepted.
    QTest::newRow("two folders") << QStringList{"-platform", "offscreen", "a", "b"} << 2
                                 << "varnook : un seul dossier de photos peut être donné";
    // A single-dash option that Qt does not know is reported with its name inside French quotation
    // marks.
    QTest::newRow("unknown option") << QStringList{"-platform", "offscreen", "-inconnue"} << 2
                                    << "varnook : option inconnue « -inconnue »";
}

// Runs the built program: the console run takes "--" options; Qt's options go to Qt and
// what is left must be one folder.
void WindowDesktopTest::commandLine()
{
    // Each row gives the arguments, the expected exit status and a fragment of the expected text.
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    const fixtures::ProcessResult result = fixtures::runProgram(fixtures::builtProgram("varnook"), args);
    // A signal of 0 means the program exited normally instead of being killed by a signal.
    QCOMPARE(result.signal, 0);
    QCOMPARE(result.status, status);
    // Successful runs are checked on standard output and failed runs on standard error.
    const std::string& text = status == 0 ? result.out : result.err;
    QVERIFY2(q(text).contains(says), text.c_str());
}

void WindowDesktopTest::windowCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The second row passes several of Qt's own options and a folder, all of which must be
    // accepted without an error.
    QTest::newRow("platform") << QStringList{"-platform", "offscreen"};
    QTest::newRow("platform, style, reverse, geometry, folder") << QStringList{
        "-platform", "offscreen", "-style", "fusion", "-reverse", "-qwindowgeometry", "300x200+10+10", "DOSSIER"};
}

// Without a display, the window starts only because Qt took "-platform offscreen"; it runs
// until ended.
void WindowDesktopTest::windowCommandLine()
{
    QFETCH(QStringList, arguments);
    fs::create_directory(dir_->file("photos"));
    // "DOSSIER" stands in the row for a real folder, which is created just before.
    arguments.replaceInStrings(QStringLiteral("DOSSIER"), q(dir_->file("photos")));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables removed, only the command line's "-platform offscreen" can give the
    // program a platform.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(q(fixtures::builtProgram("varnook")), arguments);
    QVERIFY(program.waitForStarted());
    // The program must still be running after 2000 ms; if it has exited, its error output becomes
    // the failure message.
    QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
    // The program is ended from outside, because a window left on its own keeps running.
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    // "varnook :" is the prefix of the program's own error messages, so none of them may have been
    // printed.
    QVERIFY(!program.readAllStandardError().contains("varnook :"));
}

void WindowDesktopTest::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("a folder") << QStringList{"DOSSIER"};
    // Asking explicitly for the X platform, or for a display number where no server runs, must end
    // in the same French message and not in a crash.
    QTest::newRow("X asked for") << QStringList{"-platform", "xcb"};
    QTest::newRow("a display that is not there") << QStringList{"-display", ":987"};
}

// Without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM: a French message, status 2, and no
// abort (Qt's own way out ends with SIGABRT and a core).
void WindowDesktopTest::noDisplay()
{
    QFETCH(QStringList, arguments);
    // All three variables are removed only for this test and put back when it ends, as each object
    // is destroyed.
    const WithoutVariable display("DISPLAY");
    const WithoutVariable wayland("WAYLAND_DISPLAY");
    const WithoutVariable platform("QT_QPA_PLATFORM");
    std::vector<std::string> args;
    // "DOSSIER" is replaced by the test's temporary tree, so the folder argument names a real
    // folder.
    for (const QString& argument : arguments)
        args.push_back(argument == QLatin1String("DOSSIER") ? dir_->path() : argument.toStdString());
    const fixtures::ProcessResult result = fixtures::runProgram(fixtures::builtProgram("varnook"), args);
    QCOMPARE(result.signal, 0);
    QCOMPARE(result.status, 2);
    QVERIFY2(q(result.err).contains(QStringLiteral("varnook : aucun affichage graphique n'est disponible")),
             result.err.c_str());
    // The message must also point to "varnook --help".
    QVERIFY2(result.err.find("varnook --help") != std::string::npos, result.err.c_str());
}

void WindowDesktopTest::incompleteMessage_data()
{
    // Each problem line is "<reason> : <n>", so a line can be matched by its reason.
    QTest::addColumn<QString>("reason"); // each problem line: "<reason> : <n>"
    QTest::addColumn<int>("problems");
    QTest::addColumn<int>("named");
    QTest::addColumn<QString>("last"); // the message's last line
    QTest::addColumn<QString>("head");
    // One problem: the single named line is also the message's last line.
    QTest::newRow("one") << "image manquante" << 1 << 1 << "image manquante : 1"
                         << "1 photo en échec sur 20";
    QTest::newRow("five, all named") << "image manquante" << 5 << 5 << "image manquante : 5"
                                     << "5 photos en échec sur 20";
    // At most five problems are named; the remaining three are summed up in the last line.
    QTest::newRow("eight: five named, three counted") << "image manquante" << 8 << 5 << "… et 3 autre(s)."
                                                      << "8 photos en échec sur 20";
    // Words a person does not know get what to do after the list.
    const QString hint = QStringLiteral("CMJN (CMYK) et YCCK sont des couleurs d'imprimerie, que les pages Web ne "
                                        "montrent pas : ouvrez ces photos dans un logiciel de retouche, "
                                        "enregistrez-les en RVB (sRGB), puis relancez la réalisation.");
    // For the colour-space reasons, the message's last line is the advice in "hint" instead of a
    // problem line.
    QTest::newRow("YCCK: what to do") << "espace de couleurs YCCK non pris en charge" << 1 << 1 << hint
                                      << "1 photo en échec sur 20";
    QTest::newRow("CMYK: what to do") << "espace de couleurs CMJN (CMYK) non pris en charge" << 2 << 2 << hint
                                      << "2 photos en échec sur 20";
}

void WindowDesktopTest::incompleteMessage()
{
    QFETCH(QString, reason);
    QFETCH(int, problems);
    QFETCH(int, named);
    QFETCH(QString, last);
    QFETCH(QString, head);
    // Only the fields the message reads are filled in.
    generator::RunOutcome outcome;
    outcome.ending = generator::RunOutcome::Ending::incomplete;
    // Set to 40 while the total passed to incompleteMessage is 20; every head reads "sur 20", so
    // the total comes from the argument.
    outcome.checkedPictures = 40;
    // Numbered from 1, so the last named line in the five-problem row ends in ": 5".
    for (int i = 1; i <= problems; ++i)
        outcome.problems.push_back(reason.toStdString() + " : " + std::to_string(i));
    // The third argument is the number of failed photos, which appears in the head; the row's
    // problem count is passed as that number.
    const QStringList lines = gui::incompleteMessage(outcome, 20, problems).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("L'album est incomplet : %1.").arg(head));
    // The number of lines that contain the reason is the number of problems named.
    QCOMPARE(lines.filter(reason).size(), named);
    QCOMPARE(lines.last(), last);
}

void WindowDesktopTest::failedPhotosCounted_data()
{
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<int>("photos");
    QTest::addColumn<QString>("text");
    // The run's photos: "a.jpg", "ba.jpg", "Vue du lac.jpeg", adjusted to capitals.
    QTest::newRow("one line a photo") << QStringList{"a.jpg : fichier JPEG illisible",
                                                     "Vue du lac.jpeg : fichier tronqué"}
                                      << 2 << "2 photos en échec";
    // One resize job and the two missing pictures it leaves behind all name the same photo, once
    // as ba.jpg and twice as BA.JPG, and they count as one photo.
    QTest::newRow("a job and its missing pictures: one photo")
        << QStringList{"échec de la réduction (statut 1) : /p/brunsk 160 \"/photos/ba.jpg\" \"/web/mini/BA.JPG\"",
                       "image manquante : /web/mini/BA.JPG", "image manquante : /web/jpeg/BA.JPG"}
        << 1 << "1 photo en échec";
    // "BA.JPG" contains "A.JPG", yet only ba.jpg counts: a name that occurs inside a longer file
    // name does not count as that photo.
    QTest::newRow("a name inside another is not named")
        << QStringList{"image manquante : /web/jpeg/BA.JPG"} << 1 << "1 photo en échec";
    // When no line names a photo, the failure text counts the problem lines instead.
    QTest::newRow("no photo named: the problems are counted")
        << QStringList{"image manquante : /web/back.gif"} << 0 << "1 problème";
}

void WindowDesktopTest::failedPhotosCounted()
{
    QFETCH(QStringList, problems);
    QFETCH(int, photos);
    QFETCH(QString, text);
    generator::AlbumSettings settings;
    // Three photo names. With the upper-case settings below, output names such as BA.JPG must
    // still be matched to ba.jpg.
    settings.photoFiles = {"a.jpg", "ba.jpg", "Vue du lac.jpeg"};
    settings.upperCaseName = true;
    settings.upperCaseExtension = true;
    std::vector<std::string> lines;
    for (const QString& problem : problems)
        lines.push_back(problem.toStdString());
    // Counts the distinct photos named by the lines: 2, 1, 1 and 0 for the four rows.
    const int failed = gui::failedPhotoCount(lines, settings);
    QCOMPARE(failed, photos);
    // Shows a photo count when it is above zero and otherwise the number of lines, for example "1
    // problème".
    QCOMPARE(gui::failureText(failed, int(lines.size())), text);
}

QTEST_MAIN(WindowDesktopTest)
#include "window_desktop_test.moc"
