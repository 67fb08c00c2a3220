#include "jpeg_io.h"

#include "resample.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

namespace resizer {

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return. It jumps
// back to the one setjmp of the job below; that frame then turns the jump into a
// C++ exception once no libjpeg frame is left on the stack.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpOnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are silent. One is fatal: a scan that sends coefficient bits already sent
// never occurs in a sound file, and repeating such a scan is how a small file makes the
// decoder work for minutes. The warnings of truncated or slightly damaged photos
// (premature end, bad entropy codes, extraneous bytes, restart resync) are borne: the
// library fills in what is missing and the photo still gives a picture, at no extra cost.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_BOGUS_PROGRESSION)
        jumpOnError(cinfo);
}

void installErrorManager(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOnError;
    err.pub.emit_message = onMessage;
    err.message[0] = '\0';
}

// Reads a descriptor a buffer at a time; segments the decoder skips are seeked over, so
// a large marker costs no reading.
struct DescriptorSource {
    jpeg_source_mgr pub;
    int fd;
    bool started;
    JOCTET buffer[1 << 16];
};

void initSource(j_decompress_ptr) {}

boolean fillFromDescriptor(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<DescriptorSource*>(cinfo->src);
    ssize_t n;
    do
        n = ::read(src->fd, src->buffer, sizeof src->buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        ERREXIT(cinfo, JERR_FILE_READ);
    if (n == 0) {
        if (!src->started)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // As the library's own sources do: end the data with a fake end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->started = true;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<std::size_t>(n);
    return TRUE;
}

void skipInDescriptor(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<DescriptorSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (static_cast<std::size_t>(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
        return;
    }
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    if (::lseek(src->fd, count, SEEK_CUR) >= 0)
        return;
    while (count > 0) {
        fillFromDescriptor(cinfo);
        const long step = std::min(count, static_cast<long>(src->pub.bytes_in_buffer));
        src->pub.next_input_byte += step;
        src->pub.bytes_in_buffer -= static_cast<std::size_t>(step);
        count -= step;
    }
}

void termSource(j_decompress_ptr) {}

void useDescriptor(j_decompress_ptr cinfo, DescriptorSource& src, int fd)
{
    src.pub.init_source = initSource;
    src.pub.fill_input_buffer = fillFromDescriptor;
    src.pub.skip_input_data = skipInDescriptor;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = termSource;
    src.pub.next_input_byte = nullptr;
    src.pub.bytes_in_buffer = 0;
    src.fd = fd;
    src.started = false;
    cinfo->src = &src.pub;
}

struct ScanMonitor {
    jpeg_progress_mgr pub;
    int maxScans;
};

void countScans(j_common_ptr cinfo)
{
    auto* monitor = reinterpret_cast<ScanMonitor*>(cinfo->progress);
    const int scans = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scans > monitor->maxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "plus de %d passes (scans)", monitor->maxScans);
        std::longjmp(err->jump, 1);
    }
}

// Everything that must outlive a longjmp lives here, outside the guarded frame.
struct DecodeJob {
    JpegSource source;
    const HeaderCheck* check;
    const RowConsumer* consume;
    DecodeLimits limits;
    JpegHeader header;
    PixelBuffer band;
    PixelBuffer greyBand;
    std::vector<std::uint8_t> exif; // payload of the first APP1 "Exif" segment
    bool exifFound = false;
    bool headerRead = false;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ScanMonitor monitor;
    DescriptorSource descriptorSource;
};

int nextByte(j_decompress_ptr cinfo)
{
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo))
        ERREXIT(cinfo, JERR_CANT_SUSPEND);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// Keeps the payload of the first APP1 segment that is Exif data and skips every other
// one, so a file of many segments costs no memory.
boolean readApp1(j_decompress_ptr cinfo)
{
    auto* job = static_cast<DecodeJob*>(cinfo->client_data);
    const int high = nextByte(cinfo);
    long length = ((high << 8) | nextByte(cinfo)) - 2;
    if (length <= 0)
        return TRUE;
    if (!job->exifFound && !job->headerRead) {
        constexpr char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        std::size_t matched = 0;
        bool differs = false;
        while (!differs && matched < sizeof kExif && length > 0) {
            --length;
            differs = nextByte(cinfo) != static_cast<unsigned char>(kExif[matched]);
            matched += differs ? 0 : 1;
        }
        if (matched == sizeof kExif) {
            job->exifFound = true;
            job->exif.assign(kExif, kExif + sizeof kExif);
            for (; length > 0; --length)
                job->exif.push_back(static_cast<std::uint8_t>(nextByte(cinfo)));
        }
    }
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
}

std::int64_t roundUp(std::int64_t value, std::int64_t step)
{
    return (value + step - 1) / step * step;
}

