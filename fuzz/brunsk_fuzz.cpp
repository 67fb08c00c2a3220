// libFuzzer target: the whole brunsk job (bytes in, resize at two sides, bytes out), read
// as brunsk reads a photo, from a file descriptor, or from memory.
#include "resizer/jpeg_io.h"
#include "resizer/resize_job.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Small targets, among them the degenerate ones (1 pixel, rounding to 0).
constexpr std::int32_t kSides[] = {1, 2, 3, 7, 17, 32, 64, 120};

// Large enough for every odd shape, small enough to keep executions fast.
constexpr std::int64_t kFuzzMaxPixels = std::int64_t(1) << 22;

// Tight bounds on the work per input byte, so that small inputs reach the refusals too.
constexpr resizer::DataBounds kTightBounds = {.freePixels = 1 << 12,
                                              .pixelsPerByte = 64,
                                              .freeMemory = 1 << 16,
                                              .memoryPerByte = 64,
                                              .freeScanBlocks = 1 << 8,
                                              .scanBlocksPerByte = 8};

// The first byte picks the sides (bits 0-2 and 4-6), the source (bit 3: memory) and the
// bounds on work per byte (bit 7: tight).
int photoFile()
{
    static const int fd = ::memfd_create("brunsk-fuzz", MFD_CLOEXEC);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<std::int32_t> sides = {kSides[data[0] % 8], kSides[(data[0] >> 4) % 8]};
    photo::Source source = photo::Source::memory(data + 1, size - 1);
    if (!(data[0] & 8)) {
        const int fd = photoFile();
        if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)
            || ::lseek(fd, 0, SEEK_SET) != 0)
            std::abort();
        source = photo::Source::descriptor(fd);
    }
    photo::Header header;
    std::vector<resizer::Resized> results;
    try {
        resizer::ResizeLimits limits{.maxPixels = kFuzzMaxPixels};
        if (data[0] & 0x80)
            limits.data = kTightBounds;
        results = resizer::resizeToImages(source, sides, header, limits);
    } catch (const std::exception&) {
        return 0; // a clean refusal is a correct answer
    }
    for (const resizer::Resized& r : results) {
        if (!r.made)
            continue;
        // What brunsk writes must itself be a JPEG of the promised size, carrying the
        // profile it read, chunk for chunk.
        if (header.profile.bytes() > photo::kMaxProfileBytes + std::int64_t(header.profile.chunks.size()) * 14)
            std::abort();
        const std::vector<std::uint8_t> out = resizer::encodeJpeg(r.image, header.multipleScans, header.profile);
        photo::Header written;
        resizer::decodeJpeg(out.data(), out.size(), written);
        if (written.width != r.side && written.height != r.side)
            std::abort();
        if (written.profile.chunks != header.profile.chunks)
            std::abort();
    }
    return 0;
}
