#include "resizer/resize_job.h"

#include "resizer/extended.h"
#include "resizer/failure.h"
#include "resizer/jpeg_io.h"
#include "resizer/orientation.h"
#include "resizer/output_file.h"
#include "resizer/resample.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace resizer {

using detail::extended;

TargetSize targetSize(std::int32_t width, std::int32_t height, std::int32_t size)
{
    if (width > height)
        return {size, detail::roundHalfEven(extended(height) * (extended(size) / width))};
    return {detail::roundHalfEven(extended(width) * (extended(size) / height)), size};
}

std::optional<std::int32_t> parseSizeArgument(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > std::int64_t(1) << 31)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string displayName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string escapeForTerminal(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence (no overlong form, no surrogate, at most U+10FFFF).
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
        bool valid = length != 0 && c <= 0xF4 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        static const std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            escape(c);
            ++i;
        } else if (code <= 0x9F) { // C1 controls
            for (std::size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(text[i + k]));
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

namespace {

constexpr const char* kTooLarge = "image trop grande (plus de 268 millions de pixels)";
constexpr const char* kTooShort = "fichier trop court pour la taille d'image annonc\xC3\xA9"
                                  "e";

bool fitsIn(std::int64_t width, std::int64_t height, std::int64_t maxPixels)
{
    return width <= maxPixels && height <= maxPixels && width * height <= maxPixels;
}

std::int64_t roundUp(std::int64_t value, std::int64_t step)
{
    return (value + step - 1) / step * step;
}

// A job worked out from the header: the upright shape, each side's target and resampler,
// and what it all costs.
struct JobPlan {
    int orientation = 1;
    std::int32_t uprightWidth = 0;
    std::int32_t uprightHeight = 0;
    std::vector<Resized> results; // images sized, not yet allocated
    std::vector<std::unique_ptr<Resampler>> resamplers;
    std::int64_t bytes = 0;
};

// Fills plan.results (which must not move afterwards: the resamplers point into it).
// `streamed`: each result goes to its encoder row by row as it is made, never held whole;
// `progressive`: the copies are encoded from whole-image coefficient arrays.
void planJob(const photo::Header& h, const std::vector<std::int32_t>& sides, std::int64_t maxPixels, bool streamed,
             bool progressive, JobPlan& plan)
{
    if (!fitsIn(h.width, h.height, maxPixels))
        throw Failure(kTooLarge);
    plan.orientation = h.orientation;
    const bool swapped = swapsSides(h.orientation);
    plan.uprightWidth = swapped ? h.height : h.width;
    plan.uprightHeight = swapped ? h.width : h.height;
    plan.results.assign(sides.size(), Resized{});
    plan.resamplers.resize(sides.size());

    const std::int64_t width = h.width;
    const std::int64_t uprightRow = std::int64_t(plan.uprightWidth) * 3;
    std::int64_t decoding = h.coefficientBytes + h.decoderRowBytes + width * 3 * kRowsPerBand + width * kRowsPerBand;
    if (h.orientation == 2)
        decoding += width * 3 * kRowsPerBand;
    if (!streamsRows(h.orientation))
        decoding += width * h.height * 3 + uprightRow * kRowsPerBand;
    std::int64_t results = 0;
    std::int64_t encoder = 0;
    std::int64_t encoders = 0; // all at once, when streamed
    bool any = false;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        Resized& r = plan.results[i];
        r.side = sides[i];
        try {
            TargetSize target = targetSize(plan.uprightWidth, plan.uprightHeight, sides[i]);
            if (sides[i] < 1)
                throw Failure("la taille demand\xC3\xA9"
                              "e ne laisse aucun pixel");
            // A very long, thin photo keeps at least one pixel across.
            target.width = std::max<std::int64_t>(target.width, 1);
            target.height = std::max<std::int64_t>(target.height, 1);
            // JPEG cannot hold a side above 65500 pixels.
            if (target.width > 65500 || target.height > 65500)
                throw Failure("la taille demand\xC3\xA9"
                              "e d\xC3\xA9"
                              "passe ce que JPEG permet");
            if (!fitsIn(target.width, plan.uprightHeight, maxPixels) || !fitsIn(target.width, target.height, maxPixels))
                throw Failure(kTooLarge);
            r.image.width = static_cast<std::int32_t>(target.width);
            r.image.height = static_cast<std::int32_t>(target.height);
            const ResampleFilter& lanczos3 = filterAt(FilterIndex::Lanczos3);
            plan.resamplers[i] = std::make_unique<Resampler>(plan.uprightWidth, plan.uprightHeight, r.image,
                                                             lanczos3.filter, lanczos3.support);
            const std::int64_t pixels = streamed ? 0 : target.width * target.height * 3;
            decoding += plan.resamplers[i]->memoryBytes() + pixels;
            results += pixels;
            // A progressive result is encoded from whole-image coefficient arrays (4:2:0:
            // 3 bytes a pixel); a sequential one a row of blocks at a time, with its buffer
            // of output bytes.
            const std::int64_t thisEncoder = progressive
                ? roundUp(target.width, 16) * roundUp(target.height, 16) * 3
                : roundUp(target.width, 16) * 16 * 3 * 2 + (std::int64_t(1) << 20) + (std::int64_t(64) << 10);
            encoder = std::max(encoder, thisEncoder);
            encoders += thisEncoder;
            r.made = true;
            any = true;
        } catch (const DivisionByZeroError&) {
            // One pixel across from more than one: the filter has no scale to work with.
            r.error = "la taille demand\xC3\xA9"
                      "e est trop petite pour les proportions de l'image";
            r.image = RgbImage();
        } catch (const std::exception& e) {
            r.error = reasonOf(e);
            r.image = RgbImage();
        }
    }
    if (!any)
        throw Failure(plan.results.front().error);
    if (streamed) {
        // Every encoder runs beside the decoder; the profile, held by the header, goes
        // straight from it into each file.
        plan.bytes = decoding + encoders + h.profile.bytes();
        return;
    }
    // The profile is held by the header and copied into each result's encoder.
    plan.bytes = std::max(decoding, results + encoder) + 2 * h.profile.bytes();
}

// The free allowance plus what the input's bytes pay for, without overflow.
std::int64_t allowance(std::int64_t free, std::int64_t perByte, std::int64_t bytes)
{
    if (bytes > (std::numeric_limits<std::int64_t>::max() - free) / std::max<std::int64_t>(perByte, 1))
        return std::numeric_limits<std::int64_t>::max();
    return free + perByte * bytes;
}

// Refuses a photo whose claimed size costs far more than its bytes could describe, and
// returns the scan work those bytes allow (0 when the size of the input is unknown).
std::int64_t checkDataBounds(const photo::Header& h, const DataBounds& bounds)
{
    if (h.inputBytes < 0)
        return 0;
    const std::int64_t pixels = std::max(std::int64_t(h.width) * h.height, h.decodedPixels);
    std::int64_t wholeImage = h.coefficientBytes;
    if (!streamsRows(h.orientation))
        wholeImage += std::int64_t(h.width) * h.height * 3;
    if (pixels > allowance(bounds.freePixels, bounds.pixelsPerByte, h.inputBytes)
        || wholeImage > allowance(bounds.freeMemory, bounds.memoryPerByte, h.inputBytes))
        throw Failure(kTooShort);
    return allowance(bounds.freeScanBlocks, bounds.scanBlocksPerByte, h.inputBytes);
}

// Decoders give at most a band of rows at a time.
static_assert(photo::kRowsPerRead <= kRowsPerBand);

std::unique_ptr<photo::Decoder> openDecoder(const photo::Source& source)
{
    return photo::openPhoto(source);
}

bool progressiveCopies(const photo::Header& header, CopyScans scans)
{
    return scans == CopyScans::likePhoto && header.multipleScans;
}

} // namespace

