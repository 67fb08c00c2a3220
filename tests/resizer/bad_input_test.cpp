// Inputs and circumstances meant to cost brunsk time or memory, or to catch it out: each
// row checks the status, the console line, the time taken and the peak memory.
#include "jpeg_segments.h"
#include "resizer/resize_job.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include <cstdio>

#include <jpeglib.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using fixtures::TempDir;

namespace {

const std::string kBanner = "Quillot JPEG Resizer CMD 0.1\r\n";

// Under AddressSanitizer brunsk runs several times slower, and its resident memory holds
// the sanitizer's shadow and quarantine: time bounds stretch, memory bounds lapse.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

double withinSeconds(double seconds)
{
    return kSanitized ? seconds * 5 : seconds;
}

long withinKiB(long mebibytes)
{
    return kSanitized ? std::numeric_limits<long>::max() : mebibytes * 1024;
}

enum class Console { Pipe, ClosedPipe, Terminal };

struct Measured {
    int status = -1;
    int signal = 0;
    long peakKiB = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    std::string out;
    std::string err;
};

// Runs brunsk through the measuring program, its standard output a pipe, a pipe nobody
// reads, or a terminal.
Measured runBrunsk(const std::vector<std::string>& args, Console console = Console::Pipe, long termAfterMs = -1)
{
    TempDir reportDir;
    const std::string report = reportDir.file("report");
    std::vector<std::string> argvText = {fixtures::builtProgram("brunsk_run_measured"), report};
    if (termAfterMs >= 0) {
        argvText.push_back("--term-after");
        argvText.push_back(std::to_string(termAfterMs));
    }
    argvText.push_back(fixtures::builtProgram("brunsk"));
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int reader = -1, writer = -1;
    if (console == Console::Terminal) {
        if (::openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios raw{};
        ::tcgetattr(writer, &raw);
        ::cfmakeraw(&raw); // bytes as written, no CR added
        ::tcsetattr(writer, TCSANOW, &raw);
    } else {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("pipe failed");
        reader = ends[0];
        writer = ends[1];
        if (console == Console::ClosedPipe) {
            ::close(reader);
            reader = -1;
        }
    }
    int errorEnds[2];
    if (::pipe(errorEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(writer, 1);
        ::dup2(errorEnds[1], 2);
        if (reader >= 0)
            ::close(reader);
        ::close(writer);
        ::close(errorEnds[0]);
        ::close(errorEnds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(writer);
    ::close(errorEnds[1]);
    Measured m;
    if (reader >= 0) {
        for (;;) {
            char buffer[4096];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                m.out.append(buffer, std::size_t(n));
            else if (n == 0 || errno != EINTR)
                break; // a terminal reports EIO once its last writer is gone
        }
        ::close(reader);
    }
    // The error output holds a line or two, well within what a pipe buffers.
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(errorEnds[0], buffer, sizeof buffer);
        if (n > 0)
            m.err.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(errorEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the measuring program failed";
    std::ifstream in(report);
    long long ms = 0, cpuMs = 0;
    in >> m.status >> m.signal >> m.peakKiB >> ms >> cpuMs;
    m.seconds = double(ms) / 1000.0;
    m.cpuSeconds = double(cpuMs) / 1000.0;
    return m;
}

// A small progressive photo whose frame header claims 16000 x 16000, its data cut after
// the first three scans, then the third (chroma AC, cheap) repeated 300 times.
std::vector<std::uint8_t> scanBomb()
{
    const auto small = fixtures::makeJpeg({.width = 16, .height = 16, .progressive = true});
    auto segments = fixtures::jpegSegments(small);
    std::vector<std::uint8_t> bomb;
    int scans = 0;
    std::vector<std::uint8_t> third;
    for (const auto& s : segments) {
        if (s.marker == 0xDA && ++scans > 3)
            break;
        bomb.insert(bomb.end(), s.bytes.begin(), s.bytes.end());
        if (s.marker == 0xDA && scans == 3)
            third = s.bytes;
    }
    for (int i = 0; i < 300; ++i)
        bomb.insert(bomb.end(), third.begin(), third.end());
    bomb.push_back(0xFF);
    bomb.push_back(0xD9);
    fixtures::setFrameSize(bomb, 16000, 16000);
    return bomb;
}

// A photo's header alone, up to its first scan header, claiming another size and sampling.
std::vector<std::uint8_t> headerOnly(int width, int height, bool progressive, bool subsampled, bool grey = false)
{
    const auto small = fixtures::makeJpeg({.width = 16, .height = 16, .grey = grey, .progressive = progressive});
    std::vector<std::uint8_t> header;
    for (const auto& s : fixtures::jpegSegments(small)) {
        if (s.marker == 0xDA) {
            header.insert(header.end(), s.bytes.begin(), s.bytes.begin() + long(s.headerLength));
            break;
        }
        header.insert(header.end(), s.bytes.begin(), s.bytes.end());
    }
    fixtures::setFrameSize(header, width, height);
    if (!subsampled && !grey)
        fixtures::setLumaSampling(header, 1, 1);
    return header;
}

// A progressive 4:4:4 photo of 16384 x 16384 (2^28 pixels, within the pixel limit): its
// coefficients alone would take 1.5 GiB.
std::vector<std::uint8_t> hugeProgressiveHeader()
{
    return headerOnly(16384, 16384, true, false);
}

photo::Header readHeader(const std::vector<std::uint8_t>& bytes)
{
    return photo::openJpeg(photo::Source::memory(bytes.data(), bytes.size()))->header();
}

// A sound grey progressive photo of the given number of scans (64 or 65): the DC in one
// scan or two (successive approximation), then each AC coefficient in a scan of its own.
std::vector<std::uint8_t> greyOfScans(int scans, bool flat = false)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 64;
    cinfo.image_height = 48;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    std::vector<jpeg_scan_info> script;
    if (scans == 65) {
        script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 1});
        script.push_back({1, {0, 0, 0, 0}, 0, 0, 1, 0});
    } else {
        script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    }
    for (int k = 1; k < 64; ++k)
        script.push_back({1, {0, 0, 0, 0}, k, k, 0, 0});
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(64);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = flat ? 0x70 : std::uint8_t(x * 4 + cinfo.next_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// A plain grey progressive photo of the given size in 64 scans, as short as such a file
// can be: its DC scan sends one bit a block (the code for "no change"), and each of the 63
// AC scans ends at once, leaving its blocks at 0.
std::vector<std::uint8_t> plainGreyOfScans(int width, int height)
{
    std::vector<std::uint8_t> file;
    bool dcDone = false;
    for (const auto& s : fixtures::jpegSegments(greyOfScans(64, true))) {
        if (s.marker == 0xDA && !dcDone) {
            dcDone = true;
            file.insert(file.end(), s.bytes.begin(), s.bytes.begin() + long(s.headerLength));
            const std::size_t blocks = std::size_t((width + 7) / 8) * std::size_t((height + 7) / 8);
            file.insert(file.end(), (blocks + 7) / 8, 0x00);
            continue;
        }
        file.insert(file.end(), s.bytes.begin(), s.bytes.end());
    }
    fixtures::setFrameSize(file, width, height);
    return file;
}

// A plain colour photo as a camera's encoder would write it (standard tables, baseline,
// 4:2:0): the most pixels a real file gives for each of its bytes.
std::vector<std::uint8_t> plainColour(int width, int height)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(width) * 3, 0x70);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

void makeSparse(const std::string& path, const std::vector<std::uint8_t>& start, off_t size)
{
    fixtures::writeFile(path, start);
    if (::truncate(path.c_str(), size) != 0)
        throw std::runtime_error("truncate failed");
}

} // namespace

TEST(BrunskBadInput, BoundedTimeAndMemory)
{
    TempDir dir;
    const std::string tooShort = "fichier trop court pour la taille d'image annonc\xC3\xA9"
                                 "e";
    auto file = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fixtures::writeFile(dir.file(name), bytes);
        return dir.file(name);
    };
    struct Case {
        const char* name;
        std::function<std::string()> prepare; // returns the input path
        std::string reason;                   // empty: the photo resizes
        double maxSeconds;
        long maxPeakMiB;
        // clang-format off
    } cases[] = {
        // Claims 16000 x 16000 with a few hundred bytes: refused before its first scan.
        {"scan bomb", [&] { return file("bomb.jpg", scanBomb()); }, tooShort, 1.0, 64},
        {"huge progressive header", [&] { return file("huge.jpg", hugeProgressiveHeader()); },
         "image trop grande pour la m\xC3\xA9moire permise (1 Gio)", 1.0, 64},
        // A header alone, claiming 2^28 pixels: these once took seconds and, progressive,
        // 777 MiB, and succeeded.
        {"header alone, progressive 4:2:0, 16384 x 16384",
         [&] { return file("p420.jpg", headerOnly(16384, 16384, true, true)); }, tooShort, 1.0, 64},
        {"header alone, grey, 16384 x 16384",
         [&] { return file("grey.jpg", headerOnly(16384, 16384, false, false, true)); }, tooShort, 1.0, 64},
        {"header alone, grey progressive, 16384 x 16384",
         [&] { return file("greyp.jpg", headerOnly(16384, 16384, true, false, true)); }, tooShort, 1.0, 64},
        // Half a megabyte of DC data for 2^28 grey pixels, then 63 empty scans.
        {"64 scans over 16384 x 16384 from 0.5 MB",
         [&] { return file("plain64.jpg", plainGreyOfScans(16384, 16384)); }, tooShort, 1.0, 64},
        // Within the free allowance, 64 scans pass...
        {"64 scans over 2048 x 4096 from 17 KB",
         [&] { return file("plain8.jpg", plainGreyOfScans(2048, 4096)); }, "", 1.0, 64},
        // ...and beyond it, where the bytes do not pay for all of them, stop.
        {"64 scans over 4096 x 4096 from 33 KB",
         [&] { return file("plain16.jpg", plainGreyOfScans(4096, 4096)); },
         "fichier trop court pour le travail que ses passes demandent", 1.0, 64},
        // The most compressed a camera-like file gets: 37.7 megapixels in 0.6 MB resize.
        {"plain colour, 6144 x 6144", [&] { return file("plain.jpg", plainColour(6144, 6144)); }, "", 1.0, 64},
        // A 21-megapixel photo, past the free allowance, cut at half and at nine tenths:
        // the library fills in the rest.
        {"21 megapixels cut at 50%",
         [&] {
             const auto whole = fixtures::makeJpeg({.width = 5600, .height = 3800, .quality = 95});
             return file("half.jpg", {whole.begin(), whole.begin() + long(whole.size() / 2)});
         },
         "", 1.0, 64},
        {"21 megapixels cut at 90%",
         [&] {
             const auto whole = fixtures::makeJpeg({.width = 5600, .height = 3800, .progressive = true, .quality = 95});
             return file("most.jpg", {whole.begin(), whole.begin() + long(whole.size() * 9 / 10)});
         },
         "", 1.0, 200},
        {"3 GB of zeros",
         [&] {
             makeSparse(dir.file("zeros.jpg"), {}, off_t(3) << 30);
             return dir.file("zeros.jpg");
         },
         "ce n'est pas une image JPEG, PNG, HEIC ou AVIF", 1.0, 64},
        // What follows the image data is never read.
        {"photo then 3 GB of zeros",
         [&] {
             makeSparse(dir.file("padded.jpg"), fixtures::makeJpeg({.width = 320, .height = 240}), off_t(3) << 30);
             return dir.file("padded.jpg");
         },
         "", 1.0, 64},
        // Thousands of large segments before the frame are skipped, not kept.
        {"many large segments",
         [&] {
             auto photo = fixtures::makeJpeg({.width = 64, .height = 48});
             std::vector<std::uint8_t> segment(65535 + 2, 'x');
             segment[0] = 0xFF;
             segment[1] = 0xE1; // APP1, not Exif
             segment[2] = segment[3] = 0xFF;
             std::vector<std::uint8_t> bytes(photo.begin(), photo.begin() + 2);
             for (int i = 0; i < 2000; ++i)
                 bytes.insert(bytes.end(), segment.begin(), segment.end());
             bytes.insert(bytes.end(), photo.begin() + 2, photo.end());
             return file("segments.jpg", bytes);
         },
         "", 2.0, 64},
        // Sound progressive files: the scan cap is 64.
        {"64 scans", [&] { return file("scans64.jpg", greyOfScans(64)); }, "", 1.0, 64},
        {"65 scans", [&] { return file("scans65.jpg", greyOfScans(65)); },
         "trop de passes dans l'image progressive (plus de 64)", 1.0, 64},
        // A HEIF grid using one tile sixteen times, the tile declared 64 x 64 while its HEVC
        // parameters make it 2048 x 2048: libheif decoded all sixteen (seconds of work from
        // a few kilobytes) before anything could be refused.
        {"HEIC grid of 16 uses of a tile coded far larger than declared",
         [&] {
             const auto plain = [](int, int) { return std::vector<std::uint32_t>{200, 100, 50, 255}; };
             return file("tiles.heic", fixtures::makeHeifGrid({.tile = {.width = 2048, .height = 2048, .pixel = plain},
                                                               .rows = 4, .columns = 4, .tileWidth = 64, .tileHeight = 64}));
         },
         tooShort, 1.0, 64},
        // A phone's grid, tiles declared as coded, passes.
        {"HEIC grid of 2 x 3 tiles of 256 x 256",
         [&] {
             const auto plain = [](int x, int y) { return std::vector<std::uint32_t>{std::uint32_t(x % 256), std::uint32_t(y % 256), 50, 255}; };
             return file("grid.heic", fixtures::makeHeifGrid({.tile = {.width = 256, .height = 256, .pixel = plain},
                                                              .rows = 2, .columns = 3}));
         },
         "", 1.0, 64},
        {"FIFO",
         [&] {
             ::mkfifo(dir.file("fifo.jpg").c_str(), 0600);
             return dir.file("fifo.jpg");
         },
         "la photo n'est pas un fichier ordinaire (p\xC3\xA9riph\xC3\xA9rique, tube ou socket)", 1.0, 64},
        // A private node of the endless zero device: a read would never end.
        {"character device",
         [&] {
             if (::mknod(dir.file("zero.jpg").c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                 ::mkfifo(dir.file("zero.jpg").c_str(), 0600); // without the right to make devices
             return dir.file("zero.jpg");
         },
         "la photo n'est pas un fichier ordinaire (p\xC3\xA9riph\xC3\xA9rique, tube ou socket)", 1.0, 64},
        {"folder",
         [&] {
             std::filesystem::create_directory(dir.file("folder.jpg"));
             return dir.file("folder.jpg");
         },
         "la photo est un dossier, pas un fichier", 1.0, 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = c.prepare();
        std::filesystem::remove(dir.file("out.jpg"));
        const Measured m = runBrunsk({"120", input, dir.file("out.jpg")});
        const std::string name = resizer::displayName(input);
        const bool resizes = c.reason.empty();
        EXPECT_EQ(m.out,
                  kBanner
                      + (resizes ? "Successfully resized " + name + ".\r\n" : "Failed to resize " + name + "!\r\n"));
        EXPECT_EQ(m.err, resizes ? "" : "brunsk: " + c.reason + "\n");
        EXPECT_EQ(m.status, resizes ? 0 : 1);
        // The cost is the processor time: other work on a busy machine stretches the
        // wall clock, not this.
        EXPECT_LT(m.cpuSeconds, withinSeconds(c.maxSeconds));
        EXPECT_LT(m.peakKiB, withinKiB(c.maxPeakMiB));
        EXPECT_EQ(std::filesystem::exists(dir.file("out.jpg")), resizes);
        std::printf("%-50s %10zu bytes %6.3f s (%6.3f s of processor) %6ld KiB\n", c.name,
                    std::filesystem::is_regular_file(input) ? std::size_t(std::filesystem::file_size(input)) : 0,
                    m.seconds, m.cpuSeconds, m.peakKiB);
        // Only what this test made, in its own folder, is removed.
        ASSERT_EQ(input.rfind(dir.path() + "/", 0), 0u);
        std::filesystem::remove(input);
    }
}

TEST(BrunskBadInput, UnreadConsoleDoesNotChangeTheOutcome)
{
    // Nobody reads standard output: writing the lines fails (EPIPE), the job goes on.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 200, .height = 100}));
    const Measured ok = runBrunsk({"50", dir.file("in.jpg"), dir.file("out.jpg")}, Console::ClosedPipe);
    EXPECT_EQ(ok.signal, 0);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(fixtures::inspectJpeg(fixtures::readFile(dir.file("out.jpg"))).width, 50);
    const Measured failed = runBrunsk({"50", dir.file("missing.jpg"), dir.file("out2.jpg")}, Console::ClosedPipe);
    EXPECT_EQ(failed.signal, 0);
    EXPECT_EQ(failed.status, 1);
    EXPECT_LT(ok.seconds + failed.seconds, withinSeconds(2.0));
    EXPECT_LT(std::max(ok.peakKiB, failed.peakKiB), withinKiB(64));
}

TEST(BrunskBadInput, StoppedWhileWritingLeavesNoTemporaryFile)
{
    // A job long enough to stop at many points, most of them while the result is being
    // encoded and written: it dies by SIGTERM or finishes; no temporary file is left, and
    // the output is either absent or whole.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 800, .height = 600, .quality = 95}));
    const Measured whole = runBrunsk({"4000", dir.file("in.jpg"), dir.file("whole.jpg")});
    ASSERT_EQ(whole.status, 0);
    const auto expected = fixtures::readFile(dir.file("whole.jpg"));
    const long span = std::max(20L, long(whole.seconds * 1000));
    int stopped = 0;
    for (int step = 1; step <= 12; ++step) {
        const long after = span * step / 12;
        SCOPED_TRACE("SIGTERM after " + std::to_string(after) + " ms of " + std::to_string(span));
        std::filesystem::remove(dir.file("out.jpg"));
        const Measured m = runBrunsk({"4000", dir.file("in.jpg"), dir.file("out.jpg")}, Console::Pipe, after);
        if (m.signal == SIGTERM) {
            ++stopped;
        } else {
            EXPECT_EQ(m.status, 0);
        }
        // Stopped after the rename (while printing its line), the job has its output.
        if (m.signal != SIGTERM || std::filesystem::exists(dir.file("out.jpg"))) {
            EXPECT_EQ(fixtures::readFile(dir.file("out.jpg")), expected);
        }
        EXPECT_EQ(fixtures::folderEntries(dir.path()),
                  std::filesystem::exists(dir.file("out.jpg"))
                      ? (std::vector<std::string>{"in.jpg", "out.jpg", "whole.jpg"})
                      : (std::vector<std::string>{"in.jpg", "whole.jpg"}));
    }
    EXPECT_GT(stopped, 0);
}

TEST(BrunskBadInput, StoppedWhileWritingSeveralLeavesNoTemporaryFile)
{
    // Several copies are written at once, in two folders: whenever the job is stopped,
    // every temporary file goes, and each copy is absent or whole.
    TempDir dir;
    fixtures::writeFile(dir.file("in.jpg"), fixtures::makeJpeg({.width = 800, .height = 600, .quality = 95}));
    std::filesystem::create_directory(dir.file("one"));
    std::filesystem::create_directory(dir.file("two"));
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"3600", "one/big.jpg"}, {"2400", "two/mid.jpg"}, {"640", "one/small.jpg"}, {"240", "two/tiny.jpg"}};
    auto run = [&](const std::string& folder, long termAfterMs) {
        std::vector<std::string> args = {outputs[0].first, dir.file("in.jpg"), dir.file(folder + outputs[0].second)};
        for (std::size_t i = 1; i < outputs.size(); ++i) {
            args.push_back(outputs[i].first);
            args.push_back(dir.file(folder + outputs[i].second));
        }
        return runBrunsk(args, Console::Pipe, termAfterMs);
    };
    // clang-format on
    std::filesystem::create_directories(dir.file("whole/one"));
    std::filesystem::create_directories(dir.file("whole/two"));
    const Measured whole = run("whole/", -1);
    ASSERT_EQ(whole.status, 0);
    const long span = std::max(20L, long(whole.seconds * 1000));
    int stopped = 0;
    for (int step = 1; step <= 12; ++step) {
        const long after = span * step / 12;
        SCOPED_TRACE("SIGTERM after " + std::to_string(after) + " ms of " + std::to_string(span));
        for (const char* folder : {"one", "two"})
            for (const std::string& name : fixtures::folderEntries(dir.file(folder)))
                std::filesystem::remove(dir.file(std::string(folder) + "/" + name));
        const Measured m = run("", after);
        if (m.signal == SIGTERM) {
            ++stopped;
        } else {
            EXPECT_EQ(m.status, 0);
        }
        std::size_t present = 0;
        for (const auto& [side, name] : outputs) {
            if (!std::filesystem::exists(dir.file(name)))
                continue;
            ++present;
            EXPECT_EQ(fixtures::readFile(dir.file(name)), fixtures::readFile(dir.file("whole/" + name))) << name;
        }
        EXPECT_EQ(fixtures::folderEntries(dir.file("one")).size() + fixtures::folderEntries(dir.file("two")).size(),
                  present);
        if (m.signal != SIGTERM) {
            EXPECT_EQ(present, outputs.size());
        }
    }
    EXPECT_GT(stopped, 0);
}

TEST(BrunskBadInput, NamesReachATerminalEscaped)
{
    TempDir dir;
    // A name that would retitle the terminal, then turn its text red.
    const std::string name = "vue\x1b]0;pwned\x07 \x1b[31mrouge.jpg";
    fixtures::writeFile(dir.file(name), fixtures::makeJpeg({}));
    const Measured onTerminal = runBrunsk({"32", dir.file(name), dir.file("out.jpg")}, Console::Terminal);
    EXPECT_EQ(onTerminal.out, kBanner + "Successfully resized vue\\x1b]0;pwned\\x07 \\x1b[31mrouge.jpg.\r\n");
    EXPECT_EQ(onTerminal.status, 0);
    const Measured failed = runBrunsk({"32", dir.file("\x1b[2J.jpg"), dir.file("out.jpg")}, Console::Terminal);
    EXPECT_EQ(failed.out, kBanner + "Failed to resize \\x1b[2J.jpg!\r\n");
    // Elsewhere (varnook reads a pipe) the bytes pass unchanged.
    const Measured onPipe = runBrunsk({"32", dir.file(name), dir.file("out.jpg")}, Console::Pipe);
    EXPECT_EQ(onPipe.out, kBanner + "Successfully resized " + name + ".\r\n");
    EXPECT_LT(onTerminal.seconds + failed.seconds + onPipe.seconds, withinSeconds(3.0));
    EXPECT_LT(std::max({onTerminal.peakKiB, failed.peakKiB, onPipe.peakKiB}), withinKiB(64));
}

TEST(TerminalEscapes, ControlsAndBrokenUtf8Only)
{
    struct Case {
        std::string text, expected;
        // clang-format off
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7.jpg", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7.jpg"},
        {"a\x1b[31Mb", "a\\x1b[31Mb"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xC2\x9B" "31m", "c1 \\xc2\\x9b31m"},    // CSI as a UTF-8 C1 control
        {"raw \x9B" "31m", "raw \\x9b31m"},            // CSI as a lone byte
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},              // U+00A0 is printable
        {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"},     // not UTF-8
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(resizer::escapeForTerminal(c.text), c.expected) << c.expected;
}

TEST(BrunskBadInput, MemoryBudgetAdmitsEveryPhotoOfThePixelLimit)
{
    // The largest photos the pixel limit admits (2^28 pixels), with the job's estimate of
    // what each holds at once against the budget.
    constexpr std::int64_t MiB = 1 << 20;
    struct Case {
        const char* name;
        int width, height;
        bool progressive, subsampled;
        std::int32_t side;
        bool fits;
        // clang-format off
    } cases[] = {
        {"baseline 4:2:0 at 640", 16384, 16384, false, true, 640, true},
        {"baseline 4:4:4 at 640", 16384, 16384, false, false, 640, true},
        {"baseline 4:2:0 at its own size", 16384, 16384, false, true, 16384, true},
        {"baseline 4:2:0, wide, at its own size", 65500, 4098, false, true, 65500, true},
        {"progressive 4:2:0 at 640", 16384, 16384, true, true, 640, true},
        {"progressive 4:2:0, 100 MP, at its own size", 12000, 8000, true, true, 12000, true},
        {"progressive 4:4:4 at 640", 16384, 16384, true, false, 640, false},
        {"progressive 4:4:4, 150 MP, at 640", 15000, 10000, true, false, 640, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const photo::Header header = readHeader(headerOnly(c.width, c.height, c.progressive, c.subsampled));
        ASSERT_EQ(header.width, c.width);
        EXPECT_EQ(header.multipleScans, c.progressive);
        const std::int64_t bytes = resizer::jobMemory(header, {c.side});
        EXPECT_EQ(bytes <= resizer::kMemoryBudget, c.fits) << bytes / MiB << " MiB";
        // The estimate counts at least the samples and coefficients it must hold.
        EXPECT_GE(bytes, header.coefficientBytes);
    }
}
