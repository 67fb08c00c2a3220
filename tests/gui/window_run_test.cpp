// Runs started from the window's start button: the album they make, and the window during
// and after them.
#include "tests/support/resizer_arguments.h"
#include "window_test_support.h"

#include "gui/desktop_start.h"
#include "gui/folder_lists.h"
#include "gui/main_window.h"

#include "generator/jobs/process_launcher.h"
#include "generator/run/generation_run.h"
#include "generator/run/run_machinery.h"
#include "generator/web/picture_record.h"
#include "generator/web/web_folder_lock.h"

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <cerrno>

using namespace window_tests;

namespace {

namespace fs = std::filesystem;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Records each launch instead of starting a process and leaves a small picture where the
// job would, so the run ends complete; the test may act at a launch.
class RecordingLauncher : public generator::ProcessLauncher {
public:
    std::vector<generator::LaunchRequest> launches;
    std::function<void(const generator::LaunchRequest&)> onLaunch;

    void launch(const generator::LaunchRequest& request) override
    {
        launches.push_back(request);
        for (const std::string& picture : fixtures::resizerOutputs(request.arguments))
            std::ofstream(picture, std::ios::binary) << "picture";
        if (onLaunch)
            onLaunch(request);
    }
};

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under folder, by its path relative to it.
std::map<std::string, fs::path> filesUnder(const fs::path& folder)
{
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.emplace(fs::relative(entry.path(), folder).string(), entry.path());
    }
    return files;
}

// Every path under folder, files and folders, in the order the walk meets them.
std::vector<std::string> pathsUnder(const fs::path& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.push_back(entry.path().string());
    return paths;
}

// A user clicking a control, delivered whenever the window's event loop next turns.
void clickLater(QWidget* widget, int delayMs = 0)
{
    QTimer::singleShot(delayMs, widget, [widget] { QTest::mouseClick(widget, Qt::LeftButton); });
}

} // namespace

class WindowRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runMatchesTheHeadlessRun_data();
    void runMatchesTheHeadlessRun();
    void windowAnswersDuringARun();
    void controlsHeldDuringARun();
    void closingAsksDuringARun_data();
    void closingAsksDuringARun();
    void closingStopsRealJobs();
    void stoppedAndReadyForAnother_data();
    void stoppedAndReadyForAnother();
    void failedRunIsReported();
    void photosEqualButForCaseAreRefusedInAMessageBox();
    void incompleteAlbumIsReported();
    void waitsWhileAnotherAlbumIsMadeInItsFolder();
    void albumGoesToAFolderOfItsOwn();
    void folderOfOtherFilesIsAskedFor_data();
    void folderOfOtherFilesIsAskedFor();
    void progressInPhotos();
    void timeLeft_data();
    void timeLeft();
    void cancelledTitleWritesNothing_data();
    void cancelledTitleWritesNothing();

private:
    // A window on the fixture's photo and web folders.
    std::unique_ptr<gui::MainWindow> openWindow(gui::MainWindowOptions options)
    {
        auto window = std::make_unique<gui::MainWindow>(std::move(options));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("window not shown");
        control<gui::FolderList>(window.get(), QStringLiteral("Dir1"))->openFolder(q(photos_));
        control<gui::FolderList>(window.get(), QStringLiteral("Dir2"))->openFolder(q(web_));
        return window;
    }
    void addPhotos(int count)
    {
        for (int i = 1; i <= count; ++i) {
            fixtures::writeFile(photos_ + "/Photo" + std::to_string(i) + ".jpg",
                                fixtures::makeJpeg({.width = 40 + 8 * i, .height = 30}));
        }
    }
    // Answers the title box with title, after checking the window's busy state.
    void answerTitle(CatchShow& catcher, gui::MainWindow* window, const QString& title, bool& busySeen)
    {
        catcher.setCallback<QInputDialog>([window, title, &busySeen](QInputDialog* box) {
            busySeen = true;
            for (const char* name : {"Command1", "Command5", "Dir1", "Text5"})
                busySeen = busySeen && !control(window, QString::fromLatin1(name))->isEnabled();
            for (const char* name : {"Shape1", "Shape2"})
                busySeen = busySeen && control(window, QString::fromLatin1(name))->isVisible();
            busySeen = busySeen && box->windowTitle() == QStringLiteral("générateur album photo")
                && box->labelText() == QStringLiteral("quel titre voulez vous donner à la production")
                && box->textValue() == QStringLiteral("mes vacances 2001");
            box->setTextValue(title);
            box->accept();
        });
    }
    QString status(const gui::MainWindow* window) const
    {
        return control<QLabel>(window, QStringLiteral("Label1"))->text();
    }

    std::unique_ptr<fixtures::TempDir> dir_;
    std::string photos_;
    std::string web_;
};

