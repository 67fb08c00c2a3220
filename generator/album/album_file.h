#pragma once

#include <optional>
#include <string>
#include <vector>

namespace generator {

// A photo folder's "album.txt": UTF-8 lines of "clé : valeur", comments after "#" at the
// start of a line, blank lines ignored. Keys are compared without case; the value is what
// follows the first colon, blanks around it trimmed. The keys:
//   exclure : NOM.jpg      the photo NOM.jpg stays out of the album (one line a photo)
//   titre : Italie         the album's title (else the folder's name)
//   description : ...      shown under the title
//   couverture : NOM       the cover: one of the folder's photos, or one of its sub-folders
//   ordre : nom | date | date décroissante    photos and sub-albums; inherited downward
//   masquer : oui          the folder (and all below it) stays out of the album
// Every other line is kept as it is when the exclusions are written back.
inline constexpr const char* kAlbumFile = "album.txt";
inline constexpr const char* kExcludeKey = "exclure";

enum class AlbumOrder { name, date, dateNewestFirst };

// What a folder's album file says; problems name each line that could not be taken, with
// the file and its line number, in French.
struct AlbumFileSettings {
    std::string title;
    std::string description;
    std::string cover;
    std::optional<AlbumOrder> order;
    bool hidden = false;
    std::vector<std::string> excluded;
    std::vector<std::string> problems;
};

// The folder's album file read whole; nothing set when it is missing. shownFolder is how
// the problems name the folder ("2024/Italie/"), the file's name appended.
AlbumFileSettings readAlbumFile(const std::string& folder, const std::string& shownFolder);

// The photos the folder's album file leaves out; none when it is missing or unreadable.
std::vector<std::string> excludedPhotos(const std::string& folder);

// Rewrites the exclusion lines of the folder's album file (made when missing, removed
// when it would hold nothing), keeping every other line in place; atomically.
// std::system_error names the file and the reason.
void writeExcludedPhotos(const std::string& folder, const std::vector<std::string>& excluded);

// photos without those excluded, in their order.
std::vector<std::string> withoutExcluded(std::vector<std::string> photos, const std::vector<std::string>& excluded);

} // namespace generator
