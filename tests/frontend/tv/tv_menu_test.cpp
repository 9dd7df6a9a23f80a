// The in-game menu over the fake host: its pages and rows, where Back and
// every row lead, the root rebuilt when a row comes or goes, the slot pages,
// the confirmations, screens shown inside the menu and the confirmation of
// a launch asked for while a game runs.
#include "tests/frontend/input/input_test_events.h"
#include "tests/frontend/tv/tv_shell_fixture.h"

#include "tv/shell.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using MenuKind = cx::tv::Shell::Row::Kind;
using MenuPage = cx::tv::Shell::Page;

// Builds on the shell fixture's fake host, shell and lifetime counter `life`. The helpers find
// rows by label rather than by index, because the root's row positions shift as rows come and go.
class TvMenuTest : public TvShellTest
{
protected:
    // A game runs and the menu is open on its root page.
    void OpenOverGame()
    {
        // The menu opens only over a loaded game. The title "Zoop" is what the root shows and what
        // the launch confirmation later names.
        host.loaded = true;
        host.title = "Zoop";
        // ASSERT_TRUE inside a void helper returns only from the helper, so a caller carries on
        // after a refused open; the callers' own checks then fail.
        ASSERT_TRUE(shell.openMenu());
    }
    std::vector<std::string> Labels() const
    {
        // Copies the labels in row order, so whole pages can be compared with one vector equality.
        std::vector<std::string> out;
        for (const cx::tv::Shell::Row &row : shell.rows)
            out.push_back(row.label);
        return out;
    }
    std::string Focused() { return shell.focusLabel(); }
    // Focuses the row with that label; false when there is none.
    bool FocusOn(const std::string &label)
    {
        // Takes the first row whose label matches. The false return lets Choose assert instead of
        // confirming whatever row happened to be focused.
        for (size_t i = 0; i < shell.rows.size(); i++)
            if (shell.rows[i].label == label) {
                shell.setMenuFocus((int)i);
                return true;
            }
        return false;
    }
    void Choose(const std::string &label)
    {
        // Streams the label so a missing row names itself in the failure.
        ASSERT_TRUE(FocusOn(label)) << label;
        shell.intent(Intent::Confirm);
    }
    // A used slot for the host's slot list. The default time of 0 leaves the save time unset.
    static cx::tv::SlotInfo Used(int slot, int64_t time = 0)
    {
        cx::tv::SlotInfo info;
        info.slot = slot;
        info.exists = true;
        info.time = time;
        return info;
    }
};

TEST_F(TvMenuTest, TheRootListsItsRowsWithTheRunningTitle)
{
    // Each case opens a fresh host and shell, because the root's rows are built from canLoad,
    // tvAvail and tv when the menu opens.
    struct Case {
        bool canLoad, available, on;
        std::vector<std::string> rows;
    };
    // No Load state without canLoad, and the TV row only when available. Its label follows the
    // current mode: 11 rows, then 10 and 10.
    const Case cases[] = {
        {true, true, false,
         {"Resume", "Save state", "Load state", "Library", "Achievements", "Overlays", "Settings", "Controls",
          "Enter TV mode", "Reset", "Close game"}},
        {false, true, true,
         {"Resume", "Save state", "Library", "Achievements", "Overlays", "Settings", "Controls", "Exit TV mode",
          "Reset", "Close game"}},
        {true, false, false,
         {"Resume", "Save state", "Load state", "Library", "Achievements", "Overlays", "Settings", "Controls",
          "Reset", "Close game"}},
    };
    for (const Case &c : cases) {
        tvtest::FakeHost h;
        cx::tv::Shell s(h);
        h.loaded = true;
        h.title = "Zoop";
        h.canLoad = c.canLoad;
        h.tvAvail = c.available;
        h.tv = c.on;
        ASSERT_TRUE(s.openMenu());
        std::vector<std::string> labels;
        for (const cx::tv::Shell::Row &row : s.rows) {
            labels.push_back(row.label);
            EXPECT_EQ(row.slot, -1);
            EXPECT_TRUE(row.enabled);
        }
        // The three flags are streamed so a failing case can be told apart.
        EXPECT_EQ(labels, c.rows) << c.canLoad << c.available << c.on;
        EXPECT_EQ(s.title, "Zoop");
        EXPECT_EQ(s.page, MenuPage::Root);
        // The focus range covers exactly the rows built, starting on the first.
        EXPECT_EQ(s.menuFocus.count, (int)c.rows.size());
        EXPECT_EQ(s.menuFocus.index, 0);
        EXPECT_TRUE(s.menuJustOpened);
        // Opening asks the host to pause exactly once, and nothing else.
        EXPECT_EQ(h.actions(), std::vector<std::string>{"menuPause"});
        EXPECT_TRUE(h.paused);
    }
}

