#include "photo/decoder.h"

#include "photo/nclx_profile.h"
#include "photo/samples.h"
#include "photo/shared_library.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <avif/avif.h>

namespace photo {

namespace {

// libavif's functions, found when the first AVIF photo comes.
// clang-format off
#define PHOTO_AVIF_FUNCTIONS(X)         \
    X(avifDecoderCreate)                \
    X(avifDecoderDestroy)               \
    X(avifDecoderNextImage)             \
    X(avifDecoderParse)                 \
    X(avifDecoderSetIO)                 \
    X(avifDecoderSetIOMemory)           \
    X(avifImageYUVToRGB)                \
    X(avifColorPrimariesGetValues)      \
    X(avifRGBImageAllocatePixels)       \
    X(avifRGBImageFreePixels)           \
    X(avifRGBImageSetDefaults)
// clang-format on

struct AvifApi {
    PHOTO_AVIF_FUNCTIONS(PHOTO_DECLARE_FUNCTION)
    bool complete = true;
};

const AvifApi& avifApi()
{
    static const AvifApi loaded = [] {
        AvifApi api;
        void* library = openSharedLibrary("libavif.so.15");
        PHOTO_AVIF_FUNCTIONS(PHOTO_RESOLVE_FUNCTION)
        api.complete = api.complete && library != nullptr;
        return api;
    }();
    if (!loaded.complete)
        throw DecodeError("photo AVIF illisible ici : la biblioth\xC3\xA8que libavif (paquet libavif15) est absente");
    return loaded;
}

constexpr const char* kDamaged = "image AVIF endommag\xC3\xA9"
                                 "e";

// libavif asks for byte ranges; a descriptor is read there, never whole. A range stays
// valid until the next request (the reader is not persistent, so libavif copies what it
// keeps).
struct DescriptorIo {
    avifIO io{};
    int fd = -1;
    std::vector<std::uint8_t> buffer;
    int readError = 0;
};

avifResult readRange(avifIO* io, uint32_t readFlags, uint64_t offset, size_t size, avifROData* out)
{
    auto* source = reinterpret_cast<DescriptorIo*>(io);
    if (readFlags != 0)
        return AVIF_RESULT_IO_ERROR;
    if (offset > io->sizeHint)
        return AVIF_RESULT_IO_ERROR;
    size = static_cast<size_t>(std::min<uint64_t>(size, io->sizeHint - offset));
    source->buffer.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(source->fd, source->buffer.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            source->readError = errno;
            return AVIF_RESULT_IO_ERROR;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    out->data = source->buffer.data();
    out->size = done;
    return AVIF_RESULT_OK;
}

void keepIo(avifIO*)
{
    // Owned by the decoder object, not by libavif.
}

std::string reasonOf(avifResult result, const DescriptorIo& io)
{
    if (io.readError != 0)
        return readReason(io.readError);
    switch (result) {
    case AVIF_RESULT_OUT_OF_MEMORY: return "m\xC3\xA9moire insuffisante";
    case AVIF_RESULT_TRUNCATED_DATA:
        return "image AVIF incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant la fin de l'image";
    case AVIF_RESULT_NOT_IMPLEMENTED: return "variante AVIF non prise en charge";
    case AVIF_RESULT_NO_CODEC_AVAILABLE: return "codage AVIF non pris en charge";
    default: return kDamaged;
    }
}

// The Exif orientation that stands for the rotation (irot: quarter turns anticlockwise)
// then the mirror (imir: 0 exchanges top and bottom, 1 left and right) of the file.
int orientationOf(const avifImage& image)
{
    const int turns = (image.transformFlags & AVIF_TRANSFORM_IROT) ? image.irot.angle & 3 : 0;
    // clang-format off
    static constexpr int kPlain[4] = {1, 8, 3, 6};
    static constexpr int kTopBottom[4] = {4, 5, 2, 7};
    static constexpr int kLeftRight[4] = {2, 7, 4, 5};
    // clang-format on
    if (!(image.transformFlags & AVIF_TRANSFORM_IMIR))
        return kPlain[turns];
    return image.imir.mode == 0 ? kTopBottom[turns] : kLeftRight[turns];
}

struct DecoderFree {
    void operator()(avifDecoder* d) const { avifApi().avifDecoderDestroy(d); }
};

// AVIF photos: the first frame of a sequence, its rotation and mirror applied like an Exif
// orientation. The clean aperture (a crop some files declare) is not applied.
class AvifDecoder final : public Decoder {
public:
    explicit AvifDecoder(const Source& source) : decoder_(avifApi().avifDecoderCreate())
    {
        if (!decoder_)
            throw DecodeError("m\xC3\xA9moire insuffisante");
        avifDecoder* d = decoder_.get();
        // One process per photo: one thread. A picture above the pixel limit is refused
        // while the file is parsed.
        d->maxThreads = 1;
        d->imageSizeLimit = 1u << 28;
        d->ignoreExif = AVIF_TRUE;
        d->ignoreXMP = AVIF_TRUE;
        // As browsers do, files from encoders that miss a required box are read.
        d->strictFlags = AVIF_STRICT_DISABLED;
        if (source.fd >= 0) {
            struct stat status {};
            if (::fstat(source.fd, &status) != 0 || !S_ISREG(status.st_mode))
                throw DecodeError(readReason(errno ? errno : EINVAL));
            io_.fd = source.fd;
            io_.io.destroy = keepIo;
            io_.io.read = readRange;
            io_.io.sizeHint = static_cast<uint64_t>(status.st_size);
            io_.io.persistent = AVIF_FALSE;
            header_.inputBytes = status.st_size;
            avifApi().avifDecoderSetIO(d, &io_.io);
        } else {
            header_.inputBytes = static_cast<std::int64_t>(source.size);
            check(avifApi().avifDecoderSetIOMemory(d, source.data, source.size));
        }
        check(avifApi().avifDecoderParse(d));
        readHeader();
    }

    ~AvifDecoder() override { avifApi().avifRGBImageFreePixels(&rgb_); }

    const Header& header() const override { return header_; }

    void start(const DecodeLimits&) override
    {
        avifDecoder* d = decoder_.get();
        check(avifApi().avifDecoderNextImage(d));
        if (d->image->width != std::uint32_t(header_.width) || d->image->height != std::uint32_t(header_.height))
            throw DecodeError(kDamaged);
        avifApi().avifRGBImageSetDefaults(&rgb_, d->image);
        rgb_.format = format_.channels == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
        rgb_.depth = wide_ ? 16 : 8;
        rgb_.alphaPremultiplied = AVIF_FALSE;
        avifApi().avifRGBImageAllocatePixels(&rgb_);
        if (!rgb_.pixels)
            throw DecodeError("m\xC3\xA9moire insuffisante");
        check(avifApi().avifImageYUVToRGB(d->image, &rgb_));
        // The coded picture and the codec's state are no longer needed.
        decoder_.reset();
        band_.resize(std::size_t(header_.width) * 3 * kRowsPerRead);
    }

    int readRows(const std::uint8_t* const*& given) override
    {
        given = rows_;
        const std::uint8_t** rows = rows_;
        const int count = std::min<std::int32_t>(kRowsPerRead, header_.height - nextRow_);
        const bool plain = !wide_ && format_.channels == 3;
        for (int r = 0; r < count; ++r) {
            const std::uint8_t* row = rgb_.pixels + std::size_t(rgb_.rowBytes) * std::size_t(nextRow_ + r);
            std::uint8_t* out = band_.data() + std::size_t(header_.width) * 3 * std::size_t(r);
            if (plain) {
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
    void check(avifResult result) const
    {
        if (result != AVIF_RESULT_OK)
            throw DecodeError(reasonOf(result, io_));
    }

    void readHeader()
    {
        const avifImage& image = *decoder_->image;
        header_.width = static_cast<std::int32_t>(image.width);
        header_.height = static_cast<std::int32_t>(image.height);
        if (header_.width < 1 || header_.height < 1)
            throw DecodeError(kDamaged);
        header_.components = decoder_->alphaPresent ? 4 : 3;
        format_.channels = header_.components;
        wide_ = image.depth > 8;
        format_.maxValue = wide_ ? 65535 : 255;
        header_.orientation = orientationOf(image);
        if (image.icc.size > 0) {
            header_.profile = profileFromBytes(image.icc.data, image.icc.size);
        } else {
            float primaries[8] = {};
            avifApi().avifColorPrimariesGetValues(image.colorPrimaries, primaries);
            header_.profile = profileForColours(image.colorPrimaries, primaries, image.transferCharacteristics);
        }
        // The decoder keeps the whole picture: the codec's planes (up to 3 samples a pixel),
        // then interleaved R G B (A), each sample 1 or 2 bytes. It weighs on the memory
        // budget; the bytes of the file pay for it through the pixels they allow.
        const std::int64_t pixels = std::int64_t(header_.width) * header_.height;
        const std::int64_t sample = wide_ ? 2 : 1;
        header_.coefficientBytes = 0;
        header_.decoderRowBytes = pixels * sample * (3 + header_.components)
            + std::int64_t(header_.width) * 3 * kRowsPerRead + (std::int64_t(32) << 20);
    }

    DescriptorIo io_; // outlives the decoder, which holds it
    std::unique_ptr<avifDecoder, DecoderFree> decoder_;
    avifRGBImage rgb_{};
    Header header_;
    SampleFormat format_;
    bool wide_ = false;
    std::vector<std::uint8_t> band_;
    const std::uint8_t* rows_[kRowsPerRead] = {};
    std::int32_t nextRow_ = 0;
};

} // namespace

std::unique_ptr<Decoder> openAvif(const Source& source)
{
    return std::make_unique<AvifDecoder>(source);
}

} // namespace photo
