// Reruns into the same web folder remake only the pictures whose photo, size or rules
// changed, and end with the very album a run that remakes everything would make; runs
// into one web folder take turns; whatever stands in the record's place is dealt with.
#include "album_checks.h"
#include "common/atomic_file.h"
#include "generator/web/picture_record.h"
#include "generator/web/web_folder_lock.h"
#include "tests/resizer/jpeg_segments.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

extern char** environ;

using album_checks::brokenLinks;
using album_checks::contains;
using album_checks::readBytes;
namespace fs = std::filesystem;

namespace {

struct Album {
    fixtures::TempDir dir;
    std::string photos = dir.file("photos");
    std::string web = dir.file("album");
    std::vector<std::string> options = {"--format", "both"};

    Album()
    {
        fs::create_directories(photos);
        for (int i = 1; i <= 3; ++i)
            photo("p" + std::to_string(i) + ".jpg", 40 + 10 * i);
    }

    void photo(const std::string& name, int width)
    {
        fixtures::writeFile(photos + "/" + name, fixtures::makeJpeg({.width = width, .height = 30}));
    }

    // A landscape photo whose Exif tag turns it (6: a quarter turn), written in place when
    // it exists; the tag's value is all that differs between two of them.
    void photoWithOrientation(const std::string& name, int orientation)
    {
        const std::vector<std::uint8_t> jpeg = fixtures::withSegment(
            fixtures::makeJpeg({.width = 80, .height = 30}),
            fixtures::exifSegment({{0x0112, 3, 1, static_cast<std::uint32_t>(orientation)}}, false));
        std::ofstream file(photos + "/" + name, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }

    fixtures::ProcessResult run(const std::string& into, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> arguments = {"--photos", photos, "--web", into};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return fixtures::runProgram(fixtures::builtProgram("varnook"), arguments);
    }
};

// Does what change does to the file, then sets its size's witness and its times back as
// they were: as an editor that keeps the file's date does, or a tool that copies it.
void keepingSizeAndDates(const std::string& path, const std::function<void()>& change)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    change();
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The record as the earlier form wrote it (photo and picture by size and time only), true
// to the album as it stands: it must be ignored, once.
void writeOlderRecord(const Album& a)
{
    std::string text = "varnook-images " + std::to_string(generator::kPictureRules) + "\n";
    for (const char* folder : {"jpeg", "mini", "minia"}) {
        for (const auto& entry : fs::directory_iterator(a.web + "/" + folder)) {
            struct stat picture {};
            ::stat(entry.path().c_str(), &picture);
            text += "1 2 3 640 " + std::to_string(picture.st_size) + " "
                + std::to_string(picture.st_mtim.tv_sec * 1'000'000'000 + picture.st_mtim.tv_nsec) + " " + folder + "/"
                + entry.path().filename().string() + "\n";
        }
    }
    std::ofstream(a.web + "/.varnook-images") << text;
}

// Every file and folder under the web folder but the run's own (record, lock), sorted.
std::vector<std::string> albumEntries(const std::string& web)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(web)) {
        const std::string name = entry.path().filename().string();
        if (name != generator::kPictureRecordFile && name != generator::kWebFolderLockFile)
            names.push_back(fs::relative(entry.path(), web).string() + (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Pictures left as they were, as the end line counts them; 0 when it names none.
int upToDate(const std::string& out)
{
    const std::size_t at = out.find(", dont ");
    return at == std::string::npos ? 0 : std::stoi(out.substr(at + 7));
}

struct Step {
    const char* what;
    std::function<void(Album&)> change;
    int upToDate; // pictures the rerun after the change leaves as they were
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// Three photos, both formats: nine pictures.
// clang-format off
const Sequence kSequences[] = {
    {"nothing changed", {{"rerun", [](Album&) {}, 9}, {"rerun again", [](Album&) {}, 9}}},
    {"photo added", {{"add", [](Album& a) { a.photo("p4.jpg", 90); }, 9}}},
    {"photo changed in place",
     {{"other content, same name", [](Album& a) { a.photo("p2.jpg", 77); }, 6}}},
    {"photo touched only",
     {{"newer time", [](Album& a) {
           fs::last_write_time(a.photos + "/p1.jpg", fs::last_write_time(a.photos + "/p1.jpg") + std::chrono::seconds(5));
       }, 6}}},
    {"photo deleted", {{"delete", [](Album& a) { fs::remove(a.photos + "/p3.jpg"); }, 6}}},
    {"picture deleted by hand", {{"delete", [](Album& a) { fs::remove(a.web + "/mini/P1.JPG"); }, 8}}},
    {"picture overwritten by hand",
     {{"overwrite", [](Album& a) { std::ofstream(a.web + "/jpeg/P2.JPG") << "pas une image"; }, 8}}},
    {"record damaged", {{"garbage", [](Album& a) { std::ofstream(a.web + "/.varnook-images") << "n'importe quoi"; }, 0}}},
    {"record of older rules",
     {{"rules 1", [](Album& a) {
           std::string text = readBytes(a.web + "/.varnook-images");
           const std::size_t rules = text.find(' ') + 1;
           text.replace(rules, text.find('\n') - rules, "1");
           std::ofstream(a.web + "/.varnook-images") << text;
       }, 0}}},
    {"record of the older form", {{"size and time only", [](Album& a) { writeOlderRecord(a); }, 0}}},
    {"photo edited in place, size and dates kept",
     {{"orientation 1", [](Album& a) { a.photoWithOrientation("p1.jpg", 1); }, 6},
      {"orientation 6", [](Album& a) { keepingSizeAndDates(a.photos + "/p1.jpg", [&] {
           a.photoWithOrientation("p1.jpg", 6);
       }); }, 6}}},
    {"photo replaced by another file of the same size and dates",
     {{"orientation 1", [](Album& a) { a.photoWithOrientation("p1.jpg", 1); }, 6},
      {"swap", [](Album& a) { keepingSizeAndDates(a.photos + "/p1.jpg", [&] {
           a.photoWithOrientation("p1.new", 6);
           fs::rename(a.photos + "/p1.new", a.photos + "/p1.jpg");
       }); }, 6}}},
    {"picture replaced by another file of the same size and dates",
     {{"swap", [](Album& a) { keepingSizeAndDates(a.web + "/jpeg/P2.JPG", [&] {
           const std::string path = a.web + "/jpeg/P2.JPG";
           const std::string other = a.web + "/jpeg/P2.new";
           std::ofstream(other) << std::string(fs::file_size(path), 'x');
           fs::rename(other, path);
       }); }, 8}}},
    {"names in small letters", {{"--lower-name", [](Album& a) { a.options.push_back("--lower-name"); }, 0}}},
    {"frames only, then both",
     {{"frames", [](Album& a) { a.options = {"--format", "frames"}; }, 6},
      {"both", [](Album& a) { a.options = {"--format", "both"}; }, 6}}},
    {"classic, then modern, then classic",
     {{"modern", [](Album& a) { a.options = {"--format", "modern"}; }, 0},
      {"both", [](Album& a) { a.options = {"--format", "both"}; }, 0}}},
    {"photo cropped to fewer sizes",
     {{"modern, a large photo", [](Album& a) { a.options = {"--format", "modern"}; a.photo("p1.jpg", 1500); }, 0},
      {"cropped", [](Album& a) { a.photo("p1.jpg", 500); }, 4}}},
    {"photo renamed", {{"rename", [](Album& a) { fs::rename(a.photos + "/p2.jpg", a.photos + "/p9.jpg"); }, 6}}},
    {"add, change, delete, rerun",
     {{"add", [](Album& a) { a.photo("p5.jpg", 60); }, 9},
      {"change", [](Album& a) { a.photo("p5.jpg", 61); }, 9},
      {"delete", [](Album& a) { fs::remove(a.photos + "/p1.jpg"); }, 9},
      {"rerun", [](Album&) {}, 9}}},
};
// clang-format on

TEST(Rerun, RemakesOnlyWhatChangedAndEndsAsARunThatRemakesAll)
{
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        Album album;
        const fixtures::ProcessResult first = album.run(album.web);
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(upToDate(first.out), 0);
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE(step.what);
            // Modification times of a second's grain would hide a change made at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            step.change(album);
            const fixtures::ProcessResult rerun = album.run(album.web);
            ASSERT_EQ(rerun.status, 0) << rerun.err;
            EXPECT_EQ(upToDate(rerun.out), step.upToDate) << rerun.out;
        }

        const std::string fresh = album.dir.file("tout");
        const fixtures::ProcessResult forced = album.run(fresh, {"--force"});
        ASSERT_EQ(forced.status, 0) << forced.err;
        EXPECT_EQ(upToDate(forced.out), 0);
        for (const auto& entry : fs::recursive_directory_iterator(fresh)) {
            if (!entry.is_regular_file() || entry.path().filename() == generator::kPictureRecordFile)
                continue;
            const std::string name = fs::relative(entry.path(), fresh).string();
            EXPECT_EQ(readBytes(album.web + "/" + name), readBytes(entry.path().string())) << name;
        }
        // Nothing more either: what the album no longer holds has gone, folders too.
        EXPECT_EQ(albumEntries(album.web), albumEntries(fresh));
        EXPECT_TRUE(brokenLinks(album.web).empty());
    }
}

// The record as the earlier form wrote it: the header of the second form, its picture
// lines only.
void writeSecondFormRecord(const Album& a)
{
    std::istringstream lines(readBytes(a.web + "/.varnook-images"));
    std::string text;
    std::string line;
    std::getline(lines, line);
    text = "varnook-images-2" + line.substr(line.find(' ')) + "\n";
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            text += line + "\n";
    }
    std::ofstream(a.web + "/.varnook-images") << text;
}

struct Removal {
    const char* what;
    std::function<void(Album&)> change; // after a first run of three photos, both formats
    std::vector<std::string> gone;
    std::vector<std::string> kept;
    const char* said; // in the rerun's last line; "" for no word of it
    // False when a page kept (the person's now) still shows pictures that went.
    bool linksWhole = true;
};

// clang-format off
const Removal kRemovals[] = {
    {"photo deleted", [](Album& a) { fs::remove(a.photos + "/p3.jpg"); },
     {"jpeg/P3.JPG", "mini/P3.JPG", "minia/P3.JPG", "jpeg/P3.html"}, {"jpeg/P2.JPG", "jpeg/P2.html"},
     "3 anciennes images et 1 ancienne page retirées ;"},
    {"nothing changed", [](Album&) {}, {}, {"jpeg/P3.JPG"}, ""},
    {"the person's files beside the album's, whatever their names", [](Album& a) {
         fs::remove(a.photos + "/p3.jpg");
         fs::create_directories(a.web + "/vieux");
         for (const char* name : {"notes.txt", "jpeg/.P3.JPG.backup", "mini/P3.html", "minia/P1.JPG.orig",
                                  "vieux/P3.JPG", "page07.html", "framec05.html"})
             std::ofstream(a.web + "/" + name) << "à moi";
     },
     {"jpeg/P3.JPG"},
     {"notes.txt", "jpeg/.P3.JPG.backup", "mini/P3.html", "minia/P1.JPG.orig", "vieux/P3.JPG", "page07.html",
      "framec05.html"}, "retirées"},
    {"a picture of the album's replaced by the person's", [](Album& a) {
         fs::remove(a.web + "/mini/P3.JPG");
         std::ofstream(a.web + "/mini/P3.JPG") << "ma propre image";
         fs::remove(a.photos + "/p3.jpg");
     },
     {"jpeg/P3.JPG", "minia/P3.JPG", "jpeg/P3.html"}, {"mini/P3.JPG"}, "2 anciennes images et 1 ancienne page retirées"},
    {"a page of the album's edited by the person", [](Album& a) {
         std::ofstream(a.web + "/jpeg/P3.html", std::ios::app) << "<!-- à moi -->";
         fs::remove(a.photos + "/p3.jpg");
     },
     {"jpeg/P3.JPG"}, {"jpeg/P3.html"}, "3 anciennes images retirées ;", false},
    {"a link in place of a folder of the album's", [](Album& a) {
         fs::remove(a.photos + "/p3.jpg");
         fs::create_directories(a.dir.file("ailleurs"));
         std::ofstream(a.dir.file("ailleurs") + "/P3.JPG") << "pas à l'album";
         fs::rename(a.web + "/minia", a.dir.file("minia-vraie"));
         fs::create_directory_symlink(a.dir.file("ailleurs"), a.web + "/minia");
         a.options = {"--format", "noframes"};
     },
     {"jpeg/P3.JPG", "mini/P3.JPG"}, {"minia", "../ailleurs/P3.JPG"}, "retirées"},
    {"record of the earlier form: its pictures only", [](Album& a) {
         writeSecondFormRecord(a);
         fs::remove(a.photos + "/p3.jpg");
     },
     {"jpeg/P3.JPG", "mini/P3.JPG", "minia/P3.JPG"}, {"jpeg/P3.html"}, "3 anciennes images retirées ;", false},
    {"frames, then no frames: the frames' pages and folder go", [](Album& a) { a.options = {"--format", "noframes"}; },
     {"minia/P1.JPG", "minia", "index.html", "framep.html", "frame1.html", "framec00.html"}, {"mini/P1.JPG", "page00.html"},
     "3 anciennes images et 4 anciennes pages retirées"},
    {"a folder of the album's holding a file of the person's stays", [](Album& a) {
         std::ofstream(a.web + "/minia/moi.txt") << "à moi";
         a.options = {"--format", "modern"};
     },
     {"minia/P1.JPG", "mini", "jpeg"}, {"minia/moi.txt", "img/240", "photo"}, "retirées"},
};
// clang-format on

TEST(RerunRecord, OnlyWhatAnEarlierRunMadeAndTheAlbumNoLongerHoldsIsRemoved)
{
    for (const Removal& row : kRemovals) {
        SCOPED_TRACE(row.what);
        Album album;
        ASSERT_EQ(album.run(album.web).status, 0);
        row.change(album);
        const fixtures::ProcessResult rerun = album.run(album.web);
        EXPECT_EQ(rerun.status, 0) << rerun.err;
        if (*row.said) {
            EXPECT_TRUE(contains(rerun.out, row.said)) << rerun.out;
        } else {
            EXPECT_FALSE(contains(rerun.out, "retiré")) << rerun.out;
        }
        for (const std::string& name : row.gone)
            EXPECT_FALSE(fs::exists(fs::symlink_status(album.web + "/" + name))) << name;
        for (const std::string& name : row.kept)
            EXPECT_TRUE(fs::exists(fs::symlink_status(album.web + "/" + name))) << name;
        if (row.linksWhole) {
            EXPECT_TRUE(brokenLinks(album.web).empty());
        }
    }
}

// Only a run that walked its whole plan removes anything; a stopped one says so.
TEST(RerunRecord, AStoppedRunRemovesNothing)
{
    Album album;
    for (int i = 4; i <= 9; ++i) {
        fixtures::writeFile(album.photos + "/p" + std::to_string(i) + ".jpg",
                            fixtures::makeJpeg({.width = 3000, .height = 2000}));
    }
    ASSERT_EQ(album.run(album.web).status, 0);
    fs::remove(album.photos + "/p3.jpg");
    const auto before = fs::last_write_time(album.web + "/page01.html");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> arguments = {"varnook", "--photos", album.photos, "--web",
                                          album.web, "--format", "both",       "--force"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string program = fixtures::builtProgram("varnook");
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Stopped once its first page is written, its jobs under way.
    for (int i = 0; i < 5000 && fs::last_write_time(album.web + "/page01.html") == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run ended before it was stopped";
    EXPECT_TRUE(fs::exists(album.web + "/jpeg/P3.JPG"));
    EXPECT_TRUE(fs::exists(album.web + "/jpeg/P3.html"));
    // The next whole run removes them: the stopped one kept them named.
    const fixtures::ProcessResult rerun = album.run(album.web);
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_TRUE(contains(rerun.out, "3 anciennes images et 1 ancienne page retirées")) << rerun.out;
    EXPECT_FALSE(fs::exists(album.web + "/jpeg/P3.JPG"));
}

TEST(Rerun, SamePhotosNamedThroughAnotherPathAreStillUpToDate)
{
    Album album;
    ASSERT_EQ(album.run(album.web).status, 0);
    // The photo folder given relatively, from another working folder, with a detour.
    const std::string relative = fs::relative(album.photos + "/../photos/.", fs::current_path()).string();
    const fixtures::ProcessResult rerun = fixtures::runProgram(
        fixtures::builtProgram("varnook"), {"--photos", relative, "--web", album.web, "--format", "both"});
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_EQ(upToDate(rerun.out), 9) << rerun.out;
}

TEST(Rerun, ForceRemakesEverythingAndTheCheckStillSeesEveryPicture)
{
    Album album;
    ASSERT_EQ(album.run(album.web).status, 0);
    const fixtures::ProcessResult forced = album.run(album.web, {"--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(upToDate(forced.out), 0);

    // A picture emptied after it was recorded is no longer up to date, and is remade.
    std::ofstream(album.web + "/minia/P3.JPG", std::ios::trunc).close();
    const fixtures::ProcessResult rerun = album.run(album.web);
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_TRUE(contains(rerun.out, "album terminé : 10 images vérifiées, dont 8 déjà à jour")) << rerun.out;
    EXPECT_GT(fs::file_size(album.web + "/minia/P3.JPG"), 0u);
}

} // namespace

namespace {

// What may stand in the record's place: the run must neither block nor read it whole, must
// say what it found, remake every picture, and never write the record over a folder.
struct RecordPlace {
    const char* name;
    std::function<bool(const std::string& record)> make; // false: cannot be made here
    const char* said;
    bool recordRebuilt;
};

// clang-format off
const RecordPlace kRecordPlaces[] = {
    {"FIFO", [](const std::string& r) { return fs::remove(r) && ::mkfifo(r.c_str(), 0644) == 0; },
     "n'est pas un fichier ordinaire mais tient la place du relevé des images", true},
    {"folder", [](const std::string& r) {
         return fs::remove(r) && fs::create_directory(r) && fs::create_directory(r + "/dedans");
     },
     "est un dossier à la place du relevé des images", false},
    {"link to a record", [](const std::string& r) {
         fs::rename(r, r + "-ailleurs");
         fs::create_symlink(r + "-ailleurs", r);
         return true;
     }, "n'est pas un fichier ordinaire", true},
    // A private node of its own, never a real device's entry.
    {"character device", [](const std::string& r) {
         return fs::remove(r) && ::mknod(r.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
     },
     "n'est pas un fichier ordinaire", true},
    {"huge sparse file", [](const std::string& r) {
         fs::resize_file(r, std::uintmax_t(1) << 30);
         return true;
     }, "dépasse 256 Mio", true},
};
// clang-format on

TEST(RerunRecord, AnythingButARecordInItsPlaceIsSaidAndEveryPictureRemade)
{
    for (const RecordPlace& place : kRecordPlaces) {
        SCOPED_TRACE(place.name);
        Album album;
        ASSERT_EQ(album.run(album.web).status, 0);
        const std::string record = album.web + "/.varnook-images";
        fs::remove(record + "-ailleurs");
        if (!place.make(record)) {
            ADD_FAILURE() << "cannot make it here: " << std::strerror(errno);
            continue;
        }
        const fs::file_type before = fs::symlink_status(record).type();
        const std::string linked = fs::exists(record + "-ailleurs") ? readBytes(record + "-ailleurs") : "";

        const std::string report = album.dir.file("pic");
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> arguments = {
            report, fixtures::builtProgram("varnook"), "--photos", album.photos, "--web", album.web};
        arguments.insert(arguments.end(), album.options.begin(), album.options.end());
        const fixtures::ProcessResult rerun = fixtures::runProgram(fixtures::builtProgram("peak_memory"), arguments);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(rerun.status, 0) << rerun.err;
        EXPECT_TRUE(contains(rerun.out, place.said)) << rerun.out;
        EXPECT_EQ(upToDate(rerun.out), 0) << rerun.out;
        EXPECT_LT(seconds, 5.0);
        EXPECT_LT(std::stol(readBytes(report)), 64 * 1024) << "KiB";

        if (place.recordRebuilt) {
            EXPECT_EQ(fs::symlink_status(record).type(), fs::file_type::regular);
            EXPECT_LT(fs::file_size(record), 4096u);
            const fixtures::ProcessResult again = album.run(album.web);
            EXPECT_EQ(upToDate(again.out), 9) << again.out;
        } else {
            EXPECT_EQ(fs::symlink_status(record).type(), before);
            EXPECT_TRUE(fs::exists(record + "/dedans"));
        }
        if (fs::exists(record + "-ailleurs")) {
            EXPECT_EQ(readBytes(record + "-ailleurs"), linked) << "the file the link led to was written";
        }
        // No temporary record stays behind, whatever became of the record.
        for (const std::string& name : fixtures::folderEntries(album.web))
            EXPECT_FALSE(common::isTemporaryName(name)) << name;
    }
}

TEST(RerunRecord, TemporaryRecordsOfAKilledRunGoAtTheNextRun)
{
    Album album;
    ASSERT_EQ(album.run(album.web).status, 0);
    // What a run killed while writing its record leaves, and names that only look alike
    // (an earlier version's shape among them, which cannot be told from a person's).
    const std::string killed[] = {common::temporaryName(), common::temporaryName()};
    std::ofstream(album.web + "/" + killed[0]) << "varnook-images-2 2\n";
    std::ofstream(album.web + "/" + killed[1]) << "";
    std::ofstream(album.web + "/.varnook-images.a1B2c3") << "varnook-images-2 2\n";
    std::ofstream(album.web + "/.varnook-images.notes") << "à garder";
    std::ofstream(album.web + "/.varnook-images.a1B2c3d4") << "à garder";
    fs::create_directory(album.web + "/.varnook-images.Dossie");
    fs::create_symlink(album.photos + "/p1.jpg", album.web + "/.varnook-images.LienXX");

    const fixtures::ProcessResult rerun = album.run(album.web);
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_EQ(upToDate(rerun.out), 9) << rerun.out;
    std::vector<std::string> left;
    for (const std::string& name : fixtures::folderEntries(album.web)) {
        if (name.rfind(".varnook", 0) == 0)
            left.push_back(name);
    }
    EXPECT_EQ(left,
              (std::vector<std::string>{".varnook-images", ".varnook-images.Dossie", ".varnook-images.LienXX",
                                        ".varnook-images.a1B2c3", ".varnook-images.a1B2c3d4", ".varnook-images.notes",
                                        ".varnook-lock"}));
    EXPECT_TRUE(fs::exists(album.photos + "/p1.jpg"));
}

// Two albums of the same photo names (landscape in one folder, portrait in the other) made
// into one web folder at once, again and again: one run waits for the other, and the
// album is always wholly the last run's. A rerun then trusts its record only for the
// pictures it really made.
TEST(RerunConcurrent, TwoRunsIntoOneWebFolderNeverMixTheirAlbums)
{
    fixtures::TempDir dir;
    const std::string web = dir.file("album");
    const std::string folders[2] = {dir.file("paysages"), dir.file("portraits")};
    for (int set = 0; set < 2; ++set) {
        fs::create_directories(folders[set]);
        for (int i = 1; i <= 3; ++i) {
            const int longer = 48 + 8 * i;
            fixtures::writeFile(
                folders[set] + "/p" + std::to_string(i) + ".jpg",
                fixtures::makeJpeg({.width = set == 0 ? longer : 32, .height = set == 0 ? 32 : longer}));
        }
    }
    const auto run = [&](int set) {
        return fixtures::runProgram(fixtures::builtProgram("varnook"),
                                    {"--photos", folders[set], "--web", web, "--format", "both"});
    };
    // Which set every picture of the album comes from: 0, 1, or -1 when mixed or missing.
    const auto albumSet = [&] {
        int found[2] = {0, 0};
        for (const char* folder : {"jpeg", "mini", "minia"}) {
            for (int i = 1; i <= 3; ++i) {
                const fixtures::JpegFacts facts =
                    fixtures::inspectJpeg(fixtures::readFile(web + "/" + folder + "/P" + std::to_string(i) + ".JPG"));
                ++found[facts.width > facts.height ? 0 : 1];
            }
        }
        return found[0] == 9 ? 0 : found[1] == 9 ? 1 : -1;
    };

    const int trials = 50;
    int waited = 0;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(trial);
        fixtures::ProcessResult results[2];
        std::thread second([&] { results[1] = run(1); });
        results[0] = run(0);
        second.join();
        ASSERT_EQ(results[0].status, 0) << results[0].err;
        ASSERT_EQ(results[1].status, 0) << results[1].err;
        const bool waits[2] = {contains(results[0].out, generator::kWebFolderBusyStatus),
                               contains(results[1].out, generator::kWebFolderBusyStatus)};
        const int last = albumSet();
        ASSERT_NE(last, -1) << "a mixed album";
        if (waits[0] || waits[1]) {
            ++waited;
            EXPECT_NE(waits[0], waits[1]);
            EXPECT_EQ(last, waits[0] ? 0 : 1) << "the run that waited did not come last";
        }
        for (int set = 0; set < 2; ++set)
            EXPECT_TRUE(contains(results[set].out, "album terminé : 10 images vérifiées")) << results[set].out;

        // The record pairs each picture with the photo it was really made from.
        const int next = trial % 2;
        const fixtures::ProcessResult rerun = run(next);
        ASSERT_EQ(rerun.status, 0) << rerun.err;
        EXPECT_EQ(upToDate(rerun.out), next == last ? 9 : 0) << rerun.out;
        EXPECT_EQ(albumSet(), next);
        EXPECT_TRUE(brokenLinks(web).empty());
    }
    std::printf("%d essais sur %d : un des deux a attendu l'autre\n", waited, trials);
    EXPECT_GT(waited, 0);
}

} // namespace

namespace {

// A run killed outright (SIGKILL: no handler runs) once it has started its record leaves
// the temporary record; its jobs die with it: the next run neither waits nor keeps it.
TEST(RerunRecord, RunKilledOutrightLeavesNeitherItsLockNorItsTemporaryRecord)
{
    Album album;
    for (int i = 4; i <= 24; ++i)
        album.photo("p" + std::to_string(i) + ".jpg", 40 + i);
    const std::string program = fixtures::builtProgram("varnook");
    const std::vector<std::string> arguments = {program, "--photos", album.photos, "--web", album.web, "--jobs", "1"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, album.dir.file("sortie").c_str(), O_WRONLY | O_CREAT, 0644);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    const auto temporaries = [&] {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(album.web, error)) {
            if (common::isTemporaryName(entry.path().filename().string()))
                found.push_back(entry.path().filename().string());
        }
        return found;
    };
    // The record's temporary lasts the run; a page's, a moment.
    const auto lasting = [&] {
        const std::vector<std::string> before = temporaries();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !before.empty() && temporaries() == before;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!lasting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed";
    ASSERT_EQ(temporaries().size(), 1u);
    // Its job holds the lock until the kernel has delivered its death signal too: a moment
    // that a loaded machine can stretch, and that the rerun would rightly wait out.
    {
        const int lock = ::open((album.web + "/" + generator::kWebFolderLockFile).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        const auto freeBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::flock(lock, LOCK_EX | LOCK_NB) != 0 && std::chrono::steady_clock::now() < freeBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(lock);
    }

    const fixtures::ProcessResult next = album.run(album.web);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(contains(next.out, generator::kWebFolderBusyStatus)) << next.out;
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(brokenLinks(album.web).empty());
}

} // namespace

namespace {

// A run killed outright (SIGKILL) mid-run, then rerun at once on changed photos: the killed
// run's jobs die with it, and the lock they hold keeps the rerun waiting until they have.
// Each job here has read its photo, and waits before it writes; it may have begun a
// temporary file. Whatever the moment of the kill, no job of the killed run writes once
// the rerun has begun: every picture is then the new photo's, and no temporary is left.
TEST(RerunKilled, JobsOfAKilledRunNeverWriteAfterTheRerunBegins)
{
    struct Row {
        const char* name;
        bool partialTemporary; // the job has begun its output when the run is killed
    };
    for (const Row& row : {Row{"jobs waiting", false}, Row{"jobs writing", true}}) {
        SCOPED_TRACE(row.name);
        fixtures::TempDir dir;
        const std::string program = dir.file("programme");
        fs::create_directories(program);
        for (const char* file : {"varnook", "back.don", "index.don"})
            fs::copy_file(fixtures::builtProgram(file), program + "/" + file);
        const std::string slow = dir.file("lent");
        std::ofstream(slow) << "";
        // The photo as the job read it: later changes to the file do not reach it.
        std::ofstream(program + "/brunsk")
            << "#!/bin/sh\n"
            << "size=$1; in=$2; shift 2\n"
            << "cp \"$in\" \"" << dir.path() << "/lue.$$\"\n"
            << "touch \"" << dir.path() << "/lancé.$$\"\n"
            << "if [ -e \"" << slow << "\" ]; then\n"
            << (row.partialTemporary ? "  echo x > \"$(dirname \"$1\")/" + common::temporaryName() + "\"\n" : "")
            << "  sleep 2\n"
            << "fi\n"
            << "exec \"" << fixtures::builtProgram("brunsk") << "\" \"$size\" \"" << dir.path() << "/lue.$$\" \"$@\"\n";
        fs::permissions(program + "/brunsk", fs::perms::owner_all);
        const std::string photos = dir.file("photos");
        const std::string web = dir.file("album");
        fs::create_directories(photos);
        const auto writePhotos = [&](int width, int height) {
            for (int i = 1; i <= 4; ++i)
                fixtures::writeFile(photos + "/p" + std::to_string(i) + ".jpg",
                                    fixtures::makeJpeg({.width = width, .height = height}));
        };
        writePhotos(80, 30);

        const std::string varnook = program + "/varnook";
        const std::vector<std::string> arguments = {varnook, "--photos", photos, "--web", web, "--format", "both"};
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, dir.file("sortie").c_str(), O_WRONLY | O_CREAT, 0644);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, varnook.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        const auto started = [&] {
            for (const std::string& name : fixtures::folderEntries(dir.path()))
                if (name.rfind("lancé.", 0) == 0)
                    return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!started() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed";

        // Portrait now, and quick: the rerun is over long before a survivor would write.
        writePhotos(30, 80);
        fs::remove(slow);
        const fixtures::ProcessResult rerun =
            fixtures::runProgram(varnook, {"--photos", photos, "--web", web, "--format", "both"});
        ASSERT_EQ(rerun.status, 0) << rerun.err;
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));

        int pictures = 0;
        for (const auto& entry : fs::recursive_directory_iterator(web)) {
            const std::string name = entry.path().filename().string();
            const std::string relative = fs::relative(entry.path(), web).string();
            if (name.front() == '.') {
                EXPECT_TRUE(name == generator::kWebFolderLockFile || name == generator::kPictureRecordFile) << relative;
            } else if (entry.path().extension() == ".JPG") {
                ++pictures;
                const fixtures::JpegFacts facts = fixtures::inspectJpeg(fixtures::readFile(entry.path().string()));
                EXPECT_LT(facts.width, facts.height) << relative << " is the killed run's";
            }
        }
        EXPECT_EQ(pictures, 12);
    }
}

} // namespace
