// The modern album made of a folder tree, through the console program and the real resizer:
// every page and picture of every album, the path back, and reruns over the tree.
#include "album_checks.h"
#include "generator/album/album_tree.h"
#include "generator/modern/tree_plan.h"
#include "photo_tree_fixture.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace generator;
using album_checks::contains;
using album_checks::readBytes;
namespace fs = std::filesystem;

namespace {

TEST(TreeNames, FolderNamesSafeInUrlsAndFileSystems)
{
    const std::pair<const char*, const char*> rows[] = {
        {"2024", "2024"},
        {"Italie", "italie"},
        {"Été 2023.v2", "ete-2023-v2"},
        {"Tom & Jerry #1", "tom-jerry-1"},
        {"Noël à Œuilly", "noel-a-oeuilly"},
        {"Straße", "strasse"},
        {"..", "album"},
        {"日本", "album"},
        {"  a  --  b  ", "a-b"},
        {"un nom bien plus long que quarante lettres, vraiment", "un-nom-bien-plus-long-que-quarante-lettr"},
    };
    for (const auto& [name, folder] : rows)
        EXPECT_EQ(webFolderName(name), folder) << name;
}

TEST(TreeNames, SubAlbumPhotosNamedAfterTheirPathAndUnique)
{
    fixtures::TempDir dir;
    for (const char* path : {"a.jpg", "x/a.jpg", "X!/a.jpg", "x-a.jpg", "img/a.jpg"}) {
        fs::create_directories((fs::path(dir.path()) / path).parent_path());
        fixtures::writeFile(dir.file(path), {'x'});
    }
    const PhotoTree tree = walkPhotoTree(dir.path() + "/", "", isJpeg);
    const TreeListing listing = listTree(tree);
    // Sibling folders that read alike get a number; a folder named like one of the album's
    // own ("img") too; names that would meet another get one as well.
    std::map<std::string, std::string> names;
    for (std::size_t i = 0; i < listing.photoFiles.size(); ++i)
        names[listing.photoFiles[i]] = listing.albumNames[i];
    EXPECT_EQ(names["a.jpg"], "a.jpg");
    EXPECT_EQ(names["x-a.jpg"], "x-a.jpg");
    EXPECT_EQ(names["img/a.jpg"], "img-2-a.jpg");
    const std::set<std::string> sub{names["x/a.jpg"], names["X!/a.jpg"]};
    EXPECT_EQ(sub, (std::set<std::string>{"x-2-a.jpg", "x-2-2-a.jpg"}));
}

// The fixture's clips are a byte each: its albums are made as on a machine without ffmpeg,
// where clips are left out and the run says so. Each test is a process of its own.
struct WithoutClipTools {
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    explicit WithoutClipTools(const std::string& emptyFolder)
    {
        fs::create_directories(emptyFolder);
        ::setenv("PATH", emptyFolder.c_str(), 1);
    }
    ~WithoutClipTools() { ::setenv("PATH", saved.c_str(), 1); }
};

struct TreeRun {
    fixtures::TempDir dir;
    std::string photos = dir.file("Photos");
    std::string web = dir.file("album");
    WithoutClipTools noClipTools{dir.file("bin")};

    explicit TreeRun(bool unreadable = false) { tree_fixture::makePhotoTree(photos, true, unreadable); }
    ~TreeRun() { tree_fixture::reopen(photos); }

