/*
 * Drives the brunsk resizer from end to end. Unit checks call resizer::targetSize,
 * parseSizeArgument and resizeJpeg directly; the other tests run the built program on JPEGs that
 * the fixtures make in a TempDir. Those tests compare its standard output, error output, exit
 * status and the files left behind. Each run is expected to print kBanner first, then one
 * CRLF-ended line per output in argument order, and on error output one "brunsk: " line per failed
 * output, as why() builds it. Status 0 means every output succeeded, 1 means a size was rejected
 * or some output failed, and 2 means a wrong argument count.
 */
#include "jpeg_segments.h"
#include "resizer/resize_job.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_segments.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using fixtures::fnv1a;
using fixtures::JpegRecipe;
using fixtures::ProcessResult;
using fixtures::TempDir;

namespace {

// Every run that reaches argument handling starts its standard output with this line, even when it
// fails. Its lines end in CRLF, while the error lines that why() builds end in a bare LF.
const std::string kBanner = "Quillot JPEG Resizer CMD 0.1\r\n";

ProcessResult brunsk(const std::vector<std::string>& args)
{
    // builtProgram locates the compiled brunsk. Every test that goes through this helper therefore
    // checks the real executable and its exit status, not a library call.
    return fixtures::runProgram(fixtures::builtProgram("brunsk"), args);
}

// What brunsk says on its error output for each failed output, in order.
std::string why(const std::vector<std::string>& reasons)
{
    // Each reason becomes its own line, in the order given. A job with two failed outputs expects
    // two lines; an empty list expects empty error output.
    std::string lines;
    for (const std::string& reason : reasons)
        lines += "brunsk: " + reason + "\n";
    return lines;
}

std::string why(const std::string& reason)
{
    // Shorthand for the common single-failure case, so a test can pass one reason instead of
    // wrapping it in a vector.
    return why(std::vector<std::string>{reason});
}

// The reasons below are compared byte for byte with the program's error output. Their accented
// letters are spelled as UTF-8 escapes, so a change in wording or encoding fails the tests.
const std::string kNoSuchPhoto = "la photo n'existe pas";
const std::string kNoFolder = "le dossier de la copie n'existe pas";
// Shared by the character device, block device, FIFO and socket cases, which all expect the same
// refusal.
const std::string kSpecialOutput = "la copie prendrait la place d'un fichier sp\xC3\xA9"
                                   "cial (p\xC3\xA9riph\xC3\xA9rique, tube ou socket)";
const std::string kFolderOutput = "la copie prendrait la place d'un dossier";
const std::string kCut = "image JPEG incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant l'image";
// Expected whenever the computed copy would be too thin to encode. Size 1 on a 40 x 30 photo, the
// size-1 output of a multi-size job and several sliver shapes all use it.
const std::string kTooThin = "la taille demand\xC3\xA9"
                             "e est trop petite pour les proportions de l'image";

// An APP2 colour profile of one chunk; its contents are only carried, never read.
std::vector<std::uint8_t> oneChunkProfile()
{
    // The profile bytes only need to be stable, so that the copies' hashes stay fixed; they are
    // not meant to form a valid profile.
    std::vector<std::uint8_t> profile;
    // 600 bytes stays under one APP2 segment's 65533-byte payload, so iccSegment gives a single
    // chunk. The value i * 7 wraps modulo 256 when narrowed to a byte.
    for (int i = 0; i < 600; ++i)
        profile.push_back(std::uint8_t(i * 7));
    const std::vector<std::uint8_t> payload = fixtures::iccSegment(profile);
    // A JPEG segment length counts its own two length bytes but not the marker. For example, a
    // 614-byte payload is written as 616.
    const std::size_t length = payload.size() + 2;
    // Marker bytes FF E2 open an APP2 segment, followed by the length high byte first, as JPEG
    // requires.
    std::vector<std::uint8_t> segment = {0xFF, 0xE2, std::uint8_t(length >> 8), std::uint8_t(length)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

} // namespace

// The longer side is scaled to exactly the size and the other side keeps the ratio. For example,
// 1280 x 853 at 640 gives 853 * 640 / 1280 = 426.5, and a tie rounds to even. The last two rows
// show that the function itself may return 0 without failing.
TEST(TargetSize, LongerSideBecomesTheSize)
{
    struct Case {
        int width, height, size;
        std::int64_t expectedWidth, expectedHeight;
        // clang-format off
    } cases[] = {
        {3000, 2000, 640, 640, 427}, // 426.67 rounds up
        {2000, 3000, 640, 427, 640},
        {1000, 1000, 640, 640, 640},
        {1280, 853, 640, 640, 426}, // 426.5 goes to the even 426
        {100, 50, 640, 640, 320},   // enlarged
        {1000, 1, 640, 640, 1},
        {1000, 1, 120, 120, 0}, // 0.12 rounds to 0: a target without pixels
        {5, 3, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Only targetSize is called here, with no image or job. This fixes the rounding rule
        // separately from the job's own refusals, which other tests check.
        const auto t = resizer::targetSize(c.width, c.height, c.size);
        EXPECT_EQ(t.width, c.expectedWidth) << c.width << "x" << c.height << " at " << c.size;
        EXPECT_EQ(t.height, c.expectedHeight) << c.width << "x" << c.height << " at " << c.size;
    }
}

// Accepts optional leading blanks, one sign, and decimal, "$" hex or "0x"/"0X" hex digits. The
// whole value must fit a signed 32-bit integer. For example, "$280" and "0x280" both give 640,
// "$80000000" is one past INT32_MAX and gives nullopt, and a trailing blank, a bare prefix or a
// second sign also give nullopt.
TEST(SizeArgument, DecimalAndHexadecimalWithinThirtyTwoBits)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
        // clang-format off
    } cases[] = {
        {"640", 640}, {"  640", 640}, {"+640", 640}, {"-5", -5}, {"0", 0}, {"$280", 640},
        {"0x280", 640}, {"0XfF", 255}, {"-$10", -16}, {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()}, {"$7FFFFFFF", 2147483647},
        {"2147483648", std::nullopt}, {"$80000000", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"", std::nullopt}, {" ", std::nullopt}, {"abc", std::nullopt}, {"64a", std::nullopt},
        {"640 ", std::nullopt}, {"6 40", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt},
        {"--5", std::nullopt}, {"1e3", std::nullopt}, {"12.5", std::nullopt}, {"$g", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(resizer::parseSizeArgument(c.text), c.expected) << "'" << c.text << "'";
}

TEST(BrunskCommandLine, BannerUsageAndArgumentCounts)
{
    // With no arguments at all, the banner is followed by usage and example lines, and the status
    // is 0, not the wrong-count status.
    const ProcessResult none = brunsk({});
    EXPECT_EQ(none.out,
              kBanner
                  + "Usage: brunsk [size] [input] [output]\r\n"
                    "Example: brunsk 640 input.jpg output.jpg\r\n");
    EXPECT_EQ(none.status, 0);

    // None of these leaves a size, input and output triple. The "--sequential" case shows the
    // option does not count as a positional argument: two positionals remain. Each case prints
    // only the banner, nothing on error output, and exits with 2.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"640"}, {"640", "a.jpg"}, {"1", "2", "3", "4"}, {"--sequential", "640", "a.jpg"}}) {
        const ProcessResult r = brunsk(args);
        EXPECT_EQ(r.out, kBanner) << args.size() << " arguments";
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 2) << args.size() << " arguments";
    }

    const ProcessResult help = brunsk({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 only tests that the text starts with banner and usage. Anything that
    // --help prints after those lines is left free.
    EXPECT_EQ(help.out.rfind(kBanner + "Usage: brunsk [size] [input] [output]\r\n", 0), 0u);
}

// A size that is not a 32-bit integer is rejected with status 1 before the input is opened. The
// missing out.jpg after each case shows no output was created.
TEST(BrunskCommandLine, SizeThatIsNotAnIntegerStopsBeforeAnyFile)
{
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({}));
    // Covers letters alone, a number with a trailing letter, an empty argument, and 4294967296,
    // which is one past the unsigned 32-bit range.
    for (const std::string size : {"abc", "64a", "", "4294967296"}) {
        const ProcessResult r = brunsk({size, dir.file("in.jpg"), dir.file("out.jpg")});
        EXPECT_EQ(r.out, kBanner);
        EXPECT_NE(r.err.find("'" + size + "' is not a valid integer value"), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.jpg")));
    }
}

TEST(BrunskJob, ResizesWithTheExpectedLinesAndSettings)
{
    TempDir dir;
    // A quoted path with blanks arrives as one argument; the messages show its last part.
    const std::string folder = dir.file("mes photos");
    std::filesystem::create_directory(folder);
    const std::string input = folder + "/vue de la mer.jpg";
    fixtures::writeFile(input, fixtures::makeJpeg({.width = 300, .height = 200}));

    // A 300 x 200 source at 160 gives 160 x 200 * 160 / 300 = 106.67, which rounds to 107 below.
    const ProcessResult r = brunsk({"160", input, folder + "/petite vue.jpg"});
    EXPECT_EQ(r.out, kBanner + "Successfully resized vue de la mer.jpg.\r\n");
    EXPECT_EQ(r.status, 0);

    const auto facts = fixtures::inspectJpeg(fixtures::readFile(folder + "/petite vue.jpg"));
    EXPECT_EQ(facts.width, 160);
    EXPECT_EQ(facts.height, 107);
    EXPECT_EQ(facts.components, 3);
    EXPECT_FALSE(facts.progressive);
    // Quality 90 scales the first luminance coefficient 16 to 3; chroma subsampled 2x2.
    EXPECT_EQ(facts.firstQuantValue, 3);
    EXPECT_EQ(facts.lumaSampling, 2);
    EXPECT_EQ(facts.lumaVSampling, 2);
    // Only the input and the new copy remain, so no temporary file is left in the output folder.
    EXPECT_EQ(fixtures::folderEntries(folder), (std::vector<std::string>{"petite vue.jpg", "vue de la mer.jpg"}));
}

// Runs each input shape twice. A plain job keeps the input's progressive or baseline encoding;
// "--sequential" forces a single scan. Both outputs must decode to identical pixels. A 90 x 120
// source at 60 gives 45 x 60 every time.
TEST(BrunskJob, ProgressionAndGreyFollowTheInput)
{
    TempDir dir;
    struct Case {
        const char* name;
        JpegRecipe recipe;
        bool progressive;
        // clang-format off
    } cases[] = {
        {"baseline", {.width = 90, .height = 120}, false},
        {"progressive", {.width = 90, .height = 120, .progressive = true}, true},
        {"grey", {.width = 90, .height = 120, .grey = true}, false},
        {"grey progressive", {.width = 90, .height = 120, .grey = true, .progressive = true}, true},
        {"restart markers", {.width = 90, .height = 120, .restartInterval = 1}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg(c.recipe));
        const ProcessResult r = brunsk({"60", dir.file("in.jpg"), dir.file("out.jpg")});
        ASSERT_EQ(r.status, 0) << r.out;
        const auto facts = fixtures::inspectJpeg(fixtures::readFile(dir.file("out.jpg")));
        EXPECT_EQ(facts.width, 45);
        EXPECT_EQ(facts.height, 60);
        // Three components are expected even for the grey inputs, so grey shows up only in the
        // decoded pixels checked further down.
        EXPECT_EQ(facts.components, 3);
        EXPECT_EQ(facts.progressive, c.progressive);
        // Asked for sequential copies, the same pixels in a single scan.
        const ProcessResult sequential = brunsk({"--sequential", "60", dir.file("in.jpg"), dir.file("seq.jpg")});
        ASSERT_EQ(sequential.status, 0) << sequential.out;
        const auto single = fixtures::inspectJpeg(fixtures::readFile(dir.file("seq.jpg")));
        EXPECT_FALSE(single.progressive);
        // Comparing the decoded rgb, not the bytes, lets the scan layout differ while requiring
        // the same image.
        EXPECT_TRUE(single.rgb == facts.rgb) << "pixels differ";
        if (c.recipe.grey) {
            // Grey input gives grey pixels: the encoder's chroma is flat, so R, G and B
            // decode within a step of each other.
            for (std::size_t i = 0; i < facts.rgb.size(); i += 3) {
                ASSERT_NEAR(facts.rgb[i], facts.rgb[i + 1], 1);
                ASSERT_NEAR(facts.rgb[i], facts.rgb[i + 2], 1);
            }
        }
    }
}

// The program writes the resized copy over its own input and must still succeed. A 200 x 100 photo
// at 50 becomes 50 x 25.
TEST(BrunskJob, InputMayBeTheOutput)
{
    TempDir dir;
    fixtures::writeFile(dir.file("photo.jpg"), fixtures::makeJpeg({.width = 200, .height = 100}));
    const ProcessResult r = brunsk({"50", dir.file("photo.jpg"), dir.file("photo.jpg")});
    EXPECT_EQ(r.status, 0);
    const auto facts = fixtures::inspectJpeg(fixtures::readFile(dir.file("photo.jpg")));
    EXPECT_EQ(facts.width, 50);
    EXPECT_EQ(facts.height, 25);
    // The sole remaining entry shows no temporary file is left beside the replaced photo.
    EXPECT_EQ(fixtures::folderEntries(dir.path()), std::vector<std::string>{"photo.jpg"});
}

TEST(BrunskJob, TruncatedInputs)
{
    // Cut before the image data, the header is incomplete: the job fails. Cut anywhere in
    // the data, the library warns (silently) and fills the rest: the job succeeds.
    TempDir dir;
    for (bool progressive : {false, true}) {
        const auto whole = fixtures::makeJpeg({.width = 128, .height = 96, .progressive = progressive, .quality = 95});
        // scanStart is the offset of the first FF DA marker, the start of scan. Cuts up to and
        // including it end in the header, and cuts past it end inside the image data.
        std::size_t scanStart = 0;
        for (std::size_t i = 0; i + 1 < whole.size(); ++i)
            if (whole[i] == 0xFF && whole[i + 1] == 0xDA) {
                scanStart = i;
                break;
            }
        // A zero would mean no scan marker was found, and the cut table would then test nothing
        // meaningful.
        ASSERT_GT(scanStart, 0u);
        struct Cut {
            std::size_t length;
            bool resizes;
            // clang-format off
        } cuts[] = {
            {2, false}, {20, false}, {scanStart, false}, {scanStart + 20, true},
            {whole.size() / 2, true}, {whole.size() * 9 / 10, true}, {whole.size() - 2, true},
        };
        // clang-format on
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(testing::Message() << (progressive ? "progressive" : "baseline") << " cut at " << cut.length
                                            << " of " << whole.size());
            // Each case rewrites cut.jpg with the first cut.length bytes of the whole file and
            // deletes any earlier out.jpg. This way the existence check below reflects only this
            // run.
            fixtures::writeFile(dir.file("cut.jpg"), {whole.begin(), whole.begin() + long(cut.length)});
            std::filesystem::remove(dir.file("out.jpg"));
            const ProcessResult r = brunsk({"64", dir.file("cut.jpg"), dir.file("out.jpg")});
            EXPECT_EQ(r.out,
                      kBanner + (cut.resizes ? "Successfully resized cut.jpg.\r\n" : "Failed to resize cut.jpg!\r\n"));
            // The library's warnings stay silent; a failure says why, in one line.
            if (cut.resizes)
                EXPECT_EQ(r.err, "");
            else
                EXPECT_EQ(r.err, why(kCut));
            EXPECT_EQ(r.status, cut.resizes ? 0 : 1);
            EXPECT_EQ(std::filesystem::exists(dir.file("out.jpg")), cut.resizes);
            if (cut.resizes) {
                const auto facts = fixtures::inspectJpeg(fixtures::readFile(dir.file("out.jpg")));
                // 128 x 96 at 64 gives 64 x 48, even when the data was cut short and the rest was
                // filled in.
                EXPECT_EQ(facts.width, 64);
                EXPECT_EQ(facts.height, 48);
                EXPECT_EQ(facts.progressive, progressive);
            }
        }
    }
}

// Before each case, out.jpg is reset to the three bytes "old". After the case, those same bytes
// and the unchanged folder listing show that a failed job neither touches an existing output nor
// leaves a temporary file.
TEST(BrunskJob, FailuresKeepAnExistingOutputAndLeaveNoStrayFile)
{
    TempDir dir;
    const auto good = fixtures::makeJpeg({.width = 40, .height = 30});
    fixtures::writeFile(dir.file("good.jpg"), good);
    fixtures::writeFile(dir.file("empty.jpg"), {});
    fixtures::writeFile(dir.file("text.jpg"), {'h', 'e', 'l', 'l', 'o'});
    // The eight-byte PNG signature followed by the first bytes of a chunk length: enough to be
    // taken as PNG and then found cut short.
    fixtures::writeFile(dir.file("png.jpg"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
    // Twenty bytes of a valid JPEG end well before the scan, giving the incomplete-header reason
    // kCut.
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 20);
    fixtures::writeFile(dir.file("header.jpg"), headerOnly);
    std::filesystem::create_directory(dir.file("folder.jpg"));

    // A header that claims 65500 x 65500 (12 GiB of pixels) is refused before decoding.
    auto bomb = fixtures::makeJpeg({.width = 16, .height = 16});
    // Finds the first FF C0 frame header. Bytes i+5..i+6 hold the height and i+7..i+8 the width,
    // each high byte first, so both become FF DC, which is 65500.
    for (std::size_t i = 0; i + 8 < bomb.size(); ++i)
        if (bomb[i] == 0xFF && bomb[i + 1] == 0xC0) {
            bomb[i + 5] = bomb[i + 7] = 0xFF;
            bomb[i + 6] = bomb[i + 8] = 0xDC;
            break;
        }
    fixtures::writeFile(dir.file("bomb.jpg"), bomb);

    const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
    struct Case {
        std::string size, input, output, reason;
        // clang-format off
    } cases[] = {
        {"64", "missing.jpg", "out.jpg", kNoSuchPhoto},
        {"64", "empty.jpg", "out.jpg", "la photo est un fichier vide"},
        {"64", "text.jpg", "out.jpg", "ce n'est pas une image JPEG, PNG, HEIC ou AVIF"},
        {"64", "png.jpg", "out.jpg", "image PNG incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant l'image"},
        {"64", "header.jpg", "out.jpg", kCut},
        {"64", "folder.jpg", "out.jpg", "la photo est un dossier, pas un fichier"},
        {"64", "bomb.jpg", "out.jpg", "image trop grande (plus de 268 millions de pixels)"},
        {"1", "good.jpg", "out.jpg", kTooThin}, // 1 x 1 from 40 x 30: a scale factor of 0
        {"0", "good.jpg", "out.jpg", "la taille demand\xC3\xA9" "e ne laisse aucun pixel"},
        {"-640", "good.jpg", "out.jpg", "la taille demand\xC3\xA9" "e ne laisse aucun pixel"},
        {"70000", "good.jpg", "out.jpg", "la taille demand\xC3\xA9" "e d\xC3\xA9" "passe ce que JPEG permet"},
        {"64", "good.jpg", "no-such-folder/out.jpg", kNoFolder},
        {"64", "good.jpg", "folder.jpg", kFolderOutput},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.output + " at " + c.size);
        // The "folder.jpg" output case leaves out.jpg untouched too, so the same "old" check holds
        // for every row.
        fixtures::writeFile(dir.file("out.jpg"), previous);
        const ProcessResult r = brunsk({c.size, dir.file(c.input), dir.file(c.output)});
        EXPECT_EQ(r.out, kBanner + "Failed to resize " + c.input + "!\r\n");
        EXPECT_EQ(r.err, why(c.reason));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(fixtures::readFile(dir.file("out.jpg")), previous);
        // The listing is the same after every case, so no case may create out.jpg's neighbours or
        // remove an input.
        EXPECT_EQ(fixtures::folderEntries(dir.path()),
                  (std::vector<std::string>{"bomb.jpg", "empty.jpg", "folder.jpg", "good.jpg", "header.jpg", "out.jpg",
                                            "png.jpg", "text.jpg"}));
    }
}

TEST(BrunskJob, UnwritableFolderFails)
{
    // Root ignores write permission on a folder, so the expected failure could not occur and the
    // test is skipped.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({}));
    // Mode 0555 allows listing and entering the folder but not creating files in it, so the copy
    // cannot be written there.
    std::filesystem::create_directory(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    const ProcessResult r = brunsk({"32", dir.file("in.jpg"), dir.file("locked/out.jpg")});
    EXPECT_EQ(r.out, kBanner + "Failed to resize in.jpg!\r\n");
    EXPECT_EQ(r.err,
              why("le dossier de la copie n'est pas accessible en \xC3\xA9"
                  "criture"));
    EXPECT_EQ(r.status, 1);
    // An empty folder afterwards shows that no temporary or partial copy was created.
    EXPECT_TRUE(fixtures::folderEntries(dir.file("locked")).empty());
}

TEST(BrunskJob, UnreadablePhotoFails)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TempDir dir;
    // The chmod below sets mode 0200, write-only for the owner, so opening the photo for reading
    // is refused.
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({}));
    ::chmod(dir.file("in.jpg").c_str(), 0200);
    const ProcessResult r = brunsk({"32", dir.file("in.jpg"), dir.file("out.jpg")});
    EXPECT_EQ(r.out, kBanner + "Failed to resize in.jpg!\r\n");
    EXPECT_EQ(r.err, why("la photo ne peut pas \xC3\xAAtre lue (acc\xC3\xA8s refus\xC3\xA9)"));
    EXPECT_EQ(r.status, 1);
    // The failed job creates no out.jpg at all.
    EXPECT_EQ(fixtures::folderEntries(dir.path()), std::vector<std::string>{"in.jpg"});
}

TEST(BrunskJob, FuzzFindingsStayFixed)
{
    // Each file is an input that once crashed, hung or leaked: its first byte picked the
    // target side as in the fuzz target; the rest is the JPEG. A clean refusal is fine.
    const std::int32_t sides[] = {1, 2, 3, 7, 17, 32, 64, 120};
    for (const auto& entry : std::filesystem::directory_iterator(VARNOOK_SOURCE_DIR "/fuzz/regressions")) {
        // The README and anything that is not a regular file are skipped. An empty file is skipped
        // too, because it has no side byte.
        if (!entry.is_regular_file() || entry.path().filename() == "README")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const auto bytes = fixtures::readFile(entry.path().string());
        if (bytes.empty())
            continue;
        // Any std::exception counts as a pass, so the test fails only if the call crashes, hangs
        // or escapes with something else.
        try {
            (void)resizer::resizeJpeg(bytes.data() + 1, bytes.size() - 1, sides[bytes[0] % 8], std::int64_t(1) << 22);
        } catch (const std::exception&) {
        }
    }
}

// Each row writes a fresh JPEG of the given shape and runs a job at the given size. For example,
// 17 x 3 at 640 gives 3 * 640 / 17 = 112.94, rounded to 113, and 200 x 1 at 640 gives 640 / 200 =
// 3.2, rounded to 3.
TEST(BrunskJob, ThinAndTinyImagesAtEverySize)
{
    // Rows: source shape, size, and the result (0 x 0: the failure line). A shorter side
    // rounding to 0 becomes 1; 1 from a longer side has a scale of 0 and fails.
    struct Case {
        int width, height, size, expectedWidth, expectedHeight;
        // clang-format off
    } cases[] = {
        {1, 1, 120, 120, 120},  {1, 1, 160, 160, 160},  {1, 1, 640, 640, 640},
        {1, 200, 120, 1, 120},  {1, 200, 160, 1, 160},  {1, 200, 640, 3, 640},
        {200, 1, 120, 120, 1},  {200, 1, 160, 160, 1},  {200, 1, 640, 640, 3},
        {1, 300, 120, 1, 120},  {300, 1, 120, 120, 1},  {400, 1, 160, 160, 1},
        {1, 5000, 120, 1, 120}, {3, 400, 120, 0, 0},    {400, 3, 160, 0, 0},
        {2, 1000, 120, 0, 0},   {17, 3, 640, 640, 113}, {3, 17, 120, 21, 120},
        {2, 1, 640, 640, 320},  {1, 2, 120, 60, 120},
    };
    // clang-format on
    TempDir dir;
    // The label names the input file and appears in the success or failure line, so the expected
    // stdout is built from it.
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(label + " at " + std::to_string(c.size));
        fixtures::writeFile(dir.file(label + ".jpg"), fixtures::makeJpeg({.width = c.width, .height = c.height}));
        std::filesystem::remove(dir.file("out.jpg"));
        const ProcessResult r = brunsk({std::to_string(c.size), dir.file(label + ".jpg"), dir.file("out.jpg")});
        // Rows with an expected width of 0 are failures: the kTooThin reason, status 1 and no
        // out.jpg.
        if (c.expectedWidth == 0) {
            EXPECT_EQ(r.out, kBanner + "Failed to resize " + label + ".jpg!\r\n");
            EXPECT_EQ(r.err, why(kTooThin));
            EXPECT_EQ(r.status, 1);
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.jpg")));
        } else {
            EXPECT_EQ(r.out, kBanner + "Successfully resized " + label + ".jpg.\r\n");
            EXPECT_EQ(r.status, 0);
            const auto facts = fixtures::inspectJpeg(fixtures::readFile(dir.file("out.jpg")));
            EXPECT_EQ(facts.width, c.expectedWidth);
            EXPECT_EQ(facts.height, c.expectedHeight);
        }
    }
}

