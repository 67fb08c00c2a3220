/*
 * Copies photo files into the album and packs them into an uncompressed ZIP, all through POSIX
 * descriptors. openRegular, pour and writeAll form the shared read and write path, with the CRC-32
 * following the bytes as pour moves them. copyOriginal and writeStoredZip each fill a temporary
 * file inside the target folder and rename it over the name only once complete, removing it on any
 * exception. The ZIP is written in one pass: each local header with a blank CRC, the file's bytes,
 * the CRC patched back, then the central directory and end records, with Zip64 fields once a value
 * no longer fits.
 */
#include "generator/modern/original_files.h"

#include "common/atomic_file.h"
#include "generator/album/generation_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace generator {

namespace {

constexpr std::size_t kPiece = 1 << 20;
// The largest value a 4-byte ZIP field holds; a size or offset at or above it is stored as this
// marker, its real value going into a Zip64 field.
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFFu;

// Closes its descriptor on scope exit; release hands it back so a caller can close it and check
// the result.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

[[noreturn]] void fail(const std::string& what, const std::string& path, int error)
{
    throw GenerationError(what + " « " + path
                          + " » : " + frenchReason(std::error_code(error, std::generic_category())));
}

// A regular file opened for reading, never blocking on a FIFO or a device.
int openRegular(const std::string& path, struct stat& info)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; fstat then refuses anything
    // but a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        fail("impossible de lire", path, errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        fail("impossible de lire", path, error);
    }
    return fd;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& shownPath)
{
    // Partial writes continue where they stopped and EINTR retries; a write of zero bytes is
    // reported as ENOSPC rather than looping forever.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("impossible d'écrire", shownPath, n < 0 ? errno : ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Copies the rest of `from` into `to`, the CRC and the byte count following; at most
// expected bytes, so a file that grows meanwhile still matches the size written first.
std::uint64_t pour(int from, int to, std::uint64_t expected, std::uint32_t* crc, const std::string& source,
                   const std::string& target, const std::function<void(std::uint64_t)>& copied)
{
    std::vector<char> piece(kPiece);
    std::uint64_t total = 0;
    // Reading stops at expected bytes or end of file: a file that grew from 3 to 3.5 MiB still
    // stops after 3; a short total is left for the caller to refuse.
    while (total < expected) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, expected - total));
        const ssize_t n = ::read(from, piece.data(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("impossible de lire", source, errno);
        if (n == 0)
            break;
        if (crc)
            *crc = crc32(*crc, reinterpret_cast<const unsigned char*>(piece.data()), static_cast<std::size_t>(n));
        writeAll(to, piece.data(), static_cast<std::size_t>(n), target);
        total += static_cast<std::uint64_t>(n);
        if (copied)
            copied(static_cast<std::uint64_t>(n));
    }
    return total;
}

// Little-endian, lowest byte first: put(out, 0x0800, 2) appends 0x00 then 0x08.
void put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// MS-DOS time and date, as ZIP stores them, of the local time t.
std::pair<std::uint16_t, std::uint16_t> dosTime(std::time_t t)
{
    std::tm local{};
    // A time that cannot be converted, or one before 1980, which the format cannot hold, becomes
    // the format's first day at midnight.
    if (!::localtime_r(&t, &local) || local.tm_year < 80)
        return {0, (1 << 5) | 1}; // 1980-01-01, the format's first day
    // Seconds are halved, so 14:37:09 becomes (14 << 11) | (37 << 5) | 4; years count from 1980,
    // months from 1.
    const auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    const auto date =
        static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return {time, date};
}

