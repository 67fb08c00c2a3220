/*
 * Decodes the primary image of a HEIF file through libheif, which is loaded at run time, and hands
 * its pixels out as bands of 8-bit RGB rows. The constructor has libheif parse the boxes, either
 * from a descriptor through the pread-based reader callbacks or from memory in place, then takes
 * the primary handle and fills the header with size, alpha, colour profile and a memory estimate
 * built on heifCost. start must be called before readRows: it decodes the whole picture into one
 * interleaved image, and readRows then walks that image's plane, converting rows into band_ unless
 * they are already plain 8-bit RGB. Failures from libheif or from the reader become a DecodeError
 * carrying a French reason.
 */
#include "photo/decoder.h"

#include "photo/heif_layout.h"
#include "photo/nclx_profile.h"
#include "photo/samples.h"
#include "photo/shared_library.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <libheif/heif.h>

namespace photo {

namespace {

// libheif's functions, found when the first HEIF photo comes.
// clang-format off
#define PHOTO_HEIF_FUNCTIONS(X)                          \
    X(heif_context_alloc)                                \
    X(heif_context_free)                                 \
    X(heif_context_get_primary_image_handle)             \
    X(heif_context_read_from_memory_without_copy)        \
    X(heif_context_read_from_reader)                     \
    X(heif_context_set_max_decoding_threads)             \
    X(heif_context_set_maximum_image_size_limit)         \
    X(heif_decode_image)                                 \
    X(heif_decoding_options_alloc)                       \
    X(heif_decoding_options_free)                        \
    X(heif_image_get_bits_per_pixel_range)               \
    X(heif_image_get_height)                             \
    X(heif_image_get_plane_readonly)                     \
    X(heif_image_get_width)                              \
    X(heif_image_handle_get_color_profile_type)          \
    X(heif_image_handle_get_height)                      \
    X(heif_image_handle_get_luma_bits_per_pixel)         \
    X(heif_image_handle_get_nclx_color_profile)          \
    X(heif_nclx_color_profile_free)                      \
    X(heif_image_handle_get_raw_color_profile)           \
    X(heif_image_handle_get_raw_color_profile_size)      \
    X(heif_image_handle_get_width)                       \
    X(heif_image_handle_has_alpha_channel)               \
    X(heif_image_handle_is_premultiplied_alpha)          \
    X(heif_image_handle_release)                         \
    X(heif_image_release)
// clang-format on

struct HeifApi {
    // One pointer per listed function, declared by the macro; complete starts true and ends false
    // at least when the library itself cannot be opened.
    PHOTO_HEIF_FUNCTIONS(PHOTO_DECLARE_FUNCTION)
    bool complete = true;
};

const HeifApi& heifApi()
{
    // A function-local static is built once, on the first call; every later call reuses the same
    // table, including one that failed to load.
    static const HeifApi loaded = [] {
        HeifApi api;
        void* library = openSharedLibrary("libheif.so.1");
        PHOTO_HEIF_FUNCTIONS(PHOTO_RESOLVE_FUNCTION)
        api.complete = api.complete && library != nullptr;
        return api;
    }();
    // The check sits outside the initializer, so while the library is missing every call throws,
    // not just the first one.
    if (!loaded.complete)
        throw DecodeError("photo HEIF illisible ici : la biblioth\xC3\xA8que libheif (paquet libheif1) est absente");
    return loaded;
}

constexpr const char* kDamaged = "image HEIF endommag\xC3\xA9"
                                 "e";

// libheif asks for bytes at positions it chooses; a descriptor is read there, never whole.
struct DescriptorReader {
    // The descriptor is borrowed from the Source, and nothing here closes it.
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t position = 0;
    // Holds the errno of a failed pread, or 0 when a read met end of file; reasonOf looks at it
    // before libheif's own code, so a disk error is reported as one.
    int readError = 0;
};

std::int64_t position(void* userdata)
{
    return static_cast<DescriptorReader*>(userdata)->position;
}

// Fills the whole request or fails: pread may return fewer bytes than asked, so the loop continues
// from the advanced position until size reaches 0, and returns 1 to libheif on error or end of
// file.
int readAt(void* data, size_t size, void* userdata)
{
    auto* reader = static_cast<DescriptorReader*>(userdata);
    auto* to = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        // pread reads at an explicit offset, so the descriptor's own file offset is neither used
        // nor moved.
        const ssize_t n = ::pread(reader->fd, to, size, static_cast<off_t>(reader->position));
        // A read interrupted by a signal is retried rather than reported as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reader->readError = n < 0 ? errno : 0;
            return 1;
        }
        to += n;
        size -= static_cast<std::size_t>(n);
        reader->position += n;
    }
    return 0;
}

