// The list of the files a plan will write is the list of the files its run writes, in every
// format, at every depth.
#include "album_fixture.h"
#include "generator/album/album_format.h"
#include "generator/jobs/pacing.h"
#include "generator/run/album_plan.h"
#include "generator/run/generation_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace generator;
namespace fs = std::filesystem;

namespace {

// Notes the path of every picture a page asks for, as its job would write it.
class PicturePaths : public PictureLauncher {
public:
    explicit PicturePaths(std::string web) : web_(std::move(web)) {}
    std::set<std::string> paths;

    void launchPicture(const ResizeJob& job, std::size_t copy) override
    {
        for (std::size_t i = 0; i < job.copies.size(); ++i) {
            if (copy == kEveryCopy || copy == i)
                paths.insert(copyPath(job, job.copies[i]).substr(web_.size()));
        }
    }

private:
    std::string web_;
};

struct Case {
    const char* what;
    int photos;
    bool backgroundImage;
    bool oneFrame;
};

TEST(PlannedFiles, AreTheFilesTheRunWritesInEveryFormat)
{
    // clang-format off
    const Case cases[] = {
        {"one photo", 1, false, false},
        {"pages and frames of several", 13, true, false},
        {"every thumbnail in one frame", 13, false, true},
        {"index pages of several", 61, false, false},
    };
    // clang-format on
    for (const AlbumFormat& format : albumFormats()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format.option) + ", " + c.what);
            album_testing::Album album;
            fs::copy(std::string(VARNOOK_SOURCE_DIR) + "/data/modern", album.program + "modern");
            album.addNumberedPhotos(c.photos);
            album.settings.pageFormat = format.id;
            album.settings.backgroundMode = c.backgroundImage ? BackgroundMode::image : BackgroundMode::colour;
            album.settings.allThumbnailsInOneFrame = c.oneFrame;
            PicturePaths pictures(album.web);
            NoPausePacing pacing;
            std::vector<std::string> planned;
            RunTools tools{album.fragments, pictures, pacing};
            tools.planned = [&](const AlbumPlan& plan) { planned = plannedFiles(plan); };
            format.run(album.settings, album.host, tools, {});

            std::set<std::string> written = pictures.paths;
            std::set<std::string> folders;
            for (const std::string& name : album.files())
                (name.back() == '/' ? folders : written).insert(name);
            EXPECT_EQ(std::set<std::string>(planned.begin(), planned.end()), written);
            EXPECT_EQ(planned.size(), written.size()) << "a file planned twice";
            std::set<std::string> plannedFolderSet;
            for (const std::string& folder : plannedFolders(planned))
                plannedFolderSet.insert(folder + "/");
            // Every folder a file of the album stands in; the modern album makes its
            // picture folders for every size, even one no photo needs.
            for (const std::string& folder : plannedFolderSet)
                EXPECT_TRUE(folders.count(folder)) << folder;
        }
    }
}

TEST(PlannedFiles, FoldersComeParentsFirstOnceEach)
{
    EXPECT_EQ(plannedFolders({"index.html", "a/b/c/page.html", "a/x.jpg", "a/b/y.jpg", "img/240/z.jpg"}),
              (std::vector<std::string>{"a", "a/b", "a/b/c", "img", "img/240"}));
}

} // namespace
