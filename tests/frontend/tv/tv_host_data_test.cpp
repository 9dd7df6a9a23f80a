// The TV host's data over a headless App on the scripted core: the running
// game's title, the glyphs of keyboard and pad, games that left the library,
// launches and the events they queue, a game's save states with their
// thumbnails, and the overlay rows with the debugger tools the test
// registers.
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/input/virtual_pads_fixture.h"
#include "tests/frontend/library/library_states_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include "common/png.h"
#include "debug/debug_session.h"
#include "host/paths.h"
#include "library/library.h"
#include "shell/app.h"
#include "shell/events.h"
#include "tv/app_host.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cx::tv::GameRef;
using cx::tv::Intent;
using cx::tv::StateRef;

// Fixture that owns a headless App started on a data folder of the core host test; tvHost is that
// App's host. TearDown drains queued launch events before destroying the App, and captures stderr
// around destruction so shutdown messages stay out of the test output.
class TvHostData : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(app(), Path("data"));
    }
    void TearDown() override
    {
        DrainUserEvents();
        testing::internal::CaptureStderr();
        owned.reset();
        testing::internal::GetCapturedStderr();
        CoreHostTest::TearDown();
    }

    cx::App &app() { return *owned; }
    cx::tv::AppHost &tvHost() { return *owned->tvHost; }

    // The library's entry, in the App's library, and its GameRef.
    GameRef AddEntry(const std::string &path, cx::lib::Section section)
    {
        // The index is the position just pushed, so the second entry added gets index 1. Bumping
        // entriesVersion lets the host notice the change.
        cx::lib::Entry entry;
        entry.file.path = path;
        entry.section = section;
        entry.title = cx::pathStem(path);
        app().library.entries.push_back(entry);
        app().library.entriesVersion++;
        GameRef game;
        game.path = path;
        game.title = entry.title;
        game.index = (int32_t)app().library.entries.size() - 1;
        return game;
    }

    // The one queued user event, taken out of the queue.
    static bool TakeLaunch(SDL_Event &event)
    {
        SDL_PumpEvents();
        return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1;
    }
    // kEventOpenWithStatePrompt carries a C++ PlaylistStateLaunch, which must be released with
    // delete. Every other user event carries SDL-allocated memory, which is released with
    // SDL_free.
    static void DrainUserEvents()
    {
        SDL_Event event;
        while (TakeLaunch(event))
            if (event.user.code == (int32_t)cx::kEventOpenWithStatePrompt)
                delete static_cast<cx::PlaylistStateLaunch *>(event.user.data1);
            else
                SDL_free(event.user.data1);
    }

    // Reads the whole config file, so tests can check what a toggle saved to disk.
    std::string ConfigText()
    {
        std::ifstream in(app().paths.configFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<cx::App> owned;
};

TEST_F(TvHostData, TheTitleIsTheRunningGamesAndEmptyWithoutOne)
{
    // The title is the stem of the opened cartridge's file name. closeContent writes to stderr,
    // which is captured to keep the output quiet.
    EXPECT_EQ(tvHost().gameTitle(), "");
    OpenQuietly(app(), cartridge("Ball Game.j64"));
    EXPECT_EQ(tvHost().gameTitle(), "Ball Game");
    testing::internal::CaptureStderr();
    app().closeContent();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tvHost().gameTitle(), "");
}

TEST_F(TvHostData, GlyphsFollowTheLastInputAndAnUnpluggedPadFallsBackToKeys)
{
    // Before any input the glyphs are key names, and Start has no key, so its glyph is empty.
    EXPECT_EQ(tvHost().glyph(Intent::Confirm), "Enter");
    EXPECT_EQ(tvHost().glyph(Intent::Up), "Up");
    EXPECT_EQ(tvHost().glyph(Intent::Start), "");

    // The pad that gave the last input is not open (unplugged): keys.
    SDL_Event press;
    SDL_zero(press);
    press.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    // Pad 4242 was never opened. lastInputPad is set, yet every glyph falls back to the key names.
    press.gbutton.which = 4242;
    tvHost().noteInput(press);
    ASSERT_TRUE(tvHost().lastInputPad);
    EXPECT_EQ(tvHost().glyph(Intent::Confirm), "Enter");
    EXPECT_EQ(tvHost().glyph(Intent::Left), "Left");
    EXPECT_EQ(tvHost().glyph(Intent::PageNext), "Page Down");
}

