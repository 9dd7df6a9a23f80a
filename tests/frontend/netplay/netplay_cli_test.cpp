// The command-line twin of the Netplay window: what --netplay and its
// companions become, and the headless check over an App on the scripted
// core, with the check's clock stepped by each frame so its limits are
// reached at once.
#include "netplay/netplay.h"

#include "libretro/cx_frontend_ext.h"
#include "shell/app.h"
#include "shell/cli.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

TEST(NetplayCli, OptionsBecomeTheRequestOrOneLine)
{
    // Each row gives the four options as typed and what netplayCliSettings should make of them; a
    // row with an empty error expects acceptance and the wanted role, device, port and host, and
    // any other row expects a refusal with exactly that message.
    struct Case {
        const char *role, *addr, *device;
        int32_t port;
        cx::NetRole wantRole;
        cx::NetDevice wantDevice;
        int32_t wantPort;
        const char *wantHost;
        const char *error; // empty: accepted
    };
    // Without a role the device and port are not examined, so even "bogus" passes and the defaults
    // JagLink and 42171 come back; join-discovered reports the port one above the one given (0
    // gives 42172, 5000 gives 5001, 65534 gives 65535), and both role and device are matched case
    // by case, so "Host" and "VoiceModem" are refused.
    const Case cases[] = {
        {"", "", "voicemodem", 0, cx::NetOff, cx::NetDevice::JagLink, 42171, "", ""},
        {"", "", "bogus", 5000, cx::NetOff, cx::NetDevice::JagLink, 42171, "", ""},
        {"host", "", "", 0, cx::NetHost, cx::NetDevice::JagLink, 42171, "", ""},
        {"host", "", "voicemodem", 6000, cx::NetHost, cx::NetDevice::VoiceModem, 6000, "", ""},
        {"join", "10.0.0.2", "jaglink", 0, cx::NetJoin, cx::NetDevice::JagLink, 42171, "10.0.0.2", ""},
        {"join-discovered", "", "", 0, cx::NetJoin, cx::NetDevice::JagLink, 42172, "", ""},
        {"join-discovered", "", "", 5000, cx::NetJoin, cx::NetDevice::JagLink, 5001, "", ""},
        {"join-discovered", "", "", 65534, cx::NetJoin, cx::NetDevice::JagLink, 65535, "", ""},
        {"browse", "", "", 0, cx::NetJoin, cx::NetDevice::JagLink, 42171, "", ""},
        {"loopback", "", "", 0, cx::NetEchoTest, cx::NetDevice::JagLink, 42171, "", ""},
        {"host", "", "VoiceModem", 0, cx::NetOff, cx::NetDevice::JagLink, 0, "",
         "--netplay-device wants jaglink or voicemodem, got 'VoiceModem'"},
        // The device is examined before the role.
        {"bogus", "", "x", 0, cx::NetOff, cx::NetDevice::JagLink, 0, "",
         "--netplay-device wants jaglink or voicemodem, got 'x'"},
        {"join", "", "", 0, cx::NetOff, cx::NetDevice::JagLink, 0, "", "--netplay join needs --netplay-addr ADDRESS"},
        {"bogus", "", "", 0, cx::NetOff, cx::NetDevice::JagLink, 0, "",
         "--netplay wants host, join, join-discovered, browse or loopback, got 'bogus'"},
        {"Host", "", "", 0, cx::NetOff, cx::NetDevice::JagLink, 0, "",
         "--netplay wants host, join, join-discovered, browse or loopback, got 'Host'"},
        {"join-discovered", "", "", 65535, cx::NetOff, cx::NetDevice::JagLink, 0, "",
         "--netplay join-discovered searches on --netplay-port + 1, so the port must be at most 65534"},
    };
    for (const Case &c : cases) {
        // Several rows share a role, so the trace adds device and port to tell them apart.
        SCOPED_TRACE(std::string(c.role) + " " + c.device + " " + std::to_string(c.port));
        cx::CliArgs args;
        args.netplay = c.role;
        args.netplayAddr = c.addr;
        args.netplayDevice = c.device;
        args.netplayPort = c.port;
        cx::NetSettings s;
        std::string error;
        const bool accepted = cx::netplayCliSettings(args, s, error);
        // The error string is compared on accepted rows too, so an accepted call must leave it
        // empty.
        EXPECT_EQ(accepted, *c.error == '\0');
        EXPECT_EQ(error, c.error);
        // A refused request's settings are not looked at.
        if (!accepted)
            continue;
        EXPECT_EQ(s.role, c.wantRole);
        EXPECT_EQ(s.device, c.wantDevice);
        EXPECT_EQ(s.port, c.wantPort);
        EXPECT_EQ(s.host, c.wantHost);
    }
}

