// Saves pictures of the window and of the colour chooser as a real display draws them, for
// a person to look at (screenshots.sh runs it under a virtual X server).
#include "gui/colour_chooser.h"
#include "gui/desktop_start.h"
#include "gui/folder_lists.h"
#include "gui/main_window.h"
#include "gui/run_report.h"

#include "tests/support/jpeg_fixtures.h"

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
    QApplication app(argc, argv);
    const bool dark = argc == 3 && QByteArray(argv[2]) == "--dark";
    if (argc != 2 && !dark) {
        std::fprintf(stderr, "usage: window_snapshots OUTPUT_FOLDER [--dark]\n");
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
    QDir().mkpath(pictures.filePath(QStringLiteral("vacances")));
    for (int i = 1; i <= 3; ++i) {
        fixtures::writeFile(pictures.filePath(QStringLiteral("vacances/photo%1.jpeg").arg(i)).toStdString(),
                            fixtures::makeJpeg({.width = 64, .height = 48}));
    }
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
