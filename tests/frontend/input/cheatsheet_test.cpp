// The controls cheat sheet: the bindings text, the sheets of the built-in
// profiles against their golden texts, the sections of every device kind,
// the Pro Controller's rows and the text form.
#include "input/cheatsheet.h"
#include "tests/frontend/input/cheatsheet_fixture.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The cases show that bindingsLabel keeps the order the bindings are given in rather than sorting
// them. It joins their display texts with ", ", adds " (hold)" to a held binding, and gives
// "(unbound)" for an empty list.
TEST(CheatSheet, BindingsLabelIsUnboundOrTheDisplayTextsInOrder)
{
    // The last field marks a held binding, as heldShare shows by reading "Share / Capture (hold)".
    // A key binding carries its scancode and a button binding its gamepad button.
    const cx::Binding up{cx::Binding::Key, SDL_SCANCODE_UP, 0, false};
    const cx::Binding south{cx::Binding::Button, SDL_GAMEPAD_BUTTON_SOUTH, 0, false};
    const cx::Binding heldShare{cx::Binding::Button, SDL_GAMEPAD_BUTTON_MISC1, 0, true};
    struct Case {
        std::vector<cx::Binding> bindings;
        const char *text;
    };
    // The second and third cases hold the same two bindings in swapped order, and their texts swap
    // with them.
    const Case cases[] = {
        {{}, "(unbound)"},
        {{up}, "Up"},
        {{up, south}, "Up, South (A / Cross)"},
        {{south, up}, "South (A / Cross), Up"},
        {{heldShare, up, south}, "Share / Capture (hold), Up, South (A / Cross)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::bindingsLabel(c.bindings), c.text);
}

// Each case renders a whole sheet to text and compares it with a stored golden file, so any change
// to a row label, an order or spacing shows up here.
TEST(CheatSheet, BuiltInProfilesGiveTheGoldenTexts)
{
    struct Case {
        const char *file;
        cx::Profile profile;
        cx::DevKind kind;
        cx::SheetSource source;
        const char *padName;
    };
    // The same non-Pro pad profile gives a different golden text for Pad and for LightGun, so the
    // device kind alone changes the sections. Only the Pro case uses the Pro profile.
    const Case cases[] = {
        // The pad name is ignored for the keyboard.
        {"keyboard_joypad.txt", cheatsheetTestKeyboard(), cx::DevKind::Pad, cx::SheetSource::Keyboard, "ignored"},
        {"pad_joypad.txt", cheatsheetTestPad(false), cx::DevKind::Pad, cx::SheetSource::Gamepad,
         "Xbox One Controller"},
        {"pad_light_gun.txt", cheatsheetTestPad(false), cx::DevKind::LightGun, cx::SheetSource::Gamepad,
         "Xbox One Controller"},
        {"pad_pro.txt", cheatsheetTestPad(true), cx::DevKind::PadPro, cx::SheetSource::Gamepad,
         "Xbox One Controller"},
    };
    for (const Case &c : cases) {
        bool found = false;
        // cheatsheetGolden reports through found whether the file exists. The ASSERT stops the
        // case before a missing file could be compared as a text.
        const std::string golden = cheatsheetGolden(c.file, found);
        ASSERT_TRUE(found) << "golden text missing: " << c.file;
        EXPECT_EQ(cx::buildSheet(c.profile, c.kind, c.source, c.padName).text(), golden) << c.file;
    }
}

// Every kind is built from the keyboard profile with an empty pad name, so each title ends in " -
// keyboard". Each case checks the heading list in order plus one sample row.
TEST(CheatSheet, EveryKindHasItsOwnSections)
{
    struct Case {
        cx::DevKind kind;
        std::vector<std::string> headings;
        const char *label; // one row of the kind and its value
        const char *value;
    };
    // Only TeamTap gets this longer keypad heading; Rotary and Paddle list a plain "Keypad".
    const std::string keypadAlso = "Keypad (also the Pro Controller's X Y Z and shoulders)";
    const Case cases[] = {
        {cx::DevKind::TeamTap, {"Directions", "Buttons", keypadAlso, "App"}, "Option", "Return"},
        {cx::DevKind::MouseSt, {"Mouse", "App"}, "Move / click", "your mouse or trackpad (Esc or F10 releases it)"},
        {cx::DevKind::MouseAmiga, {"Mouse", "App"}, "Left button", "Z"},
        {cx::DevKind::MouseAmigaAdapter, {"Mouse", "App"}, "Right button", "X"},
        {cx::DevKind::Rotary, {"Rotary", "Buttons", "Keypad", "App"}, "Spin", "mouse left / right"},
        {cx::DevKind::Analog, {"Analog stick", "Buttons", "App"}, "Hat up", "Up"},
        {cx::DevKind::Driving, {"Driving controller", "Buttons", "App"}, "Gear down", "Down"},
        {cx::DevKind::Paddle, {"Paddle / analog stick (BattleSphere)", "Pad (stays live)", "Keypad", "App"}, "Pause",
         "Right Shift, Backspace"},
        {cx::DevKind::SixD, {"Translate", "Rotate", "Buttons", "App"}, "Rezero", "Right Shift, Backspace"},
    };
    for (const Case &c : cases) {
        const cx::Sheet sheet = cx::buildSheet(cheatsheetTestKeyboard(), c.kind, cx::SheetSource::Keyboard, "");
        EXPECT_EQ(sheet.title, std::string("Player 1: ") + cx::devKindLabel(c.kind) + " - keyboard");
        EXPECT_EQ(cheatsheetTestHeadings(sheet), c.headings) << cx::devKindLabel(c.kind);
        EXPECT_EQ(cheatsheetTestValue(sheet, c.label), c.value) << cx::devKindLabel(c.kind);
    }
}

TEST(CheatSheet, KindRowsInOrder)
{
    // Collects every row label, headings included, so the expected lists below interleave section
    // headings with their rows.
    auto labels = [](cx::DevKind kind) {
        std::vector<std::string> out;
        for (const cx::SheetLine &row :
             cx::buildSheet(cheatsheetTestKeyboard(), kind, cx::SheetSource::Keyboard, "").rows)
            out.push_back(row.label);
        return out;
    };
    // The App section comes last on every kind: its heading, then four rows.
    const std::vector<std::string> app = {"App", "Keypad overlay", "Controls overlay", "TV menu / TV mode", "TV mode"};
    auto withApp = [&](std::vector<std::string> rows) {
        rows.insert(rows.end(), app.begin(), app.end());
        return rows;
    };
    EXPECT_EQ(labels(cx::DevKind::Driving),
              withApp({"Driving controller", "Steer left", "Steer right", "Accelerator", "Brake", "Gear up",
                       "Gear down", "Buttons", "A", "B", "C", "D"}));
    EXPECT_EQ(labels(cx::DevKind::SixD),
              withApp({"Translate", "Left", "Right", "Up", "Down", "Fore (thrust)", "Aft", "Rotate", "Yaw left",
                       "Yaw right", "Pitch up", "Pitch down", "Roll right", "Roll left", "Buttons", "A", "B", "C",
                       "D", "E", "F", "G", "Rezero"}));
    EXPECT_EQ(labels(cx::DevKind::MouseSt),
              withApp({"Mouse", "Move / click", "Move left", "Move right", "Move up", "Move down", "Left button",
                       "Right button"}));
    // The paddle's pad rows run straight into the five buttons.
    const std::vector<std::string> paddle = labels(cx::DevKind::Paddle);
    // Only the first 15 labels are compared, which ends the check at "Pause" and leaves the later
    // paddle rows unchecked.
    const std::vector<std::string> head(paddle.begin(), paddle.begin() + 15);
    EXPECT_EQ(head, (std::vector<std::string>{"Paddle / analog stick (BattleSphere)", "Left", "Right", "Up", "Down",
                                              "Pad (stays live)", "D-pad Up", "D-pad Down", "D-pad Left",
                                              "D-pad Right", "A", "B", "C", "Option", "Pause"}));
}

TEST(CheatSheet, AKindOutsideTheTableGivesTheTitleAndTheAppSectionOnly)
{
    // Kinds outside the table still give a sheet: the kind's label is empty, which leaves two
    // spaces in "Player 1:  - Pad", and only the App section follows.
    for (int kind : {12, 200, 255}) {
        const cx::Sheet sheet = cx::buildSheet(cheatsheetTestPad(false), (cx::DevKind)kind, cx::SheetSource::Gamepad,
                                               "Pad");
        EXPECT_EQ(sheet.text(), "Player 1:  - Pad\n"
                                "\n"
                                "App\n"
                                "  Keypad overlay: Share / Capture\n"
                                "  Controls overlay: Touchpad\n"
                                "  TV menu / TV mode: Share / Capture (hold), Paddle P1, Paddle P3, Paddle P2, "
                                "Paddle P4\n"
                                "  TV mode: Ctrl/Cmd+Shift+T\n")
            << kind;
    }
    // An empty profile reads "(unbound)" everywhere.
    const cx::Sheet empty = cx::buildSheet(cx::Profile(), cx::DevKind::Pad, cx::SheetSource::Keyboard, "");
    for (const cx::SheetLine &row : empty.rows) {
        // Headings carry no value, and the TV mode row is fixed text ("Ctrl/Cmd+Shift+T") rather
        // than a binding, so both are left out of the "(unbound)" check.
        if (!row.heading && row.label != "TV mode") {
            EXPECT_EQ(row.value, "(unbound)") << row.label;
        }
    }
}

TEST(CheatSheet, KeyboardSheetsHaveNoStickLineAndNoKeypadHint)
{
    // The Pro profile leaves keypad 0 to 4 unbound and drives the D-pad
    // with the stick: only a gamepad sheet says so.
    const cx::Profile pro = cheatsheetTestPad(true);
    // For all three kinds, the keyboard source drops both the stick row and the keypad hint, while
    // the gamepad source keeps the stick row.
    for (cx::DevKind kind : {cx::DevKind::Pad, cx::DevKind::TeamTap, cx::DevKind::PadPro}) {
        const cx::Sheet keyboard = cx::buildSheet(pro, kind, cx::SheetSource::Keyboard, "Pad");
        EXPECT_EQ(cheatsheetTestValue(keyboard, "Left stick"), "<none>");
        EXPECT_EQ(cheatsheetTestValue(keyboard, "Keypad 0-4"), "<none>");
        const cx::Sheet pad = cx::buildSheet(pro, kind, cx::SheetSource::Gamepad, "Pad");
        EXPECT_EQ(cheatsheetTestValue(pad, "Left stick"), "also the D-pad");
    }
    // With stickDpad cleared, even a gamepad sheet has no "Left stick" row.
    cx::Profile noStick = cheatsheetTestPad(false);
    noStick.stickDpad = false;
    EXPECT_EQ(cheatsheetTestValue(cx::buildSheet(noStick, cx::DevKind::Pad, cx::SheetSource::Gamepad, "Pad"),
                                  "Left stick"),
              "<none>");
}

// For the gamepad source the title names the pad, or says "gamepad" when the name is empty. The
// keyboard source always says "keyboard", whatever name is passed.
TEST(CheatSheet, TheTitleNamesThePadOrSaysGamepadOrKeyboard)
{
    const cx::Profile p = cheatsheetTestPad(false);
    EXPECT_EQ(cx::buildSheet(p, cx::DevKind::Pad, cx::SheetSource::Gamepad, "").title,
              "Player 1: Standard Joypad - gamepad");
    EXPECT_EQ(cx::buildSheet(p, cx::DevKind::Rotary, cx::SheetSource::Gamepad, "My Pad").title,
              "Player 1: Rotary (Tempest) - My Pad");
    EXPECT_EQ(cx::buildSheet(p, cx::DevKind::Pad, cx::SheetSource::Keyboard, "My Pad").title,
              "Player 1: Standard Joypad - keyboard");
}

TEST(CheatSheet, ProButtonsWithoutBindingsShowTheirKeypadKeys)
{
    cx::Profile p = cheatsheetTestPad(true);
    // Returns a reference into p.bindings indexed by the control, so the edits below change the
    // profile that buildSheet reads afterwards.
    auto at = [&](cx::Ctl c) -> std::vector<cx::Binding> & { return p.bindings[(size_t)c]; };
    at(cx::Ctl::ProX).clear(); // keypad 9 is bound: its binding shows, marked with the key
    at(cx::Ctl::ProL).clear(); // keypad 4 is unbound too: "(unbound)"
    // Keypad 9 already holds Right Stick Right. With this held D-pad Up added, the X row reads
    // "Right Stick Right, D-pad Up (hold) (keypad 9)".
    at(cx::Ctl::K9).push_back({cx::Binding::Button, SDL_GAMEPAD_BUTTON_DPAD_UP, 0, true});
    const cx::Sheet sheet = cx::buildSheet(p, cx::DevKind::PadPro, cx::SheetSource::Gamepad, "Pad");
    struct Case {
        const char *label;
        const char *value;
    };
    // Y, Z and R keep their own bindings, so they show no keypad suffix.
    const Case cases[] = {
        {"X (Pro)", "Right Stick Right, D-pad Up (hold) (keypad 9)"},
        {"Y (Pro)", "North (Y / Triangle)"},
        {"Z (Pro)", "Right Shoulder"},
        {"L (Pro)", "(unbound)"},
        {"R (Pro)", "Right Trigger"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cheatsheetTestValue(sheet, c.label), c.value) << c.label;
    // Keypad 0 to 4 all unbound on a pad: the hint names the overlay's binding.
    EXPECT_EQ(cheatsheetTestValue(sheet, "Keypad 0-4"),
              "no pad button on a Pro Controller port: use the keypad overlay (Share / Capture, or View > Keypad "
              "overlay)");
    // It is the last row of the keypad section.
    const std::vector<cx::SheetLine> &rows = sheet.rows;
    // Linear search for the hint row. The ASSERT after it also proves the row was found, since
    // hint + 1 < size implies hint < size.
    size_t hint = 0;
    while (hint < rows.size() && rows[hint].label != "Keypad 0-4")
        hint++;
    ASSERT_LT(hint + 1, rows.size());
    // The hint follows the "Keypad #" row, and the next row is a heading, so the hint closes the
    // keypad section.
    EXPECT_EQ(rows[hint - 1].label, "Keypad #");
    EXPECT_TRUE(rows[hint + 1].heading);

    // One of keypad 0 to 4 bound: no hint.
    at(cx::Ctl::K2).push_back({cx::Binding::Button, SDL_GAMEPAD_BUTTON_DPAD_DOWN, 0, false});
    // Binding any one of keypad 0 to 4, here keypad 2, is enough to remove the hint row.
    EXPECT_EQ(cheatsheetTestValue(cx::buildSheet(p, cx::DevKind::PadPro, cx::SheetSource::Gamepad, "Pad"),
                                  "Keypad 0-4"),
              "<none>");
}

// The text form is the title line, then each row as "  label: value", with every heading preceded
// by an empty line. An empty row list leaves just "T\n".
TEST(CheatSheet, TheTextFormPutsAnEmptyLineBeforeEveryHeading)
{
    struct Case {
        std::vector<cx::SheetLine> rows;
        const char *text;
    };
    const Case cases[] = {
        {{}, "T\n"},
        {{{"H", "", true}, {"a", "b", false}}, "T\n\nH\n  a: b\n"},
        {{{"a", "b", false}, {"H", "", true}, {"H2", "", true}}, "T\n  a: b\n\nH\n\nH2\n"},
        {{{"a", "", false}}, "T\n  a: \n"},
    };
    for (const Case &c : cases) {
        // The sheet is filled by hand, so text() is tested apart from buildSheet.
        cx::Sheet sheet;
        sheet.title = "T";
        sheet.rows = c.rows;
        EXPECT_EQ(sheet.text(), c.text);
    }
}
