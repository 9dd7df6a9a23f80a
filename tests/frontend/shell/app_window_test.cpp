// The windowed application with the scripted test core on a real X display
// (Xvfb with Mesa's software OpenGL): the window and its renderer, the
// start-up screens, the interactive loop with the game picture, and the
// command-line choices that shape the window and the interface. Each run
// ends with the program's own --screenshot, whose file is read back.
#include "desktop/theme.h"
#include "shell/app.h"

#include "common/png.h"
#include "host/instance.h"
#include "host/start_report.h"
#include "shell/window_setup.h"
#include "video/gl_context.h"
#include "tests/frontend/shell/windowed_app_fixture.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <imgui.h>

#include <stdlib.h>
#include <sys/socket.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct WindowRun {
    int code = -1;
    std::vector<std::string> errLines;

    bool Has(const std::string &line) const
    {
        for (const std::string &l : errLines)
            if (l == line)
                return true;
        return false;
    }
    // The lines that begin with the prefix.
    std::vector<std::string> Starting(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &l : errLines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    std::string All() const
    {
        std::string text;
        for (const std::string &l : errLines)
            text += l + "\n";
        return text;
    }
};

class AppWindow : public WindowedAppTest
{
protected:
    // A windowed run on the test's data directory that ends with a
    // screenshot after the given turns.
    cx::CliArgs Windowed(uint32_t shotFrame = 3)
    {
        cx::CliArgs args;
        args.dataDir = Path("data");
        args.screenshot = Path("shot.png");
        args.screenshotFrame = shotFrame;
        return args;
    }

    void Settings(const std::string &text)
    {
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data") + "/config.ini", text);
    }

    std::string Game(const std::string &name = "game.j64")
    {
        WriteFile(Path(name), "scripted content");
        return Path(name);
    }

    static WindowRun Run(cx::App &app, const cx::CliArgs &args)
    {
        WindowRun result;
        testing::internal::CaptureStderr();
        result.code = app.run(args);
        std::istringstream in(testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(in, line);)
            result.errLines.push_back(line);
        return result;
    }

    // Decodes the screenshot; false when it is missing or unreadable.
    bool ReadShot(Screenshot &shot) const { return ReadScreenshot(Path("shot.png"), shot); }

    // The size in the PNG header, for pictures larger than the decoder
    // takes.
    bool ShotSize(uint32_t &width, uint32_t &height) const
    {
        std::vector<uint8_t> bytes;
        if (!cx::readFile(Path("shot.png"), bytes) || bytes.size() < 24)
            return false;
        auto be32 = [&](size_t at) {
            return (uint32_t)bytes[at] << 24 | (uint32_t)bytes[at + 1] << 16 | (uint32_t)bytes[at + 2] << 8 |
                   bytes[at + 3];
        };
        width = be32(16);
        height = be32(20);
        return true;
    }
};

// The scripted core's pixel at (x, y) of frame f is f in red, x in green and
// y in blue (low bytes). At 960 x 760 the 320 x 224 picture at a reported 4:3
// fills 960 x 720 from row top, centred in the work area below the menu bar;
// sampling is nearest, so the window pixel whose centre falls into a source
// pixel shows that pixel.
void ExpectScriptedPicture(const Screenshot &shot, uint32_t top)
{
    ASSERT_EQ(shot.width, 960u);
    ASSERT_EQ(shot.height, 760u);
    const uint32_t height = 720;
    int checked = 0;
    // The lower right part: the notices are written at the top left.
    for (uint32_t sy = 300; sy < top + height; sy += 37)
        for (uint32_t sx = 400; sx < 960; sx += 41) {
            const double u = (sx + 0.5) / 960.0 * 320.0;
            const double v = (sy - top + 0.5) / height * 224.0;
            // Only pixels well inside a source pixel: edges may round
            // either way.
            if (u - (int)u < 0.1 || u - (int)u > 0.9 || v - (int)v < 0.1 || v - (int)v > 0.9)
                continue;
            const uint8_t *p = shot.At(sx, sy);
            EXPECT_EQ(p[1], (uint8_t)((int)u & 0xFF)) << "green at " << sx << "," << sy;
            EXPECT_EQ(p[2], (uint8_t)((int)v & 0xFF)) << "blue at " << sx << "," << sy;
            ++checked;
        }
    EXPECT_GT(checked, 40);
    // Between the menu bar and the picture, and below it: the black backdrop.
    for (uint32_t y : {top - 1, top + height, 759u})
        for (uint32_t x : {0u, 480u, 959u})
            EXPECT_TRUE(NearRgb(shot.At(x, y), 0, 0, 0, 1)) << x << "," << y << " " << RgbText(shot.At(x, y));
    // The first and last picture rows.
    EXPECT_EQ(shot.At(700, top)[2], 0u);
    EXPECT_EQ(shot.At(700, top + height - 1)[2], 223u);
}

