/*
 * Tests how photos are listed and ordered in a folder, how album.txt exclusion lines are read and
 * written, and how a file's media kind follows from its extension. listPhotoFiles gives a folder's
 * photo files in photo order, and sortInPhotoOrder applies that same order to a list on its own.
 * excludedPhotos reads the excluded names from a folder's album.txt, and writeExcludedPhotos
 * rewrites them. listAlbumPhotos is the photo listing without those names. Each test writes into
 * its own TempDir, so no state is shared between tests.
 */
#include "generator/album/album_file.h"
#include "generator/album/media_kind.h"
#include "generator/album/photo_list.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace generator;

namespace {

TEST(PhotoOrder, FolderListedAsAFrenchFileManagerShowsIt)
{
    fixtures::TempDir dir;
    for (const char* name :
         {"plage.jpg", "photo 10.jpg", "été.jpg", "photo 2.jpg", "Çà.jpg", ".cachée.jpg", "notes.txt"})
        fixtures::writeFile(dir.file(name), {'x'});
    // A folder named like a photo must not be listed: the expected list holds files only, and it
    // also drops the hidden .cachée.jpg and notes.txt.
    std::filesystem::create_directory(dir.file("dossier.jpg"));
    EXPECT_EQ(listPhotoFiles(dir.path()),
              (std::vector<std::string>{"Çà.jpg", "été.jpg", "photo 2.jpg", "photo 10.jpg", "plage.jpg"}));
}

TEST(PhotoOrder, NumbersByValueThenAccentsThenCaseThenBytes)
{
    // Each row is in the expected order; it must come out so from every starting order.
    // clang-format off
    const std::vector<std::vector<std::string>> rows = {
        {"IMG_9.jpg", "img_10.jpg", "IMG_100.jpg"},
        {"2.jpg", "10.jpg", "a.jpg"},
        {"vue 1 b.jpg", "vue 1 C.jpg", "vue 01 d.jpg"},
        {"2023-07-9.jpg", "2023-07-14.jpg", "2023-7-15.jpg"},
        // Case and accents count only between names otherwise equal; accents are weighed
        // from the start of the name, as file managers do today.
        {"cote.jpg", "coté.jpg", "côte.jpg", "côté.jpg", "cotes.jpg"},
        {"Eté.jpg", "été.jpg", "ÉTÉ.jpg", "étés.jpg"},
        {"e.jpg", "E.jpg", "é.jpg", "É.jpg", "f.jpg"},
        {"œuvre.jpg", "ombre.jpg", "Zoé.jpg"},
        {"Ærø.jpg", "azur.jpg"},
        // Equal for the collator: the bytes decide.
        {"photo 02.jpg", "photo 2.jpg"},
        {"caf\xE9.jpg", "caf\xEB.jpg"},
    };
    // clang-format on
    for (const std::vector<std::string>& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row));
        // Each row is sorted from two starting orders: reversed, then rotated so the first name
        // comes last; for {a, b, c} these are {c, b, a} and {b, c, a}.
        std::vector<std::string> names(row.rbegin(), row.rend());
        sortInPhotoOrder(names);
        EXPECT_EQ(names, row);
        names.assign(row.begin() + 1, row.end());
        names.push_back(row.front());
        sortInPhotoOrder(names);
        EXPECT_EQ(names, row);
    }
}

