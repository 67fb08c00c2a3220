/*
 * Checks the small, mostly pure pieces the album generator builds on: program and album folder
 * names, page and frame file names, settings derived from the page format or from typed text, the
 * job counter that caps a run and feeds a host gauge, the listing of photo files, the French
 * wording of system errors, and the agreement of the format table with the shell completion file
 * and the album plan. Most tests loop over a table of cases under SCOPED_TRACE, so a failure names
 * its input. Cases that must stop the run expect a GenerationError to be thrown.
 */
#include "generator/album/album_format.h"
#include "generator/album/album_layout.h"
#include "generator/album/album_settings.h"
#include "generator/album/generation_error.h"
#include "generator/album/photo_list.h"
#include "generator/classic/choice_frames.h"
#include "generator/jobs/job_counters.h"
#include "generator/modern/modern_plan.h"
#include "generator/run/album_plan.h"
#include "generator/run/program_folder.h"
#include "recording_host.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

using namespace generator;

namespace {

TEST(ProgramFolder, ExactlyOneTrailingSeparator)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/varnook", "/opt/varnook/"},
        {"/opt/varnook/", "/opt/varnook/"},
        {"/", "/"},
        {"/home/moi/mes programmes", "/home/moi/mes programmes/"},
    };
    // clang-format on
    for (const auto& [folder, expected] : cases) {
        SCOPED_TRACE(folder);
        // A separator is added only when the folder lacks one, so "/" stays "/" and a name with
        // blanks keeps them as they are.
        EXPECT_EQ(programFolderFor(folder), expected);
    }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable)
{
    // The test executable is built beside brunsk, as varnook is.
    const auto expected = std::filesystem::canonical(fixtures::builtProgram("brunsk")).parent_path().string() + "/";
    // Canonicalising the built program's path resolves links and relative parts, so the comparison
    // holds however the build folder was reached; the expected value ends in exactly one
    // separator.
    EXPECT_EQ(programFolder(), expected);
}

TEST(AlbumLayout, FolderAndFileNames)
{
    EXPECT_EQ(withTrailingSeparator("/srv/album"), "/srv/album/");
    EXPECT_EQ(withTrailingSeparator("/srv/album/"), "/srv/album/");
    EXPECT_EQ(withTrailingSeparator(""), ""); // no folder chosen: relative to the current folder
    // Subfolder names end in a separator, and under an empty album folder they stay relative, as
    // "jpeg/" shows.
    EXPECT_EQ(albumSubFolder("/srv/album/", kMiniFolder), "/srv/album/mini/");
    EXPECT_EQ(albumSubFolder("", kJpegFolder), "jpeg/");
    // Page numbers are padded to two digits but never cut: 0 gives page00 and 100 gives page100.
    EXPECT_EQ(thumbnailPageName(0), "page00.html");
    EXPECT_EQ(thumbnailPageName(100), "page100.html");
    EXPECT_EQ(choiceFrameName(3), "framec03.html");
}

TEST(AlbumSettings, ImagesPerPhotoFollowTheFormat)
{
    AlbumSettings settings;
    // Default settings ask two images per photo, as noFrames does; the both format adds a third.
    EXPECT_EQ(settings.imagesPerPhoto(), 2);
    settings.pageFormat = PageFormat::noFrames;
    EXPECT_EQ(settings.imagesPerPhoto(), 2);
    settings.pageFormat = PageFormat::both;
    EXPECT_EQ(settings.imagesPerPhoto(), 3);
}

