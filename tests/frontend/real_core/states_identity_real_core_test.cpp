// Save states and save RAM with the real core: two different cartridges of
// one file name in two folders share the plain name of their files. Played
// in turn, each keeps its own slots, automatic state, thumbnails, records
// and cartridge save under a name no other game uses, is offered its own
// automatic state, loads its own slot with F7, and the library lists each
// game's own states. No save is ever dropped or lost: a damaged record
// sends F5 to the game's own name, where F7 finds it; files from before the
// records are kept when the other game of the name replaces them, and load
// into their game; and a cartridge that counts in its EEPROM, rebuilt in
// place, reads the save its earlier build wrote.
#include "shell/app.h"

#include "host/instance.h"
#include "library/library_service.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"
#include "tests/support/unwritable_folders.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

    // Copies a homebrew cartridge to the path; its CRC-32.
    static uint32_t CopyCartridge(const char *source, const std::string &path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(kHomebrew + "/" + source, path, std::filesystem::copy_options::overwrite_existing);
        bool found = false;
        return content_test::ZlibCrc(content_test::ReadFileBytes(path, &found));
    }

    // Writes build n of the cartridge that counts its starts in its EEPROM
    // (tests/support/programs/eeprom_count.s); builds differ in one byte
    // outside the program. Its CRC-32; 0 when the program was not built.
    static uint32_t CountingCartridge(const std::string &path, uint8_t build)
    {
        const std::vector<uint8_t> program = content_test::M68kProgram("eeprom_count");
        if (program.empty())
            return 0;
        std::vector<uint8_t> image = content_test::CartImage();
        std::copy(program.begin(), program.end(), image.begin() + (content_test::kCartEntry - 0x800000));
        image[0x8000] = build;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write((const char *)image.data(), (std::streamsize)image.size());
        return content_test::ZlibCrc(image);
    }

    // The count the counting cartridge wrote to its EEPROM this session,
    // after the frames it needs; 0 when it has not finished.
    static uint32_t CountWritten(cx::App &app)
    {
        app.runInlineFrames(10);
        void *ram = nullptr;
        size_t size = 0;
        if (!app.host.memoryRegion(RETRO_MEMORY_SYSTEM_RAM, ram, size) || size < 0x10008)
            return 0;
        const uint8_t *bytes = (const uint8_t *)ram + 0x10000;
        if (bytes[4] != 0x60 || bytes[5] != 0x0D || bytes[6] != 0x00 || bytes[7] != 0x01)
            return 0;
        return (uint32_t)bytes[0] << 8 | bytes[1];
    }

    // With the save at home deleted, the next start of the game counts from
    // 1: no kept copy comes back in its place.
    void ExpectACountFromOneWithoutTheSaveAtHome(const std::string &save, const std::string &game)
    {
        ASSERT_TRUE(std::filesystem::remove(save));
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, game);
        EXPECT_EQ(CountWritten(app), 1u) << "counted from 1";
        app.shutdown();
    }

    // Every file in the folder (not below it) with its bytes.
    static std::map<std::string, std::string> FilesIn(const std::string &folder)
    {
        std::map<std::string, std::string> files;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = ReadFile(entry.path().string());
        return files;
    }

    static std::string Own(const char *plain, uint32_t crc)
    {
        char name[64];
        snprintf(name, sizeof name, "%s-%08X", plain, crc);
        return name;
    }

    // Every path below the folder with the bytes of its files.
    static std::map<std::string, std::string> TreeOf(const std::string &folder)
    {
        std::map<std::string, std::string> tree;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
            tree[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "(folder)";
        return tree;
    }
};

#define REQUIRE_COUNTING_CARTRIDGE(crc)                                                                        \
    do {                                                                                                       \
        if ((crc) == 0)                                                                                        \
            GTEST_SKIP() << "68000 test program eeprom_count was not built (needs m68k-linux-gnu-as and "      \
                            "m68k-linux-gnu-objcopy at configure time)";                                       \
    } while (0)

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

