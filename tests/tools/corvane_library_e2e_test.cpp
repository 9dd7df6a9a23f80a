// The game library in the running program: a library folder named in the
// settings file is scanned at start, and the scan cache in the data folder
// holds the rows the scan gives for that folder.
#include "library/library.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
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

    const toolrun::Output run =
        toolrun::Run(CORVANE_EXE, {"--data-dir", data, "--screenshot", Path("shot.png"), "--screenshot-frame", "240"});
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();

    const std::string cache = ReadFile(data + "/library/scan.tsv");
    ASSERT_EQ(cache.rfind("CXLIB2\n", 0), 0u) << cache;
    cx::lib::ScanOptions options;
    options.folders = {games};
    const std::string expected = cx::lib::serializeCache(cx::lib::scanFolders(options, {}, nullptr, nullptr));
    const std::vector<std::string> rows = libraryE2eRowsUnder(cache, games);
    EXPECT_EQ(rows.size(), 3u) << cache;
    EXPECT_EQ(rows, libraryE2eRowsUnder(expected, games));
}

}  // namespace
