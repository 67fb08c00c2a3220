#include "photo/jpeg_preview.h"

#include "photo/decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include <jpeglib.h>

namespace photo {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A damaged or cut photo still gives what it holds.
void ignoreMessage(j_common_ptr, int)
{
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool everyComponentHasItsAverages(const jpeg_decompress_struct& cinfo)
{
    if (!cinfo.coef_bits)
        return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        if (cinfo.coef_bits[c][0] < 0)
            return false;
    }
    return true;
}

// The decode itself, between one setjmp and the libjpeg calls: no C++ object with a
// destructor lives in this frame, so the jump skips none.
bool decode(jpeg_decompress_struct& cinfo, ErrorManager& err, std::FILE* file, int side, std::int64_t maxBytes,
            PreviewImage& out)
{
    if (setjmp(err.jump))
        return false;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    const std::int64_t longer = std::max(cinfo.image_width, cinfo.image_height);
    unsigned denom = 1;
    while (denom < 8 && longer / (denom * 2) >= side)
        denom *= 2;
    const bool progressive = jpeg_has_multiple_scans(&cinfo);
    // A progressive photo keeps every coefficient of the whole image (2 bytes each).
    const std::int64_t coefficients = progressive ? std::int64_t(cinfo.image_width) * cinfo.image_height * 2 * 3 : 0;
    const std::int64_t pixels = (std::int64_t(cinfo.image_width) / denom + 1) * (cinfo.image_height / denom + 1) * 3;
    if (coefficients + 2 * pixels > maxBytes)
        return false;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    cinfo.out_color_space = JCS_RGB;
    cinfo.buffered_image = progressive;
    // At 1/8 a block is one pixel, which only its average makes: smoothing would be wasted.
    cinfo.do_block_smoothing = denom < 8;
    jpeg_start_decompress(&cinfo);
    if (progressive) {
        for (;;) {
            const int step = jpeg_consume_input(&cinfo);
            if (step == JPEG_REACHED_EOI || step == JPEG_SUSPENDED)
                break;
            if (step == JPEG_SCAN_COMPLETED
                && (everyComponentHasItsAverages(cinfo) || cinfo.input_scan_number >= kMaxScans))
                break;
        }
        jpeg_start_output(&cinfo, cinfo.input_scan_number);
    }
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgb.data() + std::size_t(cinfo.output_scanline) * std::size_t(out.width) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (progressive)
        jpeg_finish_output(&cinfo);
    return true;
}

} // namespace

PreviewImage decodeJpegPreview(int fd, int side, std::int64_t maxBytes)
{
    PreviewImage out;
    const int own = ::dup(fd);
    if (own < 0)
        return out;
    const std::unique_ptr<std::FILE, FileCloser> file(::fdopen(own, "rb"));
    if (!file) {
        ::close(own);
        return out;
    }
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return out;
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOnError;
    err.pub.emit_message = ignoreMessage;
    jpeg_create_decompress(&cinfo);
    const bool decoded = decode(cinfo, err, file.get(), std::max(1, side), maxBytes, out);
    // Abandons what is left of the file unread.
    jpeg_destroy_decompress(&cinfo);
    if (!decoded)
        return {};
    return out;
}

} // namespace photo
