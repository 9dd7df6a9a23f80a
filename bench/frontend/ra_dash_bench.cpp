// The games dashboard's library match: 2,000 games of both consoles against
// a library of 20,000 entries, a third of the games found by hash, a third
// by title and a third not at all. Prints the time of one match (the goal
// is under 50 ms) and the round trip of the list through the cache text.
#include "bench/bench.h"

#include "achievements/ra_dash.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

std::string raDashBenchHash(uint32_t i)
{
    char text[40];
    snprintf(text, sizeof text, "%08x%08x%08x%08x", i * 2654435761u, i, ~i, i * 40503u);
    return text;
}

void ra_dash_match_library()
{
    const uint32_t kGames = 2000;
    const uint32_t kItems = 20000;
    std::vector<cx::ra::LibItem> items;
    items.reserve(kItems);
    for (uint32_t i = 0; i < kItems; ++i) {
        cx::ra::LibItem item;
        item.index = i;
        item.disc = i % 10 == 0;
        item.title = "Library Title " + std::to_string(i) + " (Europe)";
        item.datName = i % 3 ? "Library Title " + std::to_string(i) + " (World) (Rev 1)" : "";
        item.hash = i % 2 ? raDashBenchHash(i) : "";
        items.push_back(item);
    }
    std::vector<cx::ra::GameEntry> games;
    games.reserve(kGames);
    for (uint32_t g = 0; g < kGames; ++g) {
        cx::ra::GameEntry game;
        game.id = g + 1;
        const uint32_t item = g * 10 + 1;  // odd: hashed cartridges
        game.consoleId = 17;
        game.numAchievements = 10;
        if (g % 3 == 0) {
            game.title = "~Hack~ Unrelated " + std::to_string(g);
            game.hashes = {raDashBenchHash(1000000 + g), raDashBenchHash(item)};
        } else if (g % 3 == 1) {
            game.title = "The Library Title " + std::to_string(item);
            game.hashes = {raDashBenchHash(2000000 + g)};
        } else {
            game.title = "Missing & Gone " + std::to_string(g);
        }
        games.push_back(game);
    }

    const int kRounds = 20;
    uint64_t matched = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
        matched = cx::ra::matchLibrary(games, items);
    const double matchMs = benchSeconds(start) * 1e3 / kRounds;

    start = std::chrono::steady_clock::now();
    std::vector<cx::ra::GameEntry> back;
    int64_t savedAt = 0;
    bool ok = true;
    for (int r = 0; r < kRounds; ++r)
        ok = cx::ra::deserializeGames(cx::ra::serializeGames(games, 1700000000), back, savedAt) && ok;
    const double cacheMs = benchSeconds(start) * 1e3 / kRounds;

    uint64_t want = 0;  // every game but the third kind
    for (uint32_t g = 0; g < kGames; ++g)
        want += g % 3 != 2;
    printf("  %u games against %u library entries: match %.2f ms (goal under 50 ms), %llu matched; "
           "cache write and read %.2f ms%s\n",
           kGames, kItems, matchMs, (unsigned long long)matched, cacheMs,
           ok && matched == want && back.size() == kGames ? "" : ", but a match or the cache round trip failed");
}

CORVANE_BENCH(ra_dash_match_library);

}  // namespace
