#include "generator/web/picture_record.h"

#include "common/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

// Raised with the line's fields: a record of an older form is ignored once, and rebuilt.
// The third adds the album's other files and folders; the second's lines are all pictures
// and still read.
constexpr const char* kHeader = "varnook-images-3";
constexpr const char* kPicturesOnlyHeader = "varnook-images-2";
// Ten one-digit numbers, a one-letter picture and their separators.
constexpr std::size_t kShortestLine = 22;

} // namespace

std::uint64_t recordPathHash(std::string_view path)
{
    // FNV-1a: stable from run to run and machine to machine.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

namespace {

std::uint64_t pathHash(std::string_view path)
{
    return recordPathHash(path);
}

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

void factsOf(const struct stat& info, FileFacts& facts)
{
    facts.bytes = static_cast<std::uintmax_t>(info.st_size);
    facts.modified = nanoseconds(info.st_mtim);
    facts.inode = static_cast<std::uint64_t>(info.st_ino);
    facts.changed = nanoseconds(info.st_ctim);
}

// A regular file's facts; follow false looks at a link in the file's place, not through it.
bool fileFacts(const std::string& path, bool follow, FileFacts& facts)
{
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0 || !S_ISREG(info.st_mode))
        return false;
    factsOf(info, facts);
    return true;
}

// A picture's facts: the file in its place as it stands, never a file a link leads to.
bool pictureFacts(const std::string& picture, PictureSource& source)
{
    return fileFacts(picture, false, source.picture) && source.picture.bytes != 0;
}

// The picture's path relative to the web folder; paths outside it are not recorded.
bool relativePicture(const std::string& webFolder, const std::string& picture, std::string& relative)
{
    if (picture.compare(0, webFolder.size(), webFolder) != 0)
        return false;
    relative = picture.substr(webFolder.size());
    return !relative.empty() && relative.find('\n') == std::string::npos;
}

template <typename Number>
bool field(std::string_view& line, Number& value)
{
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc{} || end == line.data() + line.size() || *end != ' ')
        return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
    return true;
}

bool fields(std::string_view& line, FileFacts& f)
{
    return field(line, f.bytes) && field(line, f.modified) && field(line, f.inode) && field(line, f.changed);
}

bool parseLine(std::string_view line, PictureSource& s, std::string_view& picture)
{
    if (!(field(line, s.photoPathHash) && fields(line, s.photo) && field(line, s.size) && fields(line, s.picture))
        || line.empty())
        return false;
    picture = line;
    return true;
}

// Any line of the record: a picture, "f" and a file's facts, or "d"; then the path.
bool parseEntry(std::string_view line, bool picturesOnly, RecordedEntry& entry)
{
    entry = RecordedEntry{};
    if (!picturesOnly && line.size() > 2 && line[1] == ' ' && (line[0] == 'f' || line[0] == 'd')) {
        entry.kind = line[0] == 'f' ? RecordedEntry::Kind::file : RecordedEntry::Kind::folder;
        line.remove_prefix(2);
        if (entry.kind == RecordedEntry::Kind::file && !fields(line, entry.source.picture))
            return false;
        entry.path = line;
        return !line.empty();
    }
    return parseLine(line, entry.source, entry.path);
}

// Reads a file line by line through a fixed buffer. A line longer than the bound, a
// read error or more bytes than the cap end the reading as failed.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // False at the end of the file (a last line without its newline is damage) or on
    // failure (failed() tells).
    bool next(std::string_view& line)
    {
        for (;;) {
            const char* newline = static_cast<const char*>(std::memchr(buffer_ + begin_, '\n', end_ - begin_));
            if (newline) {
                const std::size_t length = static_cast<std::size_t>(newline - (buffer_ + begin_));
                if (length > kPictureRecordMaxLine)
                    return fail();
                line = std::string_view(buffer_ + begin_, length);
                begin_ += length + 1;
                return true;
            }
            if (end_ - begin_ >= kPictureRecordMaxLine)
                return fail();
            // Moves the partial line to the front, then fills the rest.
            std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            const ssize_t n = ::read(fd_, buffer_ + end_, sizeof buffer_ - end_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail();
            if (n == 0)
                return end_ == 0 ? false : fail();
            end_ += static_cast<std::size_t>(n);
            total_ += static_cast<std::uintmax_t>(n);
            if (total_ > kPictureRecordCap) {
                tooLarge_ = true;
                return fail();
            }
        }
    }

    bool failed() const { return failed_; }
    bool tooLarge() const { return tooLarge_; }

private:
    bool fail()
    {
        failed_ = true;
        return false;
    }

    static_assert(kPictureRecordMaxLine < 65536);
    int fd_;
    char buffer_[65536];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uintmax_t total_ = 0;
    bool failed_ = false;
    bool tooLarge_ = false;
};