TEST_F(AppWindow, ScriptedGameIsShownAtFourByThreeThreadedAndInline)
{
    for (int32_t thread : {1, 0}) {
        SCOPED_TRACE(thread ? "emulation thread" : "inline");
        scripted::reset();
        // The picture is drawn at the aspect the core reports.
        scripted::script().aspect = 4.0f / 3.0f;
        resetHost();
        std::filesystem::remove(Path("shot.png"));
        cx::App app;
        cx::CliArgs args = Windowed(1);
        args.content = {Game()};
        args.screenshotEmuFrames = 30;
        args.emuThread = thread;
        const WindowRun run = Run(app, args);
        EXPECT_EQ(run.code, 0) << run.All();
        EXPECT_EQ(run.Starting("[startup] Checking graphics (").size(), 1u) << run.All();
        EXPECT_TRUE(run.Has("[startup] renderer qualified: interface draw and swap passed")) << run.All();
        EXPECT_EQ(run.Starting("[startup] Loading game (").size(), 1u) << run.All();
        EXPECT_EQ(run.Starting("[startup] ready (").size(), 1u) << run.All();
        EXPECT_TRUE(run.Starting("[shot]").empty()) << run.All();
        EXPECT_EQ(scripted::record().loadCalls, 1);
        EXPECT_GE(scripted::record().runCalls, 30);
        EXPECT_TRUE(app.graphicsFailure.empty());
        // The rectangle the interface kept of the picture it drew: centred
        // in the 40 rows the menu bar leaves, whole rows at this font size.
        EXPECT_FLOAT_EQ(app.pictureRect.x, 0.0f);
        EXPECT_GT(app.pictureRect.y, 20.0f);
        EXPECT_LT(app.pictureRect.y, 40.0f);
        EXPECT_FLOAT_EQ(app.pictureRect.y, std::floor(app.pictureRect.y));
        EXPECT_FLOAT_EQ(app.pictureRect.w, 960.0f);
        EXPECT_FLOAT_EQ(app.pictureRect.h, 720.0f);
        Screenshot shot;
        ASSERT_TRUE(ReadShot(shot));
        ExpectScriptedPicture(shot, (uint32_t)app.pictureRect.y);
    }
}

TEST_F(AppWindow, WithoutContentTheStartupScreensLeadToTheInterface)
{
    cx::App app;
    const WindowRun run = Run(app, Windowed());
    EXPECT_EQ(run.code, 0) << run.All();
    const std::vector<std::string> order = {"[startup] Checking graphics (", "[startup] Preparing audio and controls (",
                                            "[startup] Opening library (", "[startup] ready ("};
    size_t at = 0;
    for (const std::string &prefix : order) {
        while (at < run.errLines.size() && run.errLines[at].rfind(prefix, 0) != 0)
            ++at;
        EXPECT_LT(at, run.errLines.size()) << prefix << " missing or out of order\n" << run.All();
    }
    EXPECT_EQ(scripted::record().loadCalls, 0);
    Screenshot shot;
    ASSERT_TRUE(ReadShot(shot));
    // No picture: below the menu bar the window is the palette's background
    // (the library home draws nothing of its own yet).
    const cx::theme::Color bg = cx::theme::pal().background;
    for (uint32_t y : {380u, 759u})
        for (uint32_t x : {0u, 480u, 959u})
            EXPECT_TRUE(NearRgb(shot.At(x, y), cx::theme::redOf(bg), cx::theme::greenOf(bg), cx::theme::blueOf(bg), 1))
                << x << "," << y << " " << RgbText(shot.At(x, y));
}

