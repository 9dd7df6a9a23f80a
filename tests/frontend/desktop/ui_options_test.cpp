// Core option rows and the typed option controls, on a headless App with the
// scripted core's options, drawn in a Dear ImGui context without a renderer:
// the combo's preview rules, "Custom..." and the free-text field, commits on
// Enter and on leaving the field, "reset", overridden rows, and the filter
// match of the Settings window.
#include "desktop/ui_options.h"
#include "host/core_options.h"
#include "tests/frontend/host/core_options_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(OptionContains, MatchesLowerCasedText)
{
    const struct {
        const char *text;
        const char *needle;
        bool found;
    } cases[] = {
        {"NTSC mode", "ntsc", true}, {"NTSC mode", "", true},     {"", "", true},
        {"", "a", false},            {"Region (PAL)", "pal)", true}, {"Blitter", "blit ", false},
        {"Blitter", "BLIT", false}, // the needle is expected lower-case already
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::contains(c.text, c.needle), c.found) << c.text << " / " << c.needle;
}

TEST(OptionTypedPreview, TheFourCasesOfTheCombosPreview)
{
    const std::vector<cx::OptionValue> values = {{"1234", ""}, {"2345", "Stub default"}};
    struct Case {
        const char *current;
        bool custom, autoCustom;
        const char *buffer;
        const char *preview;
        bool customAfter, autoAfter;
        const char *bufferAfter;
    };
    const Case cases[] = {
        // A listed value, custom off: its label, or its value without one.
        {"2345", false, false, "", "Stub default", false, false, ""},
        {"1234", false, false, "", "1234", false, false, ""},
        // A listed value after an automatic switch: back to the list.
        {"2345", true, true, "2345", "Stub default", false, false, "2345"},
        // A listed value the user chose "Custom..." for.
        {"2345", true, false, "2345", "Custom...", true, false, "2345"},
        // Not listed: custom comes on by itself with the value in the field.
        {"5000", false, false, "", "Custom: 5000", true, true, "5000"},
        // Not listed, custom on: the field keeps what is being typed.
        {"5000", true, false, "50", "Custom: 5000", true, false, "50"},
    };
    for (const Case &c : cases) {
        cx::ui::TypedState state;
        state.custom = c.custom;
        state.autoCustom = c.autoCustom;
        strcpy(state.buffer, c.buffer);
        EXPECT_EQ(cx::ui::typedPreview(values, c.current, state), c.preview) << c.current;
        EXPECT_EQ(state.custom, c.customAfter) << c.current;
        EXPECT_EQ(state.autoCustom, c.autoAfter) << c.current;
        EXPECT_STREQ(state.buffer, c.bufferAfter) << c.current;
    }
}

TEST(OptionTypedPreview, ALongValueIsCutToTheBuffer)
{
    cx::ui::TypedState state;
    const std::string current(300, '7');
    EXPECT_EQ(cx::ui::typedPreview({{"1", ""}}, current, state), "Custom: " + current);
    EXPECT_EQ(std::string(state.buffer), current.substr(0, 159));
}

TEST(OptionTypedState, ForgetOneKeyOrAll)
{
    cx::forgetTypedOptionState(nullptr);
    cx::ui::typedState("a").custom = true;
    cx::ui::typedState("b").custom = true;
    const std::string a = "a";
    cx::forgetTypedOptionState(&a);
    EXPECT_FALSE(cx::ui::typedState("a").custom);
    EXPECT_TRUE(cx::ui::typedState("b").custom);
    cx::forgetTypedOptionState(nullptr);
    EXPECT_FALSE(cx::ui::typedState("b").custom);
    cx::forgetTypedOptionState(nullptr);
}

