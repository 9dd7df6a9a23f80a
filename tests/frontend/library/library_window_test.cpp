// The "Game library" window and the home panel: the toolbar, status, notice
// and home layout rules and the tab bar's state machine as tables; then
// whole interface frames on a headless App (scripted core) whose library the
// test fills: the window hidden while the home panel shows the library,
// "Close on launch", the tab bar following the stored tab, folder removal,
// the collapsed window, the welcome screen's buttons and the list options in
// the Settings window.
#include "tests/frontend/library/library_ui_fixture.h"

#include "desktop/ui.h"
#include "input/desktop_nav.h"
#include "library/library_tabs.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/library/library_states_fixture.h"
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(LibraryWindowRules, ToolbarItemsWrapOneByOneAndTheSearchFieldKeepsItsLimits)
{
    const struct {
        float right, prev, spacing, width;
        bool wraps;
    } wraps[] = {
        {500.0f, 300.0f, 8.0f, 192.0f, false}, // exactly fits
        {500.0f, 300.0f, 8.0f, 193.0f, true},
        {500.0f, 492.0f, 8.0f, 0.0f, false},
        {100.0f, 300.0f, 8.0f, 10.0f, true},
    };
    for (const auto &c : wraps)
        EXPECT_EQ(cx::toolbarWraps(c.right, c.prev, c.spacing, c.width), c.wraps) << c.width;

    const float f = 13.0f;
    const struct {
        float avail, width;
    } search[] = {
        {1000.0f, 22.0f * f}, // a third would be wider than 22 f
        {500.0f, 170.0f},     // 0.34 x 500, between 10 f and 22 f
        {300.0f, 10.0f * f},  // a third would be narrower than 10 f
        {100.0f, 100.0f},     // never wider than the line
        {0.0f, 1.0f},         // never narrower than a pixel
        {-40.0f, 1.0f},
    };
    for (const auto &c : search)
        EXPECT_FLOAT_EQ(cx::searchWidth(c.avail, f), c.width) << c.avail;
}