std::int64_t jobMemory(const photo::Header& header, const std::vector<std::int32_t>& sides, std::int64_t maxPixels)
{
    JobPlan plan;
    const bool progressive = header.multipleScans;
    planJob(header, sides, maxPixels, !progressive, progressive, plan);
    return plan.bytes;
}

namespace {

// Opens where result `index` (its sides set, its pixels not allocated) goes row by row,
// and returns what takes the rows; throws Failure when that output cannot be begun.
using OpenStream = std::function<Resampler::RowSink(std::size_t index, const RgbImage& sized, const photo::Header&)>;
// Whether result `index`'s stream has failed since it was opened: its rows are no longer
// wanted.
using StreamFailed = std::function<bool(std::size_t index)>;

// resizeToImages, with a single-scan photo's results streamed when `open` is given.
std::vector<Resized> resizeRows(const photo::Source& source, const std::vector<std::int32_t>& sides,
                                photo::Header& header, const ResizeLimits& limits, CopyScans scans,
                                const OpenStream* open, const StreamFailed* failed)
{
    const std::unique_ptr<photo::Decoder> decoder = openDecoder(source);
    header = decoder->header();
    const photo::Header& h = header;
    JobPlan plan;
    RgbImage stored;
    PixelBuffer band;
    std::uint8_t* bandRows[kRowsPerBand];
    std::int32_t storedRows = 0;

    std::vector<Resampler*> active;
    const bool progressive = progressiveCopies(h, scans);
    const bool streamed = open && !progressive;
    auto pushAll = [&](const std::uint8_t* const* rows, int count) {
        Resampler::pushRowsToAll(active, rows, count);
        if (!streamed)
            return;
        // An output that failed (a full disk) is let go; the others go on.
        for (std::size_t i = 0; i < plan.resamplers.size(); ++i)
            if (plan.resamplers[i] && (*failed)(i)) {
                active.erase(std::find(active.begin(), active.end(), plan.resamplers[i].get()));
                plan.resamplers[i].reset();
            }
    };

    // The header weighed before any pixel is decoded.
    planJob(h, sides, limits.maxPixels, streamed, progressive, plan);
    if (plan.bytes > limits.memoryBudget)
        throw Failure("image trop grande pour la m\xC3\xA9moire permise (1 Gio)");
    photo::DecodeLimits decodeLimits;
    decodeLimits.scanBlocks = checkDataBounds(h, limits.data);
    decodeLimits.maxScans = limits.maxScans;
    // The library may take what the header says it needs, with room for its small pools.
    decodeLimits.decoderMemory = h.coefficientBytes + h.decoderRowBytes + (std::int64_t(16) << 20);
    for (std::size_t i = 0; i < plan.results.size(); ++i) {
        Resized& r = plan.results[i];
        if (!r.made)
            continue;
        if (!streamed) {
            r.image.pixels.resize(std::size_t(r.image.width) * std::size_t(r.image.height) * 3);
            continue;
        }
        try {
            plan.resamplers[i]->sendRowsTo((*open)(i, r.image, h));
        } catch (const std::exception& e) {
            r.made = false;
            r.error = reasonOf(e);
            plan.resamplers[i].reset();
        }
    }
    for (const auto& resampler : plan.resamplers)
        if (resampler)
            active.push_back(resampler.get());
    if (!streamsRows(h.orientation)) {
        // Turning the photo needs all of it: the stored image is held whole.
        stored = RgbImage(h.width, h.height);
        band.resize(std::size_t(plan.uprightWidth) * 3 * kRowsPerBand);
    } else if (h.orientation == 2) {
        band.resize(std::size_t(h.width) * 3 * kRowsPerBand);
    }
    for (int r = 0; r < kRowsPerBand; ++r)
        bandRows[r] = band.data() + band.size() / kRowsPerBand * std::size_t(r);

    decoder->start(decodeLimits);
    const std::uint8_t* const* rows = nullptr;
    for (int count; (count = decoder->readRows(rows)) > 0;) {
        if (plan.orientation == 2) {
            for (int r = 0; r < count; ++r)
                mirrorRow(rows[r], plan.uprightWidth, bandRows[r]);
            pushAll(bandRows, count);
        } else if (!streamsRows(plan.orientation)) {
            for (int r = 0; r < count; ++r, ++storedRows)
                std::copy_n(rows[r], stored.rowBytes(), stored.row(storedRows));
        } else {
            pushAll(rows, count);
        }
    }
    if (!streamsRows(plan.orientation)) {
        for (std::int32_t y = 0; y < plan.uprightHeight; y += kRowsPerBand) {
            const int count = static_cast<int>(std::min<std::int32_t>(kRowsPerBand, plan.uprightHeight - y));
            uprightRows(stored, plan.orientation, y, count, bandRows);
            pushAll(bandRows, count);
        }
        stored = RgbImage();
    }
    for (const auto& resampler : plan.resamplers)
        if (resampler)
            resampler->finish();
    return std::move(plan.results);
}

} // namespace

