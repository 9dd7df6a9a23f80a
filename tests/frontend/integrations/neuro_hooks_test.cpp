// The Neuro agent's hooks on a headless application with the scripted core:
// which settings the agent gets ("--neuro", the stored ones, the
// environment's server), why the AI's input is blocked, the title and
// checksum the agent follows for a library entry, a file outside the library
// and a BIOS boot, and a shutdown while connected that shows no notice. The
// agent only ever connects to the test's own loopback server.
#include "integrations/neuro.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/integrations/ws_test_server.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/env_var.h"

#include "library/library.h"
#include "shell/app.h"
#include "shell/cli.h"
#include "tv/shell.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <functional>
#include <string>

namespace {

class NeuroHooksThreads : public CoreHostTest
{
protected:
    // Each test builds its own cx::App and must call Start before any neuroTick and Stop at its
    // end. A non-empty cliUrl acts like "--neuro": it enables the agent for the run with that URL,
    // so only the tests given a server start the client thread.
    void Start(cx::App &app, const std::string &cliUrl = std::string())
    {
        StartHeadlessApp(app, Path("data"));
        cx::CliArgs args;
        args.neuro = cliUrl;
        // Init writes to stderr; it is captured and thrown away so the test log stays quiet. Stop
        // does the same around shutdown.
        testing::internal::CaptureStderr();
        cx::neuroInit(app, args);
        testing::internal::GetCapturedStderr();
    }
    // The agent's client thread runs only in the tests given a server.
    // Ticks until `done` holds, at most about 10 s.
    static bool TickUntil(cx::App &app, const std::function<bool()> &done)
    {
        // 2000 rounds with a 5 ms delay give roughly 10 s. The delay lets the client thread make
        // progress between ticks, since connecting happens there and not in neuroTick.
        for (int i = 0; i < 2000; ++i) {
            cx::neuroTick(app);
            if (done())
                return true;
            SDL_Delay(5);
        }
        return false;
    }
    static void Stop(cx::App &app)
    {
        testing::internal::CaptureStderr();
        app.shutdown();
        testing::internal::GetCapturedStderr();
    }
};

using NeuroHooks = NeuroHooksThreads;  // the same start, no client thread

TEST_F(NeuroHooks, TheCommandLineWinsForTheRunAndAStoredServerWinsOverTheEnvironment)
{
    struct Case {
        const char *name;
        const char *cli;
        const char *storedEnabled;  // null: not stored
        const char *storedUrl;
        const char *env;
        bool enabled;
        const char *url;
    } cases[] = {
        {"nothing stored", "", nullptr, nullptr, nullptr, false, "ws://localhost:8000"},
        {"environment only", "", nullptr, nullptr, "ws://10.0.0.2:9000", false, "ws://10.0.0.2:9000"},
        {"empty environment", "", "1", nullptr, "", true, "ws://localhost:8000"},
        {"stored over environment", "", "1", "ws://127.0.0.1:7000", "ws://10.0.0.2:9000", true,
         "ws://127.0.0.1:7000"},
        {"--neuro over stored", "ws://127.0.0.1:9", "0", "ws://127.0.0.1:7000", nullptr, true, "ws://127.0.0.1:9"},
    };
    // Start already ran neuroInit once with nothing stored. The case's stored values are written
    // afterwards and neuroInit runs a second time, so the checks see the second call.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvVar env("NEURO_SDK_WS_URL", c.env);
        cx::App app;
        Start(app);
        if (c.storedEnabled)
            app.config.set("neuro.enabled", c.storedEnabled);
        if (c.storedUrl)
            app.config.set("neuro.url", c.storedUrl);
        cx::CliArgs args;
        args.neuro = c.cli;
        testing::internal::CaptureStderr();
        cx::neuroInit(app, args);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.neuroSettings.enabled, c.enabled);
        EXPECT_EQ(app.neuroSettings.url, c.url);
        // neuroSettings is what init read and neuro.settings is what the agent was configured
        // with. Both must match right after init, with no tick in between.
        EXPECT_EQ(app.neuro.settings.url, c.url) << "configured at once";
        // "--neuro" enables the agent for this run only. A stored flag keeps its value, even "0"
        // as in the last case, and an absent flag stays absent.
        if (c.storedEnabled)
            EXPECT_EQ(app.config.get("neuro.enabled", ""), c.storedEnabled) << "never written by the option";
        else
            EXPECT_FALSE(app.config.has("neuro.enabled"));
        Stop(app);
    }
}

TEST_F(NeuroHooks, OtherSettingsAreReadAgainAfterAQuarterSecond)
{
    cx::App app;
    Start(app);
    EXPECT_TRUE(app.neuroSettings.autoForce);
    EXPECT_DOUBLE_EQ(app.neuroSettings.forceInterval, 1.0);
    app.config.set("neuro.auto_force", "0");
    app.config.set("neuro.force_interval", "2.5");
    app.config.set("neuro.game_name", "Ball Test");
    // Moving the last-read time 1000 s ahead makes the next tick treat the read as recent and skip
    // it. Setting it 0.25 s back is enough for the tick after to read the config again.
    app.neuroSettingsAt = app.now() + 1000.0;  // the last read is recent
    cx::neuroTick(app);
    EXPECT_TRUE(app.neuroSettings.autoForce) << "read at most four times a second";
    app.neuroSettingsAt = app.now() - 0.25;
    cx::neuroTick(app);
    // The values read again reach the agent (neuro.settings) in the same tick, not only
    // app.neuroSettings.
    EXPECT_FALSE(app.neuro.settings.autoForce);
    EXPECT_DOUBLE_EQ(app.neuro.settings.forceInterval, 2.5);
    EXPECT_EQ(app.neuro.settings.gameName, "Ball Test");

    // A pause that is not a number keeps the default.
    app.config.set("neuro.force_interval", "soon");
    app.neuroSettingsAt = app.now() - 0.25;
    cx::neuroTick(app);
    EXPECT_DOUBLE_EQ(app.neuro.settings.forceInterval, 1.0);
    Stop(app);
}

