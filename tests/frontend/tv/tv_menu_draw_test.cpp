// The in-game menu's window in a headless 1920 x 1080 Dear ImGui frame
// (scale 1): where the heading, rows, banners and hints land, the slot
// notes, the menu screen's area and hints, and the mouse: a click acts as
// Confirm on the row, hovering focuses only when the pointer moved, and the
// wheel steps the focus keeping the fraction.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"

#include "tv/shell.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using MenuDrawPage = cx::tv::Shell::Page;

// The panel of a 1920 x 1080 window: 1500 wide, centred, below the 54 margin.
constexpr float kDrawPanelX = 210.0f;
constexpr float kDrawPanelY = 54.0f;
constexpr float kDrawContentX = kDrawPanelX + 48.0f + 470.0f + 48.0f;
constexpr float kDrawContentW = kDrawPanelX + 1500.0f - 48.0f - kDrawContentX;
constexpr float kDrawRowStep = 88.0f + 14.0f;

// A screen inside the menu whose draw and hints the test sets.
class MenuDrawScreen : public cx::tv::Screen
{
public:
    const char *id() const override { return "library"; }
    void intent(Intent) override {}
    void draw(const cx::tv::DrawCtx &ctx) override
    {
        seen = ctx;
        draws++;
        if (onDraw)
            onDraw();
    }
    std::vector<cx::tv::widgets::Hint> hints() const override { return hintList; }
    bool wide() const override { return isWide; }

    cx::tv::DrawCtx seen;
    int draws = 0;
    bool isWide = false;
    std::vector<cx::tv::widgets::Hint> hintList;
    std::function<void()> onDraw;
};

class TvMenuDrawTest : public TvKitTest
{
protected:
    void SetUp() override
    {
        TvKitTest::SetUp();
        host.loaded = true;
        host.title = "Zoop";
        host.glyphs = {{Intent::Up, "Upg"}, {Intent::Down, "Dn"}, {Intent::Confirm, "Ok"}, {Intent::Back, "Bk"}};
        ASSERT_TRUE(shell.openMenu());
    }
    // One frame of the menu over the whole display.
    void Draw()
    {
        texts.clear();
        placed.clear();
        harness.frame([&] { shell.drawMenu(ImVec2(0.0f, 0.0f), ImVec2(1920.0f, 1080.0f)); });
    }
    int Count(const std::string &text) const
    {
        int n = 0;
        for (const std::string &t : texts)
            n += t == text;
        return n;
    }
    // The centre of the visible row i (from the first visible row).
    static ImVec2 RowCentre(int i, float y0 = kDrawPanelY + 48.0f)
    {
        return ImVec2(kDrawContentX + kDrawContentW * 0.5f, y0 + (float)i * kDrawRowStep + 44.0f);
    }
    std::string Focused() { return shell.focusLabel(); }

    tvtest::FakeHost host;
    cx::tv::Shell shell{host};
};

TEST_F(TvMenuDrawTest, TheRootShowsItsHeadingRowsAndHints)
{
    Draw();
    EXPECT_FALSE(shell.menuJustOpened) << "the window took the focus once";
    const cx::tv::widgets::TextAt *heading = Placed("Zoop");
    ASSERT_NE(heading, nullptr);
    EXPECT_FLOAT_EQ(heading->pos.x, kDrawPanelX + 48.0f);
    EXPECT_FLOAT_EQ(heading->pos.y, kDrawPanelY + 48.0f);
    EXPECT_FLOAT_EQ(heading->size, m.heading);
    const cx::tv::widgets::TextAt *second = Placed("Paused");
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->pos.x, kDrawPanelX + 48.0f);
    EXPECT_GE(second->pos.y, heading->pos.y + m.heading + 12.0f);
    EXPECT_FLOAT_EQ(second->size, m.small);

    // Eight of the eleven rows fit; each label lies inside its row.
    const char *const shown[] = {"Resume", "Save state", "Load state", "Library",
                                 "Achievements", "Overlays", "Settings", "Controls"};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(shown[i]);
        const cx::tv::widgets::TextAt *label = Placed(shown[i]);
        ASSERT_NE(label, nullptr);
        EXPECT_GT(label->pos.x, kDrawContentX);
        EXPECT_LT(label->pos.x, kDrawContentX + 120.0f);
        EXPECT_GT(label->pos.y, kDrawPanelY + 48.0f + (float)i * kDrawRowStep - 8.0f);
        EXPECT_LT(label->pos.y + label->size, kDrawPanelY + 48.0f + (float)i * kDrawRowStep + 88.0f + 8.0f);
    }
    EXPECT_EQ(Count("Enter TV mode"), 0);
    EXPECT_EQ(Count("Close game"), 0);
    // Hints: Move, Select and Resume with their glyphs, at the panel's foot.
    for (const char *hint : {"Dn", "Move", "Ok", "Select", "Bk"})
        EXPECT_EQ(Count(hint), 1) << hint;
    EXPECT_EQ(Count("Resume"), 2) << "the row and the Back hint";
    const cx::tv::widgets::TextAt *move = Placed("Move");
    ASSERT_NE(move, nullptr);
    EXPECT_GT(move->pos.y, 900.0f);

    EXPECT_EQ(Count("Upg"), 0);

    // The focus on the last row scrolls the list: the first rows leave. Down
    // moves no further there, so the hint shows Up.
    shell.setMenuFocus((int)shell.rows.size() - 1);
    Draw();
    EXPECT_EQ(Count("Close game"), 1);
    EXPECT_EQ(Count("Save state"), 0);
    EXPECT_EQ(shell.menuFocus.first, 3);
    EXPECT_EQ(Count("Move"), 1);
    EXPECT_EQ(Count("Upg"), 1);
    EXPECT_EQ(Count("Dn"), 0);
    // One row up, Down moves again.
    shell.setMenuFocus((int)shell.rows.size() - 2);
    Draw();
    EXPECT_EQ(Count("Dn"), 1);
    EXPECT_EQ(Count("Upg"), 0);

    // A desktop window over the menu: no hints at all.
    host.desktopOpen = true;
    Draw();
    EXPECT_EQ(Count("Move"), 0);
    EXPECT_EQ(Count("Bk"), 0);
}

