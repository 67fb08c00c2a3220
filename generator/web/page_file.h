#pragma once

#include <string>

namespace generator {

class AlbumFolders;

// Writes one page: the text, then CR LF, as pure ASCII (see encodeAscii), through a
// temporary file renamed over the target. On failure GenerationError names the page and
// the earlier file of that name is left as it was.
void writePage(const std::string& path, const std::string& text);

// The same for a page under the album's web folder, written through the run's open
// folders (see AlbumFolders): never anywhere else, whatever stands at its folder's path now.
void writePage(AlbumFolders& folders, const std::string& path, const std::string& text);

// Through the folders when there are some, else to the path.
void writePage(AlbumFolders* folders, const std::string& path, const std::string& text);

// Writes the bytes at path atomically (common::writeFileAtomically, whose std::system_error
// it lets through), through the folders when there are some, else to the path. Through the
// folders, a regular file that holds these very bytes already is left as it is.
void writeAlbumFile(AlbumFolders* folders, const std::string& path, const std::string& bytes);

} // namespace generator
