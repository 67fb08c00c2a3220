// libFuzzer target: one of brunsk's decoders (PNG, HEIF or AVIF, chosen when built) seen
// as brunsk sees it: a header weighed first, then every row, read from memory or from a
// file descriptor.
#include "photo/decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Large enough for every odd shape, small enough to keep executions fast.
constexpr std::int64_t kFuzzMaxPixels = std::int64_t(1) << 22;

std::unique_ptr<photo::Decoder> open(const photo::Source& source)
{
#if PHOTO_FUZZ_KIND == 0
    return photo::openPng(source);
#elif PHOTO_FUZZ_KIND == 1
    return photo::openHeif(source);
#else
    return photo::openAvif(source);
#endif
}

int photoFile()
{
    static const int fd = ::memfd_create("decoder-fuzz", MFD_CLOEXEC);
    return fd;
}

} // namespace

// The first byte picks the source (bit 0: memory).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    photo::Source source = photo::Source::memory(data + 1, size - 1);
    if (!(data[0] & 1)) {
        const int fd = photoFile();
        if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)
            || ::lseek(fd, 0, SEEK_SET) != 0)
            std::abort();
        source = photo::Source::descriptor(fd);
    }
    try {
        const std::unique_ptr<photo::Decoder> decoder = open(source);
        const photo::Header& header = decoder->header();
        if (header.width < 1 || header.height < 1)
            std::abort(); // a header without pixels must be refused, not given
        if (std::int64_t(header.width) * header.height > kFuzzMaxPixels)
            return 0; // refused by the job before any decoding
        if (header.orientation < 1 || header.orientation > 8
            || header.profile.bytes() > photo::kMaxProfileBytes + 65536)
            std::abort();
        decoder->start({});
        const std::uint8_t* const* rows = nullptr;
        std::int64_t seen = 0;
        volatile std::uint8_t sum = 0;
        for (int count; (count = decoder->readRows(rows)) > 0;) {
            for (int r = 0; r < count; ++r)
                for (std::int32_t x = 0; x < header.width * 3; ++x)
                    sum = std::uint8_t(sum + rows[r][x]); // every sample given is readable
            seen += count;
        }
        if (seen != header.height)
            std::abort();
    } catch (const std::exception&) {
        return 0; // a clean refusal is a correct answer
    }
    return 0;
}
