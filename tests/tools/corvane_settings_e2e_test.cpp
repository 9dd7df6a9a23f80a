// The Settings window in the program's own screenshots on a real X display
// (Xvfb with Mesa's software OpenGL), with the real core and a data folder
// of its own per run (its system folder holding a synthetic boot ROM for
// the BIOS page): --show-window opens it at each tab, the filter box holds
// the text given after ":", both themes draw it, and the reset dialog it
// asks for opens once a resume offer that came first is answered.
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/tools/background_run.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"
#include "tests/tools/x_window_grab.h"

#include "desktop/theme.h"
#include "desktop/theme_style.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <signal.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneSettings : public DisplayRunTest
{
protected:
    // A windowed run without a game on its own data folder, showing the
    // window, ending with a screenshot.
    void Shoot(const std::string &name, const std::string &window, const char *theme, Screenshot &shot,
               const std::string &settings = "")
    {
        const std::string dir = DataFolder(name, settings);
        const std::string png = Path(name + ".png");
        const toolrun::Output run = toolrun::Run(
            testpaths::kCorvaneExe, {"--data-dir", dir, "--theme", theme, "--show-window", window, "--screenshot", png});
        ASSERT_EQ(run.exitCode, 0) << window << ": " << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(png, shot)) << window;
        ASSERT_GT(shot.width, 400u);
        ASSERT_GT(shot.height, 300u);
    }

    // A data folder of its own for one run, with the settings given and its
    // system folder holding a synthetic boot ROM; its path.
    std::string DataFolder(const std::string &name, const std::string &settings)
    {
        const std::string dir = Path(name);
        std::filesystem::create_directories(dir);
        WriteFile(dir + "/config.ini", "ui.home_library=0\n" + settings);
        std::filesystem::create_directories(dir + "/system");
        WriteFile(dir + "/system/jagboot.rom", std::string(131072, '\x5a'));
        return dir;
    }

    // The middle of the picture, well inside the window (which is centred
    // and larger than this in any theme).
    static ShotArea Middle(const Screenshot &shot)
    {
        return {shot.width * 3 / 10, shot.height * 3 / 10, shot.width * 7 / 10, shot.height * 7 / 10};
    }
    // Pixels of the area unlike its top-left pixel: 0 for a uniform area.
    static size_t Varied(const Screenshot &shot)
    {
        const ShotArea a = Middle(shot);
        const uint8_t *first = shot.At(a.x0, a.y0);
        size_t n = 0;
        for (uint32_t y = a.y0; y < a.y1; ++y)
            for (uint32_t x = a.x0; x < a.x1; ++x)
                n += !NearRgb(shot.At(x, y), first[0], first[1], first[2], 2);
        return n;
    }
    // Pixels of the area that differ between two shots of one size.
    static size_t Differing(const Screenshot &a, const Screenshot &b)
    {
        return DifferingPixels(a, b, Middle(a), 2);
    }
};

TEST_F(CorvaneSettings, EachTabTheFilterAndBothThemesDrawTheirOwnWindow)
{
    const char *windows[] = {"settings",           "settings-video",   "settings-audio", "settings-storage",
                             "settings-interface", "settings-discord", "settings-bios",  "settings-neuro"};
    const size_t count = sizeof(windows) / sizeof(windows[0]);
    std::vector<Screenshot> shots(count);
    for (size_t i = 0; i < count; ++i) {
        Shoot("tab" + std::to_string(i), windows[i], "dark", shots[i]);
        if (HasFatalFailure())
            return;
        EXPECT_GT(Varied(shots[i]), 500u) << windows[i];
    }
    // The tab content changes from one to the next.
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            EXPECT_GT(Differing(shots[i], shots[j]), 200u) << windows[i] << " / " << windows[j];

    // The filter box holds the text, and the option list shrinks to it.
    Screenshot filtered;
    Shoot("filtered", "settings:ntsc", "dark", filtered);
    if (HasFatalFailure())
        return;
    EXPECT_GT(Varied(filtered), 200u);
    EXPECT_GT(Differing(filtered, shots[0]), 200u);

    // The light theme draws the window too, in its own colours. The
    // sanitizer pass leaves this run out (tests/support/sanitizer_pass.h):
    // the first tab's run draws the window, CorvaneUi's runs the light theme.
    if (!sanpass::RunsRepeats())
        return;
    Screenshot light;
    Shoot("light", "settings", "light", light);
    if (HasFatalFailure())
        return;
    EXPECT_GT(Varied(light), 500u);
    EXPECT_GT(Differing(light, shots[0]), 1000u);
}