TEST(BrunskJob, EncodingsTheLibraryRefusesOrAccepts)
{
    TempDir dir;
    // Rewrites the precision byte of the first FF C0 frame header, four bytes past the marker, to
    // 12. The pixel data is not changed.
    auto twelveBit = fixtures::makeJpeg({.width = 16, .height = 16});
    for (std::size_t i = 0; i + 4 < twelveBit.size(); ++i)
        if (twelveBit[i] == 0xFF && twelveBit[i + 1] == 0xC0) {
            twelveBit[i + 4] = 12; // sample precision
            break;
        }
    // An Adobe segment's transform 2 tells a four-component file is YCCK.
    auto ycck = fixtures::makeJpeg({.width = 32, .height = 16, .cmyk = true});
    // In the APP14 segment, "Adobe" sits at bytes 4..8 past the marker and the transform byte at
    // byte 15. Setting it to 2 marks the four-component data as YCCK instead of CMYK.
    bool adobe = false;
    for (std::size_t i = 0; i + 16 < ycck.size() && !adobe; ++i)
        if (ycck[i] == 0xFF && ycck[i + 1] == 0xEE
            && std::equal(ycck.begin() + long(i) + 4, ycck.begin() + long(i) + 9, "Adobe")) {
            ycck[i + 15] = 2;
            adobe = true;
        }
    // Without the Adobe segment the YCCK case would be a second CMYK case, so the test stops here.
    ASSERT_TRUE(adobe);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool resizes;
        std::string reason;
        // clang-format off
    } cases[] = {
        {"cmyk.jpg", fixtures::makeJpeg({.width = 32, .height = 16, .cmyk = true}), false,
         "espace de couleurs CMJN (CMYK) non pris en charge"},
        {"ycck.jpg", ycck, false, "espace de couleurs YCCK non pris en charge"},
        {"twelve.jpg", twelveBit, false, "pr\xC3\xA9" "cision de 12 bits non prise en charge (8 bits seulement)"},
        {"arithmetic.jpg", fixtures::makeJpeg({.width = 32, .height = 16, .arithmetic = true}), true, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::writeFile(dir.file(c.name), c.bytes);
        std::filesystem::remove(dir.file("out.jpg"));
        // Three kinds are refused, each with its own reason. The arithmetic-coded case alone must
        // resize, with empty error output.
        const ProcessResult r = brunsk({"64", dir.file(c.name), dir.file("out.jpg")});
        EXPECT_EQ(r.out,
                  kBanner
                      + (c.resizes ? "Successfully resized " + std::string(c.name) + ".\r\n"
                                   : "Failed to resize " + std::string(c.name) + "!\r\n"));
        EXPECT_EQ(r.err, c.resizes ? "" : why(c.reason));
        EXPECT_EQ(r.status, c.resizes ? 0 : 1);
        // out.jpg was removed before the run, so its existence now matches the expected outcome
        // exactly.
        EXPECT_EQ(std::filesystem::exists(dir.file("out.jpg")), c.resizes);
    }
}

