// The library's grid body: the search test, the column count and the
// empty-state texts as tables; then the body drawn in a Dear ImGui context
// without a renderer over a headless App with entries the test fills: the
// virtualised grid and its drop targets, zoom with Ctrl and the wheel or
// keys, the strips and their separator, "Nothing matches.", the times tiles
// get per tab, and the Save states tab with its delete prompt.
#include "tests/frontend/library/library_ui_fixture.h"

#include "tests/frontend/library/library_states_fixture.h"
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

cx::lib::Entry Named(const std::string &title, const std::string &path, int match)
{
    cx::lib::Entry entry = LibraryUiEntry(path, title);
    entry.match = match;
    return entry;
}

TEST(LibraryGridRules, MatchesTestsTitleThenPathWithTheFilter)
{
    const struct {
        const char *title;
        const char *path;
        int match;
        const char *needle;
        int filter;
        bool pass;
    } cases[] = {
        // "Not verified" hides checksum matches even without a search...
        {"Ball", "/g/Ball.j64", 2, "", 1, false},
        // ...and keeps entries matched by name or not at all.
        {"Ball", "/g/Ball.j64", 1, "", 1, true},
        {"Ball", "/g/Ball.j64", 0, "", 1, true},
        {"Ball", "/g/Ball.j64", 2, "", 0, true},
        // One contiguous piece of the lower-cased title.
        {"Iron Soldier", "/g/is.j64", 2, "soldier", 0, true},
        {"Iron Soldier", "/g/is.j64", 2, "on sol", 0, true},
        {"Iron Soldier", "/g/is.j64", 2, "ironsoldier", 0, false},
        {"Iron Soldier", "/g/is.j64", 2, "soldier iron", 0, false},
        // Else the lower-cased path: a folder name finds what is below it.
        {"Ball", "/games/Shooters/ball.j64", 2, "shooters", 0, true},
        {"Ball", "/games/Shooters/ball.j64", 2, "shooters/ball", 0, true},
        // A blank is an ordinary character.
        {"Iron Soldier", "/g/is.j64", 2, " ", 0, true},
        {"Ball", "/g/Ball.j64", 2, " ", 0, false},
        {"Iron Soldier", "/g/is.j64", 2, "iron  soldier", 0, false},
        // Letters outside ASCII match only in the same case.
        {"\xC3\x89mile", "/g/e.j64", 2, "\xC3\x89mile", 0, true},
        {"\xC3\x89mile", "/g/e.j64", 2, "\xC3\xA9mile", 0, false},
        // The filter still applies to an entry the needle finds.
        {"Iron Soldier", "/g/is.j64", 2, "iron", 1, false},
    };
    for (const auto &c : cases) {
        const cx::lib::Entry entry = Named(c.title, c.path, c.match);
        EXPECT_EQ(cx::matches(entry, c.needle, c.filter), c.pass)
            << c.title << " / " << c.path << " needle '" << c.needle << "' filter " << c.filter;
    }
}

TEST(LibraryGridRules, ColumnsFitWholeTilesAndNeverFewerThanOne)
{
    const float w1 = 9.0f * 13.0f;        // scale 1 at a 13 px font
    const float w25 = 9.0f * 13.0f * 2.5f; // scale 2.5
    const struct {
        float content;
        float scrollbar;
        float spacing;
        float tile;
        int columns;
    } cases[] = {
        {1000.0f, 14.0f, 8.0f, w1, 7},               // 994 / 125 = 7.95
        {w1 + 14.0f, 14.0f, 8.0f, w1, 1},            // exactly one tile beside the scrollbar
        {2.0f * w1 + 8.0f + 14.0f, 14.0f, 8.0f, w1, 2},
        {2.0f * w1 + 7.0f + 14.0f, 14.0f, 8.0f, w1, 1},
        {200.0f, 14.0f, 8.0f, w25, 1},               // scale 2.5 in a narrow window
        {0.0f, 14.0f, 8.0f, w1, 1},
        {-50.0f, 14.0f, 8.0f, w1, 1},
        {std::nanf(""), 14.0f, 8.0f, w1, 1},
        {1.0e30f, 14.0f, 8.0f, w1, 4096},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::gridColumns(c.content, c.scrollbar, c.spacing, c.tile), c.columns) << c.content;
}