TEST_F(AppWindow, AThemeChangeAfterTheAppIsGoneLeavesOtherContextsAlone)
{
    {
        cx::App app;
        const WindowRun run = Run(app, Windowed());
        ASSERT_EQ(run.code, 0) << run.All();
    }
    // A context of its own, as the drawing tests make: the theme's listener
    // must neither reach the App that is gone nor restyle this context.
    ImGuiContext *context = ImGui::CreateContext();
    ImGui::GetStyle().WindowRounding = 17.0f;
    cx::theme::setMode(cx::theme::Light);
    cx::theme::setMode(cx::theme::Dark);
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, 17.0f);
    ImGui::DestroyContext(context);
    cx::theme::setMode(cx::theme::System);
}

TEST_F(AppWindow, TheLibraryRunsWithTheWindowAndIsPumpedEachFrame)
{
    Settings("library.dir.0=" + Path("games") + "/\n");
    cx::App app;
    const WindowRun run = Run(app, Windowed(5));
    EXPECT_EQ(run.code, 0) << run.All();
    // Started with the video output's texture functions installed, pumped
    // by the interface's frames, stopped when the loop ended.
    EXPECT_TRUE(app.library.uploadTexture);
    EXPECT_TRUE(app.library.freeTexture);
    EXPECT_EQ(app.library.folders, std::vector<std::string>{Path("games") + "/"});
    EXPECT_TRUE(std::filesystem::is_directory(Path("data") + "/library/db"));
    EXPECT_GT(app.library.nextUserCheck, 0.0) << "no frame pumped the library";
    EXPECT_FALSE(app.library.started);
    EXPECT_TRUE(app.library.stopping.load());
}

TEST_F(AppWindow, ShowWindowStartupDrawsTheStartupScreenEveryTurn)
{
    cx::App app;
    cx::CliArgs args = Windowed(5);
    args.showWindow = "startup";
    const WindowRun run = Run(app, args);
    EXPECT_EQ(run.code, 0) << run.All();
    EXPECT_TRUE(app.startupScreenOnly);
    Screenshot shot;
    ASSERT_TRUE(ReadShot(shot));
    // The background between two scanlines (every 4 rows at this height).
    for (uint32_t x : {1u, 300u, 958u})
        EXPECT_TRUE(NearRgb(shot.At(x, 2), 7, 9, 13, 0)) << x << " " << RgbText(shot.At(x, 2));
    EXPECT_TRUE(NearRgb(shot.At(1, 758), 7, 9, 13, 0)) << RgbText(shot.At(1, 758));
    // Inside the middle bar, just above the centre (480, 334): its colour
    // pulses between (190, 35, 54) and (245, 60, 54).
    const uint8_t *bar = shot.At(482, 318);
    EXPECT_GE(bar[0], 190);
    EXPECT_LE(bar[0], 245);
    EXPECT_GE(bar[1], 35);
    EXPECT_LE(bar[1], 60);
    EXPECT_EQ(bar[2], 54);
    // The progress track at y + 119 = 453, left of the highlight's range
    // ends: its own colour or the highlight's.
    const uint8_t *track = shot.At(381, 453);
    EXPECT_TRUE(NearRgb(track, 40, 44, 54, 2) || NearRgb(track, 232, 55, 75, 2)) << RgbText(track);
}

TEST_F(AppWindow, SmallSavedWindowGivesThreeTwentyByTwoForty)
{
    Settings("window.w=100\nwindow.h=100\n");
    cx::App app;
    const WindowRun run = Run(app, Windowed());
    EXPECT_EQ(run.code, 0) << run.All();
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(ShotSize(width, height));
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    EXPECT_EQ(app.config.getInt("window.w", 0), 320);
    EXPECT_EQ(app.config.getInt("window.h", 0), 240);
}

