/*
 * Makes photo thumbnails and keeps them in memory and on disk. makeThumbnail opens the file
 * without blocking, accepts only a regular JPEG or PNG, and prefers the camera's Exif copy over a
 * reduced decode, then turns the result upright. Thumbnailer queues paths in a Shared block under
 * a mutex, and its pool's workers each hold that block through a shared_ptr. A worker reads the
 * disk cache, or else makes and writes the thumbnail, then posts deliver() to the Thumbnailer's
 * thread, which fills the memory cache and emits ready() and finished(). A generation number
 * discards work for replaced lists.
 */
#include "gui/thumbnails.h"

#include "generator/album/media_kind.h"
#include "photo/exif.h"
#include "photo/jpeg_markers.h"
#include "photo/jpeg_preview.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gui {

namespace {

// The thumbnails of a folder take a few megabytes; this keeps several folders' worth.
constexpr int kMemoryBytes = 64 << 20;

// Maps an Exif orientation value to the turn that makes the photo upright: 2 and 4 are mirrors, 3,
// 6 and 8 are rotations, and 5 and 7 are a quarter turn followed by a mirror. A value of 1, or any
// other value, leaves the image as it is.
QImage upright(const QImage& image, int orientation)
{
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.transformed(QTransform().rotate(180));
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(quarter).mirrored(true, false);
    case 6: return image.transformed(quarter);
    case 7: return image.transformed(quarter).mirrored(false, true);
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

// Only ever shrinks: an image already within side on both axes is returned unchanged.
QImage fitted(const QImage& image, int side)
{
    if (image.width() <= side && image.height() <= side)
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The camera's own small copy, when it has the photo's proportions: some cameras pad a wide
// photo's thumbnail with black bands, which the list must not show.
QImage exifImage(const photo::JpegSegments& segments, int side)
{
    const photo::ExifThumbnail where = photo::exifThumbnail(segments.exif.data(), segments.exif.size());
    // Gives up when there is no Exif thumbnail, or when the frame size is unknown, since the
    // proportion test below divides by the frame height.
    if (where.size == 0 || segments.frameWidth <= 0 || segments.frameHeight <= 0)
        return {};
    const QImage image = QImage::fromData(segments.exif.data() + where.offset, int(where.size), "JPEG");
    if (image.isNull())
        return {};
    const double photo = double(segments.frameWidth) / segments.frameHeight;
    const double small = double(image.width()) / image.height();
    // The proportions must agree within 3% of the photo's: a 4000×3000 photo (1.333) accepts a
    // 160×120 copy but refuses a padded 160×90 one (1.778).
    if (std::abs(photo - small) > 0.03 * photo)
        return {};
    // Too small a copy would look blurred beside the others.
    if (std::max(image.width(), image.height()) < side * 3 / 4)
        return {};
    // With side 96, a copy whose longer side is under 72 pixels was refused above; a larger one is
    // scaled down to 96.
    return fitted(image, side);
}

QImage reducedJpeg(int fd, int side)
{
    const photo::PreviewImage preview = photo::decodeJpegPreview(fd, side);
    if (preview.rgb.empty())
        return {};
    // This QImage only wraps preview.rgb, three bytes per pixel, and that buffer is gone once the
    // function returns; hence the copy.
    const QImage image(preview.rgb.data(), preview.width, preview.height, preview.width * 3, QImage::Format_RGB888);
    // fitted() copies when it scales; a copy of the pixels is needed either way.
    return image.width() > side || image.height() > side ? fitted(image, side) : image.copy();
}

// Other kinds through Qt's readers, which decode whole, then scale.
QImage reducedImage(QFile& file, int side)
{
    QImageReader reader(&file);
    // Qt's own orientation handling is off, because makeThumbnail applies the orientation itself
    // through upright().
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // When the size is known and too large, the reader decodes straight to the fitted size;
    // expandedTo keeps a very thin image from reaching zero pixels on one axis. When the size is
    // unknown, the image is decoded whole and fitted() scales it.
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    return image.isNull() ? image : fitted(image, side);
}

// Owns one descriptor and closes it when destroyed; copying is deleted so the descriptor is closed
// only once. fd() is negative when the open failed.
class Descriptor {
public:
    // Without blocking: a FIFO or a device named like a photo must not hold a worker.
    explicit Descriptor(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

Thumbnail makeThumbnail(const QString& path, int side)
{
    // Only the kind given by the file name decides; anything but JPEG or PNG gets a null image
    // with source none.
    const generator::MediaKind kind =
        generator::mediaKindOfName(QFile::encodeName(QFileInfo(path).fileName()).toStdString());
    if (kind != generator::MediaKind::Jpeg && kind != generator::MediaKind::Png)
        return {};
    const Descriptor photo(path);
    struct stat status {};
    // The regular-file test runs fstat on the open descriptor, not on the path, so it applies to
    // the very file that is decoded.
    if (photo.fd() < 0 || ::fstat(photo.fd(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    int orientation = 1;
    if (kind == generator::MediaKind::Jpeg) {
        // The segments are read once and serve both the orientation and the Exif copy.
        const photo::JpegSegments segments = photo::readJpegSegments(photo::FileBytes(photo.fd()));
        orientation = segments.orientation();
        const QImage small = exifImage(segments, side);
        if (!small.isNull())
            return {upright(small, orientation), ThumbnailSource::exif};
        // Without a suitable Exif copy, the same descriptor is decoded at a reduced scale; a
        // failure gives no thumbnail.
        const QImage reduced = reducedJpeg(photo.fd(), side);
        if (reduced.isNull())
            return {};
        return {upright(reduced, orientation), ThumbnailSource::reduced};
    }
    // Read through the descriptor already open: the file looked at is the file decoded.
    QFile file;
    // DontCloseHandle leaves the closing to Descriptor, and seek(0) starts the reader at the
    // file's first byte.
    if (!file.open(photo.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        return {};
    const QImage image = reducedImage(file, side);
    if (image.isNull())
        return {};
    // The orientation stays 1 for a PNG, so upright() returns the image unchanged.
    return {upright(image, orientation), ThumbnailSource::reduced};
}

QString thumbnailKey(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // Size, modification time to the nanosecond and kThumbnailSide are all in the key, so an
    // edited photo or a new side gives a new key, and its old file is left for trim(). A failed
    // stat gives an empty key, which both caches skip.
    return QStringLiteral("%1\n%2\n%3.%4\n%5")
        .arg(path)
        .arg(qint64(status.st_size))
        .arg(qint64(status.st_mtim.tv_sec))
        .arg(qint64(status.st_mtim.tv_nsec))
        .arg(kThumbnailSide);
}

ThumbnailDiskCache::ThumbnailDiskCache(QString folder, int maxFiles) : folder_(std::move(folder)), maxFiles_(maxFiles)
{
}

QString ThumbnailDiskCache::fileOf(const QString& key) const
{
    // The key's SHA-1 in hex gives a file name of fixed length, whatever characters the path
    // holds.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".jpg");
}

QImage ThumbnailDiskCache::read(const QString& key) const
{
    // A disabled cache or an empty key reads as a miss.
    if (!enabled() || key.isEmpty())
        return {};
    const QString file = fileOf(key);
    // A missing or unreadable file gives a null image, which the worker treats as a miss.
    QImage image(file, "JPEG");
    // Used now: trimming takes the least recently used first.
    if (!image.isNull())
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), nullptr, 0);
    return image;
}

void ThumbnailDiskCache::write(const QString& key, const QImage& image) const
{
    // mkpath creates the folder on the first write; when that fails, nothing is written.
    if (!enabled() || key.isEmpty() || image.isNull() || !QDir().mkpath(folder_))
        return;
    QImage flat = image;
    // JPEG has no alpha channel, so an image with transparency is painted over white first and its
    // transparent areas come out white.
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so another
    // thread never reads half a thumbnail.
    QSaveFile file(fileOf(key));
    if (file.open(QIODevice::WriteOnly) && flat.save(&file, "JPEG", 85))
        file.commit();
}

void ThumbnailDiskCache::trim() const
{
    if (!enabled())
        return;
    // QDir::Time sorts newest first by modification time, and read() touches each hit, so the
    // order follows last use.
    QFileInfoList files = QDir(folder_).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
    // Newest first: what lies beyond maxFiles_ is the least recently used.
    for (qsizetype i = maxFiles_; i < files.size(); ++i)
        QFile::remove(files[i].filePath());
}

QString usualThumbnailFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // With no cache location, the empty folder disables the disk cache.
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/varnook/thumbnails");
}

// State shared by the Thumbnailer and its workers, kept alive by the shared_ptr copy each task
// holds. Everything except disk, make and made is guarded by mutex.
struct Thumbnailer::Shared {
    struct Job {
        QString path;
        QString key;
    };
    struct Result {
        QString path;
        QString key;
        QImage image;
    };

    Shared(QString folder, Maker maker) : disk(std::move(folder)), make(std::move(maker)) {}

    std::mutex mutex;
    std::deque<Job> waiting;
    std::vector<Result> results;
    // Raised by each cancel(); a worker compares the value it took with the current one to know
    // whether its result is still wanted.
    quint64 generation = 0;
    int workers = 0; // started and not yet out of work
    int making = 0;  // jobs begun and not yet handed over
    // At most one deliver() is queued at a time; deliver() clears this after taking the results.
    bool deliveryPosted = false;
    bool finishPending = false; // a request whose finished() is still to come
    // A new file went to disk since the last finished request, so a trim is due.
    bool wrote = false;
    bool paused = false;
    const ThumbnailDiskCache disk;
    const Maker make;
    // Counts per ThumbnailSource, indexed by its value; atomic because workers add to it outside
    // the lock.
    std::atomic<int> made[4] = {};
};

Thumbnailer::Thumbnailer(QString cacheFolder, Maker maker, QObject* parent)
    : QObject(parent)
    , shared_(std::make_shared<Shared>(
          std::move(cacheFolder), maker ? std::move(maker) : [](const QString& path) { return makeThumbnail(path); }))
{
    // Each image costs its size in bytes, so the memory cache holds up to 64 MiB of pixels.
    memory_.setMaxCost(kMemoryBytes);
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

Thumbnailer::~Thumbnailer()
{
    // cancel() empties the queue, so workers stop after their current job; waiting for them keeps
    // any worker from using this object after it is gone.
    cancel();
    pool_.waitForDone();
}

void Thumbnailer::request(const QStringList& paths)
{
    // Starting from a cancel means results of an earlier request still in progress are dropped by
    // their generation.
    cancel();
    std::vector<Shared::Job> jobs;
    for (const QString& path : paths) {
        const QString key = thumbnailKey(path);
        // A photo with no key bypasses the memory cache and goes to a worker, which finds no disk
        // entry either and makes the thumbnail anew.
        if (const QImage* image = key.isEmpty() ? nullptr : memory_.object(key)) {
            ++fromMemory_;
            emit ready(path, *image);
        } else {
            jobs.push_back({path, key});
        }
    }
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->waiting.assign(jobs.begin(), jobs.end());
        // finished() is owed only when jobs were queued; with no jobs it is emitted right here.
        shared_->finishPending = !jobs.empty();
    }
    if (jobs.empty())
        emit finished();
    else
        startWorkers();
}

void Thumbnailer::hurry(const QStringList& paths)
{
    const std::lock_guard lock(shared_->mutex);
    auto& waiting = shared_->waiting;
    // Walking backwards and moving each one to the front keeps the given order: hurry({a, b})
    // leaves a first, then b. Paths that are not waiting are ignored.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        const auto job =
            std::find_if(waiting.begin(), waiting.end(), [&](const Shared::Job& j) { return j.path == *path; });
        if (job != waiting.end() && job != waiting.begin()) {
            Shared::Job moved = std::move(*job);
            waiting.erase(job);
            waiting.push_front(std::move(moved));
        }
    }
}

void Thumbnailer::cancel()
{
    const std::lock_guard lock(shared_->mutex);
    // Jobs already being made still finish, but the raised generation makes their workers discard
    // the result.
    ++shared_->generation;
    shared_->waiting.clear();
    shared_->results.clear();
    shared_->finishPending = false;
}

void Thumbnailer::setPaused(bool paused)
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->paused = paused;
    }
    // Unpausing starts workers again, since they exit when they see the pause.
    if (!paused)
        startWorkers();
}

bool Thumbnailer::busy() const
{
    const std::lock_guard lock(shared_->mutex);
    // Results not yet delivered also count as busy.
    return !shared_->waiting.empty() || shared_->making > 0 || !shared_->results.empty();
}

int Thumbnailer::madeBy(ThumbnailSource source) const
{
    return shared_->made[int(source)].load();
}

void Thumbnailer::waitForDone()
{
    // Once the pool has drained, deliver() runs here directly instead of waiting for the queued
    // call.
    pool_.waitForDone();
    deliver();
}

void Thumbnailer::startWorkers()
{
    int wanted = 0;
    {
        const std::lock_guard lock(shared_->mutex);
        // No more workers are started than the waiting jobs or the pool's free slots allow, and
        // none while paused.
        wanted = shared_->paused ? 0
                                 : std::min(pool_.maxThreadCount() - shared_->workers, int(shared_->waiting.size()));
        shared_->workers += std::max(0, wanted);
    }
    for (int i = 0; i < wanted; ++i) {
        // The Thumbnailer waits for its workers before it goes; a delivery posted meanwhile
        // is dropped with it.
        pool_.start([shared = shared_, self = this] {
            for (;;) {
                Shared::Job job;
                quint64 generation = 0;
                {
                    const std::lock_guard lock(shared->mutex);
                    // A worker ends when the queue is empty or paused, lowering workers under the
                    // lock so startWorkers counts correctly.
                    if (shared->waiting.empty() || shared->paused) {
                        --shared->workers;
                        return;
                    }
                    job = std::move(shared->waiting.front());
                    shared->waiting.pop_front();
                    generation = shared->generation;
                    ++shared->making;
                }
                // Reading, making and writing happen outside the lock, so workers run side by side
                // and request() is not held up.
                QImage image = shared->disk.read(job.key);
                ThumbnailSource source = ThumbnailSource::diskCache;
                if (image.isNull()) {
                    Thumbnail made = shared->make(job.path);
                    image = made.image;
                    source = made.source;
                    shared->disk.write(job.key, image);
                }
                ++shared->made[int(source)];
                const std::lock_guard lock(shared->mutex);
                --shared->making;
                // Disk-cache hits write nothing; only a fresh write to an enabled cache asks for a
                // trim.
                shared->wrote = shared->wrote || (source != ThumbnailSource::diskCache && shared->disk.enabled());
                if (generation == shared->generation)
                    shared->results.push_back({job.path, job.key, std::move(image)});
                // else asked for by a list since replaced; its end may still be the request's.
                const bool last = shared->waiting.empty() && shared->making == 0;
                // A stale job posts a delivery only when it is the last, so the current request,
                // whose own jobs all ended earlier, still gets its finished(). The exchange keeps
                // a single deliver() queued; later results join that batch.
                if ((generation == shared->generation || last) && !std::exchange(shared->deliveryPosted, true))
                    QMetaObject::invokeMethod(self, &Thumbnailer::deliver, Qt::QueuedConnection);
            }
        });
    }
}

void Thumbnailer::deliver()
{
    std::vector<Shared::Result> results;
    bool done = false;
    bool trim = false;
    {
        const std::lock_guard lock(shared_->mutex);
        // Results are taken under the lock and emitted outside it, so slots connected to ready()
        // may call request() or hurry() without deadlock.
        results.swap(shared_->results);
        shared_->deliveryPosted = false;
        // finished() is due once nothing waits or is being made and the current request still owes
        // one; the exchange makes it fire only once.
        done = shared_->waiting.empty() && shared_->making == 0 && std::exchange(shared_->finishPending, false);
        trim = done && std::exchange(shared_->wrote, false);
    }
    for (const Shared::Result& result : results) {
        if (!result.key.isEmpty() && !result.image.isNull())
            memory_.insert(result.key, new QImage(result.image), int(result.image.sizeInBytes()));
        emit ready(result.path, result.image);
    }
    if (done) {
        if (trim)
            pool_.start([shared = shared_] { shared->disk.trim(); });
        emit finished();
    }
}

} // namespace gui