TEST(AlbumSettings, ThumbnailsPerFrameFromText)
{
    // clang-format off
    const std::pair<const char*, double> cases[] = {
        {"16", 16}, {"20.5", 20.5}, {"2.5", 2.5}, {"  8", 8}, {"12 photos", 12}, {"7,5", 7},
        {"5.", 5}, {".5", 0.5}, {"-3", -3}, {"+5", 5}, {"abc", 0}, {"", 0}, {".", 0}, {"1e3", 1}, {"inf", 0},
    };
    // clang-format on
    for (const auto& [text, expected] : cases) {
        // Only the leading number is read: blanks before it are skipped and a sign is allowed,
        // while a comma or an exponent ends it ("7,5" gives 7, "1e3" gives 1); text with no digit,
        // ".", "inf" and "" all give 0.
        SCOPED_TRACE(text);
        EXPECT_EQ(thumbnailsPerFrameFromText(text), expected);
    }
    // Beyond a double's range: as large, or as close to 0, as its digits say.
    const std::string huge = "1" + std::string(400, '0');
    // A 401-digit number is beyond a double's range, yet after clamping it lands on 32, its
    // negative lands on 4, and a value too small to hold also lands on 4.
    EXPECT_EQ(clampedThumbnailsPerFrame(thumbnailsPerFrameFromText(huge)), 32);
    EXPECT_EQ(clampedThumbnailsPerFrame(thumbnailsPerFrameFromText("-" + huge)), 4);
    EXPECT_EQ(clampedThumbnailsPerFrame(thumbnailsPerFrameFromText("0." + std::string(400, '0') + "1")), 4);
    // Four hundred leading zeros do not push the value out of range: the text still reads as 20.
    EXPECT_EQ(thumbnailsPerFrameFromText(std::string(400, '0') + "20"), 20);
}

TEST(JobCounters, AtMost32767Jobs)
{
    struct Case {
        std::size_t photos;
        int imagesPerPhoto;
        int total; // -1: the run stops
    };
    // clang-format off
    const Case cases[] = {
        {0, 2, 0}, {10, 3, 30}, {16383, 2, 32766}, {10922, 3, 32766}, {32767, 1, 32767},
        {16384, 2, -1}, {10923, 3, -1}, {32768, 1, -1}, {std::size_t(1) << 40, 3, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photos) + " x " + std::to_string(c.imagesPerPhoto));
        // The total is photos times images per photo and must not exceed 32767: 16383 × 2 = 32766
        // and 10922 × 3 = 32766 pass, while 16384 × 2 = 32768 and 10923 × 3 = 32769 throw, and
        // 2^40 × 3 must throw rather than wrap around.
        if (c.total < 0) {
            EXPECT_THROW(startJobCounters(c.photos, c.imagesPerPhoto), GenerationError);
        } else {
            const JobCounters counters = startJobCounters(c.photos, c.imagesPerPhoto);
            EXPECT_EQ(counters.totalJobs, c.total);
            // A freshly started counter has launched nothing yet.
            EXPECT_EQ(counters.launchedJobs, 0);
        }
    }
}

TEST(JobCounters, EachLaunchIsShownOnTheGauge)
{
    testing_host::RecordingHost host;
    JobCounters counters = startJobCounters(2, 3);
    countLaunchedJob(counters, host);
    countLaunchedJob(counters, host);
    EXPECT_EQ(counters.launchedJobs, 2);
    // Each countLaunchedJob reports the running count against the total, here 2 photos × 3 images
    // = 6, so the gauge records 1 of 6 and then 2 of 6.
    EXPECT_EQ(host.progress, (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}}));
}

TEST(PhotoList, JpegFilesInPhotoOrder)
{
    fixtures::TempDir dir;
    for (const char* name : {"b.JPG", "A.jpg", "a.jpg", "Été.jpg", "c.Jpg", ".cachée.jpg", "notes.txt", "x.jpeg",
                             "X.JPEG", "w.JpEg", "z.jpg.bak", "y.jpe", "v.jpegs", ".cachée.jpeg"})
        std::ofstream(dir.file(name)) << "x";
    std::filesystem::create_directory(dir.file("dossier.jpg"));
    std::filesystem::create_directory(dir.file("dossier.jpeg"));
    // Only regular files ending in .jpg or .jpeg, in any case, are kept: hidden names, folders
    // named like photos, .jpe, .jpegs and .jpg.bak are dropped. The order ignores case and
    // accents, puts a.jpg before A.jpg, and sorts the accented name between c and w.
    EXPECT_EQ(listPhotoFiles(dir.path()),
              (std::vector<std::string>{"a.jpg", "A.jpg", "b.JPG", "c.Jpg", "Été.jpg", "w.JpEg", "x.jpeg", "X.JPEG"}));
    // A missing folder is reported as a GenerationError, not as an empty list.
    EXPECT_THROW(listPhotoFiles(dir.file("absent")), GenerationError);
}

} // namespace