TEST_F(AppWindow, ForcedPixelDensityMultipliesTheWindowAndIsNotSavedIntoItsSize)
{
    Settings("window.w=400\nwindow.h=300\n");
    cx::App app;
    cx::CliArgs args = Windowed(8);
    args.pixelDensity = 9; // acts as 4
    args.verbose = true;
    const WindowRun run = Run(app, args);
    EXPECT_EQ(run.code, 0) << run.All();
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(ShotSize(width, height));
    EXPECT_EQ(width, 1600u);
    EXPECT_EQ(height, 1200u);
    const std::vector<std::string> ui = run.Starting("[ui] pixel density ");
    ASSERT_EQ(ui.size(), 1u) << run.All();
    EXPECT_NE(ui[0].find("io framebuffer scale 4.00, main viewport framebuffer scale 4.00,"), std::string::npos)
        << ui[0];
    EXPECT_NE(ui[0].find("viewports off"), std::string::npos) << ui[0];
    // The size the settings asked for is kept, not four times it.
    EXPECT_EQ(app.config.getInt("window.w", 0), 400);
    EXPECT_EQ(app.config.getInt("window.h", 0), 300);
}

TEST_F(AppWindow, InterfaceScaleInTheDensityLine)
{
    const struct {
        std::string settings;
        float cliScale;
        std::string want;
    } cases[] = {
        {"ui.scale=10\n", 0.0f, "UI scale 4.00 (FontScaleDpi 4.00)"},
        {"ui.scale=0.2\n", 0.0f, "UI scale 0.50 (FontScaleDpi 0.50)"},
        {"", 0.3f, "UI scale 1.00 (FontScaleDpi 1.00)"},
        {"ui.scale=3\n", 1.5f, "UI scale 1.50 (FontScaleDpi 1.50)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        Settings(c.settings);
        cx::App app;
        cx::CliArgs args = Windowed(6);
        args.verbose = true;
        args.uiScale = c.cliScale;
        const WindowRun run = Run(app, args);
        EXPECT_EQ(run.code, 0) << run.All();
        const std::vector<std::string> ui = run.Starting("[ui] pixel density 1.00, SDL display scale 1.00, ");
        ASSERT_EQ(ui.size(), 1u) << run.All();
        EXPECT_NE(ui[0].find(c.want), std::string::npos) << ui[0];
        EXPECT_FLOAT_EQ(app.uiScale, std::stof(c.want.substr(9)));
    }
}

TEST_F(AppWindow, OnlyTheFirstContentFileOpens)
{
    const std::string first = Game("first.j64");
    const std::string second = Game("second.j64");
    cx::App app;
    cx::CliArgs args = Windowed();
    args.content = {first, second};
    const WindowRun run = Run(app, args);
    EXPECT_EQ(run.code, 0) << run.All();
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_EQ(scripted::record().lastPath, cx::absolutePath(first));
}

TEST_F(AppWindow, AnIpsPatchFirstOpensThePatchWindow)
{
    WriteFile(Path("PATCH.IPS"), "PATCH");
    cx::App app;
    cx::CliArgs args = Windowed();
    args.content = {Path("PATCH.IPS"), Game()};
    const WindowRun run = Run(app, args);
    EXPECT_EQ(run.code, 0) << run.All();
    EXPECT_EQ(app.ipsPatchPath, Path("PATCH.IPS"));
    EXPECT_TRUE(app.ipsCartridge.basePath.empty()) << "no base named";
    EXPECT_EQ(scripted::record().loadCalls, 0);
}

// A second copy is told where its saves go: its own folder, or, when that
// cannot be made (a file stands in its place), its rescued saves folder,
// with the reason.
TEST_F(AppWindow, SecondInstanceIsToldWhereItsSavesGo)
{
    const struct {
        const char *name;
        bool blocked;
        std::string prefix;
        double duration;
        int kind;
    } cases[] = {
        {"its own folder", false,
         "Instance 2: game saves go to saves/instance-2/, and settings changes are not kept (except window size and "
         "controllers)",
         7.0, 1},
        {"its folder cannot be made", true, "Instance 2: saves/instance-2/ cannot be made (", 10.0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("data"));
        std::filesystem::create_directories(Path("data/saves"));
        if (c.blocked)
            WriteFile(Path("data/saves/instance-2"), "in the way");
        cx::InstanceLock first;
        ASSERT_EQ(first.acquire(Path("data") + "/"), 1);
        cx::App app;
        // The start-up screen in place of the interface, which would drop
        // notices that expired during a slow run.
        cx::CliArgs args = Windowed();
        args.showWindow = "startup";
        const WindowRun run = Run(app, args);
        EXPECT_EQ(run.code, 0) << run.All();
        EXPECT_EQ(app.paths.instance, 2);
        EXPECT_EQ(cx::g_imguiIni, Path("data") + "/imgui-2.ini");
        const std::string savesIn = c.blocked ? "/rescued-saves/instance-2/)" : "/saves/instance-2/)";
        EXPECT_TRUE(run.Has("[app] instance 2 (saves in " + Path("data") + savesIn)) << run.All();
        int found = 0;
        for (const cx::App::Notice &notice : app.notices)
            if (notice.text.rfind(c.prefix, 0) == 0) {
                ++found;
                EXPECT_DOUBLE_EQ(notice.duration, c.duration);
                EXPECT_EQ(notice.kind, c.kind);
                if (c.blocked) {
                    EXPECT_EQ(notice.text.substr(c.prefix.size()),
                              app.instanceSavesFailure +
                                  "), so game saves go to rescued-saves/instance-2/, and settings changes are not "
                                  "kept (except window size and controllers)");
                    EXPECT_NE(app.instanceSavesFailure.find("File exists"), std::string::npos);
                }
            }
        EXPECT_EQ(found, 1);
        if (c.blocked) {
            EXPECT_EQ(ReadFile(Path("data/saves/instance-2")), "in the way") << "left as it was";
            EXPECT_TRUE(std::filesystem::is_directory(Path("data/rescued-saves/instance-2")));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(Path("data/saves/instance-2")));
        }
    }
}

