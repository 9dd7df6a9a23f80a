// The core option rows over the real core's option table as the core host
// captured it, drawn in a Dear ImGui context without a renderer: every one
// of the 118 rows draws, a link port outside its list shows as a custom
// value, and a clock scale typed without its "%" is stored in the form the
// core's option reader takes.
#include "desktop/ui_options.h"
#include "host/core_options.h"
#include "libretro/libretro_options.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

namespace {

cx::CoreHost &rowsHost() { return cx::CoreHost::instance(); }

class OptionRowsRealCore : public ProbedRealCoreAppTest
{
protected:
    void SetUp() override
    {
        cx::forgetTypedOptionState(nullptr);
        ProbedRealCoreAppTest::SetUp();
    }
    void TearDown() override
    {
        ProbedRealCoreAppTest::TearDown();
        cx::forgetTypedOptionState(nullptr);
    }

    // One frame with every row of the table, in category groups as the
    // Settings window draws them.
    void AllRows(ImGuiHarness &ui)
    {
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 700));
            ImGui::Begin("Core options");
            for (const cx::OptionDef &def : rowsHost().uiTable().defs)
                cx::drawOption(*owned, def, !def.category.empty());
            ImGui::End();
        });
    }
    static bool RowDrawn(const ImGuiHarness &ui, const std::string &key)
    {
        ImGuiWindow *window = ImGui::FindWindowByName("Core options");
        ImRect rect;
        return window && ui.rectOf(ImHashStr("##v", 0, ImHashStr(key.c_str(), 0, window->ID)), rect);
    }
    static const cx::OptionDef *Def(const std::string &key)
    {
        for (const cx::OptionDef &def : rowsHost().uiTable().defs)
            if (def.key == key)
                return &def;
        return nullptr;
    }

};

TEST_F(OptionRowsRealCore, EveryRowDrawsAndFreeValuesTakeTheCoresForm)
{
    ASSERT_EQ(rowsHost().uiTable().defs.size(), 118u);
    const cx::OptionDef *port = Def("corvane_netlink_port");
    const cx::OptionDef *clock = Def("corvane_m68k_clock_scale");
    ASSERT_NE(port, nullptr);
    ASSERT_NE(clock, nullptr);
    ASSERT_EQ(port->values.size(), 4u) << "listed 42171 to 42174";

    rowsHost().setOptionValue("corvane_netlink_port", "5000");
    ImGuiHarness ui;
    AllRows(ui);
    for (const cx::OptionDef &def : rowsHost().uiTable().defs)
        EXPECT_TRUE(RowDrawn(ui, def.key)) << def.key;
    const cx::ui::TypedState &portState = cx::ui::typedState("corvane_netlink_port");
    EXPECT_TRUE(portState.custom);
    EXPECT_STREQ(portState.buffer, "5000");
    cx::ui::TypedState copy = portState;
    EXPECT_EQ(cx::ui::typedPreview(port->values, "5000", copy), "Custom: 5000");
    EXPECT_EQ(ui.count("##custom"), 1) << "only the port's row is in custom mode";

    // "150" typed into the clock scale's field and Enter.
    cx::ui::TypedState &clockState = cx::ui::typedState("corvane_m68k_clock_scale");
    clockState.custom = true;
    clockState.focus = true;
    AllRows(ui);
    AllRows(ui);
    ImGui::GetIO().AddInputCharactersUTF8("150");
    AllRows(ui);
    ui.key(ImGuiKey_Enter, true);
    AllRows(ui);
    ui.key(ImGuiKey_Enter, false);
    AllRows(ui);
    const std::string stored = rowsHost().optionValue(*clock);
    EXPECT_EQ(stored, "150%");
    EXPECT_EQ(option_clock_scale_pct(stored.c_str(), true), 150u);
}

TEST_F(OptionRowsRealCore, TheLabelShowsTheInformationTextAsAWrappedTooltip)
{
    // The row with the longest information text: it needs wrapping.
    const cx::OptionDef *port = nullptr;
    for (const cx::OptionDef &def : rowsHost().uiTable().defs)
        if (!port || def.info.size() > port->info.size())
            port = &def;
    ASSERT_NE(port, nullptr);
    ImGuiHarness ui;
    const auto row = [&] {
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 700));
            ImGui::Begin("Core options");
            cx::drawOption(*owned, *port, false);
            ImGui::End();
        });
    };
    row();
    ImGuiWindow *window = ImGui::FindWindowByName("Core options");
    ImRect combo;
    ASSERT_TRUE(ui.rectOf(ImHashStr("##v", 0, ImHashStr(port->key.c_str(), 0, window->ID)), combo));
    EXPECT_EQ(ui.find("reset"), nullptr);
    // The label follows the chooser and the space a "reset" would take.
    const ImGuiStyle &style = ImGui::GetStyle();
    const float labelX = combo.Max.x + 2.0f * style.ItemSpacing.x + ImGui::CalcTextSize("reset").x +
                         2.0f * style.FramePadding.x + 10.0f;
    ui.mouseMove(labelX, combo.GetCenter().y);
    for (int i = 0; i < 60; ++i)
        row();
    ImGuiWindow *tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Active);
    const float wrap = std::min(0.6f * 1280.0f, 30.0f * ImGui::GetFontSize());
    ASSERT_GT(ImGui::CalcTextSize(port->info.c_str()).x, wrap) << port->key;
    EXPECT_LE(tip->Size.x, wrap + 2.0f * style.WindowPadding.x + 1.0f);
    EXPECT_GT(tip->Size.y, 2.0f * ImGui::GetTextLineHeight()) << "wrapped onto several lines";
}

}  // namespace
