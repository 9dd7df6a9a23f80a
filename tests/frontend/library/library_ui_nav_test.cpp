// The library's gamepad commands on a headless App: what each queued command
// does in the focused region, the frame-end tab steps and Back, the search
// field's hand-over to the pad, the life of a tile menu request, and the
// Save states tab published to the desktop navigation.
#include "tests/frontend/library/library_ui_fixture.h"

#include "input/desktop_nav_app.h"
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <algorithm>

namespace {

using NavCmds = std::vector<cx::DeskCmd>;
using NavOutcome = std::vector<std::string>;

// Builds one queued desk command. Kind is a plain int, so a kind no handler knows (42 below) can
// be queued too. Key names the entry, either a path or "path#slot" for a state, and stays empty
// for tab steps, Search and Back.
cx::DeskCmd NavCmd(int kind, const std::string &key = std::string())
{
    cx::DeskCmd cmd;
    cmd.kind = kind;
    cmd.key = key;
    return cmd;
}

class LibraryUiNav : public LibraryUiTest
{
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        cx::LibraryService &lib = library();
        lib.entries = {LibraryUiEntry("/g/Ball.j64", "Ball"), LibraryUiEntry("/g/Saga.cue", "Saga", cx::lib::Cd, 1),
                       LibraryUiEntry("/sys/boot.rom", "Boot ROM", cx::lib::Bios)};
        // The entry list is replaced wholesale, so its version is bumped along with it.
        ++lib.entriesVersion;
    }

    // Each accessor returns a reference into entries by position, so it is valid only while
    // entries is not reassigned; FillFrame takes its pointers after SetUp for that reason.
    const cx::lib::Entry &Ball() { return library().entries[0]; }
    const cx::lib::Entry &Saga() { return library().entries[1]; }
    const cx::lib::Entry &Boot() { return library().entries[2]; }

    // The frame's lists as the grid and the strips would leave them: Ball
    // in the favourites strip, all three in the grid, and two states, one of
    // a game the library does not have.
    void FillFrame()
    {
        cx::g_df.fav = {&Ball()};
        cx::g_df.grid = {&Ball(), &Saga(), &Boot()};
        // The second state has no entry and slot -1, under the key "Lost#-1"; the cases below
        // expect a confirm on it to do nothing.
        cx::g_df.states = {{&Ball(), 3, "/g/Ball.j64#3", ""}, {nullptr, -1, "Lost#-1", ""}};
    }

    // One library frame: the commands run in the focused region, then the
    // frame ends. What happened, in words.
    NavOutcome RunFrame(int region, const NavCmds &commands)
    {
        FillFrame();
        // Set to 1 so that reading 0 after the frame proves a settings save happened; the outcome
        // then reports both the tab shown and the tab written to the config file.
        library().zoomSaveAt = 1; // cleared by a settings save
        app->deskPad.nav.region = region;
        app->deskPad.commands = commands;
        // Favourites are compared before and after, so only a net change shows, as "favourites N"
        // with the new count; a game starred twice ends where it began and reports nothing.
        const std::vector<std::string> favouritesBefore = Favourites();
        cx::runDeskCommands(*app, library());
        EXPECT_TRUE(app->deskPad.commands.empty()) << "the queue is taken whole";
        NavOutcome out;
        // The tile menu request is read before finishDeskFrame because frame ends age it and can
        // drop it (see the three-frame test below); " scroll" is added when the frame was also
        // asked to scroll.
        if (cx::g_tileCmd.pending)
            out.push_back("menu " + cx::g_tileCmd.key + (cx::g_df.scroll ? " scroll" : ""));
        cx::finishDeskFrame(*app, library());
        // The launches the frame made, in the harness's words, such as "game <path> pad=1" or
        // "state <path> slot=N".
        for (const std::string &launch : TakeLaunches())
            out.push_back(launch);
        if (GuardArmed())
            out.push_back("guard");
        if (Favourites() != favouritesBefore)
            out.push_back("favourites " + std::to_string(Favourites().size()));
        if (library().zoomSaveAt == 0)
            out.push_back("tab " + std::to_string(library().section) + " saved " +
                          std::to_string(SavedSection()));
        if (!library().visible)
            out.push_back("closed");
        if (library().focusSearch)
            out.push_back("search");
        return out;
    }

