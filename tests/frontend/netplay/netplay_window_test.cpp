// The Netplay window and menu: the window's decisions as plain functions
// (first-draw settings, status word, grade, statistics freshness, what a
// start stores, the restart prompt, the device radio, the host buttons),
// then the menu and the window drawn on a headless App with the scripted
// core in a Dear ImGui context without a renderer, in every role.
#include "netplay/netplay_window.h"

#include "host/core_host.h"
#include "libretro/cx_frontend_ext.h"
#include "shell/app.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace nw = cx::netwin;

// Checks the window's pure rules at their boundaries. Grades split at 4, 10 and 20 ms. Statistics
// count as fresh only when present and aged from 0 up to but not including 15. The speed-up line
// is empty for a factor of 1 or below. Ports outside 1..65535 fall back to 42171. An address
// longer than the field is cut to 127 characters.
TEST(NetplayWindowRules, GradesAndFreshness)
{
    // Each threshold is tested from both sides, for example 9.99 is good and 10.0 is fair. This
    // shows every threshold belongs to the grade above it.
    const struct {
        double ms;
        const char *word;
    } grades[] = {{3.9, "excellent"},
                  {4.0, "good"},
                  {9.99, "good"},
                  {10.0, "fair - expect some jerkiness"},
                  {19.9, "fair - expect some jerkiness"},
                  {20.0, "poor - expect lag"}};
    for (const auto &g : grades)
        EXPECT_STREQ(nw::grade(g.ms), g.word) << g.ms;
    // A negative age counts as stale, and so does any age when no statistics were received.
    EXPECT_TRUE(nw::statsFresh(true, 0.0));
    EXPECT_TRUE(nw::statsFresh(true, 14.9));
    EXPECT_FALSE(nw::statsFresh(true, 15.0));
    EXPECT_FALSE(nw::statsFresh(true, -1.0));
    EXPECT_FALSE(nw::statsFresh(false, 1.0));
    EXPECT_EQ(nw::speedUpLine(1), "");
    EXPECT_EQ(nw::speedUpLine(0), "");
    EXPECT_EQ(nw::speedUpLine(2), "Link speed-up x2 agreed with your partner.");
    // Zero, negative values and values above 65535 all fall back to the default port, while 1 and
    // 65535 themselves are kept.
    for (int bad : {0, -1, 65536, 70000})
        EXPECT_EQ(nw::portFromSettings(bad), 42171) << bad;
    for (int good : {1, 42173, 65535})
        EXPECT_EQ(nw::portFromSettings(good), good);
    // The field holds kAddressMax plus a terminator, and copyAddress fills it from a 200-character
    // string. Only the first 127 characters arrive.
    char field[nw::kAddressMax + 1];
    nw::copyAddress(field, std::string(200, 'a'));
    EXPECT_EQ(std::string(field), std::string(127, 'a'));
}