void WindowRunTest::initTestCase()
{
    QVERIFY(gui::installFrenchTranslations(*qApp));
}

void WindowRunTest::init()
{
    dir_ = std::make_unique<fixtures::TempDir>();
    photos_ = dir_->file("photos");
    web_ = dir_->file("album");
    fs::create_directory(photos_);
    fs::create_directory(web_);
}

void WindowRunTest::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir_.reset();
}

void WindowRunTest::runMatchesTheHeadlessRun_data()
{
    QTest::addColumn<QStringList>("clicks");      // controls clicked before the start button
    QTest::addColumn<QString>("perFrame");        // typed into Text5
    QTest::addColumn<QString>("frameCountShown"); // Text5 once the run has clamped it
    QTest::addColumn<QStringList>("options");     // the same choices given to the headless run
    QTest::addColumn<QString>("ending");          // the status once every picture is checked; %1 the album
    QTest::addColumn<int>("pictures");            // the pictures checked, told in the status's details

    // Three photos: two pictures each, three for both formats, and the background picture.
    QTest::newRow("frames, picture") << QStringList{} << "16"
                                     << "16" << QStringList{"--format", "frames"}
                                     << "album terminé : 3 photos vérifiées ; il est dans « %1 »" << 7;
    QTest::newRow("no frames, colour, links")
        << QStringList{"Option1(1)", "Option2(6)", "Check1", "Check3", "Check5"} << ""
        << "8" << QStringList{"--format",       "noframes",
                              "--background",   "colour",
                              "--colour",       "FF8000",
                              "--index-link",   "--lower-name",
                              "--original-url", "ftp://ftp.varnook.example/repertoire1/"}
        << "album terminé : 3 photos vérifiées ; il est dans « %1 »" << 6;
    QTest::newRow("both, one frame, sound")
        << QStringList{"Option1(2)", "Check7", "Option3(1)", "Check2", "Check4", "Check6", "Option2(9)", "Option2(5)"}
        << "2.5"
        << "4"
        << QStringList{"--format",
                       "both",
                       "--one-frame",
                       "--per-frame",
                       "2.5",
                       "--sound",
                       "mp3",
                       "--colour",
                       "FFC0C0",
                       "--no-author-links",
                       "--lower-ext",
                       "--highres-url",
                       "ftp://ftp.varnook.example/repertoire2/"}
        << "album terminé : 3 photos vérifiées ; il est dans « %1 »" << 10;
}

void WindowRunTest::runMatchesTheHeadlessRun()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, perFrame);
    QFETCH(QString, frameCountShown);
    QFETCH(QStringList, options);
    QFETCH(QString, ending);
    QFETCH(int, pictures);

    fixtures::writeFile(photos_ + "/IMG_01.jpg", fixtures::makeJpeg({.width = 64, .height = 48}));
    fixtures::writeFile(photos_ + "/Vue du lac.JPG", fixtures::makeJpeg({.width = 30, .height = 50}));
    fixtures::writeFile(photos_ + "/été.jpg", fixtures::makeJpeg({.width = 20, .height = 20, .grey = true}));
    const QString title = QStringLiteral("Été à Noël");

    // The headless run first: it waits for its resizers before it returns.
    const std::string headlessWeb = dir_->file("headless");
    std::vector<std::string> arguments = {"--photos", photos_, "--web", headlessWeb, "--title", title.toStdString()};
    for (const QString& option : options)
        arguments.push_back(option.toStdString());
    const fixtures::ProcessResult headless = fixtures::runProgram(fixtures::builtProgram("varnook"), arguments);
    QVERIFY2(headless.status == 0, headless.err.c_str());

    std::unique_ptr<gui::MainWindow> window = openWindow(testOptions());
    for (const QString& name : clicks)
        QTest::mouseClick(control(window.get(), name), Qt::LeftButton);
    if (!perFrame.isEmpty())
        control<QLineEdit>(window.get(), QStringLiteral("Text5"))->setText(perFrame);
    CatchShow catcher;
    bool busySeen = false;
    answerTitle(catcher, window.get(), title, busySeen);

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(catcher.count(), 1);
    QVERIFY2(busySeen, "the run did not show the busy state while asking the title");
    for (const char* name : {"Command1", "Command5", "Dir1", "Text5"})
        QVERIFY(control(window.get(), QString::fromLatin1(name))->isEnabled());
    for (const char* name : {"Shape1", "Shape2"})
        QVERIFY(!control(window.get(), QString::fromLatin1(name))->isVisible());
    QCOMPARE(status(window.get()), ending.arg(q(web_)));
    const QString details = control(window.get(), QStringLiteral("Label1"))->toolTip();
    QVERIFY2(details.contains(QStringLiteral("%1 images vérifiées").arg(pictures)), qPrintable(details));
    // In a colour that does not read as an error, with the button that opens the album.
    QCOMPARE(control(window.get(), QStringLiteral("Label1"))->palette().color(QPalette::WindowText), QColor(0x005000));
    QVERIFY(control(window.get(), QStringLiteral("Command6"))->isVisible());
    QCOMPARE(control<QLineEdit>(window.get(), QStringLiteral("Text5"))->text(), frameCountShown);

    // The run waited for its resizers: the album is whole when the button comes back.
    const auto expected = filesUnder(headlessWeb);
    const auto made = filesUnder(web_);
    QCOMPARE(made.size(), expected.size());
    for (const auto& [name, path] : expected) {
        QVERIFY2(made.count(name), name.c_str());
        if (name == generator::kPictureRecordFile)
            continue; // notes the times its pictures were written
        QVERIFY2(readAll(made.at(name)) == readAll(path), name.c_str());
    }
}

