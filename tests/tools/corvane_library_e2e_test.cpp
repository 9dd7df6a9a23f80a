// The game library in the running program: a library folder named in the
// settings file is scanned at start, and the scan cache in the data folder
// holds the rows the scan gives for that folder; the program's screenshots
// show the "Game library" window with a game's tile, the empty window, and
// the home panel's welcome screen.
#include "library/library.h"
#include "tests/support/homebrew.h"
#include "tests/support/screenshot.h"
#include "tests/tools/background_run.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <set>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneLibrary : public DisplayRunTest
{
protected:
    // A windowed run on its own data folder with the settings file given
    // (none when empty), ending with a screenshot of UI frame 240.
    void Shoot(const std::string &dir, const std::string &settings, std::vector<std::string> args, Screenshot &shot)
    {
        const std::string data = Path(dir);
        std::filesystem::create_directories(data);
        if (!settings.empty())
            WriteFile(data + "/config.ini", settings);
        const std::string png = Path(dir + ".png");
        std::vector<std::string> all = {"--data-dir", data, "--screenshot", png, "--screenshot-frame", "240"};
        all.insert(all.end(), args.begin(), args.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, all);
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(png, shot)) << dir;
        ASSERT_GT(shot.width, 400u);
        ASSERT_GT(shot.height, 300u);
    }
};

// The colours of an area of a screenshot.
size_t libraryE2eColours(const Screenshot &shot, ShotArea area)
{
    std::set<uint32_t> seen;
    for (uint32_t y = area.y0; y < area.y1; ++y)
        for (uint32_t x = area.x0; x < area.x1; ++x) {
            const uint8_t *p = shot.At(x, y);
            seen.insert((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        }
    return seen.size();
}

std::vector<std::string> libraryE2eRowsUnder(const std::string &text, const std::string &folder)
{
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(folder + "/", 0) == 0)
            rows.push_back(line);
    return rows;
}

TEST_F(CorvaneLibrary, TheScanCacheHoldsTheFolderRows)
{
    const std::string games = Path("games");
    std::filesystem::create_directories(games + "/sub");
    WriteFile(games + "/Plain.j64", std::string(8192, 'p'));
    WriteFile(games + "/sub/Other_Game.rom", std::string(4096, 'o'));
    WriteFile(games + "/Disc.bin", std::string(2352 * 2, 'd'));
    WriteFile(games + "/Disc.cue", "FILE \"Disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    WriteFile(games + "/readme.txt", "not a game");
    const std::string data = Path("data");
    std::filesystem::create_directories(data);
    WriteFile(data + "/config.ini", "library.dir.0=" + games + "\n");

    // The scan runs on a thread of its own and writes the cache when it
    // ends: the program runs until the rows are there (or a minute passed).
    toolrun::Background run(testpaths::kCorvaneExe, {"--data-dir", data}, Path("out.txt"), Path("err.txt"));
    ASSERT_GT(run.pid, 0);
    const std::string cachePath = data + "/library/scan.tsv";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (libraryE2eRowsUnder(ReadFile(cachePath), games).size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(run.signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));

    const std::string cache = ReadFile(cachePath);
    ASSERT_EQ(cache.rfind("CXLIB2\n", 0), 0u) << cache;
    cx::lib::ScanOptions options;
    options.folders = {games};
    const std::string expected = cx::lib::serializeCache(cx::lib::scanFolders(options, {}, nullptr, nullptr));
    const std::vector<std::string> rows = libraryE2eRowsUnder(cache, games);
    EXPECT_EQ(rows.size(), 3u) << cache;
    EXPECT_EQ(rows, libraryE2eRowsUnder(expected, games));
}

TEST_F(CorvaneLibrary, TheWindowShowsAGamesTileTheEmptyWindowNoneAndTheHomePanelWelcomes)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    // (A) A folder with one game: the window opens at start and shows its tile.
    const std::string games = Path("games");
    std::filesystem::create_directories(games);
    std::filesystem::copy_file(kHomebrew + "/jag_ball.j64", games + "/jag_ball.j64");
    Screenshot withGame;
    Shoot("with-game", "ui.home_library=0\nlibrary.dir.0=" + games + "\n", {}, withGame);
    // (B) No folder, the window asked for on the command line: empty.
    Screenshot empty;
    Shoot("empty", "ui.home_library=0\n", {"--show-window", "library"}, empty);
    // (C) No settings and no folder: the home panel's welcome screen.
    Screenshot welcome;
    Shoot("welcome", "", {}, welcome);
    if (HasFailure())
        return;

    // The window: 0.8 of the main window's width, centred, under the menu
    // bar; toolbar, tabs and status line at its top.
    const uint32_t w = withGame.width, h = withGame.height;
    const ShotArea window{w * 12 / 100, h / 10, w * 88 / 100, h * 9 / 10};
    EXPECT_GT(libraryE2eColours(withGame, window), 4u);
    EXPECT_GT(libraryE2eColours(empty, window), 4u);
    // The first tile at the top left of the grid, below the status lines,
    // where the empty window has nothing but its background.
    const ShotArea tile{w * 11 / 100, h * 30 / 100, w * 24 / 100, h / 2};
    EXPECT_EQ(libraryE2eColours(empty, tile), 1u);
    EXPECT_GT(DifferingPixels(withGame, empty, tile, 2), (size_t)(tile.x1 - tile.x0) * (tile.y1 - tile.y0) / 4);

    // The welcome screen: the palette's background in the panel's corner,
    // and the title's letters at the top left of the block, a little above
    // the middle.
    const uint8_t *corner = welcome.At(4, welcome.height - 5);
    size_t title = 0;
    for (uint32_t y = welcome.height * 30 / 100; y < welcome.height * 38 / 100; ++y)
        for (uint32_t x = welcome.width / 5; x < welcome.width / 2; ++x)
            title += !NearRgb(welcome.At(x, y), corner[0], corner[1], corner[2], 2);
    EXPECT_GT(title, 50u) << "background " << RgbText(corner);
}

}  // namespace