// Shared fixture for the window tests. It gives the scripted core an option table for the link
// mode, the UART device, hosts and ports, and resets the window's global state around each test.
class NetplayWindow : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // Both variables are cleared so every test starts with them unset, whatever the shell
        // exported.
        unsetenv("CX_NETLINK_HOST");
        unsetenv("CX_NETLINK_PORT");
        // Each entry lists a key, its default value, the allowed values and an info string. The
        // restart test later fills that info string. The host values include "%s%n", which the
        // join tab must print as it stands.
        scripted::script().table = {
            {"corvane_netlink", "auto", {"auto", "disabled", "loopback", "tcp_server", "tcp_client"}, ""},
            {"corvane_uart_device", "jaglink", {"jaglink", "voicemodem"}, ""},
            {"corvane_netlink_host", "127.0.0.1",
             {"127.0.0.1", "jaglink.local", "cx_netlink.txt", "192.168.5.9", "%s%n", "10.1.1.1"}, ""},
            {"corvane_netlink_port", "42171", {"42171", "42172", "42173", "42174"}, ""},
        };
        // nw::state() persists between tests. Resetting it makes the next draw behave like a first
        // draw, with an empty address and no error.
        nw::state() = nw::WindowState();
    }
    void TearDown() override
    {
        // Reset again on the way out so a later test never inherits a role's error, address or
        // restart list.
        nw::state() = nw::WindowState();
        CoreHostTest::TearDown();
    }
    // Starts a headless App on the test data folder. Most tests also load a cartridge, but the
    // restart prompt test needs the no-game case.
    void Start(cx::App &app, bool withGame = true)
    {
        StartHeadlessApp(app, Path("data"));
        if (withGame)
            OpenQuietly(app, cartridge("game.j64"));
    }
    // Builds a start request with only role, port and host set. A join without a host is the
    // search case.
    static cx::NetSettings Request(cx::NetRole role, int port = 42171, const std::string &host = {})
    {
        cx::NetSettings s;
        s.role = role;
        s.port = port;
        s.host = host;
        return s;
    }
    // Captures the window's visible text for one frame by logging into ImGui's buffer while
    // drawNetplay runs. The buffer is copied before LogFinish ends the capture.
    static std::string WindowText(ImGuiHarness &ui, cx::App &app)
    {
        std::string text;
        ui.frame([&] {
            ImGui::LogToBuffer();
            cx::drawNetplay(app);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }
};

// loadOnce reads netplay.port through the port fallback and netplay.join_addr through the address
// cut. Stored values 0 and 70000 become 42171, 42173 stays, and 200 characters become 127.
TEST_F(NetplayWindow, FirstDrawReadsTheSettingsOnce)
{
    struct Case {
        int stored;
        int port;
    };
    for (const Case c : {Case{0, 42171}, Case{70000, 42171}, Case{42173, 42173}}) {
        // The state must be reset each round, otherwise the first round's read would stop the
        // later ones from reading anything.
        nw::state() = nw::WindowState();
        cx::App app;
        Start(app, false);
        app.config.setInt("netplay.port", c.stored);
        app.config.set("netplay.join_addr", std::string(200, 'h'));
        nw::loadOnce(app);
        EXPECT_EQ(nw::state().port, c.port) << c.stored;
        EXPECT_EQ(std::string(nw::state().address), std::string(127, 'h'));
        // Read once: later changes elsewhere do not reach the window.
        app.config.setInt("netplay.port", 42174);
        nw::loadOnce(app);
        EXPECT_EQ(nw::state().port, c.port);
        app.shutdown();
    }
}

// deviceFromOptions turns the UART device option into a radio index in table order, so jaglink is
// 0 and voicemodem is 1. With no option definitions it reads the user's stored value instead, and
// a missing value gives 0.
TEST_F(NetplayWindow, DeviceFollowsTheOptionOrTheStoredValue)
{
    cx::App app;
    Start(app);
    EXPECT_EQ(nw::deviceFromOptions(app.host), 0);
    app.host.setOptionValue("corvane_uart_device", "voicemodem");
    EXPECT_EQ(nw::deviceFromOptions(app.host), 1);
    app.shutdown();

    // No option table yet: the user's stored value decides.
    cx::App idle;
    // This app is never started. Its definitions are cleared and the stored value erased to reach
    // the fallback path.
    cx::CoreHost &h = idle.host;
    h.defs.clear();
    h.userValues.erase("corvane_uart_device");
    EXPECT_EQ(nw::deviceFromOptions(h), 0);
    h.userValues["corvane_uart_device"] = "voicemodem";
    EXPECT_EQ(nw::deviceFromOptions(h), 1);
}

// begin stores settings only on success. A host start stores the port and leaves join_addr empty.
// connectTyped joins the typed address on the typed port and stores both. A refused start stores
// nothing, keeps the current role's host and puts the controller's reason in state().error.
TEST_F(NetplayWindow, StartsStoreOnlyWhatTheyTook)
{
    cx::App app;
    Start(app);
    ASSERT_TRUE(nw::begin(app, Request(cx::NetHost, 42173)));
    EXPECT_EQ(app.config.getInt("netplay.port", 0), 42173);
    EXPECT_EQ(app.config.get("netplay.join_addr"), "");
    EXPECT_TRUE(nw::state().error.empty());

    // The address field is filled the way a text box would leave it: a terminated C string inside
    // the fixed buffer.
    snprintf(nw::state().address, sizeof nw::state().address, "%s", "10.0.0.7");
    nw::state().port = 42172;
    ASSERT_TRUE(nw::connectTyped(app));
    EXPECT_EQ(app.netplay.current.role, cx::NetJoin);
    EXPECT_EQ(app.netplay.current.host, "10.0.0.7");
    EXPECT_EQ(app.config.getInt("netplay.port", 0), 42172);
    EXPECT_EQ(app.config.get("netplay.join_addr"), "10.0.0.7");

    // Refused: nothing stored, the controller's reason shown.
    EXPECT_FALSE(nw::begin(app, Request(cx::NetJoin, 42174, "1.2.3")));
    EXPECT_EQ(app.config.getInt("netplay.port", 0), 42172);
    EXPECT_EQ(app.config.get("netplay.join_addr"), "10.0.0.7");
    EXPECT_EQ(nw::state().error,
              "that does not look like an address (use a name or an IPv4 address, no port): an IPv4 address has "
              "four numbers");
    EXPECT_EQ(app.netplay.current.host, "10.0.0.7");
    // The next start clears it.
    ASSERT_TRUE(nw::begin(app, Request(cx::NetHost)));
    EXPECT_TRUE(nw::state().error.empty());
    app.shutdown();
}

// The address field is empty after the fixture reset, so connectTyped refuses. No role starts and
// nothing is stored.
TEST_F(NetplayWindow, EmptyAddressConnectsNothing)
{
    cx::App app;
    Start(app);
    EXPECT_FALSE(nw::connectTyped(app));
    EXPECT_EQ(app.netplay.current.role, cx::NetOff);
    EXPECT_EQ(app.config.get("netplay.join_addr"), "");
    app.shutdown();
}

// begin collects the options marked "Restart required" into state().restart in both cases. The
// restart prompt is raised only when a game is loaded.
TEST_F(NetplayWindow, RestartQuestionOnlyWithAGameLoaded)
{
    for (bool withGame : {true, false}) {
        SCOPED_TRACE(withGame);
        nw::state() = nw::WindowState();
        cx::App app;
        Start(app, withGame);
        // Without a game, a core session is started by hand so the option definitions exist in
        // both rounds.
        if (!withGame) {
            std::string error;
            ASSERT_TRUE(app.host.startSession(error)) << error;
        }
        // Marks only the link mode option as needing a restart, so the expected list holds exactly
        // that key.
        for (cx::OptionDef &def : app.host.defs)
            if (def.key == "corvane_netlink")
                def.info = "Restart required";
        ASSERT_TRUE(nw::begin(app, Request(cx::NetHost)));
        EXPECT_EQ(nw::state().restart, std::vector<std::string>{"corvane_netlink"});
        EXPECT_EQ(nw::state().restartPrompt, withGame);
        app.shutdown();
    }
}

// With no role on, chooseDevice only writes the UART option and starts nothing. Choosing the same
// index again still writes it after the option changed elsewhere. With a role on, the role
// restarts on the new device using the window's port, and that port is stored.
TEST_F(NetplayWindow, DeviceRadioSetsTheOptionOrRestartsTheRole)
{
    cx::App app;
    Start(app);
    nw::chooseDevice(app, 1);
    EXPECT_EQ(app.netplay.current.role, cx::NetOff);
    EXPECT_EQ(app.host.userValues["corvane_uart_device"], "voicemodem");
    // The device already chosen applies again.
    app.host.setOptionValue("corvane_uart_device", "jaglink");
    nw::chooseDevice(app, 1);
    EXPECT_EQ(app.host.userValues["corvane_uart_device"], "voicemodem");

    // The window's port differs from the request's 42172 to show that the restart takes 42174 from
    // the field, not the port the role started with.
    nw::state().port = 42174;
    ASSERT_TRUE(nw::begin(app, Request(cx::NetHost, 42172)));
    nw::chooseDevice(app, 0);
    EXPECT_EQ(app.netplay.current.role, cx::NetHost);
    EXPECT_EQ(app.netplay.current.device, cx::NetDevice::JagLink);
    EXPECT_EQ(app.netplay.current.port, 42174);
    nw::chooseDevice(app, 1);
    EXPECT_EQ(app.netplay.current.device, cx::NetDevice::VoiceModem);
    EXPECT_EQ(app.config.getInt("netplay.port", 0), 42174);
    app.shutdown();
}

// statusWord maps role, host and link state to a word and a tone. A join with no host while
// waiting means a search; a host or addressed join while waiting means waiting for the partner.
// hostButton disables only the entry whose address equals the joined host.
TEST_F(NetplayWindow, StatusWordsAndHostButtons)
{
    cx::App app;
    Start(app);
    cx::Netplay &np = app.netplay;
    struct Case {
        cx::NetRole role;
        const char *host;
        cx::Netplay::LinkState link;
        const char *word;
        nw::Tone tone;
    };
    const Case cases[] = {
        {cx::NetOff, "", cx::Netplay::Idle, "Not connected", nw::Tone::Muted},
        {cx::NetHost, "", cx::Netplay::Up, "Connected", nw::Tone::Success},
        {cx::NetJoin, "", cx::Netplay::Lost, "Partner disconnected", nw::Tone::Error},
        {cx::NetJoin, "", cx::Netplay::Waiting, "Looking for games", nw::Tone::Warning},
        {cx::NetJoin, "10.1.1.1", cx::Netplay::Waiting, "Waiting for partner", nw::Tone::Warning},
        {cx::NetHost, "", cx::Netplay::Waiting, "Waiting for partner", nw::Tone::Warning},
    };
    for (const Case &c : cases) {
        np.current.role = c.role;
        np.current.host = c.host;
        np.linkState = c.link;
        const nw::StatusWord w = nw::statusWord(np);
        EXPECT_STREQ(w.word, c.word);
        EXPECT_EQ(w.tone, c.tone) << c.word;
    }
    np.current.role = cx::NetJoin;
    np.current.host = "10.1.1.1";
    cx::DiscoveredHost joined, other;
    joined.address = "10.1.1.1";
    other.address = "10.1.1.10";
    EXPECT_STREQ(nw::hostButton(np, joined).label, "Joined");
    EXPECT_FALSE(nw::hostButton(np, joined).enabled);
    EXPECT_STREQ(nw::hostButton(np, other).label, "Join");
    EXPECT_TRUE(nw::hostButton(np, other).enabled);
    np.current.host.clear();
    EXPECT_STREQ(nw::hostButton(np, joined).label, "Join");
    // The role, host and link state were set by hand rather than by a start. They are put back to
    // off before shutdown.
    np.current = cx::NetSettings();
    np.linkState = cx::Netplay::Idle;
    app.shutdown();
}

// joinHost copies the found host's address into the window field, cut to 127 characters, and
// starts a join on it.
TEST_F(NetplayWindow, JoinCopiesTheHostCutToTheField)
{
    cx::App app;
    Start(app);
    cx::DiscoveredHost h;
    h.address = "192.168.5.9";
    ASSERT_TRUE(nw::joinHost(app, h));
    EXPECT_EQ(std::string(nw::state().address), "192.168.5.9");
    EXPECT_EQ(app.netplay.current.host, "192.168.5.9");
    h.address = std::string(300, 'n');
    // Only the field's truncation is checked here, so the result of this second join is not used.
    nw::joinHost(app, h);
    EXPECT_EQ(std::string(nw::state().address), std::string(127, 'n'));
    app.shutdown();
}

// The status line is one sentence: no status word in front that the
// sentence says again ("Not connected - Not connected.").
TEST_F(NetplayWindow, TheStatusLineSaysNothingTwice)
{
    cx::App app;
    Start(app);
    app.netplayOpen = true;
    ImGuiHarness ui;
    cx::Netplay &np = app.netplay;
    const struct {
        cx::NetRole role;
        const char *host;
        cx::Netplay::LinkState link;
        const char *sentence;
    } cases[] = {
        {cx::NetOff, "", cx::Netplay::Idle, "Not connected."},
        {cx::NetJoin, "", cx::Netplay::Waiting, "Looking for games on your network..."},
        {cx::NetJoin, "10.1.1.1", cx::Netplay::Up, "Connected to 10.1.1.1."},
        {cx::NetHost, "", cx::Netplay::Up, "Connected: a partner has joined your game."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sentence);
        np.current.role = c.role;
        np.current.host = c.host;
        np.linkState = c.link;
        const std::string text = WindowText(ui, app);
        // The status word must first appear where the sentence starts. For example, "Connected"
        // has to be found at the same index as "Connected to 10.1.1.1.", not earlier in a separate
        // label.
        const size_t at = text.find(c.sentence);
        ASSERT_NE(at, std::string::npos) << text;
        const std::string word = nw::statusWord(np).word;
        EXPECT_EQ(text.find(word), at) << "the status word comes only in the sentence\n" << text;
        EXPECT_EQ(text.find(" - " + std::string(c.sentence)), std::string::npos) << text;
    }
    np.current.role = cx::NetOff;
    app.shutdown();
}

// Walks one window through its states: off, hosting, link up with fresh and stale statistics,
// searching, joined, off again, and echo test. It checks the text and buttons each state shows.
TEST_F(NetplayWindow, WindowInEveryRole)
{
    cx::App app;
    Start(app);
    app.netplayOpen = true;
    ImGuiHarness ui;
    cx::Netplay &np = app.netplay;

    // Off, host tab: start hosting.
    std::string text = WindowText(ui, app);
    EXPECT_NE(text.find("Not connected"), std::string::npos);
    ASSERT_NE(ui.find("Start hosting"), nullptr);
    EXPECT_EQ(ui.find("Stop hosting"), nullptr);
    EXPECT_EQ(ui.find("Disconnect"), nullptr);
    // The firewall hint names the default port 42171, because the fixture's fresh state has not
    // changed the port.
    EXPECT_NE(text.find("firewall lets in TCP port 42171"), std::string::npos);
    // clickAt presses at the button's centre and draws frames through the callback so the click
    // registers.
    ui.clickAt(ui.find("Start hosting")->rect.GetCenter(), [&] { ui.frame([&] { cx::drawNetplay(app); }); });
    EXPECT_EQ(np.current.role, cx::NetHost);
    EXPECT_EQ(app.config.getInt("netplay.port", 0), 42171);

    text = WindowText(ui, app);
    EXPECT_NE(text.find("Hosting on port 42171. Waiting for your partner to join..."), std::string::npos);
    ASSERT_NE(ui.find("Stop hosting"), nullptr);
    ASSERT_NE(ui.find("Disconnect"), nullptr);

    // Link up with fresh statistics and a speed-up.
    np.linkState = cx::Netplay::Up;
    np.stats.valid = true;
    np.stats.hopsPerSec = 240;
    np.stats.hopMs = 3.5;
    np.haveStats = true;
    np.statsAt = std::chrono::steady_clock::now();
    np.wireSpeedFactor = 2;
    text = WindowText(ui, app);
    EXPECT_NE(text.find("Connected"), std::string::npos);
    EXPECT_NE(text.find("240 exchanges per second"), std::string::npos);
    EXPECT_NE(text.find("Round trip to your partner: 3.5 ms (excellent)"), std::string::npos);
    EXPECT_NE(text.find("Link speed-up x2 agreed with your partner."), std::string::npos);
    // Statistics gone stale.
    np.statsAt = std::chrono::steady_clock::now() - std::chrono::seconds(20);
    np.wireSpeedFactor = 1;
    text = WindowText(ui, app);
    EXPECT_NE(text.find("Connected, no game traffic yet."), std::string::npos);
    EXPECT_EQ(text.find("Link speed-up"), std::string::npos);

    // Join tab, looking for games: the hosts found are listed as they are.
    ASSERT_TRUE(nw::begin(app, Request(cx::NetJoin)));
    // One draw first, so the join tab exists before its rectangle is looked up.
    WindowText(ui, app);
    ASSERT_NE(ui.find("Join a game"), nullptr);
    // A tab reports its label before the frame adds its rectangle.
    ImRect tabRect;
    ASSERT_TRUE(ui.rectOf(ui.find("Join a game")->id, tabRect));
    const ImVec2 tab = tabRect.GetCenter();
    ui.clickAt(tab, [&] { ui.frame([&] { cx::drawNetplay(app); }); });
    text = WindowText(ui, app);
    EXPECT_NE(text.find("Looking for games"), std::string::npos);
    EXPECT_NE(text.find("%s%n"), std::string::npos) << text;
    EXPECT_NE(text.find("192.168.5.9"), std::string::npos);
    EXPECT_EQ(ui.count("Join"), 3);
    EXPECT_EQ(ui.find("Look for games"), nullptr);
    ASSERT_NE(ui.find("Connect"), nullptr);

    // Joined one of them.
    ASSERT_TRUE(nw::begin(app, Request(cx::NetJoin, 42171, "10.1.1.1")));
    WindowText(ui, app);
    const ImGuiHarness::Item *joined = ui.find("Joined");
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->disabled());
    EXPECT_EQ(ui.count("Join"), 2);
    EXPECT_NE(ui.find("Reconnect"), nullptr);
    EXPECT_EQ(ui.find("Connect"), nullptr);

    // Off again: the join tab offers the search.
    np.stop();
    WindowText(ui, app);
    EXPECT_NE(ui.find("Look for games"), nullptr);

    // Echo.
    ASSERT_TRUE(nw::begin(app, Request(cx::NetEchoTest)));
    text = WindowText(ui, app);
    EXPECT_NE(text.find("Echo test starting..."), std::string::npos);
    np.stop();
    app.shutdown();
}

