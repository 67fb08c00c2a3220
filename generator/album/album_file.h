#pragma once

#include <string>
#include <vector>

namespace generator {

// A photo folder's "album.txt": UTF-8 lines of "clé : valeur", comments after "#" at the
// start of a line, blank lines ignored. Keys are compared without case; the value is what
// follows the first colon, blanks around it trimmed. One key is read here:
//   exclure : NOM.jpg    the photo NOM.jpg stays out of the album (one line a photo)
// Every other line is kept as it is when the exclusions are written back.
inline constexpr const char* kAlbumFile = "album.txt";
inline constexpr const char* kExcludeKey = "exclure";

// The photos the folder's album file leaves out; none when it is missing or unreadable.
std::vector<std::string> excludedPhotos(const std::string& folder);

// Rewrites the exclusion lines of the folder's album file (made when missing, removed
// when it would hold nothing), keeping every other line in place; atomically.
// std::system_error names the file and the reason.
void writeExcludedPhotos(const std::string& folder, const std::vector<std::string>& excluded);

// photos without those excluded, in their order.
std::vector<std::string> withoutExcluded(std::vector<std::string> photos, const std::vector<std::string>& excluded);

} // namespace generator
