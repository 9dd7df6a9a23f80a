// The TV shell's base stack and frame over the fake host: sections and their
// stacks, retired screens kept alive until the next frame, the generation
// counter, Back and the tab intents, the queries the App and the script
// runner read, and the intents of a take with their auto-repeat flag.
#include "tests/frontend/input/input_test_events.h"
#include "tests/frontend/tv/tv_shell_fixture.h"

#include "tv/screens.h"
#include "tv/shell.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using cx::tv::Section;
using Kind = cx::tv::Shell::Row::Kind;
using tvtest::MakeStub;
using tvtest::StubScreen;

TEST_F(TvShellTest, TheFirstFrameWithTheBaseShownMakesTheHomeScreen)
{
    // A new shell starts with an empty stack, the Home section and generation 0.
    EXPECT_TRUE(shell.stack.empty());
    EXPECT_EQ(shell.section, Section::Home);
    EXPECT_EQ(shell.generation, 0u);

    shell.frame(0);
    EXPECT_TRUE(shell.stack.empty()) << "TV mode is off";
    host.tv = true;
    host.loaded = true;
    // With TV mode on but a game loaded, the frame builds nothing because the base is not shown.
    shell.frame(0);
    EXPECT_TRUE(shell.stack.empty()) << "a game is loaded";
    host.loaded = false;
    host.desktopOpen = true;
    shell.frame(0);
    // Home is built even though the desktop window holds the input: building depends on the base
    // being shown, not on ownership.
    EXPECT_EQ(shell.screenId(), "home") << "made even while a desktop window has the input";
    EXPECT_EQ(shell.generation, 1u);

    // A second frame with a screen already on the stack neither rebuilds it nor raises the
    // generation.
    shell.frame(0);
    EXPECT_EQ(shell.stack.size(), 1u);
    EXPECT_EQ(shell.generation, 1u) << "made once";
}

TEST_F(TvShellTest, StackOperationsIgnoreNullScreensAndSectionsOutsideTheFour)
{
    StartWithStub();
    const uint32_t gen = shell.generation;
    shell.push(nullptr);
    shell.openSection(Section::Library, nullptr);
    shell.retire(nullptr);
    // Only the four sections are accepted, so values just past either end are ignored.
    shell.setSection(static_cast<Section>(4));
    shell.setSection(static_cast<Section>(-1));
    StubScreen *stray = nullptr;
    // A real screen paired with an invalid section is also refused, and it is not placed on the
    // stack or among the retired screens.
    shell.openSection(static_cast<Section>(7), MakeStub(life, "stray", stray));
    EXPECT_EQ(shell.generation, gen);
    EXPECT_EQ(shell.stack.size(), 2u);
    EXPECT_EQ(shell.section, Section::Home);
    EXPECT_TRUE(shell.retired.empty());
    shell.frame(1);
    // The refused stray is the only stub destroyed by the next frame.
    EXPECT_EQ(life.destroyed, 1) << "the refused screen was not kept";
}

TEST_F(TvShellTest, PopNeverRemovesTheRootAndEveryChangeRaisesTheGeneration)
{
    StubScreen *stub = StartWithStub();
    uint32_t gen = shell.generation;
    // Popping raises the generation by one and moves the screen into the retired list instead of
    // destroying it.
    shell.pop();
    EXPECT_EQ(shell.generation, ++gen);
    EXPECT_EQ(shell.screenId(), "home");
    EXPECT_EQ(life.destroyed, 0) << "a popped screen lives until the next frame";
    EXPECT_EQ(shell.retired.size(), 1u);
    EXPECT_EQ(shell.retired[0].get(), stub);

    // Home's root is the only screen left, and popping it changes nothing.
    shell.pop();
    EXPECT_EQ(shell.generation, gen) << "the root stays";
    EXPECT_EQ(shell.stack.size(), 1u);

    // Switching section replaces the root and raises the generation exactly once.
    shell.setSection(Section::Settings);
    EXPECT_EQ(shell.generation, ++gen);
    EXPECT_EQ(shell.screenId(), "settings");
    EXPECT_EQ(shell.section, Section::Settings);
    // The frame destroys every retired screen and empties the list. Only the popped stub is
    // counted, because the counter tracks stubs alone.
    shell.frame(1);
    EXPECT_EQ(life.destroyed, 1);
    EXPECT_TRUE(shell.retired.empty());
}

