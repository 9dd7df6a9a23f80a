// The DAT reader on a generated DAT of 20,000 games (about 3 MiB, laid out
// as the game database writes its files): parse time, and lookups per
// second by CRC, by strict name and by loose name.
#include "bench/bench.h"

#include "library/dat.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// Generates a clrmamepro-style DAT of 20,000 games as one string, parses it ten times into one
// `cx::lib::Dat`, then times 200,000 lookups each by CRC, by exact name and by loose name against
// the parsed games. The generators are shared by text and queries, so every query has to hit. CRCs
// come from multiplying i+1 by an odd constant mod 2^32, so they are distinct for all 20,000
// games.
uint32_t datBenchCrc(int i)
{
    return 0x9E3779B9u * (uint32_t)(i + 1);
}

std::string datBenchName(int i)
{
    static const char *const kRegions[] = {"World", "USA", "Europe", "Japan"};
    // For example, i = 5 gives "Generated Title 5 (USA)"; the region cycles every four games.
    return "Generated Title " + std::to_string(i) + " (" + kRegions[i % 4] + ")";
}

std::string datBenchText(int games)
{
    std::string text = "clrmamepro (\n\tname \"Atari - Jaguar\"\n\tdescription \"Atari - Jaguar\"\n"
                       "\tversion \"20240101-000000\"\n)\n\n";
    char line[256];
    for (int i = 0; i < games; ++i) {
        const std::string name = datBenchName(i);
        // Sizes cycle through 1, 2 and 4 MiB via the shift by i % 3, and the md5 field is four
        // 8-digit hex words built from i, 3i, 5i and 7i.
        snprintf(line, sizeof line,
                 "game (\n\tname \"%s\"\n\tregion \"World\"\n"
                 "\trom ( name \"%s.j64\" size %d crc %08X md5 %08X%08X%08X%08X )\n)\n\n",
                 name.c_str(), name.c_str(), 1048576 << (i % 3), datBenchCrc(i), i, i * 3, i * 5, i * 7);
        text += line;
    }
    return text;
}

void dat_parse_and_lookups()
{
    const int kGames = 20000;
    const std::string text = datBenchText(kGames);

    const int kParses = 10;
    cx::lib::Dat dat;
    bool ok = true;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kParses; ++i)
        ok = dat.parse(text) && ok;
    const double parseMs = benchSeconds(start) * 1e3 / kParses;
    // This passes only if ten parses into the same Dat leave exactly kGames games.
    ok = ok && dat.games.size() == (size_t)kGames;

    const int kRounds = 10;
    size_t found = 0;
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
        for (int i = 0; i < kGames; ++i)
            found += dat.byCrc(datBenchCrc(i)) != nullptr;
    const double crcPerSec = kRounds * (double)kGames / benchSeconds(start);

    std::vector<std::string> names;
    std::vector<std::string> stems;
    for (int i = 0; i < kGames; ++i) {
        // Each name carries an extra " (Track 01)" suffix, so byName must still match it to its
        // game.
        names.push_back(datBenchName(i) + " (Track 01)");
        // Stems are lowercase and lack the region.
        stems.push_back("generated title " + std::to_string(i));
    }
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
        for (const std::string &name : names)
            found += dat.byName(name) != nullptr;
    const double namePerSec = kRounds * (double)kGames / benchSeconds(start);

    start = std::chrono::steady_clock::now();
    int level = 0;
    for (int r = 0; r < kRounds; ++r)
        for (const std::string &stem : stems)
            found += dat.byLooseName(stem, "", &level) != nullptr;
    const double loosePerSec = kRounds * (double)kGames / benchSeconds(start);

    // A full run counts 3 x 10 x 20,000 = 600,000 hits.
    printf("  %d games, %.2f MiB: parse %.1f ms; lookups per second: by CRC %.2fM, by name %.2fM, "
           "by loose name %.2fM%s\n",
           kGames, (double)text.size() / 1048576.0, parseMs, crcPerSec / 1e6, namePerSec / 1e6, loosePerSec / 1e6,
           ok && found == 3u * kRounds * kGames ? "" : ", but a lookup or the parse failed");
}

CORVANE_BENCH(dat_parse_and_lookups);

}  // namespace