int seekTo(std::int64_t position, void* userdata)
{
    auto* reader = static_cast<DescriptorReader*>(userdata);
    // A seek to exactly the file size is accepted, since it is the end; anything before 0 or
    // beyond the end is refused.
    if (position < 0 || position > reader->size)
        return 1;
    reader->position = position;
    return 0;
}

heif_reader_grow_status growTo(std::int64_t target, void* userdata)
{
    // The whole file is already present, so the answer depends only on the size fstat gave: a
    // target of 100 in a 90-byte file is beyond the end.
    return target > static_cast<DescriptorReader*>(userdata)->size ? heif_reader_grow_status_size_beyond_eof
                                                                   : heif_reader_grow_status_size_reached;
}

// Version 1 of libheif's reader table with its five callbacks in order; the table is shared, and
// all per-file state lives in the reader_ passed as userdata.
constexpr heif_reader kReader = {1, position, readAt, seekTo, growTo};

// Why libheif failed, in French.
std::string reasonOf(const heif_error& error, const DescriptorReader& reader)
{
    // A recorded read error wins over libheif's code, because libheif only sees that a read
    // failed, not why.
    if (reader.readError != 0)
        return readReason(reader.readError);
    switch (error.code) {
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature: return "variante HEIF non prise en charge";
    case heif_error_Memory_allocation_error: return "m\xC3\xA9moire insuffisante";
    case heif_error_Decoder_plugin_error: return kDamaged;
    default: break;
    }
    // Subcodes are looked at only for codes the switch left unmatched.
    if (error.subcode == heif_suberror_Security_limit_exceeded)
        return "image trop grande";
    if (error.subcode == heif_suberror_End_of_data)
        return "image HEIF incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant la fin de l'image";
    if (error.subcode == heif_suberror_Unsupported_codec)
        return "codage HEIF non pris en charge";
    return kDamaged;
}

struct ContextFree {
    // These deleters call heifApi(), which no longer throws once a decoder exists, since
    // construction needed the library to load.
    void operator()(heif_context* c) const { heifApi().heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heifApi().heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heifApi().heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heifApi().heif_decoding_options_free(o); }
};

// HEIC and other HEIF photos: the primary image, with its transforms (rotation, mirror,
// crop) applied by libheif, so no Exif orientation is applied again: in these files the
// Exif tag repeats what the transforms say.
class HeifDecoder final : public Decoder {
public:
    // The context is taken in the initializer list, so a throw later in the body still frees it
    // through ContextFree.
    explicit HeifDecoder(const Source& source) : context_(heifApi().heif_context_alloc())
    {
        if (!context_)
            throw DecodeError("m\xC3\xA9moire insuffisante");
        // Sides beyond what a copy may have are refused while the file is parsed; brunsk is
        // one process per photo, so tiles are decoded on this thread.
        heifApi().heif_context_set_maximum_image_size_limit(context_.get(), 65536);
        heifApi().heif_context_set_max_decoding_threads(context_.get(), 0);
        // What libheif would decode, weighed from the boxes before it reads them.
        cost_ = heifCost(source);
        heif_error error;
        if (source.fd >= 0) {
            // Only regular files are read through a descriptor, because the reader's size and
            // end-of-file answers come from fstat's size.
            struct stat status {};
            if (::fstat(source.fd, &status) != 0 || !S_ISREG(status.st_mode))
                throw DecodeError(readReason(errno ? errno : EINVAL));
            reader_.fd = source.fd;
            reader_.size = status.st_size;
            header_.inputBytes = status.st_size;
            error = heifApi().heif_context_read_from_reader(context_.get(), &kReader, &reader_, nullptr);
        } else {
            header_.inputBytes = static_cast<std::int64_t>(source.size);
            error =
                heifApi().heif_context_read_from_memory_without_copy(context_.get(), source.data, source.size, nullptr);
        }
        check(error);
        heif_image_handle* handle = nullptr;
        check(heifApi().heif_context_get_primary_image_handle(context_.get(), &handle));
        handle_.reset(handle);
        // readHeader uses both handle_ and cost_, so it must come after both are set.
        readHeader();
    }