struct Written {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

std::string localHeader(const Written& w)
{
    // Version 45 and a 20-byte extra field come with a big entry: id 1, length 16, then both sizes
    // in 8 bytes each.
    const bool big = w.size >= kZip32Limit;
    std::string h;
    put(h, 0x04034b50, 4);
    put(h, big ? 45 : 20, 2);
    put(h, 0x0800, 2); // names in UTF-8
    put(h, 0, 2);      // stored
    // The header's first 14 bytes end here, where the CRC placeholder starts; writeEntries patches
    // it at exactly that offset.
    put(h, w.time, 2), put(h, w.date, 2);
    put(h, 0, 4); // the CRC, written once the bytes are read
    put(h, big ? kZip32Limit : w.size, 4), put(h, big ? kZip32Limit : w.size, 4);
    put(h, w.name.size(), 2), put(h, big ? 20 : 0, 2);
    h += w.name;
    if (big)
        put(h, 1, 2), put(h, 16, 2), put(h, w.size, 8), put(h, w.size, 8);
    return h;
}

std::string centralHeader(const Written& w)
{
    std::string extra;
    // Only the values that overflowed go in, sizes before offset: a small entry at a large offset
    // carries just its 8-byte offset.
    if (w.size >= kZip32Limit)
        put(extra, w.size, 8), put(extra, w.size, 8);
    if (w.offset >= kZip32Limit)
        put(extra, w.offset, 8);
    if (!extra.empty())
        extra = std::string() + '\x01' + '\0' + static_cast<char>(extra.size()) + '\0' + extra;
    const bool big = !extra.empty();
    std::string h;
    put(h, 0x02014b50, 4);
    put(h, (3 << 8) | 45, 2); // made on Unix
    put(h, big ? 45 : 20, 2);
    put(h, 0x0800, 2), put(h, 0, 2);
    put(h, w.time, 2), put(h, w.date, 2), put(h, w.crc, 4);
    put(h, std::min(w.size, kZip32Limit), 4), put(h, std::min(w.size, kZip32Limit), 4);
    put(h, w.name.size(), 2), put(h, extra.size(), 2), put(h, 0, 2), put(h, 0, 2), put(h, 0, 2);
    // External attributes hold a Unix regular file mode in their upper 16 bits.
    put(h, std::uint64_t(0100644) << 16, 4);
    put(h, std::min(w.offset, kZip32Limit), 4);
    return h + w.name + extra;
}

std::string endRecords(std::uint64_t entries, std::uint64_t directoryAt, std::uint64_t directorySize)
{
    std::string e;
    // The Zip64 end record and its locator are added only when a count or position overflows; the
    // classic end record always follows, its fields capped.
    if (entries >= 0xFFFF || directoryAt >= kZip32Limit || directorySize >= kZip32Limit) {
        const std::uint64_t zip64At = directoryAt + directorySize;
        put(e, 0x06064b50, 4), put(e, 44, 8), put(e, (3 << 8) | 45, 2), put(e, 45, 2), put(e, 0, 4), put(e, 0, 4);
        put(e, entries, 8), put(e, entries, 8), put(e, directorySize, 8), put(e, directoryAt, 8);
        put(e, 0x07064b50, 4), put(e, 0, 4), put(e, zip64At, 8), put(e, 1, 4);
    }
    put(e, 0x06054b50, 4), put(e, 0, 2), put(e, 0, 2);
    put(e, std::min<std::uint64_t>(entries, 0xFFFF), 2), put(e, std::min<std::uint64_t>(entries, 0xFFFF), 2);
    put(e, std::min(directorySize, kZip32Limit), 4), put(e, std::min(directoryAt, kZip32Limit), 4), put(e, 0, 2);
    return e;
}

// Every entry, header then bytes, its CRC written back into its header once read.
std::vector<Written> writeEntries(int out, const std::vector<ZipEntry>& entries, const std::string& shownPath,
                                  const std::function<void(std::uint64_t, std::uint64_t)>& progress)
{
    // A first pass sums every file's size for progress, failing before any entry is written if one
    // cannot be read.
    std::vector<struct stat> infos(entries.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Descriptor probe(openRegular(entries[i].path, infos[i]));
        total += static_cast<std::uint64_t>(infos[i].st_size);
    }
    std::vector<Written> written;
    std::uint64_t at = 0;
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        struct stat info {};
        Descriptor in(openRegular(entries[i].path, info));
        Written w;
        w.name = entries[i].name;
        w.size = static_cast<std::uint64_t>(info.st_size);
        w.offset = at;
        std::tie(w.time, w.date) = dosTime(info.st_mtime);
        const std::string header = localHeader(w);
        writeAll(out, header.data(), header.size(), shownPath);
        w.crc = 0;
        const std::uint64_t read =
            pour(in.get(), out, w.size, &w.crc, entries[i].path, shownPath, [&](std::uint64_t n) {
                done += n;
                if (progress)
                    progress(done, total);
            });
        // A file that shrank since its header was written is refused, as the header already states
        // its size.
        if (read != w.size)
            fail("fichier raccourci pendant la création de l'archive :", entries[i].path, EIO);
        std::string crc;
        put(crc, w.crc, 4);
        // pwrite leaves the file position at the end of the copied bytes, so the next header
        // follows them.
        if (::pwrite(out, crc.data(), 4, static_cast<off_t>(at + 14)) != 4)
            fail("impossible d'écrire", shownPath, errno);
        // A 40-byte header with 1000 bytes moves the next header from offset 0 to 1040.
        at += header.size() + w.size;
        written.push_back(std::move(w));
    }
    return written;
}

} // namespace

