#pragma once

#include "tests/support/jpeg_fixtures.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tree_fixture {

// A photo folder kept as people keep theirs, three levels deep:
//   a.jpg (portrait), b.jpg (landscape), notes.txt, film.mp4, vue.heic (fake: walks only)
//   2024/                album.txt: title, date order newest first, cover "Italie", a bad line
//   2024/Italie/         c.jpg; album.txt: description
//   2024/Italie/Jour 2/  d.jpg        2024/Italie/Jour 10/  e.jpg, clip.mov
//   2024/Italie/retour   a link to "../.." (the top): a loop
//   Été 2023.v2/         f.jpg (accents and dots)
//   Tom & Jerry #1/      g.jpg (characters URLs reserve)
//   raccourci            a link to "2024/Italie": a second way to one folder
//   .cachée/ h.jpg, @eaDir/ i.jpg   hidden
//   vide/                nothing
//   clips/               only a clip
//   secret/              j.jpg; album.txt "masquer : oui"
//   fermé/               k.jpg, unreadable when `unreadable` (mode 000: root reads it still)
// photo(width, height) gives each photo's bytes.
struct Photo {
    std::string path;
    int width;
    int height;
};

inline const std::vector<Photo>& treePhotos()
{
    static const std::vector<Photo> photos = {
        {"a.jpg", 48, 64},
        {"b.jpg", 64, 48},
        {"2024/Italie/c.jpg", 64, 48},
        {"2024/Italie/Jour 2/d.jpg", 48, 64},
        {"2024/Italie/Jour 10/e.jpg", 64, 40},
        {"Été 2023.v2/f.jpg", 40, 64},
        {"Tom & Jerry #1/g.jpg", 64, 48},
        {".cachée/h.jpg", 64, 48},
        {"@eaDir/i.jpg", 64, 48},
        {"secret/j.jpg", 64, 48},
        {"fermé/k.jpg", 64, 48},
    };
    return photos;
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline void makePhotoTree(const std::string& top, bool realPhotos, bool unreadable)
{
    namespace fs = std::filesystem;
    for (const Photo& photo : treePhotos()) {
        const fs::path path = fs::path(top) / photo.path;
        fs::create_directories(path.parent_path());
        if (realPhotos)
            fixtures::writeFile(path.string(), fixtures::makeJpeg({.width = photo.width, .height = photo.height}));
        else
            fixtures::writeFile(path.string(), {'x'});
    }
    for (const char* other : {"notes.txt", "film.mp4", "2024/Italie/Jour 10/clip.mov", "clips/x.mp4"}) {
        fs::create_directories((fs::path(top) / other).parent_path());
        fixtures::writeFile((fs::path(top) / other).string(), {'x'});
    }
    // A photo of another kind, for the walk alone: an album would try to read it.
    if (!realPhotos)
        fixtures::writeFile(top + "/vue.heic", {'x'});
    fs::create_directories(fs::path(top) / "vide");
    writeText(top + "/2024/album.txt",
              "# l'année\ntitre : Année 2024\nordre : date décroissante\ncouverture : Italie\nbizarre\n");
    writeText(top + "/2024/Italie/album.txt", "description : Rome & Florence\n");
    writeText(top + "/secret/album.txt", "masquer : oui\n");
    fs::create_directory_symlink("../..", fs::path(top) / "2024/Italie/retour");
    fs::create_directory_symlink("2024/Italie", fs::path(top) / "raccourci");
    if (unreadable)
        fs::permissions(fs::path(top) / "fermé", fs::perms::none);
}

// Gives the unreadable folder its rights back, so the temporary folder can go.
inline void reopen(const std::string& top)
{
    std::error_code ignored;
    std::filesystem::permissions(std::filesystem::path(top) / "fermé", std::filesystem::perms::owner_all, ignored);
}

inline bool runAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace tree_fixture
