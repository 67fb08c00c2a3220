/*
 * Turns the photo folder into a tree of albums and words its counts in French. walkPhotoTree
 * builds one Walk, whose run reads the top folder and hands its entries to fill. fill sorts files
 * into photos or left-out ones, then asks walkChild for each sub-folder, and walkChild recurses
 * back into fill. During the walk, taken_ and onPath_ identify folders by device and inode so that
 * loops and second links are caught, and tree_ collects problems and left-out files. The remaining
 * functions count a finished tree or a folder's sub-folders into sentences for the window.
 */
#include "generator/album/album_tree.h"

#include "generator/album/generation_error.h"
#include "generator/album/photo_list.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace generator {

namespace {

namespace fs = std::filesystem;

// Deeper than any tree a person keeps; a deeper one is a fault of the file system.
constexpr int kDeepestFolder = 64;

using FolderId = std::pair<dev_t, ino_t>;

// An empty name, any name starting with a dot, and "@eaDir" are all hidden.
bool isHiddenName(const std::string& name)
{
    return name.empty() || name.front() == '.' || name == "@eaDir";
}

// Only a is lowered, so b must be written in lower case to match; std::equal with four iterators
// also requires equal lengths.
bool sameNameNoCase(const std::string& a, const char* b)
{
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

class Walk {
public:
    // The web folder is known by device and inode, so a link to it is still recognised. If it
    // cannot be stat'ed (not made yet), webFolder_ stays empty and no folder is skipped as the web
    // folder.
    Walk(const std::string& photoFolder, const std::string& webFolder, TakesKind takes)
        : root_(photoFolder.empty() ? fs::path(".") : fs::path(photoFolder)), takes_(takes)
    {
        struct stat info {};
        if (!webFolder.empty() && ::stat(webFolder.c_str(), &info) == 0)
            webFolder_ = FolderId{info.st_dev, info.st_ino};
    }

    PhotoTree run()
    {
        PhotoTree tree;
        // The helpers add problems and left-out files through tree_, which points at this local
        // and is used only while run is on the stack.
        tree_ = &tree;
        struct stat info {};
        if (::stat(root_.c_str(), &info) != 0)
            throw GenerationError("impossible de lire le dossier « " + root_.string()
                                  + " » : " + frenchReason(std::error_code(errno, std::generic_category())));
        const FolderId id{info.st_dev, info.st_ino};
        // The top counts as taken and on the path, so a link back to it is reported as a loop
        // naming "./".
        taken_[id] = "./";
        onPath_.insert(id);
        tree.top.settings = readAlbumFile(root_.string() + "/", "");
        // At the top, "masquer" is only reported as a problem; the walk goes on.
        if (tree.top.settings.hidden)
            tree.top.settings.problems.push_back("« " + std::string(kAlbumFile)
                                                 + " » : « masquer » ne vaut que pour un sous-dossier ; ignoré");
        std::error_code error;
        fs::directory_iterator entries(root_, error);
        // Unlike a sub-folder, an unreadable top folder ends the walk with an exception.
        if (error)
            throw GenerationError("impossible de lire le dossier « " + root_.string() + " » : " + frenchReason(error));
        fill(tree.top, std::move(entries), 0);
        return tree;
    }

private:
    // Reads the folder's entries into the album (photos, left out, sub-albums).
    void fill(AlbumFolder& album, fs::directory_iterator entries, int depth)
    {
        // Sub-folders are only gathered here and walked after the loop, so the album's own photos
        // are settled first and the sub-folders can be walked in sorted order.
        std::vector<std::string> folders;
        std::error_code error;
        // A failed increment leaves the iterator at its end, which stops the loop; the error is
        // reported once afterwards.
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            if (isHiddenName(name))
                continue;
            std::error_code ignored;
            // is_directory and is_regular_file follow links, so a link to a folder is walked like
            // a folder. A failed check counts as false, so the entry is skipped.
            if (entries->is_directory(ignored)) {
                folders.push_back(name);
                continue;
            }
            // The album file is left out of both the photos and leftOut, whatever its case.
            if (!entries->is_regular_file(ignored) || sameNameNoCase(name, kAlbumFile))
                continue;
            const MediaKind kind = mediaKindOfName(name);
            // Left-out files are recorded with their path under the photo folder, e.g.
            // "2024/IMG_2.mov".
            if (takes_(kind))
                album.photos.push_back(name);
            else
                tree_->leftOut.add(kind, album.path + name);
        }
        if (error)
            tree_->problems.push_back("le dossier « " + album.path
                                      + " » n'a pu être lu jusqu'au bout : " + frenchReason(error));
        sortInPhotoOrder(album.photos);
        // Removing the excluded names keeps the sorted order.
        album.photos = withoutExcluded(std::move(album.photos), album.settings.excluded);
        // This folder's album-file problems come after its read error and before those of its
        // children, keeping the order in which they were met.
        tree_->problems.insert(tree_->problems.end(), album.settings.problems.begin(), album.settings.problems.end());
        sortInPhotoOrder(folders);
        for (const std::string& name : folders) {
            AlbumFolder child = walkChild(album.path, name, depth + 1);
            // A child with no photo anywhere below it is dropped, as are the empty albums that
            // walkChild returns for folders it did not take.
            if (child.photoCountAll() > 0)
                album.children.push_back(std::move(child));
        }
    }

    // The sub-folder as an album; an empty one when it is not taken.
    AlbumFolder walkChild(const std::string& parent, const std::string& name, int depth)
    {
        // The checks run in a fixed order: stat failure, web folder, loop, second link, depth. The
        // loop check must come before the second-link check because every ancestor is also in
        // taken_.
        AlbumFolder child;
        child.name = name;
        child.path = parent + name + "/";
        const fs::path where = root_ / child.path;
        struct stat info {};
        if (::stat(where.c_str(), &info) != 0) {
            unreadable(child.path, std::error_code(errno, std::generic_category()));
            return child;
        }
        const FolderId id{info.st_dev, info.st_ino};
        // The web folder is skipped without any problem being reported.
        if (webFolder_ && *webFolder_ == id)
            return child;
        // taken_[id] gives the ancestor's path for the message; operator[] cannot add an entry
        // here, because every id in onPath_ is already in taken_.
        if (onPath_.count(id)) {
            tree_->problems.push_back("« " + child.path + " » mène à « " + taken_[id]
                                      + " », un dossier qui le contient : la visite s'arrête là");
            return child;
        }
        if (const auto taken = taken_.find(id); taken != taken_.end()) {
            tree_->problems.push_back("« " + child.path + " » est le même dossier que « " + taken->second
                                      + " », pris une seule fois");
            return child;
        }
        // The top is at depth 0, so a folder more than 64 steps below it is left out.
        if (depth > kDeepestFolder) {
            tree_->problems.push_back("« " + child.path + " » est à plus de " + std::to_string(kDeepestFolder)
                                      + " niveaux de profondeur : laissé de côté");
            return child;
        }
        // The folder is recorded before its album file is read. A hidden or unreadable folder
        // therefore still counts as taken, and another link to it is reported as the same folder.
        taken_[id] = child.path;
        child.settings = readAlbumFile(where.string() + "/", child.path);
        // A hidden folder's album-file problems are still reported, but its contents are not. It
        // returns a blank AlbumFolder, which fill then drops because it has no photos.
        if (child.settings.hidden) {
            tree_->problems.insert(tree_->problems.end(), child.settings.problems.begin(),
                                   child.settings.problems.end());
            return AlbumFolder{};
        }
        std::error_code error;
        fs::directory_iterator entries(where, error);
        if (error) {
            unreadable(child.path, error);
            return AlbumFolder{};
        }
        onPath_.insert(id);
        fill(child, std::move(entries), depth);
        // The id leaves onPath_ once its subtree is done. A later link to it from a sibling branch
        // is then reported as a second link, not as a loop.
        onPath_.erase(id);
        return child;
    }

    void unreadable(const std::string& path, const std::error_code& error)
    {
        tree_->problems.push_back("impossible de lire le dossier « " + path + " » : " + frenchReason(error)
                                  + " ; il est laissé de côté");
    }

    fs::path root_;
    TakesKind takes_;
    std::optional<FolderId> webFolder_;
    std::map<FolderId, std::string> taken_; // every folder walked, and its path
    std::set<FolderId> onPath_;             // the folders from the top to the one being walked
    PhotoTree* tree_ = nullptr;
};

// "3 vidéos", "1 fichier HEIC", "2 autres fichiers".
std::string kindCount(MediaKind kind, int count)
{
    // Only counts above 1 take the plural, so 0 and 1 are singular: "1 vidéo".
    const bool many = count > 1;
    std::string words;
    switch (kind) {
    case MediaKind::Clip: words = many ? "vidéos" : "vidéo"; break;
    case MediaKind::Jpeg: words = many ? "fichiers JPEG" : "fichier JPEG"; break;
    case MediaKind::Heif: words = many ? "fichiers HEIC" : "fichier HEIC"; break;
    case MediaKind::Png: words = many ? "fichiers PNG" : "fichier PNG"; break;
    case MediaKind::Avif: words = many ? "fichiers AVIF" : "fichier AVIF"; break;
    case MediaKind::Other: words = many ? "autres fichiers" : "autre fichier"; break;
    }
    return frenchCount(static_cast<std::size_t>(count)) + " " + words;
}

} // namespace

