#pragma once

#include <string>

namespace generator {

struct AlbumSettings;
struct PageFragments;

// frame1.html, the title banner of the framed album, with the head of the sound choice
// that holds when it is written.
std::string titleFrameText(const AlbumSettings& settings, const PageFragments& fragments);

} // namespace generator