// A copy started for a new window closes its start-up channel without a
// word once its window is up: the copy that started it hears no failure.
TEST_F(AppWindow, AWindowThatCameUpClosesItsStartChannelWithoutAWord)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    setenv("CX_START_REPORT_FD", std::to_string(pair[1]).c_str(), 1);
    cx::takeStartChannel();
    ASSERT_TRUE(cx::startChannelOpen());
    cx::App app;
    const WindowRun run = Run(app, Windowed());
    EXPECT_EQ(run.code, 0) << run.All();
    EXPECT_FALSE(cx::startChannelOpen());
    cx::closeStartChannel();
    EXPECT_EQ(cx::readStartChannel(pair[0]), "");
}

TEST_F(AppWindow, UnlockedDataFolderIsANotice)
{
    // Folders in place of every lock file: no lock can be made at all.
    for (int n = 1; n <= 16; ++n)
        std::filesystem::create_directories(Path("data") + "/instance-" + std::to_string(n) + ".lock");
    cx::App app;
    cx::CliArgs args = Windowed();
    args.showWindow = "startup";
    const WindowRun run = Run(app, args);
    EXPECT_EQ(run.code, 0) << run.All();
    EXPECT_TRUE(app.instanceUnlocked);
    bool found = false;
    for (const cx::App::Notice &notice : app.notices)
        if (notice.text ==
            "Instance locks are unavailable in this data folder: other copies will share settings and saves") {
            found = true;
            EXPECT_DOUBLE_EQ(notice.duration, 8.0);
            EXPECT_EQ(notice.kind, 2);
        }
    EXPECT_TRUE(found);
}

TEST_F(AppWindow, UnreadableFontSpecIsLoggedAndTheRunGoesOn)
{
    cx::App app;
    cx::CliArgs args = Windowed();
    args.font = "no such font";
    const WindowRun run = Run(app, args);
    EXPECT_EQ(run.code, 0) << run.All();
    EXPECT_TRUE(run.Has("--font: cannot read 'no such font'")) << run.All();
    EXPECT_TRUE(std::filesystem::exists(Path("shot.png")));
}