TEST(LibraryWindowRules, TheStatusLineTakesTheFirstCaseThatApplies)
{
    const struct {
        bool scanning;
        uint64_t done, total;
        const char *status;
        size_t count;
        bool net;
        const char *text;
    } cases[] = {
        {true, 3, 9, "Added", 5, true, "Scanning... hashing 3 of 9"},
        {true, 0, 0, "Added", 5, false, "Scanning..."},
        {false, 3, 9, "Database updated.", 5, true, "Database updated."},
        {false, 0, 0, "", 5, false, "5 games"},
        {false, 0, 0, "", 1, true, "1 games  (downloading)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::statusText(c.scanning, c.done, c.total, c.status, c.count, c.net), c.text) << c.text;

    EXPECT_EQ(cx::missingArtText(1, false), "1 disc without art: libretro-thumbnails has no Jaguar CD art -- "
                                            "right-click a disc to set a cover (or drop a PNG on it).");
    EXPECT_EQ(cx::missingArtText(4, true),
              "4 discs without art: libretro-thumbnails has no Jaguar CD art; the project mirror covers most discs "
              "-- right-click a disc to set a cover (or drop a PNG on it).");
}

TEST(LibraryWindowRules, TheWelcomeBlockIsCentredAndNeverStartsAboveOneFontHeight)
{
    const float f = 10.0f;
    const float text = 62.0f; // the three texts' heights
    const float block = 8.38f * f + text;
    const struct {
        float w, h;
        float column, x, y;
    } cases[] = {
        // Wide and tall: 38 f column, centred across, 0.42 of the spare height.
        {1000.0f, 700.0f, 380.0f, 310.0f, 0.42f * (700.0f - block)},
        // Narrow: 2 f less than the panel.
        {300.0f, 700.0f, 280.0f, 10.0f, 0.42f * (700.0f - block)},
        // Very narrow: 8 f even though it is wider than the panel.
        {50.0f, 700.0f, 80.0f, 0.0f, 0.42f * (700.0f - block)},
        // Too short for the block: one font height below the top.
        {1000.0f, 100.0f, 380.0f, 310.0f, f},
    };
    for (const auto &c : cases) {
        const cx::HomeLayout layout = cx::homeLayout(ImVec2(c.w, c.h), f, text);
        EXPECT_FLOAT_EQ(layout.column, c.column) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(layout.blockHeight, block);
        EXPECT_FLOAT_EQ(layout.offset.x, c.x) << c.w << "x" << c.h;
        EXPECT_NEAR(layout.offset.y, c.y, 1e-3f) << c.w << "x" << c.h;
    }
}

TEST(LibraryWindowRules, KeepInViewMovesAWindowBackIntoTheWorkArea)
{
    const struct {
        ImVec2 pos, size;
        ImVec2 to;
    } cases[] = {
        {{100.0f, 100.0f}, {400.0f, 300.0f}, {100.0f, 100.0f}},   // inside: stays
        {{-50.0f, 10.0f}, {400.0f, 300.0f}, {0.0f, 20.0f}},       // off the left and above the menu bar
        {{1100.0f, 600.0f}, {400.0f, 300.0f}, {880.0f, 420.0f}},  // past the right and bottom edges
        {{300.0f, 300.0f}, {2000.0f, 900.0f}, {0.0f, 20.0f}},     // larger than the area: top left corner
    };
    for (const auto &c : cases) {
        const ImVec2 to = cx::ui::keepInView(c.pos, c.size, ImVec2(0.0f, 20.0f), 1280.0f, 700.0f);
        EXPECT_FLOAT_EQ(to.x, c.to.x) << c.pos.x;
        EXPECT_FLOAT_EQ(to.y, c.to.y) << c.pos.y;
    }
}

TEST(LibraryWindowRules, TheTabBarFollowsOutsideChangesOnceAndStoresClicks)
{
    // A stored Favorites tab after favourites became a strip: Cartridges.
    cx::lib::TabBarStep hidden{3, 3};
    hidden.settle(2, 3);
    EXPECT_EQ(hidden.section, 0);
    EXPECT_TRUE(hidden.save);

    const struct {
        int section, lastShown;
        int open;   // the tab that reports itself open
        int select; // the tab that gets SetSelected, -1 none
        int after;  // the stored tab afterwards
        bool save;
    } cases[] = {
        {0, -1, 0, 0, 0, false}, // first frame: the stored tab is selected
        {0, 0, 0, -1, 0, false}, // nothing changes
        {0, 0, 1, -1, 1, true},  // a click stores the tab
        {4, 0, 0, 4, 4, false},  // changed elsewhere: selected, and the old tab open does not undo it
        {4, 4, 4, -1, 4, false}, // the next frame: selected no more
    };
    for (const auto &c : cases) {
        cx::lib::TabBarStep step{c.section, c.lastShown};
        step.settle(3, 3);
        int selected = -1;
        for (int tab : cx::lib::visibleTabs(3, 3))
            if (step.selects(tab))
                selected = tab;
        step.opened(c.open);
        EXPECT_EQ(selected, c.select) << c.section << "/" << c.lastShown;
        EXPECT_EQ(step.save, c.save) << c.section << "/" << c.lastShown;
        EXPECT_EQ(step.finish(), c.after);
        EXPECT_EQ(step.lastShown, c.after);
    }

    const std::vector<cx::lib::Entry> entries = {LibraryUiEntry("/a.j64", "A"), LibraryUiEntry("/b.j64", "B"),
                                                 LibraryUiEntry("/c.cue", "C", cx::lib::Cd),
                                                 LibraryUiEntry("/boot.rom", "Boot", cx::lib::Bios)};
    const std::array<size_t, 6> shown = cx::lib::tabCounts(entries, 7, 5, 2, 3, 1);
    EXPECT_EQ(shown, (std::array<size_t, 6>{2, 1, 1, 7, 5, 2}));
    const std::array<size_t, 6> strips = cx::lib::tabCounts(entries, 7, 5, 2, 2, 0);
    EXPECT_EQ(strips, (std::array<size_t, 6>{2, 1, 1, 0, 0, 2}));
}

class LibraryWindow : public LibraryUiTest
{
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        ui = std::make_unique<ImGuiHarness>(1280.0f, 1024.0f);
        ui->mouseMove(-100.0f, -100.0f);
        cx::LibraryService &lib = library();
        lib.favoritesShow = 0;
        lib.recentsShow = 0;
        lib.section = 0;
        lib.folders = {"/g"};
        lib.statesDir = Path("states") + "/";
        lib.entries = {LibraryUiEntry("/g/Ball.j64", "Ball"), LibraryUiEntry("/g/Cube.j64", "Cube"),
                       LibraryUiEntry("/g/Saga.cue", "Saga", cx::lib::Cd, 1)};
        ++lib.entriesVersion;
    }
    void TearDown() override
    {
        ui.reset();
        LibraryUiTest::TearDown();
    }

    // One interface frame; text holds what it wrote.
    void Draw() { text = drawUiFrameText(*ui, *app); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Draw();
    }
    bool Shows(const std::string &piece) const { return text.find(piece) != std::string::npos; }
    void Click(ImVec2 at)
    {
        ui->clickAt(at, [&] { Draw(); });
        Draw();
    }
    // A tab reports itself before Dear ImGui adds it: its rectangle is
    // looked up by id once the frame ended.
    bool RectOf(const std::string &label, ImRect &rect) const
    {
        const ImGuiHarness::Item *item = ui->find(label);
        return item && ui->rectOf(item->id, rect);
    }
    void ClickItem(const std::string &label)
    {
        ImRect rect;
        ASSERT_TRUE(RectOf(label, rect)) << label << "\n" << text;
        Click(rect.GetCenter());
    }
    std::vector<std::string> TileTitles() const
    {
        std::vector<std::string> titles;
        for (const cx::LibraryService::CoverTile &tile : app->library.tiles)
            titles.push_back(tile.title);
        return titles;
    }

    std::unique_ptr<ImGuiHarness> ui;
    std::string text;
};

TEST_F(LibraryWindow, TheHomePanelHidesTheOpenWindowUntilAGameIsLoadedWithTheSameSearch)
{
    app->settings.homeLibrary = true;
    library().visible = true;
    Frames(2);
    EXPECT_TRUE(ImGuiHarness::windowShown("##home"));
    EXPECT_FALSE(ImGuiHarness::windowShown("Game library"));
    EXPECT_TRUE(library().visible) << "hidden, not closed";
    EXPECT_EQ(ui->find("Close on launch"), nullptr) << "the home panel has no Close on launch";
    ASSERT_NE(ui->find("Servers..."), nullptr);

    // A search typed into the home panel's field.
    library().focusSearch = true;
    Frames(2);
    EXPECT_FALSE(library().focusSearch);
    ImGui::GetIO().AddInputCharactersUTF8("cub");
    Frames(2);
    EXPECT_EQ(TileTitles(), std::vector<std::string>{"Cube"});

    // A game is loaded: the window is back with the same search.
    host().contentLoaded = true;
    Frames(3);
    EXPECT_TRUE(ImGuiHarness::windowShown("Game library"));
    EXPECT_FALSE(ImGuiHarness::windowShown("##home"));
    EXPECT_EQ(TileTitles(), std::vector<std::string>{"Cube"});
    EXPECT_NE(ui->find("Close on launch"), nullptr);
}

TEST_F(LibraryWindow, ATileClickLaunchesAndCloseOnLaunchClosesTheWindow)
{
    app->settings.homeLibrary = false;
    for (bool close : {false, true}) {
        library().hideOnLaunch = close;
        library().visible = true;
        Frames(3);
        const ImGuiHarness::Item *box = ui->find("Close on launch");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->checked(), close);
        ASSERT_EQ(TileTitles().size(), 2u) << text;
        const cx::LibraryService::CoverTile tile = library().tiles[0];
        Click(ImVec2(0.5f * (tile.left + tile.right), 0.5f * (tile.top + tile.bottom)));
        EXPECT_EQ(TakeLaunches(), Launches{"game /g/Ball.j64 pad=0"}) << close;
        EXPECT_EQ(library().visible, !close);
        Draw();
        EXPECT_EQ(ImGuiHarness::windowShown("Game library"), !close);
        ui->mouseMove(-100.0f, -100.0f);
    }

    // The window's "Servers..." opens the Server library; unchecking the
    // switch stores it.
    library().visible = true;
    Frames(2);
    ClickItem("Servers...");
    EXPECT_TRUE(app->servers.showServerLibrary);
    ClickItem("Close on launch");
    EXPECT_FALSE(library().hideOnLaunch);
    EXPECT_FALSE(app->config.getBool("library.hide_on_launch", true));
}

