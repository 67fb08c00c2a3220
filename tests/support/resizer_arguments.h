#pragma once

#include <string>
#include <vector>

namespace fixtures {

// The outputs a resizer's argument vector names, as brunsk reads it (size, input, output,
// then size and output pairs): what a stand-in for its process writes.
inline std::vector<std::string> resizerOutputs(const std::vector<std::string>& arguments)
{
    std::vector<std::string> outputs;
    for (std::size_t i = 2; i < arguments.size(); i += 2)
        outputs.push_back(arguments[i]);
    return outputs;
}

} // namespace fixtures