// Runs each test against the scripted core with version 2 options: two options in category "net"
// and "scripted_region" with no category. It starts a headless App with a live session, so host()
// holds option values that the rows read and write.
class OptionRows : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // The typed state is global and keyed by option key, so it outlives the App; clearing it
        // here stops one test's custom flags from leaking into the next.
        cx::forgetTypedOptionState(nullptr);
        scripted::Script &s = scripted::script();
        s.options = scripted::Script::Options::V2;
        s.categories = {"net"};
        // Each row is key, default value, listed values and category; the port's default is
        // "1234", which is what "reset" later returns to.
        s.table = {
            {"corvane_gdb_port", "1234", {"1234", "2345"}, "net"},
            {"corvane_m68k_clock_scale", "1x", {"0.5x", "1x", "2x"}, "net"},
            {"scripted_region", "ntsc", {"ntsc", "pal"}, ""},
        };
        // The App must exist before StartHeadlessApp, and the session must start before any row is
        // drawn, or host() has no option values for drawOption to show.
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(app(), Path("data"));
        std::string error;
        ASSERT_TRUE(host().startSession(error)) << error;
    }
    void TearDown() override
    {
        // Shutting down before the reset lets the App end its session while host() is still valid;
        // the null check covers a SetUp that failed before the App was made.
        if (owned)
            owned->shutdown();
        owned.reset();
        cx::forgetTypedOptionState(nullptr);
        CoreHostTest::TearDown();
    }

    // One frame with the row of key in a large window.
    void Row(ImGuiHarness &ui, const std::string &key)
    {
        // The window is pinned at the origin with a fixed size, so item rectangles and the click
        // at (900, 500) land in the same places on every frame.
        const cx::OptionDef &def = optionDef(key);
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1000, 600));
            ImGui::Begin("Options");
            cx::drawOption(app(), def, false);
            ImGui::End();
        });
    }
    // The pointer on the item's centre, pressed for a frame, released in
    // the next.
    void Click(ImGuiHarness &ui, const std::string &key, const std::string &label)
    {
        // A frame is drawn first so the harness's item list reflects the row as it stands now, not
        // as it stood before the last change.
        Row(ui, key);
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        ClickAt(ui, key, item->rect.GetCenter());
    }
    // The row's chooser, a combo that reports no label: its rectangle and
    // item flags.
    static bool Combo(const ImGuiHarness &ui, const std::string &key, ImRect &rect, ImGuiItemFlags &flags)
    {
        // Returns false when no "Options" frame has been drawn yet.
        ImGuiWindow *window = ImGui::FindWindowByName("Options");
        if (!window)
            return false;
        // The combo's ID is rebuilt by hand: the key hashed under the window's ID, then "##v"
        // under that. It must match the IDs drawOption pushes, or rectOf finds nothing.
        const ImGuiID row = ImHashStr(key.c_str(), 0, window->ID);
        return ui.rectOf(ImHashStr("##v", 0, row), rect, &flags);
    }
    void ClickCombo(ImGuiHarness &ui, const std::string &key)
    {
        ImRect rect;
        ImGuiItemFlags flags = 0;
        Row(ui, key);
        ASSERT_TRUE(Combo(ui, key, rect, flags));
        // The point is just inside the combo's left edge, at mid-height.
        ClickAt(ui, key, ImVec2(rect.Min.x + 10.0f, rect.GetCenter().y));
    }
    void ClickAt(ImGuiHarness &ui, const std::string &key, ImVec2 centre)
    {
        // The frame after the release is drawn again, so effects of the click are visible to
        // ui.find, such as an opened popup, a stored value or a field that has appeared.
        ui.clickAt(centre, [&] { Row(ui, key); });
        Row(ui, key);
    }
    // Types text into the row's focused field and presses Enter.
    void TypeAndEnter(ImGuiHarness &ui, const std::string &key, const std::string &text)
    {
        // Setting custom and focus by hand skips the combo: the next frame draws the free-text
        // field and gives it the keyboard.
        cx::ui::TypedState &state = cx::ui::typedState(key);
        state.custom = true;
        state.focus = true;
        Row(ui, key); // the field takes focus with its text selected
        // A second frame makes the focused field active before any characters arrive.
        Row(ui, key);
        // The queued characters are read in the next frame. Because the field's text is selected,
        // they replace the old value, so typing "5000" over "1234" gives "5000", not "12345000".
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        Row(ui, key);
        // Enter is held for one frame and released in the next, as a real key press would be.
        ui.key(ImGuiKey_Enter, true);
        Row(ui, key);
        ui.key(ImGuiKey_Enter, false);
        Row(ui, key);
    }
    std::string UserValue(const std::string &key)
    {
        auto it = host().userValues.find(key);
        return it == host().userValues.end() ? std::string("<none>") : it->second;
    }

    cx::App &app() { return *owned; }
    std::unique_ptr<cx::App> owned;
};