TEST(BrunskJob, FileSizeLimitFailsCleanly)
{
    // Under a limit smaller than the result, the write fails: the failure line, status 1,
    // and neither a partial output nor a temporary file left behind.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 400, .height = 300, .quality = 95}));
    // sh -c receives the brunsk path as $0, the input as $1 and the output as $2. The ulimit -f
    // applies to the exec'd program, whose 400-pixel copy exceeds the limit.
    const ProcessResult r =
        fixtures::runProgram("/bin/sh",
                             {"-c", "ulimit -f 4 && exec \"$0\" 400 \"$1\" \"$2\"", fixtures::builtProgram("brunsk"),
                              dir.file("in.jpg"), dir.file("out.jpg")});
    EXPECT_EQ(r.out, kBanner + "Failed to resize in.jpg!\r\n");
    EXPECT_EQ(r.err, why("fichier trop grand pour la limite de taille des fichiers"));
    EXPECT_EQ(r.status, 1);
    // Only the input remains, so neither the partial copy nor a temporary file survives the failed
    // write.
    EXPECT_EQ(fixtures::folderEntries(dir.path()), std::vector<std::string>{"in.jpg"});
}

TEST(BrunskJob, FolderThatRefusesFilesFails)
{
    // /proc refuses new files even to root, unlike a folder without write permission.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({}));
    // Writing into /proc is refused regardless of permissions, so this test needs no root skip.
    const ProcessResult r = brunsk({"32", dir.file("in.jpg"), "/proc/out.jpg"});
    EXPECT_EQ(r.out, kBanner + "Failed to resize in.jpg!\r\n");
    EXPECT_EQ(r.err, why("le dossier de la copie n'accepte pas de nouveaux fichiers"));
    EXPECT_EQ(r.status, 1);
}