TEST_F(TvShellTest, OpeningASectionRetiresTheWholeStackBottomFirst)
{
    host.tv = true;
    StubScreen *a = nullptr, *b = nullptr, *c = nullptr;
    // Without a frame, each openSection call places its screen as the new root directly.
    shell.openSection(Section::Library, MakeStub(life, "a", a));
    shell.push(MakeStub(life, "b", b));
    shell.openSection(Section::Achievements, MakeStub(life, "c", c));
    // The retired list keeps the old stack in bottom-to-top order, and the next frame destroys the
    // screens in that same order.
    ASSERT_EQ(shell.retired.size(), 2u);
    EXPECT_EQ(shell.retired[0].get(), a);
    EXPECT_EQ(shell.retired[1].get(), b);
    EXPECT_EQ(shell.screenId(), "c");
    EXPECT_EQ(shell.section, Section::Achievements);
    shell.frame(1);
    EXPECT_EQ(life.destroyedIds, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TvShellTest, AScreenThatPopsItselfInsideItsIntentLivesUntilTheNextFrame)
{
    StubScreen *stub = StartWithStub();
    // The screen pops itself while the shell is still delivering its intent. Because popping only
    // retires it, the stub can still be read after the frame.
    stub->onIntent = [this](Intent) { shell.pop(); };
    ASSERT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_RETURN), 10));
    shell.frame(10);
    EXPECT_EQ(stub->intents, std::vector<Intent>{Intent::Confirm}) << "still readable: not destroyed";
    EXPECT_EQ(life.destroyed, 0);
    EXPECT_EQ(shell.screenId(), "home");
    // The screen is destroyed only in the following frame.
    shell.frame(20);
    EXPECT_EQ(life.destroyed, 1);
}

