// The clrmamepro DAT files of the game database: a reader that keeps the
// fields the library identifies games by, its lookups by checksum and by
// name, and the name keys those lookups compare.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cx {
namespace lib {

// One "rom" line of a game.
struct DatRom {
    std::string name;
    uint64_t size = 0; // bytes
    uint32_t crc = 0;  // CRC-32
};

// One game kept from a DAT.
struct DatGame {
    std::string name;   // exactly as the DAT spells it, region tags included
    std::string region; // empty when the DAT gives none
    std::string serial; // empty when none
    std::vector<DatRom> roms;
};

// A DAT's games in file order (a game's number is its position) with three
// lookup indexes and the header. A plain movable value; its lookups return
// pointers into games, valid until the DAT is parsed again, replaced or
// destroyed.
struct Dat {
    std::vector<DatGame> games;
    std::multimap<uint32_t, size_t> crcIndex;                // CRC-32 (never 0) -> game, file order
    std::map<std::string, size_t> nameIndex;                 // nameKey -> first game of that key
    std::map<std::string, std::vector<size_t>> looseIndex;   // normalizeDiscName -> games, file order
    std::map<std::string, std::string> headers;              // header key -> value, case-sensitive keys

    // Empties the DAT and reads the text into it. A syntax error ends the
    // reading but keeps every game read before it. True when at least one
    // game was kept.
    bool parse(std::string_view text);
    // Reads the whole file and parses it. False when the file cannot be read
    // (the DAT is then left as it was) or when parse is false.
    bool load(const std::string &path);

    // The header value of the key; an empty text when it is absent.
    const std::string &header(const std::string &key) const;
    // The first game with a rom of this CRC-32; null for 0 or no match.
    const DatGame *byCrc(uint32_t crc) const;
    // The first game whose nameKey equals that of name; null when the key is
    // empty or unknown.
    const DatGame *byName(const std::string &name) const;
    // The one game whose loose key is that of name (level 1), else that of
    // alt (level 2), else the one game whose loose key starts with name's key
    // and a space when that key has at least 4 characters (level 3). Null
    // when nothing or more than one game fits a step; level is written only
    // with a game.
    const DatGame *byLooseName(const std::string &name, const std::string &alt, int *level = nullptr) const;
};

// The strict name key: lower case, trailing "(Track ...)" groups cut, then
// only the letters and digits ("Baldies (Europe) (Track 02)" ->
// "baldieseurope").
std::string nameKey(const std::string &name);
// The loose name key: bracketed groups dropped, apostrophes and backticks
// removed, lower-case words of letters and digits joined by single spaces
// ("Alien vs. Predator (USA) [!]" -> "alien vs predator").
std::string normalizeDiscName(const std::string &name);
// Whether word occurs in text (a plain, case-sensitive substring test).
bool hasWord(const std::string &text, const std::string &word);
// Letters, digits and "-._~" kept, every other byte as "%" and two
// upper-case hex digits.
std::string urlEncode(const std::string &text);

}  // namespace lib
}  // namespace cx
