// The save-state catalogue with the record of each state's game: listing a
// states folder of ten slots (each with its thumbnail and record) and, as
// the slot menus do every frame, asking whose each of the ten slots is and
// finding each slot's file of the game under its two names; and
// another game of the same name choosing the name of its own states, from
// the disk and from a listing. Aim: under 1 ms for the ten.
#include "bench/bench.h"

#include "library/library_lists.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void state_catalogue()
{
    const char *base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/corvane-states-bench-XXXXXX";
    if (!mkdtemp(folder.data())) {
        printf("  state catalogue: no temporary folder\n");
        return;
    }
    folder += "/";
    cx::lib::StateIdentity game;
    game.crc = 0x1234ABCD;
    game.size = 4u << 20;
    game.name = "/home/player/roms/jaguar/A Game With A Long Title (World).j64";
    const std::string bytes(0x1000, 'S');
    std::vector<std::string> slots;
    for (int slot = 0; slot < 10; ++slot) {
        const std::string state = folder + cx::lib::stateFileName("A Game With A Long Title (World)", slot);
        std::ofstream(state, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
        std::ofstream(folder + cx::lib::thumbFileName("A Game With A Long Title (World)", slot), std::ios::binary)
            << "png";
        cx::lib::writeStateRecord(state, game);
        slots.push_back(state);
    }

    const int kRounds = 2000;
    size_t listed = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        for (const cx::lib::StateGame &group : cx::lib::listStatesFor(folder, 1))
            listed += cx::lib::stateBelongs(group.owner, game) ? group.states.size() : 0;
    const double listSec = benchSeconds(start) / kRounds;

    size_t own = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        for (const std::string &state : slots)
            own += cx::lib::stateFileBelongs(state, game) ? 1 : 0;
    const double askSec = benchSeconds(start) / kRounds;

    // What the slot menus ask now: each slot's file of the game, the newest
    // of its two names.
    size_t found = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        for (int slot = 0; slot < 10; ++slot)
            found += cx::lib::newestOwnFile(cx::lib::slotFiles("A Game With A Long Title (World)", game, folder, slot),
                                            game) == slots[(size_t)slot];
    const double findSec = benchSeconds(start) / kRounds;

    // Another game of the same name chooses the name of its own states:
    // from the disk (before a save) and from a listing (the library).
    cx::lib::StateIdentity other = game;
    other.crc ^= 1;
    size_t distinct = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        distinct += cx::lib::stateBaseFor("A Game With A Long Title (World)", other, folder, folder) !=
                    "A Game With A Long Title (World)";
    const double nameSec = benchSeconds(start) / kRounds;
    const std::vector<cx::lib::StateGame> listing = cx::lib::listStatesFor(folder, 1);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        distinct += cx::lib::stateBaseIn(listing, "A Game With A Long Title (World)", other) !=
                    "A Game With A Long Title (World)";
    const double listedNameSec = benchSeconds(start) / kRounds;

    printf("  state catalogue, ten slots with their records: listing %.1f us (%zu states), whose each is %.1f us "
           "(%zu own), each slot's file found %.1f us (%zu found), another game's name %.1f us from the disk, %.2f "
           "us from the listing (%zu own names; aim: under 1000 us)\n",
           listSec * 1e6, listed / kRounds, askSec * 1e6, own / kRounds, findSec * 1e6, found / kRounds,
           nameSec * 1e6, listedNameSec * 1e6, distinct / kRounds);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

CORVANE_BENCH(state_catalogue);