// The key that brings the menu back over a running game is in its hint
// bar, last, on every page and over a screen of the menu too.
TEST_F(TvMenuDrawTest, TheHintBarNamesTheMenuKey)
{
    host.menuKey = "F4";
    Draw();
    ASSERT_EQ(Count("F4"), 1);
    EXPECT_EQ(Count("Menu"), 1);
    const cx::tv::widgets::TextAt *key = Placed("F4");
    const cx::tv::widgets::TextAt *back = Placed("Bk");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(key->pos.y, back->pos.y) << "in the hint bar";
    EXPECT_GT(key->pos.x, back->pos.x) << "after the Back hint";

    auto screen = std::make_unique<MenuDrawScreen>();
    screen->hintList = {{"Ok", "Pick"}};
    shell.menuPushScreen(std::move(screen), cx::tv::Shell::Row::Kind::Library);
    Draw();
    EXPECT_EQ(Count("F4"), 1) << "over a screen of the menu";

    // Nothing bound: no empty hint.
    host.menuKey.clear();
    Draw();
    EXPECT_EQ(Count("Menu"), 0);
}

TEST_F(TvMenuDrawTest, TheNetplayBannerWinsOverTheHardcoreOne)
{
    struct Case {
        bool netplay, runsOn;
        const char *banner; // null: none
        const char *second;
    };
    const Case cases[] = {
        {true, true, "Netplay: the game keeps running", "Menu"},
        {false, true, "Hardcore: the game keeps running", "Menu"},
        {true, false, "Netplay: the game keeps running", "Menu"},
        {false, false, nullptr, "Paused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second);
        host.netplay = c.netplay;
        host.runsOn = c.runsOn;
        Draw();
        EXPECT_EQ(Count("Netplay: the game keeps running") + Count("Hardcore: the game keeps running"),
                  c.banner ? 1 : 0);
        if (c.banner) {
            EXPECT_EQ(Count(c.banner), 1);
        }
        EXPECT_EQ(Count(c.second), 1);
        // The rows start below the banner (its height 58, then 20).
        const cx::tv::widgets::TextAt *first = Placed("Resume");
        ASSERT_NE(first, nullptr);
        const float rowTop = kDrawPanelY + 48.0f + (c.banner ? 78.0f : 0.0f);
        EXPECT_GT(first->pos.y, rowTop);
        EXPECT_LT(first->pos.y, rowTop + 88.0f);
    }
}

TEST_F(TvMenuDrawTest, SlotRowsNoteEmptyTheSaveTimeOrSaved)
{
    const int64_t seconds = 1700000000; // mid-November 2023
    cx::tv::SlotInfo used;
    used.slot = 1;
    used.exists = true;
    used.time = seconds * 1000000000LL;
    cx::tv::SlotInfo unknown;
    unknown.slot = 2;
    unknown.exists = true;
    host.slotList = {cx::tv::SlotInfo(), used, unknown};
    shell.enter(MenuDrawPage::Save, cx::tv::Shell::Row::Kind::Slot);
    Draw();

    const time_t t = (time_t)seconds;
    struct tm local {};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    char expected[64];
    snprintf(expected, sizeof expected, "%04d-%02d-%02d  %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min);
    EXPECT_EQ(Count(expected), 1) << expected;
    EXPECT_EQ(Count("Saved"), 1);
    EXPECT_EQ(Count("Empty"), 4) << "slots 0, 3, 4 and 5 of the six rows that fit";
    EXPECT_EQ(Count("Slot 5"), 1);
    EXPECT_EQ(Count("Slot 6"), 0);
    EXPECT_EQ(Count("Save state"), 1) << "the heading";
    EXPECT_EQ(Count("Zoop"), 1) << "the running title below it";
    EXPECT_EQ(Count("Save"), 1);
    EXPECT_EQ(Count("Back"), 1);

    // On Load with no used slot the focused row is disabled: no Confirm hint.
    host.slotList.clear();
    shell.enter(MenuDrawPage::Load, cx::tv::Shell::Row::Kind::Slot);
    Draw();
    EXPECT_EQ(Count("Load"), 0);
    EXPECT_EQ(Count("Move"), 1);
    shell.enter(MenuDrawPage::ConfirmReset, cx::tv::Shell::Row::Kind::No);
    Draw();
    EXPECT_EQ(Count("Choose"), 1);
}

TEST_F(TvMenuDrawTest, AClickActsAsConfirmAndDisabledRowsIgnoreIt)
{
    harness.mouseMove(5.0f, 5.0f);
    Draw();
    harness.clickAt(RowCentre(1), [&] { Draw(); });
    EXPECT_EQ(shell.page, MenuDrawPage::Save);
    EXPECT_EQ(Focused(), "Slot 0");
    EXPECT_EQ(host.count("saveState"), 0);

    host.slotList.clear();
    shell.enter(MenuDrawPage::Load, cx::tv::Shell::Row::Kind::Slot);
    const ImVec2 slot2(kDrawContentX + kDrawContentW * 0.5f, kDrawPanelY + 48.0f + 2.0f * 138.0f + 62.0f);
    harness.clickAt(slot2, [&] { Draw(); });
    EXPECT_EQ(host.count("loadState"), 0);
    EXPECT_EQ(shell.page, MenuDrawPage::Load);
    EXPECT_EQ(Focused(), "Slot 2") << "the click focused the row it could not act on";
}

TEST_F(TvMenuDrawTest, HoveringFocusesOnlyWhenTheMouseMoved)
{
    harness.mouseMove(5.0f, 5.0f);
    Draw();
    harness.mouseMove(RowCentre(3).x, RowCentre(3).y);
    Draw();
    EXPECT_EQ(shell.menuFocus.index, 3);
    shell.intent(Intent::Down);
    Draw();
    Draw();
    EXPECT_EQ(shell.menuFocus.index, 4) << "a still mouse does not take the focus back";
    harness.mouseMove(RowCentre(3).x, RowCentre(3).y + 2.0f);
    Draw();
    EXPECT_EQ(shell.menuFocus.index, 3);
}

TEST_F(TvMenuDrawTest, TheWheelStepsTheFocusAndKeepsTheFraction)
{
    harness.mouseMove(5.0f, 5.0f);
    Draw();
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -1.5f);
    Draw();
    EXPECT_EQ(shell.menuFocus.index, 1);
    EXPECT_FLOAT_EQ(shell.menuWheel, -0.5f);
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -0.5f);
    Draw();
    EXPECT_EQ(shell.menuFocus.index, 2);
    EXPECT_FLOAT_EQ(shell.menuWheel, 0.0f);
    ImGui::GetIO().AddMouseWheelEvent(0.0f, 40.0f);
    Draw();
    EXPECT_EQ(shell.menuFocus.index, 0) << "no move past the first row";
}