TEST(LibraryGridRules, TheEmptyTextComesFromTheFirstMatchingRow)
{
    const std::string favourites =
        "No favorites yet.  Click the star on a game's tile, or right-click it and choose Add to Favorites.";
    const std::string addFolder = "Add a folder of Jaguar cartridge and CD images (Add folder...)";
    const struct {
        int tab;
        bool scanning;
        bool folders;
        bool entries;
        std::string starts;
    } cases[] = {
        {3, true, true, true, ""},
        {0, true, false, false, ""},
        {3, false, false, false, favourites},
        {4, false, false, false, "Nothing played yet.  The games you boot from the library appear here"},
        {2, false, false, false, "No BIOS or system files found in your folders or in the core's system folder "
                                 "(/sys/)."},
        {0, false, false, false, addFolder},
        {1, false, false, true, addFolder},
        {0, false, true, false, "No Jaguar images were found in the chosen folders."},
        {0, false, true, true, "No cartridge images in the chosen folders."},
        {1, false, true, true, "No CD images (.cue, .chd, .cdi) in the chosen folders."},
    };
    for (const auto &c : cases) {
        const std::string text = cx::emptyStateText(c.tab, c.scanning, c.folders, c.entries, "/sys/");
        if (c.starts.empty())
            EXPECT_TRUE(text.empty()) << c.tab << ": " << text;
        else
            EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.tab << ": " << text;
        EXPECT_EQ(text.find("built in"), std::string::npos) << text;
        EXPECT_EQ(text.find("built-in"), std::string::npos) << text;
    }
}

class LibraryGrid : public LibraryUiTest
{
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        ui = std::make_unique<ImGuiHarness>();
        ui->mouseMove(-100.0f, -100.0f);
        cx::LibraryService &lib = library();
        lib.favoritesShow = 0;
        lib.recentsShow = 0;
        lib.section = 0;
        lib.folders = {"/g"};
        SetEntries({LibraryUiEntry("/g/Ball.j64", "Ball"), LibraryUiEntry("/g/Cube.j64", "Cube"),
                    LibraryUiEntry("/g/Dash.j64", "Dash"), LibraryUiEntry("/g/Saga.cue", "Saga", cx::lib::Cd, 1)});
    }
    void TearDown() override
    {
        ui.reset();
        cx::g_del = cx::LibDelete();
        LibraryUiTest::TearDown();
    }

    void SetEntries(std::vector<cx::lib::Entry> entries)
    {
        library().entries = std::move(entries);
        ++library().entriesVersion;
    }

    // One frame of the body in a child region filling the display, as the
    // library window draws it; text holds what it wrote. With search, a
    // text field that takes the keyboard comes first.
    void Draw(const std::string &needle = "", int filter = 0, bool search = false)
    {
        ui->frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("Library", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            if (search) {
                if (!ImGui::IsAnyItemActive())
                    ImGui::SetKeyboardFocusHere();
                ImGui::InputText("##search", searchText, sizeof searchText);
            }
            ImGui::BeginChild("##body", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, cx::gridWindowFlags());
            body = ImGui::GetCurrentWindow();
            // Dear ImGui's list clipper shows every row while a log runs.
            if (logText)
                ImGui::LogToBuffer();
            cx::drawGridBody(*app, library(), needle, filter);
            if (logText) {
                text = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
            }
            ImGui::EndChild();
            ImGui::End();
        });
    }
    bool Shows(const std::string &piece) const { return text.find(piece) != std::string::npos; }

    void Hover(ImVec2 at)
    {
        ui->mouseMove(at.x, at.y);
        // A tooltip shows once the pointer has rested on the item.
        for (int i = 0; i < 40; ++i)
            Draw();
    }

    std::unique_ptr<ImGuiHarness> ui;
    ImGuiWindow *body = nullptr;
    std::string text;
    bool logText = true;
    char searchText[64] = {};
};

