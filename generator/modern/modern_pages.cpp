/*
 * Builds the modern album's HTML from small text templates read from the program's data folder.
 * fillTemplate substitutes {{key}} values and keeps or drops {{#key}} and {{^key}} sections; the
 * page builders gather those values from the settings, the album's place in the tree and each
 * photo's copies and facts. modernIndexText writes one index page of sub-album and photo tiles,
 * and modernPhotoText writes one page per photo, linked to its neighbours and back to the index
 * page and anchor that show its tile. Photo pages sit in the photo folder, so their links start
 * with "../".
 */
#include "generator/modern/modern_pages.h"

#include "generator/modern/modern_plan.h"

#include "generator/album/album_layout.h"
#include "generator/album/page_text.h"
#include "generator/classic/ftp_links.h"
#include "generator/modern/tree_plan.h"
#include "generator/run/data_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace generator {

namespace {

std::string readTemplate(const std::string& programFolder, const char* name)
{
    return readProgramFile(programFolder + kModernDataFolder + name);
}

// Where the section that opens at `from` (just after its tag) ends: the position of its
// closing tag, or npos.
std::size_t sectionEnd(std::string_view text, std::size_t from, std::string_view key)
{
    return text.find("{{/" + std::string(key) + "}}", from);
}

std::string valueOf(const TemplateValues& values, std::string_view key)
{
    const auto found = values.find(key);
    // A missing key reads as an empty string, which fillTemplate treats the same as a key set to
    // empty.
    return found == values.end() ? std::string() : found->second;
}

double channel(std::string_view hex, std::size_t at)
{
    // Reads the two hex digits at `at` and maps the 0 to 255 value to linear light with the sRGB
    // transfer curve: "ff" gives 1.0 and "00" gives 0, and values at or below 0.04045 are divided
    // by 12.92 instead of raised to 2.4.
    unsigned value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[i])));
        value = value * 16 + static_cast<unsigned>(c >= 'a' ? c - 'a' + 10 : c - '0');
    }
    const double s = value / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

bool isHexColour(std::string_view text)
{
    return text.size() == 6
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

double luminance(std::string_view hex)
{
    // A four-character value starting with "#" counts as black when its first digit is 0 and as
    // white otherwise; any other text that is not six hex digits also counts as white.
    if (hex.size() == 4 && hex[0] == '#') // #000, #fff
        return hex[1] == '0' ? 0.0 : 1.0;
    if (!hex.empty() && hex[0] == '#')
        hex.remove_prefix(1);
    if (!isHexColour(hex))
        return 1.0;
    // Relative luminance weights: pure green "00ff00" gives 0.7152, white gives 1.
    return 0.2126 * channel(hex, 0) + 0.7152 * channel(hex, 2) + 0.0722 * channel(hex, 4);
}

std::string backgroundOf(const AlbumSettings& settings)
{
    // isHexColour wants exactly six hex digits, so a setting written with a leading "#" (seven
    // characters) falls back to kStartBackgroundColour.
    return isHexColour(settings.backgroundColour) ? settings.backgroundColour : std::string(kStartBackgroundColour);
}

// The title without its markup, for the window's title bar and the description.
std::string plainTitle(const AlbumSettings& settings)
{
    std::string plain;
    bool inTag = false;
    // Everything between '<' and '>' is dropped and double quotes become &quot;, so "<b>Rome</b>"
    // gives "Rome".
    for (const char c : settings.albumTitle) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            plain += c == '"' ? std::string("&quot;") : std::string(1, c);
    }
    const std::size_t first = plain.find_first_not_of(" \t\r\n");
    // A title that is empty or only tags and blanks becomes "Album photo"; otherwise leading and
    // trailing blanks are trimmed.
    if (first == std::string::npos)
        return "Album photo";
    return plain.substr(first, plain.find_last_not_of(" \t\r\n") - first + 1);
}

std::string photoCount(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " photo" : " photos");
}

