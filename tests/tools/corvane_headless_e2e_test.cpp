// Headless runs of the program as a process: the real program on the shared
// homebrew (repeatable frame hashes, the frame it dumps against corerun's),
// and the program built with the scripted test core on small files the
// tests write, whose words choose how that core behaves (see
// tests/frontend/tools/scripted_program.cpp).
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/tool_run.h"

#include "common/png.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Puts --headless ahead of the caller's arguments, so callers pass only content and flags, then
// runs the real program and returns what it printed and its exit code.
toolrun::Output RunHeadless(std::vector<std::string> args)
{
    args.insert(args.begin(), "--headless");
    return toolrun::Run(testpaths::kCorvaneExe, args);
}

// Same as RunHeadless, but starts the build with the scripted test core, so the content files'
// words decide what the core does.
toolrun::Output RunScripted(std::vector<std::string> args)
{
    args.insert(args.begin(), "--headless");
    return toolrun::Run(testpaths::kScriptedExe, args);
}

// Gives an empty string when there are no lines, so checks on a run that printed nothing compare
// against "" instead of reading past the end.
std::string Last(const std::vector<std::string> &lines)
{
    return lines.empty() ? std::string() : lines.back();
}

// 32-bit FNV-1a over the pixels' bytes, least significant byte first.
uint32_t Fnv(const std::vector<uint32_t> &pixels)
{
    uint32_t h = 0x811c9dc5u;
    for (uint32_t p : pixels)
        for (int b = 0; b < 4; ++b) {
            // Each pixel adds its four bytes lowest first: 0x0a0b0c0d is hashed as 0d, 0c, 0b, 0a.
            // The hash the program prints only matches if it uses the same order.
            h ^= (p >> (8 * b)) & 0xffu;
            h *= 0x01000193u;
        }
    // With no pixels, the loop never runs and the starting value is returned. That is why the
    // zero-frame run expects the hash 811c9dc5.
    return h;
}

// The scripted core's default picture after `frame` frames of a load.
uint32_t ScriptedHash(unsigned frame)
{
    // Builds a 320x224 picture row by row. Each pixel packs the frame's low byte in bits 16-23, x
    // in bits 8-15 and y in bits 0-7, e.g. frame 10 at (17, 5) is 0x0a1105. x is masked to a byte,
    // so columns 256-319 repeat 0-63.
    std::vector<uint32_t> pixels;
    for (unsigned y = 0; y < 224; ++y)
        for (unsigned x = 0; x < 320; ++x)
            pixels.push_back(((frame & 0xffu) << 16) | ((x & 0xffu) << 8) | (y & 0xffu));
    // The tests compare Hex8 of this value with the program's HASH text, so the expected hashes
    // depend on this exact layout and byte order.
    return Fnv(pixels);
}

// Gives eight lowercase hex digits, zero-padded (0x1a2b gives "00001a2b"), the same form as the
// [0-9a-f]{8} field in the HASH lines. Sixteen bytes hold the eight digits and the terminator.
std::string Hex8(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%08x", value);
    return text;
}

class CorvaneHeadlessRuns : public TempDirTest
{
protected:
    // A content file for the scripted program; its text chooses the core's
    // behaviour.
    std::string Content(const std::string &name, const std::string &words)
    {
        // The trailing newline makes even an empty `words` produce a one-byte file; the test that
        // needs a truly empty file truncates it afterwards. The full path is returned because HASH
        // and FAIL lines end with it.
        const std::string path = Path(name);
        WriteFile(path, words + "\n");
        return path;
    }
};

// --- the real program on the shared homebrew ---------------------------
// The sanitizer pass leaves out the runs that serve only a comparison
// (tests/support/sanitizer_pass.h): a second run of the same program, and
// a plain run or corerun's frame to hold another run's result against.

