#pragma once

namespace headless {

// varnook given options: one album without a window, its statuses printed as lines.
// Returns the exit status: 0 album complete, 1 the run failed or pictures are missing,
// 2 bad options (nothing written).
int headlessMain(int argc, char** argv);

} // namespace headless