TEST_F(LibraryWindow, TheTabBarCountsFollowsTheStoredTabAndStoresClicks)
{
    app->settings.homeLibrary = false;
    library().visible = true;
    StatesWriteAt(Path("states/Ball.slot2.state"), "x", 1700000000);
    StatesWriteAt(Path("states/Ball.auto.state"), "x", 1700000100);
    StatesWriteAt(Path("states/Gone.slot1.state"), "x", 1700000000);
    // A stored Favorites tab while favourites show as a strip only.
    library().section = 3;
    library().favoritesShow = 2;
    Frames(2);
    EXPECT_EQ(library().section, 0);
    EXPECT_EQ(app->config.getInt("library.section", -1), 0);
    EXPECT_NE(ui->find("Cartridges (2)###sec0"), nullptr) << text;
    EXPECT_NE(ui->find("Jaguar CD (1)###sec1"), nullptr);
    EXPECT_NE(ui->find("Save states (2)###sec5"), nullptr) << "games with states, not states";
    EXPECT_EQ(ui->find("Favorites (0)###sec3"), nullptr);

    // Changed elsewhere: the bar follows and keeps it.
    library().section = 1;
    Frames(3);
    EXPECT_EQ(library().section, 1);
    EXPECT_EQ(TileTitles(), std::vector<std::string>{"Saga"});

    // A click stores the tab.
    ClickItem("Cartridges (2)###sec0");
    EXPECT_EQ(library().section, 0);
    EXPECT_EQ(app->config.getInt("library.section", -1), 0);

    // A click in the frame in which the tab changed elsewhere does not undo
    // that change.
    ImRect cd;
    ASSERT_TRUE(RectOf("Jaguar CD (1)###sec1", cd));
    ui->mouseMove(cd.GetCenter().x, cd.GetCenter().y);
    Draw();
    library().section = 5;
    ui->mouseButton(0, true);
    Draw();
    ui->mouseButton(0, false);
    Frames(3);
    EXPECT_EQ(library().section, 5);
}