TEST_F(TvShellTest, BaseIntentsMoveBetweenSectionsAndScreens)
{
    struct Case {
        const char *what;
        Section start;
        bool second;      // a stub over the section's root
        bool screenBack;  // the top screen handles Back itself
        Intent intent;
        Section section;  // afterwards
        std::string top;  // afterwards
        bool changed;     // the generation moved
    };
    // The tabs do not wrap: TabPrev at Home and TabNext at Settings change nothing. TabNext from
    // Home and TabPrev from Achievements both reach Library, so with four sections the order is
    // Home, Library, Achievements, Settings. Opening a new section drops any screens pushed over
    // the old root.
    const Case cases[] = {
        {"Back pops the pushed screen", Section::Library, true, false, Intent::Back, Section::Library, "library", true},
        {"Back the screen handles", Section::Library, true, true, Intent::Back, Section::Library, "stub", false},
        {"Back at another root opens Home", Section::Settings, false, false, Intent::Back, Section::Home, "home", true},
        {"Back at Home's root", Section::Home, false, false, Intent::Back, Section::Home, "home", false},
        {"TabPrev at Home", Section::Home, false, false, Intent::TabPrev, Section::Home, "home", false},
        {"TabNext at Settings", Section::Settings, false, false, Intent::TabNext, Section::Settings, "settings",
         false},
        {"TabNext at Home", Section::Home, true, false, Intent::TabNext, Section::Library, "library", true},
        {"TabPrev at Achievements", Section::Achievements, false, false, Intent::TabPrev, Section::Library,
         "library", true},
        {"None", Section::Library, true, false, Intent::None, Section::Library, "stub", false},
        {"Down to the top screen", Section::Library, true, false, Intent::Down, Section::Library, "stub", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own host, life counter and shell, so no case sees another's stack
        // or generation.
        tvtest::FakeHost h;
        h.tv = true;
        tvtest::StubLife l;
        cx::tv::Shell s(h);
        s.setSection(c.start);
        StubScreen *stub = nullptr;
        if (c.second) {
            s.push(MakeStub(l, "stub", stub));
            stub->handlesBack = c.screenBack;
        }
        // The generation is read after setup, so the check sees only what baseIntent changed.
        const uint32_t gen = s.generation;
        s.baseIntent(c.intent);
        EXPECT_EQ(s.section, c.section);
        EXPECT_EQ(s.screenId(), c.top);
        EXPECT_EQ(s.generation != gen, c.changed);
        if (stub) {
            // Back, the tabs and None are the shell's; Back asks the screen first.
            const std::vector<Intent> got = c.intent == Intent::Down ? std::vector<Intent>{Intent::Down}
                                                                     : std::vector<Intent>{};
            EXPECT_EQ(stub->intents, got);
            EXPECT_EQ(stub->backs, c.intent == Intent::Back ? 1 : 0);
        }
    }
}

TEST_F(TvShellTest, AnIntentWithAnEmptyStackChangesNothing)
{
    host.tv = true;
    // With no screen on the stack, Confirm and Back neither build a screen nor raise the
    // generation.
    shell.baseIntent(Intent::Confirm);
    shell.baseIntent(Intent::Back);
    EXPECT_TRUE(shell.stack.empty());
    EXPECT_EQ(shell.generation, 0u);
}

TEST_F(TvShellTest, BackAtRootTruthTable)
{
    struct Case {
        bool menu, tv, loaded;
        size_t screens;
        Section section;
        bool atRoot;
    };
    // With TV mode on, no game and the menu closed, Back is at the root only in Home with at most
    // one screen. It is also at the root whenever TV mode is off or a game runs with the menu
    // closed. An open menu is never at the root.
    const Case cases[] = {
        {false, true, false, 1, Section::Home, true},
        {false, true, false, 0, Section::Home, true},
        {false, true, false, 2, Section::Home, false},
        {false, true, false, 1, Section::Library, false},
        {false, false, false, 2, Section::Library, true}, // TV mode off
        {false, true, true, 2, Section::Library, true},   // a game runs
        {true, true, true, 1, Section::Home, false},      // the menu is open
        {true, false, false, 1, Section::Home, false},
    };
    for (const Case &c : cases) {
        tvtest::FakeHost h;
        tvtest::StubLife l;
        cx::tv::Shell s(h);
        StubScreen *stub = nullptr;
        // With no screens, only the section field is set, to check the empty-stack case.
        if (c.screens > 0)
            s.openSection(c.section, MakeStub(l, "a", stub));
        else
            s.section = c.section;
        if (c.screens > 1)
            s.push(MakeStub(l, "b", stub));
        // The host state is set after the stack is built, because building does not depend on it.
        h.tv = c.tv;
        h.loaded = c.loaded;
        s.menuOpen = c.menu;
        EXPECT_EQ(s.backAtRoot(), c.atRoot)
            << c.menu << c.tv << c.loaded << " screens " << c.screens << " section " << (int)c.section;
    }
}

TEST_F(TvShellTest, OwnsInputAndBaseActiveFollowTheHost)
{
    struct Case {
        bool tv, loaded, menu, desktop;
        bool owns, base;
    };
    // The base is active only when TV mode is on with no game loaded. A desktop window takes input
    // from the base but not from an open menu, and an open menu owns input even with TV mode off.
    const Case cases[] = {
        {true, false, false, false, true, true},
        {true, false, false, true, false, true},  // a desktop window has the input
        {false, false, false, false, false, false},
        {true, true, false, false, false, false}, // the game has the input
        {true, true, true, false, true, false},   // the menu over the game
        {true, true, true, true, true, false},    // the menu keeps it under a desktop window
        {false, true, true, false, true, false},
    };
    for (const Case &c : cases) {
        host.tv = c.tv;
        host.loaded = c.loaded;
        host.desktopOpen = c.desktop;
        shell.menuOpen = c.menu;
        EXPECT_EQ(shell.ownsInput(), c.owns) << c.tv << c.loaded << c.menu << c.desktop;
        EXPECT_EQ(shell.baseActive(), c.base) << c.tv << c.loaded << c.menu << c.desktop;
    }
}

TEST_F(TvShellTest, QueriesNameTheBaseScreenAndTheMenuScreen)
{
    StubScreen *stub = StartWithStub("letters");
    stub->label = "Zoop";
    stub->group = "z";
    EXPECT_EQ(shell.screenId(), "letters");
    EXPECT_EQ(shell.focusLabel(), "Zoop");
    EXPECT_EQ(shell.focusGroup(), "z");
    EXPECT_EQ(shell.menuScreenId(), "");

    // The menu over a running game: the menu screen speaks, the base screen
    // is still named.
    host.loaded = true;
    shell.menuOpen = true;
    StubScreen *inMenu = nullptr;
    // Pushing a screen into the menu marks it as being in the menu. The focus queries then follow
    // it, while screenId still names the base's top screen.
    shell.menuPushScreen(MakeStub(life, "settings", inMenu), Kind::Settings);
    ASSERT_EQ(shell.menuScreen.get(), inMenu);
    EXPECT_TRUE(inMenu->inMenu);
    inMenu->label = "Volume";
    inMenu->group = "audio";
    EXPECT_EQ(shell.screenId(), "letters");
    EXPECT_EQ(shell.menuScreenId(), "settings");
    EXPECT_EQ(shell.focusLabel(), "Volume");
    EXPECT_EQ(shell.focusGroup(), "audio");

    // Without a menu screen: the focused row's label, none outside the rows.
    shell.retire(std::move(shell.menuScreen));
    shell.rows = {{Kind::Resume, "Resume", -1, true}, {Kind::SaveState, "Save state", -1, true}};
    // The menu rows give the focus label by index: index 1 of 2 gives "Save state". Index 2 and -1
    // fall outside the rows and give an empty label, and rows never report a group.
    shell.menuFocus.count = 2;
    shell.menuFocus.index = 1;
    EXPECT_EQ(shell.focusLabel(), "Save state");
    EXPECT_EQ(shell.focusGroup(), "");
    shell.menuFocus.index = 2;
    EXPECT_EQ(shell.focusLabel(), "");
    shell.menuFocus.index = -1;
    EXPECT_EQ(shell.focusLabel(), "");

    // A shell that has never built a screen answers every query with an empty string.
    cx::tv::Shell empty(host);
    EXPECT_EQ(empty.screenId(), "");
    EXPECT_EQ(empty.focusLabel(), "");
    EXPECT_EQ(empty.focusGroup(), "");
}

TEST_F(TvShellTest, ShowingLibraryAndTheTvRowState)
{
    host.tv = true;
    shell.setSection(Section::Library);
    // The Library shows only while it is visible: in the base with TV mode on and no game, or as
    // the screen in the menu over a game. Another menu screen or another base section hides it.
    EXPECT_TRUE(shell.showingLibrary());
    host.tv = false;
    EXPECT_FALSE(shell.showingLibrary()) << "TV mode off";
    host.tv = true;
    host.loaded = true;
    EXPECT_FALSE(shell.showingLibrary()) << "a game covers the base";
    shell.menuOpen = true;
    EXPECT_FALSE(shell.showingLibrary()) << "the menu shows no screen";
    shell.menuPushScreen(cx::tv::makeLibraryScreen(host, shell), Kind::Library);
    EXPECT_TRUE(shell.showingLibrary());
    shell.menuPushScreen(cx::tv::makeOverlaysScreen(host, shell), Kind::Overlays);
    EXPECT_FALSE(shell.showingLibrary());
    shell.menuOpen = false;
    host.loaded = false;
    shell.setSection(Section::Home);
    EXPECT_FALSE(shell.showingLibrary());

    struct Case {
        bool available, on;
        int state;
    };
    // The TV row state is 0 when TV mode is unavailable, whether or not it is on; when it is
    // available, the state is 1 while TV mode is off and 2 while on.
    for (const Case &c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 1}, Case{true, true, 2}}) {
        host.tvAvail = c.available;
        host.tv = c.on;
        EXPECT_EQ(shell.tvRowState(), c.state) << c.available << c.on;
    }
}

