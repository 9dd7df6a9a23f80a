// Text the Tools windows draw is not cut, in the windowed program on a real X
// display (Xvfb with Mesa's software OpenGL), read from its screenshots as
// the Settings window's checks read theirs: the Blitter log's columns are as
// wide as their texts on a game that keeps the blitter busy, and the halt bar
// leaves the CPU debugger's title bar in view.
#include "desktop/theme.h"
#include "desktop/theme_style.h"

#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/shot_windows.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

Rgb DarkColour(ImGuiCol which)
{
    ImGuiStyle style;
    cx::theme::applyStyleColors(style, cx::theme::Scheme::Dark);
    const ImVec4 c = style.Colors[which];
    return {(uint8_t)(c.x * 255.0f + 0.5f), (uint8_t)(c.y * 255.0f + 0.5f), (uint8_t)(c.z * 255.0f + 0.5f)};
}

bool Is(const uint8_t *pixel, Rgb c, int tolerance = 2)
{
    return NearRgb(pixel, c.r, c.g, c.b, tolerance);
}

// A glyph pixel of the dark theme's text: grey and well above the dark
// background around it (frames, lines and highlights are blue or darker).
bool Glyph(const uint8_t *p, int background)
{
    const bool grey = std::abs(p[0] - p[1]) <= 4 && std::abs(p[1] - p[2]) <= 4;
    return grey && std::max({p[0], p[1], p[2]}) > background + 40;
}

// One vertical line of a colour in a window: its column and the rows it
// runs down.
struct VLine {
    uint32_t x, top, bottom;
};

// The vertical lines of that colour at least minRun rows long inside area.
std::vector<VLine> VerticalLines(const Screenshot &shot, const ShotArea &area, Rgb colour, uint32_t minRun)
{
    std::vector<VLine> lines;
    for (uint32_t x = area.x0; x < area.x1; ++x) {
        uint32_t run = 0, best = 0, bestEnd = 0;
        for (uint32_t y = area.y0; y < area.y1; ++y) {
            run = Is(shot.At(x, y), colour) ? run + 1 : 0;
            if (run > best) {
                best = run;
                bestEnd = y + 1;
            }
        }
        if (best >= minRun)
            lines.push_back({x, bestEnd - best, bestEnd});
    }
    return lines;
}

class CorvaneToolsLayout : public DisplayRunTest
{
protected:
    // A run of the program on `content` ending in a screenshot; its output.
    toolrun::Output Shoot(const std::string &name, const std::string &content, const std::vector<std::string> &extra,
                          Screenshot &shot)
    {
        std::vector<std::string> args = {"--data-dir", Path(name), content, "--screenshot", Path(name + ".png")};
        args.insert(args.end(), extra.begin(), extra.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        EXPECT_EQ(run.exitCode, 0) << run.ErrText();
        EXPECT_TRUE(ReadScreenshot(Path(name + ".png"), shot)) << name;
        return run;
    }
};

// poly_engine starts thousands of blits a second: the list is full of the
// longest texts the log writes. Every column border of the table has plain
// cell padding on its left, where a cut text would run into the border.
TEST_F(CorvaneToolsLayout, TheBlitterLogsColumnsAreAsWideAsTheirTexts)
{
    REQUIRE_HOMEBREW("poly_engine.j64");
    Screenshot shot;
    const toolrun::Output run = Shoot("blits", kHomebrew + "/poly_engine.j64",
                                      {"--show-window", "blitter", "--screenshot-emu-frames", "120"}, shot);
    if (HasFailure())
        return;
    ShotArea window{};
    ASSERT_TRUE(shotwin::Find(run, "Blitter log", shot, window)) << run.ErrText();

    // Dear ImGui's cell padding at the program's scale of 1.
    const ImGuiStyle style;
    const uint32_t padding = (uint32_t)style.CellPadding.x;
    // The inner borders run down the whole table, header and rows: longer
    // than three text lines.
    const std::vector<VLine> borders = VerticalLines(shot, window, DarkColour(ImGuiCol_TableBorderLight), 50);
    ASSERT_GE(borders.size(), 3u) << "the table's column borders in " << Path("blits.png");
    const int background = std::max({shot.At(window.x1 - 4, window.y1 - 8)[0], shot.At(window.x1 - 4, window.y1 - 8)[1],
                                     shot.At(window.x1 - 4, window.y1 - 8)[2]});
    for (const VLine &border : borders) {
        std::vector<uint32_t> cut;
        for (uint32_t y = border.top; y < border.bottom; ++y)
            for (uint32_t x = border.x - padding + 2; x < border.x; ++x)
                if (Glyph(shot.At(x, y), background)) {
                    cut.push_back(y);
                    break;
                }
        std::string rows;
        for (uint32_t y : cut)
            rows += " " + std::to_string(y);
        EXPECT_TRUE(cut.empty()) << "text runs into the column border at x=" << border.x << " in rows" << rows
                                 << " of " << Path("blits.png");
    }
}

// A halt at the cartridge's entry opens the CPU debugger; the halt bar in the
// corner of the picture stays under it, so its title bar shows whole.
TEST_F(CorvaneToolsLayout, TheHaltBarLeavesTheCpuDebuggersTitleBarInView)
{
    const std::vector<uint8_t> image = content_test::CartImage();
    WriteFile(Path("cart.j64"), std::string(image.begin(), image.end()));
    Screenshot shot;
    const toolrun::Output run = Shoot("halted", Path("cart.j64"), {"--break", "802000"}, shot);
    if (HasFailure())
        return;
    ASSERT_TRUE(run.HasErr("[debug] halt: 68000 at $802000 (breakpoint)")) << run.ErrText();
    ShotArea window{};
    ASSERT_TRUE(shotwin::Find(run, "CPU debugger", shot, window)) << run.ErrText();
    // The bar's corner: the work area's left, ten pixels in, above the window.
    ASSERT_LT(window.y0, 120u) << "the window reaches up to the bar";

    const Rgb active = DarkColour(ImGuiCol_TitleBgActive), inactive = DarkColour(ImGuiCol_TitleBg);
    // The title bar's top rows, above its text, between its rounded corners.
    std::vector<uint32_t> covered;
    for (uint32_t y = window.y0 + 1; y < window.y0 + 3; ++y)
        for (uint32_t x = window.x0 + 6; x + 6 < window.x1; ++x)
            if (!Is(shot.At(x, y), active) && !Is(shot.At(x, y), inactive))
                covered.push_back(x);
    std::string columns;
    for (size_t i = 0; i < covered.size() && i < 8; ++i)
        columns += " " + std::to_string(covered[i]);
    EXPECT_TRUE(covered.empty()) << covered.size() << " pixels of the title bar drawn over, at x" << columns
                                 << " of " << Path("halted.png");
}

}  // namespace