TEST_F(AppWindow, FontSpecsApplyAtStartAndAtTheSixtiethTurn)
{
    // --font-then applies on the 60th turn, before that turn's screenshot.
    const struct {
        uint32_t shotTurn;
        cx::fonts::Family family;
        float size;
    } cases[] = {{59, cx::fonts::Family::Mono, 18.0f}, {60, cx::fonts::Family::System, 20.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shotTurn);
        cx::App app;
        cx::CliArgs args = Windowed(c.shotTurn);
        args.font = "mono:18";
        args.fontThen = "system:20";
        const WindowRun run = Run(app, args);
        EXPECT_EQ(run.code, 0) << run.All();
        EXPECT_TRUE(run.Starting("--font").empty()) << run.All();
        EXPECT_EQ(app.fontSettings.family, c.family);
        EXPECT_FLOAT_EQ(app.fontSettings.size, c.size);
    }
}

TEST_F(AppWindow, ScreenshotCapturesAnywayWhenTheCoreShowsNothing)
{
    cx::App app;
    cx::CliArgs args = Windowed(1);
    args.screenshotEmuFrames = 5;
    const WindowRun run = Run(app, args);
    EXPECT_EQ(run.code, 0) << run.All();
    const std::string prefix = "[shot] the core showed 0 frame(s) in ";
    const std::vector<std::string> shot = run.Starting(prefix);
    ASSERT_EQ(shot.size(), 1u) << run.All();
    EXPECT_NE(shot[0].find(" UI frames, wanted 5: capturing anyway"), std::string::npos) << shot[0];
    // At least the 600 turns it may wait.
    const unsigned turns = (unsigned)std::stoul(shot[0].substr(prefix.size()));
    EXPECT_GE(turns, 601u);
    EXPECT_TRUE(std::filesystem::exists(Path("shot.png")));
}

// The window and the start-up screen on their own, without the loop.
class WindowStartup : public AppWindow
{
protected:
    void Start(cx::App &app) { StartWindowed(app, false); }
};

TEST_F(WindowStartup, InstanceTitleAndForcedDensityWindow)
{
    cx::App app;
    Start(app);
    std::string error;
    ASSERT_TRUE(app.paths.applyInstance(2, error)) << error;
    app.settings.windowWidth = 400;
    app.settings.windowHeight = 300;
    app.forcedDensity = 2;
    app.noHighDensity = true;
    testing::internal::CaptureStderr();
    const bool made = app.initWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made) << err;
    EXPECT_NE(err.find("[gl] version="), std::string::npos) << err;
    EXPECT_STREQ(SDL_GetWindowTitle(app.window), "Corvane [Instance 2]");
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    const SDL_WindowFlags flags = SDL_GetWindowFlags(app.window);
    EXPECT_NE(flags & SDL_WINDOW_OPENGL, 0u);
    EXPECT_NE(flags & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(flags & SDL_WINDOW_HIGH_PIXEL_DENSITY, 0u);
    int minW = 0, minH = 0;
    SDL_GetWindowMinimumSize(app.window, &minW, &minH);
    EXPECT_EQ(minW, 320);
    EXPECT_EQ(minH, 240);
    // Interval 1 was asked for; the App knows whether the driver took it
    // (Mesa's software renderer on a virtual display cannot wait).
    int interval = -1;
    SDL_GL_GetSwapInterval(&interval);
    EXPECT_EQ(app.swapInterval, interval != 0);
    int major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(major * 10 + minor, 33);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    app.shutdown();
    EXPECT_EQ(app.window, nullptr);
    EXPECT_EQ(app.glContext, nullptr);
}

