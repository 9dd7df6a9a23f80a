// The controls cheat sheet's golden texts: small files beside the input
// tests, one per sheet, read whole. The front-end tests and the program's
// process tests share them (CORVANE_CHEATSHEET_GOLDEN names the folder).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The golden text, or "" with found false when the file is missing.
inline std::string cheatsheetGolden(const std::string &name, bool &found)
{
    std::ifstream in(std::string(CORVANE_CHEATSHEET_GOLDEN) + "/" + name, std::ios::binary);
    found = (bool)in;
    return found ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}
