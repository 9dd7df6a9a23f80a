// Host time of the game list TV mode's screens ask for on every draw:
// games(All) over a library of 5,000 entries (a BIOS file every 50th),
// and the entryFor lookup each visible tile makes with its index hint; one
// refresh of the Home screen's three rails over the same library; and the
// Library screen's refresh of all games under a two-letter filter, which
// runs on every intent, typed letter and draw.
#include "bench/bench.h"

#include "library/library.h"
#include "library/library_service.h"
#include "tests/frontend/tv/fake_host.h"
#include "tv/host_games.h"
#include "tv/screens.h"
#include "tv/screens_library.h"
#include "tv/shell.h"

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int kEntries = 5000;

// 5,000 entries, a BIOS file every 50th and a disc every third.
void fillLibrary(cx::LibraryService &library)
{
    library.entries.resize(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        cx::lib::Entry &entry = library.entries[i];
        entry.file.path = "/home/player/Games/Jaguar/Some Jaguar Game Title " + std::to_string(i) + ".j64";
        entry.title = "Some Jaguar Game Title " + std::to_string(i);
        entry.region = "World";
        entry.section = i % 50 == 49 ? cx::lib::Bios : i % 3 == 0 ? cx::lib::Cd : cx::lib::Cart;
    }
}

// The host answers the game lists from the library, as the application does.
class LibraryHost : public tvtest::FakeHost
{
public:
    explicit LibraryHost(cx::LibraryService &library) : library(library) {}
    std::vector<cx::tv::GameRef> games(cx::tv::List list) override { return cx::tv::gamesOf(library, list); }

    cx::LibraryService &library;
};

void tv_games_all()
{
    const int kCalls = 200, kLookups = 1000000;
    cx::LibraryService library;
    fillLibrary(library);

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

void tv_home_refresh()
{
    const int kRefreshes = 200;
    cx::LibraryService library;
    fillLibrary(library);
    // The longest recently played list the library keeps, and 200 favourites.
    for (int i = 0; i < 200; ++i) {
        cx::lib::UserItem item;
        item.path = library.entries[(size_t)i * 7].file.path;
        item.title = library.entries[(size_t)i * 7].title;
        if (i < (int)cx::lib::kRecentLimit)
            library.store.lists.recents.push_back(item);
        library.store.lists.favorites.push_back(item);
    }
    library.store.revision++;
    LibraryHost host(library);
    cx::tv::Shell shell(host);

    // A new screen refreshes its rails on its first intent.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRefreshes; ++i) {
        std::unique_ptr<cx::tv::Screen> home = cx::tv::makeHomeScreen(host, shell);
        home->intent(cx::tv::Intent::Right);
        host.calls.clear();
    }
    const double seconds = benchSeconds(start);
    printf("  Home refresh: %.1f us per refresh over %d entries (recent %zu, favourites %zu, disc %zu)\n",
           seconds * 1e6 / kRefreshes, kEntries, cx::tv::gamesOf(library, cx::tv::List::Recent).size(),
           cx::tv::gamesOf(library, cx::tv::List::Favorites).size(),
           cx::tv::gamesOf(library, cx::tv::List::Disc).size());
}

void tv_library_filter()
{
    const int kRefreshes = 500;
    cx::LibraryService library;
    fillLibrary(library);
    LibraryHost host(library);
    cx::tv::Shell shell(host);
    cx::tv::LibraryScreen screen(host, shell);
    // Every title holds "ga" (Jaguar, Game): the worst case, all of them kept.
    screen.typed('g');
    screen.typed('a');

    const auto start = std::chrono::steady_clock::now();
    size_t shown = 0;
    for (int i = 0; i < kRefreshes; ++i) {
        screen.refresh();
        shown += screen.games.size();
        host.calls.clear();
    }
    const double seconds = benchSeconds(start);
    printf("  Library refresh with filter \"%s\": %.0f refreshes per second over %d entries (%zu shown)\n",
           screen.filter.c_str(), kRefreshes / seconds, kEntries, shown / kRefreshes);
}

}  // namespace

CORVANE_BENCH(tv_games_all);
CORVANE_BENCH(tv_home_refresh);
CORVANE_BENCH(tv_library_filter);
