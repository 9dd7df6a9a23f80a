// The controls overlay panel's pure measures: the width, the columns, the
// folded keypad sections and the font scale for an area, and where the
// second column starts.
#include "input/cheatsheet_ui.h"
#include "tests/frontend/input/cheatsheet_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ControlsOverlayLayout, WidthColumnsFoldAndScale)
{
    // U = 10, vertical spacing 4: a row is 14 high; the area needs
    // 14 x (3 + rows / columns) of its 0.92 h.
    struct Case {
        float w, h;
        size_t rows, compactRows;
        bool wide;
        float maxWidth;
        int columns;
        bool compact;
        float scale;
        float width;
    };
    const Case cases[] = {
        // 52 U is wide: 0.62 w, two columns above 16 rows, the full width.
        {520, 1000, 17, 17, true, 322.4f, 2, false, 1.0f, 322.4f},
        // Exactly 16 rows: one column, 34 U + U held to the maximum.
        {520, 1000, 16, 16, true, 322.4f, 1, false, 1.0f, 322.4f},
        // Narrow: 0.94 w and one column whatever the rows.
        {519, 1000, 40, 20, false, 487.86f, 1, false, 1.0f, 350.0f},
        // Too narrow for 14 U.
        {100, 1000, 10, 10, false, 140.0f, 1, false, 1.0f, 140.0f},
        // 460 / 602 is 0.76: no fold, a smaller font.
        {519, 500, 40, 20, false, 487.86f, 1, false, 460.0f / 602.0f, 340.0f * 460.0f / 602.0f + 10.0f},
        // 276 / 602 is below 0.6: folded to 20 rows, 276 / 322.
        {519, 300, 40, 20, false, 487.86f, 1, true, 276.0f / 322.0f, 340.0f * 276.0f / 322.0f + 10.0f},
        // Folded and still too tall: never below half size.
        {519, 100, 40, 20, false, 487.86f, 1, true, 0.5f, 180.0f},
        // Wide with two columns: 14 x (3 + 40 / 2) = 322 against 0.92 x 300.
        {1000, 300, 40, 30, true, 620.0f, 2, false, 276.0f / 322.0f, 620.0f},
    };
    for (const Case &c : cases) {
        const cx::ControlsOverlayLayout l = cx::controlsOverlayLayout(c.w, c.h, 10.0f, 4.0f, c.rows, c.compactRows);
        const std::string at = std::to_string(c.w) + " x " + std::to_string(c.h) + ", " + std::to_string(c.rows);
        EXPECT_EQ(l.wide, c.wide) << at;
        EXPECT_NEAR(l.maxWidth, c.maxWidth, 0.01f) << at;
        EXPECT_EQ(l.columns, c.columns) << at;
        EXPECT_EQ(l.compact, c.compact) << at;
        EXPECT_NEAR(l.scale, c.scale, 0.001f) << at;
        EXPECT_NEAR(l.width, c.width, 0.01f) << at;
    }
}

TEST(ControlsOverlayLayout, FoldingReplacesEveryKeypadSection)
{
    const cx::Sheet pro = cx::buildSheet(cheatsheetTestPad(true), cx::DevKind::PadPro, cx::SheetSource::Gamepad, "P");
    const cx::Sheet folded = cx::compactControlsSheet(pro);
    EXPECT_EQ(folded.title, pro.title);
    // The Pro buttons stay; the keypad rows and the "Keypad 0-4" line go.
    EXPECT_EQ(cheatsheetTestHeadings(folded),
              (std::vector<std::string>{"Directions", "Buttons", "Pro buttons (the Jaguar reads them as keypad 9 8 7, 4 6)",
                                        "App"}));
    EXPECT_EQ(cheatsheetTestValue(folded, "Keypad"), "number row / numpad, the full list is in Settings > Input");
    EXPECT_EQ(cheatsheetTestValue(folded, "Keypad 0-4"), "<none>");
    EXPECT_EQ(cheatsheetTestValue(folded, "Keypad 5"), "<none>");
    // The heading, twelve keys and the hint become one row.
    EXPECT_EQ(folded.rows.size(), pro.rows.size() - 13);
    const std::string text = folded.text();
    EXPECT_NE(text.find("  R (Pro): Right Trigger\n  Keypad: number row / numpad, the full list is in Settings > "
                        "Input\n\nApp\n"),
              std::string::npos)
        << text;

    // The joypad's longer keypad heading folds as well; a sheet without one
    // stays as it was.
    const cx::Sheet joypad = cx::compactControlsSheet(
        cx::buildSheet(cheatsheetTestKeyboard(), cx::DevKind::Pad, cx::SheetSource::Keyboard, ""));
    EXPECT_EQ(cheatsheetTestHeadings(joypad), (std::vector<std::string>{"Directions", "Buttons", "App"}));
    const cx::Sheet gun = cx::buildSheet(cheatsheetTestKeyboard(), cx::DevKind::LightGun, cx::SheetSource::Keyboard, "");
    EXPECT_EQ(cx::compactControlsSheet(gun).text(), gun.text());
}

TEST(ControlsOverlayLayout, TheSecondColumnStartsAtTheHeadingNearestTheMiddle)
{
    auto sheetWith = [](size_t n, std::vector<size_t> headings) {
        cx::Sheet s;
        s.rows.resize(n, cx::SheetLine{"x", "y", false});
        for (size_t h : headings)
            s.rows[h].heading = true;
        return s;
    };
    struct Case {
        size_t n;
        std::vector<size_t> headings;
        size_t split;
    };
    const Case cases[] = {
        {10, {0, 3, 6}, 6},  // |10 - 6| = 4, |10 - 12| = 2
        {10, {0, 4, 6}, 4},  // a tie: the first
        {10, {0}, 10},       // row 0 never splits
        {10, {}, 10},
        {9, {0, 2, 8}, 2},   // |9 - 4| = 5 beats |9 - 16| = 7
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::controlsSheetSplit(sheetWith(c.n, c.headings)), c.split) << c.n;
}
