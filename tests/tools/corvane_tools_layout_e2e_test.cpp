// Text the Tools windows draw is not cut, in the windowed program on a real X
// display (Xvfb with Mesa's software OpenGL), read from its screenshots as
// the Settings window's checks read theirs: the Blitter log's columns are as
// wide as their texts on a game that keeps the blitter busy, and the halt
// bar's lines show whole with every tool window open.
#include "desktop/theme.h"
#include "desktop/theme_style.h"

#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/shot_windows.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <filesystem>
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

// A halt at the cartridge's entry with every tool window open, at 1280 x 800
// and at 960 x 760: the halt bar's three lines show whole. Its pixels are
// those of the same halt with only the CPU debugger open (which the halt
// opens), no window reaches into it, and the CPU debugger's title bar shows
// whole below it.
TEST_F(CorvaneToolsLayout, TheHaltBarsLinesShowWholeOverEveryToolWindow)
{
    const std::vector<uint8_t> image = content_test::CartImage();
    WriteFile(Path("cart.j64"), std::string(image.begin(), image.end()));
    const Rgb active = DarkColour(ImGuiCol_TitleBgActive), inactive = DarkColour(ImGuiCol_TitleBg);
    const struct {
        int width, height;
    } sizes[] = {{1280, 800}, {960, 760}};
    for (const auto &size : sizes) {
        // The sanitizer pass draws the default size only: the other takes
        // the same paths.
        if (size.width != 960 && !sanpass::RunsRepeats())
            continue;
        const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(tag);
        Screenshot alone, tools;
        toolrun::Output runs[2];
        Screenshot *shots[2] = {&alone, &tools};
        for (int r = 0; r < 2; ++r) {
            const std::string name = (r ? "tools-" : "alone-") + tag;
            std::filesystem::create_directories(Path(name));
            WriteFile(Path(name) + "/config.ini", "window.w=" + std::to_string(size.width) +
                                                      "\nwindow.h=" + std::to_string(size.height) + "\n");
            std::vector<std::string> extra = {"--break", "802000"};
            if (r) {
                extra.push_back("--show-window");
                extra.push_back("tools");
            }
            runs[r] = Shoot(name, Path("cart.j64"), extra, *shots[r]);
            if (HasFailure())
                return;
            ASSERT_TRUE(runs[r].HasErr("[debug] halt: 68000 at $802000 (breakpoint)")) << runs[r].ErrText();
        }
        ASSERT_EQ(alone.width, tools.width);
        ASSERT_EQ(alone.height, tools.height);

        ShotArea bar{}, barAlone{};
        ASSERT_TRUE(shotwin::Find(runs[1], "##debug_halt_bar", tools, bar)) << runs[1].ErrText();
        ASSERT_TRUE(shotwin::Find(runs[0], "##debug_halt_bar", alone, barAlone)) << runs[0].ErrText();
        ASSERT_EQ(bar.x0, barAlone.x0);
        ASSERT_EQ(bar.y0, barAlone.y0);
        ASSERT_EQ(bar.x1, barAlone.x1);
        ASSERT_EQ(bar.y1, barAlone.y1);
        const ImGuiStyle style;
        EXPECT_GE(bar.y1 - bar.y0, (uint32_t)(3 * 13 + 2 * style.WindowPadding.y)) << "three lines tall";

        // No window's rectangle reaches into the bar.
        size_t windows = 0;
        for (const std::string &line : runs[1].ErrStarting("[screenshot] window \"")) {
            const size_t open = line.find('"'), close = line.find('"', open + 1);
            const std::string title = line.substr(open + 1, close - open - 1);
            if (title == "##debug_halt_bar")
                continue;
            ShotArea w{};
            ASSERT_TRUE(shotwin::Find(runs[1], title, tools, w)) << line;
            ++windows;
            const bool overlaps = w.x0 < bar.x1 && bar.x0 < w.x1 && w.y0 < bar.y1 && bar.y0 < w.y1;
            EXPECT_FALSE(overlaps) << title << " covers part of the halt bar: " << line;
        }
        EXPECT_GE(windows, 9u) << "the nine tool windows\n" << runs[1].ErrText();

        // The bar's pixels, lines and buttons, as with nothing else open.
        EXPECT_EQ(DifferingPixels(alone, tools, bar, 2), 0u)
            << "the halt bar differs in " << Path("tools-" + tag + ".png") << " from " << Path("alone-" + tag + ".png");

        // The CPU debugger's title bar shows whole, its top rows between the
        // rounded corners in a title colour.
        ShotArea cpu{};
        ASSERT_TRUE(shotwin::Find(runs[0], "CPU debugger", alone, cpu)) << runs[0].ErrText();
        EXPECT_GE(cpu.y0, bar.y1) << "below the bar";
        std::vector<uint32_t> covered;
        for (uint32_t y = cpu.y0 + 1; y < cpu.y0 + 3; ++y)
            for (uint32_t x = cpu.x0 + 6; x + 6 < cpu.x1; ++x)
                if (!Is(alone.At(x, y), active) && !Is(alone.At(x, y), inactive))
                    covered.push_back(x);
        EXPECT_TRUE(covered.empty()) << covered.size() << " pixels of the CPU debugger's title bar drawn over in "
                                     << Path("alone-" + tag + ".png");
    }
}