// Returns false when libjpeg failed; a C++ exception thrown by the header check or by an
// allocation leaves through here after the library state is destroyed.
bool runDecode(DecodeJob& job)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    installErrorManager(job.err);
    cinfo.err = &job.err.pub;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    try {
        cinfo.client_data = &job;
        if (job.source.fd >= 0)
            useDescriptor(&cinfo, job.descriptorSource, job.source.fd);
        else
            jpeg_mem_src(&cinfo, job.source.data, static_cast<unsigned long>(job.source.size));
        jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, readApp1);
        jpeg_read_header(&cinfo, TRUE);
        job.headerRead = true;
        JpegHeader& h = job.header;
        h.width = static_cast<std::int32_t>(cinfo.image_width);
        h.height = static_cast<std::int32_t>(cinfo.image_height);
        h.components = cinfo.num_components;
        h.multipleScans = jpeg_has_multiple_scans(&cinfo) != 0;
        h.orientation = job.exif.empty() ? 1 : exifOrientation(job.exif.data(), job.exif.size());
        // The decoder's buffers follow from the frame header: whole-image coefficient
        // arrays for a multi-scan file, a few rows of blocks per component otherwise.
        h.coefficientBytes = 0;
        h.decoderRowBytes = std::int64_t(h.width) * 3 * 16 + (std::int64_t(1) << 20);
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& comp = cinfo.comp_info[c];
            const std::int64_t blocksWide = roundUp(comp.width_in_blocks, comp.h_samp_factor);
            const std::int64_t blocksHigh = roundUp(comp.height_in_blocks, comp.v_samp_factor);
            if (h.multipleScans)
                h.coefficientBytes += blocksWide * blocksHigh * DCTSIZE2 * std::int64_t(sizeof(JCOEF));
            h.decoderRowBytes += blocksWide * DCTSIZE * comp.v_samp_factor * DCTSIZE * 6;
        }
        if (*job.check)
            (*job.check)(h, job.limits);
        if (job.limits.decoderMemory > 0)
            cinfo.mem->max_memory_to_use = static_cast<long>(job.limits.decoderMemory);
        job.monitor.pub.progress_monitor = countScans;
        job.monitor.maxScans = job.limits.maxScans;
        cinfo.progress = &job.monitor.pub;

        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        cinfo.dct_method = JDCT_FLOAT;
        cinfo.do_fancy_upsampling = TRUE;
        cinfo.do_block_smoothing = TRUE;
        cinfo.buffered_image = FALSE;
        const bool grey = cinfo.num_components == 1;
        if (grey) {
            cinfo.out_color_space = JCS_GRAYSCALE;
            cinfo.quantize_colors = TRUE;
            cinfo.desired_number_of_colors = 236;
            cinfo.dither_mode = JDITHER_FS;
            cinfo.two_pass_quantize = FALSE;
        } else {
            cinfo.out_color_space = JCS_RGB;
        }

        // A band of rows per call: fewer calls, and the consumer works on several at once.
        const std::size_t rowBytes = std::size_t(h.width) * 3;
        job.band.resize(rowBytes * kRowsPerBand);
        if (grey)
            job.greyBand.resize(std::size_t(h.width) * kRowsPerBand);
        JSAMPROW decoded[kRowsPerBand];
        const std::uint8_t* rows[kRowsPerBand];
        for (int r = 0; r < kRowsPerBand; ++r) {
            rows[r] = job.band.data() + rowBytes * std::size_t(r);
            decoded[r] = grey ? job.greyBand.data() + std::size_t(h.width) * std::size_t(r)
                              : job.band.data() + rowBytes * std::size_t(r);
        }
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            int count = 0;
            while (count < kRowsPerBand && cinfo.output_scanline < cinfo.output_height)
                count += static_cast<int>(
                    jpeg_read_scanlines(&cinfo, decoded + count, static_cast<JDIMENSION>(kRowsPerBand - count)));
            if (grey) {
                // The quantiser yields colour-map indexes; the map holds the grey levels.
                const JSAMPLE* levels = cinfo.colormap[0];
                for (int r = 0; r < count; ++r) {
                    const std::uint8_t* index = decoded[r];
                    std::uint8_t* out = job.band.data() + rowBytes * std::size_t(r);
                    for (std::size_t x = 0; x < std::size_t(h.width); ++x)
                        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = levels[index[x]];
                }
            }
            (*job.consume)(rows, count);
        }
        // Every row is out; whatever follows the image data (up to the end marker, or
        // gigabytes of junk) cannot change a pixel, so it is not read.
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Writes to a descriptor a buffer at a time.
struct DescriptorDestination {
    jpeg_destination_mgr pub;
    int fd;
    JOCTET buffer[1 << 16];
};

