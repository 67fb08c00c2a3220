/*
 * Decodes and encodes UTF-8 one code point at a time. nextCodePoint reads strictly and moves pos
 * only on success. isValidUtf8 walks a whole text with it, appendUtf8 writes the reverse encoding,
 * and utf8CutAt backs a cut position off continuation bytes. No state is kept between calls.
 */
#include "generator/album/utf8.h"

namespace generator::detail {

std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& pos)
{
    // The lead byte is read without a bounds check, so callers must keep pos below text.size().
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // The high bits of the lead byte give the length. A stray continuation byte (0x80–0xBF) and
    // leads 0xF8–0xFF fall through to nullopt.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut short by the end of the text is rejected before any continuation byte is
    // read.
    if (pos + static_cast<std::size_t>(length) > text.size())
        return std::nullopt;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits. For example, C3 A9 starts with code 0x03 and
        // becomes (0x03 << 6) | 0x29 = 0xE9, "é".
        code = (code << 6) | (next & 0x3F);
    }
    // This rejects overlong forms, such as C0 80 giving 0, which is below the minimum 0x80. It
    // also rejects values past U+10FFFF and UTF-16 surrogates.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    // pos advances only after every check has passed, so a failed read leaves it where it was.
    pos += static_cast<std::size_t>(length);
    return code;
}

bool isValidUtf8(std::string_view text)
{
    // The loop does not advance pos itself: nextCodePoint does. A failure returns at once, so a
    // stuck pos cannot spin the loop.
    for (std::size_t pos = 0; pos < text.size();) {
        if (!nextCodePoint(text, pos))
            return false;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t code)
{
    // The caller must pass a valid code point, because nothing here checks the range. For example,
    // 0xE9 gives C3 A9, and 0x1F600 takes the four-byte branch.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::size_t utf8CutAt(std::string_view text, std::size_t at)
{
    // This steps back while the byte is 10xxxxxx. For example, in "é" (C3 A9), at = 1 moves back
    // to 0. It stops at 0 even if text[0] is a continuation byte.
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace generator::detail
