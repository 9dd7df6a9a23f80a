// The Audio scope: its ring (nothing while inactive, the newest 8192 frames
// kept across wraps and long batches), the scripted core's sound reaching it
// through the core host's tap on a headless App whatever mute and
// fast-forward do to the output, the reduction of frames to pixel columns,
// and the window drawn in the Dear ImGui harness: its traces found by
// colour inside their bands, "Freeze" and what it says while empty or
// halted. The close reasons are in tool_close_reasons_test.cpp.
#include "debug/debug_session.h"
#include "debug/scope.h"
#include "debug/scope_ui.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/scripted_core/scripted_core.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// count stereo frames whose left sample is first + i and right is -(first + i).
std::vector<int16_t> ScopeRamp(int first, size_t count)
{
    // Interleaved stereo, so each frame takes two int16 slots: left at even indices, right at odd.
    std::vector<int16_t> frames(count * 2);
    for (size_t i = 0; i < count; ++i) {
        frames[i * 2] = (int16_t)(first + (int)i);
        frames[i * 2 + 1] = (int16_t)-(first + (int)i);
    }
    return frames;
}

TEST(ScopeRing, TakesNothingWhileInactiveAndKeepsTheNewest8192)
{
    cx::ScopeRing ring;
    const std::vector<int16_t> some = ScopeRamp(0, 100);
    ring.tap(some.data(), 100);
    EXPECT_EQ(ring.size(), 0u) << "inactive";
    EXPECT_EQ(ring.total(), 0u);

    ring.setActive(true);
    ring.tap(some.data(), 100);
    std::vector<int16_t> out;
    // Asking for more frames than the ring holds returns only the 100 it has; out gets all 200
    // samples.
    ASSERT_EQ(ring.newest(1600, out), 100u);
    EXPECT_EQ(out, some);
    EXPECT_EQ(ring.newest(10, out), 10u);
    // Ten frames are twenty interleaved values, hence the last 20 elements of the ramp.
    EXPECT_EQ(out, std::vector<int16_t>(some.end() - 20, some.end())) << "the newest ten, oldest first";

    // Batches that wrap the ring: the newest 8192, in order.
    for (int b = 1; b <= 12; ++b) {
        const std::vector<int16_t> batch = ScopeRamp(b * 1000, 1000);
        ring.tap(batch.data(), 1000);
    }
    EXPECT_EQ(ring.size(), cx::ScopeRing::kFrames);
    // total counts only frames taken while active: 100 plus 12 batches of 1000; the first 100,
    // tapped while inactive, are not counted.
    EXPECT_EQ(ring.total(), 12100u);
    ASSERT_EQ(ring.newest(cx::ScopeRing::kFrames + 5, out), cx::ScopeRing::kFrames);
    // Of the 3908 frames dropped, the first 100 are the opening ramp, so 3808 come from the
    // batches: batches 1 to 3 whole and 808 frames of batch 4, whose next left value is 4000 +
    // 808.
    EXPECT_EQ(out[0], (int16_t)(1000 * 4 + 808)) << "12100 - 8192 = 3908 frames gone";
    // The second-last element is the left sample of the newest frame, frame 999 of batch 12.
    EXPECT_EQ(out[out.size() - 2], (int16_t)(12000 + 999));
    // Each left sample must be one above the one before; values that are multiples of 1000 (batch
    // starts) are exempt.
    for (size_t i = 1; i < cx::ScopeRing::kFrames; ++i)
        if (out[i * 2] != out[i * 2 - 2] + 1 && out[i * 2] % 1000 != 0)
            FAIL() << "out of order at " << i;

    // A batch longer than the ring keeps its newest frames.
    const std::vector<int16_t> huge = ScopeRamp(-20000, 10000);
    // 10000 frames exceed the 8192 slots, so only the last 8192 stay; total rises to 22100.
    ring.tap(huge.data(), 10000);
    ASSERT_EQ(ring.newest(cx::ScopeRing::kFrames, out), cx::ScopeRing::kFrames);
    // The last 2 x 8192 int16 values of the huge ramp are exactly its newest 8192 frames.
    EXPECT_EQ(out, std::vector<int16_t>(huge.end() - 2 * cx::ScopeRing::kFrames, huge.end()));

    ring.tap(nullptr, 5);
    EXPECT_EQ(ring.total(), 22100u) << "no frames from a null batch";
    // After clear, newest yields nothing and empties out rather than leaving the previous
    // contents.
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_EQ(ring.newest(1600, out), 0u);
    EXPECT_TRUE(out.empty());
}

