// The photo list's thumbnails: upright, made off the window's thread, dropped when the folder
// changes, and not made twice.
#include "window_test_support.h"

#include "gui/folder_lists.h"
#include "gui/thumbnails.h"

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_segments.h"
#include "tests/support/process.h"

#include <QListWidgetItem>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

using namespace window_tests;

namespace {

enum class Corner { red, green, blue, white };

// Indexed by quadrant as quadrants() picks them: 0 top left, 1 top right, 2 bottom left, 3 bottom
// right. The corner lists in upright_data hold these indices.
const QColor kColours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 255)};

// Four quadrants of four colours, as stored: red, green above blue, white.
std::vector<std::uint8_t> quadrants(int width, int height)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Top rows add 0 and bottom rows add 2; left columns add 0 and right columns add 1.
            // For example, in a 256 by 128 image, pixel (200, 10) gives 0 + 1, which is green.
            const QColor colour = kColours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            // Packed RGB at three bytes a pixel, row after row with no padding, the layout handed
            // to makeJpeg as pixels.
            pixels.insert(pixels.end(),
                          {std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue())});
        }
    }
    return pixels;
}

// A JPEG of the quadrant pattern with an APP1 Exif segment carrying the orientation and, when
// asked, a half-size Exif thumbnail of the same pattern, so both paths to a thumbnail see the same
// corners.
std::vector<std::uint8_t> photo(int width, int height, int orientation, bool withThumbnail)
{
    const std::vector<std::uint8_t> jpeg =
        fixtures::makeJpeg({.width = width, .height = height, .pixels = quadrants(width, height)});
    fixtures::Camera camera;
    camera.orientation = orientation;
    if (withThumbnail)
        camera.thumbnail =
            fixtures::makeJpeg({.width = width / 2, .height = height / 2, .pixels = quadrants(width / 2, height / 2)});
    return fixtures::withSegments(jpeg, {{0xE1, fixtures::exifSegment(camera)}});
}

// The tolerance of 60 per channel absorbs JPEG compression error and scaling at the sample points,
// which sit well inside each quadrant.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60
        && std::abs(a.blue() - b.blue()) < 60;
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A maker that counts what it makes, on which thread, and can be held at a gate.
struct CountingMaker {
    std::mutex mutex;
    std::condition_variable opened;
    bool gateOpen = true;
    QStringList made;
    std::atomic<int> onWindowThread = 0;
    std::atomic<int> waitingAtGate = 0;

    // The closure keeps this, so the CountingMaker must outlive every thumbnailer given the
    // closure. It records the path under the lock and then calls the real makeThumbnail, so the
    // list still gets real thumbnails.
    gui::Thumbnailer::Maker maker(QThread* windowThread)
    {
        return [this, windowThread](const QString& path) {
            if (QThread::currentThread() == windowThread)
                ++onWindowThread;
            {
                std::unique_lock lock(mutex);
                ++waitingAtGate;
                // The predicate guards against spurious wakeups. After 10 s the wait gives up and
                // the maker goes on anyway, so a gate left closed slows a failing test instead of
                // hanging it.
                opened.wait_for(lock, std::chrono::seconds(10), [this] { return gateOpen; });
                --waitingAtGate;
                made.push_back(path);
            }
            return gui::makeThumbnail(path);
        };
    }
    void setGate(bool open)
    {
        {
            const std::lock_guard lock(mutex);
            gateOpen = open;
        }
        // Notifying after the lock is released lets woken makers take the mutex at once.
        opened.notify_all();
    }
    int madeCount()
    {
        const std::lock_guard lock(mutex);
        return int(made.size());
    }
};

bool allShown(const gui::PhotoFileList& list)
{
    for (int i = 0; i < list.count(); ++i) {
        if (!gui::PhotoFileList::thumbnailShown(list.item(i)))
            return false;
    }
    return true;
}

void fillFolder(const std::string& folder, int photos)
{
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> bytes = photo(64, 48, 1, false);
    for (int i = 0; i < photos; ++i)
        fixtures::writeFile(folder + "/photo" + std::to_string(100 + i) + ".jpg", bytes);
}

} // namespace