TEST_F(LibraryGrid, ThreeEntriesDrawAsTilesOfOneRowAndRegisterAsDropTargets)
{
    Draw();
    Draw();
    const cx::LibraryService &lib = library();
    ASSERT_EQ(lib.tiles.size(), 3u) << "the cartridges tab shows the three cartridges";
    EXPECT_EQ(lib.tilesFrame, ImGui::GetFrameCount());
    EXPECT_EQ(lib.tiles[0].title, "Ball");
    EXPECT_EQ(lib.tiles[2].title, "Dash");
    // Side by side, 9 font sizes wide each.
    const float w = 9.0f * ImGui::GetFontSize();
    EXPECT_FLOAT_EQ(lib.tiles[0].top, lib.tiles[2].top);
    EXPECT_NEAR(lib.tiles[0].right - lib.tiles[0].left, w, 0.5f);
    EXPECT_GT(lib.tiles[1].left, lib.tiles[0].right);
    // The list is rebuilt, not added to, every frame.
    Draw();
    EXPECT_EQ(library().tiles.size(), 3u);

    // The pointer over the grid stamps the frame it was seen in.
    ui->mouseMove(400.0f, 400.0f);
    Draw();
    Draw();
    EXPECT_EQ(library().gridFrame, ImGui::GetFrameCount());
    ui->mouseMove(-100.0f, -100.0f);
    Draw();
    Draw();
    EXPECT_LT(library().gridFrame, ImGui::GetFrameCount());
}

TEST_F(LibraryGrid, OnlyVisibleRowsCallTheTileCode)
{
    std::vector<cx::lib::Entry> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back(LibraryUiEntry("/g/" + std::to_string(10000 + i) + ".j64", "Game " + std::to_string(i)));
    SetEntries(std::move(many));
    logText = false;
    Draw();
    Draw();
    const int drawn = ui->count("##cell");
    EXPECT_GT(drawn, 3);
    EXPECT_LT(drawn, 100) << "a 720-pixel window shows a few rows of tiles";
    EXPECT_EQ(library().tiles.front().title, "Game 0");
    // Scrolled to the end, the last tile is among the few drawn. (The first
    // frames settle the scrollbar, and with it the column count.)
    for (int i = 0; i < 5 && (body->ScrollMax.y == 0.0f || body->Scroll.y != body->ScrollMax.y); ++i) {
        ImGui::SetScrollY(body, body->ScrollMax.y);
        Draw();
    }
    Draw();
    ASSERT_GT(body->Scroll.y, 0.0f);
    EXPECT_LT(ui->count("##cell"), 100);
    ASSERT_FALSE(library().tiles.empty());
    EXPECT_EQ(library().tiles.back().title, "Game 1999");
}

TEST_F(LibraryGrid, CtrlWithTheWheelZoomsInsteadOfScrolling)
{
    std::vector<cx::lib::Entry> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(LibraryUiEntry("/g/" + std::to_string(1000 + i) + ".j64", "Game " + std::to_string(i)));
    SetEntries(std::move(many));
    ui->mouseMove(400.0f, 400.0f);
    Draw();
    Draw();
    ASSERT_GT(body->ScrollMax.y, 0.0f);

    // Without a modifier the wheel scrolls and the scale stays.
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -1.0f);
    Draw();
    Draw();
    EXPECT_GT(body->Scroll.y, 0.0f);
    EXPECT_FLOAT_EQ(library().tileScale, 1.0f);
    EXPECT_EQ(library().zoomSaveAt, 0u);
    ImGui::SetScrollY(body, 0.0f);
    Draw();

    // With Ctrl (or Super) held, one notch up zooms by 1.1 and nothing scrolls.
    for (ImGuiKey mod : {ImGuiMod_Ctrl, ImGuiMod_Super}) {
        library().tileScale = 1.0f;
        library().zoomSaveAt = 0;
        ui->key(mod, true);
        Draw();
        ImGui::GetIO().AddMouseWheelEvent(0.0f, 1.0f);
        Draw();
        Draw();
        EXPECT_NEAR(library().tileScale, 1.1f, 1e-5f);
        EXPECT_NE(library().zoomSaveAt, 0u) << "a zoom schedules the settings save";
        EXPECT_EQ(body->Scroll.y, 0.0f);
        ui->key(mod, false);
        Draw();
    }
}