TEST_F(TvShellTest, OpenSettingsAndLibrarySwitchTheSectionWithNoGameLoaded)
{
    // With TV mode off, both calls fail and build nothing.
    EXPECT_FALSE(shell.openSettings()) << "TV mode off";
    EXPECT_FALSE(shell.openLibrary());
    EXPECT_TRUE(shell.stack.empty());

    host.tv = true;
    EXPECT_TRUE(shell.openSettings());
    EXPECT_EQ(shell.section, Section::Settings);
    EXPECT_EQ(shell.screenId(), "settings");
    const uint32_t gen = shell.generation;
    // Asking for the section already shown succeeds without building a new screen, so the
    // generation stays the same.
    EXPECT_TRUE(shell.openSettings());
    EXPECT_EQ(shell.generation, gen) << "already shown: no new screen";

    StubScreen *stub = nullptr;
    shell.push(MakeStub(life, "details", stub));
    // Switching to Library drops the pushed details screen, leaving only the new root.
    EXPECT_TRUE(shell.openLibrary());
    EXPECT_EQ(shell.section, Section::Library);
    EXPECT_EQ(shell.screenId(), "library");
    EXPECT_EQ(shell.stack.size(), 1u);
}

TEST_F(TvShellTest, OpenSettingsAndLibraryWithAGameGoThroughTheMenu)
{
    host.tv = true;
    host.loaded = true;
    // A menu the host refuses to open shows nothing.
    host.pauseResult = false;
    host.pauseWhy = "Hardcore: pausing is available again in 3 s";
    EXPECT_FALSE(shell.openLibrary());
    EXPECT_FALSE(shell.menuOpen);
    EXPECT_EQ(shell.menuScreenId(), "");
    EXPECT_EQ(host.count("toast Hardcore: pausing is available again in 3 s"), 1);

    host.pauseResult = true;
    EXPECT_TRUE(shell.openLibrary());
    EXPECT_TRUE(shell.menuOpen);
    EXPECT_EQ(shell.menuScreenId(), "library");
    EXPECT_EQ(shell.menuScreenKind, Kind::Library);
    const cx::tv::Screen *shown = shell.menuScreen.get();
    EXPECT_TRUE(shell.openLibrary());
    // Asking again for the Library while it is already the menu screen keeps the same screen
    // object.
    EXPECT_EQ(shell.menuScreen.get(), shown) << "already shown";
    EXPECT_TRUE(shell.openSettings());
    EXPECT_EQ(shell.menuScreenId(), "settings");
    EXPECT_EQ(shell.menuScreenKind, Kind::Settings);
    // Switching the menu to Settings retires the Library screen, and the base stack is left
    // untouched.
    EXPECT_EQ(shell.retired.size(), 1u) << "the library screen is retired, not destroyed";
    EXPECT_TRUE(shell.stack.empty()) << "the base stays as it was";
}

