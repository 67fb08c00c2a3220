#pragma once

#include <string>

namespace generator {

class AlbumFolders;
struct RunContext;

// The pages of the settings' classic format, and their launches, in page order.
void writeClassicAlbum(RunContext& run, AlbumFolders& folders);

// The classic album's steps, each walking the plan in page order: every launch place
// launches its photo's picture (and paces) before the page that shows it is written, the
// photo pages after theirs. The page texts themselves come from generator/classic/.

// page01.html on, the closing page and page00.html; each thumbnail launches its 160-pixel
// picture into "mini".
void ThumbnailPages(RunContext& run);

// frame1.html.
void TitleFrame(RunContext& run);

// The choice frames, each thumbnail launching its 120-pixel copy into "minia": of
// thumbnailsPerFrame each (n_framec) or all in framec00.html (g_framec). Both return the
// first photo's page name, or "" when there is no photo.
std::string n_framec(RunContext& run);
std::string g_framec(RunContext& run);

// framep.html.
void g_framep(RunContext& run, const std::string& firstPhotoPage);

// One page per photo in "jpeg", each written before its 640-pixel copy is launched there.
void g_photo(RunContext& run);

} // namespace generator
