#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace gui {

// How a thumbnail was made.
enum class ThumbnailSource {
    none,      // nothing could be read: the list shows a generic picture
    exif,      // the small JPEG a camera keeps in the photo's Exif data
    reduced,   // a decode at a fraction of the photo's size
    diskCache, // made in an earlier session
};

struct Thumbnail {
    QImage image; // upright; null for none
    ThumbnailSource source = ThumbnailSource::none;
};

// The longer side of a thumbnail in pixels: enough for the list's icons at scale 2.
inline constexpr int kThumbnailSide = 96;

// Makes the thumbnail of one photo, upright by its Exif orientation, its longer side at most
// side: from the Exif thumbnail when there is one of the photo's proportions, else from a
// decode at a reduced scale (a JPEG at 1/2 to 1/8 of its size). HEIF and AVIF photos get
// none. Runs on any thread.
Thumbnail makeThumbnail(const QString& path, int side = kThumbnailSide);

// What identifies a photo's thumbnail on disk: its path, size and modification time; empty
// when the photo cannot be looked at.
QString thumbnailKey(const QString& path);

// Thumbnails kept on disk between sessions, one small JPEG each, named by thumbnailKey's
// hash. At most maxFiles are kept: trim() removes the oldest beyond them. Any thread.
class ThumbnailDiskCache {
public:
    explicit ThumbnailDiskCache(QString folder, int maxFiles = 5000);

    bool enabled() const { return !folder_.isEmpty(); }
    const QString& folder() const { return folder_; }
    QImage read(const QString& key) const;
    void write(const QString& key, const QImage& image) const;
    void trim() const;

private:
    QString fileOf(const QString& key) const;

    QString folder_;
    int maxFiles_;
};

// The folder the desktop keeps caches in, with varnook's own below it.
QString usualThumbnailFolder();

// Makes the thumbnails of a list of photos in the background, in the order asked (those
// hurried first), never on the window's thread; delivers them in batches through ready().
// Asking again drops what was asked before and not yet begun; what a dropped request was
// making is thrown away. Recent thumbnails stay in memory, the others on disk.
class Thumbnailer : public QObject {
    Q_OBJECT
public:
    using Maker = std::function<Thumbnail(const QString& path)>;

    // maker makes one thumbnail on a worker thread; null means makeThumbnail.
    explicit Thumbnailer(QString cacheFolder, Maker maker = {}, QObject* parent = nullptr);
    ~Thumbnailer() override;

    // Drops every earlier request, then asks for these photos. Those in memory are given
    // at once through ready(), before this returns.
    void request(const QStringList& paths);
    // Moves these photos, if still waiting, to the front.
    void hurry(const QStringList& paths);
    void cancel();
    // While paused no thumbnail is begun (a run wants the processors); those begun end.
    void setPaused(bool paused);
    // True while requested photos are waiting or being made.
    bool busy() const;
    // Thumbnails made by each way since the start (for tests and timing).
    int madeBy(ThumbnailSource source) const;
    int fromMemory() const { return fromMemory_; }
    // Waits until every requested thumbnail has been made (tests, timing tools).
    void waitForDone();

signals:
    void ready(const QString& path, const QImage& image);
    // Every requested photo has its thumbnail (or none).
    void finished();

private:
    struct Shared;
    void deliver();
    void startWorkers();

    std::shared_ptr<Shared> shared_;
    QThreadPool pool_;
    QCache<QString, QImage> memory_;
    int fromMemory_ = 0;
};

} // namespace gui