// Where the front window lies in a screenshot: the longest run of the
// active title bar's colour gives its left and right edge (the border is the
// column after the run), the border's colour down that column its height.
struct ShotWindow {
    uint32_t left = 0, right = 0, titleRow = 0, bottom = 0;
};

bool FindFrontWindow(const Screenshot &shot, const uint8_t title[3], ShotWindow &w)
{
    uint32_t best = 0;
    for (uint32_t y = 0; y < shot.height; ++y) {
        uint32_t run = 0;
        for (uint32_t x = 0; x < shot.width; ++x) {
            run = NearRgb(shot.At(x, y), title[0], title[1], title[2], 2) ? run + 1 : 0;
            if (run > best) {
                best = run;
                w.right = x + 1;
                w.left = x + 1 - run;
                w.titleRow = y;
            }
        }
    }
    if (best < 100 || w.right >= shot.width)
        return false;
    // Past the title bar (its colour ends), down to where the border ends.
    uint32_t y = w.titleRow;
    while (y < shot.height && NearRgb(shot.At(w.left + 2, y), title[0], title[1], title[2], 24))
        y++;
    const uint8_t *border = shot.At(w.right, std::min(y + 4, shot.height - 1));
    w.bottom = y + 4;
    while (w.bottom + 1 < shot.height && NearRgb(shot.At(w.right, w.bottom + 1), border[0], border[1], border[2], 3))
        w.bottom++;
    return w.bottom > y + 40;
}

// The dark theme's colour of an active title bar, as 8-bit RGB.
std::array<uint8_t, 3> DarkActiveTitle()
{
    ImGuiStyle style;
    cx::theme::applyStyleColors(style, cx::theme::Scheme::Dark);
    const ImVec4 t = style.Colors[ImGuiCol_TitleBgActive];
    return {(uint8_t)(t.x * 255.0f + 0.5f), (uint8_t)(t.y * 255.0f + 0.5f), (uint8_t)(t.z * 255.0f + 0.5f)};
}

// Grey and brighter than the background by more than the margin.
bool GreyOver(const uint8_t *p, int base, int margin)
{
    const bool grey = std::abs(p[0] - p[1]) <= 4 && std::abs(p[1] - p[2]) <= 4;
    return grey && std::max({p[0], p[1], p[2]}) > base + margin;
}