// A damaged record beside slot 0's state: F5 saves under the game's own
// name and says so, F7 loads that state, and the damaged state and record
// stay byte for byte.
TEST_F(StatesIdentityRealCore, ADamagedRecordSendsTheSaveToTheOwnNameWhereF7FindsIt)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string game = Path("a/game.j64");
    const std::string own = Own("game", CopyCartridge("jag_ball.j64", game));
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    Drop(app, game);
    ASSERT_TRUE(app.host.isLoaded());
    const std::string states = app.paths.statesDir;
    app.runInlineFrames(20);
    app.currentSlot = 0;
    TapKey(app, SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_EQ(LastNotice(app), "State saved to Slot 0");
    WriteFile(states + "game.slot0.state.id", "CXSTATEID1\ncrc=D9E7");
    const std::map<std::string, std::string> before = FilesIn(states);

    app.runInlineFrames(25);
    TapKey(app, SDLK_F5, SDL_SCANCODE_F5);
    EXPECT_EQ(LastNotice(app), "Slot 0 saved as " + own + ".slot0.state: game.slot0.state has a record that cannot "
                               "be read, so it may be another game's; it is kept");
    const std::string saved = ReadFile(states + own + ".slot0.state");
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(cx::fileExists(states + own + ".slot0.png"));
    EXPECT_NE(ReadFile(states + own + ".slot0.state.id").find("name=" + game + "\n"), std::string::npos);
    EXPECT_EQ(app.statePath(0), states + own + ".slot0.state");
    EXPECT_EQ(app.thumbPath(0), states + own + ".slot0.png");
    EXPECT_TRUE(app.slotExists(0));

    app.runInlineFrames(30);
    TapKey(app, SDLK_F7, SDL_SCANCODE_F7);
    ASSERT_EQ(LastNotice(app), "State loaded from Slot 0");
    // jag_ball's machine saves back byte for byte: the state loaded was
    // the own name's, not the damaged one of an earlier frame.
    ASSERT_TRUE(app.saveState(9, true, {}));
    const std::string again = ReadFile(app.statePath(9));
    EXPECT_TRUE(again == saved);
    EXPECT_FALSE(again == before.at("game.slot0.state"));
    for (const auto &[name, bytes] : before)
        EXPECT_TRUE(ReadFile(states + name) == bytes) << name << " changed";
    app.shutdown();
}

// An earlier version left the first game's states and cartridge save
// without records. The other game of the same name runs first, saves and
// quits: every byte of the first game's files stays on disk, kept under
// names that say so, listed without a record, and they load into the first
// game, whose cartridge save goes on from its kept count.
TEST_F(StatesIdentityRealCore, FilesFromBeforeTheRecordsAreKeptListedAndLoadIntoTheirGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    REQUIRE_HOMEBREW("poly_engine.j64");
    const std::string first = Path("a/game.j64"), second = Path("b/game.j64");
    CopyCartridge("jag_ball.j64", first);
    CopyCartridge("poly_engine.j64", second);
    std::string states;
    {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, first);
        states = app.paths.statesDir;
        app.runInlineFrames(40);
        ASSERT_TRUE(app.saveState(0, true, {}));
        app.framesSinceOpen = 400;
        app.shutdown();
        unwireRealCoreHost();
    }
    for (const char *record : {"game.slot0.state.id", "game.auto.state.id"})
        ASSERT_TRUE(std::filesystem::remove(states + record)) << record;
    const std::map<std::string, std::string> old = FilesIn(states);
    ASSERT_EQ(old.size(), 4u) << "two states and their pictures";
    std::map<std::string, std::filesystem::file_time_type> dates;
    for (const auto &[name, bytes] : old)
        dates[name] = std::filesystem::last_write_time(states + name);

    {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, second);
        ASSERT_TRUE(app.resumePrompt.open) << "a state without a record belongs to every game of its name";
        EXPECT_TRUE(app.resumePrompt.unrecorded);
        app.answerResume(false, false);
        app.runInlineFrames(30);
        app.currentSlot = 0;
        TapKey(app, SDLK_F5, SDL_SCANCODE_F5);
        EXPECT_EQ(LastNotice(app), "State saved to Slot 0");
        app.framesSinceOpen = 400;
        app.shutdown();
        unwireRealCoreHost();
    }
    // Every old byte is on disk, under the kept names, with the old dates.
    for (const auto &[name, bytes] : old) {
        const std::string kept = "game (before records)" + name.substr(4);
        EXPECT_TRUE(ReadFile(states + kept) == bytes) << kept << " is not " << name << " as it was";
        EXPECT_TRUE(std::filesystem::last_write_time(states + kept) == dates[name]) << kept << " has another date";
    }
    EXPECT_NE(ReadFile(states + "game.slot0.state.id").find("name=" + second + "\n"), std::string::npos);
    // Listed as one group without a record.
    std::vector<std::string> listed;
    for (const cx::lib::StateGame &group : cx::lib::listStatesFor(states, 1)) {
        std::string plain, word;
        if (cx::lib::freeNameOf(group.base, plain, word)) {
            EXPECT_FALSE(group.owner.known());
            for (const cx::lib::StateInfo &state : group.states)
                listed.push_back(state.path.substr(states.size()));
        }
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"game (before records).auto.state",
                                                "game (before records).slot0.state"}));

    // The first game again: not offered the other's automatic state; the
    // kept slot loads into it and is its machine (saved back byte for byte).
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    Drop(app, first);
    EXPECT_FALSE(app.resumePrompt.open);
    app.runInlineFrames(5);
    ASSERT_TRUE(app.loadStateFile(states + "game (before records).slot0.state", "game (before records).slot0.state"));
    EXPECT_EQ(LastNotice(app), "State loaded from game (before records).slot0.state");
    ASSERT_TRUE(app.saveState(9, true, {}));
    EXPECT_TRUE(ReadFile(app.statePath(9)) == old.at("game.slot0.state"));
    app.shutdown();
}

