#pragma once

#include <cstddef>
#include <string>

namespace common {

// Writes the bytes to a temporary file in the target's folder and renames it over the
// target, so readers see either the old file or the whole new one, never a part. On any
// failure the target is untouched, the temporary file is removed, and std::system_error
// names the path and the system's reason. A symbolic link standing at path is replaced
// by the file, never followed.
void writeFileAtomically(const std::string& path, const void* data, std::size_t size);

// The mkstemp template of a hidden temporary file beside path ("folder/.name.XXXXXX"): hidden,
// it stays out of photo and file listings; its name is cut to stay within the file
// system's limit even when the target's name is at it.
std::string temporaryTemplate(const std::string& path);

// The mode a file written at path gets: that of the regular file it replaces, read from the
// name itself (not through a link standing there) and never with the setuid, setgid or
// sticky bits; else the mode a plain create would give.
unsigned replacementMode(const std::string& path);

// The whole content of a regular file; std::system_error names the path otherwise.
std::string readWholeFile(const std::string& path);

} // namespace common