TEST_F(TvMenuTest, ARefusalIsToastedAndDropsAPendingLaunch)
{
    host.loaded = true;
    host.pauseResult = false;
    host.pauseWhy = "Not now";
    // A refused pause leaves the menu closed and toasts the host's reason.
    EXPECT_FALSE(shell.openMenu());
    EXPECT_FALSE(shell.menuOpen);
    shell.toggleMenu();
    EXPECT_FALSE(shell.menuOpen);
    cx::tv::GameRef game;
    game.path = "/games/b.j64";
    // A launch request while a game runs also tries to open the menu first, so it is refused the
    // same way.
    shell.requestLaunch(game, nullptr);
    EXPECT_FALSE(shell.menuOpen);
    // Each of the three refused attempts produces one menuPause followed by one toast: three pairs
    // in call order.
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"menuPause", "toast Not now", "menuPause", "toast Not now",
                                                         "menuPause", "toast Not now"}));

    // Asking again while open agrees at once without asking the host.
    host.pauseResult = true;
    ASSERT_TRUE(shell.openMenu());
    // Dropping the earlier calls leaves only what the second openMenu records.
    host.calls.clear();
    EXPECT_TRUE(shell.openMenu());
    EXPECT_TRUE(host.actions().empty());
}

TEST_F(TvMenuTest, TheRootFollowsLoadAndTvAvailabilityAtTheNextFrame)
{
    host.canLoad = false;
    // With loading off the root has 10 rows and Library sits at index 2.
    OpenOverGame();
    ASSERT_TRUE(FocusOn("Library"));
    ASSERT_EQ(shell.menuFocus.index, 2);
    host.canLoad = true;
    // Host changes are read only in frame, not when the rows are queried.
    EXPECT_EQ(Labels().size(), 10u) << "nothing changes before the frame";
    shell.frame(0);
    EXPECT_EQ(Labels()[2], "Load state");
    // Load state is inserted at index 2, and the focus moves from 2 to 3 so it stays on Library.
    EXPECT_EQ(shell.menuFocus.index, 3);
    EXPECT_EQ(Focused(), "Library");

    ASSERT_TRUE(FocusOn("Reset"));
    host.tvAvail = false;
    shell.frame(0);
    // Load state added and the TV row removed cancel out: 11 - 1 = 10 rows.
    EXPECT_EQ(Labels().size(), 10u);
    EXPECT_EQ(Focused(), "Reset");
    host.tvAvail = true;
    host.tv = true;
    shell.frame(0);
    // The TV row returns at index 8 with the label for the current mode, and the focus still
    // follows Reset by label.
    EXPECT_EQ(Labels()[8], "Exit TV mode");
    EXPECT_EQ(Focused(), "Reset");

    // The focused row going away puts the focus on the first row.
    ASSERT_TRUE(FocusOn("Load state"));
    host.canLoad = false;
    shell.frame(0);
    EXPECT_EQ(Focused(), "Resume");

    // Not on other pages: the root is rebuilt when it is shown again.
    shell.enter(MenuPage::Save, MenuKind::Slot);
    host.canLoad = true;
    shell.frame(0);
    EXPECT_EQ(shell.page, MenuPage::Save);
    // Leaving the Save page rebuilds the root with Load state. The focus returns to the row that
    // opened the page.
    shell.intent(Intent::Back);
    EXPECT_EQ(Labels()[2], "Load state");
    EXPECT_EQ(Focused(), "Save state");
}