void WindowRunTest::windowAnswersDuringARun()
{
    addPhotos(4);
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    QWidget* check5 = control(window.get(), QStringLiteral("Check5"));
    QWidget* check3 = control(window.get(), QStringLiteral("Check3"));
    QTest::mouseClick(control(window.get(), QStringLiteral("Option1(1)")), Qt::LeftButton); // no frames

    // While the second photo's pictures are being made, the user ticks the original's link,
    // and tries to clear the capital names, which only a new run may change: the box is
    // held, the photos that follow are linked from pages written under their capital names.
    launcher.onLaunch = [&](const generator::LaunchRequest& request) {
        if (request.arguments.at(2).find("PHOTO2.JPG") != std::string::npos) {
            clickLater(check5, 0);
            clickLater(check3, 0);
            QTest::qWait(50); // the job takes a while; the window answers meanwhile
        }
    };
    CatchShow catcher;
    bool busySeen = false;
    answerTitle(catcher, window.get(), QStringLiteral("titre"), busySeen);

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);

    QVERIFY(busySeen);
    QVERIFY(static_cast<QAbstractButton*>(check3)->isChecked());
    QCOMPARE(launcher.launches.size(), std::size_t(4)); // one job a photo
    const std::string thumbnails = readAll(web_ + "/page01.html");
    for (int photo = 1; photo <= 4; ++photo) {
        const std::string link = "PHOTO" + std::to_string(photo) + ".JPG\">Originale (FTP)";
        QCOMPARE(thumbnails.find(link) != std::string::npos, photo > 2);
        QVERIFY(!readAll(web_ + "/jpeg/PHOTO" + std::to_string(photo) + ".html").empty());
    }
}

// Everything the run read at its start is held until it ends: a click in a folder list, on
// a format or on the name case changes nothing, and the ending names the folder written.
void WindowRunTest::controlsHeldDuringARun()
{
    addPhotos(2);
    const std::string other = dir_->file("autres");
    fs::create_directory(other);
    fixtures::writeFile(other + "/autre.jpg", fixtures::makeJpeg({}));
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    options.drives = {QStringLiteral("/"), q(other)};
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    auto* dir1 = control<gui::FolderList>(window.get(), QStringLiteral("Dir1"));
    auto* dir2 = control<gui::FolderList>(window.get(), QStringLiteral("Dir2"));
    QWidget* command5 = control(window.get(), QStringLiteral("Command5"));
    const char* const held[] = {"Command5", "Command1",   "Dir1",       "Dir2",       "Drive1",
                                "Drive2",   "Option1(0)", "Option1(1)", "Option1(2)", "Option1(3)",
                                "Check7",   "Check8",     "Text5",      "Check3",     "Check4"};
    const char* const live[] = {"Check1", "Check2", "Check5", "Check6", "Option2(0)", "Option3(0)", "Command4"};
    QStringList wrong;
    launcher.onLaunch = [&](const generator::LaunchRequest&) {
        if (launcher.launches.size() != 1)
            return;
        for (const char* name : held) {
            if (control(window.get(), QString::fromLatin1(name))->isEnabled())
                wrong << QStringLiteral("enabled: ") + QString::fromLatin1(name);
        }
        for (const char* name : live) {
            if (!control(window.get(), QString::fromLatin1(name))->isEnabled())
                wrong << QStringLiteral("disabled: ") + QString::fromLatin1(name);
        }
        // The person clicks the web list's parent folder and another format meanwhile.
        QTreeWidgetItem* parent = dir2->entryFor(q(dir_->path()));
        QTest::mouseClick(dir2->viewport(), Qt::LeftButton, {}, dir2->visualItemRect(parent).center());
        QTest::mouseClick(control(window.get(), QStringLiteral("Option1(1)")), Qt::LeftButton);
    };
    CatchShow catcher;
    bool busySeen = false;
    answerTitle(catcher, window.get(), QStringLiteral("titre"), busySeen);

    QTest::mouseClick(command5, Qt::LeftButton);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    QCOMPARE(launcher.launches.size(), std::size_t(2)); // one job a photo
    QCOMPARE(window->webFolder(), q(web_) + "/");
    QCOMPARE(dir2->folder(), q(web_));
    QCOMPARE(window->pageFormat(), 0);
    QCOMPARE(status(window.get()),
             QStringLiteral("album terminé : 2 photos vérifiées ; il est dans « %1 »").arg(q(web_)));
    for (const char* name : held)
        QVERIFY2(control(window.get(), QString::fromLatin1(name))->isEnabled(), name);
    QCOMPARE(dir1->folder(), q(photos_));
}

