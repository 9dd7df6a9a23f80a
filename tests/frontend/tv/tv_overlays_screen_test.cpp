// The Overlays screen over the fake host, shown inside an open in-game menu:
// its focus restored from the shell's memory (the row's key over its
// position), what Confirm switches and when the menu closes, the ends of the
// list, the hints, and, drawn headless at 1920 x 1080, the row heights with
// notes, the colours of on, off and disabled rows, the scroll of a long
// list, the mouse and the wheel.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"
#include "tests/frontend/tv/tv_screen_fixture.h"

#include "desktop/theme.h"
#include "tv/screens.h"
#include "tv/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using cx::tv::ToggleRow;

// The list at scale 1 over the whole display: rows from y 12, 72 high with
// 14 between, inset by the focus zoom's and the outline's room.
constexpr float kOverlaysTop = 12.0f;
constexpr float kOverlaysStep = 72.0f + 14.0f;
constexpr float kOverlaysRowX = 960.0f; // the middle of every row

ToggleRow Toggle(const std::string &key, bool on = false, bool enabled = true, const std::string &note = std::string())
{
    ToggleRow row;
    row.key = key;
    row.label = "Label " + key;
    row.on = on;
    row.enabled = enabled;
    row.note = note;
    return row;
}

std::vector<ToggleRow> FirstThree()
{
    return {Toggle("fps"), Toggle("keypad"), Toggle("controls")};
}

class TvOverlaysScreen : public TvScreenTest
{
protected:
    void SetUp() override
    {
        TvScreenTest::SetUp();
        host.loaded = true;
        host.tv = true;
    }
    // Opens the menu and shows a new Overlays screen in it.
    cx::tv::Screen &Open()
    {
        if (!shell.menuOpen) {
            EXPECT_TRUE(shell.openMenu());
        }
        shell.menuPushScreen(cx::tv::makeOverlaysScreen(host, shell), cx::tv::Shell::Row::Kind::Overlays);
        EXPECT_NE(shell.menuScreen, nullptr);
        return *shell.menuScreen;
    }
    // The key of the row Confirm switches now, "" for none (the switch is
    // forgotten again by the fake host's record only).
    std::string Toggled(cx::tv::Screen &screen)
    {
        host.calls.clear();
        screen.intent(Intent::Confirm);
        for (const std::string &a : host.actions())
            if (a.rfind("toggleOverlay ", 0) == 0)
                return a.substr(14);
        return std::string();
    }
    // The remembered position and key.
    std::string Remembered() const
    {
        return std::to_string(shell.focus.get("overlays", -1)) + " " + shell.focus.getItem("overlays");
    }
};