// Copies the file's bytes into a string, so a whole album.txt can be compared with text.
std::string readText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = fixtures::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// album.txt's "exclure" lines: what is read, and what writing them back keeps.
TEST(AlbumFile, ExclusionLines)
{
    // Each row pairs an album.txt text with the names expected from it. The keyword's case and the
    // spaces around the colon vary, and CRLF endings and a missing final newline still count. A
    // commented or empty exclure line gives nothing, and only the first colon splits, so "12:30"
    // stays in the name.
    const struct {
        const char* text;
        std::vector<std::string> excluded;
    } rows[] = {
        {"", {}},
        {"exclure : b.jpg\n", {"b.jpg"}},
        {"Exclure:b.jpg\r\nEXCLURE  :  Vue du lac.JPG  \n", {"b.jpg", "Vue du lac.JPG"}},
        {"# exclure : commentaire.jpg\ntitre : Été\nexclure :\n", {}},
        {"exclure : 12:30 midi.jpg\n", {"12:30 midi.jpg"}},
        {"exclure : sans fin de ligne.jpg", {"sans fin de ligne.jpg"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        fixtures::TempDir dir;
        const std::string text = row.text;
        fixtures::writeFile(dir.file("album.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_EQ(excludedPhotos(dir.path()), row.excluded);
    }
    // A folder with no album.txt at all reads as no exclusions.
    fixtures::TempDir none;
    EXPECT_TRUE(excludedPhotos(none.path()).empty());
}

TEST(AlbumFile, WritingKeepsTheOtherLines)
{
    fixtures::TempDir dir;
    const std::string before = "# mes réglages\ntitre : Été\nexclure : a.jpg\nordre : date\n";
    fixtures::writeFile(dir.file("album.txt"), std::vector<std::uint8_t>(before.begin(), before.end()));
    // The old exclure line goes, the other lines keep their order, and the new names are appended
    // at the end.
    writeExcludedPhotos(dir.path(), {"b.jpg", "c d.jpg"});
    EXPECT_EQ(readText(dir.file("album.txt")),
              "# mes réglages\ntitre : Été\nordre : date\nexclure : b.jpg\nexclure : c d.jpg\n");
    EXPECT_EQ(excludedPhotos(dir.path()), (std::vector<std::string>{"b.jpg", "c d.jpg"}));
    // Nothing left out and nothing else said: no file at all.
    fixtures::TempDir bare;
    writeExcludedPhotos(bare.path(), {"a.jpg"});
    writeExcludedPhotos(bare.path(), {});
    EXPECT_FALSE(std::filesystem::exists(bare.file("album.txt")));
}

TEST(AlbumFile, AlbumPhotosLeaveTheExcludedOut)
{
    fixtures::TempDir dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fixtures::writeFile(dir.file(name), {'x'});
    // parti.jpg names no file in the folder; excluding it must not disturb the listing.
    writeExcludedPhotos(dir.path(), {"b.jpg", "parti.jpg"});
    // Exclusions reach only listAlbumPhotos: listPhotoFiles below still gives all three.
    EXPECT_EQ(listAlbumPhotos(dir.path()), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(listPhotoFiles(dir.path()), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
}

} // namespace

TEST(MediaKind, ExtensionsInAnyCase)
{
    // Extensions match in any case; a hidden name, a bare .jpg, a name without a dot, a trailing
    // .part and the empty name all give Other.
    const struct {
        const char* name;
        generator::MediaKind kind;
    } cases[] = {
        {"a.jpg", generator::MediaKind::Jpeg},       {"A.JPEG", generator::MediaKind::Jpeg},
        {"IMG_1.HEIC", generator::MediaKind::Heif},  {"x.heif", generator::MediaKind::Heif},
        {"écran.Png", generator::MediaKind::Png},    {"p.avif", generator::MediaKind::Avif},
        {"clip.MOV", generator::MediaKind::Clip},    {"c.mp4", generator::MediaKind::Clip},
        {"c.m4v", generator::MediaKind::Clip},       {"c.webm", generator::MediaKind::Clip},
        {"c.mkv", generator::MediaKind::Clip},       {"c.avi", generator::MediaKind::Clip},
        {".cache.jpg", generator::MediaKind::Other}, {".jpg", generator::MediaKind::Other},
        {"jpg", generator::MediaKind::Other},        {"notes.txt", generator::MediaKind::Other},
        {"a.jpg.part", generator::MediaKind::Other}, {"", generator::MediaKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generator::mediaKindOfName(c.name), c.kind) << c.name;
    // Avif counts as a still photo, a Clip does not.
    EXPECT_TRUE(generator::isStillPhoto(generator::MediaKind::Avif));
    EXPECT_FALSE(generator::isStillPhoto(generator::MediaKind::Clip));
}
