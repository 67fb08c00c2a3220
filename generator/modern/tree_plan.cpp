/*
 * Plans a tree of albums for the web pages. listTree walks the folder tree depth first, parents
 * before children, and appends each album's photos to flat shared lists. It gives each sub-album a
 * web folder name that is unique among its siblings, and each of its photos a prefixed name that
 * is unique across the tree. orderTree then sorts each album's own photos and children, sums
 * counts and date spans from the leaves up, lays the photos out again album by album and picks
 * covers. Albums point at each other and at photos only by index into TreeListing's vectors, so
 * those indexes mean the listing order until orderTree has run.
 */
#include "generator/modern/tree_plan.h"

#include "generator/album/photo_names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>

namespace generator {

namespace {

// A web folder name is cut to this many bytes, with any trailing "-" left by the cut removed.
constexpr std::size_t kLongestFolderName = 40;
// A sub-album's path before its photos' names; longer ones are cut and told apart by a hash.
constexpr std::size_t kLongestPrefix = 80;

// Letters that decomposition leaves whole, as people spell them without accents.
const char* spelledOut(UChar32 c)
{
    switch (c) {
    case 0x00DF: return "ss";
    case 0x00E6:
    case 0x00C6: return "ae";
    case 0x0153:
    case 0x0152: return "oe";
    case 0x00F8:
    case 0x00D8: return "o";
    case 0x0111:
    case 0x0110: return "d";
    case 0x0142:
    case 0x0141: return "l";
    default: return nullptr;
    }
}

// 32-bit FNV-1a over the bytes, written as 8 lowercase hex digits so it always has the same width.
std::string hashText(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char out[9];
    std::snprintf(out, sizeof out, "%08x", hash);
    return out;
}

// The web folder path of an album as the start of its photos' names: "2024-italie-".
std::string namePrefix(const std::string& folder)
{
    // The folder ends in "/", so "2024/italie/" becomes "2024-italie-" and the prefix already ends
    // in its separator.
    std::string prefix = folder;
    std::replace(prefix.begin(), prefix.end(), '/', '-');
    if (prefix.size() > kLongestPrefix)
        prefix = prefix.substr(0, kLongestPrefix - 10) + "~" + hashText(folder) + "-";
    return prefix;
}

// Recursive walk that fills one TreeListing. taken_ holds every photo name given so far,
// lower-cased, across the whole tree.
class Lister {
public:
    explicit Lister(TreeListing& listing) : listing_(listing) {}

    void add(const AlbumFolder& folder, int parent, const std::string& webFolder)
    {
        // The index is taken before the push, so an album always comes before every one of its
        // descendants in albums.
        const std::size_t index = listing_.albums.size();
        PlannedAlbum album;
        album.folder = webFolder;
        album.title = folder.settings.title.empty() ? folder.name : folder.settings.title;
        album.description = folder.settings.description;
        album.parent = parent;
        // This is the position in the listing order; orderTree later rewrites firstPhoto to the
        // album's start in the new order.
        album.firstPhoto = listing_.photoFiles.size();
        album.photoCount = folder.photos.size();
        listing_.albums.push_back(std::move(album));
        listing_.folders.push_back(&folder);
        if (parent >= 0)
            listing_.albums[static_cast<std::size_t>(parent)].children.push_back(index);
        const std::string prefix = parent < 0 ? std::string() : namePrefix(webFolder);
        for (const std::string& photo : folder.photos) {
            listing_.photoFiles.push_back(folder.path + photo);
            listing_.albumNames.push_back(uniqueName(prefix, photo));
        }
        // The album's own folders stand beside the top album's sub-albums.
        std::set<std::string> used;
        // At the top, sub-albums cannot take "img" or "photo". Clashes get numbered: children
        // "Été" and "ete" both give "ete" and become "ete" and "ete-2".
        if (parent < 0)
            used = {"img", "photo"};
        for (const AlbumFolder& child : folder.children) {
            const std::string base = webFolderName(child.name);
            std::string name = base;
            for (int n = 2; used.count(name); ++n)
                name = base + "-" + std::to_string(n);
            used.insert(name);
            add(child, static_cast<int>(index), webFolder + name + "/");
        }
    }

private:
    // The top album's names are the photos' own (a clash of those is refused as in a flat
    // album); a sub-album's are told apart from every other name by a number.
    std::string uniqueName(const std::string& prefix, const std::string& photo)
    {
        std::string name = prefix + photo;
        // Only prefixed names are renumbered. For example, if "2024-italie-IMG_1.jpg" is taken in
        // any letter case, the name becomes "2024-italie-2-IMG_1.jpg", then "-3-", and so on.
        for (int n = 2; !prefix.empty() && taken_.count(lowerCase(name)); ++n)
            name = prefix + std::to_string(n) + "-" + photo;
        taken_.insert(lowerCase(name));
        return name;
    }

