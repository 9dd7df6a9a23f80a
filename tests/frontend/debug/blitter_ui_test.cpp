// The Blitter log window drawn in the Dear ImGui harness over the fake
// debugger table (jobs and view fills run inline): the core's log switched
// on while the window is open and off when it closes, the list following
// the fake core's head, "Pause" and "Clear", the selected launch's words
// and a log that started again. What each close reason does is in
// tool_close_reasons_test.cpp with the other tools'.
#include "debug/blitter_ui.h"
#include "debug/debug_session.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class BlitterUiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        cx::blitterWindow() = cx::BlitterWindowState();
        session = std::make_unique<cx::DebugSession>();
        cx::blitterToolInit(*session);
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(true);
    }
    void TearDown() override
    {
        cx::blitterWindow() = cx::BlitterWindowState();
        session.reset();
        fakedebug::reset();
    }

    // One frame of the window; the text it wrote.
    std::string Frame()
    {
        std::string text;
        ui.frame([&] {
            ImGui::LogToBuffer();
            cx::blitterToolDraw();
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }
    std::string Frames(int n)
    {
        for (int i = 1; i < n; ++i)
            Frame();
        return Frame();
    }
    // The fake core's head moves; the view serial steps as the live tick
    // steps it while the game runs.
    void Launches(uint32_t head)
    {
        fakedebug::state().blitHead = head;
        session->viewSerial.fetch_add(1);
    }
    void Click(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        ui.clickAt(item->rect.GetCenter(), [&] { Frame(); });
    }
    void Toggle() { session->findTool("blitter")->toggle(); }
    // The launch table scrolled to its right end, seen from the next frame.
    void ScrollTableRight()
    {
        ui.frame([&] {
            cx::blitterToolDraw();
            for (ImGuiWindow *window : GImGui->Windows)
                if (std::string(window->Name).rfind("Blitter log/##blits", 0) == 0)
                    ImGui::SetScrollX(window, window->ScrollMax.x);
        });
    }
    // The summary over the list: how many launches it holds and how many
    // it missed.
    static std::string CountLine(size_t launches, unsigned lost)
    {
        std::string text = launches == 0
                               ? std::string("No launches listed yet: each blit the game starts comes here.")
                               : "The newest " + std::to_string(launches) + " launches are listed (at most 4096).";
        if (lost > 0)
            text += " " + std::to_string(lost) +
                    " launches were missed: the game started more than 256 between two refreshes of this window, "
                    "and the core keeps only its last 256.";
        return text;
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    ImGuiHarness ui;
    std::unique_ptr<cx::DebugSession> session;
};

TEST_F(BlitterUiTest, TheEntryIsRegisteredAndOpeningSwitchesTheLogOnOnceClosingOffOnce)
{
    const cx::DebugTool *tool = session->findTool("blitter");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->label, "Blitter log...");
    ASSERT_TRUE(tool->isOpen && tool->toggle);

    Frames(3);
    EXPECT_EQ(fakedebug::state().blitOnCalls.load(), 0) << "closed: the log stays off";
    EXPECT_FALSE(ImGuiHarness::windowShown("Blitter log"));

    Toggle();
    EXPECT_TRUE(tool->isOpen());
    Frames(4);
    EXPECT_TRUE(ImGuiHarness::windowShown("Blitter log"));
    EXPECT_EQ(fakedebug::state().blitOnCalls.load(), 1);
    EXPECT_EQ(fakedebug::state().blitOffCalls.load(), 0);
    EXPECT_EQ(session->views.count(), 1u) << "one blitter-log slot";

    Toggle();
    Frames(3);
    EXPECT_EQ(fakedebug::state().blitOnCalls.load(), 1);
    EXPECT_EQ(fakedebug::state().blitOffCalls.load(), 1);
    EXPECT_EQ(session->views.count(), 0u) << "the slot is given back";
}

TEST_F(BlitterUiTest, TheListFollowsTheHeadAndPauseHoldsIt)
{
    Toggle();
    Launches(5);
    std::string text = Frames(3);
    EXPECT_TRUE(Has(text, CountLine(5, 0))) << text;
    for (const char *column : {"Seq", "Frame", "Command", "Size", "Destination"})
        EXPECT_TRUE(Has(text, column)) << column;
    EXPECT_TRUE(Has(text, "SRCENZ SRCENX  LFU 0")) << "launch 3's command\n" << text;
    EXPECT_TRUE(Has(text, "A1 $000000 (0, 0) 1 bpp, width 1, pitch 1 phrase, X add phrase, step (0, 0)")) << text;
    EXPECT_TRUE(Has(text, "Select a launch to see its thirteen words.")) << text;
    // Each column is as wide as its texts: the last ones are reached by
    // scrolling the table sideways.
    ScrollTableRight();
    text = Frames(2);
    for (const char *column : {"Source", "Engine"})
        EXPECT_TRUE(Has(text, column)) << column << "\n" << text;
    EXPECT_TRUE(Has(text, "fast")) << "the engine column\n" << text;

    Click("Pause");
    ASSERT_TRUE(cx::blitterWindow().log.paused);
    Launches(20);
    text = Frames(3);
    EXPECT_TRUE(Has(text, CountLine(5, 0))) << "held while the head moves\n" << text;

    Click("Pause");
    ASSERT_FALSE(cx::blitterWindow().log.paused);
    Launches(25);
    text = Frames(3);
    EXPECT_TRUE(Has(text, CountLine(10, 0))) << "only what came after the pause\n" << text;

    // More than the core keeps between two refreshes.
    Launches(25 + 300);
    text = Frames(3);
    EXPECT_TRUE(Has(text, CountLine(266, 44))) << text;

    Click("Clear");
    text = Frame();
    EXPECT_TRUE(Has(text, CountLine(0, 0))) << text;
}

TEST_F(BlitterUiTest, ASelectedLaunchShowsItsThirteenWords)
{
    Toggle();
    Launches(4);
    Frames(3);
    // The fake core's launch n has the command word n x 2.
    Click("3");
    const std::string text = Frame();
    EXPECT_EQ(cx::blitterWindow().selected, 3);
    EXPECT_TRUE(Has(text, "seq      00000003  launch 3")) << text;
    EXPECT_TRUE(Has(text, "B_CMD    00000006  SRCENZ SRCENX  LFU 0")) << text;
    EXPECT_TRUE(Has(text, "B_COUNT  00000000  inner 0, outer 0")) << text;
    EXPECT_TRUE(Has(text, "engine   00000000  fast")) << text;
    EXPECT_FALSE(Has(text, "Select a launch")) << text;

    Click("Clear");
    EXPECT_TRUE(Has(Frame(), "Select a launch to see its thirteen words.")) << "the selection went with the list";
}

// The list takes what the window grows by; the selected launch's words keep
// their thirteen lines once the window is tall enough.
TEST_F(BlitterUiTest, TheListGrowsWithItsWindow)
{
    Toggle();
    Launches(4);
    Frames(3);
    Click("3");
    const auto tableHeight = [&](float windowHeight, std::string &text) {
        ui.frame([&] {
            cx::blitterToolDraw();
            ImGui::SetWindowSize("Blitter log", ImVec2(900.0f, windowHeight));
        });
        Frame();
        text = Frame();
        for (ImGuiWindow *window : GImGui->Windows)
            if (std::string(window->Name).rfind("Blitter log/##blits", 0) == 0)
                return window->Size.y;
        return -1.0f;
    };
    std::string shortText, tallText, tallerText;
    const float shortTable = tableHeight(420.0f, shortText);
    const float tall = tableHeight(500.0f, tallText);
    const float taller = tableHeight(580.0f, tallerText);
    ASSERT_GT(shortTable, 0.0f);
    EXPECT_GE(shortTable, 6.0f * ImGui::GetFrameHeightWithSpacing() - 1.0f) << "a few rows even when short";
    EXPECT_NEAR(taller - tall, 80.0f, 1.0f) << "the list takes all the window grows by";
    EXPECT_GT(tall, shortTable);
    for (const std::string *text : {&tallText, &tallerText}) {
        EXPECT_TRUE(Has(*text, "seq      00000003  launch 3")) << *text;
        EXPECT_TRUE(Has(*text, "engine   00000000  fast")) << "the words' last line\n" << *text;
    }
}

TEST_F(BlitterUiTest, ALogThatStartedAgainIsSwitchedOnAgainAndGoesOnFromZero)
{
    Toggle();
    Launches(50);
    Frames(3);
    ASSERT_EQ(fakedebug::state().blitOnCalls.load(), 1);
    Launches(10);
    const std::string text = Frames(3);
    EXPECT_EQ(fakedebug::state().blitOnCalls.load(), 2);
    EXPECT_TRUE(Has(text, CountLine(60, 0))) << text;
    EXPECT_EQ(cx::blitterWindow().log.records.back().seq, 9u);
}

TEST_F(BlitterUiTest, WithoutAGameTheWindowSaysWhyAndTheLogStaysOff)
{
    session->setContentLoaded(false);
    Toggle();
    const std::string text = Frames(3);
    EXPECT_TRUE(Has(text, "No game is running")) << text;
    EXPECT_EQ(fakedebug::state().blitOnCalls.load(), 0);
    EXPECT_EQ(session->views.count(), 0u);
}

}  // namespace
