/*
 * Finds the running executable's folder through /proc/self/exe and gives it a single trailing
 * separator.
 */
#include "generator/run/program_folder.h"

#include "generator/album/album_layout.h"

#include <filesystem>
#include <system_error>

namespace generator {

std::string programFolderFor(const std::string& executableFolder)
{
    return withTrailingSeparator(executableFolder);
}

std::string programFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
    // A failed resolve, or a path with no parent, falls back to the current folder.
    if (error || !executable.has_parent_path())
        return "./";
    return programFolderFor(executable.parent_path().string());
}

} // namespace generator