// The same for cartridge saves: the first game's count, saved before
// records, is kept when the second game of the name replaces it, and the
// first game, with no save of its own, counts on from it.
TEST_F(StatesIdentityRealCore, ACartridgeSaveFromBeforeTheRecordsIsKeptAndCountsOnInItsGame)
{
    const std::string first = Path("a/game.j64"), second = Path("b/game.j64");
    const uint32_t firstCrc = CountingCartridge(first, 1);
    REQUIRE_COUNTING_CARTRIDGE(firstCrc);
    CountingCartridge(second, 2);
    std::string saves;
    for (uint32_t expected : {1u, 2u}) {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, first);
        saves = app.paths.savesDir;
        EXPECT_EQ(CountWritten(app), expected);
        app.shutdown();
        unwireRealCoreHost();
    }
    ASSERT_TRUE(std::filesystem::remove(saves + "game.srm.id"));
    const std::string old = ReadFile(saves + "game.srm");
    ASSERT_EQ(old.size(), 128u);

    {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, second);
        EXPECT_EQ(CountWritten(app), 3u) << "a save without a record belongs to every game of its name";
        app.shutdown();
        unwireRealCoreHost();
    }
    EXPECT_TRUE(ReadFile(saves + "game (before records).srm") == old) << "kept byte for byte";
    EXPECT_NE(ReadFile(saves + "game.srm.id").find("name=" + second + "\n"), std::string::npos);

    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    Drop(app, first);
    EXPECT_EQ(app.host.saveRamPath(), saves + Own("game", firstCrc) + ".srm");
    EXPECT_EQ(CountWritten(app), 3u) << "counted on from the kept save";
    app.shutdown();
    EXPECT_TRUE(ReadFile(saves + "game (before records).srm") == old);
    EXPECT_NE(ReadFile(saves + Own("game", firstCrc) + ".srm.id").find("name=" + first + "\n"), std::string::npos);
}