void WindowRunTest::closingAsksDuringARun_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("yes: the run stops, the window closes") << true;
    QTest::newRow("no: the run goes on, the window stays") << false;
}

void WindowRunTest::closingAsksDuringARun()
{
    QFETCH(bool, stop);
    addPhotos(4);
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    launcher.onLaunch = [&](const generator::LaunchRequest&) {
        if (launcher.launches.size() == 2)
            QTimer::singleShot(0, window.get(), [&] { window->close(); });
    };
    CatchShow titleCatcher;
    bool busySeen = false;
    answerTitle(titleCatcher, window.get(), QStringLiteral("titre"), busySeen);
    QString question;
    QStringList buttons;
    CatchShow questionCatcher;
    questionCatcher.setCallback<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons.push_back(button->text());
        box->button(stop ? QMessageBox::Yes : QMessageBox::No)->click();
    });

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(questionCatcher.count(), 1);
    QVERIFY2(question.startsWith(QStringLiteral("Une réalisation est en cours. Voulez-vous l'arrêter")),
             qPrintable(question));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui")}));
    QVERIFY(!window->isRunning());
    QVERIFY(control(window.get(), QStringLiteral("Command5"))->isEnabled());
    if (stop) {
        QVERIFY(!window->isVisible());
        QCOMPARE(launcher.launches.size(), std::size_t(2));
        QVERIFY(status(window.get()).startsWith(QString::fromUtf8(generator::kRunStoppedStatus)));
    } else {
        QVERIFY(window->isVisible());
        QCOMPARE(launcher.launches.size(), std::size_t(4)); // one job a photo
        QCOMPARE(status(window.get()),
                 QStringLiteral("album terminé : 4 photos vérifiées ; il est dans « %1 »").arg(q(web_)));
    }
}

