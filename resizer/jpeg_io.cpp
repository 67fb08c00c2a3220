#include "resizer/jpeg_io.h"

#include "resizer/resample.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

namespace resizer {

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return. It jumps
// back to the one setjmp of the job below; that frame then turns the jump into a
// C++ exception once no libjpeg frame is left on the stack.
// The job's own refusals set `reason` before jumping; the library's errors leave it empty
// and are told by their message code.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char reason[160];
    bool ranDry; // the data ended early and the library was handed an end marker
};

[[noreturn]] void jumpOnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void refuse(j_common_ptr cinfo, const char* reason)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->reason, sizeof err->reason, "%s", reason);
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
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(cinfo->err)->ranDry = true;
    if (cinfo->err->msg_code == JWRN_BOGUS_PROGRESSION)
        refuse(cinfo,
               "image JPEG endommag\xC3\xA9"
               "e (passes r\xC3\xA9p\xC3\xA9t\xC3\xA9"
               "es)");
}

void installErrorManager(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOnError;
    err.pub.emit_message = onMessage;
    err.reason[0] = '\0';
    err.ranDry = false;
}

// Why a decode failed, in French, from the library's message code.
std::string decodeReason(const ErrorManager& err, int readError)
{
    if (err.reason[0] != '\0')
        return err.reason;
    switch (err.pub.msg_code) {
    case JERR_INPUT_EMPTY: return "la photo est un fichier vide";
    case JERR_NO_SOI: return "ce n'est pas une image JPEG";
    case JERR_FILE_READ: return inputReason(readError);
    case JERR_BAD_PRECISION:
        return "pr\xC3\xA9"
               "cision de "
            + std::to_string(err.pub.msg_parm.i[0]) + " bits non prise en charge (8 bits seulement)";
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_J_COLORSPACE:
    case JERR_COMPONENT_COUNT: return "espace de couleurs non pris en charge";
    case JERR_SOF_UNSUPPORTED:
    case JERR_ARITH_NOTIMPL:
    case JERR_CCIR601_NOTIMPL:
    case JERR_EMPTY_IMAGE: return "codage JPEG non pris en charge";
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: return "image trop grande";
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE: return "image trop grande pour la m\xC3\xA9moire permise";
    default:
        // Cut before its first scan, a file cannot give a picture.
        return err.ranDry ? "image JPEG incompl\xC3\xA8te : le fichier s'arr\xC3\xAAte avant l'image"
                          : "image JPEG endommag\xC3\xA9"
                            "e";
    }
}

// Reads a descriptor a buffer at a time; segments the decoder skips are seeked over, so
// a large marker costs no reading.
struct DescriptorSource {
    jpeg_source_mgr pub;
    int fd;
    bool started;
    int readError;
    JOCTET buffer[1 << 16];
};

void initSource(j_decompress_ptr)
{
}

boolean fillFromDescriptor(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<DescriptorSource*>(cinfo->src);
    ssize_t n;
    do
        n = ::read(src->fd, src->buffer, sizeof src->buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        src->readError = errno;
        ERREXIT(cinfo, JERR_FILE_READ);
    }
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

void termSource(j_decompress_ptr)
{
}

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
    src.readError = 0;
    cinfo->src = &src.pub;
}

struct ScanMonitor {
    jpeg_progress_mgr pub;
    int maxScans;
    std::int64_t maxBlocks; // 0: unbounded
    int lastScan;
    std::int64_t blocks;
};

// Called before each step of input; a new scan number means a scan header was just read,
// before any of its data is decoded.
void countScans(j_common_ptr common)
{
    auto* monitor = reinterpret_cast<ScanMonitor*>(common->progress);
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    const int scans = cinfo->input_scan_number;
    if (scans == monitor->lastScan)
        return;
    monitor->lastScan = scans;
    if (scans > monitor->maxScans) {
        char reason[sizeof ErrorManager::reason];
        std::snprintf(reason, sizeof reason, "trop de passes dans l'image progressive (plus de %d)", monitor->maxScans);
        refuse(common, reason);
    }
    for (int c = 0; c < cinfo->comps_in_scan; ++c) {
        const jpeg_component_info* comp = cinfo->cur_comp_info[c];
        monitor->blocks += std::int64_t(comp->width_in_blocks) * comp->height_in_blocks;
    }
    if (monitor->maxBlocks > 0 && monitor->blocks > monitor->maxBlocks)
        refuse(common, "fichier trop court pour le travail que ses passes demandent");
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
    std::vector<std::vector<std::uint8_t>> profileChunks; // as found, before any check
    std::int64_t profileBytes = 0;
    bool profileTooLarge = false;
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

// Reads the start of a segment's payload for as long as it matches `signature`, counting
// each byte read off `length`; true when the whole signature matched.
bool readSignature(j_decompress_ptr cinfo, const char* signature, std::size_t size, long& length)
{
    std::size_t matched = 0;
    bool differs = false;
    while (!differs && matched < size && length > 0) {
        --length;
        differs = nextByte(cinfo) != static_cast<unsigned char>(signature[matched]);
        matched += differs ? 0 : 1;
    }
    return matched == size;
}

// Appends the rest of the payload to `out`.
void appendPayload(j_decompress_ptr cinfo, long& length, std::vector<std::uint8_t>& out)
{
    out.reserve(out.size() + std::size_t(length));
    for (; length > 0; --length)
        out.push_back(static_cast<std::uint8_t>(nextByte(cinfo)));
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
        if (readSignature(cinfo, kExif, sizeof kExif, length)) {
            job->exifFound = true;
            job->exif.assign(kExif, kExif + sizeof kExif);
            appendPayload(cinfo, length, job->exif);
        }
    }
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
}