TEST_F(LibraryGrid, KeysZoomAndCtrlZeroResetsButNotWhileTyping)
{
    library().tileScale = 1.7f;
    Draw();
    auto press = [&](ImGuiKey key, bool search) {
        ui->key(ImGuiMod_Ctrl, true);
        ui->key(key, true);
        Draw("", 0, search);
        ui->key(key, false);
        ui->key(ImGuiMod_Ctrl, false);
        Draw("", 0, search);
    };
    press(ImGuiKey_0, false);
    EXPECT_EQ(library().tileScale, 1.0f) << "Ctrl+0 gives exactly 1.0";
    press(ImGuiKey_Equal, false);
    EXPECT_NEAR(library().tileScale, 1.1f, 1e-5f);
    press(ImGuiKey_KeypadSubtract, false);
    EXPECT_NEAR(library().tileScale, 1.0f, 1e-5f);
    press(ImGuiKey_Minus, false);
    EXPECT_NEAR(library().tileScale, 1.0f / 1.1f, 1e-5f);

    // A text field holding the keyboard keeps Ctrl with + from zooming.
    library().tileScale = 1.0f;
    library().zoomSaveAt = 0;
    for (int i = 0; i < 5 && !ImGui::GetIO().WantTextInput; ++i)
        Draw("", 0, true);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    press(ImGuiKey_Equal, true);
    press(ImGuiKey_0, true);
    EXPECT_EQ(library().tileScale, 1.0f);
    EXPECT_EQ(library().zoomSaveAt, 0u);
}

TEST_F(LibraryGrid, AStoredScaleOutOfRangeIsClampedForTheLayout)
{
    library().tileScale = 40.0f;
    Draw();
    Draw();
    ASSERT_FALSE(library().tiles.empty());
    const cx::LibraryService::CoverTile &tile = library().tiles[0];
    EXPECT_NEAR(tile.right - tile.left, 9.0f * ImGui::GetFontSize() * 2.5f, 0.5f);
}

TEST_F(LibraryGrid, TheSeparatorFollowsTheStripSettingAndNothingMatchesDropsIt)
{
    const struct {
        int section;
        int favoritesShow;
        int recentsShow;
        const char *needle;
        const char *separator; // null: none
        bool nothing;
    } cases[] = {
        {0, 0, 0, "", nullptr, false},
        {0, 1, 1, "", nullptr, false},
        // A configured strip with no items still gets its separator.
        {0, 2, 0, "", "All cartridges", false},
        {0, 0, 3, "", "All cartridges", false},
        {1, 2, 2, "", "All CDs", false},
        // Everything filtered out: only "Nothing matches.".
        {0, 2, 2, "zzz", nullptr, true},
        {1, 0, 0, "zzz", nullptr, true},
    };
    for (const auto &c : cases) {
        library().section = c.section;
        library().favoritesShow = c.favoritesShow;
        library().recentsShow = c.recentsShow;
        Draw(c.needle);
        Draw(c.needle);
        for (const char *label : {"All cartridges", "All CDs"})
            EXPECT_EQ(Shows(label), c.separator && std::string(c.separator) == label)
                << c.section << " " << c.favoritesShow << " " << c.recentsShow << " " << label << "\n" << text;
        EXPECT_EQ(Shows("Nothing matches."), c.nothing) << text;
        EXPECT_FALSE(Shows("Favorites")) << "an empty strip is not drawn";
    }
}

TEST_F(LibraryGrid, StripsShowTheirGamesAndRegisterNoDropTargets)
{
    library().favoritesShow = 2;
    library().recentsShow = 2;
    library().setFavorite(library().entries[1], true);
    library().started = true;
    library().noteLaunched("/g/Dash.j64");
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Favorites")) << text;
    EXPECT_TRUE(Shows("Recently played")) << text;
    EXPECT_TRUE(Shows("Clear")) << text;
    EXPECT_TRUE(Shows("All cartridges"));
    // The grid's three tiles, none of the strips'.
    EXPECT_EQ(library().tiles.size(), 3u);

    // The Jaguar CD tab has no favourite or recent disc: no strips drawn.
    library().section = 1;
    Draw();
    Draw();
    EXPECT_FALSE(Shows("Favorites")) << text;
    EXPECT_TRUE(Shows("All CDs"));

    // "Clear" empties the recently played.
    library().section = 0;
    Draw();
    const ImGuiHarness::Item *clear = ui->find("Clear");
    ASSERT_NE(clear, nullptr);
    ui->clickAt(clear->rect.GetCenter(), [&] { Draw(); });
    EXPECT_TRUE(library().recentEntries().empty());
    Draw();
    EXPECT_FALSE(Shows("Recently played"));
}