    std::vector<std::string> Favourites()
    {
        std::vector<std::string> paths;
        for (const cx::lib::Entry &entry : library().entries)
            if (library().isFavorite(entry))
                paths.push_back(entry.file.path);
        return paths;
    }

    // Loads a fresh Config from the app's config path, so only what reached the file counts; -1
    // means the key was never written.
    int SavedSection() const
    {
        cx::Config saved;
        saved.load(app->config.path);
        return saved.getInt("library.section", -1);
    }
};

// One row of the table below: the commands run in region, and want holds the outcome strings in
// the order RunFrame reports them.
struct LibraryUiNavCase {
    const char *what;
    int region;
    NavCmds commands;
    int section;     // the tab shown
    bool shown;      // the pad's focus ring is shown
    bool loaded;     // a game is loaded
    bool homeLibrary;
    NavOutcome want;
};

TEST_F(LibraryUiNav, CommandsActOnTheEntriesOfTheFocusedRegion)
{
    using K = cx::DeskCmd;
    // Tab numbers do not step in numeric order: two steps from tab 0 land on 3, two from 5 reach
    // 2, which is the last tab, and stop there. Back closes only when a game is loaded (guarded)
    // or when the library is not the home panel.
    const LibraryUiNavCase cases[] = {
        {"confirm starts a game, guarded", cx::DeskGrid, {NavCmd(K::Activate, "/g/Ball.j64")}, 0, true, false, true,
         {"game /g/Ball.j64 pad=1", "guard"}},
        {"confirm in the favourites strip", cx::DeskFav, {NavCmd(K::Activate, "/g/Ball.j64")}, 0, true, false, true,
         {"game /g/Ball.j64 pad=1", "guard"}},
        {"confirm on a BIOS file opens its popup", cx::DeskGrid, {NavCmd(K::Activate, "/sys/boot.rom")}, 0, true,
         false, true, {"menu /sys/boot.rom scroll"}},
        {"menu on a game", cx::DeskGrid, {NavCmd(K::Menu, "/g/Saga.cue")}, 0, true, false, true,
         {"menu /g/Saga.cue scroll"}},
        {"menu in the states region", cx::DeskStates, {NavCmd(K::Menu, "/g/Ball.j64#3")}, 5, true, false, true, {}},
        {"a key of no entry of the region", cx::DeskGrid, {NavCmd(K::Activate, "/g/Nope.j64")}, 0, true, false, true,
         {}},
        {"a grid entry named in the favourites strip", cx::DeskFav, {NavCmd(K::Activate, "/g/Saga.cue")}, 0, true,
         false, true, {}},
        {"confirm on a state of a library game", cx::DeskStates, {NavCmd(K::Activate, "/g/Ball.j64#3")}, 5, true,
         false, true, {"state /g/Ball.j64 slot=3", "guard"}},
        {"confirm on a state of a game not in the library", cx::DeskStates, {NavCmd(K::Activate, "Lost#-1")}, 5, true,
         false, true, {}},
        {"favourite on a game", cx::DeskGrid, {NavCmd(K::Favorite, "/g/Ball.j64")}, 0, true, false, true,
         {"favourites 1"}},
        {"favourite twice", cx::DeskGrid, {NavCmd(K::Favorite, "/g/Ball.j64"), NavCmd(K::Favorite, "/g/Ball.j64")}, 0,
         true, false, true, {}},
        {"favourite on a BIOS file", cx::DeskGrid, {NavCmd(K::Favorite, "/sys/boot.rom")}, 0, true, false, true, {}},
        {"favourite in the states region", cx::DeskStates, {NavCmd(K::Favorite, "/g/Ball.j64#3")}, 5, true, false,
         true, {}},
        {"two tab steps", cx::DeskGrid, {NavCmd(K::TabNext), NavCmd(K::TabNext)}, 0, true, false, true,
         {"tab 3 saved 3"}},
        {"two tab steps stop at the last tab", cx::DeskGrid, {NavCmd(K::TabNext), NavCmd(K::TabNext)}, 5, true, false,
         true, {"tab 2 saved 2"}},
        {"at the last tab already", cx::DeskGrid, {NavCmd(K::TabNext)}, 2, true, false, true, {}},
        {"back a tab on the first", cx::DeskGrid, {NavCmd(K::TabPrev)}, 0, true, false, true, {}},
        {"steps that cancel", cx::DeskGrid, {NavCmd(K::TabNext), NavCmd(K::TabPrev)}, 1, true, false, true, {}},
        {"search", cx::DeskGrid, {NavCmd(K::Search)}, 0, true, false, true, {"search"}},
        {"back with a game loaded", cx::DeskGrid, {NavCmd(K::Back)}, 0, true, true, true, {"guard", "closed"}},
        {"back on the home panel", cx::DeskGrid, {NavCmd(K::Back)}, 0, true, false, true, {}},
        {"back in the window without a game", cx::DeskGrid, {NavCmd(K::Back)}, 0, true, false, false, {"closed"}},
        {"an unknown kind", cx::DeskGrid, {NavCmd(42, "/g/Ball.j64")}, 0, true, false, true, {}},
        {"the pad not shown", cx::DeskGrid,
         {NavCmd(K::Activate, "/g/Ball.j64"), NavCmd(K::TabNext), NavCmd(K::Back), NavCmd(K::Search)}, 0, false, false,
         true, {}},
    };
    for (const LibraryUiNavCase &c : cases) {
        SCOPED_TRACE(c.what);
        cx::LibraryService &lib = library();
        // Favourites are cleared for each case, so "favourites 1" counts only this case's toggle.
        ASSERT_TRUE(lib.store.clearFavorites());
        lib.section = c.section;
        lib.visible = true;
        lib.focusSearch = false;
        app->settings.homeLibrary = c.homeLibrary;
        host().contentLoaded = c.loaded;
        // The guard, the view and the pad's visibility are reset for each case, so nothing from
        // the previous case carries over.
        app->input.releaseGuard.clear();
        ResetView();
        ShowPad(c.shown);
        EXPECT_EQ(RunFrame(c.region, c.commands), c.want);
        // Whatever the case, finishDeskFrame must have consumed the deferred tab step and Back.
        EXPECT_EQ(cx::g_defer.tabStep, 0);
        EXPECT_FALSE(cx::g_defer.back);
    }
}

