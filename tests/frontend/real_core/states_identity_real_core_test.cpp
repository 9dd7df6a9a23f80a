// Save states and save RAM with the real core: two different cartridges of
// one file name in two folders share the plain name of their files. Played
// in turn, each keeps its own slots, automatic state, thumbnails, records
// and cartridge save under a name no other game uses, is offered its own
// automatic state, loads its own slot with F7, and the library lists each
// game's own states.
#include "shell/app.h"

#include "library/library_service.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

class StatesIdentityRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    static void Drop(cx::App &app, const std::string &path)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_DROP_FILE;
        event.drop.data = path.c_str();
        app.handleEvent(event, true);
    }

    // A desktop session on the shared data folder (only desktop runs keep
    // and offer automatic states), resume mode Ask.
    void Start(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        app.host.probeOptions();
        app.headless = false;
        app.settings.resumeMode = 1;
    }

    // Bytes that differ between two texts, counting a length difference.
    static size_t Differing(const std::string &a, const std::string &b)
    {
        size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            n += a[i] != b[i];
        return n;
    }

    static std::string LastNotice(const cx::App &app)
    {
        return app.notices.empty() ? std::string() : app.notices.back().text;
    }
};

TEST_F(StatesIdentityRealCore, TwoCartridgesOfOneNameKeepTheirOwnStatesAndSaves)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    REQUIRE_HOMEBREW("poly_engine.j64");
    const std::string games[2] = {Path("a/game.j64"), Path("b/game.j64")};
    const char *const sources[2] = {"jag_ball.j64", "poly_engine.j64"};
    uint32_t crcs[2] = {};
    for (int g = 0; g < 2; ++g) {
        std::filesystem::create_directories(Path(g == 0 ? "a" : "b"));
        std::filesystem::copy_file(kHomebrew + "/" + sources[g], games[g]);
        bool found = false;
        const std::vector<uint8_t> bytes = content_test::ReadFileBytes(games[g], &found);
        ASSERT_TRUE(found);
        crcs[g] = content_test::ZlibCrc(bytes);
    }
    ASSERT_NE(crcs[0], crcs[1]);
    char second[32];
    snprintf(second, sizeof second, "game-%08X", crcs[1]);
    const std::string names[2] = {"game", second};

    // What each game wrote last: file path -> bytes.
    std::map<std::string, std::string> saved[2];
    std::string saveRam[2];
    for (int round = 0; round < 2; ++round) {
        for (int g = 0; g < 2; ++g) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + sources[g]);
            cx::App app;
            ASSERT_NO_FATAL_FAILURE(Start(app));
            Drop(app, games[g]);
            ASSERT_TRUE(app.host.isLoaded());
            ASSERT_EQ(app.host.loadedPath(), games[g]);
            const std::string states = app.paths.statesDir, saves = app.paths.savesDir;
            EXPECT_EQ(app.statePath(0), states + names[g] + ".slot0.state");
            EXPECT_EQ(app.host.saveRamPath(), saves + names[g] + ".srm");
            void *region = nullptr;
            size_t size = 0;
            ASSERT_TRUE(app.host.memoryRegion(0, region, size));
            ASSERT_EQ(size, 128u);

            if (round == 0) {
                EXPECT_FALSE(app.resumePrompt.open) << "nothing of this game's to resume";
                EXPECT_FALSE(app.slotExists(0));
            } else {
                // Its own cartridge save, its own resume offer, its own slot.
                EXPECT_TRUE(std::string((const char *)region, size) == saveRam[g]);
                ASSERT_TRUE(app.resumePrompt.open);
                app.answerResume(true, false);
                EXPECT_EQ(LastNotice(app), "State loaded from Auto-save");
                app.runInlineFrames(5);
                app.currentSlot = 0;
                TapKey(app, SDLK_F7, SDL_SCANCODE_F7);
                ASSERT_EQ(LastNotice(app), "State loaded from Slot 0");
                // Saved again at once, the loaded machine is this game's: its
                // state is (nearly: the GPU program's machine keeps a few
                // counters of its own) the one loaded, far from the other's.
                ASSERT_TRUE(app.saveState(9, true, {}));
                const std::string again = ReadFile(app.statePath(9));
                const std::string other = saved[1 - g][app.paths.statesDir + names[1 - g] + ".slot0.state"];
                const size_t fromOwn = Differing(again, saved[g][app.statePath(0)]);
                EXPECT_LT(fromOwn * 50, Differing(again, other)) << fromOwn << " bytes differ from its own state";
                if (g == 0) {
                    EXPECT_EQ(fromOwn, 0u) << "jag_ball's machine saves back byte for byte";
                }
                saved[g][app.statePath(9)] = again;
            }

            app.runInlineFrames(30 + 20 * g + 10 * round);
            app.currentSlot = 0;
            TapKey(app, SDLK_F5, SDL_SCANCODE_F5);
            ASSERT_EQ(LastNotice(app), "State saved to Slot 0");
            // The game writes its cartridge save.
            for (size_t i = 0; i < size; ++i)
                ((uint8_t *)region)[i] = (uint8_t)(i * 3 + 17 * g + 101 * round);
            saveRam[g].assign((const char *)region, size);
            app.framesSinceOpen = 400; // played long enough for an automatic state
            app.shutdown();

            // What this game has on disk now.
            const std::string state = states + names[g];
            for (const std::string &path :
                 {state + ".slot0.state", state + ".slot0.state.id", state + ".slot0.png", state + ".auto.state",
                  state + ".auto.state.id", state + ".auto.png", saves + names[g] + ".srm",
                  saves + names[g] + ".srm.id"}) {
                ASSERT_TRUE(cx::fileExists(path)) << path;
                saved[g][path] = ReadFile(path);
            }
            EXPECT_TRUE(saved[g][saves + names[g] + ".srm"] == saveRam[g]);
            EXPECT_NE(saved[g][states + names[g] + ".slot0.state.id"].find("name=" + games[g] + "\n"),
                      std::string::npos);
            unwireRealCoreHost();
        }
    }

    // Every file is byte for byte what its game saved last.
    for (int g = 0; g < 2; ++g)
        for (const auto &[path, bytes] : saved[g])
            EXPECT_TRUE(ReadFile(path) == bytes) << path << " is not what " << sources[g] << " saved";

    // The library lists each game's own states under its tile.
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    app.config.set("library.dir.0", Path("a"));
    app.config.set("library.dir.1", Path("b"));
    app.library.start(app.paths, app.config, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app.library.entries.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        app.library.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(app.library.entries.size(), 2u);
    for (const cx::lib::Entry &entry : app.library.entries) {
        const int g = entry.file.path == games[0] ? 0 : 1;
        SCOPED_TRACE(sources[g]);
        ASSERT_EQ(entry.file.path, games[g]);
        const cx::lib::StateGame *own = app.library.statesFor(entry);
        ASSERT_NE(own, nullptr);
        std::vector<std::string> listed;
        for (const cx::lib::StateInfo &state : own->states)
            listed.push_back(state.path.substr(app.paths.statesDir.size()));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{names[g] + ".auto.state", names[g] + ".slot0.state",
                                                    names[g] + ".slot9.state"}));
    }
    ASSERT_EQ(app.library.stateGames().size(), 2u) << "two games, two groups";
    for (const cx::lib::StateGame &group : app.library.stateGames()) {
        const cx::lib::Entry *entry = app.library.entryForState(group);
        ASSERT_NE(entry, nullptr) << group.base;
        EXPECT_EQ(entry->file.path, games[group.base == "game" ? 0 : 1]) << group.base;
    }
    app.library.stop();
    app.shutdown();
}

}  // namespace