// The fake clock read by the check; SetUp puts it back at 1000.0 for every test.
double g_npCliNow = 0.0;
// Every pause is one frame of the check, so this counts the frames it ran.
int g_npCliPauses = 0;
double npCliNow() { return g_npCliNow; }
// Each frame of the check moves its clock on by an eighth of a second (a
// step binary fractions hold exactly, so limits fall on whole frames).
void npCliPause()
{
    // At 0.125 s a step, a 10 s limit is reached after exactly 80 pauses and a 5 s one after 40.
    g_npCliNow += 0.125;
    ++g_npCliPauses;
}

struct NpCheckRun {
    // Stays -1 when netplayInit refuses, since the check then never runs.
    int code = -1;
    std::string out, err;
};

// Swaps the check's clock and pause hooks for the fakes above and puts the saved ones back in
// TearDown, so other tests keep the real ones.
class NetplayHeadless : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // Clears CX_NETLINK_HOST and CX_NETLINK_PORT so values from the runner's environment do
        // not reach the checks.
        unsetenv("CX_NETLINK_HOST");
        unsetenv("CX_NETLINK_PORT");
        // Saved before being replaced, so TearDown can restore exactly these.
        savedNow = cx::netplayCheckNow;
        savedPause = cx::netplayCheckPause;
        cx::netplayCheckNow = npCliNow;
        cx::netplayCheckPause = npCliPause;
        g_npCliNow = 1000.0;
        g_npCliPauses = 0;
        // Without a LAN host the host option holds only its three fixed values, so nothing is
        // discovered unless a test calls table with a host.
        table();
    }
    void TearDown() override
    {
        cx::netplayCheckNow = savedNow;
        cx::netplayCheckPause = savedPause;
        CoreHostTest::TearDown();
    }
    // The link options of the real core; lanHost adds a host found on the
    // LAN to the host option's values.
    void table(const std::string &lanHost = {})
    {
        std::vector<std::string> hosts = {"127.0.0.1", "jaglink.local", "cx_netlink.txt"};
        if (!lanHost.empty())
            hosts.push_back(lanHost);
        scripted::script().table = {
            {"corvane_netlink", "auto", {"auto", "disabled", "loopback", "tcp_server", "tcp_client"}, ""},
            {"corvane_uart_device", "jaglink", {"jaglink", "voicemodem"}, ""},
            {"corvane_netlink_host", "127.0.0.1", hosts, ""},
            {"corvane_netlink_port", "42171", {"42171", "42172", "42173", "42174"}, ""},
        };
    }
    // The link comes up in the core's frame number upAt (0: never), as the
    // device given, with its event.
    void linkUpAt(int upAt, int32_t device)
    {
        // frames starts at 0 and is raised before the comparison, so upAt 0 never matches;
        // upAtPauses keeps the pause count at the moment of LINK_UP so a test can count the frames
        // that follow.
        scripted::script().onRun = [this, upAt, device] {
            if (++frames == upAt) {
                upAtPauses = g_npCliPauses;
                scripted::emit(CX_EVENT_LINK_UP, device, 0, 0, 0, "tcp 127.0.0.1");
            }
        };
    }
    NpCheckRun check(cx::CliArgs &args)
    {
        // A fresh App is built, started headless and given the cartridge on every call, and only
        // netplayInit and the check run while output is captured.
        NpCheckRun run;
        cx::App app;
        StartHeadlessApp(app, Path("data"));
        OpenQuietly(app, cartridge("game.j64"));
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool started = cx::netplayInit(app, args);
        // A refused start leaves run.code at -1, and the EXPECT below then reports stderr.
        if (started)
            run.code = cx::netplayHeadlessCheck(app, args);
        run.out = testing::internal::GetCapturedStdout();
        run.err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(started) << run.err;
        // Read after the check, so it is the port the controller ended on, which the
        // join-discovered tests compare.
        startedPort = app.netplay.current.port;
        // The listener holds this App, which ends here.
        app.host.uiEventListener = nullptr;
        return run;
    }

    int frames = 0;
    int upAtPauses = -1;
    int32_t startedPort = 0;

private:
    double (*savedNow)() = nullptr;
    void (*savedPause)() = nullptr;
};

// Headless arguments with a role and the link and discovery limits in seconds; a limit of 0 asks
// for nothing.
cx::CliArgs npCliArgs(const char *role, double link, double discovery)
{
    cx::CliArgs args;
    args.headless = true;
    args.netplay = role;
    args.netplayExpectLink = link;
    args.netplayExpectDiscovery = discovery;
    return args;
}

