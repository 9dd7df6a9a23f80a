// Splits a program's text output into its lines.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace testtext {

inline std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace testtext
