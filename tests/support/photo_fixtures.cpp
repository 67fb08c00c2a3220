/*
 * Encodes test photos as PNG, HEIF and AVIF through libpng, libheif and libavif, each from a
 * recipe whose pixel(x, y) supplies sample values. The functions return the file bytes, or an
 * empty vector when an encoder is missing or fails; PNG errors throw instead. makePng can add a
 * palette with transparency, Exif, an ICC profile, Adam7 interlacing and a two-frame APNG wrapper.
 * makeHeifGrid encodes one tile with makeHeif and lifts its hvcC configuration and coded data out
 * with findBox. It then writes a new file by hand, in which a grid item uses that tile rows x
 * columns times, with rotation and mirror properties for the orientation.
 */
#include "tests/support/photo_fixtures.h"

#include <avif/avif.h>
#include <libheif/heif.h>
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

// HEIC fixtures are encoded with x265 (through libheif), which keeps some of what it
// allocates until the process ends; the sanitizer build would call that our leak.
extern "C" const char* __lsan_default_suppressions();
// LSan reads this hook's text as suppressions, one per line; a "leak:" rule matches leaks whose
// stack runs through that library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

namespace fixtures {

namespace {

void appendTo(png_structp png, png_bytep data, png_size_t size)
{
    // The vector passed to png_set_write_fn comes back as libpng's I/O pointer, and each write
    // appends to it.
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flushNothing(png_structp)
{
}

// Big-endian, as PNG chunks and ISO boxes store integers.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

// The frame control of an animation: the whole canvas, shown a tenth of a second.
std::vector<std::uint8_t> frameControl(std::uint32_t sequence, int width, int height)
{
    // The fields follow the APNG fcTL layout: sequence number, width, height, then x and y
    // offsets.
    std::vector<std::uint8_t> body;
    put32(body, sequence);
    put32(body, std::uint32_t(width));
    put32(body, std::uint32_t(height));
    put32(body, 0);
    put32(body, 0);
    // Delay numerator 1 over denominator 10, then dispose and blend ops of 0.
    body.insert(body.end(), {0, 1, 0, 10, 0, 0});
    return body;
}

int pngColourType(PngColour colour)
{
    switch (colour) {
    case PngColour::grey: return PNG_COLOR_TYPE_GRAY;
    case PngColour::rgb: return PNG_COLOR_TYPE_RGB;
    case PngColour::palette: return PNG_COLOR_TYPE_PALETTE;
    case PngColour::greyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngColour::rgba: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return PNG_COLOR_TYPE_RGB;
}

// One row of samples as PNG packs them: big-endian, several to a byte below 8 bits.
std::vector<std::uint8_t> pngRow(const PngRecipe& r, int y)
{
    // Grey and palette write one value per pixel, and for a palette that value is the palette
    // index.
    const int channels = r.colour == PngColour::grey || r.colour == PngColour::palette ? 1
        : r.colour == PngColour::greyAlpha                                             ? 2
        : r.colour == PngColour::rgb                                                   ? 3
                                                                                       : 4;
    std::vector<std::uint32_t> samples;
    for (int x = 0; x < r.width; ++x) {
        const std::vector<std::uint32_t> p = r.pixel(x, y);
        // Grey-alpha takes the first and fourth values, so pixel() must return at least four for
        // it.
        if (channels == 1)
            samples.push_back(p[0]);
        else if (channels == 2)
            samples.insert(samples.end(), {p[0], p[3]});
        else
            samples.insert(samples.end(), p.begin(), p.begin() + channels);
    }
    std::vector<std::uint8_t> row;
    if (r.depth >= 8) {
        for (std::uint32_t s : samples) {
            // 16-bit samples go high byte first; at 8 bits the cast keeps the low byte.
            if (r.depth == 16)
                row.push_back(std::uint8_t(s >> 8));
            row.push_back(std::uint8_t(s));
        }
        return row;
    }
    // Below 8 bits, samples pack from the high bit. At depth 2, sample 0 is shifted left by 6 and
    // sample 1 by 4, and sample 4 starts the next byte. The row rounds up to whole bytes, so 5
    // samples of 2 bits take 2 bytes.
    row.assign((samples.size() * std::size_t(r.depth) + 7) / 8, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t bit = i * std::size_t(r.depth);
        // PNG depths below 8 are 1, 2 or 4, which divide 8, so no sample straddles two bytes.
        row[bit / 8] |= std::uint8_t(samples[i] << (8 - r.depth - int(bit % 8)));
    }
    return row;
}

} // namespace

std::vector<std::uint8_t> makePng(const PngRecipe& r)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any later error; the write struct is freed before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG fixture");
    }
    // Output goes to out through appendTo; flushing has nothing to do for a vector.
    png_set_write_fn(png, &out, appendTo, flushNothing);
    png_set_IHDR(png, info, png_uint_32(r.width), png_uint_32(r.height), r.depth, pngColourType(r.colour),
                 r.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (r.colour == PngColour::palette) {
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (const auto& c : r.palette) {
            colours.push_back({c[0], c[1], c[2]});
            alphas.push_back(c[3]);
        }
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        // Each palette entry's fourth value becomes its tRNS alpha, one per colour.
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    if (!r.exif.empty())
        png_set_eXIf_1(png, info, png_uint_32(r.exif.size()), const_cast<png_bytep>(r.exif.data()));
    // Stored under the profile name "icc" with compression type 0, the only one PNG defines.
    if (!r.iccProfile.empty())
        png_set_iCCP(png, info, "icc", 0, r.iccProfile.data(), png_uint_32(r.iccProfile.size()));
    png_write_info(png, info);
    // acTL declares 2 frames and 0 plays, and the fcTL written before the image data makes IDAT
    // the first frame.
    if (r.animated) {
        std::vector<std::uint8_t> control;
        put32(control, 2);
        put32(control, 0);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("acTL"), control.data(), control.size());
        const auto first = frameControl(0, r.width, r.height);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("fcTL"), first.data(), first.size());
    }
    // With Adam7, png_set_interlace_handling returns the pass count, and every full row is handed
    // over once per pass while libpng picks out each pass's pixels.
    const int passes = r.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < r.height; ++y) {
            std::vector<std::uint8_t> row = pngRow(r, y);
            png_write_row(png, row.data());
        }
    if (r.animated) {
        // A second frame the decoder never needs: its data is junk.
        const auto second = frameControl(1, r.width, r.height);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("fcTL"), second.data(), second.size());
        std::vector<std::uint8_t> data;
        // fdAT starts with sequence number 2, after fcTL 0 and 1.
        put32(data, 2);
        data.insert(data.end(), 16, 0xAB);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("fdAT"), data.data(), data.size());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

