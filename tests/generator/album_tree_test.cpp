// The photo folder walked as a tree of albums, and what its album files say.
#include "generator/album/album_file.h"
#include "generator/album/album_tree.h"
#include "photo_tree_fixture.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace generator;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> childNames(const AlbumFolder& album)
{
    // Keeps the order the walk gave the children, so the tests can check the sorting.
    std::vector<std::string> names;
    for (const AlbumFolder& child : album.children)
        names.push_back(child.name);
    return names;
}

const AlbumFolder* childNamed(const AlbumFolder& album, const std::string& name)
{
    // Returns a pointer into album's children, valid as long as album is; null when no child has
    // that name.
    for (const AlbumFolder& child : album.children) {
        if (child.name == name)
            return &child;
    }
    return nullptr;
}

bool hasProblemWith(const PhotoTree& tree, const std::string& part)
{
    // Matches any problem line containing the fragment, since problem lines carry more text than
    // the tests check.
    return std::any_of(tree.problems.begin(), tree.problems.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(AlbumTree, FoldersWithPhotosBecomeAlbumsInFrenchOrder)
{
    fixtures::TempDir dir;
    tree_fixture::makePhotoTree(dir.path(), false, false);
    // The root is passed with a trailing separator, no web folder, and isJpeg as the photo test.
    const PhotoTree tree = walkPhotoTree(dir.path() + "/", "", isJpeg);

    EXPECT_EQ(tree.top.photos, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    // Hidden, empty, masked folders and one holding only a clip are no albums; the second
    // link to Italie is not one either.
    EXPECT_EQ(childNames(tree.top), (std::vector<std::string>{"2024", "Été 2023.v2", "fermé", "Tom & Jerry #1"}));
    const AlbumFolder* year = childNamed(tree.top, "2024");
    ASSERT_NE(year, nullptr);
    EXPECT_TRUE(year->photos.empty());
    // A folder with no photos of its own is still an album when it has album children, and it
    // takes its title, order and cover from its album file.
    EXPECT_EQ(year->settings.title, "Année 2024");
    EXPECT_EQ(year->settings.order, AlbumOrder::dateNewestFirst);
    EXPECT_EQ(year->settings.cover, "Italie");
    ASSERT_EQ(childNames(*year), std::vector<std::string>{"Italie"});
    const AlbumFolder& italy = year->children.front();
    EXPECT_EQ(italy.path, "2024/Italie/");
    EXPECT_EQ(italy.photos, std::vector<std::string>{"c.jpg"});
    EXPECT_EQ(italy.settings.description, "Rome & Florence");
    // Numbers inside names compare by value, so Jour 2 comes before Jour 10.
    EXPECT_EQ(childNames(italy), (std::vector<std::string>{"Jour 2", "Jour 10"}));
    EXPECT_EQ(italy.children.back().path, "2024/Italie/Jour 10/");
    // The counts cover the whole tree: 8 photos and 8 albums.
    EXPECT_EQ(tree.top.photoCountAll(), 8u);
    EXPECT_EQ(tree.top.albumCount(), 8u);
}

TEST(AlbumTree, LoopsSecondLinksAndBadLinesAreNamedAndTheWalkGoesOn)
{
    fixtures::TempDir dir;
    tree_fixture::makePhotoTree(dir.path(), false, false);
    const PhotoTree tree = walkPhotoTree(dir.path() + "/", "", isJpeg);
    // Each problem names its paths relative to the photo folder, and the walk goes on after
    // recording it.
    EXPECT_TRUE(hasProblemWith(tree, "« 2024/Italie/retour/ » mène à « ./ »")) << testing::PrintToString(tree.problems);
    EXPECT_TRUE(hasProblemWith(tree, "« raccourci/ » est le même dossier que « 2024/Italie/ »"));
    EXPECT_TRUE(hasProblemWith(tree, "« 2024/album.txt », ligne 5 : "));
    // Exactly the three problems above, no more.
    EXPECT_EQ(tree.problems.size(), 3u) << testing::PrintToString(tree.problems);
}

TEST(AlbumTree, UnreadableFolderCostsItselfOnly)
{
    // As root, permission bits do not stop reading, so the folder cannot be made unreadable.
    if (tree_fixture::runAsRoot())
        GTEST_SKIP() << "root reads every folder";
    fixtures::TempDir dir;
    tree_fixture::makePhotoTree(dir.path(), false, true);
    const PhotoTree tree = walkPhotoTree(dir.path() + "/", "", isJpeg);
    // The walk has already run on the closed folder; the checks below use its result.
    tree_fixture::reopen(dir.path());
    // Only fermé disappears; its siblings remain albums.
    EXPECT_EQ(childNames(tree.top), (std::vector<std::string>{"2024", "Été 2023.v2", "Tom & Jerry #1"}));
    EXPECT_TRUE(hasProblemWith(tree, "impossible de lire le dossier « fermé/ »"))
        << testing::PrintToString(tree.problems);
}

TEST(AlbumTree, WebFolderInsideThePhotoFolderIsNoAlbum)
{
    fixtures::TempDir dir;
    tree_fixture::makePhotoTree(dir.path(), false, false);
    fs::create_directories(dir.file("web/img/240"));
    fixtures::writeFile(dir.file("web/img/240/A.JPG"), {'x'});
    // Here the web folder is given with a trailing separator and excluded from the albums.
    const PhotoTree tree = walkPhotoTree(dir.path() + "/", dir.file("web") + "/", isJpeg);
    EXPECT_EQ(childNamed(tree.top, "web"), nullptr);
    // Named another way, it is still the same folder.
    const PhotoTree again = walkPhotoTree(dir.path() + "/", dir.file("2024/../web"), isJpeg);
    EXPECT_EQ(childNamed(again.top, "web"), nullptr);
}

TEST(AlbumTree, WhatIsLeftOutIsCountedByKind)
{
    fixtures::TempDir dir;
    tree_fixture::makePhotoTree(dir.path(), false, false);
    const PhotoTree tree = walkPhotoTree(dir.path() + "/", "", isJpeg);
    // Counts are grouped by kind, videos first, then HEIC, then other files, with singular and
    // plural wording.
    EXPECT_EQ(leftOutSentence(tree.leftOut), "3 vidéos, 1 fichier HEIC et 1 autre fichier laissés de côté");
    std::vector<std::string> names = tree.leftOut.names;
    // The names are paths relative to the photo folder, sorted so the walk order does not matter.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(
        names,
        (std::vector<std::string>{"2024/Italie/Jour 10/clip.mov", "clips/x.mp4", "film.mp4", "notes.txt", "vue.heic"}));
    // The modern album's kinds take the HEIC photo and leave out less.
    const PhotoTree wider = walkPhotoTree(dir.path() + "/", "", isStillPhoto);
    EXPECT_EQ(leftOutSentence(wider.leftOut), "3 vidéos et 1 autre fichier laissés de côté");
}

TEST(AlbumTree, LeftOutSentenceAgrees)
{
    struct Case {
        std::vector<std::pair<MediaKind, int>> counts;
        const char* sentence;
    };
    // clang-format off
    const Case cases[] = {
        {{}, ""},
        {{{MediaKind::Clip, 1}}, "1 vidéo laissée de côté"},
        {{{MediaKind::Clip, 3}}, "3 vidéos laissées de côté"},
        {{{MediaKind::Other, 1}}, "1 autre fichier laissé de côté"},
        {{{MediaKind::Heif, 1200}}, "1 200 fichiers HEIC laissés de côté"},
        {{{MediaKind::Other, 2}, {MediaKind::Heif, 12}, {MediaKind::Clip, 3}},
         "3 vidéos, 12 fichiers HEIC et 2 autres fichiers laissés de côté"},
        {{{MediaKind::Png, 1}, {MediaKind::Avif, 2}}, "1 fichier PNG et 2 fichiers AVIF laissés de côté"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each add counts one file of a kind. The sentence does not depend on the order of adding:
        // clips, then HEIC, then other files, and PNG before AVIF.
        LeftOut leftOut;
        for (const auto& [kind, count] : c.counts) {
            for (int i = 0; i < count; ++i)
                leftOut.add(kind, "x");
        }
        // Nothing left out gives an empty sentence, and 1200 is written with a French digit group,
        // as 1 200.
        EXPECT_EQ(leftOutSentence(leftOut), c.sentence);
    }
}

TEST(AlbumTree, FrenchCount)
{
    // Digits are grouped by three from the right, separated by a blank; below 1000 there is no
    // blank.
    EXPECT_EQ(frenchCount(0), "0");
    EXPECT_EQ(frenchCount(999), "999");
    EXPECT_EQ(frenchCount(1240), "1 240");
    EXPECT_EQ(frenchCount(1234567), "1 234 567");
}

TEST(AlbumFile, EachKeyAndEachBadLine)
{
    struct Case {
        const char* text;
        const char* title;
        const char* description;
        const char* cover;
        std::optional<AlbumOrder> order;
        bool hidden;
        std::vector<std::string> excluded;
        std::vector<std::string> problems; // the start of each problem after the file and line
    };
    // Every problem starts with the album file's relative path and the line number; each case
    // checks that prefix up to its own words only.
    const std::string at = "« 2024/album.txt », ligne ";
    // clang-format off
    const Case cases[] = {
        {"Titre : Noël\ndescription :  En famille  \n", "Noël", "En famille", "", {}, false, {}, {}},
        {"\xEF\xBB\xBFtitre : Avec marque\n", "Avec marque", "", "", {}, false, {}, {}},
        {"couverture : IMG_1.jpg\r\nordre : date\r\n", "", "", "IMG_1.jpg", AlbumOrder::date, false, {}, {}},
        {"ordre : Date Décroissante\n", "", "", "", AlbumOrder::dateNewestFirst, false, {}, {}},
        {"ordre : nom\nmasquer : oui\n", "", "", "", AlbumOrder::name, true, {}, {}},
        {"masquer : non\nexclure : a.jpg\nexclure : b.jpg\n", "", "", "", {}, false, {"a.jpg", "b.jpg"}, {}},
        {"# commentaire : rien\n\n   \ntitre : a : b\n", "a : b", "", "", {}, false, {}, {}},
        {"bizarre\ncouleur : rouge\nordre : taille\nmasquer : peut-être\ntitre :\n", "", "", "", {}, false, {},
         {"1 : ligne sans « : »", "2 : clé « couleur » inconnue", "3 : ordre « taille » inconnu",
          "4 : « masquer » vaut", "5 : la clé « titre » n'a pas de valeur"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fixtures::TempDir dir;
        tree_fixture::writeText(dir.file("album.txt"), c.text);
        // Keys match in any case; a byte-order mark and CRLF endings are accepted; values are
        // trimmed; only the first colon splits; # lines and blank lines are skipped; and repeated
        // exclure lines accumulate. The second argument is the folder path used in problem text.
        const AlbumFileSettings settings = readAlbumFile(dir.path() + "/", "2024/");
        EXPECT_EQ(settings.title, c.title);
        EXPECT_EQ(settings.description, c.description);
        EXPECT_EQ(settings.cover, c.cover);
        EXPECT_EQ(settings.order, c.order);
        EXPECT_EQ(settings.hidden, c.hidden);
        EXPECT_EQ(settings.excluded, c.excluded);
        ASSERT_EQ(settings.problems.size(), c.problems.size()) << testing::PrintToString(settings.problems);
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_EQ(settings.problems[i].rfind(at + c.problems[i], 0), 0u) << settings.problems[i];
    }
    // The exclusions written back keep the other keys.
    fixtures::TempDir dir;
    tree_fixture::writeText(dir.file("album.txt"), "titre : Garde\nexclure : a.jpg\n");
    // Writing exclusions replaces the list, so a.jpg is gone, while the title line is kept.
    writeExcludedPhotos(dir.path() + "/", {"b.jpg"});
    const AlbumFileSettings kept = readAlbumFile(dir.path() + "/", "");
    EXPECT_EQ(kept.title, "Garde");
    EXPECT_EQ(kept.excluded, std::vector<std::string>{"b.jpg"});
}

} // namespace