// Builds one job with five size and output pairs, then runs each size alone and requires identical
// bytes. This holds across encoding options and the EXIF-tagged input.
TEST(BrunskSeveralSizes, EachOutputIsTheThreeArgumentFormsOwn)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> jpeg;
        std::vector<std::string> options;
        // clang-format off
    } cases[] = {
        {"baseline", fixtures::makeJpeg({.width = 300, .height = 200}), {}},
        {"progressive", fixtures::makeJpeg({.width = 200, .height = 300, .progressive = true}), {}},
        {"sequential", fixtures::makeJpeg({.width = 200, .height = 300, .progressive = true}), {"--sequential"}},
        {"grey", fixtures::makeJpeg({.width = 257, .height = 131, .grey = true}), {}},
        {"turned", fixtures::withSegment(fixtures::makeJpeg({.width = 300, .height = 200}),
                                         fixtures::exifSegment({{0x0112, 3, 1, 6}}, false)), {}},
    };
    // clang-format on
    const std::vector<std::string> sides = {"640", "160", "120", "1", "17"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.file(std::string(c.name) + ".jpg");
        fixtures::writeFile(input, c.jpeg);
        // Any option comes first, then the first triple, then a size and output pair for each
        // further side. For example, ["640", in, multi-0, "160", multi-1, ...].
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {sides[0], input, dir.file("multi-0.jpg")});
        for (std::size_t i = 1; i < sides.size(); ++i) {
            args.push_back(sides[i]);
            args.push_back(dir.file("multi-" + std::to_string(i) + ".jpg"));
        }
        const ProcessResult multi = brunsk(args);
        // Size 1 has a scale of 0: that output alone fails.
        const std::string ok = "Successfully resized " + std::string(c.name) + ".jpg.\r\n";
        const std::string failed = "Failed to resize " + std::string(c.name) + ".jpg!\r\n";
        // Only the fourth side, "1", fails, and its failure line stays in its argument position
        // among the successes.
        EXPECT_EQ(multi.out, kBanner + ok + ok + ok + failed + ok);
        EXPECT_EQ(multi.err, why(kTooThin));
        EXPECT_EQ(multi.status, 1);
        for (std::size_t i = 0; i < sides.size(); ++i) {
            SCOPED_TRACE("size " + sides[i]);
            const std::string single = dir.file("single.jpg");
            std::filesystem::remove(single);
            std::vector<std::string> singleArgs = c.options;
            singleArgs.insert(singleArgs.end(), {sides[i], input, single});
            const ProcessResult r = brunsk(singleArgs);
            const std::string multiOutput = dir.file("multi-" + std::to_string(i) + ".jpg");
            // A multi-job output must exist exactly when the single job of that size succeeded.
            // The size-1 output is therefore required to be absent.
            ASSERT_EQ(std::filesystem::exists(multiOutput), r.status == 0);
            if (r.status == 0) {
                EXPECT_EQ(fixtures::readFile(multiOutput) == fixtures::readFile(single), true) << "bytes differ";
            }
            // Each multi-job output is deleted after its check so the next case starts without
            // stale copies.
            std::filesystem::remove(multiOutput);
        }
    }
}

