// Reruns into the same web folder remake only the pictures whose photo, size or rules
// changed, and end with the very album a run that remakes everything would make.
#include "album_checks.h"
#include "jpeg_fixtures.h"
#include "picture_record.h"
#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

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

    fixtures::ProcessResult run(const std::string& into, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> arguments = {"--photos", photos, "--web", into};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return fixtures::runProgram(fixtures::builtProgram("varnook"), arguments);
    }
};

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
           text.replace(0, text.find('\n'), "varnook-images 1");
           std::ofstream(a.web + "/.varnook-images") << text;
       }, 0}}},
    {"names in small letters", {{"--lower-name", [](Album& a) { a.options.push_back("--lower-name"); }, 0}}},
    {"frames only, then both",
     {{"frames", [](Album& a) { a.options = {"--format", "frames"}; }, 6},
      {"both", [](Album& a) { a.options = {"--format", "both"}; }, 6}}},
    {"add, change, delete, rerun",
     {{"add", [](Album& a) { a.photo("p5.jpg", 60); }, 9},
      {"change", [](Album& a) { a.photo("p5.jpg", 61); }, 9},
      {"delete", [](Album& a) { fs::remove(a.photos + "/p1.jpg"); }, 9},
      {"rerun", [](Album&) {}, 9}}},
};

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
        EXPECT_TRUE(brokenLinks(album.web).empty());
    }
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
