/*
 * Writes files whole or not at all: a new temporary file is created beside the target, filled,
 * given the target's mode and renamed over it, and temporaries left by a killed writer can later
 * be swept away. Temporary names carry six check letters derived from their eight random ones, so
 * the sweep recognises only names made here. Every descriptor opened here is close-on-exec, and
 * folder walks open each step relative to the previous one without following links. Writers and
 * readWholeFile throw std::system_error through fail; createTemporaryFile and openInside return
 * -1, and the sweep skips what it cannot open.
 */
#include "common/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// The code is the caller's saved errno or a chosen one; the message quotes the path, as in "cannot
// write 'a.jpg'".
[[noreturn]] void fail(int error, const std::string& what, const std::string& path)
{
    throw std::system_error(error, std::generic_category(), what + " '" + path + "'");
}

// The set-and-restore runs once, at the first call, as the initialisation of a function-local
// static; later umask changes are not seen.
mode_t processUmask()
{
    // umask can only be read by setting it; do it once, before any thread writes files.
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Closes its descriptor on scope exit, so every early throw releases it; copying is deleted so no
// two owners close one number, and a negative value is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Leaves -1 behind so the destructor skips it; fillAndRename uses this to close the file
    // itself and check the result.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// write may store fewer bytes than asked, so the loop advances by what was written; an interrupted
// call is retried, any other error throws.
void writeAll(int fd, const char* data, std::size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "cannot write", path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

unsigned replacementMode(const std::string& path)
{
    return replacementMode(AT_FDCWD, path);
}

unsigned replacementMode(int folder, const std::string& name)
{
    struct stat existing {};
    // A link at the name, or anything not a regular file, falls through to the default; masking
    // with 0777 turns an existing 04755 file into 0755.
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777;
    // With a umask of 022 this gives 0644.
    return 0666 & ~processUmask();
}

namespace {

constexpr std::string_view kTemporaryMarker = ".varnook.";
constexpr std::size_t kRandomLength = 8;
// 23 characters minus the 9 of the marker minus 8 random ones leaves 6 check letters.
constexpr std::size_t kCheckLength = kTemporaryNameLength - kTemporaryMarker.size() - kRandomLength;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::uint64_t kLetterCount = sizeof kLetters - 1;

// The letters a random part determines: FNV-1a of it, salted so that no other program's
// names happen to follow the rule, written in base 62.
std::string checkLetters(std::string_view random)
{
    std::uint64_t hash = 14695981039346656037ull;
    // The salt is hashed first, so the random part continues from a different state than an
    // unsalted hash.
    for (const char c : std::string_view("varnook temporary file ")) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    for (const char c : random) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    std::string check;
    // Six base-62 digits, least significant first; a random tail passes the check about once in 62
    // to the 6th, some 5.7e10, names.
    for (std::size_t i = 0; i < kCheckLength; ++i, hash /= kLetterCount)
        check += kLetters[hash % kLetterCount];
    return check;
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::string temporaryName()
{
    // One generator per thread, so names are drawn without locking; the process id separates
    // processes seeded alike.
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    std::string part;
    for (std::size_t i = 0; i < kRandomLength; ++i)
        part += kLetters[random() % kLetterCount];
    return std::string(kTemporaryMarker) + part + checkLetters(part);
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryNameLength || !name.starts_with(kTemporaryMarker))
        return false;
    const std::string_view rest = name.substr(kTemporaryMarker.size());
    for (const char c : rest)
        if (!isLetterOrDigit(c))
            return false;
    // The check letters are recomputed from the first eight and must match exactly, so a name of
    // the right shape with chosen letters fails.
    return rest.substr(kRandomLength) == checkLetters(rest.substr(0, kRandomLength));
}

int createTemporaryFile(int folder, const std::string& folderText, std::string& path)
{
    // Only a taken name is retried, each time with a fresh name; after 100 collisions the call
    // reports EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folderText + temporaryName();
        // O_CREAT with O_EXCL fails on any existing entry, a link included, so the file returned
        // is always newly made.
        const int fd = ::openat(folder, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Any other error returns at once with errno as openat left it; path keeps the last name
        // tried.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

namespace {

// What both forms do once the temporary file is made: its mode, its bytes, then the rename
// over the target; on any failure the temporary file goes. folder is AT_FDCWD for paths.
void fillAndRename(FileDescriptor& fd, int folder, const std::string& temp, const std::string& name, const void* data,
                   std::size_t size, const std::string& shownPath)
{
    try {
        // The temporary file was created 0600.
        const mode_t mode = replacementMode(folder, name);
        if (::fchmod(fd.get(), mode) != 0)
            fail(errno, "cannot set the mode of", shownPath);
        writeAll(fd.get(), static_cast<const char*>(data), size, shownPath);
        // Released first so the descriptor is closed exactly once, here; an error from close
        // counts as a failed write.
        if (::close(fd.release()) != 0)
            fail(errno, "cannot write", shownPath);
        // renameat replaces a link standing at the name, never what it points to.
        if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0)
            fail(errno, "cannot replace", shownPath);
    } catch (...) {
        ::unlinkat(folder, temp.c_str(), 0);
        throw;
    }
}

} // namespace

void writeFileAtomically(int folder, const std::string& name, const void* data, std::size_t size,
                         const std::string& shownPath)
{
    std::string temp;
    FileDescriptor fd(createTemporaryFile(folder, {}, temp));
    if (fd.get() < 0)
        fail(errno, "cannot create", shownPath);
    fillAndRename(fd, folder, temp, name, data, size, shownPath);
}

void writeFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    // "img/640/a.jpg" gives the prefix "img/640/", keeping the temporary in the target's folder so
    // the rename stays on one file system.
    const std::size_t slash = path.find_last_of('/');
    std::string temp;
    FileDescriptor fd(createTemporaryFile(AT_FDCWD, slash == std::string::npos ? "" : path.substr(0, slash + 1), temp));
    if (fd.get() < 0)
        fail(errno, "cannot create", path);
    fillAndRename(fd, AT_FDCWD, temp, path, data, size, path);
}

std::string readWholeFile(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, "cannot open", path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        fail(errno, "cannot read", path);
    if (!S_ISREG(info.st_mode))
        fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, "not a regular file:", path);
    // Read straight into the result; a file that grows meanwhile is read to its end.
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        // Grows by 64 KiB when full: a 1000-byte file fills its 1000, one more read into the added
        // space returns 0, and the final resize trims back to 1000.
        if (filled == content.size())
            content.resize(content.size() + (1 << 16));
        const ssize_t n = ::read(fd.get(), content.data() + filled, content.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "cannot read", path);
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    content.resize(filled);
    return content;
}

namespace {

// Unlinks the leftover temporaries of one open folder, then closes it.
void removeIn(int fd)
{
    // On success the listing owns fd and closedir closes it; on failure it is closed here, so the
    // descriptor is always used up.
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat info {};
        // Read without following links, so a link or folder bearing a temporary name is kept; a
        // failed unlink is ignored.
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace

void removeLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& subFolders)
{
    const int top = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return;
    removeLeftoverTemporaries(top, subFolders);
}

void removeLeftoverTemporaries(int folder, const std::vector<std::string>& subFolders)
{
    // A duplicate keeps the caller's descriptor open, since removeIn closes what it is given.
    const int top = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (top < 0)
        return;
    for (const std::string& relative : subFolders) {
        const int fd = openInside(top, relative);
        if (fd >= 0)
            removeIn(fd);
    }
    // Cleared last because removeIn closes top, which every openInside call above needed.
    removeIn(top);
}

int openInside(int top, const std::string& relative)
{
    int fd = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
    std::size_t start = 0;
    while (fd >= 0 && start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string step = relative.substr(start, end - start);
        // With O_NOFOLLOW and O_DIRECTORY, "img/640" opens "img" then "640", and a link or file at
        // either step ends the walk with -1.
        const int next = ::openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
        // An empty step, as in "a//b", makes openat fail; an empty relative returns the duplicate
        // of top.
        start = end + 1;
    }
    return fd;
}

} // namespace common