TEST_F(NetplayHeadless, NothingAskedRunsNoFrame)
{
    // Neither an empty role with limits nor a role without limits runs a frame; args is copied per
    // case because check takes a non-const reference.
    for (cx::CliArgs args : {npCliArgs("", 5, 5), npCliArgs("host", 0, 0)}) {
        const NpCheckRun run = check(args);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(g_npCliPauses, 0);
    }
}

TEST_F(NetplayHeadless, DiscoveryLimitAloneOnAHostRunsItsFramesQuietly)
{
    // Device 0 is the one the check names jaglink.
    linkUpAt(3, 0);
    cx::CliArgs args = npCliArgs("host", 0, 5);
    const NpCheckRun run = check(args);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    // 5 s of eighth-second frames, the link coming up on the way or not.
    EXPECT_EQ(g_npCliPauses, 40);
}

TEST_F(NetplayHeadless, LinkUpPrintsTheResultAfterMoreFrames)
{
    // The link comes up at frame 20, well inside the 80 frames of a 10 s limit, and the check then
    // runs on before printing the result.
    linkUpAt(20, 0);
    cx::CliArgs args = npCliArgs("host", 10, 0);
    const NpCheckRun run = check(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "NETPLAY link=UP role=host device=jaglink port=42171 discovered=0 via=events\n");
    // 1.5 s more frames once the link is up.
    ASSERT_GE(upAtPauses, 0);
    // Twelve pauses of 0.125 s make the 1.5 s; the 1 is one pause beyond those.
    EXPECT_EQ(g_npCliPauses - upAtPauses, 1 + 12);
}

TEST_F(NetplayHeadless, ALinkThatCameUpAndWentDownInOneFrameStillCounts)
{
    // Both events land in frame 5, so the link is already down again when that frame ends; the
    // expected UP line shows the check keeps the LINK_UP it saw.
    scripted::script().onRun = [this] {
        if (++frames != 5)
            return;
        scripted::emit(CX_EVENT_LINK_UP, 0, 0, 0, 0, "tcp 127.0.0.1");
        scripted::emit(CX_EVENT_LINK_DOWN, 0, 0, 0, 0, "");
    };
    cx::CliArgs args = npCliArgs("host", 10, 0);
    const NpCheckRun run = check(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "NETPLAY link=UP role=host device=jaglink port=42171 discovered=0 via=events\n");
}

