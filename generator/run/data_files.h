#pragma once

#include <string>

namespace generator {

struct RunContext;

// "back.don" -> "back.gif" and "index.don" -> "index.html", from the program's folder into
// the web folder, byte for byte; the target is replaced whole or not at all.
void copyBackgroundPicture(RunContext& run);
void copyIndexPage(RunContext& run);

// A file of the program's own, whole; GenerationError naming it when it cannot be read.
std::string readProgramFile(const std::string& path);

} // namespace generator