TEST(BrunskSeveralSizes, EveryAlbumSizeIsTheCopyEarlierBuildsWrote)
{
    // The sizes an album asks of one photo in one job. Single-scan copies are encoded as
    // their rows are made, several at once; each must still be, byte for byte, what the
    // build that held every copy whole wrote (the hashes, with this system's libjpeg), and
    // what a job of that size alone writes.
    TempDir dir;
    // The first three sides are larger than the 1200 x 800 photo, so enlarging is covered as well
    // as shrinking.
    const std::vector<std::string> sides = {"2560", "1920", "1280", "640", "480", "240"};
    const auto photo = fixtures::makeJpeg({.width = 1200, .height = 800, .quality = 92});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> jpeg;
        // The expected fnv1a hashes of each copy, in the same order as sides.
        std::vector<std::uint64_t> hashes; // in the order of sides
        // clang-format off
    } cases[] = {
        {"baseline", photo,
         {0xc9eda33f1234daa0ull, 0x8808bf0ee808d6a2ull, 0x785800c2b7dc1cc3ull,
          0x59a847caf52f3f8dull, 0xaf5218079984c68full, 0xdc11176e54e8607aull}},
        {"grey", fixtures::makeJpeg({.width = 600, .height = 900, .grey = true}),
         {0xe7f151721cd12890ull, 0x8f203de5625d0409ull, 0xaa36bc0636cc1774ull,
          0xda02444e4b88da07ull, 0x78444803d5cc655full, 0x15746b1f8262f134ull}},
        {"turned", fixtures::withSegment(photo, fixtures::exifSegment({{0x0112, 3, 1, 6}}, false)),
         {0xffe1b5d866b184bcull, 0x6d86b4232952788full, 0xdc926b830b583250ull,
          0xce6ed2f42b5ed069ull, 0xdf66200ae8a7d3b1ull, 0xef9ba62104260265ull}},
        {"mirrored", fixtures::withSegment(photo, fixtures::exifSegment({{0x0112, 3, 1, 2}}, false)),
         {0xe225b9e87d20debfull, 0x76a396362cdcb175ull, 0x4206ad259022688full,
          0x62c458a7c6f96d5dull, 0xa92f7942ed11c7feull, 0xf8be18c570a65273ull}},
        {"tagged", fixtures::withSegment(photo, oneChunkProfile()),
         {0x72ea64fd32fe6ba0ull, 0xa1f3132ea3e777a2ull, 0xe9ce347f812c3fc3ull,
          0xcc5a76c35c93588dull, 0x1cff49c4caf6118full, 0x7e4f20fbfeeae17aull}},
        {"progressive", fixtures::makeJpeg({.width = 900, .height = 600, .progressive = true}),
         {0x9ed20ef6fad66ff6ull, 0x46c545502c65f415ull, 0x10c67fc66b2ea9f9ull,
          0x3b4bff1e89f47c55ull, 0x248ee3a340af41b8ull, 0xe6497793be5c234bull}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.file("in.jpg");
        fixtures::writeFile(input, c.jpeg);
        std::vector<std::string> args = {sides[0], input, dir.file("multi-0.jpg")};
        for (std::size_t i = 1; i < sides.size(); ++i) {
            args.push_back(sides[i]);
            args.push_back(dir.file("multi-" + std::to_string(i) + ".jpg"));
        }
        const ProcessResult multi = brunsk(args);
        EXPECT_EQ(multi.status, 0) << multi.err;
        std::string hashes; // said when one differs
        // Each copy is checked twice: against its stored hash, and against a fresh single-size job
        // writing to single.jpg.
        for (std::size_t i = 0; i < sides.size(); ++i) {
            SCOPED_TRACE("size " + sides[i]);
            const auto copy = fixtures::readFile(dir.file("multi-" + std::to_string(i) + ".jpg"));
            char text[32];
            // Formats the actual hash in the same literal style as the table, so a changed set can
            // be read straight from the test output.
            std::snprintf(text, sizeof text, "0x%016llxull, ", static_cast<unsigned long long>(fnv1a(copy)));
            hashes += text;
            EXPECT_EQ(fnv1a(copy), c.hashes.at(i));
            const ProcessResult single = brunsk({sides[i], input, dir.file("single.jpg")});
            EXPECT_EQ(single.status, 0);
            EXPECT_TRUE(fixtures::readFile(dir.file("single.jpg")) == copy) << "bytes differ";
        }
        // Prints the collected hashes only after a failure, so a passing run stays quiet.
        if (HasFailure())
            std::printf("%s copies' hashes: %s\n", c.name, hashes.c_str());
        // single.jpg is overwritten for each side and the multi outputs for each case, so the
        // listing stays the same eight names after every case.
        EXPECT_EQ(fixtures::folderEntries(dir.path()),
                  (std::vector<std::string>{"in.jpg", "multi-0.jpg", "multi-1.jpg", "multi-2.jpg", "multi-3.jpg",
                                            "multi-4.jpg", "multi-5.jpg", "single.jpg"}));
    }
}

