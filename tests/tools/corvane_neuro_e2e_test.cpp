// A headless run of the real program with the real core lets the test's
// loopback Neuro server play: the program introduces the game its profile
// names, offers the controller and the profile's action, tells the profile's
// about text, asks for a move about a second in, plays the action the server
// answers with, and reports the frames played and the game's state (with the
// profile's RAM watch read) at the end.
#include "tests/frontend/integrations/ws_test_server.h"
#include "tests/support/homebrew.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

using CorvaneNeuro = TempDirTest;

const char kNeuroBallProfile[] = R"({"game_name": "Ball Test", "titles": ["jag ball"],
 "about": "A ball bounces around the screen.",
 "watch": [{"name": "ball word", "address": "0x4000", "size": 4, "format": "hex"}],
 "actions": [{"name": "nudge", "description": "Presses B for a moment.",
              "steps": [{"buttons": ["b"], "frames": 6}]}]})";

// The payloads of the text frames the program sent.
std::vector<std::string> NeuroSaid(const wstest::Server &server)
{
    std::vector<std::string> texts;
    for (const wstest::ClientFrame &frame : server.frames())
        if (frame.opcode == 1)
            texts.push_back(frame.payload);
    return texts;
}

std::string NeuroErrText(const toolrun::Output &run)
{
    std::string text;
    for (const std::string &line : run.errLines)
        text += line + "\n";
    return text;
}

size_t NeuroFirstWith(const std::vector<std::string> &texts, const std::string &part)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].find(part) != std::string::npos)
            return i;
    return std::string::npos;
}

TEST_F(CorvaneNeuro, TheServerPlaysTheGameAndTheRunReportsIt)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    wstest::Server server;
    const std::string data = Path("data");
    std::filesystem::create_directories(data + "/neuro");
    WriteFile(data + "/neuro/ball.json", kNeuroBallProfile);

    // Answers the first force with the profile's action.
    bool forced = false;
    std::thread script([&] {
        forced = server.waitUntil([&] { return NeuroFirstWith(NeuroSaid(server), "actions/force") != std::string::npos; },
                                  30000);
        if (forced)
            server.sendText(R"({"command":"action","data":{"id":"n1","name":"nudge","data":"{}"}})");
    });
    const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, {"--headless", "--data-dir", data, "--neuro",
                                                           server.url(), "--frames", "300",
                                                           kHomebrew + "/jag_ball.j64"});
    script.join();
    const std::string err = NeuroErrText(run);
    ASSERT_EQ(run.exitCode, 0) << err;
    ASSERT_TRUE(forced) << err;

    const std::vector<std::string> said = NeuroSaid(server);
    ASSERT_FALSE(said.empty()) << err;
    EXPECT_EQ(said[0], R"({"command":"startup","game":"Ball Test"})");
    const size_t registered = NeuroFirstWith(said, R"("command":"actions/register")");
    ASSERT_NE(registered, std::string::npos) << err;
    for (const char *action : {R"("name":"press_buttons")", R"("name":"nudge")"})
        EXPECT_NE(said[registered].find(action), std::string::npos) << action << "\n" << said[registered];
    const size_t about = NeuroFirstWith(said, "A ball bounces around the screen.");
    ASSERT_NE(about, std::string::npos) << err;
    EXPECT_NE(said[about].find(R"("silent":true)"), std::string::npos) << said[about];
    EXPECT_EQ(NeuroFirstWith(said, "A new game was loaded"), std::string::npos) << "running at the first tick";

    const size_t force = NeuroFirstWith(said, "actions/force");
    EXPECT_NE(said[force].find(R"("state":"# jag ball\n- Status: running\n)"), std::string::npos) << said[force];
    const size_t result = NeuroFirstWith(said, "action/result");
    ASSERT_NE(result, std::string::npos) << err;
    EXPECT_NE(said[result].find(R"("id":"n1")"), std::string::npos) << said[result];
    EXPECT_NE(said[result].find(R"("success":true)"), std::string::npos) << said[result];

    // The two report lines, one after the other.
    size_t played = std::string::npos;
    for (size_t i = 0; i < run.errLines.size(); ++i)
        if (run.errLines[i].rfind("[neuro] headless: ", 0) == 0)
            played = i;
    ASSERT_NE(played, std::string::npos) << err;
    unsigned long long frames = 0;
    ASSERT_EQ(sscanf(run.errLines[played].c_str(), "[neuro] headless: %llu frames of input played", &frames), 1);
    EXPECT_GT(frames, 0u);
    ASSERT_LT(played + 1, run.errLines.size()) << err;
    const std::string &state = run.errLines[played + 1];
    const std::string head = "[neuro] state: # jag ball|- Status: running|- Held buttons: nothing|- ball word: 0x";
    EXPECT_EQ(state.rfind(head, 0), 0u) << state;
    EXPECT_EQ(state.back(), '|') << state;
    EXPECT_EQ(state.find('?'), std::string::npos) << state;
}

}  // namespace
