#include "resizer/jpeg_io.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

namespace resizer {

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return. It jumps
// back to the setjmp of the step under way; that frame then turns the jump into a C++
// exception once no libjpeg frame is left on the stack.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Warnings are silent while encoding: the library gives none that matter.
void onMessage(j_common_ptr, int)
{
}

void installErrorManager(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOnError;
    err.pub.emit_message = onMessage;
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
    const CopyStyle* style;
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
    jpeg_set_quality(&cinfo, job.style->quality, TRUE);
    if (job.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    if (!job.style->exif.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, job.style->exif.data(), static_cast<unsigned>(job.style->exif.size()));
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

} // namespace

RgbImage decodeJpeg(const photo::Source& source, photo::Header& header)
{
    const std::unique_ptr<photo::Decoder> decoder = photo::openJpeg(source);
    header = decoder->header();
    decoder->start({});
    RgbImage image(header.width, header.height);
    const std::uint8_t* const* rows = nullptr;
    std::int32_t y = 0;
    for (int count; (count = decoder->readRows(rows)) > 0;)
        for (int r = 0; r < count; ++r, ++y)
            std::memcpy(image.row(y), rows[r], image.rowBytes());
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

std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, bool progressive, const ColourProfile& profile,
                                     const CopyStyle& style)
{
    EncodeJob job;
    job.image = &image;
    job.progressive = progressive;
    job.profile = &profile;
    job.style = &style;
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

void encodeJpegTo(int fd, const RgbImage& image, bool progressive, const ColourProfile& profile, const CopyStyle& style)
{
    auto job = std::make_unique<EncodeJob>();
    job->image = &image;
    job->progressive = progressive;
    job->profile = &profile;
    job->style = &style;
    job->fd = fd;
    if (!runEncode(*job))
        throw JpegError(encodeReason(*job));
}

// Each step runs under its own guard: a jump lands in the frame of the step that failed,
// which is still on the stack.
JpegRowEncoder::JpegRowEncoder(int fd, std::int32_t width, std::int32_t height, const ColourProfile& profile,
                               const CopyStyle& style)
    : job_(std::make_unique<EncodeJob>())
{
    EncodeJob& job = *job_;
    job.image = nullptr;
    job.progressive = false;
    job.profile = &profile;
    job.style = &style;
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
    job.style = nullptr;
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