    const Header& header() const override { return header_; }

    void start(const DecodeLimits&) override
    {
        std::unique_ptr<heif_decoding_options, OptionsFree> options(heifApi().heif_decoding_options_alloc());
        if (!options)
            throw DecodeError("m\xC3\xA9moire insuffisante");
        // With transformations applied, the decoded pixels are already upright, which is why
        // readHeader reports orientation 1.
        options->ignore_transformations = 0;
        const bool alpha = format_.channels == 4;
        // For example, a 10-bit image with alpha decodes as RRGGBBAA little-endian, with two bytes
        // a sample, while an 8-bit image without alpha decodes as RGB, which readRows passes
        // through untouched.
        const heif_chroma chroma = wide_
            ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
            : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        heif_image* image = nullptr;
        check(heifApi().heif_decode_image(handle_.get(), &image, heif_colorspace_RGB, chroma, options.get()));
        image_.reset(image);
        // The transforms may crop: the decoded image has the last word on its size.
        const int width = heifApi().heif_image_get_width(image, heif_channel_interleaved);
        const int height = heifApi().heif_image_get_height(image, heif_channel_interleaved);
        // The header's size came from the handle and has already been given to the caller, so rows
        // of another size are refused.
        if (width != header_.width || height != header_.height)
            throw DecodeError(kDamaged);
        int stride = 0;
        pixels_ = heifApi().heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        if (!pixels_)
            throw DecodeError(kDamaged);
        stride_ = static_cast<std::size_t>(stride);
        // The sample range sets the scale for toRgb8: for 10 bits, (1 << 10) - 1 = 1023.
        if (wide_)
            format_.maxValue =
                (1u << heifApi().heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved)) - 1;
        // The band holds kRowsPerRead converted rows of width × 3 bytes; at 4000 pixels wide that
        // is 12000 bytes a row.
        band_.resize(std::size_t(header_.width) * 3 * kRowsPerRead);
    }

    // Gives at most kRowsPerRead rows from nextRow_ onward and returns how many; once every row is
    // out it returns 0, and the pointers stay valid only until the next call.
    int readRows(const std::uint8_t* const*& given) override
    {
        given = rows_;
        const std::uint8_t** rows = rows_;
        // With 3 rows left and a larger kRowsPerRead, count is 3.
        const int count = std::min<std::int32_t>(kRowsPerRead, header_.height - nextRow_);
        const bool plain = !wide_ && format_.channels == 3;
        for (int r = 0; r < count; ++r) {
            const std::uint8_t* row = pixels_ + stride_ * std::size_t(nextRow_ + r);
            std::uint8_t* out = band_.data() + std::size_t(header_.width) * 3 * std::size_t(r);
            if (plain) {
                // Plain 8-bit RGB rows point straight into libheif's plane, which lives as long as
                // image_.
                rows[r] = row;
                continue;
            }
            if (wide_)
                toRgb8(reinterpret_cast<const std::uint16_t*>(row), std::size_t(header_.width), format_, out);
            else
                toRgb8(row, std::size_t(header_.width), format_, out);
            rows[r] = out;
        }
        nextRow_ += count;
        return count;
    }

