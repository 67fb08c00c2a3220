/*
 * Keeps a record in the web folder of which generated picture came from which photo at which size.
 * A later run can then skip remaking pictures whose photo and picture files are unchanged. read
 * loads the record left by an earlier run, and upToDate compares an entry with the files on disk
 * now. keep carries an old entry over, and note adds a fresh one, to a PictureRecordWriter. The
 * writer writes lines to a temporary file that commit renames over the record.
 */
#include "picture_record.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

constexpr const char* kHeader = "varnook-images";

std::uint64_t pathHash(const std::string& path)
{
    // FNV-1a: stable from run to run and machine to machine.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool fileFacts(const std::string& path, std::uintmax_t& bytes, std::int64_t& modified)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    bytes = static_cast<std::uintmax_t>(info.st_size);
    // The time is in nanoseconds: 1 s plus 500 ns gives 1000000500.
    modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return true;
}

// The picture's path relative to the web folder; paths outside it are not recorded.
bool relativePicture(const std::string& webFolder, const std::string& picture, std::string& relative)
{
    // This is a plain prefix test. Newlines are refused because each record line ends at one.
    if (picture.compare(0, webFolder.size(), webFolder) != 0)
        return false;
    relative = picture.substr(webFolder.size());
    return !relative.empty() && relative.find('\n') == std::string::npos;
}

} // namespace

bool photoSource(const std::string& photo, int size, PictureSource& source)
{
    // The same photo, whether the run named its folder relatively or not.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(photo, error);
    // If absolute fails, the path is hashed as given.
    source.photoPathHash = pathHash(error ? photo : absolute.lexically_normal().string());
    source.size = size;
    // Returns false when the photo is not a regular file.
    return fileFacts(photo, source.photoBytes, source.photoModified);
}

PictureRecord PictureRecord::read(const std::string& webFolder)
{
    PictureRecord record;
    std::ifstream in(webFolder + kPictureRecordFile, std::ios::binary);
    std::string header;
    int rules = 0;
    // A wrong header or rules number gives an empty record, so every picture counts as not up to
    // date.
    if (!(in >> header >> rules) || header != kHeader || rules != kPictureRules)
        return record;
    std::string line;
    // Skips the rest of the header line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PictureSource source;
        std::string picture;
        // The picture name is everything after the single space that follows the six numbers, so
        // it may contain spaces.
        if (!(fields >> source.photoPathHash >> source.photoBytes >> source.photoModified >> source.size
              >> source.pictureBytes >> source.pictureModified)
            || fields.get() != ' ' || !std::getline(fields, picture) || picture.empty())
            return PictureRecord{}; // damaged: trust none of it
        record.pictures_[picture] = source;
    }
    return record;
}

bool PictureRecord::upToDate(const std::string& webFolder, const std::string& picture, const std::string& photo,
                             int size) const
{
    std::string relative;
    PictureSource now;
    // Any stat failure, or an empty picture file, counts as not up to date.
    if (!relativePicture(webFolder, picture, relative) || !photoSource(photo, size, now)
        || !fileFacts(picture, now.pictureBytes, now.pictureModified) || now.pictureBytes == 0)
        return false;
    const auto found = pictures_.find(relative);
    // Every field must match, including the size the picture was made at.
    return found != pictures_.end() && found->second == now;
}

void PictureRecord::keep(const std::string& webFolder, const std::string& picture, PictureRecordWriter& into) const
{
    std::string relative;
    if (!relativePicture(webFolder, picture, relative))
        return;
    if (const auto found = pictures_.find(relative); found != pictures_.end())
        into.add(relative, found->second);
}

PictureRecordWriter::PictureRecordWriter(std::string webFolder)
    : webFolder_(std::move(webFolder))
{
}

// Without a commit, the temporary file is removed and the old record stays.
PictureRecordWriter::~PictureRecordWriter()
{
    if (file_) {
        std::fclose(file_);
        ::unlink(temp_.c_str());
    }
}

bool PictureRecordWriter::open()
{
    // The file is opened once. After a failure the writer stays failed, and later adds are
    // dropped.
    if (file_ || failed_)
        return file_ != nullptr;
    std::string name = webFolder_ + kPictureRecordFile + ".XXXXXX";
    // The temporary file sits beside the record, so the rename stays within one folder.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0 || !(file_ = ::fdopen(fd, "w"))) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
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
    std::fprintf(file_, "%llu %llu %lld %d %llu %lld %s\n", static_cast<unsigned long long>(s.photoPathHash),
                 static_cast<unsigned long long>(s.photoBytes), static_cast<long long>(s.photoModified), s.size,
                 static_cast<unsigned long long>(s.pictureBytes), static_cast<long long>(s.pictureModified),
                 relative.c_str());
}

void PictureRecordWriter::note(const std::string& picture, PictureSource source)
{
    std::string relative;
    if (relativePicture(webFolder_, picture, relative) && fileFacts(picture, source.pictureBytes, source.pictureModified)
        && source.pictureBytes > 0)
        add(relative, source);
}

void PictureRecordWriter::commit()
{
    // commit opens the file even with no entries, so a record with only the header can replace the
    // old one.
    if (!open())
        return;
    std::FILE* file = file_;
    file_ = nullptr;
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    // The rename happens only after a clean flush and close. On any failure the temporary file is
    // deleted and the old record stays.
    if (std::fclose(file) == 0 && written && ::rename(temp_.c_str(), (webFolder_ + kPictureRecordFile).c_str()) == 0)
        return;
    ::unlink(temp_.c_str());
}

} // namespace generator