// Values every page of the album shares.
TemplateValues commonValues(const AlbumSettings& settings)
{
    TemplateValues values;
    const std::string background = backgroundOf(settings);
    values["background"] = background;
    // The text colour follows the background actually used, not the raw setting.
    values["foreground"] = readableTextColour(background);
    // backimage is set only in image mode, so a section keyed on it is dropped in every other
    // mode.
    if (settings.backgroundMode == BackgroundMode::image)
        values["backimage"] = kBackgroundFile;
    values["title"] = settings.albumTitle.empty() ? std::string("Album photo") : settings.albumTitle;
    values["plaintitle"] = plainTitle(settings);
    return values;
}

// A name in a link of these pages: as the classic pages write it, and with blanks and
// commas escaped too, since a srcset separates its entries by them.
std::string linkName(std::string_view name)
{
    std::string out;
    // Only blanks and commas are escaped on top of nameForUrl's output; every other character
    // passes through as it returns it.
    for (const char c : nameForUrl(name)) {
        if (c == ' ')
            out += "%20";
        else if (c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

std::string tileAnchor(std::size_t photo)
{
    // Anchors count from 1: photo 0 is "p1".
    return "p" + std::to_string(photo + 1);
}

// The index page that shows the photo's tile, after the album's sub-albums'.
int indexPageOf(const AlbumPlace& place, std::size_t photo)
{
    // Sub-albums fill the first tile slots, so photo n sits in slot subAlbums.size() + n; integer
    // division by kModernTilesPerPage gives its 0-based page.
    return static_cast<int>((place.subAlbums.size() + photo) / kModernTilesPerPage);
}

// From the album's folder back to the web folder: "", "../", "../../".
std::string rootOf(const AlbumPlace& place)
{
    std::string root;
    // One "../" per slash: folder "2024/Italie/" gives "../../", and the web folder itself, "",
    // gives "".
    for (const char c : place.folder) {
        if (c == '/')
            root += "../";
    }
    return root;
}

// The path back to the top, "Accueil › 2024 › Italie", as links from a page toRoot away
// from the web folder; on the album's own index the last step is no link.
std::string crumbsOf(const AlbumPlace& place, const std::string& toRoot, bool onAlbumPage)
{
    if (!place.inTree)
        return {};
    // Parents come root first, the album itself is appended last, and the root step is labelled
    // "Accueil" whatever its title.
    std::vector<std::pair<std::string, std::string>> steps = place.above;
    steps.emplace_back(place.folder, place.title);
    std::string html;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string title = i == 0 ? std::string("Accueil") : nameForText(steps[i].second);
        if (i > 0)
            html += " <span aria-hidden=\"true\">›</span> ";
        if (onAlbumPage && i + 1 == steps.size())
            html += "<span aria-current=\"page\">" + title + "</span>";
        else
            html += "<a href=\"" + toRoot + steps[i].first + "index.html\">" + title + "</a>";
    }
    return html;
}

std::string srcsetOf(const std::string& prefix, const std::vector<ModernCopy>& copies, const std::string& name)
{
    std::string srcset;
    for (const ModernCopy& copy : copies) {
        if (!srcset.empty())
            srcset += ", ";
        // Each entry names the step's folder but the copy's real width: a 1500-pixel copy in the
        // 1920 folder gives "img/1920/name 1500w".
        srcset += prefix + modernImageLink(copy.step) + name + " " + std::to_string(copy.width) + "w";
    }
    return srcset;
}

// Width over height, as the pages write it.
std::string ratioText(const ModernCopy& copy)
{
    char ratio[32];
    // Four decimals: 1500 × 1000 gives "1.5000"; scaledSize keeps height at least 1, so the
    // division has a divisor.
    std::snprintf(ratio, sizeof ratio, "%.4f", static_cast<double>(copy.width) / copy.height);
    return ratio;
}

// The width the photo is drawn at: the whole width, or the height left by the bar and the
// line under the photo times its aspect, whichever is less (as album.css draws it).
std::string sizesOf(const ModernCopy& largest)
{
    // For a 1500 × 1000 photo: in a viewport relatively narrower than 1500/1000 it takes 100vw,
    // otherwise (100vh - 6.25rem) × 1.5000.
    return "(max-aspect-ratio: " + std::to_string(largest.width) + "/" + std::to_string(largest.height)
        + ") 100vw, calc((100vh - 6.25rem) * " + ratioText(largest) + ")";
}

std::string lowerCaseAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string cameraOf(const PhotoFacts& facts)
{
    if (facts.model.empty())
        return facts.make;
    const std::string firstWord = facts.make.substr(0, facts.make.find(' '));
    // The make is dropped when the model already begins with its first word, compared without
    // case: "Canon Inc." with "Canon EOS R6" gives "Canon EOS R6", while "NIKON CORPORATION" with
    // "D750" gives both joined. An empty model gives the make alone.
    if (firstWord.empty() || lowerCaseAscii(facts.model).rfind(lowerCaseAscii(firstWord), 0) == 0)
        return facts.model;
    return facts.make + " " + facts.model;
}

// "0:07", "12:34", "1:02:03".
std::string clipLength(double seconds)
{
    // Rounded to whole seconds, negatives as 0: 6.6 gives "0:07" and 3723 gives "1:02:03"; hours
    // appear only from 3600 on.
    const long whole = std::lround(std::max(seconds, 0.0));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string photoTile(const ModernTemplates& templates, const ModernPhoto& photo, const std::string& root,
                      const std::string& anchor, bool lazy)
{
    const std::string name = linkName(photo.adjusted);
    // thumbnails must not be empty: the first, smallest copy supplies src, width and height, while
    // srcset lists every thumbnail.
    const ModernCopy& small = photo.thumbnails.front();
    TemplateValues tile{
        {"anchor", anchor},
        {"page", root + kModernPhotoFolder + "/" + linkName(photo.page)},
        {"src", root + modernImageLink(small.step) + name},
        {"srcset", srcsetOf(root, photo.thumbnails, name)},
        {"width", std::to_string(small.width)},
        {"height", std::to_string(small.height)},
        {"name", nameForText(shownName(photo))},
    };
    // length is set only for clips, so a section keyed on it shows only on their tiles.
    if (photo.facts.clip)
        tile["length"] = clipLength(photo.facts.clip->seconds);
    if (lazy)
        tile["lazy"] = "1";
    return fillTemplate(templates.tile, tile);
}

std::string albumTile(const ModernTemplates& templates, const AlbumPlace::SubAlbum& album, const AlbumPlace& place,
                      const std::string& root, bool lazy)
{
    TemplateValues tile{
        {"page", album.folder.substr(place.folder.size()) + "index.html"},
        {"name", nameForText(album.title)},
        {"count", photoCount(album.photos)},
        {"span", album.span},
    };
    // A sub-album without a cover gets no src, srcset, width or height keys.
    if (album.cover) {
        const std::string name = linkName(album.cover->adjusted);
        const ModernCopy& small = album.cover->thumbnails.front();
        tile["src"] = root + modernImageLink(small.step) + name;
        tile["srcset"] = srcsetOf(root, album.cover->thumbnails, name);
        tile["width"] = std::to_string(small.width);
        tile["height"] = std::to_string(small.height);
    }
    if (lazy)
        tile["lazy"] = "1";
    return fillTemplate(templates.albumTile, tile);
}

// The photo a page's preview shows: its first photo tile's, or its first sub-album's cover.
const ModernPhoto* firstShownPhoto(std::span<const ModernPhoto> photos, int page, const AlbumPlace& place)
{
    // The page's first slot holds a sub-album while it is below the sub-album count, and that
    // cover may be null; after that it holds a photo, and a page past the last photo gives null,
    // so openGraphTags names no image.
    const std::size_t first = static_cast<std::size_t>(page) * kModernTilesPerPage;
    if (first < place.subAlbums.size())
        return place.subAlbums[first].cover;
    return first - place.subAlbums.size() < photos.size() ? &photos[first - place.subAlbums.size()] : nullptr;
}

// The page's tiles: the album's sub-albums first, then its photos, a page's worth.
std::string tilesOf(const ModernTemplates& templates, std::span<const ModernPhoto> photos, int page,
                    const AlbumPlace& place)
{
    const std::string root = rootOf(place);
    const std::size_t subs = place.subAlbums.size();
    const std::size_t first = static_cast<std::size_t>(page) * kModernTilesPerPage;
    // end stops at the last tile there is, so the last page may hold fewer tiles and a page past
    // the end yields an empty string.
    const std::size_t end = std::min(subs + photos.size(), first + kModernTilesPerPage);
    std::string tiles;
    for (std::size_t i = first; i < end; ++i) {
        // The first row shows at once; the rest loads as it scrolls into view.
        const bool lazy = i - first >= 4;
        if (i < subs)
            tiles += albumTile(templates, place.subAlbums[i], place, root, lazy) + "\n";
        else
            tiles += photoTile(templates, photos[i - subs], root, tileAnchor(i - subs), lazy) + "\n";
    }
    return tiles;
}

// The copy a page names where one picture must do (a preview, a browser without srcset):
// the largest up to 1280 pixels.
const ModernCopy& everydayCopy(const ModernPhoto& photo)
{
    // copies must not be empty and run smallest first, so the last one with a step at or under
    // 1280 wins; with none that small the first copy is used. Steps 640, 1280, 1920 give 1280.
    const ModernCopy* chosen = &photo.copies.front();
    for (const ModernCopy& copy : photo.copies) {
        if (copy.step <= 1280)
            chosen = &copy;
    }
    return *chosen;
}

void addPictureValues(TemplateValues& values, const ModernPhoto& photo)
{
    const std::string name = linkName(photo.adjusted);
    const ModernCopy& largest = photo.copies.back();
    // Photo pages sit one folder down, hence "../"; src uses the everyday copy, while width,
    // height, sizes and ratio come from the largest copy.
    values["src"] = "../" + modernImageLink(everydayCopy(photo).step) + name;
    values["srcset"] = srcsetOf("../", photo.copies, name);
    values["sizes"] = sizesOf(largest);
    values["width"] = std::to_string(largest.width);
    values["height"] = std::to_string(largest.height);
    values["largestwidth"] = std::to_string(largest.width);
    values["ratio"] = ratioText(largest);
}

bool isFtpAddress(std::string_view url)
{
    return lowerCaseAscii(std::string(url.substr(0, 6))) == "ftp://";
}

// Camera, exposure and downloads: what the photo's details hold. Downloads and links keep
// the name the photo file has.
void addInfoValues(TemplateValues& values, const AlbumSettings& settings, const ModernPhoto& photo)
{
    values["camera"] = nameForText(cameraOf(photo.facts));
    values["exposure"] = frenchExposure(photo.facts.exposure);
    const ModernCopy& largest = photo.copies.back();
    // A photo of a tree is listed with its folders; what is downloaded has the file's name.
    const std::string fileName = photo.listed.substr(photo.listed.rfind('/') + 1);
    const std::size_t dot = fileName.rfind('.');
    // Only the last extension is dropped: "IMG_1.heic" gives "IMG_1", offered for download as
    // "IMG_1.jpg".
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    // Original downloads point at the photo's unique name in the original folder but suggest the
    // file's own name; other downloads point at the largest resized copy.
    if (settings.downloads == Downloads::original) {
        values["download"] = "../" + std::string(kModernOriginalFolder) + "/" + linkName(photo.unique);
        values["downloadname"] = nameForText(fileName);
        values["downloadlabel"] = "Original";
    } else {
        values["download"] = "../" + modernImageLink(largest.step) + linkName(photo.adjusted);
        values["downloadname"] = nameForText(stem + ".jpg");
        values["downloadlabel"] = "T\u00e9l\u00e9charger la photo (" + std::to_string(largest.width) + " \u00d7 "
            + std::to_string(largest.height) + " pixels)";
    }
    if (settings.linkHighRes) {
        const std::string url = withoutOuterBlanks(settings.highResUrl);
        // The trimmed address is joined directly to the listed path, with no separator added
        // between them.
        values["highres"] = url + linkName(photo.listed);
        values["highreskind"] = isFtpAddress(url) ? " (FTP)" : "";
    }
    if (settings.linkOriginal) {
        const std::string url = withoutOuterBlanks(settings.originalUrl);
        values["original"] = url + linkName(photo.listed);
        values["originalkind"] = isFtpAddress(url) ? " (FTP)" : "";
    }
}

// The previews chat programs and social sites show of a shared link. An image must be
// named by an absolute address, known only when the album's is.
std::string openGraphTags(const AlbumSettings& settings, const std::string& title, const std::string& description,
                          const ModernPhoto* photo, const std::string& page)
{
    const auto tag = [](const char* property, const std::string& content) {
        return "<meta property=\"og:" + std::string(property) + "\" content=\"" + content + "\">\n";
    };
    std::string tags = tag("type", "website") + tag("title", title) + tag("description", description);
    const std::string address = withoutOuterBlanks(settings.address);
    if (address.empty())
        return tags;
    // An address without a final slash gets one, so both spellings give the same base.
    const std::string base = address.back() == '/' ? address : address + "/";
    tags += tag("url", nameForText(base + page));
    if (photo) {
        // The image and its width and height come from the everyday copy, the same picture a photo
        // page names in src.
        const ModernCopy& copy = everydayCopy(*photo);
        tags += tag("image", nameForText(base + modernImageLink(copy.step) + linkName(photo->adjusted)));
        tags += tag("image:width", std::to_string(copy.width)) + tag("image:height", std::to_string(copy.height));
    }
    return tags;
}

} // namespace

ModernTemplates readModernTemplates(const std::string& programFolder)
{
    ModernTemplates templates;
    templates.index = readTemplate(programFolder, "index.html");
    templates.tile = readTemplate(programFolder, "tile.html");
    templates.albumTile = readTemplate(programFolder, "album-tile.html");
    templates.pageLink = readTemplate(programFolder, "page-link.html");
    templates.photo = readTemplate(programFolder, "photo.html");
    templates.clip = readTemplate(programFolder, "clip.html");
    templates.style = readTemplate(programFolder, kModernStyleFile);
    templates.script = readTemplate(programFolder, kModernScriptFile);
    // A piece ends with its line break in the file; the pages put their own around it.
    for (std::string* piece : {&templates.tile, &templates.albumTile, &templates.pageLink, &templates.clip}) {
        while (!piece->empty() && (piece->back() == '\n' || piece->back() == '\r'))
            piece->pop_back();
    }
    return templates;
}

std::string fillTemplate(std::string_view skeleton, const TemplateValues& values)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < skeleton.size()) {
        // Text outside tags is copied as it is; a "{{" with no "}}" after it is copied with the
        // rest, unchanged.
        const std::size_t open = skeleton.find("{{", pos);
        if (open == std::string_view::npos) {
            out.append(skeleton.substr(pos));
            break;
        }
        out.append(skeleton.substr(pos, open - pos));
        const std::size_t close = skeleton.find("}}", open + 2);
        if (close == std::string_view::npos) {
            out.append(skeleton.substr(open));
            break;
        }
        const std::string_view tag = skeleton.substr(open + 2, close - open - 2);
        pos = close + 2;
        // A "#key" section is kept when the key's value is non-empty, a "^key" section when it is
        // empty or missing; a kept section is filled recursively with the same values.
        if (!tag.empty() && (tag[0] == '#' || tag[0] == '^')) {
            const std::string_view key = tag.substr(1);
            const std::size_t end = sectionEnd(skeleton, pos, key);
            if (end == std::string_view::npos)
                continue; // an unclosed section shows its content
            const bool wanted = valueOf(values, key).empty() == (tag[0] == '^');
            if (wanted)
                out += fillTemplate(skeleton.substr(pos, end - pos), values);
            // Skips the closing tag, "{{/" plus the key plus "}}", which is key.size() + 5
            // characters: 8 for "{{/zip}}".
            pos = end + key.size() + 5;
        } else if (!tag.empty() && tag[0] == '/') {
            // The end of a section already taken whole.
        } else {
            // A plain key is replaced by its value, or by nothing when it is unset.
            out += valueOf(values, tag);
        }
    }
    return out;
}