// A port of 0 in the field makes the host start fail. The window shows the range error, no role
// starts and netplay.port stays unset, so the default -1 comes back.
TEST_F(NetplayWindow, RefusedStartShowsWhy)
{
    cx::App app;
    Start(app);
    app.netplayOpen = true;
    // The settings are read first so the first draw cannot load them over the port set to 0 by
    // hand.
    nw::loadOnce(app);
    nw::state().port = 0;
    ImGuiHarness ui;
    WindowText(ui, app);
    ui.clickAt(ui.find("Start hosting")->rect.GetCenter(), [&] { ui.frame([&] { cx::drawNetplay(app); }); });
    const std::string text = WindowText(ui, app);
    EXPECT_NE(text.find("the port must be between 1 and 65535"), std::string::npos);
    EXPECT_EQ(app.netplay.current.role, cx::NetOff);
    EXPECT_EQ(app.config.getInt("netplay.port", -1), -1);
    app.shutdown();
}

// In the Netplay menu, "Netplay window..." opens the window. Disconnect appears only while a role
// is on, and clicking it turns the role off.
TEST_F(NetplayWindow, MenuShowsDisconnectOnlyWhileARoleIsOn)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    drawUiFrame(ui, app);
    clickUiItem(ui, app, "Netplay");
    ASSERT_NE(ui.find("Netplay window..."), nullptr);
    EXPECT_EQ(ui.find("Disconnect"), nullptr);
    clickUiItem(ui, app, "Netplay window...");
    EXPECT_TRUE(app.netplayOpen);

    // The window is closed so that the Disconnect found next is the menu's item, not the window's
    // button of the same name.
    app.netplayOpen = false;
    ASSERT_TRUE(nw::begin(app, Request(cx::NetHost)));
    drawUiFrame(ui, app);
    clickUiItem(ui, app, "Netplay");
    ASSERT_NE(ui.find("Disconnect"), nullptr);
    clickUiItem(ui, app, "Disconnect");
    EXPECT_EQ(app.netplay.current.role, cx::NetOff);
    app.shutdown();
}

}  // namespace