// A cartridge rebuilt in place (same path, other bytes) reads the save its
// earlier build wrote, at a new open and at a reload on change, and the
// record follows the new content; an earlier build's state is not loaded
// and stays on disk.
TEST_F(StatesIdentityRealCore, ACartridgeRebuiltInPlaceReadsItsEarlierBuildsSave)
{
    const std::string game = Path("homebrew/game.j64");
    REQUIRE_COUNTING_CARTRIDGE(CountingCartridge(game, 1));
    std::string saves, states, oldState;
    {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, game);
        saves = app.paths.savesDir;
        states = app.paths.statesDir;
        EXPECT_EQ(CountWritten(app), 1u);
        ASSERT_TRUE(app.saveState(0, true, {}));
        oldState = ReadFile(states + "game.slot0.state");
        app.shutdown();
        unwireRealCoreHost();
    }

    CountingCartridge(game, 2);
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    app.setReloadOnChange(true);
    Drop(app, game);
    EXPECT_EQ(app.host.saveRamPath(), saves + "game.srm");
    EXPECT_EQ(CountWritten(app), 2u) << "the earlier build's save";
    // The earlier build's state is another game's: not loaded, kept.
    TapKey(app, SDLK_F7, SDL_SCANCODE_F7);
    EXPECT_NE(LastNotice(app), "State loaded from Slot 0");
    EXPECT_FALSE(app.loadStateFile(states + "game.slot0.state", "game.slot0.state"));
    EXPECT_EQ(LastNotice(app).rfind("This state belongs to another game (" + game + ", CRC ", 0), 0u)
        << LastNotice(app);
    EXPECT_TRUE(ReadFile(states + "game.slot0.state") == oldState);

    // Rebuilt again while it runs: reloaded on the change (once the file
    // has held still for a few polls), the save counts on.
    const uint32_t third = CountingCartridge(game, 3);
    std::filesystem::last_write_time(game, std::filesystem::last_write_time(game) + std::chrono::seconds(2));
    testing::internal::CaptureStderr();
    for (int poll = 0; poll < 10 && app.stateIdentity().crc != third; ++poll) {
        app.devFlow.nextPoll = 0.0;
        app.pollContentChange();
    }
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.stateIdentity().crc, third) << "no reload within ten polls of the change";
    EXPECT_EQ(CountWritten(app), 3u) << "the reload read the save of the build before";
    app.shutdown();
    char crc[16];
    snprintf(crc, sizeof crc, "crc=%08X\n", third);
    const std::string record = ReadFile(saves + "game.srm.id");
    EXPECT_NE(record.find(crc), std::string::npos) << "the record follows the new content: " << record;
    EXPECT_NE(record.find("name=" + game + "\n"), std::string::npos) << record;
    EXPECT_TRUE(ReadFile(states + "game.slot0.state") == oldState);
}

// A folder stands where the counting cartridge's save would go. Each run's
// save goes under the game's own name instead, and the next run reads it:
// the count goes on, and the folder with its contents stays as it was.
TEST_F(StatesIdentityRealCore, AFolderWhereTheSaveGoesLeavesItAndTheNextRunCountsOn)
{
    const std::string game = Path("homebrew/count.j64");
    const uint32_t crc = CountingCartridge(game, 1);
    REQUIRE_COUNTING_CARTRIDGE(crc);
    const std::string saves = Path("data/saves/");
    std::filesystem::create_directories(saves + "count.srm/inside");
    WriteFile(saves + "count.srm/inside/note.txt", "not a save");
    const std::map<std::string, std::string> folder = TreeOf(saves + "count.srm");
    for (uint32_t expected : {1u, 2u}) {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        ASSERT_EQ(app.paths.savesDir, saves);
        Drop(app, game);
        EXPECT_EQ(CountWritten(app), expected);
        testing::internal::CaptureStderr();
        app.shutdown();
        testing::internal::GetCapturedStderr();
        unwireRealCoreHost();
    }
    EXPECT_TRUE(std::filesystem::is_directory(saves + "count.srm"));
    EXPECT_EQ(TreeOf(saves + "count.srm"), folder);
    EXPECT_EQ(ReadFile(saves + Own("count", crc) + ".srm").size(), 128u);
}