class ThumbnailsTest : public QObject {
    Q_OBJECT
private slots:
    void upright_data();
    void upright();
    void madeOffTheWindowThread();
    void droppedWhenTheFolderChanges();
    void noneMadeWhileTheListIsDisabled();
    void reused_data();
    void reused();
    void diskCacheIsBounded();
    void notAPhotoGetsTheGenericPicture();
};

void ThumbnailsTest::upright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("withThumbnail");
    // The corner colours seen upright, from the top left clockwise.
    QTest::addColumn<QList<int>>("corners");
    // Each corner list runs top left, top right, bottom right, bottom left. For orientation 6, a
    // quarter turn clockwise, the stored bottom-left blue comes to the top left and red to the top
    // right, giving {2, 0, 1, 3}.
    const struct {
        int orientation;
        QList<int> corners;
    } turns[] = {
        {1, {0, 1, 3, 2}}, {2, {1, 0, 2, 3}}, {3, {3, 2, 0, 1}}, {4, {2, 3, 1, 0}},
        {5, {0, 2, 3, 1}}, {6, {2, 0, 1, 3}}, {7, {3, 1, 0, 2}}, {8, {1, 3, 2, 0}},
    };
    for (const auto& turn : turns) {
        // Every orientation runs twice: once through the Exif thumbnail and once through a reduced
        // decode of the main image.
        for (bool thumbnail : {true, false}) {
            const QByteArray name = QByteArray::number(turn.orientation) + (thumbnail ? " Exif thumbnail" : " decoded");
            QTest::newRow(name.constData()) << turn.orientation << thumbnail << turn.corners;
        }
    }
}

