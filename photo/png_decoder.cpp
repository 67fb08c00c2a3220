/*
 * Decodes a PNG into 8-bit R G B rows through a libpng loaded on first use. The constructor reads
 * every chunk before the image data. start() then allocates the row buffers and, for an interlaced
 * image, decodes all of it. After that, readRows() gives up to kRowsPerRead rows a call until it
 * returns 0. libpng reports errors by longjmp, so all state sits in one heap State that outlives
 * the jump, and each entry point arms its own setjmp; landing there frees libpng's structures,
 * drops the State and throws a DecodeError with the first reason recorded.
 */
#include "photo/decoder.h"

#include "photo/exif.h"
#include "photo/row_buffer.h"
#include "photo/samples.h"
#include "photo/shared_library.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <png.h>

namespace photo {

namespace {

// libpng's functions, found when the first PNG comes: linked, libpng and zlib would be
// loaded by every JPEG job too.
// clang-format off
#define PHOTO_PNG_FUNCTIONS(X)             \
    X(png_create_info_struct)              \
    X(png_create_read_struct)              \
    X(png_destroy_read_struct)             \
    X(png_get_bit_depth)                   \
    X(png_get_channels)                    \
    X(png_get_color_type)                  \
    X(png_get_eXIf_1)                      \
    X(png_get_error_ptr)                   \
    X(png_get_iCCP)                        \
    X(png_get_image_height)                \
    X(png_get_image_width)                 \
    X(png_get_io_ptr)                      \
    X(png_get_rowbytes)                    \
    X(png_get_valid)                       \
    X(png_read_image)                      \
    X(png_read_info)                       \
    X(png_read_row)                        \
    X(png_read_update_info)                \
    X(png_set_benign_errors)               \
    X(png_set_chunk_cache_max)             \
    X(png_set_chunk_malloc_max)            \
    X(png_set_expand_gray_1_2_4_to_8)      \
    X(png_set_gray_to_rgb)                 \
    X(png_set_interlace_handling)          \
    X(png_set_keep_unknown_chunks)         \
    X(png_set_longjmp_fn)                  \
    X(png_set_palette_to_rgb)              \
    X(png_set_read_fn)                     \
    X(png_set_swap)                        \
    X(png_set_tRNS_to_alpha)
// clang-format on

struct PngApi {
    // One pointer per listed function, typed from png.h; `complete` stays true only while every
    // lookup succeeds.
    PHOTO_PNG_FUNCTIONS(PHOTO_DECLARE_FUNCTION)
    bool complete = true;
};

const PngApi& pngApi()
{
    // Initialised once, on the first call, as a guarded static; a failed load is kept, so every
    // later call throws again without trying the library anew.
    static const PngApi loaded = [] {
        PngApi api;
        void* library = openSharedLibrary("libpng16.so.16");
        PHOTO_PNG_FUNCTIONS(PHOTO_RESOLVE_FUNCTION)
        api.complete = api.complete && library != nullptr;
        return api;
    }();
    if (!loaded.complete)
        throw DecodeError("photo PNG illisible ici : la biblioth\xC3\xA8que libpng (paquet libpng16-16) est absente");
    return loaded;
}

// What png_jmpbuf() gives, through the functions found.
std::jmp_buf& pngJumpBuffer(png_structp png)
{
    // Returns the jump buffer stored in libpng's read struct; longjmp from fail() and readInput
    // lands at whichever setjmp last armed it.
    return *pngApi().png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf));
}

constexpr const char* kDamaged = "image PNG endommag\xC3\xA9"
                                 "e";
// kCut when the data ends after the header was read, kCutBefore when it ends earlier; readInput
// and checkChunkLengths choose between them.
constexpr const char* kCut = "image PNG incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant la fin de l'image";
constexpr const char* kCutBefore = "image PNG incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant l'image";

// Everything that must outlive a longjmp lives here, outside the guarded frames.
struct State {
    Source source;
    Header header;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // The first failure's reason, kept by fail(); empty means none was recorded.
    char reason[160] = {};
    int readError = 0;
    bool started = false;    // a byte has been read
    bool headerRead = false; // the chunks before the image data
    // Input read ahead from a descriptor, or the caller's buffer.
    std::vector<std::uint8_t> input;
    // For a buffer source these offsets index source.data itself and inputEnd is its size, so
    // `input` stays empty.
    std::size_t inputAt = 0;
    std::size_t inputEnd = 0;
    // Rows as the library gives them, a band at a time or, interlaced, the whole image.
    RowBuffer raw;
    std::vector<png_bytep> rowPointers; // into raw, for an interlaced image
    // A row's bytes after the conversions set in readHeader, e.g. 800 for 100 pixels of 16-bit R G
    // B A.
    std::size_t rawRowBytes = 0;
    bool interlaced = false;
    bool wide = false; // 16 bits a sample
    SampleFormat format;
    RowBuffer band; // the band made 8-bit R G B
    // What readRows hands out: pointers into raw for plain 8-bit R G B rows, into band otherwise;
    // each call overwrites them and reuses both buffers.
    const std::uint8_t* rows[kRowsPerRead] = {};
    std::int32_t nextRow = 0;
};