heif_error appendHeif(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

} // namespace

std::vector<std::uint8_t> makeHeif(const HeifRecipe& r)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // With no HEVC encoder available the result is empty, so callers can tell it apart from a file
    // that was made.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return {};
    }
    heif_encoder_set_lossy_quality(encoder, 95);
    // Depths above 8 use 16-bit little-endian interleaved samples; depth 8 uses one byte each.
    const bool wide = r.depth > 8;
    const heif_chroma chroma = wide
        ? (r.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
        : (r.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* image = nullptr;
    heif_image_create(r.width, r.height, heif_colorspace_RGB, chroma, &image);
    heif_image_add_plane(image, heif_channel_interleaved, r.width, r.height, r.depth);
    int stride = 0;
    // stride is in bytes per row and can exceed width times the pixel size, so rows are addressed
    // through it.
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int channels = r.alpha ? 4 : 3;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const std::vector<std::uint32_t> p = r.pixel(x, y);
            for (int c = 0; c < channels; ++c) {
                if (wide) {
                    // Two bytes per sample, low byte first to match the _LE chroma.
                    auto* at = plane + std::size_t(y) * std::size_t(stride) + (std::size_t(x) * channels + c) * 2;
                    at[0] = std::uint8_t(p[c]);
                    at[1] = std::uint8_t(p[c] >> 8);
                } else {
                    plane[std::size_t(y) * std::size_t(stride) + std::size_t(x) * channels + c] = std::uint8_t(p[c]);
                }
            }
        }
    heif_color_profile_nclx* nclx = nullptr;
    // Only when primaries are asked for: transfer is sRGB's, the matrix is BT.601 and range is
    // full. The same profile goes to the image and to the encoder options.
    if (r.nclxPrimaries) {
        nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(*r.nclxPrimaries));
        heif_nclx_color_profile_set_transfer_characteristics(nclx, heif_transfer_characteristic_IEC_61966_2_1);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image, nclx);
    }
    if (!r.iccProfile.empty())
        heif_image_set_raw_color_profile(image, "prof", r.iccProfile.data(), r.iccProfile.size());
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(r.orientation);
    options->output_nclx_profile = nclx;
    // Set only when there is no nclx, so libheif adds no default nclx colour box of its own.
    options->macOS_compatibility_workaround_no_nclx_profile = nclx == nullptr;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    // Freed here, after the encode that reads it through the options.
    if (nclx)
        heif_nclx_color_profile_free(nclx);
    heif_image_release(image);
    heif_encoder_release(encoder);
    std::vector<std::uint8_t> out;
    // A failed encode or write leaves out empty.
    if (encoded.code == heif_error_Ok) {
        // Writer API version 1; appendHeif collects whatever libheif writes into out.
        heif_writer writer{1, appendHeif};
        if (heif_context_write(context, &writer, &out).code != heif_error_Ok)
            out.clear();
    }
    heif_context_free(context);
    return out;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// The 32-bit size counts the 8-byte header, so a 4-byte payload gives a size of 12.