TEST_F(LibraryWindow, AMissingFolderStaysListedAndIsRemovedWithoutAsking)
{
    app->settings.homeLibrary = false;
    library().visible = true;
    library().folders = {Path("gone"), "/g"};
    Frames(2);
    ClickItem("Folders (2)");
    ClickItem("Remove");
    EXPECT_EQ(library().folders, std::vector<std::string>{"/g"});
    EXPECT_EQ(app->config.get("library.dir.0", std::string()), "/g");
    Draw();
    EXPECT_NE(ui->find("Folders (1)"), nullptr) << "the node's label follows the count";
}

TEST_F(LibraryWindow, ACollapsedWindowDropsThePadsCommands)
{
    app->settings.homeLibrary = false;
    library().visible = true;
    Frames(2);
    ImGuiWindow *window = ImGui::FindWindowByName("Game library");
    ASSERT_NE(window, nullptr);
    window->Collapsed = true;
    app->deskPad.commands.push_back(cx::DeskCmd{});
    Draw();
    EXPECT_TRUE(app->deskPad.commands.empty());
    EXPECT_EQ(ui->find("Rescan"), nullptr);
    EXPECT_TRUE(library().visible);
}

TEST_F(LibraryWindow, TheWelcomeScreenOffersFoldersServersAndTheBiosPage)
{
    app->settings.homeLibrary = true;
    library().folders.clear();
    library().focusSearch = true;
    app->deskPad.commands.push_back(cx::DeskCmd{});
    Frames(2);
    EXPECT_TRUE(Shows("Corvane")) << text;
    EXPECT_TRUE(Shows("Cartridges: .j64 .jag .rom .abs .cof .prg .bin    CD images: .cue .chd .cdi")) << text;
    EXPECT_TRUE(app->deskPad.commands.empty());
    EXPECT_FALSE(library().focusSearch);
    EXPECT_EQ(ui->find("Rescan"), nullptr) << "no toolbar without folders";
    ASSERT_NE(ui->find("Add folder..."), nullptr);

    ClickItem("Servers...");
    EXPECT_TRUE(app->servers.showServerLibrary);
    Frames(2);
    EXPECT_TRUE(ImGuiHarness::windowShown("Server library"));
    // It opens over the welcome screen; closed again, the page is free.
    app->servers.showServerLibrary = false;
    Frames(2);
    ClickItem("BIOS & boot...");
    EXPECT_TRUE(app->settingsWindowOpen);
    Frames(2);
    EXPECT_TRUE(ImGuiHarness::windowShown("Settings"));
    EXPECT_TRUE(Shows("Console boot ROM (cartridges)")) << "the Settings window is on its BIOS page\n" << text;
}

