// Host time of the game list TV mode's screens ask for on every draw:
// games(All) over a library of 5,000 entries (a BIOS file every 50th),
// and the entryFor lookup each visible tile makes with its index hint.
#include "bench/bench.h"

#include "library/library.h"
#include "library/library_service.h"
#include "tv/host_games.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

void tv_games_all()
{
    const int kEntries = 5000, kCalls = 200, kLookups = 1000000;
    cx::LibraryService library;
    library.entries.resize(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        cx::lib::Entry &entry = library.entries[i];
        entry.file.path = "/home/player/Games/Jaguar/Some Jaguar Game Title " + std::to_string(i) + ".j64";
        entry.title = "Some Jaguar Game Title " + std::to_string(i);
        entry.region = "World";
        entry.section = i % 50 == 49 ? cx::lib::Bios : i % 3 == 0 ? cx::lib::Cd : cx::lib::Cart;
    }

    size_t listed = 0;
    auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < kCalls; ++call)
        listed += cx::tv::gamesOf(library, cx::tv::List::All).size();
    double seconds = benchSeconds(start);
    printf("  games(All): %.0f calls per second over %d entries (%zu listed per call)\n", kCalls / seconds, kEntries,
           listed / kCalls);

    const std::vector<cx::tv::GameRef> games = cx::tv::gamesOf(library, cx::tv::List::All);
    size_t found = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLookups; ++i)
        found += cx::tv::findGameEntry(library.entries, games[(size_t)i % games.size()]) != nullptr;
    seconds = benchSeconds(start);
    printf("  entryFor: %.1f ns per lookup with a good index (%zu found)\n", seconds * 1e9 / kLookups, found);
}

}  // namespace

CORVANE_BENCH(tv_games_all);