TEST_F(LibraryGrid, EmptyTabsExplainThemselvesExceptWhileScanning)
{
    library().favoritesShow = 1;
    library().section = 3;
    Draw();
    EXPECT_TRUE(Shows("No favorites yet.  Click the star on a game's tile")) << text;
    library().scanning = true;
    Draw();
    EXPECT_FALSE(Shows("No favorites yet.")) << text;
    library().scanning = false;

    // A stored tab that is not shown falls back to the cartridges.
    library().section = 4;
    library().recentsShow = 0;
    Draw();
    Draw();
    EXPECT_EQ(library().tiles.size(), 3u);
    library().section = 99;
    Draw();
    EXPECT_EQ(library().tiles.size(), 3u);

    SetEntries({});
    library().section = 0;
    Draw();
    EXPECT_TRUE(Shows("No Jaguar images were found in the chosen folders.")) << text;
}

TEST_F(LibraryGrid, RecentlyPlayedTilesCarryTheirTimeAndFavouritesNone)
{
    library().favoritesShow = 1;
    library().recentsShow = 1;
    library().started = true;
    library().setFavorite(library().entries[0], true);
    library().noteLaunched("/g/Ball.j64");
    for (int tab : {3, 4}) {
        library().section = tab;
        ui->mouseMove(-100.0f, -100.0f);
        Draw();
        Draw();
        ASSERT_EQ(library().tiles.size(), 1u);
        const cx::LibraryService::CoverTile &tile = library().tiles[0];
        Hover(ImVec2(tile.left + 20.0f, tile.top + 20.0f));
        EXPECT_TRUE(Shows("Ball")) << text;
        EXPECT_EQ(Shows("Last played: "), tab == 4) << tab << "\n" << text;
    }
}

TEST_F(LibraryGrid, TheBiosTabShowsThePanelAndBiosTiles)
{
    cx::lib::Entry rom = LibraryUiEntry("/bios/jagboot.rom", "Boot ROM", cx::lib::Bios);
    rom.bios.role = cx::lib::CartBootRom;
    rom.file.size = 131072;
    std::vector<cx::lib::Entry> entries = library().entries;
    entries.push_back(rom);
    SetEntries(std::move(entries));
    library().section = 2;
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Console boot ROM (cartridges)")) << text;
    EXPECT_TRUE(Shows("BIOS and system files found")) << text;
    // A BIOS tile is not a drop target.
    EXPECT_TRUE(library().tiles.empty());
    EXPECT_EQ(ui->count("##cell"), 1);

    SetEntries({library().entries[0]});
    Draw();
    EXPECT_TRUE(Shows("No BIOS or system files found")) << text;
    EXPECT_TRUE(Shows("Jaguar CD BIOS")) << "the panel stays above the empty text";
}

// Ball's states are recorded for the library's Ball, Gone's for a game the
// library does not hold.
class LibraryStatesTab : public LibraryGrid
{
protected:
    void SetUp() override
    {
        LibraryGrid::SetUp();
        std::vector<cx::lib::Entry> entries = library().entries;
        entries[0].file.crc = 0xBA11BA11;
        entries[0].file.size = 1048576;
        SetEntries(std::move(entries));
        library().statesDir = Path("states") + "/";
        library().section = 5;
        cx::lib::StateIdentity gone;
        gone.crc = 0x60E60E;
        gone.size = 4096;
        gone.name = "/old/Gone.j64";
        StatesWriteAt(Path("states/Ball.slot2.state"), "x", 1700000000);
        StatesWriteAt(Path("states/Ball.auto.state"), "x", 1700000100);
        StatesWriteAt(Path("states/Gone.slot1.state"), "x", 1700000000);
        for (const char *ball : {"states/Ball.slot2.state", "states/Ball.auto.state"})
            cx::lib::writeStateRecord(Path(ball), cx::lib::entryIdentity(library().entries[0]));
        cx::lib::writeStateRecord(Path("states/Gone.slot1.state"), gone);
    }
};