// A halt in a window of 560 x 420, at the interface scales 1 and 2: the
// halt bar keeps inside the window with a margin, its lines wrapping at its
// width (at scale 2 the hint takes two lines), so no line runs into the
// bar's right padding where the window's edge would cut it; the CPU
// debugger opens below it.
TEST_F(CorvaneToolsLayout, TheHaltBarsLinesShowWholeInANarrowWindow)
{
    const std::vector<uint8_t> image = content_test::CartImage();
    WriteFile(Path("cart.j64"), std::string(image.begin(), image.end()));
    for (const int scale : {1, 2}) {
        // The sanitizer pass draws one scale: the other takes the same paths.
        if (scale == 1 && !sanpass::RunsRepeats())
            continue;
        SCOPED_TRACE("scale " + std::to_string(scale));
        const std::string name = "narrow-" + std::to_string(scale);
        std::filesystem::create_directories(Path(name));
        WriteFile(Path(name) + "/config.ini", "window.w=560\nwindow.h=420\n");
        Screenshot shot;
        const toolrun::Output run =
            Shoot(name, Path("cart.j64"), {"--break", "802000", "--ui-scale", std::to_string(scale)}, shot);
        if (HasFailure())
            return;
        ASSERT_TRUE(run.HasErr("[debug] halt: 68000 at $802000 (breakpoint)")) << run.ErrText();
        ASSERT_EQ(shot.width, 560u);
        ASSERT_EQ(shot.height, 420u);

        // Where the program says the bar is, unclipped by the picture.
        const std::string prefix = "[screenshot] window \"##debug_halt_bar\" at ";
        const std::vector<std::string> lines = run.ErrStarting(prefix);
        ASSERT_EQ(lines.size(), 1u) << run.ErrText();
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(sscanf(lines[0].c_str() + prefix.size(), "%d,%d size %dx%d", &x, &y, &w, &h), 4) << lines[0];
        EXPECT_EQ(x, 10);
        EXPECT_LE(x + w, 560 - 10) << "the bar keeps the window's right margin: " << lines[0];
        EXPECT_LE(y + h, 420) << lines[0];
        // The default theme's metrics at this scale.
        ImGuiStyle style;
        cx::theme::applyStyleMetrics(style, 4.0f, 1.0f, (float)scale);
        EXPECT_GE(h, 3 * 13 * scale + (int)(2 * style.WindowPadding.y)) << "three lines or more";

        // The right padding holds no text: each row, between the rounded
        // corners, is the colour it has beside the border there.
        ShotArea bar{};
        ASSERT_TRUE(shotwin::Find(run, "##debug_halt_bar", shot, bar));
        const uint32_t padding = (uint32_t)style.WindowPadding.x;
        const uint32_t corner = (uint32_t)style.WindowRounding + 2;
        std::vector<uint32_t> cut;
        for (uint32_t row = bar.y0 + corner; row + corner < bar.y1; ++row) {
            const uint8_t *plain = shot.At(bar.x1 - 3, row);
            for (uint32_t col = bar.x1 - padding + 1; col < bar.x1 - 3; ++col)
                if (!NearRgb(shot.At(col, row), plain[0], plain[1], plain[2], 24)) {
                    cut.push_back(row);
                    break;
                }
        }
        EXPECT_TRUE(cut.empty()) << cut.size() << " rows of text run into the bar's right padding in "
                                 << Path(name + ".png");

        ShotArea cpu{};
        ASSERT_TRUE(shotwin::Find(run, "CPU debugger", shot, cpu)) << run.ErrText();
        EXPECT_GE(cpu.y0, bar.y1) << "the CPU debugger opens below the bar";
    }
}

}  // namespace
