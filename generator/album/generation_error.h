#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace generator {

// A failure that ends a generation run. what() is a French sentence fit for the status
// line, naming the file or program concerned.
class GenerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's reason in French; its number for the rare ones without a French text.
std::string frenchReason(const std::error_code& code);

} // namespace generator
