/*
 * Writes a generated page as ASCII text ending in CR LF, through an atomic file write. A
 * system_error becomes a GenerationError naming the page with a French reason. One overload writes
 * at a plain path; the other first resolves the path through AlbumFolders.
 */
#include "page_file.h"

#include "album_folders.h"
#include "atomic_file.h"
#include "generation_error.h"
#include "page_text.h"

namespace generator {

void writePage(const std::string& path, const std::string& text)
{
    const std::string bytes = encodeAscii(text + "\r\n");
    try {
        common::writeFileAtomically(path, bytes.data(), bytes.size());
    } catch (const std::system_error& error) {
        throw GenerationError("impossible d'écrire la page « " + path + " » : " + frenchReason(error.code()));
    }
}

} // namespace generator

namespace generator {

void writePage(AlbumFolders& folders, const std::string& path, const std::string& text)
{
    const std::string bytes = encodeAscii(text + "\r\n");
    // The place is resolved before the try, so errors raised by place are not reworded here.
    const AlbumFolders::Place place = folders.place(path);
    try {
        common::writeFileAtomically(place.folder, place.name, bytes.data(), bytes.size(), path);
    } catch (const std::system_error& error) {
        throw GenerationError("impossible d'écrire la page « " + path + " » : " + frenchReason(error.code()));
    }
}

} // namespace generator