TEST_F(TvHostData, AnOpenPadNamesItsButtons)
{
    // The test is skipped without the gamepad subsystem, or when a real pad is already connected,
    // since that pad could change the names.
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD))
        GTEST_SKIP() << "no SDL gamepad subsystem: " << SDL_GetError();
    if (!cx::InputManager::connectedPadNames().empty()) {
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
        GTEST_SKIP() << "a gamepad is connected already";
    }
    const SDL_JoystickID id = AttachVirtualGamepad("TV glyph pad", 0x045e, 0x02ea, true);
    ASSERT_NE(id, 0u);
    // The virtual pad is opened through the App's input, so the glyph lookup can find it by the
    // event's id.
    app().input.openPad(id);
    SDL_Event press;
    SDL_zero(press);
    press.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    press.gbutton.which = id;
    tvHost().noteInput(press);

    for (const Intent direction : {Intent::Up, Intent::Down, Intent::Left, Intent::Right})
        EXPECT_EQ(tvHost().glyph(direction), "D-pad") << (int)direction;
    EXPECT_EQ(tvHost().glyph(Intent::Confirm), "A") << "the south button of an Xbox pad";
    EXPECT_EQ(tvHost().glyph(Intent::Back), "B");
    // TabNext takes the pad's own button name rather than the keyboard's "Tab".
    EXPECT_NE(tvHost().glyph(Intent::TabNext), "Tab") << "the pad's own name for it";
    // These intents have no pad button, so their glyph is empty.
    for (const Intent none : {Intent::None, Intent::Search, Intent::LongConfirm})
        EXPECT_EQ(tvHost().glyph(none), "") << (int)none;

    // A key press hands the hints back to the keyboard.
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_EVENT_KEY_DOWN;
    tvHost().noteInput(key);
    EXPECT_EQ(tvHost().glyph(Intent::Confirm), "Enter");

    // Input is shut down before the virtual joystick is detached, so no open handle points at a
    // detached device.
    app().input.shutdown();
    SDL_DetachVirtualJoystick(id);
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

TEST_F(TvHostData, AGameThatLeftTheLibraryAnswersEmptyAndDoesNothing)
{
    // The GameRef's index 0 points at Ball's entry while its path is Gone. The host checks the
    // path, so every call answers empty or false and nothing is queued or saved.
    AddEntry(Path("Ball.j64"), cx::lib::Cart);
    GameRef gone;
    gone.path = Path("Gone.j64");
    gone.index = 0; // points at another entry
    StateRef state;
    state.slot = 1;
    state.file = gone.path;

    const cx::tv::Image art = tvHost().art(gone);
    EXPECT_EQ(art.texture, 0u);
    EXPECT_FALSE(art.loading);
    EXPECT_TRUE(tvHost().states(gone).empty());
    const cx::tv::Image thumb = tvHost().stateThumb(gone, state);
    EXPECT_EQ(thumb.texture, 0u);
    EXPECT_FALSE(thumb.loading);
    EXPECT_FALSE(tvHost().launch(gone));
    EXPECT_FALSE(tvHost().launchState(gone, state));
    EXPECT_FALSE(tvHost().isFavorite(gone));
    tvHost().setFavorite(gone, true);
    EXPECT_TRUE(app().library.store.lists.favorites.empty());
    EXPECT_EQ(tvHost().achGameId(gone), 0u);
    SDL_Event event;
    EXPECT_FALSE(TakeLaunch(event)) << "nothing was queued";
    EXPECT_EQ(tvHost().entryFor(gone), nullptr);
}

