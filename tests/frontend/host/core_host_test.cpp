// The core host against the scripted test core: session start, content and
// no-content loads with every failure, playlists, frames, sound and the
// refusals inside a frame.
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tests a core host session against the scripted core: starting and stopping the core, loading
// content from a file, a byte image, a full path or a playlist, booting without content, the text
// each refused load gives, the video, sound and input callbacks, and the calls refused inside a
// frame. Most tests set scripted::script() before calling the host, then check the host's fields
// and scripted::record(), which shows what the core received. The static callbacks of cx::CoreHost
// are also called directly, as a core would. expectIdle is the state that each refused load and
// each unload is checked against.
class CoreHostSessionTest : public CoreHostTest
{
protected:
    // Nothing of a session is left: no core running, no names.
    static void expectIdle(const cx::CoreHost &h)
    {
        EXPECT_FALSE(h.sessionStarted);
        EXPECT_FALSE(h.contentLoaded);
        EXPECT_FALSE(h.isLoaded());
        EXPECT_EQ(h.mountedPath, "");
        EXPECT_EQ(h.displayName, "");
        EXPECT_EQ(h.contentPath, "");
        EXPECT_EQ(h.saveStem, "");
        EXPECT_FALSE(h.bytesHeld);
        EXPECT_TRUE(h.contentBytes.empty());
        // The scripted core must also show that it was deinitialised and holds no game, not only
        // the host's flags.
        EXPECT_FALSE(scripted::record().initialised);
        EXPECT_FALSE(scripted::record().loaded);
    }
};