void ThumbnailsTest::upright()
{
    QFETCH(int, orientation);
    QFETCH(bool, withThumbnail);
    QFETCH(QList<int>, corners);
    fixtures::TempDir dir;
    const std::string path = dir.file("photo.jpg");
    // Stored wide; turned a quarter it stands tall.
    fixtures::writeFile(path, photo(256, 128, orientation, withThumbnail));

    const gui::Thumbnail made = gui::makeThumbnail(q(path));
    QCOMPARE(made.source, withThumbnail ? gui::ThumbnailSource::exif : gui::ThumbnailSource::reduced);
    const bool tall = orientation >= 5;
    // Both the 256 by 128 photo and its 128 by 64 Exif thumbnail must come out 96 by 48, with
    // width and height swapped for orientations 5 to 8.
    QCOMPARE(made.image.size(), tall ? QSize(48, 96) : QSize(96, 48));
    const QImage& image = made.image;
    const int w = image.width();
    const int h = image.height();
    // The sample points are the centres of the quadrants, taken clockwise from the top left in the
    // same order as corners.
    const QPoint at[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, {w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i) {
        const QColor seen = image.pixelColor(at[i]);
        QVERIFY2(near(seen, kColours[corners[i]]),
                 qPrintable(QStringLiteral("corner %1 is %2").arg(i).arg(seen.name())));
    }
}

void ThumbnailsTest::madeOffTheWindowThread()
{
    fixtures::TempDir dir;
    const std::string folder = dir.file("photos");
    fillFolder(folder, 12);
    CountingMaker counting;
    // The gate is closed before the folder is set, so no thumbnail can be finished while setFolder
    // runs.
    counting.setGate(false);
    gui::PhotoFileList list;
    list.setThumbnailer(std::make_unique<gui::Thumbnailer>(QString(), counting.maker(list.thread())));
    list.resize(240, 300);

    // The list is filled while every maker is held: the window never waits for one.
    QVERIFY(list.setFolder(q(folder)));
    QCOMPARE(list.count(), 12);
    // At least one maker has reached the gate while the list is already filled, so the work was
    // started without blocking setFolder.
    QTRY_VERIFY(counting.waitingAtGate > 0);
    QVERIFY(!gui::PhotoFileList::thumbnailShown(list.item(0)));
    QCOMPARE(list.item(0)->text(), QStringLiteral("photo100.jpg"));
    QCOMPARE(list.item(0)->checkState(), Qt::Checked);
    counting.setGate(true);
    QTRY_VERIFY(allShown(list));
    // Every maker call is counted, so zero means none of the 12 ran on the list's thread.
    QCOMPARE(counting.onWindowThread.load(), 0);
    QCOMPARE(counting.madeCount(), 12);
    // Showing a thumbnail is no change of tick: nothing was written to the album file.
    QVERIFY(!std::filesystem::exists(folder + "/album.txt"));
}

void ThumbnailsTest::droppedWhenTheFolderChanges()
{
    fixtures::TempDir dir;
    const std::string first = dir.file("first");
    const std::string second = dir.file("second");
    fillFolder(first, 40);
    fillFolder(second, 5);
    CountingMaker counting;
    counting.setGate(false);
    gui::PhotoFileList list;
    auto thumbnailer = std::make_unique<gui::Thumbnailer>(QString(), counting.maker(list.thread()));
    // The allowance at the check below assumes that at most one maker per worker can be under way
    // when the folder changes.
    const int workers = QThread::idealThreadCount();
    list.setThumbnailer(std::move(thumbnailer));

    list.setFolder(q(first));
    QTRY_VERIFY(counting.waitingAtGate > 0);
    // The folder changes while the first folder's makers are still held at the closed gate.
    list.setFolder(q(second));
    counting.setGate(true);
    QTRY_VERIFY(allShown(list));
    QTRY_VERIFY(!list.thumbnailer().busy());
    // Only what was begun for the first folder was made; the rest of it was dropped.
    int ofFirst = 0;
    {
        const std::lock_guard lock(counting.mutex);
        for (const QString& path : counting.made)
            ofFirst += path.startsWith(q(first)) ? 1 : 0;
    }
    // Makers already waiting at the gate finish their first-folder paths once it opens. std::max
    // keeps the bound at least 1 if idealThreadCount reports no count.
    QVERIFY2(ofFirst <= std::max(workers, 1), qPrintable(QString::number(ofFirst)));
    QCOMPARE(list.count(), 5);
    // Each of the second folder's 5 photos is made exactly once.
    QCOMPARE(counting.madeCount(), ofFirst + 5);
}

void ThumbnailsTest::noneMadeWhileTheListIsDisabled()
{
    // A run disables the list: its jobs have the processors to themselves.
    fixtures::TempDir dir;
    const std::string folder = dir.file("photos");
    fillFolder(folder, 4);
    CountingMaker counting;
    QWidget window;
    auto* list = new gui::PhotoFileList(&window);
    list->setThumbnailer(std::make_unique<gui::Thumbnailer>(QString(), counting.maker(list->thread())));
    // Disabling the parent window also disables the list it holds.
    window.setEnabled(false);
    list->setFolder(q(folder));
    QTest::qWait(300);
    QCOMPARE(counting.madeCount(), 0);
    // Nothing is made during the 300 ms wait, yet the thumbnailer is still busy: the jobs are held
    // back rather than dropped.
    QVERIFY(list->thumbnailer().busy());
    window.setEnabled(true);
    QTRY_VERIFY(allShown(*list));
    QCOMPARE(counting.madeCount(), 4);
}

void ThumbnailsTest::reused_data()
{
    QTest::addColumn<bool>("sameList");
    QTest::addColumn<bool>("changePhoto");
    // madeAgain is the number of maker calls on the second visit to the folder.
    QTest::addColumn<int>("madeAgain");
    QTest::newRow("back to a folder: from memory") << true << false << 0;
    QTest::newRow("next session: from disk") << false << false << 0;
    QTest::newRow("a photo changed since: made again") << false << true << 1;
}

void ThumbnailsTest::reused()
{
    QFETCH(bool, sameList);
    QFETCH(bool, changePhoto);
    QFETCH(int, madeAgain);
    fixtures::TempDir dir;
    const std::string folder = dir.file("photos");
    const std::string other = dir.file("other");
    fillFolder(folder, 6);
    fillFolder(other, 1);
    const QString cache = q(dir.file("cache"));
    CountingMaker counting;
    auto list = std::make_unique<gui::PhotoFileList>();
    list->setThumbnailer(std::make_unique<gui::Thumbnailer>(cache, counting.maker(list->thread())));
    list->setFolder(q(folder));
    QTRY_VERIFY(allShown(*list));
    QCOMPARE(counting.madeCount(), 6);

    // Rewriting photo102.jpg, list item 2, with an 80 by 40 picture changes the file after its
    // thumbnail was cached.
    if (changePhoto)
        fixtures::writeFile(folder + "/photo102.jpg", photo(80, 40, 1, false));
    if (sameList) {
        list->setFolder(q(other));
        QTRY_VERIFY(allShown(*list));
    } else {
        // A fresh list and thumbnailer on the same cache folder start with nothing in memory, so
        // only the disk cache can spare the makers.
        list = std::make_unique<gui::PhotoFileList>();
        list->setThumbnailer(std::make_unique<gui::Thumbnailer>(cache, counting.maker(list->thread())));
    }
    const int before = counting.madeCount();
    list->setFolder(q(folder));
    QTRY_VERIFY(allShown(*list));
    QTRY_VERIFY(!list->thumbnailer().busy());
    QCOMPARE(counting.madeCount() - before, madeAgain);
    if (sameList)
        QCOMPARE(list->thumbnailer().fromMemory(), 6);
    else
        QCOMPARE(list->thumbnailer().madeBy(gui::ThumbnailSource::diskCache), 6 - madeAgain);
    if (changePhoto) {
        const QIcon icon = list->item(2)->icon();
        // The new photo, not enlarged, in the middle of its square.
        const QImage shown = icon.pixmap(icon.availableSizes().value(0)).toImage();
        // The 80 by 40 photo is centred in an 80 by 80 square without being enlarged, so rows 0 to
        // 19 stay transparent: y = 10 falls in the empty band and y = 40 falls on the photo.
        QCOMPARE(shown.size(), QSize(80, 80));
        QCOMPARE(shown.pixelColor(40, 10).alpha(), 0);
        QVERIFY(shown.pixelColor(40, 40).alpha() == 255);
    }
}

void ThumbnailsTest::diskCacheIsBounded()
{
    fixtures::TempDir dir;
    // The cache is kept to 3 entries.
    const gui::ThumbnailDiskCache cache(q(dir.file("cache")), 3);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int i = 0; i < 5; ++i) {
        cache.write(QString::number(i), image);
        // Distinct times, oldest first; the first is read again, so it counts as used.
        QTest::qWait(20);
        if (i == 3)
            QVERIFY(!cache.read(QStringLiteral("0")).isNull());
    }
    // The write order is 0, 1, 2, 3, then a read of 0, then 4. Keeping the 3 most recently used
    // entries gives 4, 0 and 3, so 1 and 2 go.
    cache.trim();
    QCOMPARE(QDir(cache.folder()).entryList(QDir::Files).size(), 3);
    for (const char* kept : {"0", "3", "4"})
        QVERIFY2(!cache.read(QString::fromLatin1(kept)).isNull(), kept);
}

void ThumbnailsTest::notAPhotoGetsTheGenericPicture()
{
    fixtures::TempDir dir;
    const std::string damaged = dir.file("damaged.jpg");
    // A JPEG start and APP0 marker whose length field of 2 leaves no segment data, so the file
    // cannot be decoded.
    fixtures::writeFile(damaged, {0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    const std::string fifo = dir.file("fifo.jpg");
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    // A damaged file, a named pipe, a path that does not exist and a .heic name: each must give a
    // null image with source none.
    for (const std::string& path : {damaged, fifo, dir.file("missing.jpg"), dir.file("clip.heic")}) {
        const gui::Thumbnail made = gui::makeThumbnail(q(path));
        QVERIFY2(made.image.isNull(), path.c_str());
        QCOMPARE(made.source, gui::ThumbnailSource::none);
    }
}

QTEST_MAIN(ThumbnailsTest)
#include "thumbnails_test.moc"