TEST_F(WindowStartup, ASavedSizeLargerThanTheDisplayComesUpInsideItsUsableArea)
{
    cx::App app;
    Start(app);
    SDL_Rect usable{};
    ASSERT_TRUE(SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable)) << SDL_GetError();
    ASSERT_GT(usable.w, cx::kMinWindowWidth + cx::kWindowFrameWidth);
    ASSERT_GT(usable.h, cx::kMinWindowHeight + cx::kWindowFrameHeight);
    // Saved on a larger screen: wider and taller than this one.
    app.settings.windowWidth = usable.w + 400;
    app.settings.windowHeight = usable.h + 300;
    app.noHighDensity = true;
    testing::internal::CaptureStderr();
    const bool made = app.initWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made) << err;
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    // The window with the window manager's title bar and frame fits.
    EXPECT_EQ(w, usable.w - cx::kWindowFrameWidth);
    EXPECT_EQ(h, usable.h - cx::kWindowFrameHeight);
    app.shutdown();
}

TEST_F(WindowStartup, StartupFrameLogsEachTextOnceAndKeepsOtherEvents)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    const bool up = app.initWindow() && app.initImGui();
    const char first[] = "First step";
    const char second[] = "Second step";
    const bool drawn = up && app.startupFrame(first) && app.startupFrame(first) && app.startupFrame(second);
    std::istringstream in(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(app.imguiUp);
    EXPECT_NE(app.video.texture, 0u);
    // Dear ImGui's set-up: no navigation of its own, the instance's layout
    // file, the rounding and the interface scale.
    const ImGuiIO &io = ImGui::GetIO();
    EXPECT_EQ(io.ConfigFlags & (ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad), 0);
    EXPECT_EQ(cx::g_imguiIni, app.paths.imguiFile);
    EXPECT_EQ(io.IniFilename, cx::g_imguiIni.c_str());
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 4.0f * app.uiScale);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FrameRounding, 3.0f * app.uiScale);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FontScaleDpi, app.uiScale);
    EXPECT_EQ(app.startupFrames, 3u);
    EXPECT_FALSE(app.startupFailed);
    std::vector<std::string> steps;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[startup] ", 0) == 0)
            steps.push_back(line.substr(0, line.find(" (")));
    EXPECT_EQ(steps, (std::vector<std::string>{"[startup] First step", "[startup] Second step"}));

    // A close request for the main window ends start-up; other events wait
    // for the loop.
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = 1234;
    ASSERT_TRUE(SDL_PushEvent(&event));
    SDL_zero(event);
    event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    event.window.windowID = SDL_GetWindowID(app.window) + 100;
    ASSERT_TRUE(SDL_PushEvent(&event));
    EXPECT_TRUE(app.startupFrame(second));
    EXPECT_FALSE(app.quitRequested) << "another window's close request";
    EXPECT_EQ(app.startupFrames, 4u);
    event.window.windowID = SDL_GetWindowID(app.window);
    ASSERT_TRUE(SDL_PushEvent(&event));
    EXPECT_TRUE(app.startupFrame(second));
    EXPECT_TRUE(app.quitRequested);
    EXPECT_EQ(app.startupFrames, 4u) << "nothing is drawn after a quit";
    SDL_Event kept;
    ASSERT_EQ(SDL_PeepEvents(&kept, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER), 1);
    EXPECT_EQ(kept.user.code, 1234);
    app.shutdown();
    EXPECT_FALSE(app.imguiUp);
    EXPECT_EQ(app.video.texture, 0u);
}

TEST_F(WindowStartup, AnOpenGLErrorFailsTheStartupFrame)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    const bool up = app.initWindow() && app.initImGui();
    // Binding a texture name that was never made is an invalid operation in
    // a core profile: the frame that follows reports it.
    glBindTexture(GL_TEXTURE_2D, 0x7fff1234u);
    const bool drawn = up && app.startupFrame("Checking graphics");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(up) << err;
    EXPECT_FALSE(drawn);
    EXPECT_TRUE(app.startupFailed);
    EXPECT_EQ(app.startupFrames, 0u);
    EXPECT_STREQ(SDL_GetError(), "Startup frame failed (OpenGL error 0x502).");
    EXPECT_NE(err.find("\n[startup] Startup frame failed (OpenGL error 0x502).\n"), std::string::npos) << err;
    app.shutdown();
    EXPECT_FALSE(app.imguiUp);
    EXPECT_EQ(app.window, nullptr);
}

}  // namespace