TEST_F(CoreHostSessionTest, LoadFailuresGiveTheirTextAndLeaveTheHostIdle)
{
    struct Case {
        const char *what;
        // Sets the script and returns the path to load.
        std::function<std::string()> setUp;
        // When set, loadNoContent is called and the path is unused.
        bool noContent;
        // The expected text; "$" stands for the path.
        std::string error;
        // Set when the failure comes after the core was started, so the session stays up until it
        // is stopped.
        bool coreStaysInitialised;
        int coreLoads; // retro_load_game calls: 0 when refused before the core saw the content
    } cases[] = {
        {"missing file", [this] { return Path("missing.j64"); }, false, "cannot read $", false, 0},
        {"empty file", [this] { return cartridge("empty.j64", ""); }, false, "cannot read $", false, 0},
        {"a FIFO, never opened",
         [this] {
             // Opening a FIFO that has no writer would block, so it has to be turned away by its
             // type first.
             mkfifo(Path("fifo.j64").c_str(), 0600);
             return Path("fifo.j64");
         },
         false, "$ is not a regular file", false, 0},
        {"a folder",
         [this] {
             std::filesystem::create_directories(Path("folder.j64"));
             return Path("folder.j64");
         },
         false, "$ is not a regular file", false, 0},
        {"larger than any image the core takes",
         [this] {
             const std::string path = cartridge("huge.j64", "x");
             // One byte over the limit: 16u << 20 is 16 MiB, and 513 is one more than the 512
             // extra bytes the error names.
             std::filesystem::resize_file(path, (16u << 20) + 513);
             return path;
         },
         false, "$ is over 16 MiB and 512 bytes", false, 0},
        {"full-path file missing",
         [this] {
             // A full-path extension means the file is opened by path rather than read, so a
             // missing one reports "cannot open".
             scripted::script().fullpathExtensions = "cue|chd";
             return Path("missing.cue");
         },
         false, "cannot open $", false, 0},
        {"refused content",
         [this] {
             // The core saw the content and refused it, so one load call is counted.
             scripted::script().acceptContent = false;
             return cartridge("refused.j64");
         },
         false, "the core rejected $", false, 1},
        {"playlist naming a track file",
         [this] {
             WriteFile(Path("track.bin"), "data");
             // The playlist names a track file, which is refused before the core is asked to load
             // anything.
             WriteFile(Path("Game.m3u"), "track.bin\n");
             return Path("Game.m3u");
         },
         false, "Game.m3u lists " + std::string("@/track.bin") + ", which is not a CD image (cue, cdi, chd or iso)",
         false, 0},
        {"no options",
         [this] {
             // No options registered: the core was started, so it stays initialised, but no load
             // was tried.
             scripted::script().options = scripted::Script::Options::None;
             return cartridge("game.j64");
         },
         false, "core did not register its options", true, 0},
        {"no-game boot unsupported",
         [] {
             // The core does not declare a boot without content, so the host refuses before any
             // load call.
             scripted::script().declareNoGame = false;
             return std::string();
         },
         true, "the core does not support booting without content", false, 0},
        {"no-game boot refused",
         [] {
             // The core declares support but refuses the boot, so one load call is counted.
             scripted::script().acceptNoGame = false;
             return std::string();
         },
         true, "the core failed to boot without content", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh script per case, so what one case set does not reach the next.
        scripted::reset();
        const std::string path = c.setUp();
        std::string want = c.error;
        // "$" becomes the path from setUp, so "cannot read $" for the missing file reads "cannot
        // read " and that file's full path.
        if (size_t at = want.find('$'); at != std::string::npos)
            want.replace(at, 1, path);
        // "@" becomes the test folder, where the playlist's entry was resolved.
        if (size_t at = want.find('@'); at != std::string::npos)
            want.replace(at, 1, dir);

        std::string error;
        const bool ok = c.noContent ? host().loadNoContent(error) : host().loadContent(path, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, want);
        // Load calls show whether the host or the core refused: 0 for the host, 1 for the core.
        EXPECT_EQ(scripted::record().loadCalls, c.coreLoads);
        EXPECT_FALSE(host().isLoaded());
        EXPECT_EQ(host().displayName, "");
        EXPECT_EQ(host().saveStem, "");
        if (c.coreStaysInitialised) {
            // Until the next session operation ends it.
            EXPECT_TRUE(host().sessionStarted);
            EXPECT_TRUE(scripted::record().initialised);
            // Stopping the session ends the core, so expectIdle holds after it.
            host().stopSession();
            EXPECT_FALSE(scripted::record().initialised);
        }
        expectIdle(host());
        EXPECT_EQ(scripted::record().unloadCalls, 0) << "nothing was loaded, so nothing is unloaded";
    }
}

// A refused load says why in the core's own words: the last error line the
// core logged during that load, without the tag of the part that logged it.
TEST_F(CoreHostSessionTest, AFailedLoadEndsWithTheCoresLastErrorLine)
{
    using Log = std::vector<std::pair<int, std::string>>;
    // Each case logs lines during a refused load; the expected text adds the last ERROR line after
    // a colon, with its leading bracketed tag removed, and adds nothing when no ERROR line was
    // logged.
    const struct {
        const char *what;
        bool noContent;
        Log log;
        std::string error;  // "$" stands for the path
    } cases[] = {
        {"the last error line, its tag dropped",
         false,
         {{RETRO_LOG_WARN, "[CART] a warning"},
          {RETRO_LOG_ERROR, "[CART] first error"},
          {RETRO_LOG_ERROR, "[BOOT] this content needs the boot ROM -- put jagboot.rom in the system directory"},
          {RETRO_LOG_INFO, "[BOOT] a note after it"}},
         "the core rejected $: this content needs the boot ROM -- put jagboot.rom in the system directory"},
        {"a line without a tag stays whole", false, {{RETRO_LOG_ERROR, "bad header"}}, "the core rejected $: bad header"},
        {"warnings are no reason", false, {{RETRO_LOG_WARN, "[CART] odd size"}}, "the core rejected $"},
        {"a boot without content", true, {{RETRO_LOG_ERROR, "[BOOT] no CD BIOS was found"}},
         "the core failed to boot without content: no CD BIOS was found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scripted::reset();
        const std::string path = c.noContent ? std::string() : cartridge("refused.j64");
        // Both refusals are set, so the same script serves the content cases and the boot without
        // content.
        scripted::script().acceptContent = false;
        scripted::script().acceptNoGame = false;
        scripted::script().loadLog = c.log;
        std::string want = c.error;
        if (size_t at = want.find('$'); at != std::string::npos)
            want.replace(at, 1, path);
        std::string error;
        EXPECT_FALSE(c.noContent ? host().loadNoContent(error) : host().loadContent(path, error));
        EXPECT_EQ(error, want);
    }

    // An error logged during an earlier, successful load is not the reason
    // for a later failure.
    scripted::reset();
    scripted::script().loadLog = {{RETRO_LOG_ERROR, "[CART] harmless complaint"}};
    std::string error;
    ASSERT_TRUE(host().loadContent(cartridge("good.j64"), error)) << error;
    // The unload and the new load must drop the first load's error line, so the refusal below has
    // no reason after it.
    host().unloadContent();
    scripted::script().loadLog.clear();
    scripted::script().acceptContent = false;
    const std::string refused = cartridge("refused.j64");
    EXPECT_FALSE(host().loadContent(refused, error));
    EXPECT_EQ(error, "the core rejected " + refused);
}

TEST_F(CoreHostSessionTest, AStartedSessionFollowsTheOrderAndKeepsTheOptionKeys)
{
    // Both option interfaces must register the same three keys in their order.
    for (scripted::Script::Options how : {scripted::Script::Options::V2, scripted::Script::Options::V2Intl}) {
        scripted::reset();
        scripted::script().options = how;
        scripted::script().optionKeys = {"scripted_one", "scripted_two", "scripted_three"};
        // captureCount must rise by exactly one for the start.
        const uint32_t captures = host().captureCount;
        std::string error;
        ASSERT_TRUE(host().startSession(error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(scripted::record().setEnvironmentCalls, 1);
        EXPECT_EQ(scripted::record().initCalls, 1);
        EXPECT_TRUE(host().sessionStarted);
        ASSERT_EQ(host().defs.size(), 3u);
        EXPECT_EQ(host().defs[0].key, "scripted_one");
        EXPECT_EQ(host().defs[2].key, "scripted_three");
        // The middle option's default, "off", comes from the scripted table.
        EXPECT_EQ(host().defs[1].defaultValue, "off");
        EXPECT_EQ(host().captureCount, captures + 1);
        // systemInfo is filled from the core when the session starts.
        EXPECT_STREQ(host().systemInfo.library_name, "Scripted");

        // A second start ends the first session before it begins.
        ASSERT_TRUE(host().startSession(error));
        EXPECT_EQ(scripted::record().deinitCalls, 1);
        EXPECT_EQ(scripted::record().initCalls, 2);
        host().stopSession();
        EXPECT_EQ(scripted::record().deinitCalls, 2);
    }
}

TEST_F(CoreHostSessionTest, LoadingAFileHandsItsBytesAndNamesTheContent)
{
    const std::string path = cartridge("Space Race.j64", "CARTRIDGE BYTES");
    std::string error;
    ASSERT_TRUE(host().loadContent(path, error)) << error;
    const scripted::Record &r = scripted::record();
    EXPECT_EQ(r.lastPath, path);
    // The extension is not in the full-path list, so the core receives the bytes along with the
    // path.
    EXPECT_TRUE(r.lastHadData);
    EXPECT_EQ(std::string(r.lastData.begin(), r.lastData.end()), "CARTRIDGE BYTES");
    EXPECT_TRUE(host().isLoaded());
    EXPECT_EQ(host().loadedPath(), path);
    EXPECT_EQ(host().mountedPath, path);
    // The display name and the save stem are the file's name without its folder and extension.
    EXPECT_EQ(host().displayName, "Space Race");
    EXPECT_EQ(host().saveStem, "Space Race");
    // A load from a file does not keep its bytes in the host.
    EXPECT_FALSE(host().bytesHeld);
    EXPECT_EQ(host().avInfo.geometry.base_width, 320u);

    // Unloading also deinitialises the core, so one unload ends the whole session.
    host().unloadContent();
    EXPECT_EQ(r.unloadCalls, 1);
    EXPECT_EQ(r.deinitCalls, 1);
    expectIdle(host());
}

TEST_F(CoreHostSessionTest, AByteImageIsLoadedWhileTheFileNeedNotExist)
{
    const std::string path = Path("patched/Racer.j64");
    const std::vector<uint8_t> image = {1, 2, 3, 4, 5};
    std::string error;
    // The fourth argument names the content, replacing the path's stem for both the display name
    // and the save stem.
    ASSERT_TRUE(host().loadContent(path, error, &image, "Racer (patched)")) << error;
    EXPECT_EQ(scripted::record().lastData, image);
    EXPECT_EQ(scripted::record().lastPath, path);
    // A caller's image is kept in contentBytes.
    EXPECT_TRUE(host().bytesHeld);
    EXPECT_EQ(host().contentBytes, image);
    EXPECT_EQ(host().mountedPath, path);
    EXPECT_EQ(host().contentPath, path);
    EXPECT_EQ(host().displayName, "Racer (patched)");
    EXPECT_EQ(host().saveStem, "Racer (patched)");
}

TEST_F(CoreHostSessionTest, AFullPathExtensionHandsOnlyThePath)
{
    // The extension match ignores case: "Disc.CUE" matches "cue".
    scripted::script().fullpathExtensions = "cue|chd";
    const std::string path = cartridge("Disc.CUE", "FILE \"disc.bin\" BINARY\n");
    std::string error;
    ASSERT_TRUE(host().loadContent(path, error)) << error;
    EXPECT_EQ(host().fullpathExtensions, "cue|chd");
    EXPECT_EQ(scripted::record().lastPath, path);
    // Only the path goes to the core: no data, and no bytes are kept.
    EXPECT_FALSE(scripted::record().lastHadData);
    EXPECT_TRUE(host().contentBytes.empty());
}

TEST_F(CoreHostSessionTest, APlaylistInCapitalsLoadsItsFirstDiscAndNamesTheSaveAfterItself)
{
    scripted::script().fullpathExtensions = "cue";
    cartridge("disc1.cue", "one");
    cartridge("disc2.cue", "two");
    // CR LF line ends and the "|First disc" label are stripped from the entries.
    WriteFile(Path("SAGA.M3U"), "disc1.cue|First disc\r\ndisc2.cue\r\n");
    std::string error;
    ASSERT_TRUE(host().loadContent(Path("SAGA.M3U"), error)) << error;
    // The first disc is mounted and gives the display name, while the save stem comes from the
    // playlist, so every disc of it shares one save.
    EXPECT_EQ(scripted::record().lastPath, Path("disc1.cue"));
    EXPECT_EQ(host().mountedPath, Path("disc1.cue"));
    EXPECT_EQ(host().contentPath, Path("SAGA.M3U"));
    EXPECT_EQ(host().displayName, "disc1");
    EXPECT_EQ(host().saveStem, "SAGA");
}

TEST_F(CoreHostSessionTest, ABootWithoutContentIsNamedNoCartridge)
{
    std::string error;
    ASSERT_TRUE(host().loadNoContent(error)) << error;
    EXPECT_FALSE(scripted::record().lastLoadHadGame);
    EXPECT_TRUE(host().isLoaded());
    // A boot without content gets the same fixed name for display and save.
    EXPECT_EQ(host().displayName, "(no cartridge)");
    EXPECT_EQ(host().saveStem, "(no cartridge)");
    EXPECT_EQ(host().contentPath, "");
    EXPECT_EQ(host().mountedPath, "");
    // Without the private handshake the boot staged the CD BIOS.
    EXPECT_TRUE(host().noContentCdBoot);
}

TEST_F(CoreHostSessionTest, FramesAndSoundArriveAsTheCoreDeliversThem)
{
    // Rows with a gap after them are packed; the picture follows the frame number.
    scripted::script().width = 64;
    scripted::script().height = 8;
    scripted::script().pitchPadding = 12;
    std::vector<int16_t> sound;
    // The sink receives interleaved stereo: count frames of two samples each.
    host().audioSink = [&](const int16_t *frames, size_t count) { sound.assign(frames, frames + count * 2); };
    int polls = 0;
    host().inputPoll = [&] { polls++; };

    host().runFrame(); // nothing is loaded yet
    EXPECT_EQ(scripted::record().runCalls, 0);

    std::string error;
    ASSERT_TRUE(host().loadContent(cartridge("game.j64"), error)) << error;
    uint32_t w = 0, h = 0;
    const uint32_t *pixels = nullptr;
    uint64_t serial = 0;
    // A load alone produces no frame, so frame() returns false.
    EXPECT_FALSE(host().frame(w, h, pixels, serial));

    for (unsigned n = 1; n <= 3; n++) {
        host().runFrame();
        ASSERT_TRUE(host().frame(w, h, pixels, serial));
        EXPECT_EQ(w, 64u);
        EXPECT_EQ(h, 8u);
        EXPECT_EQ(serial, n);
        ASSERT_EQ(host().framePixels.size(), 64u * 8u);
        for (unsigned y = 0; y < h; y++)
            for (unsigned x = 0; x < w; x++)
                ASSERT_EQ(pixels[y * w + x], scripted::pixel(n, x, y)) << "frame " << n << " x " << x << " y " << y;
        // Each run gives 800 stereo frames, 1600 samples; the first and the last are checked.
        ASSERT_EQ(sound.size(), 1600u);
        EXPECT_EQ(sound[0], scripted::sample(n, 0, 0));
        EXPECT_EQ(sound[1599], scripted::sample(n, 799, 1));
    }
    // Input is polled once per frame.
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(scripted::record().audioFramesTaken, 3u * 800u);

    // A null frame repeats the last one: nothing changes.
    scripted::script().nullFrames = true;
    host().runFrame();
    ASSERT_TRUE(host().frame(w, h, pixels, serial));
    // The null frame leaves the serial at 3 and the third frame's pixels in place.
    EXPECT_EQ(serial, 3u);
    EXPECT_EQ(pixels[0], scripted::pixel(3, 0, 0));
}

TEST_F(CoreHostSessionTest, ASteadyFrameSizeReusesTheFrameBuffer)
{
    std::string error;
    ASSERT_TRUE(host().loadContent(cartridge("game.j64"), error)) << error;
    host().runFrame();
    // Same-size frames leave the buffer's storage where it was.
    const uint32_t *first = host().framePixels.data();
    for (int i = 0; i < 5; i++)
        host().runFrame();
    EXPECT_EQ(host().framePixels.data(), first);
    // Six frames give serial 6.
    EXPECT_EQ(host().frameSerial, 6u);
    // Rows without a gap arrive whole.
    ASSERT_EQ(host().framePixels.size(), 320u * 224u);
    EXPECT_EQ(host().framePixels[0], scripted::pixel(6, 0, 0));
    EXPECT_EQ(host().framePixels[320u * 224u - 1], scripted::pixel(6, 319, 223));
}

TEST_F(CoreHostSessionTest, AFrameWhoseRowsOverlapIsIgnored)
{
    // The serial counts on from the last session's frames until the next start.
    const uint64_t serial = host().frameSerial;
    const uint32_t pixels[4] = {1, 2, 3, 4};
    // A 2x2 frame with a pitch of 8 bytes is exactly two 4-byte pixels per row, so its rows are
    // copied as they are.
    cx::CoreHost::videoCb(pixels, 2, 2, 8);
    ASSERT_EQ(host().framePixels, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(host().frameSerial, serial + 1);
    // A pitch shorter than a row is not a picture: the last frame stays.
    const uint32_t other[4] = {9, 9, 9, 9};
    // A pitch of 4 bytes is less than a row of 8 bytes, so the frame is ignored.
    cx::CoreHost::videoCb(other, 2, 2, 4);
    EXPECT_EQ(host().framePixels, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(host().frameSerial, serial + 1);
    // The width stays 2, from the accepted frame.
    EXPECT_EQ(host().frameWidth, 2u);
}

TEST_F(CoreHostSessionTest, SoundWithoutASinkIsStillTakenAndInputWithoutStateAnswersZero)
{
    std::string error;
    ASSERT_TRUE(host().loadContent(cartridge("game.j64"), error)) << error;
    host().runFrame();
    EXPECT_EQ(scripted::record().audioFramesTaken, 800u);
    // With null data the batch still reports all five frames as taken.
    EXPECT_EQ(cx::CoreHost::audioBatchCb(nullptr, 5), 5u);
    // With no inputState set, the callback answers 0.
    EXPECT_EQ(cx::CoreHost::inputStateCb(0, 1, 0, 3), 0);
    host().inputState = [](unsigned port, unsigned device, unsigned index, unsigned id) {
        return (int16_t)(port * 1000 + device * 100 + index * 10 + id);
    };
    // The arguments arrive in order: 1*1000 + 2*100 + 0*10 + 3 = 1203.
    EXPECT_EQ(cx::CoreHost::inputStateCb(1, 2, 0, 3), 1203);

    std::vector<int16_t> got;
    host().audioSink = [&](const int16_t *frames, size_t count) { got.assign(frames, frames + count * 2); };
    // A single pair of samples reaches the sink as one stereo frame.
    cx::CoreHost::audioSampleCb(-7, 9);
    EXPECT_EQ(got, (std::vector<int16_t>{-7, 9}));
}

TEST_F(CoreHostSessionTest, TheTapSeesTheSoundBeforeTheSinkAndWithoutOne)
{
    std::string error;
    ASSERT_TRUE(host().loadContent(cartridge("game.j64"), error)) << error;
    std::vector<std::string> calls;
    host().audioTap = [&](const int16_t *frames, size_t count) {
        calls.push_back("tap " + std::to_string(count) + " " + std::to_string(frames[0]));
    };
    host().audioSink = [&](const int16_t *frames, size_t count) {
        calls.push_back("sink " + std::to_string(count) + " " + std::to_string(frames[0]));
    };
    host().runFrame();
    const std::string first = std::to_string(scripted::sample(1, 0, 0));
    cx::CoreHost::audioSampleCb(-7, 9);
    // For both the batch and the single pair, the tap is called before the sink, with the same
    // count and data.
    EXPECT_EQ(calls, (std::vector<std::string>{"tap 800 " + first, "sink 800 " + first, "tap 1 -7", "sink 1 -7"}));

    // Without a sink the tap still sees every frame, and the core's batch
    // is still taken whole.
    calls.clear();
    host().audioSink = nullptr;
    host().runFrame();
    cx::CoreHost::audioSampleCb(3, 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"tap 800 " + std::to_string(scripted::sample(2, 0, 0)), "tap 1 3"}));
    // Two runs of 800 frames each were taken, the second with no sink set.
    EXPECT_EQ(scripted::record().audioFramesTaken, 1600u);
    // An empty batch reaches neither.
    calls.clear();
    // Null data or a zero count reaches neither the tap nor the sink; null data still reports its
    // count.
    EXPECT_EQ(cx::CoreHost::audioBatchCb(nullptr, 5), 5u);
    const int16_t none[2] = {0, 0};
    EXPECT_EQ(cx::CoreHost::audioBatchCb(none, 0), 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CoreHostSessionTest, InsideAFrameLoadsAreRefusedAndTheSessionIsUntouched)
{
    const std::string path = cartridge("running.j64");
    const std::string other = cartridge("other.j64");
    std::string error;
    ASSERT_TRUE(host().loadContent(path, error)) << error;

    bool insideFlag = false, loaded = true, noContent = true;
    std::string loadError, noContentError;
    // onRun runs inside the core's frame, where the host reports inFrame.
    scripted::script().onRun = [&] {
        insideFlag = host().inFrame();
        loaded = host().loadContent(other, loadError);
        noContent = host().loadNoContent(noContentError);
        host().unloadContent(); // silently refused
        host().reset();         // likewise
        host().runFrame();      // no frame inside a frame
    };
    host().runFrame();
    EXPECT_TRUE(insideFlag);
    EXPECT_FALSE(host().inFrame());
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(noContent);
    EXPECT_EQ(loadError, "the debugger has the game halted (resume it first: F9)");
    EXPECT_EQ(noContentError, "the debugger has the game halted (resume it first: F9)");

    const scripted::Record &r = scripted::record();
    // None of the inner calls reached the core: one run, one load, one init, no unload and no
    // reset.
    EXPECT_EQ(r.runCalls, 1);
    EXPECT_EQ(r.loadCalls, 1);
    EXPECT_EQ(r.initCalls, 1);
    EXPECT_EQ(r.unloadCalls, 0);
    EXPECT_EQ(r.resetCalls, 0);
    EXPECT_TRUE(host().isLoaded());
    EXPECT_EQ(host().mountedPath, path);
    EXPECT_EQ(host().displayName, "running");
    // The nested runFrame added no frame.
    EXPECT_EQ(host().frameSerial, 1u);

    scripted::script().onRun = nullptr;
    // Outside a frame, reset reaches the core.
    host().reset();
    EXPECT_EQ(r.resetCalls, 1);
}

TEST_F(CoreHostSessionTest, TheAspectFallsBackToTheFrameAndThenToFourThirds)
{
    scripted::script().width = 320;
    scripted::script().height = 200;
    std::string error;
    ASSERT_TRUE(host().loadContent(cartridge("game.j64"), error)) << error;
    EXPECT_FLOAT_EQ(host().aspectLive(), 4.0f / 3.0f); // no frame, aspect 0
    host().runFrame();
    // The first frame is 320 by 200, so its aspect is 1.6.
    EXPECT_FLOAT_EQ(host().aspectLive(), 1.6f);

    scripted::script().aspect = 1.25f;
    ASSERT_TRUE(host().loadContent(cartridge("game.j64"), error)) << error;
    // A non-zero aspect from the core wins over the frame's.
    EXPECT_FLOAT_EQ(host().aspectLive(), 1.25f);
}

TEST_F(CoreHostSessionTest, ReadersReportExtensionsAndBiosRecords)
{
    EXPECT_EQ(host().validExtensions(), "j64|rom|cue");
    EXPECT_FALSE(host().stagedBios(1).used);
    EXPECT_FALSE(host().stagedBios(7).used); // no such role: an empty record
    // Only the extension counts, in any case; a bare "cue" has no extension and is not an image.
    EXPECT_TRUE(cx::CoreHost::isDiscImage("a/b/Game.CHD"));
    EXPECT_TRUE(cx::CoreHost::isDiscImage("x.iso"));
    EXPECT_FALSE(cx::CoreHost::isDiscImage("track.bin"));
    EXPECT_FALSE(cx::CoreHost::isDiscImage("cue"));
}

TEST_F(CoreHostSessionTest, DirectoriesAreKeptInTheProcessWideCopies)
{
    host().setDirectories(Path("system/"), Path("saves/"));
    EXPECT_EQ(host().systemDir, Path("system/"));
    EXPECT_EQ(host().saveDir, Path("saves/"));
    // The setter also writes the process-wide copies.
    EXPECT_EQ(cx::g_systemDirStr, Path("system/"));
    EXPECT_EQ(cx::g_saveDirStr, Path("saves/"));
}

TEST(CoreHostPlaylist, LinesBecomePaths)
{
    // parseM3u trims each line, drops a '|' label, blank lines, lines starting with '#' and a
    // leading byte-order mark, turns '\' into '/', joins relative names to the base folder, and
    // keeps duplicates, order and non-disc names; for example "  disc1.cue|Disc One " becomes
    // "/games/disc1.cue".
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::string> want;
    } cases[] = {
        {"blanks and a label", "  disc1.cue|Disc One \n", {"/games/disc1.cue"}},
        {"drive letter and backslashes", "C:\\games\\d.cue\n", {"C:/games/d.cue"}},
        {"absolute path", "/media/cd/x.chd\n", {"/media/cd/x.chd"}},
        {"comment and empty lines", "# my saga\n\n   \ndisc2.cue\n", {"/games/disc2.cue"}},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF" "a.cue\r\nsub\\b.cue\r\n", {"/games/a.cue", "/games/sub/b.cue"}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {}},
        {"duplicates stay, order kept", "b.cue\na.cue\nb.cue", {"/games/b.cue", "/games/a.cue", "/games/b.cue"}},
        {"a hash after text is part of the name", "disc #1.cue\n", {"/games/disc #1.cue"}},
        {"non-disc entries are still listed", "track.bin\n", {"/games/track.bin"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::parseM3u(c.text, "/games/"), c.want) << c.what;
}

TEST_F(CoreHostSessionTest, PlaylistFailuresNameTheEntry)
{
    // Only d1.cue exists, so in the first two cases the first entry passes and the second one
    // fails.
    WriteFile(Path("d1.cue"), "x");
    struct Case {
        const char *what;
        std::string text;
        std::string error; // "@" stands for the playlist's folder
    } cases[] = {
        {"track file", "d1.cue\ntrack01.bin\n", "Saga.m3u lists @/track01.bin, which is not a CD image (cue, cdi, chd or iso)"},
        {"missing disc", "d1.cue\nd2.cue\n", "Saga.m3u lists @/d2.cue, which does not exist"},
        {"only comments", "# nothing\n\n", "Saga.m3u lists no disc images"},
    };
    for (const Case &c : cases) {
        WriteFile(Path("Saga.m3u"), c.text);
        // The list starts non-empty to show that a failure clears it.
        std::vector<std::string> discs = {"left over"};
        std::string error, want = c.error;
        if (size_t at = want.find('@'); at != std::string::npos)
            want.replace(at, 1, dir);
        EXPECT_FALSE(host().readPlaylist(Path("Saga.m3u"), discs, error)) << c.what;
        EXPECT_EQ(error, want) << c.what;
        EXPECT_TRUE(discs.empty()) << c.what;
    }

    std::vector<std::string> discs;
    std::string error;
    // A playlist that cannot be read gives "cannot read" and its path.
    EXPECT_FALSE(host().readPlaylist(Path("none.m3u"), discs, error));
    EXPECT_EQ(error, "cannot read " + Path("none.m3u"));

    WriteFile(Path("Saga.m3u"), "d1.cue\n");
    ASSERT_TRUE(host().readPlaylist(Path("Saga.m3u"), discs, error)) << error;
    // On success the entries come back as full paths.
    EXPECT_EQ(discs, std::vector<std::string>{Path("d1.cue")});
}

}  // namespace