std::size_t AlbumFolder::photoCountAll() const
{
    std::size_t count = photos.size();
    for (const AlbumFolder& child : children)
        count += child.photoCountAll();
    return count;
}

std::size_t AlbumFolder::albumCount() const
{
    std::size_t count = 1;
    for (const AlbumFolder& child : children)
        count += child.albumCount();
    return count;
}

void LeftOut::add(MediaKind kind, std::string path)
{
    // counts and names grow together; empty() looks only at names.
    ++counts[kind];
    names.push_back(std::move(path));
}

PhotoTree walkPhotoTree(const std::string& photoFolder, const std::string& webFolder, TakesKind takes)
{
    return Walk(photoFolder, webFolder, takes).run();
}

std::string leftOutSentence(const LeftOut& leftOut)
{
    // Clips first, then the photos of other kinds, the rest last.
    const MediaKind order[] = {MediaKind::Clip, MediaKind::Heif, MediaKind::Png,
                               MediaKind::Avif, MediaKind::Jpeg, MediaKind::Other};
    // Kinds with no entry, or a zero count, add no part.
    std::vector<std::string> parts;
    int total = 0;
    bool onlyClips = true;
    for (const MediaKind kind : order) {
        const auto found = leftOut.counts.find(kind);
        if (found == leftOut.counts.end() || found->second == 0)
            continue;
        parts.push_back(kindCount(kind, found->second));
        total += found->second;
        // onlyClips stays true only if every counted kind is Clip: "2 vidéos laissées de côté",
        // but "1 vidéo et 1 fichier PNG laissés de côté".
        onlyClips = onlyClips && kind == MediaKind::Clip;
    }
    if (parts.empty())
        return {};
    std::string sentence = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        sentence += (i + 1 == parts.size() ? " et " : ", ") + parts[i];
    // "vidéo" is feminine; a mix takes the masculine.
    const std::string agreed = std::string(onlyClips ? "laissée" : "laissé") + (total > 1 ? "s" : "");
    return sentence + " " + agreed + " de côté";
}

