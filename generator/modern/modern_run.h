#pragma once

#include "generator/run/generation_run.h"

#include <functional>

namespace generator {

// The modern album's run, inside the same machinery as the classic one (see makeAlbum):
// it reads what each photo says of itself, puts the photos in the chosen order, writes the
// pages, and launches one resizer job per photo for all its copies and thumbnails.
// picturesPlanned learns how many pictures the album holds once that is known. Errors,
// stops and the host's busy state go as in GenerationRun.
void ModernRun(AlbumSettings& settings, RunHost& host, const RunTools& tools,
               const std::function<void(int)>& picturesPlanned = {});

} // namespace generator
