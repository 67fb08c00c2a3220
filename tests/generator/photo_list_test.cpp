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
        std::vector<std::string> names(row.rbegin(), row.rend());
        sortInPhotoOrder(names);
        EXPECT_EQ(names, row);
        names.assign(row.begin() + 1, row.end());
        names.push_back(row.front());
        sortInPhotoOrder(names);
        EXPECT_EQ(names, row);
    }
}

} // namespace