TEST_F(TvMenuTest, LoadFocusesTheFirstUsedSlotAndIgnoresDisabledRows)
{
    OpenOverGame();
    // A default SlotInfo, slots 12 and -1 give no enabled row. Only slot 7 falls within the ten
    // rows, slots 0 to 9, and is used.
    host.slotList = {cx::tv::SlotInfo(), Used(7), Used(12), Used(-1)};
    Choose("Load state");
    EXPECT_EQ(shell.page, MenuPage::Load);
    EXPECT_EQ(shell.title, "Load state");
    ASSERT_EQ(shell.rows.size(), 10u);
    for (int n = 0; n < 10; n++) {
        EXPECT_EQ(shell.rows[(size_t)n].kind, MenuKind::Slot);
        EXPECT_EQ(shell.rows[(size_t)n].label, "Slot " + std::to_string(n));
        EXPECT_EQ(shell.rows[(size_t)n].slot, n);
        EXPECT_EQ(shell.rows[(size_t)n].enabled, n == 7) << n;
    }
    // The Load page opens on the first used slot rather than on row 0.
    EXPECT_EQ(shell.menuFocus.index, 7);

    host.calls.clear();
    // Focusing a disabled row is allowed; only Confirm on it is ignored.
    shell.setMenuFocus(2);
    shell.intent(Intent::Confirm);
    EXPECT_TRUE(host.actions().empty()) << "an empty slot does not load";
    EXPECT_EQ(shell.page, MenuPage::Load);

    // A failed load still calls the host, then stays on the Load page with the menu open.
    host.loadResult = false;
    shell.setMenuFocus(7);
    shell.intent(Intent::Confirm);
    EXPECT_EQ(host.actions(), std::vector<std::string>{"loadState 7"});
    EXPECT_EQ(shell.page, MenuPage::Load) << "a failed load keeps the page";
    EXPECT_TRUE(shell.menuOpen);

    // The focus is still on slot 7, so Confirm retries the same slot.
    host.loadResult = true;
    host.calls.clear();
    shell.intent(Intent::Confirm);
    EXPECT_FALSE(shell.menuOpen);
    // A successful load closes the menu in this order: load, resume, arm the release guard, clear
    // held inputs.
    EXPECT_EQ(host.actions(),
              (std::vector<std::string>{"loadState 7", "menuResume", "armReleaseGuard", "clearHolds"}));

    // No used slot at all: the focus stays on the first row.
    ASSERT_TRUE(shell.openMenu());
    host.slotList.clear();
    Choose("Load state");
    // With nothing enabled the focus falls back to row 0, even though that row is disabled.
    EXPECT_EQ(shell.menuFocus.index, 0);
    EXPECT_FALSE(shell.rows[0].enabled);
}

TEST_F(TvMenuTest, SavingReturnsToTheRootOnlyWhenItWorked)
{
    OpenOverGame();
    Choose("Save state");
    EXPECT_EQ(shell.page, MenuPage::Save);
    EXPECT_EQ(shell.title, "Save state");
    EXPECT_EQ(Focused(), "Slot 0");
    // Saving may overwrite any slot, so every slot row is enabled whether used or not.
    for (const cx::tv::Shell::Row &row : shell.rows)
        EXPECT_TRUE(row.enabled);

    host.saveResult = false;
    // A failed save keeps the Save page with the focus on Slot 4, so the next Confirm retries Slot
    // 4.
    Choose("Slot 4");
    EXPECT_EQ(shell.page, MenuPage::Save);
    host.saveResult = true;
    host.calls.clear();
    shell.intent(Intent::Confirm);
    EXPECT_EQ(host.actions(), std::vector<std::string>{"saveState 4"});
    // Only a successful save leaves the Save page, back to the root on the row that asked, with
    // the menu still open.
    EXPECT_EQ(shell.page, MenuPage::Root);
    EXPECT_EQ(Focused(), "Save state");
    EXPECT_TRUE(shell.menuOpen);
}