TEST_F(LibraryUiNav, CommandsQueuedWhileThePadIsHiddenAreNotKeptForLater)
{
    ShowPad(false);
    app->library.visible = true;
    // The hidden pad discards the queue. The second frame runs with an empty queue and still shows
    // nothing, so the Activate was not held over for later.
    EXPECT_EQ(RunFrame(cx::DeskGrid, {NavCmd(cx::DeskCmd::Activate, "/g/Ball.j64")}), NavOutcome());
    ShowPad(true);
    EXPECT_EQ(RunFrame(cx::DeskGrid, {}), NavOutcome());
}

TEST_F(LibraryUiNav, APadPressWhileTypingLeavesTheSearchFieldAndKeepsOnlyTabSteps)
{
    ImGuiHarness ui;
    FillFrame();
    ShowPad(true);
    library().visible = true;
    library().section = 0;
    // Pad activity 7 is newer than the search field's sequence 6, which counts as a pad press
    // after the last keystroke; the next test keeps both at 6.
    app->deskPad.activity = 7;
    cx::g_searchActive = true;
    cx::g_searchSeq = 6;
    // A direction held on the pad is forgotten with the field.
    app->deskPad.input.padIntent(1, 0, cx::tv::Intent::Right, true, 0);
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Activate, "/g/Ball.j64"), NavCmd(cx::DeskCmd::TabNext),
                             NavCmd(cx::DeskCmd::Search), NavCmd(cx::DeskCmd::TabNext),
                             NavCmd(cx::DeskCmd::TabPrev), NavCmd(cx::DeskCmd::Back)};
    // Both start at values opposite to what is expected, so the assertions also prove that the
    // frame's lambda ran.
    ImGuiID fieldId = 0;
    ImGuiID activeAfter = 1;
    ui.frameInWindow([&](ImDrawList *) {
        // Static so the buffer outlives the call, as InputText writes into it.
        static char text[32] = "ba";
        ImGui::InputText("##search", text, sizeof text);
        fieldId = ImGui::GetItemID();
        // Makes the field active as if the user were typing in it, before the pad commands run in
        // the same frame.
        ImGui::SetActiveID(fieldId, ImGui::GetCurrentWindow());
        cx::runDeskCommands(*app, library());
        activeAfter = ImGui::GetActiveID();
    });
    EXPECT_NE(fieldId, 0u);
    EXPECT_EQ(activeAfter, 0u) << "the field lets go of the keyboard";
    EXPECT_FALSE(cx::g_searchActive);
    EXPECT_TRUE(app->deskPad.input.take(10).empty());
    // Of the six commands only TabNext, TabNext and TabPrev count, for a net step of 1; Activate,
    // Search and Back are dropped.
    EXPECT_EQ(cx::g_defer.tabStep, 1) << "+1 +1 -1";
    EXPECT_FALSE(cx::g_defer.back);
    EXPECT_FALSE(library().focusSearch);
    // The net step of 1 is applied at the frame end, taking section 0 to 1.
    cx::finishDeskFrame(*app, library());
    EXPECT_EQ(library().section, 1) << "Cartridges to Jaguar CD";
    EXPECT_TRUE(TakeLaunches().empty());
}