TEST_F(CorvaneHeadlessRuns, JagBallHashRepeatsInEveryRunAndOnTheEmulationThread)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    // Both runs are started before any assertion, so the threaded result is there to compare even
    // if a check on the first run fails.
    const toolrun::Output first = RunHeadless({cart, "--frames", "600"});
    const toolrun::Output threaded = RunHeadless({cart, "--frames", "600", "--emu-thread", "on"});

    ASSERT_EQ(first.exitCode, 0);
    const std::string hash = first.One("HASH ");
    std::smatch m;
    // Captures width, height, the option count out of 118, and the content path. 480000 audio
    // frames over 600 frames is 800 per frame, the same rate the scripted runs show (8000 for 10
    // frames).
    ASSERT_TRUE(std::regex_match(hash, m, std::regex("HASH [0-9a-f]{8} ([0-9]+)x([0-9]+) audio_frames=480000 "
                                                     "options=([0-9]+)/118 (.*)")))
        << hash;
    EXPECT_GT(std::stoi(m[1]), 0);
    EXPECT_GT(std::stoi(m[2]), 0);
    EXPECT_GT(std::stoi(m[3]), 0);
    EXPECT_EQ(m[4], cart);
    // The last line of standard output is the run's summary, with the load count.
    EXPECT_EQ(Last(first.lines), "headless: OK (1 load(s))");
    // The frame is not blank and no check failed.
    EXPECT_TRUE(first.ErrStarting("headless: FAIL").empty()) << Last(first.ErrStarting("headless: FAIL"));
    // A single load gives exactly one TIMING line. It must report loop and retro_run times with
    // their frame rates, and "cpu n/a".
    const std::vector<std::string> timing = first.ErrStarting("TIMING 600 frames: loop ");
    ASSERT_EQ(timing.size(), 1u);
    EXPECT_TRUE(std::regex_match(timing[0], std::regex("TIMING 600 frames: loop [0-9.]+ s \\([0-9.]+ fps\\), "
                                                       "retro_run [0-9.]+ s \\([0-9.]+ fps\\), cpu n/a .*")))
        << timing[0];

    // The second run gets a fresh data folder, so nothing the first run left in its folder can
    // feed into the hash; the frame must still match exactly.
    if (sanpass::RunsRepeats()) {
        const toolrun::Output second = RunHeadless({"--data-dir", Path("other"), cart, "--frames", "600"});
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.One("HASH "), hash);
    }
    // Running on the emulation thread must give the same frame hash as running inline, and the
    // summary must say so.
    EXPECT_EQ(threaded.exitCode, 0);
    EXPECT_EQ(threaded.One("HASH "), hash);
    EXPECT_EQ(Last(threaded.lines), "headless: OK (1 load(s), emulation thread)");
    EXPECT_TRUE(threaded.ErrStarting("headless: FAIL").empty());
}

// The landscape engine starts its GPU in local RAM and jumps into its code
// in main RAM: that is running code, not a runaway, so the watchdog stays
// silent for the whole run.
TEST_F(CorvaneHeadlessRuns, PolyEngineRunsWithoutAWatchdogFinding)
{
    REQUIRE_HOMEBREW("poly_engine.j64");
    const toolrun::Output run = RunHeadless({kHomebrew + "/poly_engine.j64", "--frames", "600"});
    ASSERT_EQ(run.exitCode, 0) << Last(run.errLines);
    EXPECT_EQ(Last(run.lines), "headless: OK (1 load(s))");
    // Every line of standard error is checked for both watchdog markers, so a finding anywhere in
    // the 600 frames fails the test.
    for (const std::string &line : run.errLines) {
        EXPECT_EQ(line.find("[CRASH-DETECT]"), std::string::npos) << line;
        EXPECT_EQ(line.find("Core watchdog"), std::string::npos) << line;
    }
}

TEST_F(CorvaneHeadlessRuns, DumpedFrameIsTheCoresPicture)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    // --dump-frame with the base name "out" writes one PNG per load, numbered from 0, so the only
    // load here writes out.0.png.
    const toolrun::Output run = RunHeadless({cart, "--frames", "300", "--dump-frame", Path("out")});
    ASSERT_EQ(run.exitCode, 0);
    PngImage ours{}, theirs{};
    const std::string a = ReadFile(Path("out.0.png"));
    // PngDecode returns null on success, which is what the check expects; on success it fills
    // `ours`, which must then be freed.
    ASSERT_EQ(PngDecode((const uint8_t *)a.data(), a.size(), &ours), nullptr);
    EXPECT_GT(ours.width, 0u);
    // Without the repeated runs, the test stops after checking that the dump decodes, and frees
    // the image on this early exit too.
    if (!sanpass::RunsRepeats()) {
        PngImageFree(&ours);
        return;
    }
    // corerun is asked for the same count, 300, as fields, so both pictures are from the same
    // point of the game.
    const toolrun::Output core = toolrun::Run(testpaths::kCorerun, {"--fields", "300", "--png", Path("core.png"), cart});
    ASSERT_EQ(core.exitCode, 0);
    const std::string b = ReadFile(Path("core.png"));
    ASSERT_EQ(PngDecode((const uint8_t *)b.data(), b.size(), &theirs), nullptr);
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.height, theirs.height);
    EXPECT_EQ(ours.channels, theirs.channels);
    // The pixel bytes are compared only when size and channels agree, so memcmp never reads past
    // the end of the smaller image. The length is width*height*channels, e.g. 320*224*3.
    if (ours.width == theirs.width && ours.height == theirs.height && ours.channels == theirs.channels) {
        EXPECT_EQ(memcmp(ours.rows, theirs.rows, (size_t)ours.width * ours.height * ours.channels), 0);
    }
    PngImageFree(&ours);
    PngImageFree(&theirs);
}