// Keeps the payloads of the APP2 "ICC_PROFILE" segments before the frame, up to
// kMaxProfileBytes in all, and skips every other APP2 segment.
boolean readApp2(j_decompress_ptr cinfo)
{
    auto* job = static_cast<DecodeJob*>(cinfo->client_data);
    const int high = nextByte(cinfo);
    long length = ((high << 8) | nextByte(cinfo)) - 2;
    if (length <= 0)
        return TRUE;
    if (!job->headerRead && !job->profileTooLarge) {
        constexpr char kIcc[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        if (readSignature(cinfo, kIcc, sizeof kIcc, length)) {
            job->profileBytes += std::int64_t(sizeof kIcc) + length;
            if (job->profileBytes > kMaxProfileBytes) {
                job->profileTooLarge = true;
                job->profileChunks.clear();
                job->profileChunks.shrink_to_fit();
            } else {
                std::vector<std::uint8_t>& chunk = job->profileChunks.emplace_back(kIcc, kIcc + sizeof kIcc);
                appendPayload(cinfo, length, chunk);
            }
        }
    }
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
}

// The chunks as one profile: each numbered 1 to N once, every chunk agreeing on N. Any
// other set (a chunk missing, repeated or out of range) is dropped whole, never written in
// part.
ColourProfile assembleProfile(std::vector<std::vector<std::uint8_t>> chunks)
{
    ColourProfile profile;
    if (chunks.empty())
        return profile;
    constexpr std::size_t kSequenceAt = 12;
    constexpr std::size_t kCountAt = 13;
    const std::size_t count = chunks.size();
    for (const auto& chunk : chunks)
        if (chunk.size() <= kCountAt || chunk[kCountAt] != count || chunk[kSequenceAt] < 1
            || chunk[kSequenceAt] > count)
            return profile;
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const auto& a, const auto& b) { return a[kSequenceAt] < b[kSequenceAt]; });
    for (std::size_t i = 0; i < count; ++i)
        if (chunks[i][kSequenceAt] != i + 1)
            return profile;
    profile.chunks = std::move(chunks);
    return profile;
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
        JpegHeader& h = job.header;
        if (job.source.fd >= 0) {
            useDescriptor(&cinfo, job.descriptorSource, job.source.fd);
            struct stat info {};
            h.inputBytes = ::fstat(job.source.fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
        } else {
            jpeg_mem_src(&cinfo, job.source.data, static_cast<unsigned long>(job.source.size));
            h.inputBytes = static_cast<std::int64_t>(job.source.size);
        }
        jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, readApp1);
        jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, readApp2);
        jpeg_read_header(&cinfo, TRUE);
        job.headerRead = true;
        // The library would fail on these later, with less to say.
        if (cinfo.jpeg_color_space == JCS_CMYK)
            refuse(reinterpret_cast<j_common_ptr>(&cinfo), "espace de couleurs CMJN (CMYK) non pris en charge");
        if (cinfo.jpeg_color_space == JCS_YCCK)
            refuse(reinterpret_cast<j_common_ptr>(&cinfo), "espace de couleurs YCCK non pris en charge");
        if (cinfo.num_components != 1 && cinfo.num_components != 3)
            refuse(reinterpret_cast<j_common_ptr>(&cinfo), "espace de couleurs non pris en charge");
        h.profile = assembleProfile(std::move(job.profileChunks));
        job.profileChunks = {};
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
        job.monitor.maxBlocks = job.limits.scanBlocks;
        job.monitor.lastScan = 0;
        job.monitor.blocks = 0;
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
    int writeError;
    JOCTET buffer[1 << 16];
};

