// A Dear ImGui context without a renderer for the font atlas and preview
// tests: the atlas state starts afresh, the custom-font folder is the test's
// temporary folder, and the installed DejaVu files are at hand.
#pragma once

#include "tests/frontend/fonts/font_fixture.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include "fonts/fonts_imgui.h"

#include <imgui.h>

#include <memory>
#include <string>

class FontAtlasTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        cx::fonts::resetAtlasState();
        harness = std::make_unique<ImGuiHarness>();
        ImGui::GetStyle().FontScaleMain = 1.0f;
        ImGui::GetStyle().FontScaleDpi = 1.0f;
        cx::fonts::setCustomDir(dir + "/");
    }
    void TearDown() override
    {
        harness.reset();
        cx::fonts::resetAtlasState();
        TempDirTest::TearDown();
    }

    // Requests the settings and applies them; returns the number of atlas
    // builds that took.
    uint64_t Apply(const cx::fonts::Settings &s)
    {
        const uint64_t before = cx::fonts::atlasBuilds();
        cx::fonts::request(s);
        EXPECT_TRUE(cx::fonts::applyPending());
        return cx::fonts::atlasBuilds() - before;
    }
    // One frame that draws text with the interface and monospace faces, so
    // that a face left dangling by a build would be touched.
    void DrawFrame()
    {
        harness->frame([] {
            ImGui::Begin("font atlas test");
            ImGui::TextUnformatted("Corvane 123");
            if (cx::fonts::mono()) {
                cx::fonts::pushMono();
                ImGui::TextUnformatted("0xDEADBEEF");
                cx::fonts::popMono();
            }
            ImGui::End();
        });
    }

    static cx::fonts::Settings Choose(cx::fonts::Family family, float size = 13.0f)
    {
        cx::fonts::Settings s;
        s.family = family;
        s.size = size;
        return s;
    }
    static std::string DejaVu() { return fontfix::InstalledFont(cx::fonts::Role::Ui, "DejaVuSans.ttf"); }
    static std::string DejaVuMono() { return fontfix::InstalledFont(cx::fonts::Role::Mono, "DejaVuSansMono.ttf"); }
    static cx::fonts::FontFile SystemUi()
    {
        return cx::fonts::resolve(cx::fonts::Role::Ui, cx::fonts::hostOs(), cx::fonts::systemProbe());
    }
    static cx::fonts::FontFile SystemMono()
    {
        return cx::fonts::resolve(cx::fonts::Role::Mono, cx::fonts::hostOs(), cx::fonts::systemProbe());
    }

    std::unique_ptr<ImGuiHarness> harness;
};

#define REQUIRE_SYSTEM_FONTS()                                                                                        \
    do {                                                                                                              \
        if (SystemUi().path.empty() || SystemMono().path.empty())                                                    \
            GTEST_SKIP() << "no system interface or monospace font (install fonts-dejavu-core)";                     \
    } while (0)