TEST_F(OptionRows, APortOutsideItsListShowsCustomWithTheFieldOpen)
{
    ImGuiHarness ui;
    host().setOptionValue("corvane_gdb_port", "5000");
    // One frame is enough: drawing a row whose value "5000" is not listed switches it to custom by
    // itself and copies the value into the field.
    Row(ui, "corvane_gdb_port");
    const cx::ui::TypedState &state = cx::ui::typedState("corvane_gdb_port");
    EXPECT_TRUE(state.custom);
    EXPECT_TRUE(state.autoCustom);
    EXPECT_STREQ(state.buffer, "5000");
    EXPECT_NE(ui.find("##custom"), nullptr);
    // typedPreview may change the state it is given, so it is checked on a copy and the row's own
    // state stays untouched.
    cx::ui::TypedState copy = state;
    EXPECT_EQ(cx::ui::typedPreview(optionDef("corvane_gdb_port").values, "5000", copy), "Custom: 5000");
    // The user holds a value: the row has its "reset".
    EXPECT_NE(ui.find("reset"), nullptr);
}

TEST_F(OptionRows, ChoosingCustomOpensTheFieldFocusedWithTheCurrentValue)
{
    ImGuiHarness ui;
    Row(ui, "corvane_gdb_port");
    // At the default "1234", a listed value, neither the free field nor "reset" is drawn.
    EXPECT_EQ(ui.find("##custom"), nullptr);
    EXPECT_EQ(ui.find("reset"), nullptr) << "no user value, no reset button";
    ClickCombo(ui, "corvane_gdb_port");
    Click(ui, "corvane_gdb_port", "Custom...");
    const cx::ui::TypedState &state = cx::ui::typedState("corvane_gdb_port");
    EXPECT_TRUE(state.custom);
    EXPECT_FALSE(state.autoCustom);
    // The field is filled with the current value, "1234", and autoCustom stays off because the
    // user made the switch.
    EXPECT_STREQ(state.buffer, "1234");
    Row(ui, "corvane_gdb_port");
    const ImGuiHarness::Item *field = ui.find("##custom");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ImGui::GetActiveID(), field->id) << "the field has the keyboard";
    EXPECT_EQ(UserValue("corvane_gdb_port"), "<none>") << "choosing Custom... stores nothing";
}