std::string modernIndexName(int page)
{
    // Page 0 is index.html, page 1 index2.html, page 2 index3.html.
    return page == 0 ? std::string("index.html") : "index" + std::to_string(page + 1) + ".html";
}

int modernIndexPageCount(std::size_t photos)
{
    // At least one page even with no tiles, so an empty album still gets index.html.
    return std::max(1, splitIntoPages(static_cast<int>(photos), kModernTilesPerPage).pageCount());
}

int modernIndexPageCount(const AlbumPlace& place, std::size_t photos)
{
    return modernIndexPageCount(place.subAlbums.size() + photos);
}

AlbumPlace albumPlaceOf(const AlbumPlan& plan, std::size_t index)
{
    const PlannedAlbum& album = plan.albums.at(index);
    AlbumPlace place;
    place.inTree = true;
    place.folder = album.folder;
    // The root album, with parent < 0, gets an empty title, so its index keeps the album's own
    // title.
    place.title = album.parent < 0 ? std::string() : album.title;
    place.description = album.description;
    place.allPhotos = album.allPhotos;
    // Walks up the parent links and inserts each at the front, so above runs from the root down to
    // the direct parent.
    for (int up = album.parent; up >= 0; up = plan.albums[static_cast<std::size_t>(up)].parent) {
        const PlannedAlbum& above = plan.albums[static_cast<std::size_t>(up)];
        place.above.emplace(place.above.begin(), above.folder, above.title);
    }
    for (const std::size_t child : album.children) {
        const PlannedAlbum& sub = plan.albums[child];
        // cover points into plan.photos, so the plan must outlive the place, and its photos must
        // not be reallocated while the place is used.
        place.subAlbums.push_back(
            {sub.folder, sub.title, sub.cover ? &plan.photos[*sub.cover] : nullptr, sub.allPhotos, dateSpan(sub)});
    }
    return place;
}