TEST_F(TvShellTest, ClosingTheMenuRetiresItsScreensAndHandsTheGameBack)
{
    host.tv = true;
    host.loaded = true;
    shell.menuOpen = true;
    StubScreen *shown = nullptr, *parked = nullptr;
    shell.menuPushScreen(MakeStub(life, "library", shown), Kind::Library);
    shell.parkedScreen = MakeStub(life, "details", parked);
    host.calls.clear();
    // Closing retires both the shown and the parked menu screens without destroying them. It then
    // resumes the game, arms the release guard and clears holds, in that order.
    shell.closeMenu();
    EXPECT_FALSE(shell.menuOpen);
    EXPECT_EQ(shell.menuScreen, nullptr);
    EXPECT_EQ(shell.parkedScreen, nullptr);
    EXPECT_EQ(shell.retired.size(), 2u);
    EXPECT_EQ(life.destroyed, 0);
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"menuResume", "armReleaseGuard", "clearHolds"}));

    host.calls.clear();
    // Closing an already closed menu makes no host calls. toggleMenu pauses when opening and, when
    // closing, follows the same steps as closeMenu.
    shell.closeMenu();
    EXPECT_TRUE(host.actions().empty()) << "closed: nothing to close";
    shell.toggleMenu();
    EXPECT_TRUE(shell.menuOpen);
    shell.toggleMenu();
    EXPECT_FALSE(shell.menuOpen);
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"menuPause", "menuResume", "armReleaseGuard", "clearHolds"}));
}

