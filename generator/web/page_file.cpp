#include "generator/web/page_file.h"

#include "common/atomic_file.h"
#include "generator/album/generation_error.h"
#include "generator/album/page_text.h"
#include "generator/web/album_folders.h"

namespace generator {

void writeAlbumFile(AlbumFolders* folders, const std::string& path, const std::string& bytes)
{
    if (folders) {
        const AlbumFolders::Place place = folders->place(path);
        common::writeFileAtomically(place.folder, place.name, bytes.data(), bytes.size(), path);
        folders->noteWritten(place);
    } else {
        common::writeFileAtomically(path, bytes.data(), bytes.size());
    }
}

void writePage(AlbumFolders* folders, const std::string& path, const std::string& text)
{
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