TEST_F(TvHostData, LaunchesQueueTheOpenGameEvents)
{
    AddEntry(Path("Ball.j64"), cx::lib::Cart);
    GameRef ball = AddEntry(Path("Zap.j64"), cx::lib::Cart);
    // The stale index does not match the path, so entryFor searches by path and finds entry 1.
    ball.index = 0; // stale: found by path
    ASSERT_EQ(tvHost().entryFor(ball), &app().library.entries[1]);

    EXPECT_TRUE(tvHost().launch(ball));
    SDL_Event event;
    ASSERT_TRUE(TakeLaunch(event));
    EXPECT_EQ((uint32_t)event.user.code, cx::kEventOpenFile);
    EXPECT_EQ((intptr_t)event.user.data2, 1) << "the launch flag";
    EXPECT_STREQ(static_cast<char *>(event.user.data1), Path("Zap.j64").c_str());
    SDL_free(event.user.data1);
    // Launching only queues an event. The game is not loaded until the App handles that event.
    EXPECT_FALSE(tvHost().gameLoaded()) << "the game opens when the App handles the event";

    // A state that is not in the catalogue is still asked for.
    StateRef missing;
    missing.slot = 7;
    missing.file = Path("Zap.j64");
    // A slot that is missing from the catalogue is still queued as an open-with-state event.
    EXPECT_TRUE(tvHost().launchState(ball, missing));
    ASSERT_TRUE(TakeLaunch(event));
    EXPECT_EQ((uint32_t)event.user.code, cx::kEventOpenWithState);
    EXPECT_EQ((intptr_t)event.user.data2, 1007);
    SDL_free(event.user.data1);
    EXPECT_FALSE(TakeLaunch(event));
}

TEST_F(TvHostData, FavouritesGoThroughTheLibrary)
{
    // The list store is opened on a file, so favourites can be stored. games(Favorites) then
    // reflects every change made through the host.
    app().library.store.open(Path("lists.json"));
    const GameRef ball = AddEntry(Path("Ball.j64"), cx::lib::Cart);
    EXPECT_FALSE(tvHost().isFavorite(ball));
    tvHost().setFavorite(ball, true);
    EXPECT_TRUE(tvHost().isFavorite(ball));
    const std::vector<GameRef> favorites = tvHost().games(cx::tv::List::Favorites);
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites[0].path, ball.path);
    tvHost().setFavorite(ball, false);
    EXPECT_FALSE(tvHost().isFavorite(ball));
    EXPECT_TRUE(tvHost().games(cx::tv::List::Favorites).empty());
}

TEST_F(TvHostData, StatesListTheCatalogueWithTheirThumbnails)
{
    const std::string states = Path("states") + "/";
    // The states folder ends in a slash. uploadTexture hands out 100, 101 and so on, so each
    // texture number shows the order of the loads, and freeing does nothing.
    app().library.statesDir = states;
    app().library.instance = 1;
    unsigned nextTexture = 100;
    app().library.uploadTexture = [&](const void *, int, int) { return nextTexture++; };
    app().library.freeTexture = [](unsigned) {};
    StatesWriteAt(states + "Ball.slot3.state", "x", 1700000300);
    StatesWriteAt(states + "Ball.auto.state", "x", 1700000200);
    StatesWriteAt(states + "Ball.slot1.state", "x", 1700000100);
    // The state for Other belongs to another stem and must not appear in Ball's list.
    StatesWriteAt(states + "Other.slot1.state", "x", 1700000400);
    for (const char *shot : {"Ball.slot3.png", "Ball.slot1.png", "Ball.auto.png"}) {
        std::vector<uint8_t> grey(8 * 4, 0x80);
        size_t size = 0;
        // An 8 by 4 single-channel grey PNG, so the thumbnail's size can be checked.
        uint8_t *png = PngEncode(grey.data(), 8, 4, 1, &size);
        ASSERT_NE(png, nullptr);
        WriteFile(states + shot, std::string((const char *)png, size));
        free(png);
    }
    ASSERT_EQ(cx::lib::thumbFileName("Ball", 3), "Ball.slot3.png");
    const GameRef ball = AddEntry(Path("Ball.j64"), cx::lib::Cart);

    const std::vector<StateRef> list = tvHost().states(ball);
    ASSERT_EQ(list.size(), 3u);
    // Newest first: slot 3 at 1700000300, the auto state as slot -1 at 1700000200, then slot 1 at
    // 1700000100.
    const int32_t slots[] = {3, -1, 1};
    const int64_t times[] = {1700000300, 1700000200, 1700000100};
    for (size_t i = 0; i < list.size(); i++) {
        EXPECT_EQ(list[i].slot, slots[i]);
        EXPECT_EQ(list[i].time, times[i]);
        EXPECT_EQ(list[i].file, ball.path) << "the entry's own file";
    }

    // Two thumbnails load per frame; the third waits for the next one.
    const cx::tv::Image first = tvHost().stateThumb(ball, list[0]);
    EXPECT_EQ(first.texture, 100u);
    EXPECT_EQ(first.width, 8);
    EXPECT_EQ(first.height, 4);
    EXPECT_FALSE(first.loading);
    EXPECT_EQ(tvHost().stateThumb(ball, list[1]).texture, 101u);
    const cx::tv::Image third = tvHost().stateThumb(ball, list[2]);
    EXPECT_EQ(third.texture, 0u);
    EXPECT_TRUE(third.loading);
    // Resetting the per-frame count lets the third thumbnail load, taking texture 102.
    app().library.thumbLoads = 0; // what the next frame's pump does
    EXPECT_EQ(tvHost().stateThumb(ball, list[2]).texture, 102u);
    EXPECT_EQ(tvHost().stateThumb(ball, list[0]).texture, 100u) << "kept, not loaded again";

    // A state that no longer matches by slot and file has no picture.
    StateRef other = list[0];
    other.file = Path("Elsewhere.j64");
    const cx::tv::Image none = tvHost().stateThumb(ball, other);
    EXPECT_EQ(none.texture, 0u);
    EXPECT_FALSE(none.loading);
    other = list[0];
    other.slot = 5;
    EXPECT_EQ(tvHost().stateThumb(ball, other).texture, 0u);
}