TEST_F(LibraryWindow, TheListOptionsInTheSettingsWindowSaveAndClear)
{
    app->settings.homeLibrary = false;
    library().instance = 2;
    library().favoritesShow = 3;
    ASSERT_TRUE(library().store.recordPlay(cx::lib::userItemFor(library().entries[0], 1700000000)));
    app->settingsRequestedPage = "Interface";
    app->settingsWindowOpen = true;
    Frames(2);
    ASSERT_TRUE(ImGuiHarness::windowShown("Settings"));
    EXPECT_TRUE(Shows("This is copy 2 of the app.")) << text;
    EXPECT_TRUE(Shows("(the last 20)")) << text;

    // Scrolled so that the list options are in view.
    ImGuiWindow *settings = ImGui::FindWindowByName("Settings");
    ASSERT_NE(settings, nullptr);
    const ImGuiHarness::Item *clear = ui->find("Clear recently played");
    ASSERT_NE(clear, nullptr);
    ImGui::SetScrollY(settings, settings->Scroll.y + clear->rect.Min.y - settings->Pos.y - 0.5f * settings->Size.y);
    Frames(2);

    // The favourites' combo: "Hidden" chosen in its list.
    const ImGuiID combo = ImHashStr("##favshow", 0, ImHashStr("Interface", 0, ImHashStr("##tabs", 0, settings->ID)));
    ImRect rect;
    ASSERT_TRUE(ui->rectOf(combo, rect));
    Click(rect.GetCenter());
    ClickItem("Hidden");
    EXPECT_EQ(library().favoritesShow, 0);
    EXPECT_EQ(app->config.getInt("library.favorites.show", -1), 0);

    ASSERT_FALSE(library().recentEntries().empty());
    ClickItem("Clear recently played");
    EXPECT_TRUE(library().recentEntries().empty());
}

}  // namespace
