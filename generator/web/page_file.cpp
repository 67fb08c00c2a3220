/*
 * Writes album pages and other files, through the run's open folders when there are some and by
 * path otherwise, always by atomic replacement. writePage encodes the text plus CR LF as ASCII and
 * turns a std::system_error from the write into a French GenerationError naming the page. The
 * reference and path overloads only choose the pointer form. Through the folders, alreadyHolds
 * compares the present content first so that an unchanged file is not rewritten, and only a file
 * actually written is reported with noteWritten.
 */
#include "generator/web/page_file.h"

#include "common/atomic_file.h"
#include "generator/album/generation_error.h"
#include "generator/album/page_text.h"
#include "generator/web/album_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

// True when the file in the folder already holds exactly these bytes: a rerun then leaves
// it alone, so its date tells when it last changed and nothing is written for nothing.
bool alreadyHolds(int folder, const std::string& name, const std::string& bytes)
{
    // O_NOFOLLOW makes a link at the name fail to open, so it is treated as different and
    // replaced. O_NONBLOCK keeps a FIFO from blocking the open, and the S_ISREG check below then
    // rejects it.
    const int file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat info {};
    // The size must match before any byte is read, so a file of another length is never read at
    // all.
    bool same = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode)
        && static_cast<std::uintmax_t>(info.st_size) == bytes.size();
    std::string held(same ? bytes.size() : 0, '\0');
    // read may return fewer bytes than asked, so the loop continues until the buffer is full. A 0
    // or an error before that, as with a file that shrank, counts as different.
    for (std::size_t done = 0; same && done < held.size();) {
        const ssize_t got = ::read(file, held.data() + done, held.size() - done);
        if (got <= 0)
            same = false;
        else
            done += static_cast<std::size_t>(got);
    }
    ::close(file);
    return same && held == bytes;
}

} // namespace

void writeAlbumFile(AlbumFolders* folders, const std::string& path, const std::string& bytes)
{
    if (folders) {
        const AlbumFolders::Place place = folders->place(path);
        // An unchanged file keeps its date and is not reported as written.
        if (alreadyHolds(place.folder, place.name, bytes))
            return;
        common::writeFileAtomically(place.folder, place.name, bytes.data(), bytes.size(), path);
        // Reached only when the write did not throw.
        folders->noteWritten(place);
    } else {
        common::writeFileAtomically(path, bytes.data(), bytes.size());
    }
}

void writePage(AlbumFolders* folders, const std::string& path, const std::string& text)
{
    // The line end is added before encoding, so it is part of the ASCII bytes that alreadyHolds
    // compares.
    const std::string bytes = encodeAscii(text + "\r\n");
    try {
        writeAlbumFile(folders, path, bytes);
    } catch (const std::system_error& error) {
        throw GenerationError("impossible d'écrire la page « " + path + " » : " + frenchReason(error.code()));
    }
}

void writePage(const std::string& path, const std::string& text)
{
    writePage(nullptr, path, text);
}

void writePage(AlbumFolders& folders, const std::string& path, const std::string& text)
{
    writePage(&folders, path, text);
}

} // namespace generator
