#include "common/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include <dirent.h>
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
    FileDescriptor fd(createTemporary(folder, temp, shownPath));
    fillAndRename(fd, folder, temp, name, data, size, shownPath);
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

bool allLettersOrDigits(std::string_view text)
{
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool endsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

// Unlinks the leftover temporaries of one open folder; returns the folder's sub-folders
// (not links) when wanted.
void removeIn(int fd, std::vector<std::string>* subFolders)
{
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) && isLeftoverTemporaryName(name))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        else if (S_ISDIR(info.st_mode) && subFolders)
            subFolders->emplace_back(name);
    }
    if (subFolders) {
        for (const std::string& name : *subFolders) {
            const int sub = ::openat(::dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                removeIn(sub, nullptr);
        }
    }
    ::closedir(listing);
}

} // namespace

bool isLeftoverTemporaryName(std::string_view name)
{
    constexpr std::string_view kShortPrefix = ".varnook.";
    if (name.size() == kTemporaryNameLength && name.starts_with(kShortPrefix))
        return allLettersOrDigits(name.substr(kShortPrefix.size()));
    // The picture record's ".varnook-images.XXXXXX", whatever mkostemp put in the six.
    constexpr std::string_view kRecordPrefix = ".varnook-images.";
    if (name.size() == kRecordPrefix.size() + 6 && name.starts_with(kRecordPrefix))
        return true;
    // ".NAME.jpg.XXXXXX", as mkstemp completes temporaryTemplate for a picture.
    if (name.size() < 1 + 1 + 4 + 7 || name[0] != '.' || name[name.size() - 7] != '.'
        || !allLettersOrDigits(name.substr(name.size() - 6)))
        return false;
    const std::string_view stem = name.substr(0, name.size() - 7);
    return endsWithNoCase(stem, ".jpg") || endsWithNoCase(stem, ".jpeg");
}

void removeLeftoverTemporaries(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<std::string> subFolders;
    removeIn(fd, &subFolders);
}

} // namespace common