// Keeps the first reason set, so a specific cause is not replaced by a later one.
[[noreturn]] void fail(png_structp png, const char* reason)
{
    auto* state = static_cast<State*>(pngApi().png_get_error_ptr(png));
    if (state->reason[0] == '\0')
        std::snprintf(state->reason, sizeof state->reason, "%s", reason);
    std::longjmp(pngJumpBuffer(png), 1);
}

// libpng's own message is dropped: with no reason recorded, the decoder reports the image as
// damaged.
[[noreturn]] void onError(png_structp png, png_const_charp)
{
    fail(png, kDamaged);
}

// Warnings (a bad checksum in an ancillary chunk, a chunk out of place) cost only the
// chunk: the library drops it.
void onWarning(png_structp, png_const_charp)
{
}

// libpng's read callback. A buffer source is copied from directly and ends at inputEnd. A
// descriptor is read on from its current offset, 64 KiB at a time, with EINTR retried. Running out
// picks the message by how far reading got: nothing yet, inside the header, or inside the image
// data.
void readInput(png_structp png, png_bytep to, png_size_t count)
{
    auto* state = static_cast<State*>(pngApi().png_get_io_ptr(png));
    while (count > 0) {
        if (state->inputAt == state->inputEnd) {
            if (state->source.fd < 0)
                fail(png, !state->started ? "la photo est un fichier vide" : state->headerRead ? kCut : kCutBefore);
            ssize_t n;
            do
                n = ::read(state->source.fd, state->input.data(), state->input.size());
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                state->readError = errno;
                // A read error overwrites any earlier reason and jumps directly, so it is reported
                // as the read failure, not as damage.
                std::snprintf(state->reason, sizeof state->reason, "%s", readReason(errno).c_str());
                std::longjmp(pngJumpBuffer(png), 1);
            }
            if (n == 0)
                fail(png, !state->started ? "la photo est un fichier vide" : state->headerRead ? kCut : kCutBefore);
            state->inputAt = 0;
            state->inputEnd = static_cast<std::size_t>(n);
        }
        // Copies what the buffer holds, up to the count; the loop refills for the rest.
        const std::size_t step = std::min(count, state->inputEnd - state->inputAt);
        const std::uint8_t* from = state->source.fd < 0 ? state->source.data + state->inputAt
                                                        : state->input.data() + state->inputAt;
        std::memcpy(to, from, step);
        state->inputAt += step;
        to += step;
        count -= step;
        state->started = true;
    }
}

// Chunks that change nothing in a copy: skipped unread, so that a file of many compressed
// texts costs neither memory nor work.
void ignoreChunks(png_structp png)
{
    // Twelve four-letter names, each with its own NUL: 12 × 5 plus the literal's final NUL is 61
    // bytes, and 61 / 5 = 12 names.
    static const png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0sPLT\0hIST\0pCAL\0sCAL\0sTER\0tIME\0oFFs\0pHYs\0bKGD\0";
    // With no list, this sets the default handling for every unknown chunk to never keep; the
    // second call adds the named ones.
    pngApi().png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    pngApi().png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
    // At most 128 ancillary chunks are kept, and no single chunk may need more than 8 MiB (8 << 20
    // bytes).
    pngApi().png_set_chunk_cache_max(png, 128);
    pngApi().png_set_chunk_malloc_max(png, std::size_t(8) << 20);
}