std::string tooLargeNotice(const std::string& path, bool bytes)
{
    return "le relevé des images « " + path + " » "
        + (bytes ? "dépasse " + std::to_string(kPictureRecordCap >> 20) + " Mio"
                 : "nomme plus de " + std::to_string(kPictureRecordMaxPictures) + " images")
        + " : il est ignoré, toutes les images sont refaites et il est réécrit";
}

std::string placeNotice(const std::string& path, mode_t mode)
{
    if (S_ISDIR(mode))
        return "« " + path
            + " » est un dossier à la place du relevé des images : toutes les images sont refaites, "
              "et le relevé n'est pas enregistré tant que ce dossier est là";
    return "« " + path
        + " » n'est pas un fichier ordinaire mais tient la place du relevé des images : toutes les "
          "images sont refaites, et il est remplacé par le relevé";
}

} // namespace

bool fileFactsAt(int folder, const char* name, FileFacts& facts)
{
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    factsOf(info, facts);
    return true;
}

bool photoSource(const std::string& photo, int size, PictureSource& source)
{
    // The same photo, whether the run named its folder relatively or not.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(photo, error);
    source.photoPathHash = pathHash(error ? photo : absolute.lexically_normal().string());
    source.size = size;
    return fileFacts(photo, true, source.photo);
}

namespace {

// The record's file, open for reading, once what stands at its name is known to be a
// regular file within the cap; -1 when there is none to read (notice says why, when it is
// something else). Looked at before it is opened: a device is not even opened.
int openRecord(int folder, const std::string& path, std::string& notice, bool contents, struct stat& info)
{
    // Through the web folder the run opened; a path when it has none.
    const char* name = folder == AT_FDCWD ? path.c_str() : kPictureRecordFile;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return -1; // none yet, or out of reach: every picture is remade
    if (!S_ISREG(info.st_mode)) {
        notice = placeNotice(path, info.st_mode);
        return -1;
    }
    if (!contents)
        return -1;
    // It may have been swapped since: never blocks, never follows a link, never a terminal.
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            notice = placeNotice(path, S_IFLNK);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        notice = placeNotice(path, info.st_mode);
        ::close(fd);
        return -1;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kPictureRecordCap) {
        notice = tooLargeNotice(path, true);
        ::close(fd);
        return -1;
    }
    return fd;
}

// A picture named twice (never by a run) is trusted on neither line.
template <typename Entry>
void keepPicturesNamedOnce(std::vector<Entry>& pictures)
{
    std::sort(pictures.begin(), pictures.end(), [](const Entry& a, const Entry& b) { return a.picture < b.picture; });
    auto kept = pictures.begin();
    for (auto it = pictures.begin(); it != pictures.end();) {
        auto next = it + 1;
        while (next != pictures.end() && next->picture == it->picture)
            ++next;
        if (next == it + 1)
            *kept++ = *it;
        it = next;
    }
    pictures.erase(kept, pictures.end());
}

} // namespace