TEST_F(TvMenuTest, BackReturnsToTheRowThatAskedAndTheEndsHold)
{
    OpenOverGame();
    // The list does not wrap: Up on the first row and Down on the last row both stay put.
    shell.intent(Intent::Up);
    EXPECT_EQ(Focused(), "Resume");
    ASSERT_TRUE(FocusOn("Close game"));
    shell.intent(Intent::Down);
    EXPECT_EQ(Focused(), "Close game");
    shell.intent(Intent::Left);
    shell.intent(Intent::TabNext);
    EXPECT_EQ(Focused(), "Close game") << "other intents are ignored";

    struct Case {
        const char *row;
        MenuPage page;
        const char *title;
        const char *focus;
    };
    const Case cases[] = {
        {"Save state", MenuPage::Save, "Save state", "Slot 0"},
        {"Load state", MenuPage::Load, "Load state", "Slot 0"},
        {"Reset", MenuPage::ConfirmReset, "Reset the game?", "No"},
        {"Close game", MenuPage::ConfirmClose, "Close the game?", "No"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        Choose(c.row);
        EXPECT_EQ(shell.page, c.page);
        EXPECT_EQ(shell.title, c.title);
        EXPECT_EQ(Focused(), c.focus);
        // Confirmation pages open on "No", so a stray Confirm cannot reset or close the game.
        if (c.page == MenuPage::ConfirmReset || c.page == MenuPage::ConfirmClose) {
            EXPECT_EQ(Labels(), (std::vector<std::string>{"Yes", "No"}));
            // "No" leads back like Back.
            shell.intent(Intent::Confirm);
            EXPECT_EQ(shell.page, MenuPage::Root);
            EXPECT_EQ(Focused(), c.row);
            // Re-enters the page so the Back below is also checked on the confirmation pages.
            Choose(c.row);
        }
        shell.intent(Intent::Back);
        EXPECT_EQ(shell.page, MenuPage::Root);
        EXPECT_EQ(Focused(), c.row);
    }
    host.calls.clear();
    // Back on the root closes the menu with the same resume sequence a load uses.
    shell.intent(Intent::Back);
    EXPECT_FALSE(shell.menuOpen);
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"menuResume", "armReleaseGuard", "clearHolds"}));
}

TEST_F(TvMenuTest, YesResetsOrClosesTheGame)
{
    OpenOverGame();
    Choose("Reset");
    host.calls.clear();
    Choose("Yes");
    EXPECT_FALSE(shell.menuOpen);
    // Yes on Reset resets first, then resumes and closes the menu.
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"reset", "menuResume", "armReleaseGuard", "clearHolds"}));

    // A close that did not happen returns to "Close game".
    ASSERT_TRUE(shell.openMenu());
    // With the fake host not unloading on close, Yes leaves the game loaded, so the menu stays
    // open.
    host.closeUnloads = false;
    Choose("Close game");
    Choose("Yes");
    EXPECT_TRUE(shell.menuOpen);
    EXPECT_EQ(shell.page, MenuPage::Root);
    EXPECT_EQ(Focused(), "Close game");

    host.closeUnloads = true;
    Choose("Close game");
    host.calls.clear();
    Choose("Yes");
    EXPECT_FALSE(shell.menuOpen);
    EXPECT_EQ(host.actions(),
              (std::vector<std::string>{"closeGame", "menuResume", "armReleaseGuard", "clearHolds"}));
}

TEST_F(TvMenuTest, ResumeControlsAndTheTvModeRow)
{
    OpenOverGame();
    host.calls.clear();
    Choose("Controls");
    EXPECT_FALSE(shell.menuOpen);
    // The controls overlay is shown only after the resume sequence has closed the menu.
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"menuResume", "armReleaseGuard", "clearHolds",
                                                         "showControlsOverlay"}));

    ASSERT_TRUE(shell.openMenu());
    // The TV row switches the host's mode and relabels itself. The focus stays on it and the menu
    // stays open, so it can be toggled back at once.
    Choose("Enter TV mode");
    EXPECT_TRUE(host.tv);
    EXPECT_EQ(Focused(), "Exit TV mode");
    shell.intent(Intent::Confirm);
    EXPECT_FALSE(host.tv);
    EXPECT_EQ(Focused(), "Enter TV mode");
    EXPECT_TRUE(shell.menuOpen);

    Choose("Resume");
    EXPECT_FALSE(shell.menuOpen);
    EXPECT_FALSE(host.paused);
}

