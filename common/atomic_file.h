#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Writes the bytes to a temporary file in the target's folder and renames it over the
// target, so readers see either the old file or the whole new one, never a part. On any
// failure the target is untouched, the temporary file is removed, and std::system_error
// names the path and the system's reason. A symbolic link standing at path is replaced
// by the file, never followed.
void writeFileAtomically(const std::string& path, const void* data, std::size_t size);

// The same, inside an open folder: name is a plain file name in it, written through the
// folder's descriptor, so whatever now stands at the folder's path receives nothing.
// shownPath is what messages name.
void writeFileAtomically(int folder, const std::string& name, const void* data, std::size_t size,
                         const std::string& shownPath);

// Every temporary file of varnook and brunsk has one name shape that no other program
// makes: ".varnook.", eight random letters or digits, then six that those eight determine.
// Only names of that shape are ever cleared as leftovers, so a file of the person's that
// merely looks like a temporary (".vacances.jpg.backup") is never removed. The length is
// fixed and short, so any name a folder accepts can be written through one.
inline constexpr std::size_t kTemporaryNameLength = 23;

// A fresh temporary name.
std::string temporaryName();

// True only for the names temporaryName gives.
bool isTemporaryName(std::string_view name);

// Creates a new file of a temporary name, mode 0600, never through a link (O_EXCL):
// folderText + the name, relative to the folder's descriptor (AT_FDCWD for a path). Returns
// its descriptor (close-on-exec) and sets path; -1 with errno otherwise.
int createTemporaryFile(int folder, const std::string& folderText, std::string& path);

// Removes the temporary files that a killed writer left in the folder and in each of its
// sub-folders named (relative paths, "img/640"), opened without following a link at any
// step. Nothing but a regular file of a temporary name is removed. Only call it while no
// other writer can be at work there.
void removeLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& subFolders);
// The same in a folder already open.
void removeLeftoverTemporaries(int folder, const std::vector<std::string>& subFolders);

// The mode a file written at path gets: that of the regular file it replaces, read from the
// name itself (not through a link standing there) and never with the setuid, setgid or
// sticky bits; else the mode a plain create would give.
unsigned replacementMode(const std::string& path);
unsigned replacementMode(int folder, const std::string& name);

// The whole content of a regular file; std::system_error names the path otherwise.
std::string readWholeFile(const std::string& path);

// The folder at relative ('/'-separated) inside top, each step opened without following a
// link and never made; -1 when some step is missing or is no folder.
int openInside(int top, const std::string& relative);

} // namespace common