TEST_F(LibraryUiNav, TypingWithoutAPadPressKeepsTheSearchField)
{
    FillFrame();
    ShowPad(true);
    // Activity equals the search sequence (6 and 6), so no pad press came after the typing; Search
    // keeps the field active and asks for search focus.
    app->deskPad.activity = 6;
    cx::g_searchActive = true;
    cx::g_searchSeq = 6;
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Search)};
    cx::runDeskCommands(*app, library());
    EXPECT_TRUE(cx::g_searchActive);
    EXPECT_TRUE(library().focusSearch);
}

TEST_F(LibraryUiNav, ATileMenuRequestLivesThreeFrameEndsWhileThePadIsShown)
{
    FillFrame();
    ShowPad(true);
    app->deskPad.nav.region = cx::DeskGrid;
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Menu, "/g/Ball.j64")};
    cx::runDeskCommands(*app, library());
    // Age counts frame ends while the pad is shown: it is 1, 2 and 3 after the first three ends,
    // and the request is still pending each time.
    for (int end = 1; end <= 3; ++end) {
        cx::finishDeskFrame(*app, library());
        EXPECT_TRUE(cx::g_tileCmd.pending) << end;
        EXPECT_EQ(cx::g_tileCmd.age, end);
    }
    // The fourth frame end drops the request and clears its key.
    cx::finishDeskFrame(*app, library());
    EXPECT_FALSE(cx::g_tileCmd.pending);
    EXPECT_EQ(cx::g_tileCmd.key, "");

    // Dropped at the first frame end without the pad.
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Menu, "/g/Ball.j64")};
    cx::runDeskCommands(*app, library());
    ASSERT_TRUE(cx::g_tileCmd.pending);
    // With the pad hidden, the very next frame end drops a fresh request.
    ShowPad(false);
    cx::finishDeskFrame(*app, library());
    EXPECT_FALSE(cx::g_tileCmd.pending);
}

// Only the list of the named region is searched: the grid has all three entries, the favourites
// strip only Ball, recent and unknown region 7 have none, and states keep no entry list. Keys are
// compared byte for byte.
TEST_F(LibraryUiNav, FindEntryLooksOnlyInTheRegionsList)
{
    FillFrame();
    EXPECT_EQ(cx::findEntry(cx::DeskGrid, "/g/Saga.cue"), &Saga());
    EXPECT_EQ(cx::findEntry(cx::DeskFav, "/g/Ball.j64"), &Ball());
    EXPECT_EQ(cx::findEntry(cx::DeskFav, "/g/Saga.cue"), nullptr);
    EXPECT_EQ(cx::findEntry(cx::DeskRecent, "/g/Ball.j64"), nullptr);
    EXPECT_EQ(cx::findEntry(cx::DeskStates, "/g/Ball.j64#3"), nullptr);
    EXPECT_EQ(cx::findEntry(7, "/g/Ball.j64"), nullptr);
    EXPECT_EQ(cx::findEntry(cx::DeskGrid, "/g/ball.j64"), nullptr) << "byte for byte";
    EXPECT_TRUE(cx::entriesOf(cx::DeskStates).empty());
}

// ---- The Save states tab ----------------------------------------------------

