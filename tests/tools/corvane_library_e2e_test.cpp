// The game library in the running program: a library folder named in the
// settings file is scanned at start, and the scan cache in the data folder
// holds the rows the scan gives for that folder.
#include "library/library.h"
#include "tests/tools/background_run.h"
#include "tests/tools/display_run_test.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class CorvaneLibrary : public DisplayRunTest
{
protected:
};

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
    toolrun::Background run(CORVANE_EXE, {"--data-dir", data}, Path("out.txt"), Path("err.txt"));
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

}  // namespace
