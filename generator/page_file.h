#pragma once

#include <string>

namespace generator {

// Writes one page: the text, then CR LF, as pure ASCII (see encodeAscii), through a
// temporary file renamed over the target. On failure GenerationError names the page and
// the earlier file of that name is left as it was.
void writePage(const std::string& path, const std::string& text);

class AlbumFolders;
// The same for a page under the album's web folder, written through the run's open
// folders (see AlbumFolders): never anywhere else, whatever stands at its folder's path now.
void writePage(AlbumFolders& folders, const std::string& path, const std::string& text);

} // namespace generator