TEST_F(TvHostData, TheOverlayRowsAndTheirToggles)
{
    // With no tools registered, only the three fixed overlay rows are listed.
    app().debug.tools.clear();
    std::vector<cx::tv::ToggleRow> rows = tvHost().overlayRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, "fps");
    EXPECT_EQ(rows[0].label, "Show FPS");
    EXPECT_EQ(rows[1].key, "keypad");
    EXPECT_EQ(rows[1].label, "Keypad overlay");
    EXPECT_EQ(rows[2].key, "controls");
    EXPECT_EQ(rows[2].label, "Controls overlay");
    for (const cx::tv::ToggleRow &row : rows) {
        EXPECT_FALSE(row.on) << row.key;
        EXPECT_TRUE(row.enabled) << row.key;
        EXPECT_EQ(row.note, "") << row.key;
    }

    // Show FPS is saved at once; the keypad is not saved at all.
    ASSERT_FALSE(app().settings.showFps);
    tvHost().toggleOverlay("fps");
    EXPECT_TRUE(app().settings.showFps);
    EXPECT_NE(ConfigText().find("ui.show_fps=1"), std::string::npos) << ConfigText();
    // Clearing the flag in memory only, then finding "ui.show_fps=1" still in the file, proves
    // that the keypad toggle wrote no config.
    app().settings.showFps = false; // in memory only
    tvHost().toggleOverlay("keypad");
    EXPECT_TRUE(app().input.keypadOverlay.open);
    EXPECT_NE(ConfigText().find("ui.show_fps=1"), std::string::npos) << "the keypad toggle saved nothing";
    tvHost().toggleOverlay("controls");
    EXPECT_TRUE(app().input.overlayState.shown);
    rows = tvHost().overlayRows();
    EXPECT_FALSE(rows[0].on);
    EXPECT_TRUE(rows[1].on);
    EXPECT_TRUE(rows[2].on);
    tvHost().toggleOverlay("controls");
    EXPECT_FALSE(app().input.overlayState.shown);
    // Unknown and empty keys are ignored, so the keypad overlay stays open.
    tvHost().toggleOverlay("bogus");
    tvHost().toggleOverlay("");
    EXPECT_TRUE(app().input.keypadOverlay.open);
}