TEST_F(LibraryStatesTab, ShotsAreGroupedByGameAndAGameNotInTheLibraryCannotStart)
{
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Ball")) << text;
    EXPECT_TRUE(Shows("Auto-save")) << text;
    EXPECT_TRUE(Shows("Slot 2")) << text;
    EXPECT_TRUE(Shows("This game is not in the library (its folder is not added, or the file moved): its states "
                      "cannot be started from here."))
        << text;
    ASSERT_EQ(ui->count("##shot"), 3);
    // Ball's two shots share a row; the other game's starts below.
    std::vector<ImRect> shots;
    for (const ImGuiHarness::Item &item : ui->items)
        if (item.label == "##shot")
            shots.push_back(item.rect);
    EXPECT_FLOAT_EQ(shots[0].Min.y, shots[1].Min.y);
    EXPECT_GT(shots[1].Min.x, shots[0].Max.x);
    EXPECT_GT(shots[2].Min.y, shots[0].Max.y);

    // The lost game's shot does nothing; Ball's starts its state.
    ui->clickAt(shots[2].GetCenter(), [&] { Draw(); });
    EXPECT_TRUE(TakeLaunches().empty());
    ui->clickAt(shots[0].GetCenter(), [&] { Draw(); });
    EXPECT_EQ(TakeLaunches(), Launches{"state /g/Ball.j64 slot=-1"});

    // The search keeps games by name; nothing left says so.
    Draw("gone");
    EXPECT_EQ(ui->count("##shot"), 1);
    Draw("zzz");
    EXPECT_EQ(ui->count("##shot"), 0);
    EXPECT_TRUE(Shows("Nothing matches.")) << text;
    // The filter does not apply here.
    Draw("", 1);
    EXPECT_EQ(ui->count("##shot"), 3);
}

TEST_F(LibraryStatesTab, DeleteAsksOnceAndCancelLeavesTheFiles)
{
    Draw();
    Draw();
    // Ball's auto-save comes first (newest first).
    const ImGuiHarness::Item *del = ui->find("Delete");
    ASSERT_NE(del, nullptr);
    ui->clickAt(del->rect.GetCenter(), [&] { Draw(); });
    Draw();
    EXPECT_TRUE(Shows("Delete the auto-save of Ball?")) << text;
    EXPECT_TRUE(Shows("Saved " + cx::stamp(1700000100) + ".  This cannot be undone.")) << text;

    // Cancel: the prompt closes and the file stays.
    Draw();
    const ImGuiHarness::Item *cancel = ui->find("Cancel");
    ASSERT_NE(cancel, nullptr);
    ui->clickAt(cancel->rect.GetCenter(), [&] { Draw(); });
    Draw();
    EXPECT_FALSE(Shows("Delete the auto-save")) << text;
    EXPECT_TRUE(StatesFileExists(Path("states/Ball.auto.state")));
    EXPECT_EQ(ui->count("##shot"), 3);

    // The second "Delete" (slot 2) and the prompt's Delete remove only it.
    int seen = 0;
    ImRect second;
    for (const ImGuiHarness::Item &item : ui->items)
        if (item.label == "Delete" && ++seen == 2)
            second = item.rect;
    ASSERT_EQ(seen, 3);
    ui->clickAt(second.GetCenter(), [&] { Draw(); });
    Draw();
    EXPECT_TRUE(Shows("Delete the slot 2 of Ball?")) << text;
    // The prompt's own button is the last "Delete" of the frame.
    const ImGuiHarness::Item *confirm = nullptr;
    for (const ImGuiHarness::Item &item : ui->items)
        if (item.label == "Delete")
            confirm = &item;
    ASSERT_NE(confirm, nullptr);
    const ImVec2 at = confirm->rect.GetCenter();
    ui->clickAt(at, [&] { Draw(); });
    Draw();
    EXPECT_FALSE(StatesFileExists(Path("states/Ball.slot2.state")));
    EXPECT_TRUE(StatesFileExists(Path("states/Ball.auto.state")));
    EXPECT_TRUE(StatesFileExists(Path("states/Gone.slot1.state")));
    EXPECT_EQ(ui->count("##shot"), 2);
    EXPECT_FALSE(Shows("Delete the slot 2")) << "the prompt asks once per click";
}