Bytes box(const char* type, const Bytes& payload)
{
    Bytes out;
    put32(out, std::uint32_t(payload.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The version goes in the top byte of the 32-bit word, with flags all zero.
Bytes fullBox(const char* type, int version, const Bytes& payload)
{
    Bytes body;
    put32(body, std::uint32_t(version) << 24);
    body.insert(body.end(), payload.begin(), payload.end());
    return box(type, body);
}

// a is taken by value and appended to, which leaves the caller's bytes unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The payload of the first box of that type, looking into meta, iprp and ipco.
Bytes findBox(const Bytes& file, std::size_t from, std::size_t to, const char* type)
{
    while (from + 8 <= to) {
        // Big-endian box size. Sizes 0 and 1 fall below 8 and end the search, as does a box
        // reaching past to.
        const std::size_t size = std::size_t(file[from]) << 24 | std::size_t(file[from + 1]) << 16
            | std::size_t(file[from + 2]) << 8 | file[from + 3];
        if (size < 8 || from + size > to)
            break;
        const std::string name(reinterpret_cast<const char*>(&file[from + 4]), 4);
        // Returns the payload without its 8-byte header. An empty result means not found, which
        // also covers a box with an empty payload.
        if (name == type)
            return Bytes(file.begin() + long(from + 8), file.begin() + long(from + size));
        // meta is a full box, so its children start 4 bytes after its header, past version and
        // flags.
        const std::size_t skip = name == "meta" ? 12 : 8;
        if (name == "meta" || name == "iprp" || name == "ipco") {
            Bytes inside = findBox(file, from + skip, from + size, type);
            if (!inside.empty())
                return inside;
        }
        from += size;
    }
    return {};
}

} // namespace

std::vector<std::uint8_t> makeHeifGrid(const HeifGridRecipe& r)
{
    // The whole mdat payload of this single-image file is taken as the tile's coded data,
    // alongside its hvcC configuration.
    const Bytes single = makeHeif(r.tile);
    const Bytes hvcC = findBox(single, 0, single.size(), "hvcC");
    const Bytes coded = findBox(single, 0, single.size(), "mdat");
    if (single.empty() || hvcC.empty() || coded.empty())
        return {};
    // Item 1 is the grid, item 2 the tile it uses rows x columns times.
    const int width = r.tileWidth ? r.tileWidth : r.tile.width;
    // tileWidth and tileHeight, when nonzero, replace the encoded tile's size in the grid and in
    // both ispe properties.
    const int height = r.tileHeight ? r.tileHeight : r.tile.height;
    // The grid payload holds version 0, flags 1 for 32-bit output sizes, rows and columns minus
    // one, then output width and height. 2 rows and 3 columns of 64x48 give 192x96.
    Bytes grid = {0, 1, std::uint8_t(r.rows - 1), std::uint8_t(r.columns - 1)};
    put32(grid, std::uint32_t(width * r.columns));
    put32(grid, std::uint32_t(height * r.rows));
    Bytes infe1, infe2, ref, ispeTile, ispeGrid, ipma;
    // infe version 2 fields: item ID, protection index 0, item type.
    put16(infe1, 1), put16(infe1, 0), infe1.insert(infe1.end(), {'g', 'r', 'i', 'd'});
    put16(infe2, 2), put16(infe2, 0), infe2.insert(infe2.end(), {'h', 'v', 'c', '1'});
    Bytes count;
    put16(count, 2);
    const Bytes iinf = fullBox("iinf", 0, count + fullBox("infe", 2, infe1) + fullBox("infe", 2, infe2));
    // dimg from item 1 lists rows*columns references, all to item 2, so one coded tile fills every
    // cell.
    put16(ref, 1), put16(ref, std::uint32_t(r.rows * r.columns));
    for (int i = 0; i < r.rows * r.columns; ++i)
        put16(ref, 2);
    put32(ispeTile, std::uint32_t(width)), put32(ispeTile, std::uint32_t(height));
    put32(ispeGrid, std::uint32_t(width * r.columns)), put32(ispeGrid, std::uint32_t(height * r.rows));
    // irot turns anticlockwise (orientation 6, a quarter turn clockwise, is three of them);
    // imir mirrors about a vertical (0) or horizontal (1) axis.
    static const int turns[9] = {0, 0, 0, 2, 0, -1, 3, -1, 1};
    // Orientations 5 and 7, marked -1 in the table, are refused, along with values outside 1 to 8.
    if (r.orientation < 1 || r.orientation > 8 || turns[r.orientation] < 0)
        throw std::invalid_argument("makeHeifGrid: orientation 5 and 7 are not made");
    // Orientation 4 mirrors about the horizontal axis; orientation 2 uses the vertical one.
    const std::uint8_t axis = r.orientation == 4 ? 1 : 0;
    // Property indexes are one-based in ipco order: 1 hvcC, 2 tile ispe, 3 grid ispe, 4 irot, 5
    // imir. irot and imir are always present but are only associated when needed.
    const Bytes ipco = box("hvcC", hvcC) + fullBox("ispe", 0, ispeTile) + fullBox("ispe", 0, ispeGrid)
        + box("irot", {std::uint8_t(turns[r.orientation])}) + box("imir", {axis});
    put32(ipma, 2);
    // Each ipma entry is a 7-bit index whose high bit marks it essential: 0x83 is the grid ispe,
    // 0x84 irot and 0x85 imir.
    Bytes gridProperties = {0x83};
    if (turns[r.orientation])
        gridProperties.push_back(0x84);
    if (r.orientation == 2 || r.orientation == 4)
        gridProperties.push_back(0x85);
    put16(ipma, 1), ipma.push_back(std::uint8_t(gridProperties.size()));
    ipma.insert(ipma.end(), gridProperties.begin(), gridProperties.end());
    // Item 2 gets two properties: hvcC marked essential and its ispe without the flag.
    put16(ipma, 2), ipma.insert(ipma.end(), {2, 0x81, 0x02});
    const Bytes ftyp = box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
    Bytes pitm, hdlr(24, 0);
    put16(pitm, 1);
    std::memcpy(&hdlr[4], "pict", 4);
    const auto metaWith = [&](std::uint32_t codedAt) {
        // iloc version 1 uses 4-byte offsets and lengths, with no base offset or index. Item 1
        // uses construction method 1, so its data is in idat; item 2 uses method 0, at a file
        // offset.
        Bytes iloc = {0x44, 0x00};
        put16(iloc, 2);
        put16(iloc, 1), put16(iloc, 1), put16(iloc, 0), put16(iloc, 1), put32(iloc, 0);
        put32(iloc, std::uint32_t(grid.size()));
        put16(iloc, 2), put16(iloc, 0), put16(iloc, 0), put16(iloc, 1), put32(iloc, codedAt);
        put32(iloc, std::uint32_t(coded.size()));
        return fullBox("meta", 0,
                       fullBox("hdlr", 0, hdlr) + fullBox("pitm", 0, pitm) + fullBox("iloc", 1, iloc) + iinf
                           + fullBox("iref", 0, box("dimg", ref))
                           + box("iprp", box("ipco", ipco) + fullBox("ipma", 0, ipma)) + box("idat", grid));
    };
    // Offsets are fixed-width, so meta's size does not depend on codedAt. A first build at 0
    // measures it, and the mdat payload then starts after ftyp, meta and the 8-byte mdat header.
    const std::size_t head = ftyp.size() + metaWith(0).size();
    return ftyp + metaWith(std::uint32_t(head + 8)) + box("mdat", coded);
}

std::vector<std::uint8_t> makeAvif(const AvifRecipe& r)
{
    // No codec that can encode gives an empty result.
    if (!avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE))
        return {};
    // 4:4:4 avoids chroma subsampling.
    avifImage* image = avifImageCreate(std::uint32_t(r.width), std::uint32_t(r.height), std::uint32_t(r.depth),
                                       AVIF_PIXEL_FORMAT_YUV444);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = r.alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = std::uint32_t(r.depth);
    avifRGBImageAllocatePixels(&rgb);
    const int channels = r.alpha ? 4 : 3;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const std::vector<std::uint32_t> p = r.pixel(x, y);
            for (int c = 0; c < channels; ++c) {
                std::uint8_t* at = rgb.pixels + std::size_t(y) * rgb.rowBytes;
                // Above 8 bits, each sample is a 16-bit value in the RGB buffer, with rows
                // rowBytes apart.
                if (r.depth > 8)
                    reinterpret_cast<std::uint16_t*>(at)[x * channels + c] = std::uint16_t(p[c]);
                else
                    at[x * channels + c] = std::uint8_t(p[c]);
            }
        }
    avifImageRGBToYUV(image, &rgb);
    avifRGBImageFreePixels(&rgb);
    // quarterTurns goes straight into irot's angle. A mirror below 0 means no imir; otherwise it
    // is the imir mode.
    if (r.quarterTurns != 0) {
        image->transformFlags |= AVIF_TRANSFORM_IROT;
        image->irot.angle = std::uint8_t(r.quarterTurns);
    }
    if (r.mirror >= 0) {
        image->transformFlags |= AVIF_TRANSFORM_IMIR;
        image->imir.mode = std::uint8_t(r.mirror);
    }
    if (!r.iccProfile.empty())
        avifImageSetProfileICC(image, r.iccProfile.data(), r.iccProfile.size());
    image->colorPrimaries = static_cast<avifColorPrimaries>(r.primaries);
    avifEncoder* encoder = avifEncoderCreate();
    encoder->maxThreads = 1;
    encoder->speed = AVIF_SPEED_FASTEST;
    // Minimum and maximum quantizers pinned to 4 for colour and alpha fix the quality; the encoder
    // also runs on one thread at the fastest speed.
    encoder->minQuantizer = encoder->maxQuantizer = 4;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = 4;
    avifRWData output = AVIF_DATA_EMPTY;
    avifResult result = AVIF_RESULT_OK;
    // The same image is added frames times with duration 1. A single frame uses the single-image
    // flag, while more frames make a sequence, and the first failure stops the loop.
    for (int frame = 0; frame < r.frames && result == AVIF_RESULT_OK; ++frame)
        result = avifEncoderAddImage(encoder, image, 1,
                                     r.frames == 1 ? AVIF_ADD_IMAGE_FLAG_SINGLE : AVIF_ADD_IMAGE_FLAG_NONE);
    if (result == AVIF_RESULT_OK)
        result = avifEncoderFinish(encoder, &output);
    std::vector<std::uint8_t> out;
    if (result == AVIF_RESULT_OK)
        out.assign(output.data, output.data + output.size);
    // output is freed whether or not encoding succeeded, after its bytes have been copied.
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return out;
}

} // namespace fixtures