TEST_F(TvHostData, ToolRowsSayWhyAToolCannotBeToggled)
{
    int memoryToggles = 0, cpuToggles = 0;
    bool memoryOpen = false;
    cx::DebugSession &debug = app().debug;
    debug.tools.clear();
    // Memory has an is-open query and a toggle. The CPU tool needs a halt and has no query. The
    // scope tool has no toggle, so it gets no row, which makes 5 rows: 3 fixed plus 2.
    cx::DebugTool memory;
    memory.id = "memory";
    memory.label = "Memory viewer...";
    memory.isOpen = [&] { return memoryOpen; };
    memory.toggle = [&] { memoryToggles++; };
    cx::DebugTool cpu;
    cpu.id = "cpu";
    cpu.label = "CPU debugger\xE2\x80\xA6";
    cpu.toggle = [&] { cpuToggles++; };
    cpu.needsHalt = true;
    cx::DebugTool inert; // drawn by nobody yet: no toggle, no row
    inert.id = "scope";
    inert.label = "Audio scope...";
    debug.tools = {memory, inert, cpu};

    struct Case {
        bool attached, content, hardcore, halted;
        bool memoryEnabled, cpuEnabled;
        const char *note;
    };
    const char *const kOff = "Debug windows are off (hardcore, the emulation thread, or no game)";
    // A detached table, no content, or hardcore disables both tools with kOff as the note.
    // Otherwise memory is enabled, and the CPU tool is enabled only when halted; when not halted,
    // its note asks to break in first.
    const Case cases[] = {
        {true, true, false, false, true, false, "Break into the game first (F9)"},
        {true, true, false, true, true, true, ""},
        {true, true, true, true, false, false, kOff},
        {true, true, true, false, false, false, kOff},
        {false, true, false, true, false, false, kOff},
        {true, false, false, true, false, false, kOff},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.attached) + std::to_string(c.content) + std::to_string(c.hardcore) +
                     std::to_string(c.halted));
        debug.tableAttached = c.attached;
        debug.contentLoaded = c.content;
        debug.hardcore = c.hardcore;
        debug.halted = c.halted;
        // memoryOpen flips in each case, proving that the row's on state follows the is-open
        // query.
        memoryOpen = !memoryOpen;
        const std::vector<cx::tv::ToggleRow> rows = tvHost().overlayRows();
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[3].key, "tool:memory");
        // Both labels lose their trailing marker.
        EXPECT_EQ(rows[3].label, "Memory viewer");
        EXPECT_EQ(rows[3].on, memoryOpen);
        EXPECT_EQ(rows[3].enabled, c.memoryEnabled);
        EXPECT_EQ(rows[3].note, c.memoryEnabled ? "" : kOff);
        EXPECT_EQ(rows[4].key, "tool:cpu");
        EXPECT_EQ(rows[4].label, "CPU debugger");
        EXPECT_FALSE(rows[4].on) << "no is-open query";
        EXPECT_EQ(rows[4].enabled, c.cpuEnabled);
        EXPECT_EQ(rows[4].note, c.cpuEnabled ? "" : c.note);

        const int memoryBefore = memoryToggles, cpuBefore = cpuToggles;
        // A disabled tool's toggle is never called. The tool without a toggle, an unknown id and
        // an empty id are all ignored.
        tvHost().toggleOverlay("tool:memory");
        tvHost().toggleOverlay("tool:cpu");
        tvHost().toggleOverlay("tool:scope");
        tvHost().toggleOverlay("tool:nothing");
        tvHost().toggleOverlay("tool:");
        EXPECT_EQ(memoryToggles - memoryBefore, c.memoryEnabled ? 1 : 0);
        EXPECT_EQ(cpuToggles - cpuBefore, c.cpuEnabled ? 1 : 0);
    }
    debug.tools.clear();
    // Leaves the session with no tools and every flag off before TearDown destroys the App.
    debug.tableAttached = debug.contentLoaded = debug.hardcore = debug.halted = false;
}

TEST_F(TvHostData, TheClockIsEitherFormatOfTheTimeOfDay)
{
    // The format follows the system's locale: either shape is right.
    const std::string clock = tvHost().clockText();
    ASSERT_FALSE(clock.empty());
    // The 24-hour shape is five characters with a colon at index 2, such as "09:05". The 12-hour
    // shape ends in " AM" or " PM" and has at least seven characters, such as "9:05 AM".
    const bool twentyFour = clock.size() == 5 && clock[2] == ':';
    const bool twelve = clock.size() >= 7 && (clock.substr(clock.size() - 3) == " AM" || clock.substr(clock.size() - 3) == " PM");
    EXPECT_TRUE(twentyFour || twelve) << clock;
}

}  // namespace