TEST_F(TvMenuTest, ScreensOpenInsideTheMenuAndBackReturnsToTheirRow)
{
    OpenOverGame();
    const struct {
        const char *row;
        const char *id;
        MenuKind kind;
    } cases[] = {
        {"Library", "library", MenuKind::Library},
        {"Achievements", "achievements", MenuKind::Achievements},
        {"Overlays", "overlays", MenuKind::Overlays},
        {"Settings", "settings", MenuKind::Settings},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        Choose(c.row);
        ASSERT_NE(shell.menuScreen, nullptr);
        EXPECT_EQ(shell.menuScreenId(), c.id);
        EXPECT_EQ(shell.menuScreenKind, c.kind);
        // Screens pushed from a menu row are marked as shown inside the menu.
        EXPECT_TRUE(shell.menuScreen->inMenu);
        shell.intent(Intent::Back);
        EXPECT_EQ(shell.menuScreen, nullptr);
        EXPECT_EQ(Focused(), c.row);
    }

    // Intents reach the screen; a Back it keeps leaves it shown.
    tvtest::StubScreen *stub = nullptr;
    shell.menuPushScreen(tvtest::MakeStub(life, "overlays", stub), MenuKind::Overlays);
    // Intent::None is not forwarded, so the stub records only Confirm and Down.
    shell.intent(Intent::None);
    shell.intent(Intent::Confirm);
    shell.intent(Intent::Down);
    EXPECT_EQ(stub->intents, (std::vector<Intent>{Intent::Confirm, Intent::Down}));
    // A screen covers the content area but leaves the page on Root.
    EXPECT_EQ(shell.page, MenuPage::Root);
    // When the screen reports that it handled Back, the shell counts the back on the screen and
    // does not pop it.
    stub->handlesBack = true;
    shell.intent(Intent::Back);
    EXPECT_EQ(stub->backs, 1);
    EXPECT_EQ(shell.menuScreen.get(), stub);
    shell.clearMenuScreen();
    EXPECT_EQ(shell.menuScreen, nullptr);
    // Clearing the screen puts the focus back on the row that opened it.
    EXPECT_EQ(Focused(), "Overlays");
    EXPECT_EQ(life.destroyed, 0) << "retired, not destroyed, during the frame";
    // The retired screen is destroyed only at the next frame, after nothing in the current frame
    // can still use it.
    shell.frame(0);
    EXPECT_EQ(life.destroyed, 1);

    // Out-of-range focus requests are ignored, and so is everything while closed.
    shell.setMenuFocus(-1);
    shell.setMenuFocus((int)shell.rows.size());
    EXPECT_EQ(Focused(), "Overlays");
    shell.closeMenu();
    shell.setMenuFocus(0);
    shell.intent(Intent::Confirm);
    EXPECT_FALSE(shell.menuOpen);
    // Index 5 is Overlays on the 11-row root. The closed menu ignored the request to focus row 0.
    EXPECT_EQ(shell.menuFocus.index, 5);
}