private:
    void check(const heif_error& error) const
    {
        if (error.code != heif_error_Ok)
            throw DecodeError(reasonOf(error, reader_));
    }

    // Reads from the handle what is known without decoding: size, alpha, bit depth and colour
    // profile, and sets the memory weights the caller checks before start.
    void readHeader()
    {
        heif_image_handle* handle = handle_.get();
        header_.width = heifApi().heif_image_handle_get_width(handle);
        header_.height = heifApi().heif_image_handle_get_height(handle);
        if (header_.width < 1 || header_.height < 1)
            throw DecodeError(kDamaged);
        const bool alpha = heifApi().heif_image_handle_has_alpha_channel(handle) != 0;
        header_.components = alpha ? 4 : 3;
        format_.channels = header_.components;
        format_.premultiplied = alpha && heifApi().heif_image_handle_is_premultiplied_alpha(handle) != 0;
        // Luma deeper than 8 bits selects the 16-bit layouts in start.
        wide_ = heifApi().heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
        header_.orientation = 1;
        // An embedded ICC profile, of either profile type, takes precedence over colour
        // description codes.
        if (heifApi().heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_prof
            || heifApi().heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_rICC) {
            std::vector<std::uint8_t> profile(heifApi().heif_image_handle_get_raw_color_profile_size(handle));
            if (!profile.empty()
                && heifApi().heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok)
                header_.profile = profileFromBytes(profile.data(), profile.size());
        }
        heif_color_profile_nclx* nclx = nullptr;
        // The nclx description is tried only when no ICC profile was found, or when one was found
        // but gave an empty profile.
        if (header_.profile.empty()
            && heifApi().heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
            // The primaries are passed as red, green, blue and white, each as an x then y pair.
            const float primaries[8] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                        nclx->color_primary_green_x, nclx->color_primary_green_y,
                                        nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                                        nclx->color_primary_white_x, nclx->color_primary_white_y};
            header_.profile = profileForColours(nclx->color_primaries, primaries, nclx->transfer_characteristics);
            heifApi().heif_nclx_color_profile_free(nclx);
        }
        // The decoder keeps the whole picture: the codec's planes (up to 3 samples a pixel),
        // then interleaved R G B (A), each sample 1 or 2 bytes. It weighs on the memory
        // budget; the bytes of the file pay for it through the pixels they allow.
        const std::int64_t pixels = std::int64_t(header_.width) * header_.height;
        const std::int64_t sample = wide_ ? 2 : 1;
        header_.coefficientBytes = 0;
        // Extra decoding is reported only when it exceeds the image's own pixels: a 4000 × 3000
        // picture has 12,000,000, while 48 tiles of 512 × 512 add up to 12,582,912, which is
        // reported.
        header_.decodedPixels = cost_.decodedPixels > pixels ? cost_.decodedPixels : 0;
        // The codec's picture being decoded (a tile, or the image), its planes up to 3 samples.
        const std::int64_t picture = std::min<std::int64_t>(cost_.largestPicture, std::int64_t(1) << 32);
        // For an 8-bit RGB image of 4000 × 3000, the first term is 12,000,000 × 1 × 6 = 72,000,000
        // bytes, then come the codec's planes, the band and a fixed 32 MiB.
        header_.decoderRowBytes = pixels * sample * (3 + header_.components) + picture * sample * 3
            + std::int64_t(header_.width) * 3 * kRowsPerRead + (std::int64_t(32) << 20);
    }

    // Members are destroyed in reverse order, so image_ and handle_ are released before context_
    // is freed.
    std::unique_ptr<heif_context, ContextFree> context_;
    std::unique_ptr<heif_image_handle, HandleFree> handle_;
    std::unique_ptr<heif_image, ImageFree> image_;
    // libheif keeps this member's address as userdata, so the decoder must stay in place; openHeif
    // keeps it on the heap.
    DescriptorReader reader_;
    HeifCost cost_;
    Header header_;
    SampleFormat format_;
    bool wide_ = false;
    const std::uint8_t* pixels_ = nullptr;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> band_;
    // The pointers readRows hands out, each into either the plane or band_.
    const std::uint8_t* rows_[kRowsPerRead] = {};
    std::int32_t nextRow_ = 0;
};

} // namespace

// The constructor throws DecodeError on any failure, so a decoder that comes back is already
// parsed and has its header.
std::unique_ptr<Decoder> openHeif(const Source& source)
{
    return std::make_unique<HeifDecoder>(source);
}

} // namespace photo