std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverting before and after lets calls chain: continuing from the first piece's result gives
    // the CRC of both pieces, starting from 0.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool copyOriginal(const std::string& source, int folder, const std::string& name, const std::string& shownPath)
{
    struct stat info {};
    Descriptor in(openRegular(source, info));
    struct stat there {};
    // An existing regular file of equal size and modification time, to the nanosecond, counts as
    // this copy and nothing is written; AT_SYMLINK_NOFOLLOW keeps a link there from counting.
    if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(there.st_mode)
        && there.st_size == info.st_size && there.st_mtim.tv_sec == info.st_mtim.tv_sec
        && there.st_mtim.tv_nsec == info.st_mtim.tv_nsec)
        return false;
    std::string temp;
    // The temporary file sits in the target folder, so the rename below stays within one file
    // system.
    Descriptor out(common::createTemporaryFile(folder, {}, temp));
    if (out.get() < 0)
        fail("impossible d'écrire", shownPath, errno);
    try {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        if (pour(in.get(), out.get(), size, nullptr, source, shownPath, {}) != size)
            fail("fichier raccourci pendant sa copie :", source, EIO);
        // The source's times are copied so the check above finds this copy unchanged next run.
        const timespec times[2] = {info.st_atim, info.st_mtim};
        if (::fchmod(out.get(), static_cast<mode_t>(common::replacementMode(folder, name))) != 0
            || ::futimens(out.get(), times) != 0 || ::close(out.release()) != 0)
            fail("impossible d'écrire", shownPath, errno);
        // renameat replaces a link standing at the name, never what it points to.
        if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0)
            fail("impossible de remplacer", shownPath, errno);
    } catch (...) {
        ::unlinkat(folder, temp.c_str(), 0);
        // Any failure removes the temporary file and rethrows, leaving whatever stood at the name
        // untouched.
        throw;
    }
    return true;
}

std::string zipContentsLine(const std::vector<ZipEntry>& entries)
{
    std::string line;
    for (const ZipEntry& entry : entries) {
        struct stat info {};
        Descriptor probe(openRegular(entry.path, info));
        // One tab-separated line per entry; any change to a file's size or time, or to the list,
        // changes the text.
        line += entry.name + '\t' + std::to_string(info.st_size) + '\t' + std::to_string(info.st_mtim.tv_sec) + '.'
            + std::to_string(info.st_mtim.tv_nsec) + '\n';
    }
    return line;
}

void writeStoredZip(const std::vector<ZipEntry>& entries, int folder, const std::string& name,
                    const std::string& shownPath, const std::function<void(std::uint64_t, std::uint64_t)>& progress)
{
    std::string temp;
    Descriptor out(common::createTemporaryFile(folder, {}, temp));
    if (out.get() < 0)
        fail("impossible d'écrire", shownPath, errno);
    try {
        const std::vector<Written> written = writeEntries(out.get(), entries, shownPath, progress);
        // The central directory starts where the last entry ends.
        const off_t end = ::lseek(out.get(), 0, SEEK_END);
        if (end < 0)
            fail("impossible d'écrire", shownPath, errno);
        std::string directory;
        for (const Written& w : written)
            directory += centralHeader(w);
        const std::uint64_t directorySize = directory.size();
        directory += endRecords(written.size(), static_cast<std::uint64_t>(end), directorySize);
        writeAll(out.get(), directory.data(), directory.size(), shownPath);
        if (::fchmod(out.get(), static_cast<mode_t>(common::replacementMode(folder, name))) != 0
            || ::close(out.release()) != 0)
            fail("impossible d'écrire", shownPath, errno);
        // The rename replaces the old ZIP in one step: a reader sees the old archive or the whole
        // new one.
        if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0)
            fail("impossible de remplacer", shownPath, errno);
    } catch (...) {
        ::unlinkat(folder, temp.c_str(), 0);
        throw;
    }
}

} // namespace generator
