#pragma once

#include <string>
#include <string_view>

namespace generator {

// The FTP link of a thumbnail cell or a photo page to url + the photo's name; " " when
// not wanted. Some forms end with a blank.
enum class LinkEnd { bare, blank };
std::string ftpLink(bool wanted, const std::string& url, const std::string& adjusted, const char* caption, LinkEnd end);

// An FTP folder as a link target: the text typed without the blanks around it.
std::string withoutOuterBlanks(std::string_view text);

} // namespace generator