// Two games of one file name in two folders, the second's states under its
// own name: two groups, each headed so that they are told apart, each
// starting its own game.
TEST_F(LibraryStatesTab, TwoGamesOfOneNameAreTwoGroupsToldApart)
{
    cx::lib::Entry first = LibraryUiEntry("/roms/a/Game.j64", "Game");
    cx::lib::Entry second = LibraryUiEntry("/roms/b/Game.j64", "Game");
    first.file.crc = 0xD9E76086;
    second.file.crc = 0x0000BEEF;
    first.file.size = second.file.size = 1048576;
    SetEntries({first, second});
    std::filesystem::remove_all(Path("states"));
    StatesWriteAt(Path("states/Game.slot0.state"), "x", 1700000000);
    StatesWriteAt(Path("states/Game-0000BEEF.slot0.state"), "x", 1700000100);
    cx::lib::writeStateRecord(Path("states/Game.slot0.state"), cx::lib::entryIdentity(first));
    cx::lib::writeStateRecord(Path("states/Game-0000BEEF.slot0.state"), cx::lib::entryIdentity(second));
    library().statesListedAt = -1000.0;
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Game (a, CRC D9E76086)")) << text;
    EXPECT_TRUE(Shows("Game (b, CRC 0000BEEF)")) << text;
    EXPECT_FALSE(Shows("not in the library")) << text;
    std::vector<ImRect> shots;
    for (const ImGuiHarness::Item &item : ui->items)
        if (item.label == "##shot")
            shots.push_back(item.rect);
    ASSERT_EQ(shots.size(), 2u);
    // Newest first: the second game's group leads.
    ui->clickAt(shots[0].GetCenter(), [&] { Draw(); });
    EXPECT_EQ(TakeLaunches(), Launches{"state /roms/b/Game.j64 slot=0"});
    ui->clickAt(shots[1].GetCenter(), [&] { Draw(); });
    EXPECT_EQ(TakeLaunches(), Launches{"state /roms/a/Game.j64 slot=0"});
    // Games of other names keep their plain titles.
    SetEntries({first});
    library().statesListedAt = -1000.0;
    Draw();
    EXPECT_TRUE(Shows("Game-0000BEEF")) << "a game not in the library is named by its states: " << text;
    EXPECT_FALSE(Shows("(a, CRC")) << "one group of the title needs nothing more: " << text;
}

// A recorded game's states lie under its plain name, its own name (another
// game held the plain one) and a name saved apart: one heading for the game,
// and per slot the one picture its slot loads, the newest.
TEST_F(LibraryStatesTab, ARecordedGamesStatesUnderAllItsNamesAreOneHeadingWithOnePicturePerSlot)
{
    const cx::lib::StateIdentity ball = cx::lib::entryIdentity(library().entries[0]);
    StatesWriteAt(Path("states/Ball.slot2.state"), "x", 1690000000);
    StatesWriteAt(Path("states/Ball-BA11BA11.slot2.state"), "x", 1700000200);
    StatesWriteAt(Path("states/Ball-BA11BA11 (saved apart).slot3.state"), "x", 1700000300);
    for (const char *state :
         {"states/Ball.slot2.state", "states/Ball-BA11BA11.slot2.state", "states/Ball-BA11BA11 (saved apart).slot3.state"})
        cx::lib::writeStateRecord(Path(state), ball);
    library().statesListedAt = -1000.0;
    Draw();
    Draw();
    // Ball's auto-save, its slot 2 under the own name, its slot 3 saved
    // apart; and Gone's slot 1.
    std::vector<ImRect> shots;
    for (const ImGuiHarness::Item &item : ui->items)
        if (item.label == "##shot")
            shots.push_back(item.rect);
    ASSERT_EQ(shots.size(), 4u) << text;
    EXPECT_FALSE(Shows("CRC BA11BA11")) << "one heading needs nothing to tell it apart: " << text;
    EXPECT_FALSE(Shows("Ball-BA11BA11")) << "headed by the game, not by a file name: " << text;
    EXPECT_TRUE(Shows("Slot 3, saved apart")) << text;
    EXPECT_TRUE(Shows(cx::stamp(1700000200))) << "slot 2's newest state: " << text;
    EXPECT_FALSE(Shows(cx::stamp(1690000000))) << "the older slot 2 is not shown: " << text;
    // Newest first, the three of Ball on one row, Gone's below.
    EXPECT_FLOAT_EQ(shots[0].Min.y, shots[2].Min.y);
    EXPECT_GT(shots[3].Min.y, shots[0].Max.y);
    for (const ImRect &shot : {shots[0], shots[1], shots[2]})
        ui->clickAt(shot.GetCenter(), [&] { Draw(); });
    EXPECT_EQ(TakeLaunches(),
              (Launches{"state /g/Ball.j64 slot=3", "state /g/Ball.j64 slot=2", "state /g/Ball.j64 slot=-1"}));
}

