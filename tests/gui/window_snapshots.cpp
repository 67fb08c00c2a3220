// Saves pictures of the window and of the colour chooser as a real display draws them, for
// a person to look at (screenshots.sh runs it under a virtual X server).
#include "gui/colour_chooser.h"
#include "gui/desktop_start.h"
#include "gui/folder_lists.h"
#include "gui/main_window.h"
#include "gui/run_report.h"

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_segments.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>

#include <cstdio>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(const QPixmap& picture, const QString& path)
{
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Answers each modal box of a run as it comes: the title box is accepted at once, any other
// box is first given to seen.
void answerBoxes(QTimer& poll, const std::function<void(QDialog*)>& seen)
{
    QObject::connect(&poll, &QTimer::timeout, [seen] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        if (!qobject_cast<QMessageBox*>(box)) {
            box->accept();
            return;
        }
        QTimer::singleShot(600, box, [box, seen] {
            seen(box);
            box->accept();
        });
    });
    poll.start(50);
}

// A run of the real window on a few photos, shown as it ends.
bool albumRun(const QDir& out, const QString& picture, bool withUnreadablePhoto)
{
    QTemporaryDir folder;
    const std::string photos = folder.filePath(QStringLiteral("photos")).toStdString();
    const std::string album = folder.filePath(QStringLiteral("album")).toStdString();
    QDir().mkpath(QString::fromStdString(photos));
    QDir().mkpath(QString::fromStdString(album));
    for (int i = 1; i <= 4; ++i) {
        fixtures::writeFile(photos + "/Vacances" + std::to_string(i) + ".jpg",
                            fixtures::makeJpeg({.width = 800 + 40 * i, .height = 600}));
    }
    if (withUnreadablePhoto) {
        // Cut inside its header: no reader gets a picture out of it, whoever runs it.
        std::vector<std::uint8_t> whole = fixtures::makeJpeg({.width = 800, .height = 600});
        whole.resize(40);
        fixtures::writeFile(photos + "/Abimee.jpg", whole);
    }

    gui::MainWindowOptions options;
    options.picturesFolder = folder.path();
    gui::MainWindow window(options);
    window.show();
    window.findChild<gui::FolderList*>(QStringLiteral("Dir1"))->openFolder(QString::fromStdString(photos));
    window.findChild<gui::FolderList*>(QStringLiteral("Dir2"))->openFolder(QString::fromStdString(album));
    window.findChild<QAbstractButton*>(QStringLiteral("Option1(2)"))->click();
    settle(300);
    bool ok = true;
    QTimer poll;
    answerBoxes(poll, [&](QDialog*) { ok &= save(window.screen()->grabWindow(0), out.filePath(picture)); });
    window.findChild<QAbstractButton*>(QStringLiteral("Command5"))->click();
    settle(300);
    if (!withUnreadablePhoto)
        ok &= save(window.grab(), out.filePath(picture));
    return ok;
}

// Photos as a person's folder has them: long names and short, one taken turned (its Exif
// says so), each of its own colours so the thumbnails tell them apart.
void writeSamplePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    const char* const names[] = {
        "2023-07-14 Plage de la Baule, coucher de soleil sur l'océan.jpg",
        "DSC_0042.JPG",
        "IMG_20230715_093012_vue_depuis_le_phare.jpg",
        "photo de groupe.jpeg",
        "Vacances 2023 - pique-nique au bord de la Loire avec les cousins.jpg",
        "portrait.jpg",
    };
    int index = 0;
    for (const char* name : names) {
        const int width = 96;
        const int height = 64;
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(std::uint8_t((x * 255 / width + index * 90) % 256));
                pixels.push_back(std::uint8_t((y * 255 / height + index * 40) % 256));
                pixels.push_back(std::uint8_t(200 - index * 30));
            }
        }
        std::vector<std::uint8_t> jpeg = fixtures::makeJpeg({.width = width, .height = height, .pixels = pixels});
        if (index == 5) {
            fixtures::Camera camera;
            camera.orientation = 6;
            jpeg = fixtures::withSegments(jpeg, {{0xE1, fixtures::exifSegment(camera)}});
        }
        fixtures::writeFile((folder + QLatin1Char('/') + QString::fromUtf8(name)).toStdString(), jpeg);
        ++index;
    }
}

} // namespace

// A dark desktop theme, as a dark platform theme hands it to the toolkit.
QPalette darkPalette()
{
    QPalette dark(QColor(0xEE, 0xEE, 0xEE), QColor(0x32, 0x32, 0x32), QColor(0x48, 0x48, 0x48),
                  QColor(0x1E, 0x1E, 0x1E), QColor(0x28, 0x28, 0x28), QColor(0xEE, 0xEE, 0xEE), QColor(Qt::white),
                  QColor(0x24, 0x24, 0x24), QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    return dark;
}

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--photos") {
        // Only the sample photos, for the real program to open.
        writeSamplePhotos(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    QApplication app(argc, argv);
    const bool dark = argc == 3 && QByteArray(argv[2]) == "--dark";
    if (argc != 2 && !dark) {
        std::fprintf(stderr,
                     "usage: window_snapshots OUTPUT_FOLDER [--dark]\n       window_snapshots --photos FOLDER\n");
        return 2;
    }
    if (dark) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(darkPalette());
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    gui::installFrenchTranslations(app);
    bool ok = true;

    // A Pictures folder with a few photos, as a person's would be.
    QTemporaryDir pictures;
    writeSamplePhotos(pictures.filePath(QStringLiteral("vacances")));
    gui::MainWindowOptions options;
    options.picturesFolder = pictures.path();
    options.photoFolder = pictures.filePath(QStringLiteral("vacances"));
    gui::MainWindow window(options);
    window.show();
    settle(800);
    ok &= save(window.grab(), out.filePath(QStringLiteral("window.png")));

    window.findChild<QAbstractButton*>(QStringLiteral("Option2(4)"))->click();
    gui::ColourChooser* chooser = window.colourChooser();
    chooser->findChild<QScrollBar*>(QStringLiteral("HScrollv"))->setValue(128);
    chooser->findChild<QScrollBar*>(QStringLiteral("HScrollb"))->setValue(0);
    settle(500);
    ok &= save(chooser->grab(), out.filePath(QStringLiteral("chooser.png")));
    ok &= save(window.screen()->grabWindow(0), out.filePath(QStringLiteral("screen-with-chooser.png")));
    chooser->close();

    // The state of a run: the gauge shown, four controls disabled, a status.
    window.runReport().setBusy(true);
    window.runReport().setFinished(5, 12);
    window.runReport().setStatus("création des pages photos ");
    settle(300);
    ok &= save(window.grab(), out.filePath(QStringLiteral("window-busy.png")));
    window.runReport().setBusy(false);
    window.hide();

    // How runs end: the status of a complete album, the message naming what is missing.
    ok &= albumRun(out, QStringLiteral("window-complete.png"), false);
    ok &= albumRun(out, QStringLiteral("window-incomplete.png"), true);
    return ok ? 0 : 1;
}