// Commits are checked per option: the port is stored as typed, while the clock scale gets a
// percent sign added, so "150" is stored as "150%", and "175%" is kept as it is.
TEST_F(OptionRows, CommittedValuesAreStoredPercentagesWithTheirSign)
{
    const struct {
        const char *key;
        const char *typed;
        const char *stored;
    } cases[] = {
        {"corvane_gdb_port", "5000", "5000"},
        {"corvane_m68k_clock_scale", "150", "150%"},
        {"corvane_m68k_clock_scale", "175%", "175%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        // All cases share one App, so the clock scale's typed state carries over from the second
        // case to the third; the selected text is replaced when the new text is typed.
        ImGuiHarness ui;
        TypeAndEnter(ui, c.key, c.typed);
        EXPECT_EQ(UserValue(c.key), c.stored);
        EXPECT_EQ(host().optionValue(optionDef(c.key)), c.stored);
    }
}

TEST_F(OptionRows, AnOutOfRangeValueIsNeverStoredNotEvenOnLeavingTheField)
{
    ImGuiHarness ui;
    // "999" is rejected for the clock scale, and Enter stores nothing.
    TypeAndEnter(ui, "corvane_m68k_clock_scale", "999");
    EXPECT_EQ(UserValue("corvane_m68k_clock_scale"), "<none>");
    EXPECT_STREQ(cx::ui::typedState("corvane_m68k_clock_scale").buffer, "999") << "the text stays to be mended";
    // Leaving the field with a click elsewhere.
    ui.clickAt(ImVec2(900, 500), [&] { Row(ui, "corvane_m68k_clock_scale"); });
    EXPECT_EQ(ImGui::GetActiveID(), 0u);
    EXPECT_EQ(UserValue("corvane_m68k_clock_scale"), "<none>");
    EXPECT_EQ(host().optionValue(optionDef("corvane_m68k_clock_scale")), "1x");
}

// Follows TypeAndEnter's steps but without Enter, so the only commit can come from the field
// losing the keyboard.
TEST_F(OptionRows, LeavingTheFieldAfterAValidEditCommits)
{
    ImGuiHarness ui;
    cx::ui::TypedState &state = cx::ui::typedState("corvane_gdb_port");
    state.custom = true;
    state.focus = true;
    Row(ui, "corvane_gdb_port");
    Row(ui, "corvane_gdb_port");
    ImGui::GetIO().AddInputCharactersUTF8("4444");
    Row(ui, "corvane_gdb_port");
    EXPECT_EQ(UserValue("corvane_gdb_port"), "<none>") << "not before leaving";
    ui.clickAt(ImVec2(900, 500), [&] { Row(ui, "corvane_gdb_port"); });
    EXPECT_EQ(UserValue("corvane_gdb_port"), "4444");
}

TEST_F(OptionRows, ResetOnACustomRowClosesTheFieldAndReturnsTheDefault)
{
    ImGuiHarness ui;
    host().setOptionValue("corvane_gdb_port", "5000");
    Row(ui, "corvane_gdb_port");
    ASSERT_NE(ui.find("##custom"), nullptr);
    // "reset" removes the user value rather than storing the default.
    Click(ui, "corvane_gdb_port", "reset");
    EXPECT_EQ(UserValue("corvane_gdb_port"), "<none>");
    EXPECT_EQ(host().optionValue(optionDef("corvane_gdb_port")), "1234");
    Row(ui, "corvane_gdb_port");
    // The row turns back to the list because "1234" is listed, and with no user value the "reset"
    // button is not drawn.
    EXPECT_FALSE(cx::ui::typedState("corvane_gdb_port").custom);
    EXPECT_EQ(ui.find("##custom"), nullptr);
    EXPECT_EQ(ui.find("reset"), nullptr);
}

TEST_F(OptionRows, APlainComboStoresTheChosenValue)
{
    ImGuiHarness ui;
    ClickCombo(ui, "scripted_region");
    // The popup opened by ClickCombo lists the values, and "pal" is clicked like any other item.
    Click(ui, "scripted_region", "pal");
    EXPECT_EQ(UserValue("scripted_region"), "pal");
    EXPECT_EQ(ui.find("##custom"), nullptr) << "a plain option has no free field";
}

TEST_F(OptionRows, AnOverriddenRowIsDisabledAndCannotBeChanged)
{
    ImGuiHarness ui;
    // The user value "2345" and the override "5000" are kept apart: the row shows the override,
    // and the stored user value must survive.
    host().setOptionValue("corvane_gdb_port", "2345");
    host().overrideOption("corvane_gdb_port", "5000");
    Row(ui, "corvane_gdb_port");
    ImRect comboRect;
    ImGuiItemFlags comboFlags = 0;
    ASSERT_TRUE(Combo(ui, "corvane_gdb_port", comboRect, comboFlags));
    EXPECT_TRUE(comboFlags & ImGuiItemFlags_Disabled);
    const ImGuiHarness::Item *field = ui.find("##custom");
    ASSERT_NE(field, nullptr) << "the override's value is not listed";
    EXPECT_TRUE(field->disabled());
    const ImGuiHarness::Item *reset = ui.find("reset");
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->disabled());
    // Clicks on the disabled "reset" and the disabled combo must change nothing.
    Click(ui, "corvane_gdb_port", "reset");
    ClickCombo(ui, "corvane_gdb_port");
    // Finding no "1234" item shows that no popup with the listed values was drawn.
    EXPECT_EQ(ui.find("1234"), nullptr) << "the disabled combo does not open";
    EXPECT_EQ(UserValue("corvane_gdb_port"), "2345");
    // The effective value is the override's, while the user value underneath is still "2345".
    EXPECT_EQ(host().optionValue(optionDef("corvane_gdb_port")), "5000");
}

}  // namespace