    fixtures::ProcessResult run(std::vector<std::string> more = {}) const
    {
        std::vector<std::string> arguments{"--photos", photos,   "--web",   web,
                                           "--format", "modern", "--title", "Vacances"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return fixtures::runProgram(fixtures::builtProgram("varnook"), arguments);
    }
    std::string page(const std::string& name) const { return readBytes(web + "/" + name); }
};

TEST(TreeAlbum, EveryAlbumItsPagesAndPathBackAndEveryLinkResolves)
{
    const TreeRun album(!tree_fixture::runAsRoot());
    const fixtures::ProcessResult result = album.run({"--verbose"});
    // The loop, the second link and the bad line are named; the rest is made.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.err, "« 2024/Italie/retour/ » mène à")) << result.err;
    EXPECT_TRUE(contains(result.err, "« raccourci/ » est le même dossier que « 2024/Italie/ »")) << result.err;
    EXPECT_TRUE(contains(result.err, "« 2024/album.txt », ligne 5 : ligne sans « : »")) << result.err;
    if (!tree_fixture::runAsRoot()) {
        EXPECT_TRUE(contains(result.err, "impossible de lire le dossier « fermé/ »")) << result.err;
    }
    EXPECT_TRUE(contains(result.out, "3 vidéos et 1 autre fichier laissés de côté :\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "  2024/Italie/Jour 10/clip.mov\n")) << result.out;

    for (const char* file :
         {"index.html", "2024/index.html", "2024/italie/index.html", "2024/italie/jour-2/index.html",
          "2024/italie/jour-10/index.html", "ete-2023-v2/index.html", "tom-jerry-1/index.html", "photo/A.html",
          "photo/2024-ITALIE-JOUR-2-D.html", "img/240/2024-ITALIE-C.JPG", "img/640/TOM-JERRY-1-G.JPG"})
        EXPECT_TRUE(fs::exists(album.web + "/" + file)) << file;
    for (const char* absent : {"secret", "vide", "clips", "cachee", "raccourci", "photo/SECRET-J.html"})
        EXPECT_FALSE(fs::exists(album.web + "/" + absent)) << absent;
    EXPECT_EQ(fs::exists(album.web + "/ferme/index.html"), tree_fixture::runAsRoot());
    EXPECT_EQ(album_checks::brokenLinks(album.web), std::vector<std::string>{});

    // Sub-albums first, with their cover, count and title; then the photos.
    const std::string top = album.page("index.html");
    const std::size_t year = top.find("<a href=\"2024/index.html\"><img src=\"img/240/2024-ITALIE-C.JPG\"");
    ASSERT_NE(year, std::string::npos) << top;
    EXPECT_LT(year, top.find("photo/A.html"));
    EXPECT_TRUE(contains(top, "<span>Ann&#233;e 2024</span><small>3 photos</small>")) << top;
    EXPECT_TRUE(contains(top, "<span>Tom &amp; Jerry #1</span>")) << top;
    EXPECT_TRUE(contains(top, "<p>8 photos</p>") || contains(top, "<p>7 photos</p>")) << top;

    // The path back, as links, on every album's page and on a photo's page.
    const std::string day = album.page("2024/italie/jour-2/index.html");
    EXPECT_TRUE(
        contains(day,
                 "<a href=\"../../../index.html\">Accueil</a> <span aria-hidden=\"true\">&#8250;</span> "
                 "<a href=\"../../../2024/index.html\">Ann&#233;e 2024</a> <span aria-hidden=\"true\">&#8250;</span> "
                 "<a href=\"../../../2024/italie/index.html\">Italie</a> <span aria-hidden=\"true\">&#8250;</span> "
                 "<span aria-current=\"page\">Jour 2</span>"))
        << day;
    EXPECT_TRUE(contains(day, "href=\"../../../album.css\""));
    EXPECT_TRUE(contains(day, "src=\"../../../img/240/2024-ITALIE-JOUR-2-D.JPG\""));
    EXPECT_TRUE(contains(day, "<span>d</span>")) << day;
    EXPECT_TRUE(contains(album.page("2024/italie/index.html"), "<p>Rome &amp; Florence</p>"));
    const std::string photo = album.page("photo/2024-ITALIE-JOUR-2-D.html");
    EXPECT_TRUE(contains(photo, "<a href=\"../2024/italie/jour-2/index.html#p1\" data-key=\"Escape\">Album</a>"))
        << photo;
    EXPECT_TRUE(contains(photo, "<a href=\"../2024/italie/index.html\">Italie</a>")) << photo;
    EXPECT_TRUE(contains(photo, "<a href=\"../index.html\">Accueil</a>")) << photo;
    // A photo's neighbours are those of its own album.
    EXPECT_FALSE(contains(photo, "rel=\"next\"")) << photo;
}

TEST(TreeAlbum, FlatKeepsTheOneFolderAndClassicFormatsSayWhatTheyDidNotEnter)
{
    const TreeRun album;
    const fixtures::ProcessResult flat = album.run({"--flat"});
    EXPECT_EQ(flat.status, 0) << flat.out << flat.err;
    EXPECT_FALSE(fs::exists(album.web + "/2024"));
    EXPECT_TRUE(contains(flat.out, "sous-dossiers non parcourus : l'album moderne les prend aussi")) << flat.out;
    EXPECT_FALSE(contains(album.page("index.html"), "Accueil"));

    fixtures::TempDir other;
    const fixtures::ProcessResult classic = fixtures::runProgram(
        fixtures::builtProgram("varnook"), {"--photos", album.photos, "--web", other.file("web"), "--format", "both"});
    EXPECT_EQ(classic.status, 0) << classic.out << classic.err;
    // 2024, Été 2023.v2, Tom & Jerry #1, vide, clips, secret, fermé, raccourci
    EXPECT_TRUE(contains(classic.out, "8 sous-dossiers non parcourus")) << classic.out;
}

// The files of the web folder and what stands at each (its inode: a page written again is
// a new file, even with the same bytes).
std::map<std::string, ino_t> filesOf(const std::string& web)
{
    std::map<std::string, ino_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(web)) {
        struct stat info {};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0)
            files[fs::relative(entry.path(), web).string()] = info.st_ino;
    }
    return files;
}

struct RerunRow {
    const char* what;
    std::function<void(const std::string& photos)> change;
    std::set<std::string> written; // files new or written again; every other file is left alone
};

void checkRerun(const RerunRow& row)
{
    SCOPED_TRACE(row.what);
    const TreeRun album;
    const fixtures::ProcessResult first = album.run();
    ASSERT_EQ(first.status, 1) << first.out << first.err; // the fixture's loop and bad line
    const std::map<std::string, ino_t> before = filesOf(album.web);
    row.change(album.photos);
    const fixtures::ProcessResult again = album.run();
    ASSERT_EQ(again.status, 1) << again.out << again.err;
    const std::map<std::string, ino_t> after = filesOf(album.web);
    std::set<std::string> written;
    for (const auto& [file, inode] : after) {
        const auto was = before.find(file);
        if (was == before.end() || was->second != inode)
            written.insert(file);
    }
    written.erase(".varnook-images"); // the record is saved at every run
    EXPECT_EQ(written, row.written);
    EXPECT_EQ(album_checks::brokenLinks(album.web), std::vector<std::string>{});
}

TEST(TreeRerun, RemakesWhatChangedAndNothingElse)
{
    const auto addPhoto = [](const std::string& photos) {
        fixtures::writeFile(photos + "/2024/Italie/Jour 2/n.jpg", fixtures::makeJpeg({.width = 64, .height = 48}));
    };
    const RerunRow rows[] = {
        {"unchanged", [](const std::string&) {}, {}},
        {"one photo added in a sub-album",
         addPhoto,
         // Its album's page and photo neighbour, its parents' counts, and its own pictures.
         {"2024/italie/jour-2/index.html", "2024/italie/index.html", "2024/index.html", "index.html",
          "photo/2024-ITALIE-JOUR-2-D.html", "photo/2024-ITALIE-JOUR-2-N.html", "img/240/2024-ITALIE-JOUR-2-N.JPG",
          "img/640/2024-ITALIE-JOUR-2-N.JPG"}},
        {"an album file changed",
         [](const std::string& photos) {
             tree_fixture::writeText(photos + "/2024/Italie/album.txt", "description : Rome seulement\n");
         },
         {"2024/italie/index.html"}},
        {"a cover chosen",
         [](const std::string& photos) {
             tree_fixture::writeText(photos + "/2024/Italie/album.txt",
                                     "description : Rome & Florence\ncouverture : Jour 10\n");
         },
         // The cover shows on the parent's tile of Italie and, through "couverture : Italie", on the top's tile of 2024.
         {"2024/index.html", "index.html"}},
    };
    for (const RerunRow& row : rows)
        checkRerun(row);
}

// What an earlier run made and the album no longer holds goes, anywhere in the tree.
TEST(TreeRerun, RemovesWhatNoLongerBelongs)
{
    struct Row {
        const char* what;
        std::function<void(const std::string& photos)> change;
        std::vector<std::string> gone;
        std::vector<std::string> made;
    };
    const Row rows[] = {
        {"one photo removed",
         [](const std::string& photos) { fs::remove(photos + "/2024/Italie/c.jpg"); },
         {"photo/2024-ITALIE-C.html", "img/240/2024-ITALIE-C.JPG", "img/640/2024-ITALIE-C.JPG"},
         {}},
        {"one photo moved between folders",
         [](const std::string& photos) { fs::rename(photos + "/Tom & Jerry #1/g.jpg", photos + "/2024/Italie/g.jpg"); },
         {"photo/TOM-JERRY-1-G.html", "img/240/TOM-JERRY-1-G.JPG", "tom-jerry-1/index.html"},
         {"photo/2024-ITALIE-G.html", "img/240/2024-ITALIE-G.JPG"}},
        {"a folder renamed",
         [](const std::string& photos) { fs::rename(photos + "/Été 2023.v2", photos + "/Été 2023"); },
         {"ete-2023-v2/index.html", "photo/ETE-2023-V2-F.html", "img/240/ETE-2023-V2-F.JPG"},
         {"ete-2023/index.html", "photo/ETE-2023-F.html", "img/240/ETE-2023-F.JPG"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TreeRun album;
        album.run();
        row.change(album.photos);
        album.run();
        for (const std::string& file : row.gone)
            EXPECT_FALSE(fs::exists(album.web + "/" + file)) << file;
        for (const std::string& file : row.made)
            EXPECT_TRUE(fs::exists(album.web + "/" + file)) << file;
        EXPECT_EQ(album_checks::brokenLinks(album.web), std::vector<std::string>{});
    }
}

} // namespace