    TreeListing& listing_;
    std::set<std::string> taken_;
};

auto dateKey(const DateTaken& d)
{
    return std::make_tuple(d.year, d.month, d.day, d.hour, d.minute, d.second);
}

// Two undated values compare equal, so stable sorts keep undated items in their existing order,
// after every dated one.
bool earlier(const std::optional<DateTaken>& a, const std::optional<DateTaken>& b)
{
    if (!a || !b)
        return a.has_value() && !b.has_value(); // undated last
    return dateKey(*a) < dateKey(*b);
}

// Newest first, but undated items still come last rather than first.
bool later(const std::optional<DateTaken>& a, const std::optional<DateTaken>& b)
{
    if (!a || !b)
        return a.has_value() && !b.has_value();
    return dateKey(*a) > dateKey(*b);
}

class Orderer {
public:
    Orderer(TreeListing& listing, const std::vector<PhotoFacts>& facts, PhotoOrder photos,
            std::vector<std::string>& problems)
        : l_(listing), facts_(facts), photos_(photos), problems_(problems), own_(listing.albums.size())
    {
    }

    // The order of steps matters. sortAlbum fills own_ and the spans from the leaves up; place
    // flattens the albums parent first; newOf_ maps each old index to its new position; and
    // chooseCover needs newOf_.
    std::vector<std::size_t> run()
    {
        sortAlbum(0, std::nullopt);
        place(0);
        newOf_.assign(order_.size(), 0);
        for (std::size_t i = 0; i < order_.size(); ++i)
            newOf_[order_[i]] = i;
        chooseCover(0);
        return order_;
    }

private:
    // A photo beyond the facts list counts as undated.
    std::optional<DateTaken> takenOf(std::size_t photo) const
    {
        return photo < facts_.size() ? facts_[photo].taken : std::nullopt;
    }

    void sortAlbum(std::size_t a, std::optional<AlbumOrder> inherited)
    {
        // The album's own setting wins, else the inherited one. What it passes to its children is
        // this resolved value.
        const std::optional<AlbumOrder> asked = l_.folders[a]->settings.order ? l_.folders[a]->settings.order
                                                                              : inherited;
        PlannedAlbum& album = l_.albums[a];
        for (const std::size_t child : album.children)
            sortAlbum(child, asked);
        std::vector<std::size_t>& own = own_[a];
        for (std::size_t i = 0; i < album.photoCount; ++i)
            own.push_back(album.firstPhoto + i);
        // AlbumOrder::name does no sorting, so the photos stay in listing order.
        const AlbumOrder photoOrder = asked ? *asked
                                            : (photos_ == PhotoOrder::date ? AlbumOrder::date : AlbumOrder::name);
        const auto byTaken = [&](auto before) {
            return [this, before](std::size_t x, std::size_t y) { return before(takenOf(x), takenOf(y)); };
        };
        if (photoOrder == AlbumOrder::date)
            std::stable_sort(own.begin(), own.end(), byTaken(earlier));
        else if (photoOrder == AlbumOrder::dateNewestFirst)
            std::stable_sort(own.begin(), own.end(), byTaken(later));
        // Children were sorted first, so their allPhotos and spans are already complete when they
        // are summed here.
        album.allPhotos = album.photoCount;
        for (const std::size_t photo : own)
            widenSpan(album, takenOf(photo), takenOf(photo));
        for (const std::size_t child : album.children) {
            album.allPhotos += l_.albums[child].allPhotos;
            widenSpan(album, l_.albums[child].earliest, l_.albums[child].latest);
        }
        std::vector<std::size_t>& children = album.children;
        // Children are reordered only for a date order that was asked for; otherwise they keep
        // listing order.
        if (asked == AlbumOrder::date)
            std::stable_sort(children.begin(), children.end(), [this](std::size_t x, std::size_t y) {
                return earlier(l_.albums[x].earliest, l_.albums[y].earliest);
            });
        else if (asked == AlbumOrder::dateNewestFirst)
            std::stable_sort(children.begin(), children.end(), [this](std::size_t x, std::size_t y) {
                return later(l_.albums[x].latest, l_.albums[y].latest);
            });
    }

    static void widenSpan(PlannedAlbum& album, const std::optional<DateTaken>& first,
                          const std::optional<DateTaken>& last)
    {
        if (first && (!album.earliest || dateKey(*first) < dateKey(*album.earliest)))
            album.earliest = first;
        if (last && (!album.latest || dateKey(*last) > dateKey(*album.latest)))
            album.latest = last;
    }

    // Lays the photos out parent first: the album's own photos, then each child's whole subtree in
    // the sorted child order.
    void place(std::size_t a)
    {
        l_.albums[a].firstPhoto = order_.size();
        order_.insert(order_.end(), own_[a].begin(), own_[a].end());
        for (const std::size_t child : l_.albums[a].children)
            place(child);
    }