TEST_F(TvOverlaysScreen, TheRememberedKeyWinsOverThePosition)
{
    const struct {
        const char *name;
        int index;       // -1: nothing remembered
        const char *key; // empty: no key remembered
        std::vector<ToggleRow> rows;
        std::string remembered;
    } cases[] = {
        {"the key over an index past the end", 5, "keypad", FirstThree(), "1 keypad"},
        {"an index past the end", 5, "", FirstThree(), "2 controls"},
        {"nothing remembered", -1, "", FirstThree(), "0 fps"},
        {"a key no row has", 1, "tool:gone", FirstThree(), "1 keypad"},
        {"a row came before the key's row", 0, "controls", {Toggle("tool:a"), Toggle("fps"), Toggle("controls")},
         "2 controls"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shell.focus = cx::tv::FocusMemory();
        if (c.index >= 0)
            shell.focus.put("overlays", c.index);
        if (*c.key)
            shell.focus.putItem("overlays", c.key);
        host.overlays = c.rows;
        host.calls.clear();
        cx::tv::Screen &screen = Open();
        EXPECT_STREQ(screen.id(), "overlays");
        EXPECT_EQ(host.count("overlayRows"), 0) << "nothing is asked before the first draw or intent";
        screen.intent(Intent::None);
        EXPECT_EQ(Remembered(), c.remembered);
    }
}

TEST_F(TvOverlaysScreen, ConfirmSwitchesAnEnabledRowAndLeavesTheMenuForKeypadAndControls)
{
    const struct {
        const char *key;
        bool enabled;
        const char *toggled;
        bool menuOpenAfter;
    } cases[] = {
        {"fps", true, "fps", true},
        {"keypad", true, "keypad", false},
        {"controls", true, "controls", false},
        {"tool:cpu", true, "tool:cpu", true},
        {"tool:memory", false, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        host.overlays = FirstThree();
        host.overlays.push_back(Toggle("tool:cpu"));
        host.overlays.push_back(Toggle("tool:memory", false, false, "Break into the game first (F9)"));
        shell.focus.putItem("overlays", c.key);
        cx::tv::Screen &screen = Open();
        EXPECT_EQ(Toggled(screen), c.toggled);
        EXPECT_EQ(shell.menuOpen, c.menuOpenAfter);
        EXPECT_EQ(host.paused, c.menuOpenAfter) << "a closed menu resumes the game";
    }
}

TEST_F(TvOverlaysScreen, UpAndDownStopAtTheEndsAndTheHintsFollowTheRow)
{
    host.overlays = {Toggle("fps"), Toggle("tool:a", false, false, "Debug windows are off"), Toggle("tool:b")};
    cx::tv::Screen &screen = Open();
    screen.intent(Intent::Up);
    EXPECT_EQ(Remembered(), "0 fps");
    EXPECT_EQ(HintTexts(screen), (std::vector<std::string>{"Ok Toggle", "Bk Menu"}));
    screen.intent(Intent::Down);
    EXPECT_EQ(Remembered(), "1 tool:a");
    EXPECT_EQ(HintTexts(screen), std::vector<std::string>{"Bk Menu"}) << "a disabled row cannot be switched";
    screen.intent(Intent::Down);
    screen.intent(Intent::Down);
    EXPECT_EQ(Remembered(), "2 tool:b");
    EXPECT_EQ(Toggled(screen), "tool:b");

    // Every other intent is ignored.
    host.calls.clear();
    for (Intent i : {Intent::Left, Intent::Right, Intent::TileMenu, Intent::Start, Intent::Favorite})
        screen.intent(i);
    EXPECT_TRUE(host.actions().empty());
    EXPECT_EQ(Remembered(), "2 tool:b");

    // An empty list: nothing drawn, nothing switched, only the way back.
    host.overlays.clear();
    DrawScreen(screen);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(Toggled(screen), "");
    EXPECT_EQ(HintTexts(screen), std::vector<std::string>{"Bk Menu"});
    EXPECT_TRUE(shell.menuOpen);
}

TEST_F(TvOverlaysScreen, ANoteThatWrapsMakesItsRowTaller)
{
    // Words until the note needs a second line in a row 1746.4 wide (the
    // display less the inset) with 24 on either side.
    // Text is measured inside a frame, with its font.
    std::string longNote = "this note";
    Frame([&](ImDrawList *) {
        while (longNote.size() < 4000 &&
               cx::tv::widgets::textSize(m.caption, longNote, 1746.4f - 48.0f).y < 1.5f * m.caption)
            longNote += " goes on";
    });
    ASSERT_LT(longNote.size(), 4000u);
    host.overlays = {Toggle("fps", false, true, "One short line"), Toggle("tool:a", false, false, longNote),
                     Toggle("tool:b")};
    shell.focus.put("overlays", 2);
    cx::tv::Screen &screen = Open();
    DrawScreen(screen);
    // 72, then 112 for the second line of the long note.
    const float secondTop = kOverlaysTop + kOverlaysStep;
    const float thirdTop = secondTop + 112.0f + 14.0f;
    // An unfocused row's label block (label, 4, note) is centred on the row.
    const cx::tv::widgets::TextAt *shortNote = Placed("One short line");
    ASSERT_NE(shortNote, nullptr);
    EXPECT_FLOAT_EQ(CentreY("Label fps") - m.body * 0.5f + (m.body + m.caption + 4.0f) * 0.5f,
                    kOverlaysTop + 36.0f);
    EXPECT_FLOAT_EQ(shortNote->pos.y, Placed("Label fps")->pos.y + m.body + 4.0f);
    EXPECT_FLOAT_EQ(shortNote->size, m.caption);
    const cx::tv::widgets::TextAt *wrapped = Placed(longNote);
    ASSERT_NE(wrapped, nullptr) << "the note is drawn whole, wrapped, not shortened";
    // Two note lines under the label, the block centred on the 112 high row.
    EXPECT_FLOAT_EQ(wrapped->pos.y, secondTop + 56.0f - (m.body + 2.0f * m.caption + 4.0f) * 0.5f + m.body + 4.0f);
    ASSERT_NE(Placed("Label tool:b"), nullptr);
    // The focused row's label grows with its zoom.
    EXPECT_FLOAT_EQ(Placed("Label tool:b")->size, m.body * 1.08f);
    EXPECT_FLOAT_EQ(CentreY("Label tool:b"), thirdTop + 36.0f);
}

TEST_F(TvOverlaysScreen, OnReadsInTheTextColourAndADisabledRowIsMuted)
{
    host.overlays = {Toggle("fps", true), Toggle("keypad", false), Toggle("tool:a", true, false), Toggle("controls")};
    shell.focus.put("overlays", 3); // the rows looked at stay unfocused
    cx::tv::Screen &screen = Open();
    DrawScreen(screen);
    const cx::theme::Palette &pal = cx::theme::pal();
    const struct {
        const char *value;
        bool textColour; // any text in the text colour
        bool muted;      // any text in the muted colour
    } rows[] = {
        {"On", true, false},
        {"Off", true, true},
        {"On", false, true},
    };
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const float top = kOverlaysTop + (float)i * kOverlaysStep;
        EXPECT_EQ(VerticesInBand(pal.text, top, top + 72.0f) > 0, rows[i].textColour);
        EXPECT_EQ(VerticesInBand(pal.muted, top, top + 72.0f) > 0, rows[i].muted);
        // The value is right-aligned inside the row, on the label's line.
        const std::string label = "Label " + host.overlays[(size_t)i].key;
        ASSERT_NE(Placed(label), nullptr);
        int values = 0;
        for (const cx::tv::widgets::TextAt &t : placed)
            if (t.text == rows[i].value && t.pos.y == Placed(label)->pos.y) {
                values++;
                // It ends 24 inside the row's right edge (the display less the inset).
                EXPECT_NEAR(t.pos.x + cx::tv::widgets::textWidth(m.body, t.text), 1920.0f - 86.8f - 24.0f, 0.01f);
            }
        EXPECT_EQ(values, 1);
    }
    EXPECT_EQ(TextCount("On"), 2);
    EXPECT_EQ(TextCount("Off"), 2);
}

TEST_F(TvOverlaysScreen, ALongListScrollsToTheFocusedRow)
{
    for (int i = 0; i < 20; i++)
        host.overlays.push_back(Toggle("tool:" + std::to_string(i)));
    cx::tv::Screen &screen = Open();
    host.nowValue = 10.0;
    DrawScreen(screen);
    EXPECT_NE(Placed("Label tool:0"), nullptr);
    EXPECT_EQ(Placed("Label tool:19"), nullptr) << "below the band";
    for (int i = 0; i < 19; i++)
        screen.intent(Intent::Down);
    DrawScreen(screen);
    host.nowValue = 11.0;
    DrawScreen(screen);
    EXPECT_EQ(Placed("Label tool:0"), nullptr) << "scrolled out at the top";
    // The last row rests at the band's end, 24 above the display's bottom.
    EXPECT_FLOAT_EQ(CentreY("Label tool:19"), 1080.0f - 24.0f - 36.0f);
    // Back to the top: the scroll glides and then rests at 0.
    for (int i = 0; i < 19; i++)
        screen.intent(Intent::Up);
    DrawScreen(screen);
    host.nowValue = 11.03;
    DrawScreen(screen);
    EXPECT_EQ(Placed("Label tool:0"), nullptr) << "still gliding";
    host.nowValue = 12.0;
    DrawScreen(screen);
    EXPECT_FLOAT_EQ(CentreY("Label tool:0"), kOverlaysTop + 36.0f);
}

TEST_F(TvOverlaysScreen, AStillMouseNeverTakesTheFocusAndAClickSwitchesAtOnce)
{
    host.overlays = {Toggle("fps"), Toggle("tool:a"), Toggle("tool:b"), Toggle("tool:c", false, false, "Off now")};
    cx::tv::Screen &screen = Open();
    harness.mouseMove(kOverlaysRowX, kOverlaysTop + 2.0f * kOverlaysStep + 36.0f);
    DrawScreen(screen);
    EXPECT_EQ(Remembered(), "0 fps") << "the first draw only notes the mouse";
    screen.intent(Intent::Down);
    DrawScreen(screen);
    DrawScreen(screen);
    EXPECT_EQ(Remembered(), "1 tool:a") << "a resting mouse leaves the keys' focus";
    harness.mouseMove(kOverlaysRowX, kOverlaysTop + 36.0f);
    DrawScreen(screen);
    EXPECT_EQ(Remembered(), "0 fps");
    // Between rows nothing is hovered.
    harness.mouseMove(kOverlaysRowX, kOverlaysTop + 72.0f + 7.0f);
    DrawScreen(screen);
    EXPECT_EQ(Remembered(), "0 fps");

    // A click focuses the row under a still mouse and switches it in the
    // frame of the press.
    harness.mouseMove(kOverlaysRowX, kOverlaysTop + 2.0f * kOverlaysStep + 36.0f);
    DrawScreen(screen);
    screen.intent(Intent::Up);
    EXPECT_EQ(Remembered(), "1 tool:a");
    harness.mouseButton(0, true);
    host.calls.clear();
    DrawScreen(screen);
    EXPECT_EQ(Remembered(), "2 tool:b");
    EXPECT_EQ(host.actions(), std::vector<std::string>{"toggleOverlay tool:b"});
    harness.mouseButton(0, false);
    DrawScreen(screen);
    EXPECT_EQ(host.count("toggleOverlay"), 1);

    // A click on the disabled row focuses it and switches nothing.
    harness.mouseMove(kOverlaysRowX, kOverlaysTop + 3.0f * kOverlaysStep + 36.0f);
    host.calls.clear();
    ClickInPlace(screen);
    EXPECT_EQ(Remembered(), "3 tool:c");
    EXPECT_EQ(host.count("toggleOverlay"), 0);
}

TEST_F(TvOverlaysScreen, TheWheelOverTheRowsMovesOneRowPerNotch)
{
    for (int i = 0; i < 4; i++)
        host.overlays.push_back(Toggle("tool:" + std::to_string(i)));
    cx::tv::Screen &screen = Open();
    harness.mouseMove(kOverlaysRowX, kOverlaysTop + 36.0f);
    DrawScreen(screen);
    DrawWithWheel(screen, -1.0f);
    EXPECT_EQ(Remembered(), "1 tool:1") << "a notch down";
    DrawWithWheel(screen, 1.0f);
    EXPECT_EQ(Remembered(), "0 tool:0");
    DrawWithWheel(screen, 0.5f);
    EXPECT_EQ(Remembered(), "0 tool:0") << "half a notch up at the top";
    DrawWithWheel(screen, -0.5f);
    DrawWithWheel(screen, -0.5f);
    EXPECT_EQ(Remembered(), "0 tool:0") << "the halves cancel, one half is left";
    DrawWithWheel(screen, -0.5f);
    EXPECT_EQ(Remembered(), "1 tool:1");
    DrawWithWheel(screen, -9.0f);
    EXPECT_EQ(Remembered(), "3 tool:3") << "stops at the last row";
    // Outside the rows' band (left of the inset rows) the wheel does nothing.
    harness.mouseMove(20.0f, kOverlaysTop + 36.0f);
    DrawScreen(screen);
    DrawWithWheel(screen, 2.0f);
    EXPECT_EQ(Remembered(), "3 tool:3");
}

}  // namespace