TEST_F(CorvaneHeadlessRuns, JagBallComesBackFromItsStateTheSame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    // `plain` stays empty when repeats are off; it is only read under the same condition.
    toolrun::Output plain;
    if (sanpass::RunsRepeats()) {
        plain = RunHeadless({cart, "--frames", "300"});
        ASSERT_EQ(plain.exitCode, 0);
    }
    // Each thread mode gets its own data folder, so the state written by the "off" run cannot be
    // loaded by the "on" run.
    for (const char *thread : {"off", "on"}) {
        const std::string data = Path(std::string("data-") + thread);
        const toolrun::Output run =
            RunHeadless({"--data-dir", data, cart, "--frames", "300", "--state-roundtrip", "--emu-thread", thread});
        EXPECT_EQ(run.exitCode, 0) << thread << ": " << Last(run.errLines);
        std::smatch m;
        const std::string state = run.One("STATE roundtrip ");
        // The two hashes are of the frame reached after saving and of the frame reached after
        // loading that state back. A round trip that changed anything would make them differ.
        ASSERT_TRUE(std::regex_match(state, m, std::regex("STATE roundtrip ([0-9a-f]{8}) ([0-9a-f]{8})"))) << state;
        EXPECT_EQ(m[1], m[2]) << thread;
        // The HASH line reports the frame from before the round trip, after
        // the STATE line.
        EXPECT_EQ(run.Starting("HASH ").size(), 1u) << thread;
        if (sanpass::RunsRepeats()) {
            EXPECT_EQ(run.One("HASH "), plain.One("HASH ")) << thread;
        }
        // Exactly three lines on standard output: the STATE line first, then the HASH line, then
        // the summary.
        ASSERT_EQ(run.lines.size(), 3u) << thread;
        EXPECT_EQ(run.lines[0], state);
        // The state and its thumbnail are named after the content's stem, jag_ball, under states/
        // in the data folder.
        EXPECT_TRUE(Exists(data + "/states/jag_ball.slot0.state")) << thread;
        EXPECT_TRUE(Exists(data + "/states/jag_ball.slot0.png")) << thread;
    }
}

// Two cartridges of one file name, one data folder: the second's round trip
// writes and loads its states under a name of its own and leaves the first
// one's slot byte for byte.
TEST_F(CorvaneHeadlessRuns, TheStateRoundTripOfASecondGameOfOneNameKeepsToItsOwnName)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    REQUIRE_HOMEBREW("poly_engine.j64");
    // Two folders give two different cartridges the same file name, game.j64, so a save named only
    // by stem would collide.
    std::filesystem::create_directories(Path("a"));
    std::filesystem::create_directories(Path("b"));
    std::filesystem::copy_file(kHomebrew + "/jag_ball.j64", Path("a/game.j64"));
    std::filesystem::copy_file(kHomebrew + "/poly_engine.j64", Path("b/game.j64"));
    const std::string data = Path("data"), states = data + "/states/";
    const toolrun::Output first =
        RunHeadless({"--data-dir", data, Path("a/game.j64"), "--frames", "60", "--state-roundtrip"});
    ASSERT_EQ(first.exitCode, 0) << Last(first.errLines);
    // A copy of the first game's three slot files, in the same order as the byte-for-byte
    // comparison loop reads them after the second run.
    std::vector<std::string> kept;
    for (const char *name : {"game.slot0.state", "game.slot0.state.id", "game.slot0.png"})
        kept.push_back(ReadFile(states + name));

    const toolrun::Output second =
        RunHeadless({"--data-dir", data, Path("b/game.j64"), "--frames", "60", "--state-roundtrip"});
    ASSERT_EQ(second.exitCode, 0) << Last(second.errLines);
    std::smatch m;
    const std::string state = second.One("STATE roundtrip ");
    ASSERT_TRUE(std::regex_match(state, m, std::regex("STATE roundtrip ([0-9a-f]{8}) ([0-9a-f]{8})"))) << state;
    // The second game's own round trip must still come back to the same frame.
    EXPECT_EQ(m[1], m[2]);
    size_t i = 0;
    for (const char *name : {"game.slot0.state", "game.slot0.state.id", "game.slot0.png"})
        EXPECT_TRUE(ReadFile(states + name) == kept[i++]) << name << " is the first game's";
    std::vector<std::string> own;
    // Collects only the files whose names start with "game-": the names given to the second game.
    for (const auto &entry : std::filesystem::directory_iterator(states))
        if (entry.path().filename().string().rfind("game-", 0) == 0)
            own.push_back(entry.path().filename().string());
    std::sort(own.begin(), own.end());
    ASSERT_EQ(own.size(), 3u);
    // After sorting, .png comes before .state, and .state comes before .state.id because it is a
    // prefix of it. own[0] is therefore the thumbnail. Its first 13 characters, "game-" plus eight
    // hex digits, name the other two files.
    EXPECT_TRUE(std::regex_match(own[0], std::regex("game-[0-9A-F]{8}\\.slot0\\.png"))) << own[0];
    EXPECT_EQ(own[1], own[0].substr(0, 13) + ".slot0.state");
    EXPECT_EQ(own[2], own[0].substr(0, 13) + ".slot0.state.id");
}