TEST_F(TvMenuDrawTest, AMenuScreenDrawsInTheContentAreaWithItsHints)
{
    auto owned = std::make_unique<MenuDrawScreen>();
    MenuDrawScreen *screen = owned.get();
    screen->hintList = {{"Ok", "Pick"}, {"", "Unbound"}};
    shell.menuPushScreen(std::move(owned), cx::tv::Shell::Row::Kind::Library);
    Draw();
    ASSERT_EQ(screen->draws, 1);
    EXPECT_FLOAT_EQ(screen->seen.origin.x, kDrawContentX);
    EXPECT_FLOAT_EQ(screen->seen.origin.y, kDrawPanelY + 48.0f);
    EXPECT_FLOAT_EQ(screen->seen.size.x, kDrawContentW);
    EXPECT_FLOAT_EQ(screen->seen.size.y, 1080.0f - 54.0f - 48.0f - 34.0f - 24.0f - (kDrawPanelY + 48.0f));
    EXPECT_FLOAT_EQ(screen->seen.metrics.scale, 1.0f);
    EXPECT_EQ(Count("Library"), 1) << "the heading is the screen's";
    EXPECT_EQ(Count("Zoop"), 1);
    EXPECT_EQ(Count("Pick"), 1);
    EXPECT_EQ(Count("Unbound"), 0) << "hints without a button are dropped";
    EXPECT_EQ(Count("Resume"), 0) << "no menu rows";

    // A wide screen takes the heading column's room.
    screen->isWide = true;
    Draw();
    EXPECT_FLOAT_EQ(screen->seen.origin.x, kDrawPanelX + 48.0f);
    EXPECT_EQ(Count("Library"), 0);

    // A screen that leaves during its own draw leaves no hints behind.
    screen->onDraw = [this] { shell.clearMenuScreen(); };
    Draw();
    EXPECT_EQ(shell.menuScreen, nullptr);
    EXPECT_EQ(Count("Pick"), 0);
    EXPECT_EQ(Focused(), "Library");
}

}  // namespace
