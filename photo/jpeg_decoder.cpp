#include "photo/decoder.h"

#include "photo/exif.h"
#include "photo/row_buffer.h"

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

#include <jerror.h>
#include <jpeglib.h>

namespace photo {

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return. It jumps
// back to the setjmp of the decoder's step under way; that frame then turns the jump into
// a C++ exception once no libjpeg frame is left on the stack.
// The decoder's own refusals set `reason` before jumping; the library's errors leave it
// empty and are told by their message code.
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
    case JERR_FILE_READ: return readReason(readError);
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

// Everything that must outlive a longjmp lives here, outside the guarded frames. Made
// value-initialised, so the library's structure is zero until created.
struct State {
    Source source;
    Header header;
    RowBuffer band;
    RowBuffer greyBand;
    bool grey = false;
    JSAMPROW decoded[kRowsPerRead];         // where the library writes a band
    const std::uint8_t* rows[kRowsPerRead]; // the band's R G B rows
    std::vector<std::uint8_t> exif;         // payload of the first APP1 "Exif" segment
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

// Keeps the payload of the first APP1 segment that is Exif data, wherever it stands before
// the first scan, and skips every other one, so a file of many segments costs no memory.
boolean readApp1(j_decompress_ptr cinfo)
{
    auto* state = static_cast<State*>(cinfo->client_data);
    const int high = nextByte(cinfo);
    long length = ((high << 8) | nextByte(cinfo)) - 2;
    if (length <= 0)
        return TRUE;
    if (!state->exifFound && !state->headerRead) {
        if (readSignature(cinfo, kExifSignature.data(), kExifSignature.size(), length)) {
            state->exifFound = true;
            state->exif.assign(kExifSignature.begin(), kExifSignature.end());
            appendPayload(cinfo, length, state->exif);
        }
    }
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
}

// Keeps the payloads of the APP2 "ICC_PROFILE" segments before the first scan, up to
// kMaxProfileBytes in all, and skips every other APP2 segment.
boolean readApp2(j_decompress_ptr cinfo)
{
    auto* state = static_cast<State*>(cinfo->client_data);
    const int high = nextByte(cinfo);
    long length = ((high << 8) | nextByte(cinfo)) - 2;
    if (length <= 0)
        return TRUE;
    if (!state->headerRead && !state->profileTooLarge) {
        if (readSignature(cinfo, kIccSignature, sizeof kIccSignature, length)) {
            // Only the profile's own bytes count: not the signature, sequence number and count.
            state->profileBytes += std::max<long>(length - 2, 0);
            if (state->profileBytes > kMaxProfileBytes) {
                state->profileTooLarge = true;
                state->profileChunks.clear();
                state->profileChunks.shrink_to_fit();
            } else {
                std::vector<std::uint8_t>& chunk =
                    state->profileChunks.emplace_back(kIccSignature, kIccSignature + sizeof kIccSignature);
                appendPayload(cinfo, length, chunk);
            }
        }
    }
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
}

std::int64_t roundUp(std::int64_t value, std::int64_t step)
{
    return (value + step - 1) / step * step;
}

// Reads up to the first scan and fills the header. Inside the caller's guarded frame.
void readHeader(State& s)
{
    jpeg_decompress_struct& cinfo = s.cinfo;
    cinfo.client_data = &s;
    Header& h = s.header;
    if (s.source.fd >= 0) {
        useDescriptor(&cinfo, s.descriptorSource, s.source.fd);
        struct stat info {};
        h.inputBytes = ::fstat(s.source.fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
    } else {
        jpeg_mem_src(&cinfo, s.source.data, static_cast<unsigned long>(s.source.size));
        h.inputBytes = static_cast<std::int64_t>(s.source.size);
    }
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, readApp1);
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, readApp2);
    jpeg_read_header(&cinfo, TRUE);
    s.headerRead = true;
    // The library would fail on these later, with less to say.
    if (cinfo.jpeg_color_space == JCS_CMYK)
        refuse(reinterpret_cast<j_common_ptr>(&cinfo), "espace de couleurs CMJN (CMYK) non pris en charge");
    if (cinfo.jpeg_color_space == JCS_YCCK)
        refuse(reinterpret_cast<j_common_ptr>(&cinfo), "espace de couleurs YCCK non pris en charge");
    if (cinfo.num_components != 1 && cinfo.num_components != 3)
        refuse(reinterpret_cast<j_common_ptr>(&cinfo), "espace de couleurs non pris en charge");
    h.profile = assembleProfile(std::move(s.profileChunks));
    s.profileChunks = {};
    h.width = static_cast<std::int32_t>(cinfo.image_width);
    h.height = static_cast<std::int32_t>(cinfo.image_height);
    h.components = cinfo.num_components;
    h.multipleScans = jpeg_has_multiple_scans(&cinfo) != 0;
    h.orientation = s.exif.empty() ? 1 : exifOrientation(s.exif.data(), s.exif.size());
    if (!s.exif.empty())
        h.facts = trimmedExif(s.exif.data(), s.exif.size());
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
}

// Sets the decode up and starts it. Inside the caller's guarded frame.
void startDecode(State& s, const DecodeLimits& limits)
{
    jpeg_decompress_struct& cinfo = s.cinfo;
    if (limits.decoderMemory > 0)
        cinfo.mem->max_memory_to_use = static_cast<long>(limits.decoderMemory);
    s.monitor.pub.progress_monitor = countScans;
    s.monitor.maxScans = limits.maxScans;
    s.monitor.maxBlocks = limits.scanBlocks;
    s.monitor.lastScan = 0;
    s.monitor.blocks = 0;
    cinfo.progress = &s.monitor.pub;

    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.buffered_image = FALSE;
    s.grey = cinfo.num_components == 1;
    if (s.grey) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 236;
        cinfo.dither_mode = JDITHER_FS;
        cinfo.two_pass_quantize = FALSE;
    } else {
        cinfo.out_color_space = JCS_RGB;
    }
    // A band of rows per call: fewer calls, and the consumer works on several at once.
    s.band = RowBuffer(std::size_t(s.header.width) * 3 * kRowsPerRead);
    if (s.grey)
        s.greyBand = RowBuffer(std::size_t(s.header.width) * kRowsPerRead);
    const std::size_t width = std::size_t(s.header.width);
    for (int r = 0; r < kRowsPerRead; ++r) {
        s.rows[r] = s.band.data() + width * 3 * std::size_t(r);
        s.decoded[r] = s.grey ? s.greyBand.data() + width * std::size_t(r) : s.band.data() + width * 3 * std::size_t(r);
    }
    jpeg_start_decompress(&cinfo);
}

