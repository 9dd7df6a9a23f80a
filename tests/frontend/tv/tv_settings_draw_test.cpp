// The TV Settings screen drawn headless over the fake host: the pane
// headers, the rail and the rows at the layout's positions, the arrows of
// lists with hidden entries, the list's jump to the top of another group and
// its glide otherwise, the chevrons around values, and the mouse and wheel:
// hover only when the pointer moved or clicked, clicks around the value's
// centre, half notches, rows gone before the click, an empty catalogue and
// windows too small or too large to be useful.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"
#include "tests/frontend/tv/tv_screen_fixture.h"

#include "desktop/theme.h"
#include "tv/tv_settings_model.h"
#include "tv/tv_settings_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using cx::tv::SettingRow;
namespace layout = cx::tv::settings_layout;

// The base layer's screen area at scale 1: below the top bar, above the hints.
constexpr float kTop = 150.0f;
constexpr float kHeight = 818.0f;
constexpr float kLeft = 96.0f;                      // the rail's left
constexpr float kPaneLeft = kLeft + layout::kRowsLeft; // the rows pane's left
constexpr float kPaneRight = 1920.0f - 96.0f;
constexpr float kListTop = kTop + layout::kListTop;

std::vector<SettingRow> drawCatalogue()
{
    std::vector<SettingRow> rows;
    rows.push_back(cx::tv::choiceRow("aspect", "Aspect ratio", "picture", "Picture", {"Core", "4:3", "16:9"}, 1));
    rows.push_back(cx::tv::onOffRow("integer", "Integer scaling", "picture", "Picture", false));
    rows.push_back(cx::tv::choiceRow("shader", "Shader", "picture", "Picture", {"Off", "crt", "lcd"}, 2));
    rows.push_back(cx::tv::onOffRow("mute", "Mute", "sound", "Sound", false));
    SettingRow locked = cx::tv::choiceRow("core:x", "Locked option", "core:video", "Video", {"A", "B", "C"}, 1);
    locked.locked = true;
    locked.note = "Set by the game";
    rows.push_back(locked);
    rows.push_back(cx::tv::moreRow());
    rows.back().groupKey = "core:video";
    rows.back().groupLabel = "Video";
    return rows;
}

// n rows "<prefix> 0" ... in one group.
void addRows(std::vector<SettingRow> &rows, const std::string &group, const std::string &prefix, int n)
{
    for (int i = 0; i < n; ++i)
        rows.push_back(cx::tv::choiceRow(group + std::to_string(i), prefix + " " + std::to_string(i), group, prefix,
                                         {"Off", "Low", "High"}, 1));
}

class TvSettingsDraw : public TvScreenTest
{
protected:
    void SetUp() override
    {
        TvScreenTest::SetUp();
        host.settings = drawCatalogue();
    }

    std::unique_ptr<cx::tv::SettingsScreen> Open(bool inMenu = false)
    {
        auto s = std::make_unique<cx::tv::SettingsScreen>(host, shell);
        s->inMenu = inMenu;
        return s;
    }
    // One frame of the screen in an area of the given size and origin, at
    // the scale of a window `windowHeight` lines high.
    void Draw(cx::tv::Screen &screen, ImVec2 origin = ImVec2(0.0f, kTop), ImVec2 size = ImVec2(1920.0f, kHeight),
              float windowHeight = 1080.0f)
    {
        Frame([&](ImDrawList *list) {
            const ImGuiIO &io = ImGui::GetIO();
            cx::tv::DrawCtx ctx;
            ctx.drawList = list;
            ctx.metrics = cx::tv::metrics(windowHeight);
            ctx.origin = origin;
            ctx.size = size;
            ctx.hovered = ImGui::IsWindowHovered();
            ctx.mouse = io.MousePos;
            ctx.clicked = ctx.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
            ctx.wheel = ctx.hovered ? io.MouseWheel : 0.0f;
            ctx.now = host.nowValue;
            screen.draw(ctx);
        });
    }
    void Click(cx::tv::Screen &screen, ImVec2 at)
    {
        harness.clickAt(at, [&] { Draw(screen); });
    }
    std::vector<std::string> Changes() const
    {
        return host.settingChanges();
    }
    // Vertices of the colour drawn in the last frame inside the rectangle.
    int VerticesIn(ImU32 colour, ImVec2 min, ImVec2 max) const
    {
        int n = 0;
        for (int i = firstVertex; i < drawn->VtxBuffer.Size; ++i) {
            const ImDrawVert &v = drawn->VtxBuffer[i];
            n += v.col == colour && v.pos.x >= min.x && v.pos.x < max.x && v.pos.y >= min.y && v.pos.y < max.y;
        }
        return n;
    }
    // A list arrow (a muted triangle about 28 x 20) centred near the point.
    bool ArrowAt(ImVec2 centre) const
    {
        return VerticesIn(cx::theme::pal().muted, ImVec2(centre.x - 15.0f, centre.y - 11.0f),
                          ImVec2(centre.x + 15.0f, centre.y + 11.0f)) >= 3;
    }
    // The top of row i of the list with the list unscrolled.
    float RowTop(const cx::tv::SettingsScreen &s, int i) const
    {
        return kListTop + (float)i * (s.rowHeight + layout::kRowGap);
    }
    // The centre of rail group k.
    static ImVec2 RailCentre(int k)
    {
        return ImVec2(kLeft + layout::kRailBoxW * 0.5f, kTop + (float)k * layout::kRailPitch + layout::kRailBoxH * 0.5f);
    }
    void FocusRows(const std::string &group, int row)
    {
        shell.focus.put("settings/list", 1);
        shell.focus.putItem("settings/rail", group);
        shell.focus.put("settings/" + group, row);
    }
};