void writeAll(j_compress_ptr cinfo, const JOCTET* data, std::size_t size)
{
    const int fd = reinterpret_cast<DescriptorDestination*>(cinfo->dest)->fd;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ERREXIT(cinfo, JERR_FILE_WRITE);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DescriptorDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

boolean emptyToDescriptor(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DescriptorDestination*>(cinfo->dest);
    writeAll(cinfo, dest->buffer, sizeof dest->buffer);
    initDestination(cinfo);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DescriptorDestination*>(cinfo->dest);
    writeAll(cinfo, dest->buffer, sizeof dest->buffer - dest->pub.free_in_buffer);
}

struct EncodeJob {
    const RgbImage* image;
    bool progressive;
    int fd = -1; // or into buffer
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    DescriptorDestination destination;
};

bool runEncode(EncodeJob& job)
{
    jpeg_compress_struct& cinfo = job.cinfo;
    installErrorManager(job.err);
    cinfo.err = &job.err.pub;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    if (job.fd >= 0) {
        job.destination.fd = job.fd;
        job.destination.pub.init_destination = initDestination;
        job.destination.pub.empty_output_buffer = emptyToDescriptor;
        job.destination.pub.term_destination = termDestination;
        cinfo.dest = &job.destination.pub;
    } else {
        jpeg_mem_dest(&cinfo, &job.buffer, &job.bufferSize);
    }
    cinfo.image_width = static_cast<JDIMENSION>(job.image->width);
    cinfo.image_height = static_cast<JDIMENSION>(job.image->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (job.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is not const; it only reads the rows.
        JSAMPROW row = const_cast<std::uint8_t*>(job.image->row(static_cast<std::int32_t>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

std::uint32_t readTiff(const std::uint8_t* p, bool bigEndian, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

} // namespace

int exifOrientation(const std::uint8_t* payload, std::size_t size)
{
    if (size < 6 || std::memcmp(payload, "Exif\0\0", 6) != 0)
        return 1;
    const std::uint8_t* tiff = payload + 6;
    const std::size_t length = size - 6;
    if (length < 8)
        return 1;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return 1;
    if (readTiff(tiff + 2, bigEndian, 2) != 42)
        return 1;
    const std::uint32_t ifd = readTiff(tiff + 4, bigEndian, 4);
    if (ifd > length || length - ifd < 2)
        return 1;
    const std::uint32_t entries = readTiff(tiff + ifd, bigEndian, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        if (at + 12 > length)
            return 1;
        const std::uint8_t* entry = tiff + at;
        if (readTiff(entry, bigEndian, 2) != 0x0112)
            continue;
        const std::uint32_t type = readTiff(entry + 2, bigEndian, 2);
        const std::uint32_t count = readTiff(entry + 4, bigEndian, 4);
        std::uint32_t value;
        if (type == 3 && count >= 1) // SHORT, held in the first two bytes of the value field
            value = readTiff(entry + 8, bigEndian, 2);
        else if (type == 4 && count >= 1) // LONG, from writers that chose it
            value = readTiff(entry + 8, bigEndian, 4);
        else
            return 1;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

void decodeJpegRows(const JpegSource& source, JpegHeader& header, const HeaderCheck& check,
                    const RowConsumer& consume, const DecodeLimits& limits)
{
    auto job = std::make_unique<DecodeJob>();
    job->source = source;
    job->check = &check;
    job->consume = &consume;
    job->limits = limits;
    if (!runDecode(*job))
        throw JpegError(job->err.message);
    header = job->header;
}

RgbImage decodeJpeg(const JpegSource& source, JpegHeader& header, const HeaderCheck& check)
{
    RgbImage image;
    std::int32_t y = 0;
    decodeJpegRows(source, header,
                   [&](const JpegHeader& h, DecodeLimits& limits) {
                       if (check)
                           check(h, limits);
                       image = RgbImage(h.width, h.height);
                   },
                   [&](const std::uint8_t* const* rows, int count) {
                       for (int r = 0; r < count; ++r, ++y)
                           std::memcpy(image.row(y), rows[r], image.rowBytes());
                   });
    return image;
}

std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, bool progressive)
{
    EncodeJob job;
    job.image = &image;
    job.progressive = progressive;
    const bool ok = runEncode(job);
    std::vector<std::uint8_t> bytes;
    if (ok) {
        try {
            bytes.assign(job.buffer, job.buffer + job.bufferSize);
        } catch (...) {
            std::free(job.buffer);
            throw;
        }
    }
    std::free(job.buffer);
    if (!ok)
        throw JpegError(job.err.message);
    return bytes;
}

void encodeJpegTo(int fd, const RgbImage& image, bool progressive)
{
    auto job = std::make_unique<EncodeJob>();
    job->image = &image;
    job->progressive = progressive;
    job->fd = fd;
    if (!runEncode(*job))
        throw JpegError(job->err.message);
}

} // namespace resizer