void settleModernBackground(AlbumSettings& settings)
{
    // A background the user chose is left alone; otherwise the modern album uses a plain colour.
    if (settings.backgroundChosen)
        return;
    settings.backgroundMode = BackgroundMode::colour;
    settings.backgroundColour = kModernBackgroundColour;
}

double contrastRatio(std::string_view first, std::string_view second)
{
    const double a = luminance(first) + 0.05;
    const double b = luminance(second) + 0.05;
    // At least 1 whatever the order: black against white gives 1.05 / 0.05 = 21.
    return std::max(a, b) / std::min(a, b);
}

std::string readableTextColour(std::string_view background)
{
    // On a tie, black is chosen.
    return contrastRatio(background, "#000") >= contrastRatio(background, "#fff") ? "#000" : "#fff";
}

std::string shownName(const ModernPhoto& photo)
{
    if (!photo.facts.caption.empty())
        return photo.facts.caption;
    // A photo of a tree is listed with its folders, which the path back shows already.
    const std::string file = photo.listed.substr(photo.listed.rfind('/') + 1);
    const std::size_t dot = file.rfind('.');
    // The extension goes unless there is none or the only dot starts the name: "2024/IMG_1.jpg"
    // gives "IMG_1", and ".hidden" stays whole.
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

namespace {

// The video in place of the photo, its poster the copy the photo would show.
std::string clipStage(const ModernTemplates& templates, const ModernPhoto& photo, const std::string& poster,
                      const ModernCopy& largest)
{
    const std::string video = "../" + std::string(kModernVideoFolder) + "/" + linkName(photo.video);
    const std::size_t dot = photo.video.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : photo.video.substr(dot + 1);
    TemplateValues values{{"poster", poster},
                          {"video", video},
                          {"width", std::to_string(largest.width)},
                          {"height", std::to_string(largest.height)},
                          {"ratio", ratioText(largest)}};
    // The type key is set only for the extensions "mp4" and "webm", compared with case; any other
    // video gets no type.
    if (extension == "mp4")
        values["type"] = "video/mp4";
    else if (extension == "webm")
        values["type"] = "video/webm";
    return fillTemplate(templates.clip, values);
}

} // namespace

std::string modernIndexText(const ModernTemplates& templates, const AlbumSettings& settings,
                            std::span<const ModernPhoto> photos, int page, const AlbumPlace& place)
{
    TemplateValues values = commonValues(settings);
    const std::string root = rootOf(place);
    const int pageCount = modernIndexPageCount(place, photos.size());
    // Inside a tree the count shown is place.allPhotos, not the number of photos passed for this
    // album.
    const std::size_t shownCount = place.inTree ? place.allPhotos : photos.size();
    values["count"] = photoCount(shownCount);
    if (!place.title.empty()) {
        values["title"] = nameForText(place.title);
        // A titled place shows its own name, and plaintitle becomes that name, " - ", then the
        // album's plain title, which the description and preview tags reuse.
        values["plaintitle"] = nameForText(place.title) + " - " + values["plaintitle"];
    }
    values["description"] = "Album photo « " + values["plaintitle"] + " » : " + photoCount(shownCount) + ".";
    values["root"] = root;
    values["crumbs"] = crumbsOf(place, root, true);
    values["albumdescription"] = nameForText(place.description);
    // Page number, neighbours and page links are set only when there are several pages; the
    // current page's link gets "current".
    if (pageCount > 1) {
        values["pagenumber"] = std::to_string(page + 1);
        values["pagecount"] = std::to_string(pageCount);
        if (page > 0)
            values["prevpage"] = modernIndexName(page - 1);
        if (page + 1 < pageCount)
            values["nextpage"] = modernIndexName(page + 1);
        std::string links;
        for (int other = 0; other < pageCount; ++other) {
            TemplateValues link{{"page", modernIndexName(other)}, {"number", std::to_string(other + 1)}};
            if (other == page)
                link["current"] = "1";
            links += fillTemplate(templates.pageLink, link) + "\n";
        }
        values["pagelinks"] = links;
    }
    if (settings.linkToIndex)
        values["backlink"] = "1";
    if (settings.downloads == Downloads::original)
        values["zip"] = root + kModernZipFile;
    // The preview names this page by its path from the web folder, such as "2024/index2.html" for
    // page 1 of album "2024/".
    values["ogtags"] = openGraphTags(settings, values["plaintitle"], values["description"],
                                     firstShownPhoto(photos, page, place), place.folder + modernIndexName(page));
    if (settings.soundChoice == SoundChoice::mp3)
        values["sound"] = "son.mp3";
    else if (settings.soundChoice == SoundChoice::wav)
        values["sound"] = "son.wav";
    values["tiles"] = tilesOf(templates, photos, page, place);
    return fillTemplate(templates.index, values);
}

std::string modernPhotoText(const ModernTemplates& templates, const AlbumSettings& settings,
                            std::span<const ModernPhoto> photos, std::size_t index, const AlbumPlace& place)
{
    const ModernPhoto& photo = photos[index];
    TemplateValues values = commonValues(settings);
    const std::string shown = nameForText(shownName(photo));
    values["name"] = shown;
    addPictureValues(values, photo);
    addInfoValues(values, settings, photo);
    values["number"] = std::to_string(index + 1);
    values["total"] = std::to_string(photos.size());
    // Points at the index page holding this photo's tile and at its anchor, which is index + 1:
    // photo 12 is "#p13".
    values["indexpage"] = "../" + place.folder + modernIndexName(indexPageOf(place, index)) + "#" + tileAnchor(index);
    values["crumbs"] = crumbsOf(place, "../", false);
    if (photo.facts.clip)
        values["clip"] = clipStage(templates, photo, values["src"], photo.copies.back());
    std::string description = shown + ", photo " + values["number"] + " sur " + values["total"] + " de l'album « "
        + values["plaintitle"] + " »";
    if (photo.facts.taken) {
        values["taken"] = frenchDate(*photo.facts.taken);
        description += ", " + values["taken"];
    }
    values["description"] = description + ".";
    // The first photo gets no previous link and the last no next one; for the next photo, its
    // srcset and sizes are set as well.
    if (index > 0)
        values["prevpage"] = linkName(photos[index - 1].page);
    if (index + 1 < photos.size()) {
        const ModernPhoto& next = photos[index + 1];
        values["nextpage"] = linkName(next.page);
        values["nextsrcset"] = srcsetOf("../", next.copies, linkName(next.adjusted));
        values["nextsizes"] = sizesOf(next.copies.back());
    }
    // With a caption, the preview description is the caption alone; otherwise it is the generated
    // sentence.
    const std::string ogDescription = photo.facts.caption.empty() ? values["description"] : shown;
    values["ogtags"] = openGraphTags(settings, shown, ogDescription, &photo,
                                     kModernPhotoFolder + std::string("/") + linkName(photo.page));
    return fillTemplate(templates.photo, values);
}

} // namespace generator
