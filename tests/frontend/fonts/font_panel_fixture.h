// The Font section drawn on a headless App in a Dear ImGui context without a
// renderer: the atlas state and the panel's lists start afresh, imported
// files go to the test's folder, and the installed-font list comes from the
// test (a fixed list unless a test puts in its own source). The file dialog
// cannot open here: tests call its callback the way SDL would.
#pragma once

#include "fonts/fonts_imgui.h"
#include "fonts/fonts_ui.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include "shell/app.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

class FontPanelTest : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        cx::fonts::resetAtlasState();
        cx::fonts_ui::resetForTests();
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(app(), Path("data"));
        harness = std::make_unique<ImGuiHarness>(1280.0f, 1600.0f);
        cx::fonts::setCustomDir(Path("fonts") + "/");
        cx::fonts::SystemFont alpha, beta;
        alpha.path = Path("alpha.ttf");
        alpha.family = alpha.fullName = "Alpha Sans";
        beta.path = Path("beta.ttf");
        beta.family = beta.fullName = "Beta Mono";
        beta.mono = true;
        alphaId = alpha.id();
        betaId = beta.id();
        fixedFonts = std::make_shared<const std::vector<cx::fonts::SystemFont>>(
            std::vector<cx::fonts::SystemFont>{alpha, beta});
        cx::fonts_ui::setInstalledSource([this] { ++fixedStarts; }, [this] { return fixedFonts; });
    }
    void TearDown() override
    {
        harness.reset();
        cx::fonts_ui::setInstalledSource({}, {});
        cx::fonts_ui::resetForTests();
        if (owned)
            owned->shutdown();
        owned.reset();
        cx::fonts::resetAtlasState();
        CoreHostTest::TearDown();
    }

    cx::App &app() { return *owned; }

    // One frame of the section in a window tall enough for all of it; the
    // text it drew as items (not the list rows) is kept in drawnText.
    void Draw()
    {
        harness->frame([&] {
            ImGui::LogToBuffer();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 1500));
            ImGui::Begin("Settings");
            cx::drawFontSettings(app());
            ImGui::End();
            drawnText = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
    }
    bool Drew(const std::string &text) const { return drawnText.find(text) != std::string::npos; }
    void ClickAt(ImVec2 at)
    {
        harness->clickAt(at, [&] { Draw(); });
        Draw();
    }
    void Click(const std::string &label)
    {
        Draw();
        const ImGuiHarness::Item *item = harness->find(label);
        ASSERT_NE(item, nullptr) << label;
        ClickAt(item->rect.GetCenter());
    }
    // The drawn rectangle of the font row with the label in the interface
    // or debugger list (as the last frame drew them); false when it is not
    // drawn.
    bool RowRect(bool debug, const std::string &label, ImRect &out)
    {
        const cx::fonts_ui::ListCache &cache = debug ? cx::fonts_ui::debugList() : cx::fonts_ui::interfaceList();
        int wanted = -1, n = 0;
        for (const cx::fonts_ui::Row &row : cache.rows) {
            if (row.header)
                continue;
            if (row.label == label) {
                wanted = n;
                break;
            }
            ++n;
        }
        if (wanted < 0)
            return false;
        // The debugger list's rows are the ones below its tree node.
        const ImGuiHarness::Item *node = harness->find("Debugger font (hex dumps, disassembly)");
        const float split = node ? node->rect.Min.y : FLT_MAX;
        int seen = 0;
        for (const ImGuiHarness::Item &item : harness->items)
            if (item.label == "##row" && (item.rect.Min.y > split) == debug && seen++ == wanted) {
                out = item.rect;
                return true;
            }
        return false;
    }
    // Clicks a row's name, or its star.
    void ClickRow(bool debug, const std::string &label, bool star = false)
    {
        Draw();
        ImRect rect;
        ASSERT_TRUE(RowRect(debug, label, rect)) << label;
        const float fs = ImGui::GetFontSize();
        ClickAt(ImVec2(rect.Min.x + (star ? 0.85f : 4.0f) * fs, rect.GetCenter().y));
    }
    // The list as text: headers as "# label", font rows as their label.
    static std::vector<std::string> ListText(const cx::fonts_ui::ListCache &cache)
    {
        std::vector<std::string> out;
        for (const cx::fonts_ui::Row &row : cache.rows)
            out.push_back(row.header ? "# " + row.label : row.label);
        return out;
    }
    static void Pick(const char *const *files) { cx::fonts_ui::fontDialogDone(nullptr, files, 0); }

    std::unique_ptr<cx::App> owned;
    std::unique_ptr<ImGuiHarness> harness;
    cx::fonts::FontList fixedFonts;
    int fixedStarts = 0;
    std::string alphaId, betaId;
    std::string drawnText;
};