// A recorded game's states (its owner's CRC-32 nonzero), or states without
// a record (crc 0).
cx::lib::StateGame NavStates(const std::string &base, std::vector<int32_t> slots, uint32_t crc)
{
    // With a nonzero CRC, the owner gets the same size SetUp gives the entries, so Game and Eclair
    // pair with the entries of equal CRC, while Lost's CRC matches none. A CRC of 0 leaves the
    // owner unset.
    cx::lib::StateGame game;
    game.base = base;
    if (crc != 0) {
        game.owner.crc = crc;
        game.owner.size = 1048576;
    }
    for (int32_t slot : slots) {
        cx::lib::StateInfo state;
        state.slot = slot;
        // State paths follow "/states/<base>.slot<N>.state", for example
        // "/states/Game.slot-1.state".
        state.path = "/states/" + base + ".slot" + std::to_string(slot) + ".state";
        game.states.push_back(state);
    }
    return game;
}

class LibraryUiStatesTab : public LibraryUiTest
{
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        // The second title starts with a UTF-8 É while its file's base name is plain "Eclair",
        // which the search cases use to show that only ASCII is folded.
        library().entries = {LibraryUiEntry("/g/Game.j64", "The Game"), LibraryUiEntry("/g/Eclair.j64", "\xC3\x89" "clair")};
        library().entries[0].file.crc = 0x6A3E;
        library().entries[1].file.crc = 0xEC1A;
        for (cx::lib::Entry &entry : library().entries)
            entry.file.size = 1048576;
        ++library().entriesVersion;
        // Games are listed Game, Lost, Eclair; published keys keep this order and keep each game's
        // slots as given, 3 before -1.
        games = {NavStates("Game", {3, -1}, 0x6A3E), NavStates("Lost", {-1}, 0x1057), NavStates("Eclair", {0}, 0xEC1A)};
    }

    // Published state rows as "key=name", in list order.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const cx::DeskItem &item : app->deskPad.nav.lists.states)
            keys.push_back(item.key + "=" + item.name);
        return keys;
    }

    std::vector<cx::lib::StateGame> games;
};

TEST_F(LibraryUiStatesTab, NothingIsPublishedOrRunWhileThePadIsHidden)
{
    ShowPad(false);
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Activate, "/g/Game.j64#3")};
    cx::publishStates(*app, games, library(), std::string());
    EXPECT_FALSE(app->deskPad.nav.hasScreen);
    EXPECT_TRUE(cx::g_df.states.empty());
    // The queue is left as it was, so hidden publishing neither runs commands nor clears them.
    EXPECT_EQ(app->deskPad.commands.size(), 1u) << "no command ran";
    EXPECT_TRUE(TakeLaunches().empty());
}

TEST_F(LibraryUiStatesTab, StatesArePublishedUnderTheirGamesKeys)
{
    ShowPad(true);
    cx::publishStates(*app, games, library(), std::string());
    // The states tab publishes screen "5", matching section 5 in the navigation cases, as a
    // single-column list that has only states.
    EXPECT_EQ(app->deskPad.nav.screen, "5");
    EXPECT_EQ(app->deskPad.nav.lists.cols, 1);
    EXPECT_TRUE(app->deskPad.nav.lists.grid.empty());
    EXPECT_TRUE(app->deskPad.nav.lists.favorites.empty());
    EXPECT_TRUE(app->deskPad.nav.lists.recent.empty());
    // A game whose record matches an entry is keyed and titled by that entry; Lost has none, so it
    // is keyed and titled by its base name.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"/g/Game.j64#3=The Game", "/g/Game.j64#-1=The Game", "Lost#-1=Lost",
                                                "/g/Eclair.j64#0=\xC3\x89" "clair"}));
    ASSERT_EQ(cx::g_df.states.size(), 4u);
    EXPECT_EQ(cx::g_df.states[0].entry, &library().entries[0]);
    EXPECT_EQ(cx::g_df.states[1].slot, -1);
    EXPECT_EQ(cx::g_df.states[2].entry, nullptr);
    EXPECT_EQ(cx::g_df.states[2].key, "Lost#-1");
}