// Real resizer jobs, stopped from the close question: none outlives the run, and every
// picture and page left is whole.
void WindowRunTest::closingStopsRealJobs()
{
    for (int i = 1; i <= 12; ++i) {
        fixtures::writeFile(photos_ + "/Grande" + std::to_string(i) + ".jpg",
                            fixtures::makeJpeg({.width = 1600, .height = 1200}));
    }
    std::unique_ptr<gui::MainWindow> window = openWindow(testOptions());
    CatchShow titleCatcher;
    bool busySeen = false;
    answerTitle(titleCatcher, window.get(), QStringLiteral("titre"), busySeen);
    CatchShow questionCatcher;
    questionCatcher.setCallback<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    // Once the first pictures are there, the user closes the window.
    QTimer closer;
    connect(&closer, &QTimer::timeout, window.get(), [&] {
        std::error_code error;
        if (fs::exists(web_ + "/jpeg/GRANDE1.JPG", error)) {
            closer.stop();
            window->close();
        }
    });
    closer.start(10);

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(questionCatcher.count(), 1);
    QVERIFY(!window->isVisible());
    QVERIFY(status(window.get()).startsWith(QString::fromUtf8(generator::kRunStoppedStatus)));
    // The run waited for its jobs: no child of this process is left.
    QVERIFY(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
    int pictures = 0;
    for (const auto& [name, path] : filesUnder(web_)) {
        if (name == generator::kPictureRecordFile || name == generator::kWebFolderLockFile)
            continue;
        QVERIFY2(fs::path(name).filename().string().front() != '.', ("temporary file left: " + name).c_str());
        const std::string content = readAll(path);
        QVERIFY2(!content.empty(), name.c_str());
        if (path.extension() == ".JPG") {
            ++pictures;
            QVERIFY2(content.size() > 4 && content.substr(0, 2) == "\xFF\xD8"
                         && content.substr(content.size() - 2) == "\xFF\xD9",
                     ("picture not whole: " + name).c_str());
        } else if (path.extension() == ".html") {
            QVERIFY2(content.find("</html>") != std::string::npos || content.find("</HTML>") != std::string::npos,
                     ("page not whole: " + name).c_str());
        }
    }
    // How many pictures were made before the stop depends on the machine's processors.
    QVERIFY(pictures > 0);
}

void WindowRunTest::stoppedAndReadyForAnother_data()
{
    QTest::addColumn<bool>("escape"); // else the button
    QTest::newRow("Arrêter") << false;
    QTest::newRow("Escape") << true;
}

// Real resizer jobs, stopped from the window while it stays open: the jobs end, the status
// says the album is incomplete, and the window makes the whole album at the next click.
void WindowRunTest::stoppedAndReadyForAnother()
{
    QFETCH(bool, escape);
    for (int i = 1; i <= 8; ++i) {
        fixtures::writeFile(photos_ + "/Grande" + std::to_string(i) + ".jpg",
                            fixtures::makeJpeg({.width = 1600, .height = 1200}));
    }
    std::unique_ptr<gui::MainWindow> window = openWindow(testOptions());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* start = control<QPushButton>(window.get(), QStringLiteral("Command5"));
    auto* stop = control<QPushButton>(window.get(), QStringLiteral("Command7"));
    QVERIFY(!stop->isVisible());
    CatchShow titleCatcher;
    bool busySeen = false;
    answerTitle(titleCatcher, window.get(), QStringLiteral("titre"), busySeen);
    bool stopShown = false;
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, window.get(), [&] {
        std::error_code error;
        if (!fs::exists(web_ + "/jpeg/GRANDE1.JPG", error))
            return;
        stopper.stop();
        stopShown = stop->isVisible() && stop->isEnabled() && !start->isVisible();
        if (escape) {
            // The title box has just closed: the window is the active one again, as for a person.
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::keyClick(window.get(), Qt::Key_Escape);
        } else
            QTest::mouseClick(stop, Qt::LeftButton);
    });
    stopper.start(10);

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(stopShown);
    QVERIFY(!window->isRunning());
    QVERIFY(window->isVisible());
    QVERIFY2(
        status(window.get())
            .startsWith(QString::fromUtf8(generator::kRunStoppedStatus) + QStringLiteral(" : l'album est incomplet")),
        qPrintable(status(window.get())));
    QVERIFY(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
    QVERIFY(!fs::exists(web_ + "/jpeg/GRANDE8.JPG"));
    QVERIFY(start->isVisible() && start->isEnabled());
    QVERIFY(!stop->isVisible());

    // Ready for another run, which finishes the album.
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(titleCatcher.count(), 2);
    QVERIFY2(status(window.get()).startsWith(QStringLiteral("album terminé : 8 photos vérifiées")),
             qPrintable(status(window.get())));
}

void WindowRunTest::failedRunIsReported()
{
    // Photos read from the album's own "jpeg" folder would be overwritten: the run refuses.
    const std::string inside = web_ + "/jpeg";
    fs::create_directory(inside);
    fixtures::writeFile(inside + "/a.jpg", fixtures::makeJpeg({}));
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    control<gui::FolderList>(window.get(), QStringLiteral("Dir1"))->openFolder(q(inside));

    CatchShow titleCatcher;
    bool busySeen = false;
    answerTitle(titleCatcher, window.get(), QStringLiteral("titre"), busySeen);
    QString shown;
    CatchShow errorCatcher;
    errorCatcher.setCallback<QMessageBox>([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(errorCatcher.count(), 1);
    QVERIFY(status(window.get()).startsWith(QStringLiteral("le dossier des photos")));
    QCOMPARE(shown, status(window.get()));
    QVERIFY(launcher.launches.empty());
    for (const char* name : {"Command1", "Command5", "Dir1", "Text5"})
        QVERIFY(control(window.get(), QString::fromLatin1(name))->isEnabled());
    QVERIFY(!control(window.get(), QStringLiteral("Shape1"))->isVisible());
}

// Another run (another window, the console) holds the web folder: the status line says
// so, and the run goes on once the other one is done.
void WindowRunTest::waitsWhileAnotherAlbumIsMadeInItsFolder()
{
    addPhotos(2);
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    generator::WebFolderLock other;
    other.acquire(web_ + "/", window->runReport());

    bool waitShown = false;
    bool launchedWhileHeld = false;
    launcher.onLaunch = [&](const generator::LaunchRequest&) { launchedWhileHeld = launchedWhileHeld || other.held(); };
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, window.get(), [&] {
        if (status(window.get()) == QString::fromUtf8(generator::kWebFolderBusyStatus)) {
            waitShown = true;
            watcher.stop();
            QTimer::singleShot(200, window.get(), [&] { other.release(); });
        }
    });
    watcher.start(10);
    CatchShow catcher;
    bool busySeen = false;
    answerTitle(catcher, window.get(), QStringLiteral("titre"), busySeen);

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QVERIFY(waitShown);
    QVERIFY(!launchedWhileHeld);
    QCOMPARE(launcher.launches.size(), std::size_t(2));
    QVERIFY(status(window.get()).startsWith(QStringLiteral("album terminé")));
}

// A photo brunsk cannot read, for any user (root reads a file of mode 000): a JPEG cut
// inside its header.
void WindowRunTest::incompleteAlbumIsReported()
{
    addPhotos(2);
    const std::vector<unsigned char> whole = fixtures::makeJpeg({.width = 64, .height = 48});
    fixtures::writeFile(photos_ + "/Abimee.jpg", std::vector<unsigned char>(whole.begin(), whole.begin() + 40));
    std::unique_ptr<gui::MainWindow> window = openWindow(testOptions());
    CatchShow titleCatcher;
    bool busySeen = false;
    answerTitle(titleCatcher, window.get(), QStringLiteral("titre"), busySeen);
    QString shown;
    QString details;
    CatchShow boxCatcher;
    // The user closes the window while the message is shown: the run is over, nothing is
    // asked.
    boxCatcher.setCallback<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        details = box->detailedText();
        window->close();
        box->accept();
    });

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(boxCatcher.count(), 1);
    QVERIFY(!window->isVisible());
    // One photo failed, however many lines its problems take: photos are counted, not jobs
    // or pictures.
    QVERIFY2(shown.startsWith(QStringLiteral("L'album est incomplet : 1 photo en échec sur 3.")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("ABIMEE.JPG")) || shown.contains(QStringLiteral("Abimee.jpg")),
             qPrintable(shown));
    QCOMPARE(status(window.get()),
             QStringLiteral("album incomplet : 1 photo en échec sur 3 ; il est dans « %1 »").arg(q(web_)));
    QVERIFY(!details.isEmpty());
    QVERIFY(control(window.get(), QStringLiteral("Command5"))->isEnabled());
}