// The next band of rows, into s.rows. Inside the caller's guarded frame.
int readBand(State& s)
{
    jpeg_decompress_struct& cinfo = s.cinfo;
    // Every row given, whatever follows the image data (up to the end marker, or gigabytes
    // of junk) cannot change a pixel, so it is not read.
    int count = 0;
    while (count < kRowsPerRead && cinfo.output_scanline < cinfo.output_height)
        count += static_cast<int>(
            jpeg_read_scanlines(&cinfo, s.decoded + count, static_cast<JDIMENSION>(kRowsPerRead - count)));
    if (s.grey) {
        // The quantiser yields colour-map indexes; the map holds the grey levels.
        const JSAMPLE* levels = cinfo.colormap[0];
        const std::size_t width = std::size_t(s.header.width);
        for (int r = 0; r < count; ++r) {
            const std::uint8_t* index = s.decoded[r];
            std::uint8_t* out = s.band.data() + width * 3 * std::size_t(r);
            for (std::size_t x = 0; x < width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = levels[index[x]];
        }
    }
    return count;
}

class JpegDecoder final : public Decoder {
public:
    explicit JpegDecoder(const Source& source) : s_(std::make_unique<State>())
    {
        State& s = *s_;
        s.source = source;
        installErrorManager(s.err);
        s.cinfo.err = &s.err.pub;
        if (setjmp(s.err.jump))
            fail();
        jpeg_create_decompress(&s.cinfo);
        try {
            readHeader(s);
        } catch (...) {
            jpeg_destroy_decompress(&s.cinfo);
            throw;
        }
    }

    ~JpegDecoder() override
    {
        if (s_)
            jpeg_destroy_decompress(&s_->cinfo);
    }

    const Header& header() const override { return s_->header; }

    void start(const DecodeLimits& limits) override
    {
        if (setjmp(s_->err.jump))
            fail();
        startDecode(*s_, limits);
    }

    int readRows(const std::uint8_t* const*& rows) override
    {
        if (setjmp(s_->err.jump))
            fail();
        rows = s_->rows;
        return readBand(*s_);
    }

private:
    [[noreturn]] void fail()
    {
        jpeg_destroy_decompress(&s_->cinfo);
        const std::string reason = decodeReason(s_->err, s_->descriptorSource.readError);
        s_.reset();
        throw DecodeError(reason);
    }

    std::unique_ptr<State> s_;
};

} // namespace

std::unique_ptr<Decoder> openJpeg(const Source& source)
{
    return std::make_unique<JpegDecoder>(source);
}

} // namespace photo
