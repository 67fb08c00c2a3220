// Saves pictures of the window and of the colour chooser as a real display draws them, for
// a person to look at (screenshots.sh runs it under a virtual X server).
#include "colour_chooser.h"
#include "desktop_start.h"
#include "folder_lists.h"
#include "main_window.h"

#include "jpeg_fixtures.h"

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

    gui::MainWindow window;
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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_snapshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    gui::installFrenchTranslations(app);
    bool ok = true;

    gui::MainWindow window;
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
    window.setBusy(true);
    window.setFinished(5, 12);
    window.setStatus("création des pages photos ");
    settle(300);
    ok &= save(window.grab(), out.filePath(QStringLiteral("window-busy.png")));
    window.setBusy(false);
    window.hide();

    // How runs end: the status of a complete album, the message naming what is missing.
    ok &= albumRun(out, QStringLiteral("window-complete.png"), false);
    ok &= albumRun(out, QStringLiteral("window-incomplete.png"), true);
    return ok ? 0 : 1;
}
