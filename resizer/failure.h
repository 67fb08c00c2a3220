#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace resizer {

// Why a job, or one of its outputs, could not be made. what() is the reason in plain
// French, without any file name: brunsk prints it after "brunsk: " on its error output, and
// varnook shows it beside the photo's name.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reason for a system error met while opening or reading the photo.
std::string inputReason(int error);

// The reason for a system error met while creating, writing or renaming a copy.
std::string outputReason(int error);

// The reason an exception stands for: a Failure's own text, else a fitting general one.
std::string reasonOf(const std::exception& error);

} // namespace resizer
