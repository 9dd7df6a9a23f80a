// The controls cheat sheet's golden texts: small files beside the input
// tests, one per sheet, read whole. The front-end tests and the program's
// process tests share them (testpaths::kCheatsheetGolden names the folder).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include "tests/support/test_paths.h"

// The golden text, or "" with found false when the file is missing.
inline std::string cheatsheetGolden(const std::string &name, bool &found)
{
    std::ifstream in(std::string(testpaths::kCheatsheetGolden) + "/" + name, std::ios::binary);
    found = (bool)in;
    return found ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}
