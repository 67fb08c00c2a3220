#pragma once

#include <string>
#include <string_view>

namespace generator {

// Page text is built as UTF-8 and converted once, when the page is written: every character
// beyond ASCII becomes a decimal numeric reference ("é" -> "&#233;", "€" -> "&#8364;"), so
// the page reads the same whether a browser or a web host takes it as Latin-1,
// windows-1252 or UTF-8. A byte that is not part of UTF-8 (a name stored in Latin-1 on
// disk) is read as the Latin-1 character it stands for.
std::string encodeAscii(std::string_view utf8);

// A file name placed in an href or src. Characters that would end the attribute or change
// the URL's meaning (% # ? : " < > & \, control characters, a leading blank) are
// percent-encoded, and so is every byte beyond ASCII (a letter such as É as its UTF-8
// bytes, %C3%89), so the link reaches the file on disk whatever character set the browser
// reads the page in. Any other name is returned unchanged.
std::string nameForUrl(std::string_view name);

// A file name, caption or camera shown as page text (a title, an alt text, a heading):
// < > & " become entities, and the invisible characters that reorder or hide text
// (isHiddenFormatting) are left out, so "RTL\u202Egpj.exe" reads as the name is spelt,
// not as "RTL exe.jpg". Anything else is unchanged.
std::string nameForText(std::string_view name);

// Bidirectional embeddings, overrides, isolates and marks, and zero-width spaces and
// joiners that join nothing. The zero-width joiner and non-joiner (U+200D, U+200C) are
// kept: they shape Persian and Indic words and emoji sequences, and move nothing.
bool isHiddenFormatting(char32_t code);

} // namespace generator