namespace {

std::size_t foldersWithPhotos(const AlbumFolder& album)
{
    // Only folders with photos of their own count, so a top folder that holds nothing but
    // sub-folders adds 0.
    std::size_t count = album.photos.empty() ? 0 : 1;
    for (const AlbumFolder& child : album.children)
        count += foldersWithPhotos(child);
    return count;
}

} // namespace

std::string treeCountText(const PhotoTree& tree)
{
    const std::size_t photos = tree.top.photoCountAll();
    const std::size_t folders = foldersWithPhotos(tree.top);
    return frenchCount(photos) + (photos > 1 ? " photos dans " : " photo dans ") + frenchCount(folders)
        + (folders > 1 ? " dossiers" : " dossier");
}

std::string subFoldersNotEntered(const std::string& photoFolder, const std::string& webFolder)
{
    struct stat web {};
    // The web folder is compared by device and inode; when it cannot be stat'ed, no sub-folder is
    // skipped as the web folder.
    const bool haveWeb = !webFolder.empty() && ::stat(webFolder.c_str(), &web) == 0;
    std::error_code error;
    fs::directory_iterator entries(photoFolder.empty() ? fs::path(".") : fs::path(photoFolder), error);
    std::size_t count = 0;
    // The first error ends the count, so an unreadable photo folder gives 0 and an empty text.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code ignored;
        if (isHiddenName(entries->path().filename().string()) || !entries->is_directory(ignored))
            continue;
        struct stat info {};
        if (haveWeb && ::stat(entries->path().c_str(), &info) == 0 && info.st_dev == web.st_dev
            && info.st_ino == web.st_ino)
            continue;
        ++count;
    }
    if (count == 0)
        return {};
    return frenchCount(count)
        + (count > 1 ? " sous-dossiers non parcourus : l'album moderne les prend aussi"
                     : " sous-dossier non parcouru : l'album moderne le prend aussi");
}

std::string frenchCount(std::size_t count)
{
    std::string digits = std::to_string(count);
    // Spaces are inserted from the right, and an insert never moves the earlier positions.
    // Example: "1234567" becomes "1234 567", then "1 234 567".
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, " ");
    return digits;
}

} // namespace generator