// The saves folder cannot be written for one run: its log names count.srm
// and the system's reason, and the next run, with the folder writable again,
// reads that run's save.
TEST_F(StatesIdentityRealCore, AReadOnlySavesFolderForOneRunLosesNoCount)
{
    const std::string game = Path("homebrew/count.j64");
    REQUIRE_COUNTING_CARTRIDGE(CountingCartridge(game, 1));
    const std::string saves = Path("data/saves/");
    for (uint32_t expected : {1u, 2u, 3u}) {
        SCOPED_TRACE(expected);
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, game);
        EXPECT_EQ(CountWritten(app), expected);
        if (expected == 2) {
            const std::string log = LogInUnwritableFolders({saves}, [&] { app.closeContent(); });
            EXPECT_NE(log.find(saves + "count.srm: Permission denied"), std::string::npos) << log;
        }
        testing::internal::CaptureStderr();
        app.shutdown();
        testing::internal::GetCapturedStderr();
        unwireRealCoreHost();
        // The runs lie apart in time, as a player's do.
        if (expected == 1)
            std::filesystem::last_write_time(saves + "count.srm", std::filesystem::last_write_time(saves + "count.srm") -
                                                                      std::chrono::seconds(60));
    }
    // The third run took the kept save home: none is kept any more, and with
    // the save at home deleted the game starts over.
    for (const auto &entry : std::filesystem::directory_iterator(Path("data/rescued-saves")))
        EXPECT_NE(entry.path().extension(), ".srm") << entry.path() << " is still kept";
    ExpectACountFromOneWithoutTheSaveAtHome(saves + "count.srm", game);
}

// Two copies on one data folder whose saves folder is read-only: the second
// copy still starts, counts on and keeps its save in its own rescued saves
// folder, as the first copy keeps its own. With the folder writable again,
// each copy's next start reads its own newest save and takes it home; and
// with the first copy's save at home deleted, its next start counts from 1.
TEST_F(StatesIdentityRealCore, TwoCopiesCountOnThroughAReadOnlySavesFolder)
{
    const std::string game = Path("homebrew/count.j64");
    REQUIRE_COUNTING_CARTRIDGE(CountingCartridge(game, 1));
    const std::string data = Path("data") + "/";
    const std::string saves = data + "saves/";
    const std::string rescued = data + "rescued-saves/";
    std::filesystem::create_directories(saves);
    // Ages a file by the seconds: the sessions lie apart in time.
    const auto age = [](const std::string &file, int seconds) {
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::seconds(seconds));
    };
    // The first copy, twice, with its saves kept in the rescued saves.
    for (uint32_t expected : {1u, 2u}) {
        SCOPED_TRACE("first copy, read-only, run " + std::to_string(expected));
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, game);
        EXPECT_EQ(CountWritten(app), expected);
        LogInUnwritableFolders({saves}, [&] { app.closeContent(); });
        testing::internal::CaptureStderr();
        app.shutdown();
        testing::internal::GetCapturedStderr();
        unwireRealCoreHost();
        age(rescued + (expected == 1 ? "count.srm" : "count (saved apart).srm"), expected == 1 ? 120 : 60);
    }
    // The second copy, while the first runs: twice, in the saves folder read-only all along.
    cx::InstanceLock first;
    ASSERT_EQ(first.acquire(data), 1);
    for (uint32_t expected : {1u, 2u}) {
        SCOPED_TRACE("second copy, read-only, run " + std::to_string(expected));
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        std::string savesDir;
        const std::string log = LogInUnwritableFolders({saves}, [&] {
            ASSERT_TRUE(app.takeInstance());
            savesDir = app.paths.savesDir;
            Drop(app, game);
            EXPECT_EQ(CountWritten(app), expected);
            app.closeContent();
        });
        EXPECT_EQ(savesDir, rescued + "instance-2/");
        EXPECT_NE(log.find("[app] cannot create " + saves + "instance-2/: "), std::string::npos) << log;
        EXPECT_NE(log.find("Permission denied: this copy's save RAM goes to " + rescued + "instance-2/"),
                  std::string::npos)
            << log;
        testing::internal::CaptureStderr();
        app.shutdown();
        testing::internal::GetCapturedStderr();
        unwireRealCoreHost();
    }
    ASSERT_TRUE(cx::fileExists(rescued + "instance-2/count.srm"));
    age(rescued + "instance-2/count.srm", 90);
    first.release();

    // Writable again. The first copy reads its newest kept save and takes it home.
    {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        Drop(app, game);
        EXPECT_EQ(CountWritten(app), 3u) << "counted on from its newest kept save";
        testing::internal::CaptureStderr();
        app.shutdown();
        testing::internal::GetCapturedStderr();
        unwireRealCoreHost();
    }
    EXPECT_TRUE(cx::fileExists(saves + "count.srm"));
    EXPECT_FALSE(cx::fileExists(rescued + "count.srm"));
    EXPECT_FALSE(cx::fileExists(rescued + "count (saved apart).srm"));
    // The second copy reads its own, not the first copy's newer one.
    ASSERT_EQ(first.acquire(data), 1);
    {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        ASSERT_TRUE(app.takeInstance());
        EXPECT_EQ(app.paths.savesDir, saves + "instance-2/");
        Drop(app, game);
        EXPECT_EQ(CountWritten(app), 3u) << "counted on from its own save";
        testing::internal::CaptureStderr();
        app.shutdown();
        testing::internal::GetCapturedStderr();
        unwireRealCoreHost();
    }
    first.release();
    EXPECT_TRUE(cx::fileExists(saves + "instance-2/count.srm"));
    EXPECT_FALSE(cx::fileExists(rescued + "instance-2/count.srm"));

    // The first copy's save at home deleted: it starts over.
    ExpectACountFromOneWithoutTheSaveAtHome(saves + "count.srm", game);
}