TEST_F(TvShellTest, ALaunchFromTheBaseStartsAtOnceAndGuardsTheHeldButtons)
{
    host.tv = true;
    cx::tv::GameRef game;
    game.path = "/games/a.j64";
    cx::tv::StateRef state;
    state.slot = 4;
    // From the base, each request starts at once: a plain launch, or a launch from the state's
    // slot. Each is followed by the release guard and cleared holds, so buttons still held from
    // the menu do not reach the game.
    shell.requestLaunch(game, nullptr);
    shell.requestLaunch(game, &state);
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"launch /games/a.j64", "armReleaseGuard", "clearHolds",
                                                         "launchState /games/a.j64 4", "armReleaseGuard",
                                                         "clearHolds"}));
    host.calls.clear();
    shell.launched();
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"armReleaseGuard", "clearHolds"}));

    // Over a running game the menu opens to confirm; nothing starts yet.
    host.loaded = true;
    host.calls.clear();
    // Over a running game the request only pauses, opening the menu on the confirm-launch page.
    // The game starts later, if at all.
    shell.requestLaunch(game, nullptr);
    EXPECT_EQ(host.actions(), std::vector<std::string>{"menuPause"});
    EXPECT_TRUE(shell.menuOpen);
    EXPECT_EQ(shell.page, cx::tv::Shell::Page::ConfirmLaunch);
}

TEST_F(TvShellTest, AnOwnershipChangeForgetsHeldInput)
{
    StubScreen *stub = StartWithStub();
    const SDL_Event down = inputTestKeyDown(SDL_SCANCODE_RIGHT);
    ASSERT_TRUE(shell.handleEvent(down, 0));
    // The frame made while the desktop window has the input drops the held Right before it is
    // delivered.
    host.desktopOpen = true;
    shell.frame(0);
    host.desktopOpen = false;
    shell.frame(1000);
    EXPECT_TRUE(stub->intents.empty()) << "neither the press nor its repeats survive";

    // After ownership returns, a new press is delivered normally.
    ASSERT_TRUE(shell.handleEvent(down, 2000));
    shell.frame(2000);
    EXPECT_EQ(stub->intents, std::vector<Intent>{Intent::Right}) << "a new press after the change arrives";
}

TEST_F(TvShellTest, OnlyTheLastIntentOfAnAutoRepeatTakeIsFlaggedRepeating)
{
    StubScreen *stub = StartWithStub();
    std::vector<bool> flags;
    // The flag is read during each delivery: it is set only for the repeat of the held Down, which
    // comes after the fresh Return in the same frame.
    stub->onIntent = [&](Intent) { flags.push_back(shell.repeating); };
    ASSERT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_DOWN), 0));
    shell.frame(0);
    ASSERT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_RETURN), 500));
    // The Down held since 0 repeats in the same take as the fresh Return.
    shell.frame(500);
    EXPECT_EQ(stub->intents, (std::vector<Intent>{Intent::Down, Intent::Confirm, Intent::Down}));
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(shell.repeating) << "cleared after the take";
}

TEST_F(TvShellTest, NoIntentsReachTheBaseWhileADesktopWindowHasTheInput)
{
    StubScreen *stub = StartWithStub();
    host.desktopOpen = true;
    // While a desktop window has the input, the key is declined and even later frames deliver
    // nothing to the base.
    EXPECT_FALSE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_DOWN), 0));
    shell.frame(0);
    shell.frame(1000);
    EXPECT_TRUE(stub->intents.empty());
}

}  // namespace