TEST_F(NetplayHeadless, FailuresNameWhatWentWrong)
{
    struct Case {
        const char *name;
        int upAt;
        int32_t device;
        const char *wantDevice;
        const char *err;
    };
    // With device 1 the link reports 'voicemodem' against the default 'jaglink'; with device 0 it
    // reports 'jaglink' while voicemodem was asked for.
    const Case cases[] = {
        {"no link", 0, 0, "", "netplay: FAIL no link within 10s (state: Hosting on port 42171. Waiting for your "
                              "partner to join...)\n"},
        {"other device", 4, 1, "", "netplay: FAIL link came up as device 'voicemodem', expected 'jaglink'\n"},
        {"other device asked", 4, 0, "voicemodem",
         "netplay: FAIL link came up as device 'jaglink', expected 'voicemodem'\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per row, so the frame and pause counts are cleared here.
        frames = 0;
        g_npCliPauses = 0;
        linkUpAt(c.upAt, c.device);
        cx::CliArgs args = npCliArgs("host", 10, 0);
        args.netplayDevice = c.wantDevice;
        const NpCheckRun run = check(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        // The message is searched for, not compared whole, so stderr may carry other lines around
        // it.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Without a link the check runs out its whole limit: ten seconds of
        // eighth-second frames.
        if (c.upAt == 0) {
            EXPECT_EQ(g_npCliPauses, 80);
        }
    }
}

TEST_F(NetplayHeadless, LinkFromTheLogAloneWhileEventsFlowFails)
{
    struct Case {
        bool eventsAfter;
        int code;
        const char *out, *err;
    };
    const Case cases[] = {
        // A core without the handshake reports the link in its log only.
        {false, 0, "NETPLAY link=UP role=host device=jaglink port=42171 discovered=0 via=log\n", ""},
        // A core that shook hands must send the event too.
        {true, 1, "", "netplay: FAIL the link is up but the core sent no LINK_UP event\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eventsAfter);
        frames = 0;
        // c is captured by reference; the closure runs only inside this row's check, while c is
        // alive.
        scripted::script().onRun = [this, &c] {
            if (++frames != 3)
                return;
            cx::CoreHost &h = cx::CoreHost::instance();
            // Events are switched off only while the log line is written, so the line is taken as
            // coming from a core without events; eventsAfter then decides whether the check sees
            // events as active.
            h.extActive = false;
            scripted::log(1, "[NETLINK] link UP (device=jaglink)");
            h.extActive = c.eventsAfter;
        };
        cx::CliArgs args = npCliArgs("host", 4, 0);
        const NpCheckRun run = check(args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

TEST_F(NetplayHeadless, BrowsePrintsTheFirstHostOrSkipsAtItsLimit)
{
    {
        // The table has no LAN host here, so nothing can be found; code 77 goes with the SKIP
        // line.
        cx::CliArgs args = npCliArgs("browse", 10, 0);
        const NpCheckRun run = check(args);
        EXPECT_EQ(run.code, 77);
        // The link limit stands for the discovery limit.
        EXPECT_EQ(run.out, "netplay: SKIP no host was discovered within 10s (UDP broadcast unavailable here?)\n");
        EXPECT_EQ(run.err, "");
        // At least the full 80 frames of the 10 s limit ran before skipping.
        EXPECT_GE(g_npCliPauses, 80);
    }
    // With a LAN host in the host option's values, browse prints it as the first host and stops
    // before the limit.
    table("192.168.5.9");
    g_npCliPauses = 0;
    cx::CliArgs args = npCliArgs("browse", 10, 0);
    const NpCheckRun run = check(args);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "NETPLAY discovered=1 first=192.168.5.9\n");
    EXPECT_LT(g_npCliPauses, 80);
}

TEST_F(NetplayHeadless, JoinDiscoveredSearchesOnTheNextPortAndJoinsOnTheLinkPort)
{
    table("192.168.5.9");
    linkUpAt(10, 0);
    cx::CliArgs args = npCliArgs("join-discovered", 20, 3);
    // With port 5000 the search runs on 5001 while the link uses 5000.
    args.netplayPort = 5000;
    const NpCheckRun run = check(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "NETPLAY link=UP role=join-discovered device=jaglink port=5000 discovered=1 via=events\n");
    // After the join the controller's port is the link's 5000, not the 5001 searched.
    EXPECT_EQ(startedPort, 5000);
}

TEST_F(NetplayHeadless, JoinDiscoveredSkipsWhenNoHostAppears)
{
    // No LAN host and the default port, so the search runs out its 3 s discovery limit.
    cx::CliArgs args = npCliArgs("join-discovered", 20, 3);
    const NpCheckRun run = check(args);
    EXPECT_EQ(run.code, 77);
    EXPECT_EQ(run.out, "netplay: SKIP no host was discovered within 3s (UDP broadcast unavailable here?)\n");
    // The search ran on the port after the link's.
    EXPECT_EQ(startedPort, 42172);
}

// Without the fixture or a started App, a device and even an ill-formed address are not examined
// when no role is given, and the listener is still installed.
TEST(NetplayInit, NoRoleStartsNothingAndInstallsTheListener)
{
    cx::App app;
    cx::CliArgs args;
    args.netplayDevice = "voicemodem";
    args.netplayAddr = "1.2.3";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(cx::netplayInit(app, args));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(app.netplay.current.role, cx::NetOff);
    EXPECT_TRUE((bool)app.host.uiEventListener);
    // The listener refers to this App, so it is dropped before the App goes.
    app.host.uiEventListener = nullptr;
}

TEST(NetplayInit, RefusedStartsPrintOneLine)
{
    struct Case {
        const char *role, *addr, *err;
    };
    // Two refusals: an unknown role, and a join address with three numbers, whose message carries
    // the "netplay: " prefix and the address reason.
    const Case cases[] = {
        {"bogus", "", "--netplay wants host, join, join-discovered, browse or loopback, got 'bogus'\n"},
        {"join", "1.2.3",
         "netplay: that does not look like an address (use a name or an IPv4 address, no port): an IPv4 address "
         "has four numbers\n"},
    };
    for (const Case &c : cases) {
        cx::App app;
        cx::CliArgs args;
        args.netplay = c.role;
        args.netplayAddr = c.addr;
        testing::internal::CaptureStderr();
        // A refused start returns false and leaves the role Off.
        EXPECT_FALSE(cx::netplayInit(app, args));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(app.netplay.current.role, cx::NetOff);
        app.host.uiEventListener = nullptr;
    }
}

}  // namespace