TEST_F(TvSettingsDraw, HeadersNameTheGroupAndCountItsSettings)
{
    auto s = Open();
    Draw(*s);
    EXPECT_EQ(TextCount("Picture \xC2\xB7 3 settings"), 1);
    const cx::tv::widgets::TextAt *header = Placed("Picture \xC2\xB7 3 settings");
    ASSERT_NE(header, nullptr);
    EXPECT_FLOAT_EQ(header->pos.x, kPaneLeft);
    EXPECT_FLOAT_EQ(header->pos.y, kTop);
    EXPECT_EQ(header->size, m.small);
    // The rail labels at their boxes.
    const cx::tv::widgets::TextAt *sound = Placed("Sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(sound->pos.x, kLeft + layout::kRailLabelX);
    EXPECT_FLOAT_EQ(sound->pos.y, kTop + layout::kRailPitch + layout::kRailLabelY);

    s->intent(Intent::Down);
    Draw(*s);
    EXPECT_EQ(TextCount("Sound \xC2\xB7 1 setting"), 1);

    shell.focus = cx::tv::FocusMemory();
    auto menu = Open(true);
    Draw(*menu);
    EXPECT_EQ(TextCount("Settings \xC2\xB7 3 groups"), 1);
    EXPECT_EQ(TextCount("1 setting"), 1) << "Sound";
    EXPECT_EQ(TextCount("2 settings"), 1) << "Video";
    EXPECT_EQ(TextCount("Picture \xC2\xB7 3 settings"), 0) << "one pane at a time";
    menu->intent(Intent::Confirm);
    Draw(*menu);
    EXPECT_EQ(TextCount("Picture \xC2\xB7 3 settings"), 1);
    EXPECT_EQ(TextCount("Settings \xC2\xB7 3 groups"), 0);
}

TEST_F(TvSettingsDraw, AnEmptyCatalogueDrawsNothingOfItsOwn)
{
    host.settings.clear();
    auto s = Open();
    Draw(*s);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(AllVertices(), 0);
    auto menu = Open(true);
    Draw(*menu);
    EXPECT_EQ(texts, std::vector<std::string>{"Settings \xC2\xB7 0 groups"});
    // Rows that vanish while the menu shows them leave the pane empty until
    // Back returns to the group list.
    host.settings = drawCatalogue();
    auto rowsPane = Open(true);
    rowsPane->intent(Intent::Confirm);
    Draw(*rowsPane);
    EXPECT_EQ(TextCount("Aspect ratio"), 1);
    host.settings.clear();
    Draw(*rowsPane);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(AllVertices(), 0);
    EXPECT_TRUE(rowsPane->back());
    Draw(*rowsPane);
    EXPECT_EQ(texts, std::vector<std::string>{"Settings \xC2\xB7 0 groups"});
}

TEST_F(TvSettingsDraw, AWindowTooLowForARowStillShowsOneAndPagesByOne)
{
    host.settings.clear();
    addRows(host.settings, "a", "Row", 6);
    for (int g = 0; g < 4; ++g)
        addRows(host.settings, "g" + std::to_string(g), "Other", 1);
    FocusRows("a", 0);
    auto s = Open();
    Draw(*s, ImVec2(0.0f, kTop), ImVec2(1920.0f, 60.0f));
    EXPECT_EQ(s->listPage, 1);
    EXPECT_EQ(s->railPage, 1);
    int rowsDrawn = 0;
    for (int i = 0; i < 6; ++i)
        rowsDrawn += TextCount("Row " + std::to_string(i));
    EXPECT_EQ(rowsDrawn, 1);
    EXPECT_EQ(TextCount("Row 0"), 1);
    s->intent(Intent::PageNext);
    EXPECT_EQ(s->focusLabel(), "Row 1");
    Draw(*s, ImVec2(0.0f, kTop), ImVec2(1920.0f, 60.0f));
    s->intent(Intent::PageNext);
    EXPECT_EQ(s->focusLabel(), "Row 2");
    Draw(*s, ImVec2(0.0f, kTop), ImVec2(1920.0f, 60.0f));
    host.nowValue += 1.0; // past the scroll's glide
    Draw(*s, ImVec2(0.0f, kTop), ImVec2(1920.0f, 60.0f));
    EXPECT_EQ(TextCount("Row 2"), 1);
    EXPECT_EQ(TextCount("Row 1"), 0);
}

TEST_F(TvSettingsDraw, ArrowsShowExactlyWhenEntriesAreHidden)
{
    host.settings.clear();
    addRows(host.settings, "long", "Long", 20);
    for (int g = 0; g < 19; ++g)
        addRows(host.settings, "g" + std::to_string(g), "Group " + std::to_string(g), 2);
    auto s = Open();
    Draw(*s);
    // 818 lines hold 13 groups, 12 with room for the arrows.
    ASSERT_EQ(s->railPage, 12);
    const float railBottom = kTop + 12.0f * layout::kRailPitch - 8.0f;
    const float railX = kLeft + layout::kRailBoxW * 0.5f;
    const float paneX = kPaneLeft + (kPaneRight - kPaneLeft) * 0.5f;
    const auto listBottom = [&] { return kListTop + (float)s->listPage * (s->rowHeight + layout::kRowGap) - 14.0f; };
    ASSERT_LT(s->listPage, 20);
    EXPECT_FALSE(ArrowAt(ImVec2(railX, kTop - 16.0f)));
    EXPECT_TRUE(ArrowAt(ImVec2(railX, railBottom + 16.0f)));
    EXPECT_FALSE(ArrowAt(ImVec2(paneX, kListTop - 19.0f)));
    EXPECT_TRUE(ArrowAt(ImVec2(paneX, listBottom() + 19.0f)));

    s->intent(Intent::Confirm);
    for (int i = 0; i < 19; ++i)
        s->intent(Intent::Down);
    host.nowValue += 1.0;
    Draw(*s);
    EXPECT_TRUE(ArrowAt(ImVec2(paneX, kListTop - 19.0f)));
    EXPECT_FALSE(ArrowAt(ImVec2(paneX, listBottom() + 19.0f)));

    EXPECT_TRUE(s->back());
    for (int i = 0; i < 19; ++i)
        s->intent(Intent::Down);
    Draw(*s);
    EXPECT_TRUE(ArrowAt(ImVec2(railX, kTop - 16.0f)));
    EXPECT_FALSE(ArrowAt(ImVec2(railX, railBottom + 16.0f)));
    // Two rows fit: the pane shows no arrow.
    EXPECT_FALSE(ArrowAt(ImVec2(paneX, kListTop - 19.0f)));
    const float shortBottom = kListTop + (float)s->listPage * (s->rowHeight + layout::kRowGap) - 14.0f;
    EXPECT_FALSE(ArrowAt(ImVec2(paneX, shortBottom + 19.0f)));
}

TEST_F(TvSettingsDraw, AnotherGroupShowsFromItsTopAtOnceWhileFocusScrollGlides)
{
    host.settings.clear();
    addRows(host.settings, "a", "Alpha", 20);
    addRows(host.settings, "b", "Beta", 20);
    FocusRows("a", 0);
    auto s = Open();
    Draw(*s);
    const int page = s->listPage;
    const float pitch = s->rowHeight + layout::kRowGap;
    const float firstY = CentreY("Alpha 0");
    ASSERT_GT(firstY, 0.0f);
    // Down past the page: the list glides over 0.12 s.
    for (int i = 0; i < page; ++i)
        s->intent(Intent::Down);
    Draw(*s);
    EXPECT_FLOAT_EQ(CentreY("Alpha 0"), firstY) << "the glide starts where the list was";
    host.nowValue += 0.06;
    Draw(*s);
    const float midway = CentreY("Alpha 1");
    EXPECT_LT(midway, firstY + pitch);
    EXPECT_GT(midway, firstY);
    host.nowValue += 0.1;
    Draw(*s);
    EXPECT_FLOAT_EQ(CentreY("Alpha 1"), firstY) << "one row further";

    // The Beta group opens at its top in the same frame.
    EXPECT_TRUE(s->back());
    s->intent(Intent::Down);
    s->intent(Intent::Confirm);
    Draw(*s);
    EXPECT_EQ(s->list.first, 0);
    EXPECT_FLOAT_EQ(CentreY("Beta 0"), firstY);
    EXPECT_EQ(s->focusLabel(), "Beta 0");
}

TEST_F(TvSettingsDraw, ClicksAroundTheValueStepBackAndForthClamped)
{
    // The "aspect" row (choices Core, 4:3, 16:9) clicked at a place, starting
    // at a choice.
    enum Where { LeftHalf, LeftOfCentre, RightOfCentre };
    struct Case {
        const char *name;
        int start;
        Where where;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        {"right of the centre steps forward", 1, RightOfCentre, {"setSetting aspect 2"}},
        {"left of the centre steps back", 1, LeftOfCentre, {"setSetting aspect 0"}},
        {"forward stops at the last", 2, RightOfCentre, {}},
        {"back stops at the first", 0, LeftOfCentre, {}},
        {"the left half wraps as Confirm", 2, LeftHalf, {"setSetting aspect 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.settings = drawCatalogue();
        host.settings[0].index = c.start;
        host.calls.clear();
        shell.focus = cx::tv::FocusMemory();
        FocusRows("picture", 0); // focused from the start: the row keeps its zoom
        auto s = Open();
        Draw(*s);
        const float centre = s->valueCenters.at(0);
        EXPECT_GT(centre, kPaneLeft + (kPaneRight - kPaneLeft) * 0.5f);
        const float y = RowTop(*s, 0) + s->rowHeight * 0.5f;
        const float x = c.where == LeftHalf ? kPaneLeft + 100.0f : c.where == LeftOfCentre ? centre - 4.0f : centre + 4.0f;
        Click(*s, ImVec2(x, y));
        EXPECT_EQ(Changes(), c.changes);
        EXPECT_EQ(s->focusLabel(), "Aspect ratio") << "the click focused the row";
        harness.mouseMove(-1.0f, -1.0f);
    }
}

TEST_F(TvSettingsDraw, LockedRowsMoreRowAndRailClicks)
{
    FocusRows("core:video", 0);
    auto s = Open();
    Draw(*s);
    const float lockedY = RowTop(*s, 0) + s->rowHeight * 0.5f;
    Click(*s, ImVec2(kPaneRight - 30.0f, lockedY));
    Click(*s, ImVec2(kPaneLeft + 50.0f, lockedY));
    EXPECT_TRUE(Changes().empty()) << "a locked row takes no click";
    Click(*s, ImVec2(kPaneRight - 30.0f, RowTop(*s, 1) + s->rowHeight * 0.5f));
    EXPECT_EQ(Changes(), std::vector<std::string>{"openMoreSettings"});

    // A rail group clicked is selected and its rows take the focus.
    Click(*s, RailCentre(1));
    EXPECT_EQ(s->focusGroup(), "sound");
    EXPECT_FALSE(s->railActive);
    EXPECT_EQ(s->focusLabel(), "Mute");
    EXPECT_EQ(Changes(), std::vector<std::string>{"openMoreSettings"});
}

TEST_F(TvSettingsDraw, ChevronsShowWhereTheValueCanGo)
{
    // Each row alone in the rows pane, the rail focused so that no row is
    // highlighted: its muted marks right of the value and left of it.
    struct Case {
        const char *name;
        SettingRow row;
        bool left;
        bool right;
    };
    SettingRow locked = cx::tv::choiceRow("k", "Locked", "g", "G", {"A", "B", "C"}, 1);
    locked.locked = true;
    locked.note = "From the game";
    SettingRow action = cx::tv::moreRow();
    action.groupKey = "g";
    const Case cases[] = {
        {"middle", cx::tv::choiceRow("k", "Middle", "g", "G", {"A", "B", "C"}, 1), true, true},
        {"first", cx::tv::choiceRow("k", "First", "g", "G", {"A", "B", "C"}, 0), false, true},
        {"last", cx::tv::choiceRow("k", "Last", "g", "G", {"A", "B", "C"}, 2), true, false},
        {"locked", locked, false, false},
        {"no choices", action, false, true},
    };
    const ImU32 muted = cx::theme::pal().muted;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.settings = {c.row};
        auto s = Open();
        Draw(*s);
        const float top = RowTop(*s, 0);
        const float bottom = top + s->rowHeight;
        const std::string value = c.row.choices.empty() ? std::string() : c.row.choices[(size_t)c.row.index];
        const cx::tv::widgets::TextAt *drawnValue = value.empty() ? nullptr : Placed(value);
        ASSERT_EQ(drawnValue != nullptr, !c.row.choices.empty());
        // The chevrons' band: the value line's middle, clear of the note.
        const float middle = drawnValue ? drawnValue->pos.y + drawnValue->size * 0.5f : top + s->rowHeight * 0.5f;
        const float bandTop = middle - layout::kChevron - 2.0f;
        const float bandBottom = middle + layout::kChevron + 2.0f;
        // The right chevron ends the inset from the card's right edge.
        const float a = kPaneRight - layout::kInset - layout::kChevron;
        EXPECT_EQ(VerticesIn(muted, ImVec2(a - 2.0f, bandTop), ImVec2(a + layout::kChevron + 3.0f, bandBottom)) > 0,
                  c.right);
        if (!drawnValue)
            continue;
        const float b = drawnValue->pos.x - layout::kInset;
        EXPECT_EQ(VerticesIn(muted, ImVec2(b - layout::kChevron - 3.0f, bandTop), ImVec2(b + 2.0f, bandBottom)) > 0,
                  c.left);
        EXPECT_NEAR(s->valueCenters[0], drawnValue->pos.x + cx::tv::widgets::textWidth(m.body, value) * 0.5f, 0.01f);
        if (c.row.locked) {
            // Label and value muted, the note under the value.
            EXPECT_EQ(VerticesIn(cx::theme::pal().text, ImVec2(kPaneLeft, top), ImVec2(kPaneRight, bottom)), 0);
            const cx::tv::widgets::TextAt *note = Placed("From the game");
            ASSERT_NE(note, nullptr);
            EXPECT_GT(note->pos.y, drawnValue->pos.y + drawnValue->size);
            EXPECT_NEAR(note->pos.x + cx::tv::widgets::textWidth(m.caption, "From the game"), kPaneRight - layout::kInset,
                        0.01f);
        }
    }
}

TEST_F(TvSettingsDraw, TheMenuGroupListTakesClicksAndTheWheel)
{
    auto s = Open(true);
    Draw(*s);
    // Groups 72 lines high every 86 below the header, across the panel.
    const ImVec2 sound(960.0f, kListTop + layout::kGroupPitch + layout::kGroupHeight * 0.5f);
    Click(*s, sound);
    EXPECT_FALSE(s->railActive);
    EXPECT_EQ(s->focusGroup(), "sound");
    EXPECT_EQ(s->focusLabel(), "Mute");
    Draw(*s);
    EXPECT_EQ(TextCount("Sound \xC2\xB7 1 setting"), 1);
    EXPECT_TRUE(s->back());
    harness.mouseWheel(-1.0f);
    Draw(*s);
    EXPECT_EQ(s->focusGroup(), "core:video");
    EXPECT_TRUE(s->railActive);
    EXPECT_TRUE(Changes().empty());
}

TEST_F(TvSettingsDraw, HalfWheelNotchesAddUp)
{
    host.settings.clear();
    addRows(host.settings, "a", "Row", 10);
    auto s = Open();
    // The pointer rests over the list from the first frame: no focus taken.
    harness.mouseMove(kPaneLeft + 200.0f, RowTop(*s, 3) + 30.0f);
    Draw(*s);
    Draw(*s);
    EXPECT_TRUE(s->railActive);
    ImGuiHarness &h = harness;
    h.mouseWheel(-0.5f);
    Draw(*s);
    EXPECT_TRUE(s->railActive) << "half a notch moves nothing";
    h.mouseWheel(-0.5f);
    Draw(*s);
    EXPECT_FALSE(s->railActive) << "the wheel gives the rows the focus";
    EXPECT_EQ(s->focusLabel(), "Row 1");
    h.mouseWheel(-2.0f);
    Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 3");
    h.mouseWheel(0.75f);
    Draw(*s);
    h.mouseWheel(0.75f);
    Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 2") << "up for a positive delta; a half notch is kept";
    // Over the rail the wheel does not move the rows.
    h.mouseMove(kLeft + 10.0f, kTop + 700.0f);
    Draw(*s);
    h.mouseWheel(-3.0f);
    Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 2");
}

TEST_F(TvSettingsDraw, ARestingMouseDoesNotTakeTheFocusBack)
{
    host.settings.clear();
    addRows(host.settings, "a", "Row", 10);
    auto s = Open();
    Draw(*s);
    harness.mouseMove(kPaneLeft + 200.0f, RowTop(*s, 3) + 30.0f);
    Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 3") << "a moved mouse focuses the row under it";
    s->intent(Intent::Down);
    s->intent(Intent::Down);
    for (int i = 0; i < 3; ++i)
        Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 5");
    // Hovering the rail with a still pointer selects nothing either.
    EXPECT_TRUE(s->back());
    harness.mouseMove(RailCentre(0).x, RailCentre(0).y);
    Draw(*s);
    s->intent(Intent::Right);
    Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 5");
    harness.mouseMove(kPaneLeft + 201.0f, RowTop(*s, 3) + 30.0f);
    Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 3") << "moving it again does";
}

TEST_F(TvSettingsDraw, RowsGoneBeforeTheClickAreIgnored)
{
    host.settings.clear();
    addRows(host.settings, "a", "Row", 8);
    auto s = Open();
    Draw(*s);
    const ImVec2 at(kPaneRight - 30.0f, RowTop(*s, 6) + 30.0f);
    harness.mouseMove(at.x, at.y);
    Draw(*s);
    EXPECT_EQ(s->focusLabel(), "Row 6");
    host.settings.resize(3);
    harness.mouseButton(0, true);
    Draw(*s);
    harness.mouseButton(0, false);
    Draw(*s);
    EXPECT_TRUE(Changes().empty());
    EXPECT_EQ(s->focusLabel(), "Row 2") << "clamped into the rows left";
    // The whole catalogue gone under the pointer.
    host.settings.clear();
    Click(*s, at);
    Click(*s, RailCentre(0));
    EXPECT_TRUE(Changes().empty());
    EXPECT_EQ(s->focusLabel(), "");
}

TEST_F(TvSettingsDraw, TinyZeroAndHugeWindowsStayBoundedAndClipped)
{
    host.settings = drawCatalogue();
    addRows(host.settings, "a", "A row with a long label that has to wrap over two lines at most", 30);
    struct Case {
        const char *name;
        ImVec2 size;
        float windowHeight;
    };
    const Case cases[] = {
        {"zero", ImVec2(0.0f, 0.0f), 0.0f},
        {"one pixel", ImVec2(1.0f, 1.0f), 1.0f},
        {"tiny", ImVec2(12.0f, 7.0f), 9.0f},
        {"negative", ImVec2(-50.0f, -20.0f), -20.0f},
        {"huge", ImVec2(15360.0f, 6544.0f), 8640.0f},
    };
    for (const bool inMenu : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inMenu ? " in the menu" : ""));
            FocusRows("a", 29);
            auto s = Open(inMenu);
            if (inMenu)
                s->intent(Intent::Confirm);
            for (int frame = 0; frame < 2; ++frame)
                Draw(*s, ImVec2(0.0f, 0.0f), c.size, c.windowHeight);
            EXPECT_GE(s->listPage, 1);
            EXPECT_GE(s->railPage, 1);
            EXPECT_LT(AllVertices(), 200000);
            for (int i = firstVertex; i < drawn->VtxBuffer.Size; ++i) {
                const ImVec2 p = drawn->VtxBuffer[i].pos;
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
            }
            // Every command clips inside the harness window.
            for (const ImDrawCmd &cmd : drawn->CmdBuffer) {
                EXPECT_GE(cmd.ClipRect.x, 0.0f);
                EXPECT_GE(cmd.ClipRect.y, 0.0f);
                EXPECT_LE(cmd.ClipRect.z, 1920.0f);
                EXPECT_LE(cmd.ClipRect.w, 1080.0f);
            }
            s->intent(Intent::PagePrev);
            EXPECT_FALSE(s->focusLabel().empty());
        }
    }
}

}  // namespace