std::vector<Resized> resizeToImages(const photo::Source& source, const std::vector<std::int32_t>& sides,
                                    photo::Header& header, const ResizeLimits& limits)
{
    return resizeRows(source, sides, header, limits, CopyScans::likePhoto, nullptr, nullptr);
}

std::vector<std::uint8_t> resizeJpeg(const std::uint8_t* data, std::size_t size, std::int32_t targetSide,
                                     std::int64_t maxPixels)
{
    photo::Header header;
    ResizeLimits limits;
    limits.maxPixels = maxPixels;
    std::vector<Resized> results = resizeToImages(photo::Source::memory(data, size), {targetSide}, header, limits);
    if (!results.front().made)
        throw Failure(results.front().error);
    return encodeJpeg(results.front().image, header.multipleScans, header.profile);
}

int openInput(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO or a device must not wait for a writer or a carrier.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Failure(inputReason(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw Failure(inputReason(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Failure(S_ISDIR(info.st_mode) ? "la photo est un dossier, pas un fichier"
                                            : "la photo n'est pas un fichier ordinaire (p\xC3\xA9riph\xC3\xA9rique, "
                                              "tube ou socket)");
    }
    return fd;
}

std::vector<OutputOutcome> resizeJpegFile(const std::string& input,
                                          const std::vector<std::pair<std::int32_t, std::string>>& outputs,
                                          CopyScans scans, const CopyStyle& style)
{
    // The Exif kept is the photo's own, known once its header is read.
    CopyStyle jobStyle = style;
    std::vector<std::int32_t> sides;
    for (const auto& output : outputs)
        sides.push_back(output.first);
    photo::Header header;
    std::vector<Resized> results;
    // A single-scan copy is encoded as its rows are made, into its temporary file, so a
    // job holds no whole result. Input and output may be one file: the old file stays
    // readable through the input's descriptor until the copy replaces its name.
    struct Stream {
        std::unique_ptr<OutputFile> file;
        std::unique_ptr<JpegRowEncoder> encoder;
        std::string error; // why it failed once begun
        void fail(const std::exception& e)
        {
            error = reasonOf(e);
            encoder.reset();
            file.reset(); // the temporary file goes at once
        }
    };
    std::vector<Stream> streams(outputs.size());
    const OpenStream open = [&](std::size_t i, const RgbImage& sized, const photo::Header& h) -> Resampler::RowSink {
        Stream& stream = streams[i];
        try {
            stream.file = std::make_unique<OutputFile>(outputs[i].second);
            if (jobStyle.keepFacts)
                jobStyle.exif = h.facts;
            stream.encoder =
                std::make_unique<JpegRowEncoder>(stream.file->fd(), sized.width, sized.height, h.profile, jobStyle);
        } catch (...) {
            stream.encoder.reset();
            stream.file.reset();
            throw;
        }
        return [&stream](const std::uint8_t* row) {
            if (!stream.encoder)
                return;
            try {
                stream.encoder->writeRow(row);
            } catch (const std::exception& e) {
                stream.fail(e);
            }
        };
    };
    const StreamFailed failed = [&](std::size_t i) { return !streams[i].error.empty(); };
    {
        const int fd = openInput(input);
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        results = resizeRows(photo::Source::descriptor(fd), sides, header, {}, scans, &open, &failed);
    }
    // A multi-scan copy is encoded whole once the input is closed.
    std::vector<OutputOutcome> outcomes;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        OutputOutcome outcome{results[i].made, results[i].error};
        Stream& stream = streams[i];
        if (!stream.error.empty()) {
            outcome = {false, stream.error};
        } else if (outcome.written && stream.file) {
            try {
                stream.encoder->finish();
                stream.file->commit();
            } catch (const std::exception& e) {
                outcome = {false, reasonOf(e)};
            }
            stream.encoder.reset();
            stream.file.reset();
        } else if (outcome.written) {
            try {
                OutputFile out(outputs[i].second);
                if (jobStyle.keepFacts)
                    jobStyle.exif = header.facts;
                encodeJpegTo(out.fd(), results[i].image, progressiveCopies(header, scans), header.profile, jobStyle);
                out.commit();
            } catch (const std::exception& e) {
                outcome = {false, reasonOf(e)};
            }
        }
        results[i].image = RgbImage(); // each result is let go once written
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

void resizeJpegFile(std::int32_t size, const std::string& input, const std::string& output)
{
    const OutputOutcome outcome = resizeJpegFile(input, {{size, output}}).front();
    if (!outcome.written)
        throw Failure(outcome.reason);
}

} // namespace resizer
