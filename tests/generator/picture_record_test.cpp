// The record read back: whatever the file holds, it is read within its bounds, and only a
// whole, sound record of the current form and rules is trusted.
#include "generator/web/picture_record.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using generator::PictureRecord;
using generator::PictureRecordWriter;
using generator::PictureSource;

namespace {

const std::string kHeader = "varnook-images-2 " + std::to_string(generator::kPictureRules) + "\n";

const std::string kThirdHeader = "varnook-images-3 " + std::to_string(generator::kPictureRules) + "\n";

std::string line(const std::string& picture)
{
    return "1 2 3 4 5 640 6 7 8 9 " + picture + "\n";
}

struct ReadRow {
    const char* name;
    std::string text;
    std::size_t pictures;
};

TEST(PictureRecordRead, OnlyAWholeSoundRecordIsTrusted)
{
    const std::string longestName = "minia/" + std::string(255, 'N') + ".JPG";
    // clang-format off
    const ReadRow rows[] = {
        {"sound", kHeader + line("jpeg/A.JPG") + line("mini/A.JPG"), 2},
        {"a picture named twice is trusted on neither line",
         kHeader + line("jpeg/A.JPG") + line("mini/A.JPG") + line("jpeg/A.JPG"), 1},
        {"names as long as the system allows", kHeader + line(longestName) + line("jpeg/é <&> #.JPG"), 2},
        {"empty", "", 0},
        {"header alone", kHeader, 0},
        {"older form", "varnook-images " + std::to_string(generator::kPictureRules) + "\n1 2 3 640 6 7 jpeg/A.JPG\n", 0},
        {"other rules", "varnook-images-2 " + std::to_string(generator::kPictureRules + 1) + "\n" + line("jpeg/A.JPG"), 0},
        {"last line cut", kHeader + line("jpeg/A.JPG") + "1 2 3 4 5 640 6 7 8 9 jpeg/B", 0},
        {"a field missing", kHeader + line("jpeg/A.JPG") + "1 2 3 4 5 640 6 7 8 jpeg/B.JPG\n", 0},
        {"not a number", kHeader + "1 2 3 4 x 640 6 7 8 9 jpeg/B.JPG\n", 0},
        {"number too large", kHeader + "1 2 3 4 5 99999999999999999999999 6 7 8 9 jpeg/B.JPG\n", 0},
        {"no picture", kHeader + "1 2 3 4 5 640 6 7 8 9 \n", 0},
        {"a line past the bound", kHeader + line(std::string(generator::kPictureRecordMaxLine, 'L')), 0},
        {"a line past the bound without a newline", kHeader + std::string(100'000, '1'), 0},
        {"nul bytes", kHeader + std::string(10, '\0') + "\n", 0},
        {"third form: pages and folders beside the pictures", kThirdHeader + line("jpeg/A.JPG")
             + "f 5 6 7 8 jpeg/A.html\nd jpeg\n" + line("mini/A.JPG"), 2},
        {"third form: a page without its facts", kThirdHeader + line("jpeg/A.JPG") + "f 5 6 7 jpeg/A.html\n", 0},
        {"third form: a folder without a name", kThirdHeader + line("jpeg/A.JPG") + "d \n", 0},
        {"second form: no page line", kHeader + line("jpeg/A.JPG") + "f 5 6 7 8 jpeg/A.html\n", 0},
    };
    // clang-format on
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::TempDir dir;
        const std::string web = dir.path() + "/";
        std::ofstream(web + generator::kPictureRecordFile, std::ios::binary) << row.text;
        std::string notice;
        EXPECT_EQ(PictureRecord::read(web, notice).pictures(), row.pictures);
        EXPECT_EQ(notice, ""); // damage is not worth a word: the run just remakes
    }
}

TEST(PictureRecordRead, MorePicturesThanAnyAlbumHasIsRefusedAndSaid)
{
    fixtures::TempDir dir;
    const std::string web = dir.path() + "/";
    {
        std::FILE* file = std::fopen((web + generator::kPictureRecordFile).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(kHeader.c_str(), file);
        for (std::size_t i = 0; i <= generator::kPictureRecordMaxPictures; ++i)
            std::fprintf(file, "0 0 0 0 0 1 1 0 0 0 %zx\n", i);
        ASSERT_EQ(std::fclose(file), 0);
    }
    ASSERT_LT(fs::file_size(web + generator::kPictureRecordFile), generator::kPictureRecordCap);
    std::string notice;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PictureRecord::read(web, notice).pictures(), 0u);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu lignes lues en %.2f s\n", generator::kPictureRecordMaxPictures, seconds);
    EXPECT_NE(notice.find("nomme plus de 1000000 images : il est ignoré, toutes les images sont refaites et il est "
                          "réécrit"),
              std::string::npos)
        << notice;
}

// The record as the writer leaves it reads back whole; a picture is up to date only while
// it and its photo are the very files the record names.
TEST(PictureRecordRead, WrittenThenReadBackAndCheckedAgainstTheFiles)
{
    fixtures::TempDir dir;
    const std::string web = dir.path() + "/web/";
    const std::string photo = dir.path() + "/photo.jpg";
    const std::string picture = web + "jpeg/P.JPG";
    fs::create_directories(web + "jpeg");
    // A photo and its picture made afresh, and recorded.
    const auto fresh = [&] {
        fs::remove(photo);
        fs::remove(picture);
        std::ofstream(photo) << "une photo";
        std::ofstream(picture) << "une image";
        PictureRecordWriter writer(web);
        PictureSource source;
        EXPECT_TRUE(generator::photoSource(photo, 640, source));
        writer.note(picture, source);
        writer.note(web + "jpeg/absente.JPG", source); // never made: not recorded
        writer.commit();
        std::string notice;
        return PictureRecord::read(web, notice);
    };

    PictureRecord record = fresh();
    EXPECT_EQ(record.pictures(), 1u);
    EXPECT_TRUE(record.upToDate(web, picture, photo, 640));
    EXPECT_FALSE(record.upToDate(web, picture, photo, 160));
    EXPECT_FALSE(record.upToDate(web, web + "jpeg/absente.JPG", photo, 640));

    // The same bytes, through a link in the picture's place: not the file the job wrote.
    record = fresh();
    fs::rename(picture, web + "jpeg/P.orig");
    fs::create_symlink("P.orig", picture);
    EXPECT_FALSE(record.upToDate(web, picture, photo, 640));

    // A hard link made to the photo changes nothing in it but its change time: remade all
    // the same, the record cannot tell that from an edit.
    record = fresh();
    fs::create_hard_link(photo, photo + ".lien");
    EXPECT_FALSE(record.upToDate(web, picture, photo, 640));
}

} // namespace
