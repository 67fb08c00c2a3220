#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

struct AlbumSettings;

// The album's name for a listed photo: the stem (up to and including the first '.') in
// capitals or small letters by upperCaseName, the rest likewise by upperCaseExtension.
// Letters beyond ASCII follow Unicode (é <-> É); a part that is not valid UTF-8 is kept
// byte for byte.
std::string adjustedName(std::string_view listedName, bool upperCaseName, bool upperCaseExtension);

// adjustedName up to and including its first '.', then "html". A name without a dot gets
// ".html" appended, so a page never takes the photo's own name.
std::string photoPageName(std::string_view adjustedName);

// The page of a photo that shares its photoPageName with another photo: adjustedName
// without its last extension, then ".html" ("2023.07.14 PLAGE.JPG" -> "2023.07.14 PLAGE.html").
std::string wholeStemPageName(std::string_view adjustedName);

// A photo page name that fits a folder taking names of at most nameLimit bytes: the name
// itself when it fits; else its start, cut on a character boundary, then "~", eight hex
// digits of a hash of the whole name, and ".html", nameLimit bytes in all. The same name
// always gives the same page.
std::string fittedPageName(std::string_view page, std::size_t nameLimit);

// The photo page of every entry of photoFiles, with the case flags of settings: the rule's
// name, except for photos that would share one page, which get wholeStemPageName, and
// pages too long for the web folder (names of at most nameLimit bytes), which get
// fittedPageName. GenerationError, before anything is written, when two photos would share
// an image (names equal but for case, whatever the case flags) or still a page, or when a
// photo's copy would have a name too long for the web folder: the message names them and
// says what to rename.
std::vector<std::string> planPhotoPages(const AlbumSettings& settings, std::size_t nameLimit = 255);

// The names the album's pictures are made from: settings.albumNames when it names every
// photo, else photoFiles.
const std::vector<std::string>& namesOfPictures(const AlbumSettings& settings);

// The page of photoFiles[photo]: the run's planned name, or for a writer called outside a
// run the rule's name under the current case flags.
std::string photoPageOf(const AlbumSettings& settings, std::size_t photo);

// At least two digits: 0 -> "00", 7 -> "07", 123 -> "123".
std::string pageNumberText(int number);

// Unicode-aware case changes used by the name rule and by sorting photo lists.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

} // namespace generator