namespace {

// Reads every line of the record once, in order, handing each entry on; false as soon as
// one is damaged (what was handed on before must then be dropped).
bool readEntries(int fd, const std::string& path, std::size_t maxEntries, std::string& notice,
                 const std::function<void(const RecordedEntry&)>& each)
{
    LineReader reader(fd);
    std::string_view line;
    if (!reader.next(line))
        return false;
    // The header: the form of the lines, then the rules the pictures were made under.
    const std::string rules = " " + std::to_string(kPictureRules);
    const bool picturesOnly = line == std::string(kPicturesOnlyHeader) + rules;
    if (!picturesOnly && line != std::string(kHeader) + rules)
        return false;
    std::size_t entries = 0;
    RecordedEntry entry;
    while (reader.next(line)) {
        if (!parseEntry(line, picturesOnly, entry))
            return false;
        if (++entries > maxEntries) {
            notice = tooLargeNotice(path, false);
            return false;
        }
        each(entry);
    }
    if (reader.tooLarge())
        notice = tooLargeNotice(path, true);
    return !reader.failed();
}

} // namespace

PictureRecord PictureRecord::read(const std::string& webFolder, std::string& notice, bool contents)
{
    return read(AT_FDCWD, webFolder, notice, contents);
}

PictureRecord PictureRecord::read(int webFd, const std::string& webFolder, std::string& notice, bool contents)
{
    PictureRecord record;
    const std::string path = webFolder + kPictureRecordFile;
    struct stat info {};
    const int fd = openRecord(webFd, path, notice, contents, info);
    if (fd < 0)
        return record;

    // Room for the lines the file could hold at most, of which only those read are touched.
    record.pictures_.reserve(
        std::min<std::size_t>(kPictureRecordMaxPictures, static_cast<std::size_t>(info.st_size) / kShortestLine));
    bool tooMany = false;
    const bool sound = readEntries(fd, path, 2 * kPictureRecordMaxPictures, notice, [&](const RecordedEntry& entry) {
        if (entry.kind != RecordedEntry::Kind::picture || tooMany)
            return;
        if (record.pictures_.size() < kPictureRecordMaxPictures)
            record.pictures_.push_back({pathHash(entry.path), entry.source});
        else
            tooMany = true;
    });
    ::close(fd);
    if (tooMany)
        notice = tooLargeNotice(path, false);
    if (!sound || tooMany)
        return PictureRecord{}; // damaged: trust none of it
    keepPicturesNamedOnce(record.pictures_);
    return record;
}

bool readRecordEntries(int webFd, const std::string& webFolder, const std::function<void(const RecordedEntry&)>& each)
{
    std::string notice;
    struct stat info {};
    const int fd = openRecord(webFd, webFolder + kPictureRecordFile, notice, true, info);
    if (fd < 0)
        return false;
    // Once whole, to know it sound; then again, for each of its entries.
    const auto nothing = [](const RecordedEntry&) {};
    const bool sound = readEntries(fd, webFolder, 2 * kPictureRecordMaxPictures, notice, nothing)
        && ::lseek(fd, 0, SEEK_SET) == 0 && readEntries(fd, webFolder, 2 * kPictureRecordMaxPictures, notice, each);
    ::close(fd);
    return sound;
}

const PictureSource* PictureRecord::find(const std::string& relative) const
{
    const std::uint64_t hash = pathHash(relative);
    const auto found = std::lower_bound(pictures_.begin(), pictures_.end(), hash,
                                        [](const Entry& entry, std::uint64_t value) { return entry.picture < value; });
    return found != pictures_.end() && found->picture == hash ? &found->source : nullptr;
}

bool PictureRecord::upToDate(const std::string& webFolder, const std::string& picture, const std::string& photo,
                             int size) const
{
    std::string relative;
    PictureSource now;
    if (!relativePicture(webFolder, picture, relative))
        return false;
    const PictureSource* recorded = find(relative);
    return recorded && photoSource(photo, size, now) && pictureFacts(picture, now) && *recorded == now;
}

bool PictureRecord::upToDate(const std::string& webFolder, const std::string& picture, const FileFacts& pictureNow,
                             const std::string& photo, int size) const
{
    std::string relative;
    PictureSource now;
    if (!relativePicture(webFolder, picture, relative) || pictureNow.bytes == 0)
        return false;
    now.picture = pictureNow;
    const PictureSource* recorded = find(relative);
    return recorded && photoSource(photo, size, now) && *recorded == now;
}

void PictureRecord::keep(const std::string& webFolder, const std::string& picture, PictureRecordWriter& into) const
{
    std::string relative;
    if (!relativePicture(webFolder, picture, relative))
        return;
    if (const PictureSource* recorded = find(relative))
        into.add(relative, *recorded);
}

