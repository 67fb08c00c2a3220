// Not a test: how long the photo list takes to show its thumbnails, as the window opens a
// folder. Prints the time to the first screen of thumbnails and to the last one.
//
//   thumbnail_timing PHOTO_FOLDER [THUMBNAIL_CACHE]
#include "gui/folder_lists.h"
#include "gui/form_layout.h"
#include "gui/thumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidgetItem>

#include <cstdio>

namespace {

// The entries in view, as the window opens: all of them must show their thumbnail.
bool firstScreenShown(const gui::PhotoFileList& list, int& inView)
{
    inView = 0;
    bool shown = true;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* entry = list.item(row);
        if (list.visualItemRect(entry).top() > list.viewport()->height())
            break;
        ++inView;
        shown = shown && gui::PhotoFileList::thumbnailShown(entry);
    }
    return shown;
}

bool allShown(const gui::PhotoFileList& list)
{
    for (int row = 0; row < list.count(); ++row) {
        if (!gui::PhotoFileList::thumbnailShown(list.item(row)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() > 2) {
        std::fprintf(stderr, "usage: thumbnail_timing PHOTO_FOLDER [THUMBNAIL_CACHE]\n");
        return 2;
    }
    gui::PhotoFileList list;
    list.setThumbnailFolder(arguments.value(1));
    // The list's height in the window at its starting size.
    list.resize(gui::FormLayout::kPhotoColumn - 8, gui::FormLayout::kTableHeight - 37);
    list.show();

    QElapsedTimer clock;
    clock.start();
    list.setFolder(arguments.first());
    const qint64 listed = clock.elapsed();
    qint64 firstScreen = -1;
    int inView = 0;
    while (!allShown(list)) {
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (firstScreen < 0 && firstScreenShown(list, inView))
            firstScreen = clock.elapsed();
    }
    if (firstScreen < 0 && firstScreenShown(list, inView))
        firstScreen = clock.elapsed();
    const qint64 all = clock.elapsed();
    const gui::Thumbnailer& made = list.thumbnailer();
    std::printf("%d photos: listed in %lld ms, first screen (%d thumbnails) in %lld ms, all in %lld ms\n", list.count(),
                listed, inView, firstScreen, all);
    std::printf("made from the Exif thumbnail %d, by a reduced decode %d, read from the disk cache %d, none %d\n",
                made.madeBy(gui::ThumbnailSource::exif), made.madeBy(gui::ThumbnailSource::reduced),
                made.madeBy(gui::ThumbnailSource::diskCache), made.madeBy(gui::ThumbnailSource::none));
    return 0;
}