void WindowRunTest::photosEqualButForCaseAreRefusedInAMessageBox()
{
    for (const char* name : {"B.jpg", "b.jpg", "vue.jpg"})
        fixtures::writeFile(photos_ + "/" + name, fixtures::makeJpeg({}));
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);

    // Refused before the title box would open.
    CatchShow titleCatcher;
    bool busySeen = false;
    answerTitle(titleCatcher, window.get(), QStringLiteral("titre"), busySeen);
    QString shown;
    CatchShow errorCatcher;
    errorCatcher.setCallback<QMessageBox>([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(errorCatcher.count(), 1);
    QCOMPARE(titleCatcher.count(), 0);
    QVERIFY2(shown.contains(QStringLiteral("« b.jpg » et « B.jpg » donneraient la même image « B.JPG »")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Renommez la photo « B.jpg »")), qPrintable(shown));
    QVERIFY(launcher.launches.empty());
    QVERIFY(fs::is_empty(web_));
    QVERIFY(control(window.get(), QStringLiteral("Command5"))->isEnabled());
}

void WindowRunTest::cancelledTitleWritesNothing_data()
{
    QTest::addColumn<bool>("escape");    // else the Annuler button
    QTest::addColumn<bool>("newFolder"); // the web folder chosen does not exist yet
    QTest::newRow("Annuler") << false << false;
    QTest::newRow("Escape") << true << false;
    QTest::newRow("Escape, web folder still to make") << true << true;
}

void WindowRunTest::cancelledTitleWritesNothing()
{
    QFETCH(bool, escape);
    QFETCH(bool, newFolder);
    addPhotos(2);
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    if (newFolder) {
        // A folder chosen, then removed behind the window's back: the run would make it.
        fs::create_directory(web_ + "/nouveau");
        control<gui::FolderList>(window.get(), QStringLiteral("Dir2"))->openFolder(q(web_ + "/nouveau"));
        fs::remove(web_ + "/nouveau");
    }
    const std::vector<std::string> before = pathsUnder(dir_->path());
    CatchShow catcher;
    catcher.setCallback<QInputDialog>([escape](QInputDialog* box) {
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget* start = control(window.get(), QStringLiteral("Command5"));
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(catcher.count(), 1);
    QVERIFY(!window->isRunning());
    QCOMPARE(status(window.get()), QString::fromUtf8(generator::kRunCancelledStatus));
    // The focus is back on the start button, not on whatever followed it while it was held
    // (Aide, which Return would open).
    QCOMPARE(window->focusWidget(), start);
    QVERIFY(launcher.launches.empty());
    const std::vector<std::string> after = pathsUnder(dir_->path());
    QCOMPARE(after, before);
    for (const char* name : {"Command1", "Command5", "Dir1", "Dir2", "Text5"})
        QVERIFY2(control(window.get(), QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(!control(window.get(), QStringLiteral("Shape1"))->isVisible());
}

// Started from the menu: the working folder is the home folder, full of the person's files,
// and no web folder is chosen. The album goes to a folder of its own under the Pictures
// folder, named after the photo folder; nothing lands in the working folder; the button
// opens the entry page with the desktop's opener.
void WindowRunTest::albumGoesToAFolderOfItsOwn()
{
    const std::string home = dir_->file("maison");
    fs::create_directories(home + "/Documents");
    fixtures::writeFile(home + "/notes.txt", {'x'});
    const std::string vacances = home + "/Images/vacances";
    fs::create_directories(vacances);
    for (const char* name : {"plage.jpeg", "Vue.JPEG", "port.jpg"})
        fixtures::writeFile(vacances + "/" + name, fixtures::makeJpeg({.width = 48, .height = 32}));
    WorkingFolder working(home);
    std::vector<QUrl> opened;
    gui::MainWindowOptions options = testOptions();
    options.picturesFolder = q(home + "/Images");
    options.photoFolder = q(vacances);
    options.openUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    auto window = std::make_unique<gui::MainWindow>(options);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString album = q(fs::canonical(home).string()) + QStringLiteral("/Images/Albums/vacances");
    QCOMPARE(control<QLabel>(window.get(), QStringLiteral("Label6"))->text(), album + QLatin1Char('/'));
    QCOMPARE(control<QLabel>(window.get(), QStringLiteral("Label13"))->text(), QStringLiteral("3 photos"));
    auto* open = control<QPushButton>(window.get(), QStringLiteral("Command6"));
    QVERIFY(!open->isVisible());
    CatchShow catcher;
    bool busySeen = false;
    answerTitle(catcher, window.get(), QStringLiteral("Vacances"), busySeen);

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(status(window.get()),
             QStringLiteral("album terminé : 3 photos vérifiées ; il est dans « %1 »").arg(album));
    QVERIFY(fs::exists(home + "/Images/Albums/vacances/index.html"));
    for (const char* picture : {"jpeg/PLAGE.JPEG", "minia/VUE.JPEG", "jpeg/PORT.JPG"})
        QVERIFY2(fs::file_size(home + "/Images/Albums/vacances/" + picture) > 0, picture);
    std::vector<std::string> homeEntries;
    for (const auto& entry : fs::directory_iterator(home))
        homeEntries.push_back(entry.path().filename().string());
    std::sort(homeEntries.begin(), homeEntries.end());
    QCOMPARE(homeEntries, (std::vector<std::string>{"Documents", "Images", "notes.txt"}));

    QVERIFY(open->isVisible());
    QVERIFY(opened.empty());
    open->setFocus();
    QTest::keyClick(open, Qt::Key_Return); // Return activates the focused button
    QCOMPARE(opened.size(), std::size_t(1));
    QCOMPARE(opened.front(), QUrl::fromLocalFile(album + QStringLiteral("/index.html")));
}

void WindowRunTest::folderOfOtherFilesIsAskedFor_data()
{
    QTest::addColumn<QString>("inside"); // what the chosen web folder holds
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("writeThere"); // the answer, when asked
    QTest::newRow("other files, the person declines") << "notes.txt" << true << false;
    QTest::newRow("other files, the person agrees") << "notes.txt" << true << true;
    QTest::newRow("an album of ours") << "album" << false << false;
    QTest::newRow("hidden files only") << ".directory" << false << false;
}

void WindowRunTest::folderOfOtherFilesIsAskedFor()
{
    QFETCH(QString, inside);
    QFETCH(bool, asked);
    QFETCH(bool, writeThere);
    addPhotos(1);
    if (inside == QLatin1String("album")) {
        fs::create_directory(web_ + "/jpeg");
        fixtures::writeFile(web_ + "/index.html", {'x'});
        fixtures::writeFile(web_ + "/framep.html", {'x'});
    } else {
        fixtures::writeFile(web_ + "/" + inside.toStdString(), {'x'});
    }
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    const std::vector<std::string> before = pathsUnder(dir_->path());
    QString question;
    CatchShow questionCatcher;
    questionCatcher.setCallback<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        box->button(writeThere ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    CatchShow titleCatcher;
    bool busySeen = false;
    answerTitle(titleCatcher, window.get(), QStringLiteral("titre"), busySeen);

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    QCOMPARE(questionCatcher.count(), asked ? 1 : 0);
    if (asked) {
        QVERIFY2(question.startsWith(QStringLiteral("Le dossier « %1 » contient déjà des fichiers").arg(q(web_))),
                 qPrintable(question));
    }
    const bool written = !asked || writeThere;
    QCOMPARE(titleCatcher.count(), written ? 1 : 0);
    QCOMPARE(fs::exists(web_ + "/jpeg/PHOTO1.JPG"), written);
    if (!written) {
        const std::vector<std::string> after = pathsUnder(dir_->path());
        QCOMPARE(after, before);
        QVERIFY(status(window.get()).startsWith(QStringLiteral("création annulée")));
        QVERIFY(control(window.get(), QStringLiteral("Command5"))->isEnabled());
    }
}

// The gauge's count follows the photos done, and once a few are done the status says how
// long the rest will take, before the run's own text.
void WindowRunTest::progressInPhotos()
{
    addPhotos(6);
    RecordingLauncher launcher;
    gui::MainWindowOptions options = testOptions();
    options.launcher = &launcher;
    std::unique_ptr<gui::MainWindow> window = openWindow(options);
    auto* count = control<QLabel>(window.get(), QStringLiteral("Label13"));
    QCOMPARE(count->text(), QStringLiteral("6 photos"));
    QStringList counts;
    QStringList statuses;
    // What a screen reader hears: the count's own text, and the gauge as a value.
    QAccessible::setActive(true);
    QStringList heard;
    QList<int> gaugeValues;
    launcher.onLaunch = [&](const generator::LaunchRequest&) {
        counts << count->text();
        statuses << status(window.get());
        heard << QAccessible::queryAccessibleInterface(count)->text(QAccessible::Name);
        QAccessibleInterface* gauge =
            QAccessible::queryAccessibleInterface(control(window.get(), QStringLiteral("Shape2")));
        if (gauge->role() == QAccessible::ProgressBar && gauge->valueInterface()
            && gauge->valueInterface()->maximumValue().toInt() == 6)
            gaugeValues << gauge->valueInterface()->currentValue().toInt();
        QTest::qWait(20); // each photo takes a while
    };
    CatchShow catcher;
    bool busySeen = false;
    answerTitle(catcher, window.get(), QStringLiteral("titre"), busySeen);

    QTest::mouseClick(control(window.get(), QStringLiteral("Command5")), Qt::LeftButton);
    // A stand-in's job has ended when its launch returns: at the n-th launch, n - 1 are done.
    QCOMPARE(counts,
             (QStringList{"6 photos", "1 / 6 photos", "2 / 6 photos", "3 / 6 photos", "4 / 6 photos", "5 / 6 photos"}));
    QCOMPARE(heard, counts);
    QCOMPARE(gaugeValues, (QList<int>{1, 2, 3, 4, 5}));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(!statuses[i].contains(QStringLiteral("restante")), qPrintable(statuses[i]));
    for (int i = 3; i < 6; ++i)
        QVERIFY2(statuses[i].startsWith(QStringLiteral("moins d'une minute restante — ")), qPrintable(statuses[i]));
    // Over: the count again, the status without an estimate.
    QCOMPARE(count->text(), QStringLiteral("6 photos"));
    QVERIFY(status(window.get()).startsWith(QStringLiteral("album terminé")));
}

void WindowRunTest::timeLeft_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing done yet") << qint64(5000) << 0 << 200 << "";
    QTest::newRow("all done") << qint64(5000) << 200 << 200 << "";
    QTest::newRow("seconds") << qint64(3000) << 12 << 200 << "moins d'une minute restante";
    QTest::newRow("about a minute") << qint64(6000) << 10 << 110 << "environ 1 min restante";
    QTest::newRow("minutes") << qint64(7200) << 12 << 212 << "environ 2 min restantes";
    QTest::newRow("hours") << qint64(60000) << 10 << 2000 << "environ 3 h restantes";
}

void WindowRunTest::timeLeft()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(QString, text);
    QCOMPARE(gui::timeLeftText(elapsedMs, done, total), text);
}

QTEST_MAIN(WindowRunTest)
#include "window_run_test.moc"
