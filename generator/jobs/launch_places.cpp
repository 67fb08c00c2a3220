/*
 * Looks up a launch place's row in kLaunchPlaces and reads a source photo's size, treating any
 * file whose size cannot be read as 0 bytes.
 */
#include "generator/jobs/launch_places.h"

#include <filesystem>
#include <system_error>

namespace generator {

const LaunchPlaceRow& launchPlace(LaunchPlace place)
{
    for (const LaunchPlaceRow& row : kLaunchPlaces) {
        if (row.place == place)
            return row;
    }
    return kLaunchPlaces[0]; // unreachable: every place has its row
}

std::uintmax_t sourceFileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace generator