// Text cut off at the window's right edge: Dear ImGui clips it half a
// padding inside the border (inside the scrollbar of a window that scrolls),
// where text that wraps or fits never comes. The strip between is plain
// background but for coloured frames and lines; grey pixels brighter than
// the background there are glyphs of cut text (the dark theme's text
// colours are grey, its frames and lines blue).
std::vector<uint32_t> RowsWithCutText(const Screenshot &shot, const ShotWindow &w, uint32_t padding,
                                      uint32_t scrollbar)
{
    std::vector<uint32_t> rows;
    const uint8_t *background = shot.At(w.left + 3, w.titleRow + 40);
    const int base = std::max({background[0], background[1], background[2]});
    // A scrollbar's grab: a grey run down the middle of its column.
    uint32_t grab = 0, longest = 0;
    for (uint32_t y = w.titleRow + 20; y < w.bottom; ++y) {
        grab = GreyOver(shot.At(w.right - scrollbar / 2, y), base, 15) ? grab + 1 : 0;
        longest = std::max(longest, grab);
    }
    const uint32_t right = longest >= 20 ? w.right - scrollbar : w.right;
    for (uint32_t y = w.titleRow + padding + 8; y + padding < w.bottom; ++y)
        for (uint32_t x = right - padding + 1; x + 1 < right; ++x) {
            if (GreyOver(shot.At(x, y), base, 40)) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

// The Settings window's bindings tab and the Reset all settings dialog, at
// the default window size and at 1280 x 800, and the Core options (with its
// link options open), BIOS and Interface pages at the default size: every
// line wraps or fits, none is cut at the window's right edge. The sanitizer
// pass draws each at the default size only: the other size takes the same paths.
TEST_F(CorvaneSettings, NoTextIsCutAtTheRightEdge)
{
    ImGuiStyle style;
    cx::theme::applyStyleColors(style, cx::theme::Scheme::Dark);
    const std::array<uint8_t, 3> title = DarkActiveTitle();
    const struct {
        const char *window;
        int width, height;
    } cases[] = {
        {"settings-input-bindings", 960, 760},
        {"settings-reset", 960, 760},
        {"settings", 960, 760},
        {"settings:link", 960, 760},
        {"settings-bios", 960, 760},
        {"settings-interface", 960, 760},
        {"settings-input-bindings", 1280, 800},
        {"settings-reset", 1280, 800},
    };
    int n = 0;
    for (const auto &c : cases) {
        if (c.width != 960 && !sanpass::RunsRepeats())
            continue;
        const std::string what = std::string(c.window) + " at " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height);
        SCOPED_TRACE(what);
        const std::string name = "cut" + std::to_string(n++);
        Screenshot shot;
        Shoot(name, c.window, "dark", shot,
              "window.w=" + std::to_string(c.width) + "\nwindow.h=" + std::to_string(c.height) + "\n");
        if (HasFatalFailure())
            return;
        // The first window size is fitted to the display's usable area with
        // room for a frame, so a window as wide as the virtual screen comes
        // out a little narrower.
        ASSERT_LE(shot.width, (uint32_t)c.width);
        ASSERT_GE(shot.width, (uint32_t)c.width * 9 / 10);
        ShotWindow w;
        ASSERT_TRUE(FindFrontWindow(shot, title.data(), w))
            << "no window with an active title bar in " << Path(name + ".png");
        const std::vector<uint32_t> cut =
            RowsWithCutText(shot, w, (uint32_t)style.WindowPadding.x, (uint32_t)style.ScrollbarSize);
        std::string list;
        for (uint32_t y : cut)
            list += " " + std::to_string(y);
        EXPECT_TRUE(cut.empty()) << "text cut at x=" << w.right << " of the window " << w.left << ".." << w.right
                                 << " in rows" << list << " of " << Path(name + ".png");
    }
}

// The bottom row of the front window's last line of buttons and the runs of
// that row unlike the window's background: the buttons from left to right,
// as [first, last] columns. Empty when none is found.
std::vector<std::pair<uint32_t, uint32_t>> BottomButtons(const Screenshot &shot, const ShotWindow &w, uint32_t &row)
{
    const uint8_t *background = shot.At((w.left + w.right) / 2, w.bottom - 3);
    const auto unlike = [&](uint32_t x, uint32_t y) {
        return !NearRgb(shot.At(x, y), background[0], background[1], background[2], 12);
    };
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (row = w.bottom - 3; row > w.titleRow + 20; --row) {
        for (uint32_t x = w.left + 4; x + 4 < w.right; ++x) {
            if (!unlike(x, row))
                continue;
            if (!runs.empty() && runs.back().second + 1 == x)
                runs.back().second = x;
            else
                runs.push_back({x, x});
        }
        if (!runs.empty())
            break;
    }
    return runs;
}

// --show-window settings-reset with a game whose automatic state is offered
// for resume, in a real window on a display of its own: the offer shows
// first, and once the player answers it ("Start fresh", clicked with the
// pointer through xdotool) the reset dialog opens, as it does without a game.
TEST_F(CorvaneSettings, TheResetDialogOpensOnceTheResumeOfferIsAnswered)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string xdotool = toolrun::FindOnPath("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/deps.sh installs it)";
    const auto xdo = [&](const std::vector<std::string> &args) { return toolrun::Run(xdotool, args); };
    const std::array<uint8_t, 3> title = DarkActiveTitle();
    const std::string size = "window.w=960\nwindow.h=760\n";

    // The reset dialog as the program draws it without a game.
    Screenshot reference;
    Shoot("reference", "settings-reset", "dark", reference, size);
    if (HasFatalFailure())
        return;
    ShotWindow dialog;
    ASSERT_TRUE(FindFrontWindow(reference, title.data(), dialog)) << "no dialog in " << Path("reference.png");

    // The game, with an automatic state recorded for it.
    const std::string data = DataFolder("offer", size);
    const std::string game = Path("jag_ball.j64");
    std::filesystem::copy_file(kHomebrew + "/jag_ball.j64", game);
    const std::string bytes = ReadFile(game);
    char record[64];
    snprintf(record, sizeof record, "CXSTATEID1\ncrc=%08X\nsize=%zu\nips=\nname=",
             (unsigned)crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), (uInt)bytes.size()), bytes.size());
    std::filesystem::create_directories(data + "/states");
    WriteFile(data + "/states/jag_ball.auto.state", std::string(4096, 'S'));
    WriteFile(data + "/states/jag_ball.auto.state.id", record + game + "\nend\n");

    toolrun::Background run(testpaths::kCorvaneExe,
                            {"--data-dir", data, "--theme", "dark", "--show-window", "settings-reset", game},
                            Path("out.txt"), Path("err.txt"));
    ASSERT_TRUE(run.waitForErr("[startup] ready (", 1)) << ReadFile(Path("err.txt"));
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window.empty() && std::chrono::steady_clock::now() < deadline) {
        const toolrun::Output found = xdo({"search", "--all", "--onlyvisible", "--pid", std::to_string(run.pid)});
        if (found.exitCode == 0 && !found.lines.empty())
            window = found.lines.front();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "the window never showed\n" << ReadFile(Path("err.txt"));
    // The pointer off the window, so that no button is drawn hovered.
    ASSERT_EQ(xdo({"mousemove", "1270", "1010"}).exitCode, 0);

    // The window's picture until the front window is what `wanted` asks.
    Screenshot shot;
    ShotWindow front;
    const auto waitFor = [&](const std::function<bool()> &wanted) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (xgrab::Grab(window, shot) && FindFrontWindow(shot, title.data(), front) && wanted())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // The dialog's size (its place follows the work area, which a game's
    // window lays out a little differently).
    const auto isDialog = [&] {
        const int width = (int)(front.right - front.left), height = (int)(front.bottom - front.titleRow);
        return std::abs(width - (int)(dialog.right - dialog.left)) <= 2 &&
               std::abs(height - (int)(dialog.bottom - dialog.titleRow)) <= 2;
    };

    // The offer first: a window narrower than the dialog, with its two
    // buttons at the bottom, "Start fresh" the second.
    uint32_t row = 0;
    std::vector<std::pair<uint32_t, uint32_t>> buttons;
    ASSERT_TRUE(waitFor([&] {
        if (front.right - front.left >= dialog.right - dialog.left)
            return false;
        buttons = BottomButtons(shot, front, row);
        return buttons.size() == 2;
    })) << "the resume offer never showed\n" << ReadFile(Path("err.txt"));
    const uint32_t x = (buttons[1].first + buttons[1].second) / 2, y = row - 5;
    ASSERT_EQ(xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(xdo({"click", "1"}).exitCode, 0);

    EXPECT_TRUE(waitFor(isDialog)) << "the reset dialog never opened; the front window is " << front.left << ".."
                                   << front.right << " x " << front.titleRow << ".." << front.bottom
                                   << ", the dialog " << dialog.left << ".." << dialog.right << " x "
                                   << dialog.titleRow << ".." << dialog.bottom;
    EXPECT_EQ(run.signalAndWaitFor(SIGTERM, 60), 0) << ReadFile(Path("err.txt"));
}

}  // namespace