TEST(ScopeColumns, ARampRisesAndShortPeaksSurvive)
{
    const std::vector<int16_t> ramp = ScopeRamp(-800, 1600);
    std::vector<cx::ScopeColumn> columns;
    // 1600 frames over 100 columns is 16 frames each, so column i spans left values -800 + 16i to
    // -800 + 16i + 15.
    cx::scopeColumns(ramp.data(), 1600, 0, 100, columns);
    ASSERT_EQ(columns.size(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(columns[i].low, -800 + (int)i * 16) << i;
        EXPECT_EQ(columns[i].high, -800 + (int)i * 16 + 15) << i;
    }
    // The right channel is the negated ramp, so column i spans 785 - 16i to 800 - 16i; the next
    // column's high of 784 - 16i lies below it.
    cx::scopeColumns(ramp.data(), 1600, 1, 100, columns);
    for (size_t i = 1; i < 100; ++i)
        EXPECT_LT(columns[i].high, columns[i - 1].low) << "the right channel falls, column " << i;

    // One frame's peak among silence shows in its column only.
    std::vector<int16_t> silence(1600 * 2, 0);
    // Left sample of frame 777 and, on the next line, right sample of frame 778, so the two
    // channels are checked on different frames.
    silence[777 * 2] = 30000;
    silence[778 * 2 + 1] = -30000;
    // With 1000 columns for 1600 frames a column covers one or two frames; column 486 covers
    // frames 777 and 778 (777600 / 1000 = 777 up to 779200 / 1000 = 779).
    cx::scopeColumns(silence.data(), 1600, 0, 1000, columns);
    ASSERT_EQ(columns.size(), 1000u);
    // Column i covers frames i x 1600 / 1000 up to (i + 1) x 1600 / 1000.
    const auto covers = [](size_t i, size_t frame) { return i * 1600 / 1000 <= frame && frame < (i + 1) * 1600 / 1000; };
    // Counting the peaks proves the peak is neither lost nor smeared into a neighbour.
    int peaks = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].high == 30000) {
            ++peaks;
            EXPECT_TRUE(covers(i, 777)) << i;
        } else {
            EXPECT_EQ(columns[i].high, 0) << i;
        }
    }
    EXPECT_EQ(peaks, 1);
    cx::scopeColumns(silence.data(), 1600, 1, 1000, columns);
    int troughs = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].low == -30000) {
            ++troughs;
            EXPECT_TRUE(covers(i, 778)) << i;
        }
    EXPECT_EQ(troughs, 1);

    // More columns than frames: each takes the frame under it.
    const std::vector<int16_t> few = ScopeRamp(10, 4);
    // Four frames over eight columns: column i takes frame i / 2, so low and high are both 10 + i
    // / 2.
    cx::scopeColumns(few.data(), 4, 0, 8, columns);
    ASSERT_EQ(columns.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(columns[i].low, 10 + (int)(i / 2)) << i;
        EXPECT_EQ(columns[i].high, columns[i].low) << i;
    }
    // Zero frames leaves the output empty rather than keeping the previous eight columns.
    cx::scopeColumns(few.data(), 0, 0, 8, columns);
    EXPECT_TRUE(columns.empty());
}

class ScopeUiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The window state and ring are reached through process-wide accessors, so each test
        // starts and ends from defaults to keep tests independent.
        cx::scopeWindow() = cx::ScopeWindowState();
        cx::scopeRing().setActive(false);
        cx::scopeRing().clear();
        // Registers the scope tool with the session and installs the host's audio tap, which the
        // first test checks.
        cx::scopeToolInit(session, host());
    }
    void TearDown() override
    {
        cx::scopeWindow() = cx::ScopeWindowState();
        cx::scopeRing().setActive(false);
        cx::scopeRing().clear();
        // Removes the tap so host callbacks after this test no longer feed the ring.
        host().audioTap = nullptr;
    }

    std::string Frame()
    {
        std::string text;
        // Logs the window's text to ImGui's log buffer during the draw and copies it before
        // LogFinish ends the capture.
        ui.frame([&] {
            ImGui::LogToBuffer();
            cx::scopeToolDraw();
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }
    static ImDrawList *ScopeList()
    {
        // The lookup goes by the window's title, so a retitled window makes ScopeList return null.
        ImGuiWindow *window = ImGui::FindWindowByName("Audio scope");
        return window ? window->DrawList : nullptr;
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    cx::DebugSession session;
    ImGuiHarness ui;
};

TEST_F(ScopeUiTest, TheEntryOpensTheWindowAndTheTapFollowsIt)
{
    const cx::DebugTool *tool = session.findTool("scope");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->label, "Audio scope...");
    ASSERT_TRUE(tool->isOpen && tool->toggle && host().audioTap);

    const std::vector<int16_t> batch = ScopeRamp(0, 800);
    // Drawing once while closed keeps the ring inactive, so the batch that follows is dropped.
    Frame();
    cx::CoreHost::audioBatchCb(batch.data(), 800);
    EXPECT_EQ(cx::scopeRing().size(), 0u) << "closed: the tap takes nothing";

    tool->toggle();
    EXPECT_TRUE(tool->isOpen());
    // The first frame drawn after opening activates the ring; until sound arrives the window says
    // it has none.
    std::string text = Frame();
    EXPECT_TRUE(Has(text, "No sound yet")) << text;
    EXPECT_TRUE(Has(text, "Left") && Has(text, "Right")) << text;
    cx::CoreHost::audioBatchCb(batch.data(), 800);
    cx::CoreHost::audioSampleCb(7, -7);
    // 800 frames from the batch plus one from the single-sample callback.
    EXPECT_EQ(cx::scopeRing().size(), 801u);
    text = Frame();
    EXPECT_FALSE(Has(text, "No sound yet")) << text;
    // The drawn window reports as many frames as the ring holds.
    EXPECT_EQ(cx::scopeWindow().frames, 801u);

    tool->toggle();
    // The frame drawn after closing deactivates the tap, so the ring keeps its 801 frames but
    // takes no more.
    Frame();
    cx::CoreHost::audioBatchCb(batch.data(), 800);
    EXPECT_EQ(cx::scopeRing().size(), 801u) << "closed again";
    tool->toggle();
    // Reopening clears the ring, so stale sound from before the close is not shown.
    EXPECT_TRUE(Has(Frame(), "No sound yet")) << "an opened scope starts empty";
    EXPECT_EQ(cx::scopeRing().size(), 0u);
}

TEST_F(ScopeUiTest, TheTracesLieInsideTheirBands)
{
    cx::scopeWindow().open = true;
    Frame();
    // A full-scale ramp on the left, its mirror on the right.
    std::vector<int16_t> frames(cx::kScopeFrames * 2);
    for (size_t i = 0; i < cx::kScopeFrames; ++i) {
        // i x 65535 / (N - 1) maps frame 0 to -32768 and the last frame to 32767, so the ramp
        // spans the full int16 range.
        frames[i * 2] = (int16_t)(-32768 + (int)(i * 65535 / (cx::kScopeFrames - 1)));
        // -1 - x is the bitwise complement, which mirrors every int16 within range: -32768 becomes
        // 32767.
        frames[i * 2 + 1] = (int16_t)(-1 - frames[i * 2]);
    }
    cx::scopeRing().tap(frames.data(), cx::kScopeFrames);
    Frame();
    ImDrawList *list = ScopeList();
    ASSERT_NE(list, nullptr);
    const cx::ScopeWindowState &w = cx::scopeWindow();
    // The band rectangles are those the draw stored in the window state, so the test checks
    // against the layout actually used.
    const ImRect left(w.leftMin, w.leftMax), right(w.rightMin, w.rightMax);
    ASSERT_GT(left.GetWidth(), 100.0f);
    ASSERT_GT(left.GetHeight(), 20.0f);
    EXPECT_LT(left.Max.y, right.Min.y) << "left above right";

    for (int channel = 0; channel < 2; ++channel) {
        const ImU32 colour = channel ? cx::kScopeRightColour : cx::kScopeLeftColour;
        const ImRect band = channel ? right : left;
        // One line per pixel column of the band, at 4 vertices each.
        const int columns = (int)band.GetWidth();
        EXPECT_EQ(ImGuiHarness::vertexCount(*list, 0, colour), 4 * columns) << "one line per pixel column";
        const ImRect traced = ImGuiHarness::vertexBounds(*list, 0, colour);
        EXPECT_TRUE(band.Contains(traced)) << channel;
        // The ramp spans the band from edge to edge.
        EXPECT_LE(traced.Min.y, band.Min.y + 2.0f) << channel;
        EXPECT_GE(traced.Max.y, band.Max.y - 2.0f) << channel;
        EXPECT_FLOAT_EQ(traced.Min.x, band.Min.x) << channel;
    }
}

TEST_F(ScopeUiTest, FreezeHoldsThePictureAndAHaltIsSaidOverIt)
{
    cx::scopeWindow().open = true;
    Frame();
    const std::vector<int16_t> first = ScopeRamp(100, 400);
    cx::scopeRing().tap(first.data(), 400);
    Frame();
    // An unfrozen draw copies the ring's newest frames into the picture.
    ASSERT_EQ(cx::scopeWindow().picture, first);

    // The click is delivered across the frames the harness draws with this callback.
    ui.clickAt(ui.find("Freeze")->rect.GetCenter(), [&] { Frame(); });
    ASSERT_TRUE(cx::scopeWindow().frozen);
    const std::vector<int16_t> second = ScopeRamp(-100, 400);
    cx::scopeRing().tap(second.data(), 400);
    Frame();
    // The ring still takes the second ramp, but a frozen window keeps its old picture.
    EXPECT_EQ(cx::scopeWindow().picture, first) << "held";

    session.shown.halted = true;
    const std::string text = Frame();
    EXPECT_TRUE(Has(text, "Halted: the game plays nothing")) << text;
    // The halt message is drawn on top of the held trace, which stays visible.
    EXPECT_EQ(ImGuiHarness::vertexCount(*ScopeList(), 0, cx::kScopeLeftColour) > 0, true) << "over the last picture";
    session.shown.halted = false;
    ui.clickAt(ui.find("Freeze")->rect.GetCenter(), [&] { Frame(); });
    // Once unfrozen, the picture shows both ramps the ring took, 400 + 400 frames, including those
    // tapped while frozen.
    EXPECT_EQ(cx::scopeWindow().frames, 800u);
    EXPECT_FALSE(Has(Frame(), "Halted")) << "running again";
}

// The scripted core's sound on a headless App: the tap sees every batch,
// muted and fast-forwarded too, while the sink is still called.
class ScopeApp : public CoreHostTest
{
protected:
    void TearDown() override
    {
        // Resets the shared scope state before the base fixture's teardown, as ScopeUiTest does.
        cx::scopeWindow() = cx::ScopeWindowState();
        cx::scopeRing().setActive(false);
        cx::scopeRing().clear();
        CoreHostTest::TearDown();
    }
};

TEST_F(ScopeApp, TheScriptedCoresBatchesReachTheRingWhateverTheOutputDoes)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ASSERT_TRUE(app.host.audioTap) << "installed while wiring";
    OpenQuietly(app, cartridge("game.j64"));
    ImGuiHarness ui;
    // A frame drawn with the window closed leaves the ring inactive, so the three frames run next
    // add nothing.
    ui.frame([] { cx::scopeToolDraw(); });
    app.runHeadlessFrames(3);
    EXPECT_EQ(cx::scopeRing().size(), 0u) << "closed";

    // Mute and fast-forward change only the output; the tap must still see every batch.
    app.settings.mute = true;
    app.fastForward = true;
    cx::DebugTool *tool = app.debug.findTool("scope");
    ASSERT_NE(tool, nullptr);
    tool->toggle();
    // This draw activates the ring after the toggle opened the window.
    ui.frame([] { cx::scopeToolDraw(); });
    const uint64_t produced = app.audioFramesProduced.load();
    const unsigned before = scripted::record().frame;
    app.runHeadlessFrames(11);
    // The scripted core produces 800 audio frames per headless frame, which the sink counts.
    EXPECT_EQ(app.audioFramesProduced.load(), produced + 11 * 800) << "the sink saw them too";
    EXPECT_EQ(cx::scopeRing().total(), 11u * 800u);
    ASSERT_EQ(cx::scopeRing().size(), cx::ScopeRing::kFrames);
    std::vector<int16_t> out;
    ASSERT_EQ(cx::scopeRing().newest(cx::ScopeRing::kFrames, out), cx::ScopeRing::kFrames);
    // 8800 frames taken: the oldest 608 went.
    EXPECT_EQ(out[0], scripted::sample(before + 1, 608, 0));
    EXPECT_EQ(out[1], scripted::sample(before + 1, 608, 1));
    // The final element is the right sample of the last frame (799) of the eleventh frame run.
    EXPECT_EQ(out[out.size() - 1], scripted::sample(before + 11, 799, 1));
    app.shutdown();
}

}  // namespace