void writeAll(j_compress_ptr cinfo, const JOCTET* data, std::size_t size)
{
    auto* dest = reinterpret_cast<DescriptorDestination*>(cinfo->dest);
    while (size > 0) {
        const ssize_t n = ::write(dest->fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            dest->writeError = n < 0 ? errno : ENOSPC;
            ERREXIT(cinfo, JERR_FILE_WRITE);
        }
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

} // namespace

namespace detail {
struct EncodeJob {
    const RgbImage* image;
    bool progressive;
    const ColourProfile* profile;
    int fd = -1; // or into buffer
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    DescriptorDestination destination;
};
} // namespace detail

namespace {

using detail::EncodeJob;

// Sets the compressor up and writes everything before the first row: the headers, then
// the profile's segments right after the JFIF one. Inside the caller's guarded frame.
void startEncode(EncodeJob& job, std::int32_t width, std::int32_t height)
{
    jpeg_compress_struct& cinfo = job.cinfo;
    jpeg_create_compress(&cinfo);
    if (job.fd >= 0) {
        job.destination.fd = job.fd;
        job.destination.writeError = 0;
        job.destination.pub.init_destination = initDestination;
        job.destination.pub.empty_output_buffer = emptyToDescriptor;
        job.destination.pub.term_destination = termDestination;
        cinfo.dest = &job.destination.pub;
    } else {
        jpeg_mem_dest(&cinfo, &job.buffer, &job.bufferSize);
    }
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (job.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (const auto& chunk : job.profile->chunks)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 2, chunk.data(), static_cast<unsigned>(chunk.size()));
}

bool runEncode(EncodeJob& job)
{
    jpeg_compress_struct& cinfo = job.cinfo;
    installErrorManager(job.err);
    cinfo.err = &job.err.pub;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    startEncode(job, job.image->width, job.image->height);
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

void decodeJpegRows(const JpegSource& source, JpegHeader& header, const HeaderCheck& check, const RowConsumer& consume,
                    const DecodeLimits& limits)
{
    auto job = std::make_unique<DecodeJob>();
    job->source = source;
    job->check = &check;
    job->consume = &consume;
    job->limits = limits;
    if (!runDecode(*job))
        throw JpegError(decodeReason(job->err, job->descriptorSource.readError));
    header = job->header;
}

RgbImage decodeJpeg(const JpegSource& source, JpegHeader& header, const HeaderCheck& check)
{
    RgbImage image;
    std::int32_t y = 0;
    decodeJpegRows(
        source, header,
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

namespace {

// Why an encode failed: the system's reason for a failed write, else the library's.
std::string encodeReason(const EncodeJob& job)
{
    if (job.err.pub.msg_code == JERR_FILE_WRITE && job.fd >= 0)
        return outputReason(job.destination.writeError);
    if (job.err.pub.msg_code == JERR_OUT_OF_MEMORY)
        return "m\xC3\xA9moire insuffisante";
    return "la copie ne peut pas \xC3\xAAtre encod\xC3\xA9"
           "e";
}

} // namespace

std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, bool progressive, const ColourProfile& profile)
{
    EncodeJob job;
    job.image = &image;
    job.progressive = progressive;
    job.profile = &profile;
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
        throw JpegError(encodeReason(job));
    return bytes;
}

void encodeJpegTo(int fd, const RgbImage& image, bool progressive, const ColourProfile& profile)
{
    auto job = std::make_unique<EncodeJob>();
    job->image = &image;
    job->progressive = progressive;
    job->profile = &profile;
    job->fd = fd;
    if (!runEncode(*job))
        throw JpegError(encodeReason(*job));
}

// Each step runs under its own guard: a jump lands in the frame of the step that failed,
// which is still on the stack.
JpegRowEncoder::JpegRowEncoder(int fd, std::int32_t width, std::int32_t height, const ColourProfile& profile)
    : job_(std::make_unique<EncodeJob>())
{
    EncodeJob& job = *job_;
    job.image = nullptr;
    job.progressive = false;
    job.profile = &profile;
    job.fd = fd;
    installErrorManager(job.err);
    job.cinfo.err = &job.err.pub;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_compress(&job.cinfo);
        const std::string reason = encodeReason(job);
        job_.reset();
        throw JpegError(reason);
    }
    startEncode(job, width, height);
    job.profile = nullptr; // written; the encoder no longer needs it
}

JpegRowEncoder::~JpegRowEncoder()
{
    if (job_)
        jpeg_destroy_compress(&job_->cinfo);
}

void JpegRowEncoder::writeRow(const std::uint8_t* row)
{
    EncodeJob& job = *job_;
    if (setjmp(job.err.jump))
        fail();
    // libjpeg's row type is not const; it only reads the rows.
    JSAMPROW rows[1] = {const_cast<std::uint8_t*>(row)};
    jpeg_write_scanlines(&job.cinfo, rows, 1);
}

void JpegRowEncoder::finish()
{
    EncodeJob& job = *job_;
    if (setjmp(job.err.jump))
        fail();
    jpeg_finish_compress(&job.cinfo);
    jpeg_destroy_compress(&job.cinfo);
    job_.reset();
}

void JpegRowEncoder::fail()
{
    jpeg_destroy_compress(&job_->cinfo);
    const std::string reason = encodeReason(*job_);
    job_.reset();
    throw JpegError(reason);
}

} // namespace resizer