namespace {

TEST(GenerationError, SystemReasonsAreFrench)
{
    // clang-format off
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "fichier ou dossier introuvable"},
        {ELOOP, "trop de niveaux de liens symboliques"},
        {EOPNOTSUPP, "opération non prise en charge"},
        {EAGAIN, "ressource temporairement indisponible"},
        {EHWPOISON, "erreur système n° "}, // no French text of its own: its number, no English
    };
    // clang-format on
    for (const auto& [code, french] : cases) {
        SCOPED_TRACE(code);
        // The code is wrapped in the generic category, so the lookup is keyed on the portable
        // errno value.
        const std::string reason = generator::frenchReason(std::error_code(code, std::generic_category()));
        // rfind at position 0 tests only the start of the reason, so text may follow the French
        // words, such as the number in the fallback case.
        EXPECT_EQ(reason.rfind(french, 0), 0u) << reason;
    }
}

} // namespace

namespace {

// The format table is the one list of formats: the completion file offers its words, in
// its order, and each format's folders hold every picture it makes.
TEST(AlbumFormats, CompletionFoldersAndPicturesAgreeWithTheTable)
{
    // The completion file is read from the source tree named by the VARNOOK_SOURCE_DIR macro; an
    // unopened file leaves the text empty and the next check fails.
    std::ifstream file(std::string(VARNOOK_SOURCE_DIR) + "/data/varnook.bash-completion");
    const std::string completion{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The format words must appear, space-separated and in table order, inside the compgen list of
    // the --format branch, so a format added to the table alone fails here.
    const std::string offered = "--format)\n            COMPREPLY=($(compgen -W '" + albumFormatWords(" ") + "'";
    EXPECT_NE(completion.find(offered), std::string::npos) << offered;
    // With two separators, the last pair is joined by the second one, which gives the French list
    // ending in "ou".
    EXPECT_EQ(albumFormatWords(", ", " ou "), "frames, noframes, both ou modern");

    for (const AlbumFormat& format : albumFormats()) {
        SCOPED_TRACE(format.option);
        // Looking up a format by its option name must return the very table entry, not a copy.
        EXPECT_EQ(albumFormatNamed(format.option), &format);
        AlbumSettings settings;
        settings.pageFormat = format.id;
        settings.photoFiles = {"a.jpg"};
        // One 3000 × 2000 photo is planned under the format being tested, and every resize copy it
        // asks for must go into one of that format's folders.
        const AlbumPlan plan = planAlbum(settings, {PhotoFacts{3000, 2000, {}, {}, {}, {}, {}}});
        ASSERT_EQ(plan.photos.size(), 1u);
        EXPECT_FALSE(plan.photos[0].job.copies.empty());
        for (const ResizeCopy& copy : plan.photos[0].job.copies) {
            EXPECT_NE(std::find(format.folders.begin(), format.folders.end(), copy.folder), format.folders.end())
                << copy.folder;
        }
        // With otherwise default settings, the order the settings report must be the format's
        // default order.
        EXPECT_EQ(settings.effectiveOrder(), format.defaultOrder);
    }
    // The modern folders are its steps'.
    std::vector<std::string> modern = {kModernPhotoFolder, kModernImageFolder};
    for (const int step : kThumbnailSteps)
        modern.push_back(modernImageSubFolder(step));
    for (const int step : kPhotoSteps)
        modern.push_back(modernImageSubFolder(step));
    // The modern folder constant must list the photo and image folders, then one subfolder per
    // thumbnail step, then one per photo step, in exactly that order.
    EXPECT_EQ(std::vector<std::string>(std::begin(kModernFolders), std::end(kModernFolders)), modern);
}

} // namespace
