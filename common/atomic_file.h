#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Writes the bytes to a temporary file in the target's folder and renames it over the
// target, so readers see either the old file or the whole new one, never a part. On any
// failure the target is untouched, the temporary file is removed, and std::system_error
// names the path and the system's reason. A symbolic link standing at path is replaced
// by the file, never followed.
void writeFileAtomically(const std::string& path, const void* data, std::size_t size);

// The same, inside an open folder: name is a plain file name in it, written through the
// folder's descriptor, so whatever now stands at the folder's path receives nothing.
// The temporary file has a short hidden name of fixed length (see kTemporaryNameLength), so
// any name the folder accepts can be written; shownPath is what messages name.
void writeFileAtomically(int folder, const std::string& name, const void* data, std::size_t size,
                         const std::string& shownPath);

// The length of the hidden temporary names writeFileAtomically(folder, ...) makes
// (".varnook." and eight letters or digits).
inline constexpr std::size_t kTemporaryNameLength = 17;

// The mkstemp template of a hidden temporary file beside path ("folder/.name.XXXXXX"): hidden,
// it stays out of photo and file listings; its name is cut to stay within the file
// system's limit even when the target's name is at it.
std::string temporaryTemplate(const std::string& path);

// Removes the temporary files that a killed writer left in the folder (and in its
// sub-folders one level down, never through a link): the hidden ".varnook.XXXXXXXX" of
// writeFileAtomically(folder, ...), the ".NAME.jpg.XXXXXX" that temporaryTemplate gives a
// JPEG picture, and the picture record's ".varnook-images.XXXXXX". Only call it while no
// other writer can be at work there.
void removeLeftoverTemporaries(const std::string& folder);

// True for the names removeLeftoverTemporaries removes.
bool isLeftoverTemporaryName(std::string_view name);

// The mode a file written at path gets: that of the regular file it replaces, read from the
// name itself (not through a link standing there) and never with the setuid, setgid or
// sticky bits; else the mode a plain create would give.
unsigned replacementMode(const std::string& path);
unsigned replacementMode(int folder, const std::string& name);

// The whole content of a regular file; std::system_error names the path otherwise.
std::string readWholeFile(const std::string& path);

} // namespace common