TEST_F(CorvaneHeadlessRuns, BadFilesFailToLoadAndNoContentIsRefused)
{
    const std::string empty = Content("empty.j64", "");
    // Content writes a newline, so the file is truncated to zero bytes to make it really empty.
    std::filesystem::resize_file(empty, 0);
    // This path is never created; it tests a file that does not exist.
    const std::string missing = Path("missing.j64");
    for (const std::string &file : {empty, missing}) {
        const toolrun::Output run = RunHeadless({file});
        EXPECT_EQ(run.exitCode, 1) << file;
        const std::string stem = std::filesystem::path(file).stem().string();
        // The notice must be longer than its prefix, so a reason is given after the colon.
        const std::string notice = Last(run.ErrStarting("[osd] Could not open " + stem + ": "));
        EXPECT_GT(notice.size(), ("[osd] Could not open " + stem + ": ").size()) << "no reason given for " << file;
        EXPECT_TRUE(run.HasErr("headless: FAIL could not load " + file)) << file;
        // A failed load prints nothing on standard output, not even a HASH line.
        EXPECT_TRUE(run.lines.empty()) << file;
    }

    // With no content at all, the exit code is 2, not the load-failure 1. The message is not a
    // FAIL line.
    const toolrun::Output none = RunHeadless({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.HasErr("headless: no content given"));
    EXPECT_TRUE(none.ErrStarting("headless: FAIL").empty());
}

TEST_F(CorvaneHeadlessRuns, ContentThatIsNotARegularFileOrTooLargeIsRefusedAtOnce)
{
    const std::string fifo = Path("fifo.j64"), folder = Path("folder.j64"), huge = Path("huge.j64");
    // Opening a FIFO with no writer can block, which is why these runs go through timeout.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    // One byte over a 16 MiB cartridge with its 512-byte header, never written.
    { std::ofstream(huge, std::ios::binary); }
    // 16 MiB is 16777216 bytes; adding the 512-byte header and one more byte gives 16777729.
    // Resizing sets the length without writing any data.
    std::filesystem::resize_file(huge, (16u << 20) + 513);
    const struct {
        std::string file, reason;
    } cases[] = {
        {fifo, fifo + " is not a regular file"},
        {folder, folder + " is not a regular file"},
        {huge, huge + " is over 16 MiB and 512 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // A run that waits on the file is ended by the time-out (exit 124).
        const toolrun::Output run = toolrun::Run("timeout", {"60", testpaths::kCorvaneExe, "--headless", c.file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.HasErr("open failed: " + c.reason)) << Last(run.errLines);
        EXPECT_TRUE(run.HasErr("headless: FAIL could not load " + c.file));
        EXPECT_TRUE(run.lines.empty());
    }
}

TEST_F(CorvaneHeadlessRuns, BiosBootWithoutABiosFailsHonestly)
{
    // Booting with no content needs a BIOS. Without one, the run fails with exit 1 and prints no
    // frame hash.
    const toolrun::Output run = RunHeadless({"--no-content"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.HasErr("headless: FAIL could not boot the BIOS"));
    EXPECT_TRUE(run.One("HASH ").empty());
}

// --- the program with the scripted core ---------------------------------

TEST_F(CorvaneHeadlessRuns, EachLoadHasItsLinesAndItsDumpAndLeavesNoEmptySaveFolder)
{
    const std::string a = Content("a.j64", "first"), b = Content("b.j64", "second");
    const std::string data = Path("data");
    for (const char *thread : {"off", "on"}) {
        // The data folder is removed before each mode, so the checks on save folders see only this
        // run's folders.
        std::filesystem::remove_all(data);
        const toolrun::Output run = RunScripted({"--data-dir", data, a, b, "--frames", "10", "--dump-frame",
                                              Path("out"), "--emu-thread", thread});
        EXPECT_EQ(run.exitCode, 0) << thread;
        // Ten frames at 800 audio frames each is 8000. The scripted core reports two options, both
        // set.
        const std::string line = "HASH " + Hex8(ScriptedHash(10)) + " 320x224 audio_frames=8000 options=2/2 ";
        // The HASH lines come in load order, a then b, and each ends with its own path.
        EXPECT_EQ(run.Starting("HASH "), (std::vector<std::string>{line + a, line + b})) << thread;
        EXPECT_EQ(run.ErrStarting("TIMING 10 frames: ").size(), 2u) << thread;
        // Each load had a save folder of its own; nothing was saved in them.
        EXPECT_FALSE(std::filesystem::exists(data + "/saves0")) << thread;
        EXPECT_FALSE(std::filesystem::exists(data + "/saves1")) << thread;
        EXPECT_TRUE(std::filesystem::is_directory(data)) << thread;
        // One dump per load: out.0.png for a, out.1.png for b.
        EXPECT_TRUE(Exists(Path("out.0.png"))) << thread;
        EXPECT_TRUE(Exists(Path("out.1.png"))) << thread;
        // The summary counts two loads and adds the thread note only when the emulation thread was
        // used.
        EXPECT_EQ(Last(run.lines), std::string("headless: OK (2 load(s)") +
                                       (std::string(thread) == "on" ? ", emulation thread)" : ")"));
    }
}

// Inline, on the emulation thread in batches, and one frame at a time (a
// mock achievements session, or a Neuro server, which also paces the frames
// at 60 per second): the same frames, the same result.
TEST_F(CorvaneHeadlessRuns, EveryWayOfRunningFramesGivesTheSameResult)
{
    const std::string a = Content("a.j64", "say");
    // Forty frames give audio_frames=32000 at 800 per frame. Every mode must print this exact
    // line.
    const std::string line = "HASH " + Hex8(ScriptedHash(40)) + " 320x224 audio_frames=32000 options=2/2 " + a;
    const std::vector<std::vector<std::string>> modes = {
        {"--emu-thread", "off"},
        {"--emu-thread", "on"},
        {"--emu-thread", "on", "--ra-mock", std::string(testpaths::kCoreTestData) + "/ra-mock"},
        {"--emu-thread", "on", "--neuro", "ws://127.0.0.1:9"},
    };
    for (const std::vector<std::string> &mode : modes) {
        std::vector<std::string> args = {a, "--frames", "40"};
        // The mode's flags follow the content and frame count on the command line.
        args.insert(args.end(), mode.begin(), mode.end());
        const toolrun::Output run = RunScripted(args);
        // Names the mode in failure messages: the third word (--ra-mock or --neuro) when there is
        // one, otherwise the thread setting.
        const std::string name = mode.size() > 2 ? mode[2] : mode[1];
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.ErrText();
        EXPECT_EQ(run.Starting("HASH "), std::vector<std::string>{line}) << name;
        EXPECT_TRUE(run.HasErr("[osd] scripted says hello")) << name;
    }
}

TEST_F(CorvaneHeadlessRuns, StateRoundTripRunsOnEitherThread)
{
    const std::string a = Content("a.j64", "states");
    for (const char *thread : {"off", "on"}) {
        const toolrun::Output run = RunScripted({"--data-dir", Path(std::string("data-") + thread), a, "--frames",
                                                 "10", "--state-roundtrip", "--emu-thread", thread});
        EXPECT_EQ(run.exitCode, 0) << thread << ": " << Last(run.errLines);
        // Both hashes are of frame 70 of the load: 60 frames after the save,
        // and 60 after the state of frame 10 came back.
        const std::string hash = Hex8(ScriptedHash(70));
        // 70 is 10 frames before the save plus 60 frames run after it.
        EXPECT_EQ(run.One("STATE roundtrip "), "STATE roundtrip " + hash + " " + hash) << thread;
        // The first 13 characters are "HASH " plus the eight hex digits, so only the hash is
        // compared; it is of frame 10, from before the round trip.
        EXPECT_EQ(run.One("HASH ").substr(0, 13), "HASH " + Hex8(ScriptedHash(10))) << thread;
    }
}

TEST_F(CorvaneHeadlessRuns, DumpedFrameHoldsTheDeliveredPixels)
{
    const std::string a = Content("a.j64", "plain");
    // Three frames, so the red byte of every pixel is 3.
    const toolrun::Output run = RunScripted({a, "--frames", "3", "--dump-frame", Path("out")});
    ASSERT_EQ(run.exitCode, 0);
    const std::string bytes = ReadFile(Path("out.0.png"));
    PngImage image{};
    ASSERT_EQ(PngDecode((const uint8_t *)bytes.data(), bytes.size(), &image), nullptr);
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 224u);
    ASSERT_EQ(image.channels, 3u);
    // Pixel (x, y) of frame 3 is 0x03xxyy: red 3, green x, blue y.
    for (const auto &[x, y] : std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {17, 5}, {319, 223}}) {
        // The rows are row-major with three bytes per pixel: (17, 5) starts at (5*320+17)*3 =
        // 4851.
        const uint8_t *p = image.rows + ((size_t)y * 320 + x) * 3;
        EXPECT_EQ(p[0], 3) << x << "," << y;
        // Green holds x masked to a byte, so at x = 319 it is 63.
        EXPECT_EQ(p[1], x & 0xff) << x << "," << y;
        EXPECT_EQ(p[2], y & 0xff) << x << "," << y;
    }
    PngImageFree(&image);
}

TEST_F(CorvaneHeadlessRuns, CoreStateKeptAcrossLoadsIsCaught)
{
    struct Case {
        std::string words;
        int code;
    };
    // "plain" must reload a to the same hash and exit 0. "keep-state" must be caught and exit 1.
    for (const Case &c : {Case{"plain", 0}, Case{"keep-state", 1}}) {
        const std::string a = Content("a.j64", c.words + " a"), b = Content("b.j64", c.words + " b");
        // Loading a, then b, then a again lets the third load's hash be compared with the first's.
        const toolrun::Output run = RunScripted({a, b, a, "--frames", "5"});
        EXPECT_EQ(run.exitCode, c.code) << c.words;
        const std::vector<std::string> hashes = run.Starting("HASH ");
        ASSERT_EQ(hashes.size(), 3u) << c.words;
        // Characters 5 to 12 of a HASH line are its eight hex digits, just after "HASH ".
        const std::string first = hashes[0].substr(5, 8), last = hashes[2].substr(5, 8);
        // The expected failure message is built from the hashes the run actually printed.
        const std::string leak = "headless: FAIL " + a + " hashed " + first + " then " + last +
                                 " after another game was loaded in between -- core state leaked across a reload";
        if (c.code == 0) {
            EXPECT_EQ(first, last);
            EXPECT_EQ(Last(run.lines), "headless: OK (3 load(s))");
        } else {
            EXPECT_TRUE(run.HasErr(leak)) << Last(run.errLines);
            EXPECT_TRUE(run.One("headless: OK").empty());
        }
    }
}

TEST_F(CorvaneHeadlessRuns, NoFramesGiveNoAudioAndNoPicture)
{
    const std::string a = Content("a.j64", "plain");
    // Zero frames: the run still prints its TIMING and HASH lines. The hash is the FNV starting
    // value for a 0x0 picture, with no audio, and exit 1 comes with two separate FAIL lines.
    const toolrun::Output run = RunScripted({a, "--frames", "0"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.ErrStarting("TIMING 0 frames: ").size(), 1u);
    EXPECT_EQ(run.One("HASH "), "HASH 811c9dc5 0x0 audio_frames=0 options=2/2 " + a);
    EXPECT_TRUE(run.HasErr("headless: FAIL " + a + " produced no audio"));
    EXPECT_TRUE(run.HasErr("headless: FAIL " + a + " produced no video frame"));
}

TEST_F(CorvaneHeadlessRuns, FrameDifferingOnlyInTopBytesIsBlank)
{
    const std::string blank = Content("blank.j64", "blank");
    const std::string failure = "headless: FAIL " + blank + " ended on a uniform (blank) frame";
    const toolrun::Output run = RunScripted({blank, "--frames", "4"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.HasErr(failure));
    EXPECT_EQ(run.Starting("HASH ").size(), 1u);

    // --allow-blank turns off only the blank-frame check; the run then passes.
    const toolrun::Output allowed = RunScripted({blank, "--frames", "4", "--allow-blank"});
    EXPECT_EQ(allowed.exitCode, 0);
    EXPECT_FALSE(allowed.HasErr(failure));
    EXPECT_EQ(Last(allowed.lines), "headless: OK (1 load(s))");

    // Blank allowed, but a load that showed nothing still fails.
    const toolrun::Output none = RunScripted({blank, "--frames", "0", "--allow-blank"});
    // The missing-frame check still applies with --allow-blank, and the blank check does not
    // report on a run with no frames.
    EXPECT_TRUE(none.HasErr("headless: FAIL " + blank + " produced no video frame"));
    EXPECT_FALSE(none.HasErr(failure));
}

TEST_F(CorvaneHeadlessRuns, ExpectedHashIsComparedAsWholeText)
{
    const std::string a = Content("a.j64", "plain");
    const std::string hash = Hex8(ScriptedHash(6));
    std::string upper = hash;
    // An uppercase expected hash must be accepted, so the comparison ignores case.
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    const toolrun::Output right = RunScripted({a, "--frames", "6", "--expect-hash", upper});
    EXPECT_EQ(right.exitCode, 0);
    EXPECT_EQ(Last(right.lines), "headless: OK (1 load(s))");

    // "0X" is not stripped. The failure message shows the expected text in lowercase, so the
    // prefix makes the whole text differ.
    const toolrun::Output prefixed = RunScripted({a, "--frames", "6", "--expect-hash", "0X" + upper});
    EXPECT_EQ(prefixed.exitCode, 1);
    EXPECT_TRUE(prefixed.HasErr("headless: FAIL frame hash " + hash + ", expected 0x" + hash));
    EXPECT_TRUE(prefixed.One("headless: OK").empty());
}

TEST_F(CorvaneHeadlessRuns, ChecksThatEndTheRun)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> lines;
    };
    // Two loads are given so that a check ending the run can be seen to stop before the second
    // one.
    const std::string a = Content("a.j64", "plain bios-cart"), b = Content("b.j64", "plain b");
    const Case cases[] = {
        {{"--expect-bios", "cart:system"},
         1,
         {"headless: FAIL expected the Cart boot ROM from 'system', the core ran 'builtin'"}},
        {{"--expect-bios", "cart:builtin", "--expect-bios", "cd:file"},
         1,
         {"BIOS CD BIOS: (not staged)", "headless: FAIL expected the CD BIOS from 'file', the core ran 'nothing'"}},
        {{"--option", "scripted_speed=warp"}, 2, {"headless: FAIL an --option override was rejected by the core"}},
        {{"--expect-controls-overlay", "shown"},
         1,
         {"headless: FAIL the controls overlay is hidden after the load, expected showing"}},
        // Save states need a core that can write one; this one cannot.
        {{"--state-roundtrip"}, 1, {"headless: FAIL state or thumbnail was not written"}},
    };
    for (const Case &c : cases) {
        // Each case's flags come after two loads of two frames each.
        std::vector<std::string> args = {a, b, "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const toolrun::Output run = RunScripted(args);
        EXPECT_EQ(run.exitCode, c.code) << c.args[0];
        for (const std::string &line : c.lines)
            EXPECT_TRUE(run.HasErr(line)) << c.args[0] << ": " << line;
        // The run ends at the first load: no second load, no OK line.
        EXPECT_LE(run.Starting("HASH ").size(), 0u) << c.args[0];
        // Exactly one Loaded notice, so b was never loaded.
        EXPECT_EQ(run.ErrStarting("[osd] Loaded ").size(), 1u) << c.args[0];
        EXPECT_TRUE(run.One("headless: OK").empty()) << c.args[0];
    }
}

TEST_F(CorvaneHeadlessRuns, MatchingExpectationsPass)
{
    const std::string a = Content("a.j64", "plain bios-cart bios-cd");
    const toolrun::Output run = RunScripted({a, "--frames", "2", "--expect-bios", "cart:builtin", "--expect-bios",
                                          "cd:file", "--expect-controls-overlay", "hidden", "--option",
                                          "scripted_speed=on", "--print-controls"});
    EXPECT_EQ(run.exitCode, 0) << Last(run.errLines);
    const std::vector<std::string> bios = run.ErrStarting("BIOS ");
    ASSERT_EQ(bios.size(), 2u);
    // rfind at position 0 tests whether the line starts with the prefix, and the Cart line must
    // say nothing about a refusal.
    EXPECT_EQ(bios[0].rfind("BIOS Cart boot ROM: ", 0), 0u) << bios[0];
    EXPECT_EQ(bios[0].find("refused"), std::string::npos) << bios[0];
    EXPECT_EQ(bios[1].rfind("BIOS CD BIOS: ", 0), 0u) << bios[1];
    // "  [a named file was refused]" is 28 characters, two spaces and 26 more. If its last
    // occurrence starts 28 characters before the end, the CD line ends with it.
    EXPECT_EQ(bios[1].size() - bios[1].rfind("  [a named file was refused]"), 28u) << bios[1];
    EXPECT_EQ(Last(run.lines), "headless: OK (1 load(s))");
}

TEST_F(CorvaneHeadlessRuns, ChecksThatFailAndGoOn)
{
    const std::string a = Content("a.j64", "plain"), b = Content("b.j64", "plain b");
    // Checks that record a failure for a load and let the run go on to the next load.
    const std::vector<std::vector<std::string>> cases = {
        {"--disc-swap", Path("other.cue")},
        {"--disc-insert", Path("other.cue")},
        {"--expect-discs", "2"},
        {"--expect-ram", "100=00"},
        {"--ra-expect-unlock", "1"},
    };
    // Every case runs in both thread modes: ten runs in all.
    for (const char *thread : {"off", "on"})
        for (const std::vector<std::string> &extra : cases) {
            std::vector<std::string> args = {a, b, "--frames", "2", "--emu-thread", thread};
            args.insert(args.end(), extra.begin(), extra.end());
            const toolrun::Output run = RunScripted(args);
            EXPECT_EQ(run.exitCode, 1) << extra[0] << " " << thread;
            // Both loads ran and reported, each with its own failure.
            EXPECT_EQ(run.Starting("HASH ").size(), 2u) << extra[0] << " " << thread;
            // Exactly two FAIL lines, one for each load.
            EXPECT_EQ(run.ErrStarting("headless: FAIL ").size(), 2u) << extra[0] << " " << thread;
            EXPECT_TRUE(run.One("headless: OK").empty()) << extra[0] << " " << thread;
        }
}

TEST_F(CorvaneHeadlessRuns, CoreMessagesAreEchoed)
{
    const std::string a = Content("a.j64", "say");
    for (const char *thread : {"off", "on"}) {
        const toolrun::Output run = RunScripted({a, "--frames", "20", "--emu-thread", thread});
        // A run that only echoes a core message must still pass.
        EXPECT_EQ(run.exitCode, 0) << thread;
        EXPECT_TRUE(run.HasErr("[osd] scripted says hello")) << thread;
    }
}

TEST_F(CorvaneHeadlessRuns, InterruptDuringFramesQuitsCleanlyWithTheCodeSoFar)
{
    const std::string slow = Content("slow.j64", "slow"), blank = Content("blank.j64", "blank");
    struct Case {
        std::vector<std::string> files;
        int code;
    };
    // Slow alone is interrupted with nothing failed, so it exits 0. After blank has failed, the
    // interrupt keeps that exit 1.
    for (const Case &c : {Case{{slow}, 0}, Case{{blank, slow}, 1}}) {
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        // Long enough that the interrupt comes during the last load's frames.
        args.insert(args.end(), {"--frames", "3000"});
        // The process runs in the background with its output sent to files, so it can be signalled
        // while its frames run; --headless is given by hand here.
        toolrun::Background run(testpaths::kScriptedExe, args, Path("out.txt"), Path("err.txt"));
        ASSERT_GT(run.pid, 0);
        // Waits until every file's Loaded notice has appeared, so the signal arrives during the
        // last load.
        ASSERT_TRUE(run.waitForErr("[osd] Loaded ", c.files.size())) << ReadFile(Path("err.txt"));
        EXPECT_EQ(run.signalAndWait(SIGINT), c.code) << c.files.size();
        const std::vector<std::string> out = toolrun::SplitLines(ReadFile(Path("out.txt")));
        EXPECT_EQ(Last(out), "headless: quit requested, exiting cleanly");
        // Only the loads before the interrupted one reported a result.
        size_t hashes = 0;
        for (const std::string &line : out)
            hashes += line.rfind("HASH ", 0) == 0;
        // Only the loads before the last one print a HASH: one fewer than the number of files.
        EXPECT_EQ(hashes, c.files.size() - 1);
    }
}

TEST_F(CorvaneHeadlessRuns, BlockedCoreEndsTheProcessAtExit)
{
    const std::string stuck = Content("stuck.j64", "block-unload");
    const toolrun::Output run = RunScripted({stuck, "--frames", "3", "--emu-thread", "on"});
    // The run finishes its frames and prints its OK summary. Exit code 3 then reports the
    // emulation thread not answering at exit.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.Starting("HASH ").size(), 1u);
    EXPECT_EQ(Last(run.lines), "headless: OK (1 load(s), emulation thread)");
    EXPECT_TRUE(run.HasErr("[emu] the emulation thread did not answer within 3 s (the core is blocked); exiting "
                           "without unloading"));
}

}  // namespace