// libpng allocates a chunk's declared length before reading it (an eXIf chunk claiming
// 1.7 GB in a 165-byte file took it): the chunks before the image data are walked first,
// and one longer than what follows it in the file is refused.
void checkChunkLengths(const State& s)
{
    // -1 marks a descriptor that is not a regular file, whose size is unknown: nothing is checked.
    const std::int64_t size = s.header.inputBytes;
    if (size < 0)
        return;
    // Skips the 8-byte signature. Each chunk is 4 bytes of length, 4 of type, its data and 4 of
    // CRC, so an IHDR of length 13 at 8 puts the next chunk at 8 + 12 + 13 = 33.
    std::int64_t at = 8;
    for (int chunk = 0; chunk < 100000 && at + 8 <= size; ++chunk) {
        std::uint8_t head[8];
        if (s.source.fd >= 0) {
            ssize_t n;
            do
                n = ::pread(s.source.fd, head, sizeof head, static_cast<off_t>(at));
            while (n < 0 && errno == EINTR);
            // A short or failed pread ends the check without an error.
            if (n != static_cast<ssize_t>(sizeof head))
                return;
        } else {
            std::memcpy(head, s.source.data + at, sizeof head);
        }
        // A 32-bit length fits easily in the 64-bit sum, so at + 12 + length cannot overflow.
        const std::int64_t length = std::int64_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
        // Thrown rather than jumped: the constructor's catch frees libpng's structures.
        if (at + 12 + length > size)
            throw DecodeError(std::memcmp(head + 4, "IDAT", 4) == 0 ? kCut : kCutBefore);
        // From the image data on, lengths are left to libpng.
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0)
            return;
        at += 12 + length;
    }
}

// Reads the chunks before the image data and sets the conversions to R G B (A), 8 or 16
// bits. Inside the caller's guarded frame.
void readHeader(State& s)
{
    // Order matters. Chunk lengths are checked before libpng reads any. The read function and the
    // chunk filters are set before png_read_info, which reads through them.
    png_structp png = s.png;
    png_infop info = s.info;
    if (s.source.fd >= 0) {
        s.input.resize(std::size_t(1) << 16);
        struct stat status {};
        // Only a regular file gives a size for checkChunkLengths.
        s.header.inputBytes = ::fstat(s.source.fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
    } else {
        s.inputEnd = s.source.size;
        s.header.inputBytes = static_cast<std::int64_t>(s.source.size);
    }
    checkChunkLengths(s);
    pngApi().png_set_read_fn(png, &s, readInput);
    ignoreChunks(png);
    // Benign errors become warnings, which onWarning drops.
    pngApi().png_set_benign_errors(png, 1);
    pngApi().png_read_info(png, info);
    s.headerRead = true;

    const int colourType = pngApi().png_get_color_type(png, info);
    const int depth = pngApi().png_get_bit_depth(png, info);
    // Every colour type ends as R G B or R G B A: 8-bit grey with alpha becomes 4 channels, a
    // palette with tRNS 4, plain grey 3.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        pngApi().png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        pngApi().png_set_expand_gray_1_2_4_to_8(png);
    if (pngApi().png_get_valid(png, info, PNG_INFO_tRNS))
        pngApi().png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        pngApi().png_set_gray_to_rgb(png);
    if (depth == 16)
        pngApi().png_set_swap(png); // the machine's own order: little-endian
    // Returns the number of passes: 7 for Adam7, 1 otherwise.
    s.interlaced = pngApi().png_set_interlace_handling(png) > 1;
    pngApi().png_read_update_info(png, info);

    Header& h = s.header;
    h.width = static_cast<std::int32_t>(pngApi().png_get_image_width(png, info));
    h.height = static_cast<std::int32_t>(pngApi().png_get_image_height(png, info));
    h.components = pngApi().png_get_channels(png, info);
    s.wide = pngApi().png_get_bit_depth(png, info) == 16;
    s.format.channels = h.components;
    s.format.maxValue = s.wide ? 65535 : 255;
    // fail() jumps back to the constructor's setjmp, which turns this into a DecodeError.
    if (h.components != 3 && h.components != 4)
        fail(png, "espace de couleurs non pris en charge");
    s.rawRowBytes = pngApi().png_get_rowbytes(png, info);

    png_bytep exif = nullptr;
    png_uint_32 exifBytes = 0;
    // Orientation comes from an eXIf chunk and the profile from iCCP; without those chunks this
    // code leaves both fields alone.
    if (pngApi().png_get_eXIf_1(png, info, &exifBytes, &exif) != 0 && exif)
        h.orientation = tiffOrientation(exif, exifBytes);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    if (pngApi().png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes) != 0 && profile)
        h.profile = profileFromBytes(profile, profileBytes);

    // An interlaced image is whole only after its last pass.
    h.coefficientBytes = s.interlaced ? std::int64_t(s.rawRowBytes) * h.height : 0;
    // Working memory: kRowsPerRead + 2 raw rows, a band of 8-bit R G B rows, and 1 MiB more.
    h.decoderRowBytes = std::int64_t(s.rawRowBytes) * (kRowsPerRead + 2) + std::int64_t(h.width) * 3 * kRowsPerRead
        + (std::int64_t(1) << 20);
}