// "the g" matches only the title "The Game", "eclair" only the base name, since the title begins
// with É, and an accented filter matches nothing because folding stops at ASCII.
TEST_F(LibraryUiStatesTab, TheSearchMatchesTheTitleOrTheBaseNameFoldingAsciiOnly)
{
    const struct {
        const char *filter;
        std::vector<std::string> keys;
    } cases[] = {
        {"the g", {"/g/Game.j64#3=The Game", "/g/Game.j64#-1=The Game"}},
        {"game", {"/g/Game.j64#3=The Game", "/g/Game.j64#-1=The Game"}},
        {"los", {"Lost#-1=Lost"}},
        {"eclair", {"/g/Eclair.j64#0=\xC3\x89" "clair"}}, // by the base name only
        {"\xC3\xA9" "clair", {}},                       // no folding beyond ASCII
        {"zzz", {}},
    };
    ShowPad(true);
    for (const auto &c : cases) {
        // The view is reset before each filter so that every publish starts from empty lists.
        ResetView();
        cx::publishStates(*app, games, library(), c.filter);
        EXPECT_EQ(Keys(), c.keys) << c.filter;
        EXPECT_EQ(cx::g_df.states.size(), c.keys.size()) << c.filter;
    }
}

TEST_F(LibraryUiStatesTab, AFocusedStateStartsOnlyWithItsLibraryEntry)
{
    ShowPad(true);
    app->deskPad.nav.region = cx::DeskStates;
    // Lost has no library entry, so its confirm neither launches nor arms the guard; the slot -1
    // state of Game launches and does arm it.
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Activate, "Lost#-1")};
    cx::publishStates(*app, games, library(), std::string());
    EXPECT_TRUE(TakeLaunches().empty());
    EXPECT_FALSE(GuardArmed());

    ResetView();
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Activate, "/g/Game.j64#-1")};
    cx::publishStates(*app, games, library(), std::string());
    EXPECT_EQ(TakeLaunches(), Launches{"state /g/Game.j64 slot=-1"});
    EXPECT_TRUE(GuardArmed());
}

// States without a record are keyed by their own file's name, given no
// entry however their name matches the library, and a confirm loads one
// into the running game (a game must run).
TEST_F(LibraryUiStatesTab, AFocusedStateWithoutARecordLoadsIntoTheRunningGame)
{
    cx::lib::StateGame unrecorded = NavStates("Game", {0}, 0);
    cx::lib::StateGame kept = NavStates("Game (before records)", {0}, 0);
    unrecorded.states[0].path = Path("Game.slot0.state");
    kept.states[0].path = Path("Game (before records).slot0.state");
    games = {unrecorded, kept};
    ShowPad(true);
    cx::publishStates(*app, games, library(), std::string());
    // Records-less games are titled as unknown and keyed by their base name; the first one's base,
    // "Game", does not link it to the library's Game entry.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"Game#0=Game (no record: game unknown)",
                                                "Game (before records)#0=Game (no record: game unknown)"}));
    ASSERT_EQ(cx::g_df.states.size(), 2u);
    EXPECT_EQ(cx::g_df.states[0].entry, nullptr) << "never an entry of the same name";

    app->deskPad.nav.region = cx::DeskStates;
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Activate, "Game (before records)#0")};
    ResetView();
    cx::publishStates(*app, games, library(), std::string());
    EXPECT_TRUE(TakeLaunches().empty());
    // With no game running, the confirm launches nothing and nothing is unserialized.
    EXPECT_EQ(scripted::record().unserializeCalls, 0) << "no game runs";

    // The file is 64 bytes, four header bytes plus 60 zeros, which equals the scripted core's
    // state size.
    scripted::script().stateSize = 64;
    WriteFile(Path("Game (before records).slot0.state"), "SCRP" + std::string(60, '\0'));
    // Opens another cartridge, so a game is running for the state to load into.
    OpenQuietly(*app, cartridge("Other.j64"));
    ResetView();
    app->deskPad.commands = {NavCmd(cx::DeskCmd::Activate, "Game (before records)#0")};
    cx::publishStates(*app, games, library(), std::string());
    EXPECT_TRUE(TakeLaunches().empty());
    EXPECT_EQ(scripted::record().unserializeCalls, 1);
    ASSERT_FALSE(app->notices.empty());
    // The notice names the state file by its bare file name, not its full path.
    EXPECT_EQ(app->notices.back().text, "State loaded from Game (before records).slot0.state");
}

}  // namespace