TEST_F(NeuroHooksThreads, TheOpenMenuBlocksBeforeAMouseOnPortOne)
{
    wstest::Server server;
    cx::App app;
    Start(app, server.url());
    cx::neuroTick(app);
    EXPECT_EQ(app.neuro.blockReason, "") << "no game: no reason";
    app.input.portKinds[0] = cx::DevKind::MouseSt;
    cx::neuroTick(app);
    EXPECT_EQ(app.neuro.blockReason, "") << "no game: no reason";

    OpenQuietly(app, cartridge("ball.j64"));
    // Port 0 still holds the ST mouse from above, so the menu reason is chosen even though the
    // mouse reason also applies.
    app.tvShell->menuOpen = true;
    cx::neuroTick(app);
    EXPECT_EQ(app.neuro.blockReason, cx::neuro::kBlockedByMenu);
    app.tvShell->menuOpen = false;
    for (cx::DevKind mouse : {cx::DevKind::MouseSt, cx::DevKind::MouseAmiga, cx::DevKind::MouseAmigaAdapter}) {
        app.input.portKinds[0] = mouse;
        cx::neuroTick(app);
        EXPECT_EQ(app.neuro.blockReason, cx::neuro::kBlockedByMouse) << (int)mouse;
    }
    app.input.portKinds[0] = cx::DevKind::Pad;
    cx::neuroTick(app);
    EXPECT_EQ(app.neuro.blockReason, "");
    Stop(app);
}

TEST_F(NeuroHooksThreads, TitleAndChecksumOfALibraryEntryAFileAndABiosBoot)
{
    wstest::Server server;
    {
        cx::App app;
        Start(app, server.url());
        const std::string path = cartridge("cool.j64");
        cx::lib::Entry entry;
        entry.file.path = path;
        entry.section = cx::lib::Cart;
        // The expected key drops the "(USA)" and "[!]" tags from this title and joins it with the
        // checksum in decimal after "|".
        entry.title = "Cool Game (USA) [!]";
        entry.file.crc = 0x11111111;
        entry.file.crc2 = 0x22222222;
        app.library.entries.push_back(entry);
        OpenQuietly(app, path);
        cx::neuroTick(app);
        EXPECT_EQ(app.neuro.gameKey, "Cool Game|" + std::to_string(0x22222222u)) << "the CRC past the header";
        // With crc2 at zero the key falls back to crc.
        app.library.entries.back().file.crc2 = 0;
        cx::neuroTick(app);
        EXPECT_EQ(app.neuro.gameKey, "Cool Game|" + std::to_string(0x11111111u)) << "else the whole file's";
        Stop(app);
    }
    {
        cx::App app;
        Start(app, server.url());
        // For a file outside the library, the title comes from the file name with underscores as
        // spaces, and the checksum is 0.
        OpenQuietly(app, cartridge("my_cool_game.j64"));
        cx::neuroTick(app);
        EXPECT_EQ(app.neuro.gameKey, "my cool game|0");
        Stop(app);
    }
    {
        cx::App app;
        Start(app, server.url());
        app.settings.bios = {"/chosen/boot.rom", "/chosen/cd.bin"};
        testing::internal::CaptureStderr();
        const bool booted = app.bootBios(1, "");
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(booted);
        cx::neuroTick(app);
        EXPECT_EQ(app.neuro.gameKey, "Jaguar BIOS|0");
        Stop(app);
    }
}

TEST_F(NeuroHooksThreads, ShuttingDownWhileConnectedShowsNoNoticeAndWithdrawsTheInput)
{
    wstest::Server server;
    cx::App app;
    Start(app, server.url());
    OpenQuietly(app, cartridge("ball.j64"));
    // The connection is made on the client thread, so the test ticks until the link reports it.
    ASSERT_TRUE(TickUntil(app, [&] { return app.neuro.link.connected; }));
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text, "Neuro connected: an AI is playing Player 1");
    EXPECT_EQ(app.notices.back().duration, 3.0);
    EXPECT_EQ(app.notices.back().kind, 1);
    const size_t shown = app.notices.size();
    {
        // inputHandOver is shared with the emulation side and is read only under its mutex. While
        // the agent is connected its programme is marked live.
        std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
        EXPECT_TRUE(app.inputHandOver.program.live);
    }

    // Shutting down must leave the notice count unchanged and show no "Neuro disconnected". It
    // must also disable the agent and withdraw the live programme.
    Stop(app);
    EXPECT_EQ(app.notices.size(), shown);
    for (const cx::App::Notice &notice : app.notices)
        EXPECT_NE(notice.text, "Neuro disconnected");
    EXPECT_FALSE(app.neuro.settings.enabled);
    std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
    EXPECT_FALSE(app.inputHandOver.program.live);
}

}  // namespace