// F5 with a folder in the place of the slot's file: the state goes under the
// game's own name, the folder stays, and F7 loads the state.
TEST_F(StatesIdentityRealCore, F5WithAFolderInTheSlotsPlaceSavesUnderTheOwnNameAndF7LoadsIt)
{
    const std::string game = Path("homebrew/count.j64");
    const uint32_t crc = CountingCartridge(game, 1);
    REQUIRE_COUNTING_CARTRIDGE(crc);
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    Drop(app, game);
    ASSERT_EQ(CountWritten(app), 1u);
    const std::string states = app.paths.statesDir;
    std::filesystem::create_directories(states + "count.slot0.state/inside");
    app.currentSlot = 0;
    TapKey(app, SDLK_F5, SDL_SCANCODE_F5);
    const std::string own = Own("count", crc);
    EXPECT_EQ(LastNotice(app), "Slot 0 saved as " + own + ".slot0.state: count.slot0.state is a folder; it is kept");
    EXPECT_TRUE(cx::fileExists(states + own + ".slot0.state"));
    EXPECT_TRUE(std::filesystem::is_directory(states + "count.slot0.state/inside"));

    // The count in memory changes; F7 brings back the saved one.
    void *ram = nullptr;
    size_t size = 0;
    ASSERT_TRUE(app.host.memoryRegion(RETRO_MEMORY_SYSTEM_RAM, ram, size));
    ((uint8_t *)ram)[0x10001] = 0x77;
    ASSERT_EQ(CountWritten(app), 0x77u);
    TapKey(app, SDLK_F7, SDL_SCANCODE_F7);
    EXPECT_EQ(LastNotice(app), "State loaded from Slot 0");
    EXPECT_EQ(CountWritten(app), 1u);
    app.shutdown();
}

// A states folder that cannot be written: F5's notice gives the system's
// reason.
TEST_F(StatesIdentityRealCore, F5IntoAReadOnlyStatesFolderSaysWhy)
{
    const std::string game = Path("homebrew/count.j64");
    REQUIRE_COUNTING_CARTRIDGE(CountingCartridge(game, 1));
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    Drop(app, game);
    ASSERT_EQ(CountWritten(app), 1u);
    const std::string states = app.paths.statesDir;
    app.currentSlot = 2;
    LogInUnwritableFolders({states}, [&] { TapKey(app, SDLK_F5, SDL_SCANCODE_F5); });
    EXPECT_EQ(LastNotice(app), "Save state failed: cannot write " + states + "count.slot2.state: Permission denied");
    EXPECT_FALSE(cx::fileExists(states + "count.slot2.state"));
    app.shutdown();
}

}  // namespace