void startDecode(State& s)
{
    // raw holds one band, reused by each readBand, or the whole image when interlaced; band always
    // holds kRowsPerRead R G B rows.
    const std::size_t rows = s.interlaced ? std::size_t(s.header.height) : std::size_t(kRowsPerRead);
    s.raw = RowBuffer(s.rawRowBytes * rows);
    s.band = RowBuffer(std::size_t(s.header.width) * 3 * kRowsPerRead);
    if (s.interlaced) {
        // In the state, not on this frame: a damaged pass jumps over it.
        s.rowPointers.resize(rows);
        for (std::size_t y = 0; y < rows; ++y)
            s.rowPointers[y] = s.raw.data() + s.rawRowBytes * y;
        // Decodes every pass now; readBand then only converts rows out of raw.
        pngApi().png_read_image(s.png, s.rowPointers.data());
    }
}

// Returns how many rows it filled: fewer on the last band, and 0 once every row has been given.
int readBand(State& s, const std::uint8_t* rows[kRowsPerRead])
{
    const int count = std::min<std::int32_t>(kRowsPerRead, s.header.height - s.nextRow);
    const bool plain = !s.wide && s.format.channels == 3;
    const std::size_t rgbBytes = std::size_t(s.header.width) * 3;
    for (int r = 0; r < count; ++r) {
        // Interlaced rows are found by their row in the image, the others by their slot in the
        // band.
        std::uint8_t* raw = s.interlaced ? s.raw.data() + s.rawRowBytes * std::size_t(s.nextRow + r)
                                         : s.raw.data() + s.rawRowBytes * std::size_t(r);
        if (!s.interlaced)
            pngApi().png_read_row(s.png, raw, nullptr);
        std::uint8_t* out = s.band.data() + rgbBytes * std::size_t(r);
        // 8-bit R G B needs no conversion and is handed out in place. Reading 16-bit rows as
        // uint16_t gives the right values because readHeader swapped them to the machine's order.
        if (plain)
            rows[r] = raw;
        else if (s.wide)
            toRgb8(reinterpret_cast<const std::uint16_t*>(raw), std::size_t(s.header.width), s.format, out);
        else
            toRgb8(raw, std::size_t(s.header.width), s.format, out);
        if (!plain)
            rows[r] = out;
    }
    s.nextRow += count;
    return count;
}

// A jump buffer is valid only while the frame that armed it is live, so each public call arms
// setjmp again before it reaches libpng.
class PngDecoder final : public Decoder {
public:
    explicit PngDecoder(const Source& source) : s_(std::make_unique<State>())
    {
        State& s = *s_;
        s.source = source;
        // The State is the error pointer that fail() reads back; it becomes the read callback's
        // pointer in readHeader.
        s.png = pngApi().png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, onError, onWarning);
        if (!s.png)
            throw DecodeError("m\xC3\xA9moire insuffisante");
        s.info = pngApi().png_create_info_struct(s.png);
        if (!s.info) {
            pngApi().png_destroy_read_struct(&s.png, nullptr, nullptr);
            throw DecodeError("m\xC3\xA9moire insuffisante");
        }
        // Armed before readHeader, so a libpng error lands here and fail() throws.
        if (setjmp(pngJumpBuffer(s.png)))
            fail();
        try {
            readHeader(s);
        } catch (...) {
            pngApi().png_destroy_read_struct(&s.png, &s.info, nullptr);
            throw;
        }
    }

    // s_ is null after fail(), which has already destroyed the structures.
    ~PngDecoder() override
    {
        if (s_)
            pngApi().png_destroy_read_struct(&s_->png, &s_->info, nullptr);
    }

    const Header& header() const override { return s_->header; }

    // The limits are not used by this decoder.
    void start(const DecodeLimits&) override
    {
        if (setjmp(pngJumpBuffer(s_->png)))
            fail();
        startDecode(*s_);
    }

    int readRows(const std::uint8_t* const*& rows) override
    {
        if (setjmp(pngJumpBuffer(s_->png)))
            fail();
        rows = s_->rows;
        return readBand(*s_, s_->rows);
    }

private:
    [[noreturn]] void fail()
    {
        pngApi().png_destroy_read_struct(&s_->png, &s_->info, nullptr);
        // The reason lives in the State, so it is copied out before the State is freed.
        const std::string reason = s_->reason[0] != '\0' ? s_->reason : kDamaged;
        // Reset so that the destructor does not destroy libpng's structures a second time.
        s_.reset();
        throw DecodeError(reason);
    }

    std::unique_ptr<State> s_;
};

} // namespace

std::unique_ptr<Decoder> openPng(const Source& source)
{
    return std::make_unique<PngDecoder>(source);
}

} // namespace photo