TEST_F(TvMenuTest, ALaunchFromTheLibraryInsideTheMenuIsConfirmed)
{
    OpenOverGame();
    tvtest::StubScreen *library = nullptr;
    shell.menuPushScreen(tvtest::MakeStub(life, "library", library), MenuKind::Library);
    cx::tv::GameRef game;
    game.path = "/games/new.j64";
    game.title = "New Game";
    cx::tv::StateRef state;
    state.slot = 3;
    host.calls.clear();
    // Over a running game the launch first needs confirming. The request moves to the
    // ConfirmLaunch page, parks the library screen and does not call the host.
    shell.requestLaunch(game, &state);
    EXPECT_EQ(shell.page, MenuPage::ConfirmLaunch);
    // The question is built from the running title and the requested game's title.
    EXPECT_EQ(shell.title, "Close Zoop and start New Game?");
    EXPECT_EQ(Focused(), "No");
    EXPECT_EQ(shell.menuScreen, nullptr);
    EXPECT_EQ(shell.parkedScreen.get(), library);
    EXPECT_TRUE(host.actions().empty()) << "already open: nothing asked, nothing started";

    // No returns to the Library inside the menu; Back from there to its row.
    shell.intent(Intent::Confirm);
    // Confirm on the focused "No" restores the parked screen as the menu screen, with its row
    // kind.
    EXPECT_EQ(shell.menuScreen.get(), library);
    EXPECT_EQ(shell.menuScreenKind, MenuKind::Library);
    EXPECT_EQ(shell.parkedScreen, nullptr);
    shell.requestLaunch(game, nullptr);
    // Back on the confirmation page acts like No, returning to the library screen, and a second
    // Back leaves the screen for its row.
    shell.intent(Intent::Back);
    EXPECT_EQ(shell.menuScreen.get(), library);
    shell.intent(Intent::Back);
    EXPECT_EQ(shell.menuScreen, nullptr);
    EXPECT_EQ(Focused(), "Library");
    EXPECT_TRUE(host.actions().empty());

    // Yes queues the launch: the menu stays as it is until the content opens.
    shell.menuPushScreen(tvtest::MakeStub(life, "library", library), MenuKind::Library);
    shell.requestLaunch(game, &state);
    Choose("Yes");
    // With a state the host gets launchState path and slot; without one, a plain launch path, as
    // below.
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"launchState /games/new.j64 3", "armReleaseGuard",
                                                         "clearHolds"}));
    EXPECT_TRUE(shell.menuOpen);
    // The page and the parked screen stay until the content actually opens.
    EXPECT_EQ(shell.page, MenuPage::ConfirmLaunch);
    EXPECT_EQ(shell.parkedScreen.get(), library);

    // A launch that could not be queued goes back to the Library.
    shell.menuPushScreen(tvtest::MakeStub(life, "library", library), MenuKind::Library);
    host.launchResult = false;
    host.calls.clear();
    shell.requestLaunch(game, nullptr);
    Choose("Yes");
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"launch /games/new.j64", "armReleaseGuard", "clearHolds"}));
    // A launch the host refused to queue restores the parked library screen.
    EXPECT_EQ(shell.menuScreen.get(), library);
    EXPECT_EQ(shell.menuScreenKind, MenuKind::Library);
}

TEST_F(TvMenuTest, DecliningWithTheMenuClosedDestroysTheParkedScreen)
{
    OpenOverGame();
    tvtest::StubScreen *parked = nullptr;
    // Forces the closed-menu case directly, with a parked screen and no frame to follow.
    shell.menuOpen = false;
    shell.parkedScreen = tvtest::MakeStub(life, "library", parked);
    shell.declineLaunch();
    // With the menu closed there is nothing to return to, so the parked screen is destroyed at
    // once rather than retired to the next frame.
    EXPECT_EQ(life.destroyed, 1);
    EXPECT_EQ(shell.menuScreen, nullptr);
    EXPECT_EQ(shell.parkedScreen, nullptr);
}

TEST_F(TvMenuTest, TheKeysOfOneFrameWalkTheMenuInOrder)
{
    OpenOverGame();
    for (SDL_Scancode key : {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN}) {
        // Key downs are accepted while the menu is open, but their intents wait for the frame.
        ASSERT_TRUE(shell.handleEvent(inputTestKeyDown(key), 0));
        shell.handleEvent(inputTestKeyUp(key), 0);
    }
    shell.frame(0);
    // In order, the frame applies Down to Save state, Return to open the Save page on Slot 0, and
    // Down to Slot 1.
    EXPECT_EQ(shell.page, MenuPage::Save);
    EXPECT_EQ(Focused(), "Slot 1");
}

}  // namespace