PictureRecordWriter::PictureRecordWriter(std::string webFolder) : webFolder_(std::move(webFolder))
{
}

PictureRecordWriter::~PictureRecordWriter()
{
    if (file_) {
        std::fclose(file_);
        ::unlinkat(folder_, temp_.c_str(), 0);
    }
}

bool PictureRecordWriter::open()
{
    if (file_ || failed_)
        return file_ != nullptr;
    std::string name;
    // Named relative to the web folder's descriptor when the run gave one.
    const int fd = common::createTemporaryFile(folder_, folder_ == AT_FDCWD ? webFolder_ : std::string(), name);
    if (fd < 0 || !(file_ = ::fdopen(fd, "w"))) {
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(folder_, name.c_str(), 0);
        }
        failed_ = true;
        return false;
    }
    ::fchmod(fd, 0644);
    temp_ = name;
    std::fprintf(file_, "%s %d\n", kHeader, kPictureRules);
    return true;
}

void PictureRecordWriter::add(const std::string& relative, const PictureSource& s)
{
    if (!open())
        return;
    const auto facts = [this](const FileFacts& f) {
        std::fprintf(file_, "%llu %lld %llu %lld ", static_cast<unsigned long long>(f.bytes),
                     static_cast<long long>(f.modified), static_cast<unsigned long long>(f.inode),
                     static_cast<long long>(f.changed));
    };
    std::fprintf(file_, "%llu ", static_cast<unsigned long long>(s.photoPathHash));
    facts(s.photo);
    std::fprintf(file_, "%d ", s.size);
    facts(s.picture);
    std::fprintf(file_, "%s\n", relative.c_str());
    named_.push_back(pathHash(relative));
}

void PictureRecordWriter::addFile(const std::string& relative, const FileFacts& f)
{
    if (!open() || relative.find('\n') != std::string::npos)
        return;
    std::fprintf(file_, "f %llu %lld %llu %lld %s\n", static_cast<unsigned long long>(f.bytes),
                 static_cast<long long>(f.modified), static_cast<unsigned long long>(f.inode),
                 static_cast<long long>(f.changed), relative.c_str());
    named_.push_back(pathHash(relative));
}

void PictureRecordWriter::addFolder(const std::string& relative)
{
    if (!open() || relative.find('\n') != std::string::npos)
        return;
    std::fprintf(file_, "d %s\n", relative.c_str());
    named_.push_back(pathHash(relative));
}

void PictureRecordWriter::add(const RecordedEntry& entry)
{
    const std::string relative(entry.path);
    switch (entry.kind) {
    case RecordedEntry::Kind::picture: add(relative, entry.source); break;
    case RecordedEntry::Kind::file: addFile(relative, entry.source.picture); break;
    case RecordedEntry::Kind::folder: addFolder(relative); break;
    }
}

std::vector<std::uint64_t> PictureRecordWriter::named() const
{
    std::vector<std::uint64_t> named = named_;
    std::sort(named.begin(), named.end());
    return named;
}

void PictureRecordWriter::note(const std::string& picture, PictureSource source)
{
    std::string relative;
    if (relativePicture(webFolder_, picture, relative) && pictureFacts(picture, source))
        add(relative, source);
}

void PictureRecordWriter::noteRead(const std::string& picture, const PictureSource& source)
{
    std::string relative;
    if (relativePicture(webFolder_, picture, relative) && source.picture.bytes != 0)
        add(relative, source);
}

void PictureRecordWriter::commit()
{
    if (!open())
        return;
    std::FILE* file = file_;
    file_ = nullptr;
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    // rename() replaces a file, a link, a FIFO or a device node by name alone, without
    // opening it; a folder in the record's place makes it fail, and the folder stays.
    const std::string target = folder_ == AT_FDCWD ? webFolder_ + kPictureRecordFile : kPictureRecordFile;
    if (std::fclose(file) == 0 && written && ::renameat(folder_, temp_.c_str(), folder_, target.c_str()) == 0)
        return;
    ::unlinkat(folder_, temp_.c_str(), 0);
}

} // namespace generator
