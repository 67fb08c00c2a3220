#include "atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::string& path)
{
    throw std::system_error(error, std::generic_category(), what + " '" + path + "'");
}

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
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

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

std::string temporaryTemplate(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax < 16)
        nameMax = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(nameMax) - std::strlen("..XXXXXX");
    return folder + "." + name.substr(0, room) + ".XXXXXX";
}

unsigned replacementMode(const std::string& path)
{
    return replacementMode(AT_FDCWD, path);
}

unsigned replacementMode(int folder, const std::string& name)
{
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777;
    return 0666 & ~processUmask();
}

namespace {

// Creates a new hidden file of kTemporaryNameLength characters in the folder, never
// through a link (O_EXCL); name receives its name.
int createTemporary(int folder, std::string& name, const std::string& shownPath)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".varnook.";
        for (int i = 0; i < 8; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            fail(errno, "cannot create", shownPath);
    }
    fail(EEXIST, "cannot create", shownPath);
}

} // namespace

void writeFileAtomically(int folder, const std::string& name, const void* data, std::size_t size,
                         const std::string& shownPath)
{
    std::string temp;
    FileDescriptor fd(createTemporary(folder, temp, shownPath));
    try {
        const mode_t mode = replacementMode(folder, name);
        if (::fchmod(fd.get(), mode) != 0)
            fail(errno, "cannot set the mode of", shownPath);
        writeAll(fd.get(), static_cast<const char*>(data), size, shownPath);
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

void writeFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    std::string temp = temporaryTemplate(path);
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    FileDescriptor fd(::mkostemp(templ.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, "cannot create", path);
    temp.assign(templ.data());
    try {
        // mkstemp creates 0600.
        const mode_t mode = replacementMode(path);
        if (::fchmod(fd.get(), mode) != 0)
            fail(errno, "cannot set the mode of", path);
        writeAll(fd.get(), static_cast<const char*>(data), size, path);
        if (::close(fd.release()) != 0)
            fail(errno, "cannot write", path);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            fail(errno, "cannot replace", path);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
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

} // namespace common