// States without a record are one group of their name whatever the library
// holds (kept copies from before records with them), headed as such, never
// under a library title; a click loads one into the running game.
TEST_F(LibraryStatesTab, StatesWithoutARecordAreOneGroupThatLoadsIntoTheRunningGame)
{
    StatesWriteAt(Path("states/Ball.slot0.state"), "x", 1700000200);
    // A state the scripted core takes.
    const std::string state = "SCRP" + std::string(60, '\0');
    StatesWriteAt(Path("states/Ball (before records).slot2.state"), state, 1690000000);
    library().statesListedAt = -1000.0;
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Ball (no record: game unknown)")) << text;
    EXPECT_TRUE(Shows("These states have no record of their game")) << text;
    EXPECT_TRUE(Shows("Slot 2, before records")) << text;
    std::vector<ImRect> shots;
    for (const ImGuiHarness::Item &item : ui->items)
        if (item.label == "##shot")
            shots.push_back(item.rect);
    ASSERT_EQ(shots.size(), 5u);
    // Newest first: the group without a record (its newest is the plain
    // slot 0), then the recorded Ball and Gone.
    std::vector<float> rows;
    for (const ImRect &shot : shots)
        if (rows.empty() || shot.Min.y > rows.back())
            rows.push_back(shot.Min.y);
    EXPECT_EQ(rows.size(), 3u) << "three groups, one row each";
    EXPECT_FLOAT_EQ(shots[0].Min.y, shots[1].Min.y) << "the kept copy beside the plain slot";

    // No game runs: nothing happens.
    ui->clickAt(shots[0].GetCenter(), [&] { Draw(); });
    EXPECT_TRUE(TakeLaunches().empty());
    EXPECT_EQ(scripted::record().unserializeCalls, 0);

    // A game runs: the kept copy loads into it.
    scripted::script().stateSize = 64;
    OpenQuietly(*app, cartridge("Cube.j64"));
    Draw();
    ui->clickAt(shots[1].GetCenter(), [&] { Draw(); });
    EXPECT_TRUE(TakeLaunches().empty());
    EXPECT_EQ(scripted::record().unserializeCalls, 1);
    ASSERT_FALSE(app->notices.empty());
    EXPECT_EQ(app->notices.back().text, "State loaded from Ball (before records).slot2.state");
    // The recorded Ball still starts its game.
    ui->clickAt(shots[2].GetCenter(), [&] { Draw(); });
    EXPECT_EQ(TakeLaunches(), Launches{"state /g/Ball.j64 slot=-1"});
}

// The note of a game that is not in the library wraps in a narrow window.
TEST_F(LibraryStatesTab, TheNoteOfALostGameWraps)
{
    ui.reset();
    ui = std::make_unique<ImGuiHarness>(480.0f, 720.0f);
    ui->mouseMove(-100.0f, -100.0f);
    Draw();
    Draw();
    ASSERT_TRUE(Shows("This game is not in the library")) << text;
    ASSERT_NE(body, nullptr);
    EXPECT_LE(body->ContentSize.x, body->Size.x) << "nothing runs past the right edge";
}

TEST_F(LibraryStatesTab, NoStatesAtAllExplainsHowToMakeOne)
{
    library().statesDir = Path("empty") + "/";
    library().statesListedAt = -1000.0;
    Draw();
    EXPECT_TRUE(Shows("No save states yet.  Press F5 while playing")) << text;
}

}  // namespace