TEST(BrunskSeveralSizes, CountsSizesAndFailures)
{
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 90, .height = 60}));
    // The 90 x 60 source makes the widths below equal the sizes, since width is its longer side.
    const std::string in = dir.file("in.jpg");
    // An output without its size, or a size without its output: the wrong-count status.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"64", in, dir.file("a.jpg"), "32"}, {"64", in, dir.file("a.jpg"), "32", dir.file("b.jpg"), "16"}}) {
        const ProcessResult r = brunsk(args);
        // An unpaired size or output prints only the banner and exits with status 2, the same as a
        // short argument list.
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(r.status, 2);
    }
    // Any size that is not an integer stops everything before a file is read.
    const ProcessResult bad = brunsk({"64", in, dir.file("a.jpg"), "3x", dir.file("b.jpg")});
    // One bad size anywhere rejects the whole job before any output. The listing afterwards still
    // holds only in.jpg.
    EXPECT_EQ(bad.out, kBanner);
    EXPECT_NE(bad.err.find("'3x' is not a valid integer value"), std::string::npos);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(fixtures::folderEntries(dir.path()), std::vector<std::string>{"in.jpg"});
    // An input that cannot be decoded fails every line.
    const ProcessResult missing = brunsk({"64", dir.file("missing.jpg"), dir.file("a.jpg"), "32", dir.file("b.jpg")});
    // A missing input fails each requested output separately, with one stdout line and one reason
    // line per output.
    EXPECT_EQ(missing.out, kBanner + "Failed to resize missing.jpg!\r\nFailed to resize missing.jpg!\r\n");
    EXPECT_EQ(missing.err, why({kNoSuchPhoto, kNoSuchPhoto}));
    EXPECT_EQ(missing.status, 1);
    // An output that cannot be written fails alone; all succeed: status 0.
    const ProcessResult partial = brunsk({"64", in, dir.file("no-such-folder/a.jpg"), "32", dir.file("b.jpg")});
    // The first output fails on its missing folder but the second is still written, and the
    // overall status is 1.
    EXPECT_EQ(partial.out, kBanner + "Failed to resize in.jpg!\r\nSuccessfully resized in.jpg.\r\n");
    EXPECT_EQ(partial.err, why(kNoFolder));
    EXPECT_EQ(partial.status, 1);
    // The third output is the input itself. Because it is replaced last, the earlier outputs are
    // read from the untouched original.
    const ProcessResult all = brunsk({"64", in, dir.file("a.jpg"), "32", dir.file("b.jpg"), "16", in});
    EXPECT_EQ(all.out,
              kBanner
                  + "Successfully resized in.jpg.\r\nSuccessfully resized in.jpg.\r\nSuccessfully resized in.jpg.\r\n");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(fixtures::inspectJpeg(fixtures::readFile(dir.file("a.jpg"))).width, 64);
    EXPECT_EQ(fixtures::inspectJpeg(fixtures::readFile(dir.file("b.jpg"))).width, 32);
    // A width of 16 shows the input was overwritten by its 16-pixel copy after a.jpg and b.jpg
    // were made.
    EXPECT_EQ(fixtures::inspectJpeg(fixtures::readFile(in)).width, 16); // the input, replaced last
    EXPECT_EQ(fixtures::folderEntries(dir.path()), (std::vector<std::string>{"a.jpg", "b.jpg", "in.jpg"}));
}

