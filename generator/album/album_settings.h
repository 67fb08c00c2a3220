#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

enum class PageFormat { frames = 0, noFrames = 1, both = 2, modern = 3 };
// The order of the photos in the album: the photo list's (names, as a file manager sorts
// them), or the date each was taken, oldest first, undated photos last in name order.
enum class PhotoOrder { name, date };
enum class BackgroundMode { image, colour };
enum class SoundChoice { none, mp3, wav };
// What the modern album's photo pages offer to download: the largest copy, or the
// original photo file itself, copied beside the album.
enum class Downloads { largestCopy, original };

inline constexpr const char* kStartBackgroundColour = "FFFFFF";
// The modern album's frame when the person chose no background: a dark neutral grey, so
// that no colour or texture competes with the photos.
inline constexpr const char* kModernBackgroundColour = "1E1E1E";
inline constexpr const char* kExampleOriginalUrl = "ftp://ftp.varnook.example/repertoire1/";
inline constexpr const char* kExampleHighResUrl = "ftp://ftp.varnook.example/repertoire2/";

// Every choice a run reads. Defaults are the window's start-up state. Folder texts end
// with the separator (except an empty webFolder, which means the current folder).
struct AlbumSettings {
    std::string webFolder;
    std::string photoFolder;
    std::vector<std::string> photoFiles; // listed names, in list order
    std::string programFolder;
    PageFormat pageFormat = PageFormat::frames;
    double thumbnailsPerFrame = 16; // may carry a fraction; clamped by the run
    bool allThumbnailsInOneFrame = false;
    BackgroundMode backgroundMode = BackgroundMode::image;
    std::string backgroundColour = kStartBackgroundColour; // six hex digits, no '#'
    // The person chose the background (an option, a colour); otherwise the modern album
    // takes its own neutral frame. The other formats always follow the two fields above.
    bool backgroundChosen = false;
    SoundChoice soundChoice = SoundChoice::none;
    bool linkToIndex = false;
    bool authorLinks = true;
    bool upperCaseName = true;
    bool upperCaseExtension = true;
    bool linkOriginal = false;
    std::string originalUrl = kExampleOriginalUrl;
    bool linkHighRes = false;
    std::string highResUrl = kExampleHighResUrl;
    std::string albumTitle;
    Downloads downloads = Downloads::largestCopy;
    // Where the album will be published ("https://exemple.fr/album/"), for the previews of
    // shared links; empty when unknown.
    std::string address;
    // None: the format's own order (date for the modern album, names for the others).
    std::optional<PhotoOrder> photoOrder;
    // The photo page of each entry of photoFiles, worked out by the run before it writes
    // anything (planPhotoPages). Fixed for the run: every writer links to the same page
    // even if a case flag changes meanwhile.
    std::vector<std::string> photoPages;
    // The modern album made of the photo folder's whole tree of folders: the run walks it
    // and fills photoFiles with paths under photoFolder ("2024/Italie/IMG_1.jpg").
    bool albumTree = false;
    // Each photo's name in the album's pictures, when it is not its listed name (photos of
    // a tree share one folder of pictures a size, so a sub-album's names carry its path).
    std::vector<std::string> albumNames;

    // Pictures per photo, from the format, so it can never disagree with it; 0 when they
    // depend on each photo (the modern album).
    int imagesPerPhoto() const;

    // The order asked, else the format's own.
    PhotoOrder effectiveOrder() const;
};

// The number at the start of the thumbnails-per-frame box's text ("20.5" gives 20.5,
// "12 photos" 12, "abc" 0). Leading blanks and a sign are accepted; '.' is the decimal
// mark whatever the locale.
double thumbnailsPerFrameFromText(std::string_view text);

} // namespace generator