    // Children are done first so that a parent can borrow a child's cover.
    void chooseCover(std::size_t a)
    {
        PlannedAlbum& album = l_.albums[a];
        for (const std::size_t child : album.children)
            chooseCover(child);
        const AlbumFolder& folder = *l_.folders[a];
        if (!folder.settings.cover.empty()) {
            // A named cover that cannot be found is reported, and the usual choice below is made
            // instead.
            if (namedCover(a, folder.settings.cover))
                return;
            problems_.push_back(
                "« " + folder.path + kAlbumFile + " » : la couverture « " + folder.settings.cover
                + " » n'est ni une photo ni un sous-dossier de l'album ; la première photo en tient lieu");
        }
        // The first landscape photo (width greater than height) in the album's order wins. Failing
        // that, the first own photo wins; failing that, the first child's cover. An album with
        // neither keeps whatever cover it had.
        for (const std::size_t old : own_[a]) {
            if (old < facts_.size() && facts_[old].width > facts_[old].height) {
                album.cover = newOf_[old];
                return;
            }
        }
        if (!own_[a].empty())
            album.cover = newOf_[own_[a].front()];
        else if (!album.children.empty())
            album.cover = l_.albums[album.children.front()].cover;
    }

    bool namedCover(std::size_t a, const std::string& cover)
    {
        PlannedAlbum& album = l_.albums[a];
        const AlbumFolder& folder = *l_.folders[a];
        for (const std::size_t old : own_[a]) {
            // Matched on the full path with exact letter case.
            if (l_.photoFiles[old] == folder.path + cover) {
                album.cover = newOf_[old];
                return true;
            }
        }
        for (const std::size_t child : album.children) {
            // Naming a sub-folder lends that sub-album's already chosen cover.
            if (l_.folders[child]->name == cover) {
                album.cover = l_.albums[child].cover;
                return true;
            }
        }
        return false;
    }

    TreeListing& l_;
    const std::vector<PhotoFacts>& facts_;
    PhotoOrder photos_;
    std::vector<std::string>& problems_;
    std::vector<std::vector<std::size_t>> own_; // each album's own photos, old indexes, in its order
    // order_ lists old photo indexes in their new order; newOf_ is its inverse.
    std::vector<std::size_t> order_;
    std::vector<std::size_t> newOf_;
};

std::string monthName(int month)
{
    static constexpr const char* kMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                              "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    // An out-of-range month gives an empty name.
    return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string();
}

} // namespace

// NFD splits accented letters into a base letter and combining marks, and the marks are then
// dropped, so "é" gives "e". Letters that do not decompose go through spelledOut. Any other
// character opens a gap, written as one "-" only between two pieces, so leading and trailing runs
// vanish. If the normalizer cannot be had, the text is used undecomposed.
std::string webFolderName(std::string_view name)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    if (nfd && U_SUCCESS(status))
        text = nfd->normalize(text, status);
    std::string out;
    bool gap = false;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        std::string piece;
        // isalnum and tolower are applied to ASCII code points only.
        if (c < 128 && std::isalnum(static_cast<int>(c)))
            piece = static_cast<char>(std::tolower(static_cast<int>(c)));
        else if (const char* spelled = spelledOut(c))
            piece = spelled;
        else if (u_charType(c) == U_NON_SPACING_MARK)
            continue;
        if (piece.empty()) {
            gap = true;
            continue;
        }
        if (gap && !out.empty())
            out += '-';
        gap = false;
        out += piece;
    }
    if (out.size() > kLongestFolderName) {
        out.resize(kLongestFolderName);
        while (!out.empty() && out.back() == '-')
            out.pop_back();
    }
    return out.empty() ? std::string("album") : out;
}

TreeListing listTree(const PhotoTree& tree)
{
    TreeListing listing;
    // The top album has parent -1 and an empty web folder, so its photos get no prefix.
    Lister(listing).add(tree.top, -1, "");
    return listing;
}

std::vector<std::size_t> orderTree(TreeListing& listing, const std::vector<PhotoFacts>& facts, PhotoOrder photos,
                                   std::vector<std::string>& problems)
{
    return Orderer(listing, facts, photos, problems).run();
}

std::string dateSpan(const PlannedAlbum& album)
{
    if (!album.earliest || !album.latest)
        return {};
    const DateTaken& first = *album.earliest;
    const DateTaken& last = *album.latest;
    // Different years show years only. Within one year, different months give "mai – juillet
    // 2024", and a single month gives "juillet 2024".
    if (first.year != last.year)
        return std::to_string(first.year) + " – " + std::to_string(last.year);
    if (first.month != last.month)
        return monthName(first.month) + " – " + monthName(last.month) + " " + std::to_string(last.year);
    return monthName(first.month) + " " + std::to_string(first.year);
}

} // namespace generator