TEST(BrunskOutput, WhatIsNotARegularFileIsRefusedAndLeftAlone)
{
    // Private nodes in a temporary folder stand for what a mistyped output could name.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 80, .height = 60}));
    // Binds a Unix socket at the path and closes the descriptor. The socket node stays in the
    // folder, which is what the case needs.
    auto socketAt = [](const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf stops at the size of sun_path, so a path that is too long is cut there instead
        // of overflowing it.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    };
    struct Case {
        const char* name;
        // Returns false when this user cannot create that kind of node. The case is then skipped,
        // unless the user is root.
        std::function<bool(const std::string&)> make; // false: this user cannot make it
        std::string reason;
        // clang-format off
    } cases[] = {
        {"character device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         kSpecialOutput},
        {"block device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0; },
         kSpecialOutput},
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, kSpecialOutput},
        {"socket", socketAt, kSpecialOutput},
        {"folder", [](const std::string& p) { return std::filesystem::create_directory(p); }, kFolderOutput},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string node = dir.file("node");
        // mknod for devices usually needs privileges. A failure is accepted only when not running
        // as root, as the assertion below requires.
        if (!c.make(node)) {
            ASSERT_NE(::geteuid(), 0u) << "root makes every kind of node";
            continue;
        }
        // lstat does not follow links, so mode, inode and device number describe the node itself.
        // All three must be unchanged after each run.
        struct stat before {};
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        // The second form puts a normal output first. This shows the refusal hits only the special
        // node, with its failure line after the success.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"40", dir.file("in.jpg"), node},
              std::vector<std::string>{"40", dir.file("in.jpg"), dir.file("small.jpg"), "20", node}}) {
            const ProcessResult r = brunsk(args);
            const bool alone = args.size() == 3;
            EXPECT_EQ(r.out,
                      kBanner + (alone ? "" : "Successfully resized in.jpg.\r\n") + "Failed to resize in.jpg!\r\n");
            EXPECT_EQ(r.err, why(c.reason));
            EXPECT_EQ(r.status, 1);
            struct stat after {};
            ASSERT_EQ(::lstat(node.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }
        // The node and small.jpg are removed so the next kind of node can be made at the same
        // path, and the listing returns to in.jpg alone.
        std::filesystem::remove(node);
        std::filesystem::remove(dir.file("small.jpg"));
        EXPECT_EQ(fixtures::folderEntries(dir.path()), std::vector<std::string>{"in.jpg"});
    }
}

TEST(BrunskOutput, ALinkInThePlaceIsReplacedNeverFollowed)
{
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 80, .height = 60}));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fixtures::writeFile(dir.file("kept.jpg"), {'o', 'l', 'd'});
    // The link is tried against a FIFO, a regular file and a missing target. Each time the link
    // must be replaced by a new regular file, leaving the target untouched.
    for (const std::string target : {"fifo", "kept.jpg", "missing.jpg"}) {
        SCOPED_TRACE("link to " + target);
        // The target is relative, so it resolves within the same folder as link.jpg.
        std::filesystem::create_symlink(target, dir.file("link.jpg"));
        const ProcessResult r = brunsk({"40", dir.file("in.jpg"), dir.file("link.jpg")});
        EXPECT_EQ(r.out, kBanner + "Successfully resized in.jpg.\r\n");
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link.jpg")));
        EXPECT_EQ(fixtures::inspectJpeg(fixtures::readFile(dir.file("link.jpg"))).width, 40);
        std::filesystem::remove(dir.file("link.jpg"));
    }
    // After all three runs the FIFO is still a FIFO, kept.jpg still holds "old", and no
    // missing.jpg has appeared.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
    EXPECT_EQ(fixtures::readFile(dir.file("kept.jpg")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(fixtures::folderEntries(dir.path()), (std::vector<std::string>{"fifo", "in.jpg", "kept.jpg"}));
}

TEST(BrunskOutput, FullDiskSaysSo)
{
    // A small file system of the test's own, in a mount namespace nobody else sees.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 400, .height = 300, .quality = 95}));
    std::filesystem::create_directory(dir.file("small"));
    // unshare gives the shell its own mount namespace with a mapped root user, where a 16k tmpfs
    // is mounted over "small". The shell's $0 is brunsk, $1 the mount point and $2 the input.
    const ProcessResult r = fixtures::runProgram(
        "/usr/bin/unshare",
        {"--mount", "--map-root-user", "/bin/sh", "-c",
         "mount -t tmpfs -o size=16k none \"$1\" 2>/dev/null || exit 77; exec \"$0\" 400 \"$2\" \"$1/out.jpg\"",
         fixtures::builtProgram("brunsk"), dir.file("small"), dir.file("in.jpg")});
    // Status 77 means the mount failed. Status 1 with no banner means brunsk never ran. In either
    // case the environment lacks private mounts, so the test is skipped.
    if (r.status == 77 || (r.status == 1 && r.out.empty()))
        GTEST_SKIP() << "no private mount here: " << r.err;
    EXPECT_EQ(r.out, kBanner + "Failed to resize in.jpg!\r\n");
    EXPECT_EQ(r.err, why("plus de place sur le disque"));
    EXPECT_EQ(r.status, 1);
}

TEST(BrunskOutput, FullDiskSpoilsOnlyTheCopiesWrittenThere)
{
    // Copies are written side by side as the rows come: the one that fills its disk
    // midway fails and its temporary file goes, the others, before and after it, are whole.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 400, .height = 300, .quality = 95}));
    std::filesystem::create_directory(dir.file("small"));
    std::filesystem::create_directory(dir.file("roomy"));
    // Four outputs are requested: a.jpg at 200 and b.jpg at 100 in "roomy", and big.jpg at 1600
    // and small.jpg at 30 on the 16k tmpfs. Only the 1600 copy is expected to run out of space.
    const ProcessResult r = fixtures::runProgram(
        "/usr/bin/unshare",
        {"--mount", "--map-root-user", "/bin/sh", "-c",
         "mount -t tmpfs -o size=16k none \"$1\" 2>/dev/null || exit 77; "
         "exec \"$0\" 200 \"$2\" \"$3/a.jpg\" 1600 \"$1/big.jpg\" 100 \"$3/b.jpg\" 30 \"$1/small.jpg\"",
         fixtures::builtProgram("brunsk"), dir.file("small"), dir.file("in.jpg"), dir.file("roomy")});
    if (r.status == 77 || (r.status == 1 && r.out.empty()))
        GTEST_SKIP() << "no private mount here: " << r.err;
    // The second line fails for big.jpg. The small 30-pixel copy on the same tmpfs still fits and
    // succeeds.
    EXPECT_EQ(r.out,
              kBanner
                  + "Successfully resized in.jpg.\r\nFailed to resize in.jpg!\r\n"
                    "Successfully resized in.jpg.\r\nSuccessfully resized in.jpg.\r\n");
    EXPECT_EQ(r.err, why("plus de place sur le disque"));
    EXPECT_EQ(r.status, 1);
    // The small file system was private to the job; what reached it is gone with it.
    EXPECT_EQ(fixtures::folderEntries(dir.file("roomy")), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    // Each copy that survived in roomy must equal what a job of that size alone writes, so the
    // failed copy did not disturb its neighbours.
    for (const auto& [side, name] : {std::pair{"200", "a.jpg"}, std::pair{"100", "b.jpg"}}) {
        const ProcessResult single = brunsk({side, dir.file("in.jpg"), dir.file("single.jpg")});
        EXPECT_EQ(single.status, 0);
        EXPECT_TRUE(fixtures::readFile(dir.file("single.jpg")) == fixtures::readFile(dir.file("roomy/") + name))
            << name;
    }
}
