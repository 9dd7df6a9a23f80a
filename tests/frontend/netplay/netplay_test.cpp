// The netplay controller over the real core host and the scripted core: the
// link options a request becomes, when it reaches the core, and the link
// state it follows from the core's log lines and events.
#include "netplay/netplay.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <cstdlib>
#include <thread>

namespace {

using cx::Netplay;
using cx::NetSettings;

// The prefix of every refused-address message; tests append the reason that follows it.
const char kNpBadAddress[] = "that does not look like an address (use a name or an IPv4 address, no port): ";

// A request with the default link port 42171, no address and the JagLink device unless given.
NetSettings netRequest(cx::NetRole role, int32_t port = 42171, const std::string &address = {},
                    cx::NetDevice device = cx::NetDevice::JagLink)
{
    NetSettings s;
    s.role = role;
    s.port = port;
    s.host = address;
    s.device = device;
    return s;
}

// Kind 0 is a log line; the "[NETLINK] " tag is added here, and the epoch decides whether the
// controller still counts it.
cx::CoreEvent npLogEvent(const std::string &line, uint32_t epoch)
{
    cx::CoreEvent e;
    e.kind = 0;
    e.level = 1;
    e.epoch = epoch;
    e.text = "[NETLINK] " + line;
    return e;
}

// Kind 1 is a frontend event carrying its own kind and four values, the shape scripted::emit
// produces.
cx::CoreEvent npLinkEvent(int32_t kind, int32_t value, uint32_t a, uint32_t b, int32_t c, const std::string &text,
                        uint32_t epoch)
{
    cx::CoreEvent e;
    e.kind = 1;
    e.level = 1;
    e.epoch = epoch;
    e.eventKind = kind;
    e.eventValue = value;
    e.eventA = a;
    e.eventB = b;
    e.eventC = c;
    e.text = text;
    return e;
}

// Runs the controller over the real core host with a started session and the core's four link
// options, so overrides and user values can be read back.
class NetplayController : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scripted::script().table = {
            {"corvane_netlink", "auto", {"auto", "disabled", "loopback", "tcp_server", "tcp_client"}, ""},
            {"corvane_uart_device", "jaglink", {"jaglink", "voicemodem"}, ""},
            {"corvane_netlink_host", "127.0.0.1", {"127.0.0.1", "jaglink.local", "cx_netlink.txt"}, ""},
            {"corvane_netlink_port", "42171", {"42171", "42172", "42173", "42174"}, ""},
        };
        std::string error;
        // The session must be up before np is used, since the options table comes from it.
        ASSERT_TRUE(host().startSession(error)) << error;
        // The scripted core shook hands; tests that want its events on say so.
        host().extActive = false;
        // Tests that set these variables rely on TearDown unsetting them again, so none leaks into
        // the next test.
        unsetenv("CX_NETLINK_HOST");
        unsetenv("CX_NETLINK_PORT");
    }
    void TearDown() override
    {
        unsetenv("CX_NETLINK_HOST");
        unsetenv("CX_NETLINK_PORT");
        CoreHostTest::TearDown();
    }

    // Loads a three-byte image under a virtual path; with content loaded a change of request first
    // switches the link off for some frames.
    void load()
    {
        std::string error;
        const std::vector<uint8_t> image = {1, 2, 3};
        ASSERT_TRUE(host().loadContent("/virtual/game.j64", error, &image)) << error;
    }
    // The override the core host holds for key, "(none)" without one: the
    // live map without an owner thread, the interface's copy with one.
    static std::string overrideOf(const std::string &key)
    {
        // "(none)" cannot be an option value, so it marks a missing override.
        const auto &map = host().ownerSet() ? host().uiOverrides : host().overrides;
        const auto it = map.find(key);
        return it == map.end() ? "(none)" : it->second;
    }
    // The device is stored as the user's value rather than an override, so tests read it here.
    static std::string userValueOf(const std::string &key)
    {
        const auto it = host().userValues.find(key);
        return it == host().userValues.end() ? "(none)" : it->second;
    }
    // The error is handed back only when the caller asks for it.
    bool start(const NetSettings &s, std::string *errorOut = nullptr)
    {
        std::string error;
        const bool ok = np.start(s, error);
        if (errorOut)
            *errorOut = error;
        return ok;
    }
    // Stamped with the controller's current epoch, so the line counts.
    void feed(const std::string &line) { np.onUiEvent(npLogEvent(line, np.epoch)); }
    void event(int32_t kind, int32_t value, uint32_t a = 0, uint32_t b = 0, int32_t c = 0,
               const std::string &text = {})
    {
        np.onUiEvent(npLinkEvent(kind, value, a, b, c, text, np.epoch));
    }

    // Built with the fixture, before SetUp starts the session.
    Netplay np{host()};
};

TEST_F(NetplayController, StartsWithNothingAppliedAndOffClearsTheThreeOverridesInOrder)
{
    EXPECT_EQ(np.current.role, cx::NetOff);
    EXPECT_EQ(np.current.port, 42171);
    EXPECT_EQ(np.linkState, Netplay::Idle);
    EXPECT_EQ(np.statusText(), "Not connected.");

    // A join with a host and a port sets all three overrides, and the atomic role and link mirror
    // the request.
    ASSERT_TRUE(start(netRequest(cx::NetJoin, 42172, "box.lan")));
    EXPECT_EQ(overrideOf("corvane_netlink"), "tcp_client");
    EXPECT_EQ(overrideOf("corvane_netlink_host"), "box.lan");
    EXPECT_EQ(overrideOf("corvane_netlink_port"), "42172");
    EXPECT_EQ(np.role.load(), cx::NetJoin);
    EXPECT_EQ(np.link.load(), Netplay::Waiting);

    // On the owner thread each change is announced, so the order shows.
    host().setOwner(std::this_thread::get_id());
    // Drops events queued before Off, so only Off's own changes are read.
    host().events.take();
    ASSERT_TRUE(start(netRequest(cx::NetOff)));
    const std::vector<cx::CoreEvent> events = host().events.take();
    std::vector<std::string> cleared;
    // Kind 3 with erased set announces a removed override, its key in text.
    for (const cx::CoreEvent &e : events)
        if (e.kind == 3 && e.erased)
            cleared.push_back(e.text);
    EXPECT_EQ(cleared, (std::vector<std::string>{"corvane_netlink", "corvane_netlink_host", "corvane_netlink_port"}));
    // Without an owner, overrideOf reads the live map again.
    host().setOwner(std::thread::id());
    EXPECT_EQ(overrideOf("corvane_netlink"), "(none)") << "the user's value or the core default applies again";
    EXPECT_EQ(overrideOf("corvane_netlink_host"), "(none)");
    EXPECT_EQ(overrideOf("corvane_netlink_port"), "(none)");
    EXPECT_EQ(userValueOf("corvane_uart_device"), "jaglink") << "the device keeps its user value";
    EXPECT_EQ(np.statusText(), "Not connected.");
    EXPECT_EQ(np.role.load(), cx::NetOff);
    EXPECT_EQ(np.link.load(), Netplay::Idle);
    EXPECT_FALSE(np.hasApplied);
}

// Each role runs over stale host and port overrides to show which of them it replaces or clears.
TEST_F(NetplayController, EachRoleSetsItsModeHostAndPort)
{
    struct Case {
        cx::NetRole role;
        const char *mode, *hostOverride, *portOverride;
    } cases[] = {
        {cx::NetHost, "tcp_server", "(none)", "40000"},
        {cx::NetJoin, "tcp_client", "127.0.0.1", "40000"},
        {cx::NetEchoTest, "loopback", "(none)", "(none)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // clearAll makes each row a fresh start rather than a change of request.
        np.clearAll();
        host().overrideOption("corvane_netlink_host", "stale.lan");
        host().overrideOption("corvane_netlink_port", "1");
        ASSERT_TRUE(start(netRequest(c.role, 40000, {}, cx::NetDevice::VoiceModem)));
        EXPECT_EQ(overrideOf("corvane_netlink"), c.mode);
        EXPECT_EQ(overrideOf("corvane_netlink_host"), c.hostOverride) << "Join without a host pushes localhost";
        EXPECT_EQ(overrideOf("corvane_netlink_port"), c.portOverride);
        // Whatever the role, the device goes to the user's value and never to an override.
        EXPECT_EQ(userValueOf("corvane_uart_device"), "voicemodem");
        EXPECT_EQ(overrideOf("corvane_uart_device"), "(none)");
    }
    // An unknown role becomes "disabled" and an unknown device "jaglink".
    EXPECT_STREQ(Netplay::modeValue(static_cast<cx::NetRole>(9)), "disabled");
    EXPECT_STREQ(Netplay::deviceValue(static_cast<cx::NetDevice>(7)), "jaglink");
    // Only 42171 to 42174, the port option's four values, count as option values.
    EXPECT_FALSE(Netplay::portIsOptionValue(42170));
    EXPECT_TRUE(Netplay::portIsOptionValue(42171));
    EXPECT_TRUE(Netplay::portIsOptionValue(42174));
    EXPECT_FALSE(Netplay::portIsOptionValue(42175));
}

// 0, 65536 and -1 are each refused by Host, Join and Echo with the same message, while 1 and 65535
// are accepted.
TEST_F(NetplayController, PortsOutsideOneTo65535AreRefusedForEveryRoleButOff)
{
    for (cx::NetRole role : {cx::NetHost, cx::NetJoin, cx::NetEchoTest}) {
        for (int32_t port : {0, 65536, -1}) {
            SCOPED_TRACE(std::to_string(role) + " port " + std::to_string(port));
            // Remembered so the refusal is seen to leave the device's user value alone.
            const std::string device = userValueOf("corvane_uart_device");
            std::string error;
            EXPECT_FALSE(start(netRequest(role, port, {}, cx::NetDevice::VoiceModem), &error));
            EXPECT_EQ(error, "the port must be between 1 and 65535");
            EXPECT_EQ(overrideOf("corvane_netlink"), "(none)") << "a refusal changes nothing";
            EXPECT_EQ(userValueOf("corvane_uart_device"), device);
            EXPECT_EQ(np.current.role, cx::NetOff);
            EXPECT_EQ(np.linkState, Netplay::Idle);
        }
        for (int32_t port : {1, 65535}) {
            np.clearAll();
            EXPECT_TRUE(start(netRequest(role, port)));
        }
        np.clearAll();
    }
    // Off is accepted with port 0.
    EXPECT_TRUE(start(netRequest(cx::NetOff, 0))) << "Off takes no port";
}

TEST_F(NetplayController, JoinHostsAreCheckedInOneTable)
{
    const std::string digits = "each part must be 1-63 characters";
    const std::string letters =
        "use letters, digits, '.', '-' and '_' only (no port, no spaces; IPv6 is not supported)";
    struct Case {
        std::string address;
        std::string reason; // empty: accepted
    } cases[] = {
        {"my_box", ""},
        {"box-2.lan", ""},
        {"01.02.03.04", ""},
        {"0.0.0.0", ""},
        {std::string(63, 'a') + "." + std::string(63, 'b'), ""},
        {"10.0.0", "an IPv4 address has four numbers"},
        {"1.2.3.4.5", "an IPv4 address has four numbers"},
        {"192.168.1.300", "not a valid IPv4 address"},
        {"1.2.3.0004", "not a valid IPv4 address"},
        {"host:42171", letters},
        {"a b", letters},
        {"caf\xc3\xa9.lan", letters},
        {"::1", letters},
        {".a", "empty part between dots"},
        {"a.", "empty part between dots"},
        {"a..b", "empty part between dots"},
        {"-box.lan", "a part may not start or end with '-'"},
        {"box-.lan", "a part may not start or end with '-'"},
        {std::string(64, 'p') + ".lan", digits},
        {std::string(128, 'x'), "too long (127 characters at most)"},
    };
    // An accepted address becomes the host override through joinHostValue; a refused one leaves no
    // host override and the role Off.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        np.clearAll();
        std::string error;
        const bool ok = start(netRequest(cx::NetJoin, 42171, c.address), &error);
        if (c.reason.empty()) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(overrideOf("corvane_netlink_host"), Netplay::joinHostValue(c.address));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, kNpBadAddress + c.reason);
            EXPECT_EQ(overrideOf("corvane_netlink_host"), "(none)");
            EXPECT_EQ(np.current.role, cx::NetOff);
        }
    }
    std::string error;
    // 127 characters fit the total limit that the 128-character row breaks, but as one part they
    // exceed the 63 allowed a part, so the part reason applies.
    EXPECT_FALSE(start(netRequest(cx::NetJoin, 42171, std::string(127, 'x')), &error)) << "one 127-character part";
    EXPECT_EQ(error, kNpBadAddress + digits);
}

TEST_F(NetplayController, NumericHostsArePushedInPlainDecimal)
{
    // The core's resolver would read a leading zero as an octal number.
    ASSERT_TRUE(start(netRequest(cx::NetJoin, 42171, "010.000.0.01")));
    // Each number loses its leading zeros: 010 to 10, 000 to 0, 01 to 1.
    EXPECT_EQ(overrideOf("corvane_netlink_host"), "10.0.0.1");
    EXPECT_EQ(np.current.host, "010.000.0.01") << "shown as typed";
    // Digits inside a name are left alone.
    EXPECT_EQ(Netplay::joinHostValue("box010.lan"), "box010.lan") << "names stay as they are";
    EXPECT_EQ(Netplay::joinHostValue("192.168.1.7"), "192.168.1.7");
}

// A request equal to the applied one, or differing only in device, takes effect at once, even with
// content loaded.
TEST_F(NetplayController, TheSameRequestOrADeviceChangeIsAppliedAtOnce)
{
    load();
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    // A link up with statistics gives the reapply something to reset.
    event(CX_EVENT_LINK_UP, 0, 0, 0, 0, "tcp_server 10.0.0.5");
    event(CX_EVENT_LINK_STATS, 100, 250, 5, 0);
    ASSERT_EQ(np.linkState, Netplay::Up);
    ASSERT_TRUE(np.haveStats);

    // Reapplying the same request keeps the mode override but puts the state back to Waiting and
    // drops stats and peer.
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    EXPECT_FALSE(np.pendingApply);
    EXPECT_EQ(overrideOf("corvane_netlink"), "tcp_server") << "the link is not switched off";
    EXPECT_EQ(np.linkState, Netplay::Waiting);
    EXPECT_FALSE(np.haveStats);
    EXPECT_FALSE(np.stats.valid);
    EXPECT_EQ(np.linkPeer, "");

    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171, {}, cx::NetDevice::VoiceModem)));
    EXPECT_FALSE(np.pendingApply);
    EXPECT_EQ(userValueOf("corvane_uart_device"), "voicemodem");
    EXPECT_EQ(overrideOf("corvane_netlink"), "tcp_server");

    // Echo is the same request whatever its port.
    ASSERT_TRUE(start(netRequest(cx::NetEchoTest, 42171)));
    // The switch from Host to Echo is a real change, so three frames with afterFrame let it finish
    // before the next check.
    for (int i = 0; i < 3; i++) {
        host().runFrame();
        np.afterFrame();
    }
    ASSERT_EQ(overrideOf("corvane_netlink"), "loopback");
    // Port 5 differs, but Echo takes no port, so the request counts as the same and nothing is
    // pending.
    ASSERT_TRUE(start(netRequest(cx::NetEchoTest, 5)));
    EXPECT_FALSE(np.pendingApply);
}

// A real change with content loaded first disables the link, leaving host and port at their old
// values, and applies the rest once two frames have run.
TEST_F(NetplayController, AChangeWithContentLoadedSwitchesTheLinkOffForTwoFramesWithoutAnOwner)
{
    load();
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    ASSERT_EQ(overrideOf("corvane_netlink"), "tcp_server");
    // Kept to show that the change raises the epoch.
    const uint32_t appliedEpoch = np.epoch;

    ASSERT_TRUE(start(netRequest(cx::NetJoin, 42173, "10.0.0.9")));
    // The request is already current and the status already describes it, although only the
    // switch-off has reached the core.
    EXPECT_TRUE(np.pendingApply);
    EXPECT_EQ(np.pendingFrames, 2u);
    EXPECT_GT(np.epoch, appliedEpoch);
    EXPECT_EQ(overrideOf("corvane_netlink"), "disabled");
    EXPECT_EQ(overrideOf("corvane_netlink_port"), "42171") << "the rest waits";
    EXPECT_EQ(np.current.role, cx::NetJoin);
    EXPECT_EQ(np.role.load(), cx::NetJoin);
    EXPECT_EQ(np.linkState, Netplay::Waiting);
    EXPECT_EQ(np.statusText(), "Trying to reach 10.0.0.9 (port 42173)...");

    // Nothing the core says while the link is switched off counts.
    feed("link UP (tcp_server, device=jaglink)");
    // The event is ignored too and not counted as a link-up.
    event(CX_EVENT_LINK_UP, 0);
    EXPECT_EQ(np.linkState, Netplay::Waiting);
    EXPECT_EQ(np.linkUpCount, 0);

    // Counting follows frames the core ran, not afterFrame calls: the first call comes before any
    // frame, and only the call after the second runFrame applies.
    np.afterFrame();
    host().runFrame();
    np.afterFrame();
    EXPECT_TRUE(np.pendingApply) << "one frame is not enough";
    host().runFrame();
    np.afterFrame();
    EXPECT_FALSE(np.pendingApply);
    EXPECT_EQ(overrideOf("corvane_netlink"), "tcp_client");
    EXPECT_EQ(overrideOf("corvane_netlink_host"), "10.0.0.9");
    EXPECT_EQ(overrideOf("corvane_netlink_port"), "42173");
    EXPECT_TRUE(np.hasApplied);
    EXPECT_EQ(np.applied.port, 42173);
}

// The stored pending settings are checked again when the delayed apply runs; a failure records the
// error, goes Idle and keeps the link disabled.
TEST_F(NetplayController, ADelayedApplyThatFailsLeavesTheErrorAndIdle)
{
    load();
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    ASSERT_TRUE(start(netRequest(cx::NetJoin, 42171, "den")));
    ASSERT_TRUE(np.pendingApply);
    np.pendingSettings.host = "den:42171"; // spoilt after the check
    for (int i = 0; i < 2; i++) {
        host().runFrame();
        np.afterFrame();
    }
    EXPECT_FALSE(np.pendingApply);
    EXPECT_EQ(np.linkError, std::string(kNpBadAddress) +
                                "use letters, digits, '.', '-' and '_' only (no port, no spaces; IPv6 is not supported)");
    EXPECT_EQ(np.linkState, Netplay::Idle);
    EXPECT_EQ(np.link.load(), Netplay::Idle);
    EXPECT_EQ(overrideOf("corvane_netlink"), "disabled") << "the link stays off";
    EXPECT_EQ(overrideOf("corvane_netlink_host"), "(none)");

    std::string error;
    // Port 0 is refused by applyNow with the same message start gives.
    EXPECT_FALSE(np.applyNow(netRequest(cx::NetHost, 0), error)) << "applyNow checks like start";
    EXPECT_EQ(error, "the port must be between 1 and 65535");
}

TEST_F(NetplayController, WithAnOwnerThreadTheDelayedApplyWaitsThreeOwnerFrames)
{
    load();
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    PostedQueue posted;
    posted.install();
    // The id of a thread that has finished stands for an owner thread other than this one.
    std::thread idle([] {});
    const std::thread::id owner = idle.get_id();
    idle.join();
    host().setOwner(owner);
    // Becomes owner only for one frame, runs the posted work and a frame, then hands ownership
    // back, so changes reach host().overrides only through these calls.
    auto ownerFrame = [&] {
        host().setOwner(std::this_thread::get_id());
        posted.runAll();
        host().runFrame();
        host().setOwner(owner);
    };

    ASSERT_TRUE(start(netRequest(cx::NetHost, 42172)));
    // With an owner the switch-off lasts three frames instead of two.
    EXPECT_EQ(np.pendingFrames, 3u);
    EXPECT_EQ(overrideOf("corvane_netlink"), "disabled");
    for (int i = 0; i < 2; i++) {
        ownerFrame();
        np.afterFrame();
        EXPECT_TRUE(np.pendingApply) << "frame " << i;
    }
    // The owner's own map shows the switch-off reached it through the posted work.
    EXPECT_EQ(host().overrides["corvane_netlink"], "disabled") << "the owner took the switch-off";
    ownerFrame();
    np.afterFrame();
    EXPECT_FALSE(np.pendingApply);
    // With an owner set, overrideOf reads the interface's copy, which holds the new port at once;
    // the owner's map gets it at the next owner frame.
    EXPECT_EQ(overrideOf("corvane_netlink_port"), "42172");
    ownerFrame();
    EXPECT_EQ(host().overrides["corvane_netlink"], "tcp_server");
    EXPECT_EQ(host().overrides["corvane_netlink_port"], "42172");
    host().setOwner(std::thread::id());
}

// Without content a change applies at once; after a frame count that went back below its start,
// the pending change applies at the next afterFrame.
TEST_F(NetplayController, WithoutContentOrAfterTheFrameCountRestartedTheChangeIsAppliedAtOnce)
{
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42172)));
    EXPECT_FALSE(np.pendingApply) << "no content loaded";
    EXPECT_EQ(overrideOf("corvane_netlink_port"), "42172");

    load();
    // Five frames run, so the request is made with a nonzero frame count.
    for (int i = 0; i < 5; i++)
        host().runFrame();
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42173)));
    ASSERT_TRUE(np.pendingApply);
    // A new session counts from 0 again.
    host().framesRun.store(0);
    np.afterFrame();
    EXPECT_FALSE(np.pendingApply);
    EXPECT_EQ(overrideOf("corvane_netlink_port"), "42173");
}

// Without events the UP and DOWN lines drive the state; with events active they leave it to the
// events, while the waiting and peer lines act either way.
TEST_F(NetplayController, LinkUpAndDownLinesFollowTheLinkUntilEventsAreActive)
{
    for (bool events : {false, true}) {
        SCOPED_TRACE(events ? "events active" : "events inactive");
        np.clearAll();
        host().extActive = events;
        ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
        feed("link UP (tcp_server, device=voicemodem)");
        if (!events) {
            EXPECT_EQ(np.linkState, Netplay::Up);
            EXPECT_EQ(np.linkDevice, "voicemodem");
            EXPECT_EQ(np.statusText(), "Connected: a partner has joined your game.");
            // Log lines move the state but never raise linkUpCount.
            EXPECT_EQ(np.linkUpCount, 0) << "only events count link-ups";
            feed("link DOWN (tcp_server) -- peer disconnected");
            EXPECT_EQ(np.linkState, Netplay::Lost);
            EXPECT_EQ(np.statusText(), "Your partner disconnected. Still hosting; they can join again.");
            feed("link DOWN (tcp_server) -- peer disconnected");
            // A DOWN line while Lost, without an UP since, reads as Waiting.
            EXPECT_EQ(np.linkState, Netplay::Waiting) << "down without being up";
        } else {
            EXPECT_EQ(np.linkState, Netplay::Waiting) << "the event carries the same news";
            EXPECT_EQ(np.linkDevice, "");
        }
        // Set by hand so the waiting line is seen to act from Lost.
        np.linkState = Netplay::Lost;
        feed("tcp_server open, waiting for peer...");
        EXPECT_EQ(np.linkState, Netplay::Waiting) << "acts in both cases";
        // The peer is taken from the peer= field up to the following space.
        feed("mode=tcp_client device=jaglink peer=10.0.0.5:42171 (address from core option)");
        EXPECT_EQ(np.linkPeer, "10.0.0.5:42171");
    }
    host().extActive = false;
}

TEST_F(NetplayController, ErrorAndWireSpeedLines)
{
    ASSERT_TRUE(start(netRequest(cx::NetJoin, 42171)));
    // Each failure line becomes one notice, in the order fed.
    feed("failed to open tcp_client -- link is DOWN");
    feed("LAN discovery failed to bind UDP port 42170 -- address in use");
    const std::vector<std::string> notices = np.notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "The link could not be opened (is the port already in use by another program?)");
    EXPECT_EQ(notices[1], "Finding games on the network is not working (the network permission may have been "
                          "refused). You can still type the host's address.");
    // An UP line empties linkError, and without device= it leaves the device empty.
    feed("link UP (tcp_client)");
    EXPECT_EQ(np.linkError, "") << "emptied at link up, also without device=";
    EXPECT_EQ(np.linkDevice, "");

    struct Case {
        const char *line;
        int32_t factor;
    } cases[] = {
        {"wire speed auto CONFIRMED -- peer agreed, emulated UART now 4x faster than real hardware", 4},
        {"wire speed auto CONFIRMED -- peer agreed, emulated UART now 0x faster than real hardware", 1},
        {"wire speed auto CONFIRMED -- peer agreed", 2},
        {"wire speed back to stock (link dropped, option changed, or peer no longer confirmed)", 1},
    };
    // Set to 7 before each line so the new value is seen: "4x" gives 4, "0x" gives 1, CONFIRMED
    // without a factor gives 2, and back to stock gives 1.
    for (const Case &c : cases) {
        np.wireSpeedFactor = 7;
        feed(c.line);
        EXPECT_EQ(np.wireSpeedFactor, c.factor) << c.line;
    }
    // With events active both wire speed lines leave the factor alone.
    host().extActive = true;
    np.wireSpeedFactor = 7;
    feed(cases[0].line);
    feed(cases[3].line);
    EXPECT_EQ(np.wireSpeedFactor, 7) << "ignored while events are active";
    host().extActive = false;

    // An apply clears both linkError and discoveryError, and a discovery error planted after it
    // stays unshown while the role is Echo.
    np.discoveryError = "x";
    ASSERT_TRUE(start(netRequest(cx::NetEchoTest)));
    EXPECT_TRUE(np.notices().empty()) << "an apply empties both errors";
    np.discoveryError = "x";
    EXPECT_TRUE(np.notices().empty()) << "discovery trouble is not shown while echoing";
}

TEST_F(NetplayController, LinesAreIgnoredWhileOffOrWithoutTheirTag)
{
    // While Off no line acts, link or error.
    feed("link UP (tcp_server, device=voicemodem)");
    feed("failed to open tcp_server -- link is DOWN");
    EXPECT_EQ(np.linkState, Netplay::Idle);
    EXPECT_EQ(np.linkError, "");

    ASSERT_TRUE(start(netRequest(cx::NetHost)));
    // onCoreLog takes the level and raw text; null, untagged text, other tagged lines and a tag
    // with no following space all leave the state at Waiting.
    np.onCoreLog(1, nullptr);
    np.onCoreLog(1, "link UP (tcp_server, device=voicemodem)");
    np.onCoreLog(1, "[NETLINK] built-in TCP link disabled (front-end netplay is active)");
    np.onCoreLog(1, "[NETLINK]link UP");
    EXPECT_EQ(np.linkState, Netplay::Waiting);
    // The tag may come after other text, and the line is read from just after it.
    np.onCoreLog(1, "[core] [NETLINK] link UP (tcp_server, device=jaglink)");
    EXPECT_EQ(np.linkState, Netplay::Up) << "the line starts after the tag";
    EXPECT_EQ(np.linkDevice, "jaglink");

    // Kinds other than 0 and 1, and event kinds the controller does not know, change nothing, even
    // with a DOWN text.
    cx::CoreEvent odd;
    odd.kind = 7;
    odd.epoch = np.epoch;
    odd.text = "[NETLINK] link DOWN";
    np.onUiEvent(odd);
    event(99, 1, 2, 3, 4, "x y");
    EXPECT_EQ(np.linkState, Netplay::Up) << "unknown kinds are ignored";
}

TEST_F(NetplayController, StatisticsLinesAndEvents)
{
    ASSERT_TRUE(start(netRequest(cx::NetHost)));
    // -1 means no statistics yet.
    EXPECT_EQ(np.statsAgeSec(), -1.0);
    feed("link stats 5s: hops/s=812 hop=1.23ms wait/hop=0.40ms slipped=3% (120/4060) timeouts=2 budget_cut=1 "
         "budget_us=-250 (emu=9000us margin_adj=+12us) wait/frame=300us idle_wait=7/9");
    ASSERT_TRUE(np.haveStats);
    EXPECT_EQ(np.stats.hopsPerSec, 812u);
    EXPECT_GE(np.statsAgeSec(), 0.0);
    // Without hop= the line is not read, so the last statistics stay.
    feed("link stats 5s: hops/s=1 wait/hop=0.40ms");
    EXPECT_EQ(np.stats.hopsPerSec, 812u) << "an unreadable line keeps the last statistics";

    // The event gives hops/s as its value, the hop time in hundredths of a millisecond as a,
    // slipped hops as b and timeouts as c; the window holds hops/s times 5 s, so 0 hops/s gives a
    // window of 0 and 0% however many slipped.
    event(CX_EVENT_LINK_STATS, 0, 150, 9, 1);
    EXPECT_EQ(np.stats.slippedPercent, 0u);
    EXPECT_EQ(np.stats.windowHops, 0u);
    event(CX_EVENT_LINK_STATS, 1000, 250, 6000, 3);
    EXPECT_TRUE(np.stats.valid);
    EXPECT_EQ(np.stats.windowSec, 5u);
    EXPECT_EQ(np.stats.hopsPerSec, 1000u);
    EXPECT_DOUBLE_EQ(np.stats.hopMs, 2.5);
    EXPECT_EQ(np.stats.slippedHops, 6000u);
    EXPECT_EQ(np.stats.windowHops, 5000u);
    EXPECT_EQ(np.stats.timeouts, 3u);
    // 6000 slipped out of 1000 × 5 = 5000 would be 120%, held at 100; the next event's 50 of 5000
    // gives 1%.
    EXPECT_EQ(np.stats.slippedPercent, 100u) << "at most 100";
    EXPECT_EQ(np.stats.line, "link stats ~5s: hops/s=1000 hop=2.50ms slipped=6000 timeouts=3");
    event(CX_EVENT_LINK_STATS, 1000, 250, 50, 0);
    EXPECT_EQ(np.stats.slippedPercent, 1u);

    // Value 1 names voicemodem, and the peer is the text after the first space.
    event(CX_EVENT_LINK_UP, 1, 0, 0, 0, "tcp_server 192.168.1.4");
    EXPECT_EQ(np.linkUpCount, 1);
    EXPECT_EQ(np.linkDevice, "voicemodem");
    EXPECT_EQ(np.linkPeer, "192.168.1.4");
    // The value is the factor and a says whether the peer confirmed it; unconfirmed falls back to
    // 1.
    event(CX_EVENT_WIRE_SPEED, 4, 1);
    EXPECT_EQ(np.wireSpeedFactor, 4);
    event(CX_EVENT_WIRE_SPEED, 4, 0);
    EXPECT_EQ(np.wireSpeedFactor, 1) << "not confirmed";
    event(CX_EVENT_WIRE_SPEED, 4, 1);
    // Link down resets the factor to 1 and drops the statistics, so their age is -1 again.
    event(CX_EVENT_LINK_DOWN, 0, 0, 0, 0, "tcp_server");
    EXPECT_EQ(np.linkState, Netplay::Lost);
    EXPECT_EQ(np.wireSpeedFactor, 1);
    EXPECT_EQ(np.statsAgeSec(), -1.0);
    EXPECT_FALSE(np.stats.valid);
}

TEST_F(NetplayController, ParseStatsLineReadsTheCoresFormat)
{
    cx::LinkStats s;
    ASSERT_TRUE(Netplay::parseStatsLine(
        "[NETLINK] link stats 5s: hops/s=812 hop=1.23ms wait/hop=0.40ms slipped=3% (120/4060) timeouts=2 "
        "budget_cut=1 budget_us=-250 (emu=9000us margin_adj=+12us) wait/frame=300us idle_wait=7/9",
        s));
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.windowSec, 5u);
    EXPECT_EQ(s.hopsPerSec, 812u);
    EXPECT_DOUBLE_EQ(s.hopMs, 1.23);
    EXPECT_DOUBLE_EQ(s.waitPerHopMs, 0.40);
    EXPECT_EQ(s.slippedPercent, 3u);
    EXPECT_EQ(s.slippedHops, 120u);
    EXPECT_EQ(s.windowHops, 4060u);
    EXPECT_EQ(s.timeouts, 2u);
    EXPECT_EQ(s.budgetCut, 1u);
    EXPECT_EQ(s.budgetUs, -250);
    EXPECT_EQ(s.idleWaitFirst, 7u);
    EXPECT_EQ(s.idleWaitSecond, 9u);
    // The kept line starts at "link stats ", without the tag.
    EXPECT_EQ(s.line.rfind("link stats 5s: hops/s=812", 0), 0u) << "from \"link stats \" on";

    // A line needs "link stats", a readable hops/s and a readable hop=; on any refusal the target
    // is left untouched.
    for (const char *bad : {"link stats 5s: hop=1.0ms", "link stats 5s: hops/s=3 wait/hop=1.0ms",
                            "link stats 5s: hops/s=x hop=1.0ms", "link stats 5s: hops/s=3 hop=ms", "hops/s=3 hop=1"}) {
        cx::LinkStats kept;
        kept.hopsPerSec = 77;
        kept.line = "old";
        EXPECT_FALSE(Netplay::parseStatsLine(bad, kept)) << bad;
        EXPECT_EQ(kept.hopsPerSec, 77u) << bad;
        EXPECT_EQ(kept.line, "old") << bad;
    }

    // Fields that cannot be read stay 0; hostile magnitudes stay in range.
    cx::LinkStats partial;
    // "xs" reads as a window of 0, "(7/)" gives neither count, and "idle_wait=4" without its
    // second number leaves the first at 0.
    ASSERT_TRUE(Netplay::parseStatsLine("link stats xs: hops/s=9e99 hop=2ms slipped=5% (7/) budget_us=-9e99 "
                                        "idle_wait=4",
                                        partial));
    EXPECT_EQ(partial.windowSec, 0u);
    // 9e99 is held at the largest unsigned 32-bit value and -9e99 at the smallest signed one.
    EXPECT_EQ(partial.hopsPerSec, 0xFFFFFFFFu);
    EXPECT_EQ(partial.slippedPercent, 5u);
    EXPECT_EQ(partial.slippedHops, 0u) << "both numbers or neither";
    EXPECT_EQ(partial.windowHops, 0u);
    EXPECT_EQ(partial.budgetUs, INT32_MIN);
    EXPECT_EQ(partial.idleWaitFirst, 0u);
}

TEST_F(NetplayController, EventsOfAnOlderEpochChangeNothing)
{
    ASSERT_TRUE(start(netRequest(cx::NetHost)));
    const uint32_t old = np.epoch;
    ASSERT_TRUE(start(netRequest(cx::NetHost)));
    ASSERT_GT(np.epoch, old);
    // A log line and an event stamped with the superseded epoch move neither state nor count.
    np.onUiEvent(npLogEvent("link UP (tcp_server, device=jaglink)", old));
    np.onUiEvent(npLinkEvent(CX_EVENT_LINK_UP, 0, 0, 0, 0, "tcp_server 1.2.3.4", old));
    EXPECT_EQ(np.linkState, Netplay::Waiting);
    EXPECT_EQ(np.linkUpCount, 0);

    // Through the core host: a line queued on the owner before a clear.
    host().uiEventListener = [this](const cx::CoreEvent &e) { np.onUiEvent(e); };
    host().extActive = true;
    host().setOwner(std::this_thread::get_id());
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    host().events.take();
    // Queued on the owner with the epoch of the apply before clearAll and the restart, so applying
    // it later changes nothing.
    ASSERT_TRUE(scripted::emit(CX_EVENT_LINK_UP, 0, 0, 0, 0, "tcp_server 1.2.3.4"));
    np.clearAll();
    ASSERT_TRUE(start(netRequest(cx::NetHost, 42171)));
    for (const cx::CoreEvent &e : host().events.take())
        host().applyUiEvent(e);
    EXPECT_EQ(np.linkState, Netplay::Waiting) << "queued before the latest apply";
    EXPECT_EQ(np.linkUpCount, 0);
    // Emitted after the latest apply, this one carries the current epoch and counts.
    ASSERT_TRUE(scripted::emit(CX_EVENT_LINK_UP, 0, 0, 0, 0, "tcp_server 1.2.3.4"));
    for (const cx::CoreEvent &e : host().events.take())
        host().applyUiEvent(e);
    EXPECT_EQ(np.linkUpCount, 1) << "a current event counts";
    host().setOwner(std::thread::id());
}

TEST_F(NetplayController, StatusSentencesFollowRoleAndState)
{
    struct Case {
        cx::NetRole role;
        const char *address;
        Netplay::LinkState state;
        const char *text;
    } cases[] = {
        {cx::NetHost, "", Netplay::Waiting, "Hosting on port 42172. Waiting for your partner to join..."},
        {cx::NetJoin, "", Netplay::Up, "Looking for games on your network..."},
        {cx::NetJoin, "den", Netplay::Up, "Connected to den."},
        {cx::NetJoin, "den", Netplay::Lost, "Lost the connection to den. Trying again..."},
        {cx::NetJoin, "den", Netplay::Waiting, "Trying to reach den (port 42172)..."},
        {cx::NetEchoTest, "", Netplay::Up, "Echo test on: the console hears its own link traffic."},
        {cx::NetEchoTest, "", Netplay::Lost, "Echo test starting..."},
    };
    // current and linkState are set directly, bypassing start, so the sentence depends on these
    // two alone; a role with no sentence gives an empty string.
    for (const Case &c : cases) {
        np.current = netRequest(c.role, 42172, c.address);
        np.linkState = c.state;
        EXPECT_EQ(np.statusText(), c.text);
    }
    np.current.role = static_cast<cx::NetRole>(8);
    EXPECT_EQ(np.statusText(), "");
}

TEST_F(NetplayController, TheNoticeNamesTheEnvironmentVariableThatIsSet)
{
    // A host variable set to the empty string is passed over, so the port variable is named.
    setenv("CX_NETLINK_HOST", "", 1);
    setenv("CX_NETLINK_PORT", "42199", 1);
    EXPECT_EQ(Netplay::envOverride(), "CX_NETLINK_PORT");
    // The notice appears only once a role is on.
    EXPECT_TRUE(np.notices().empty()) << "none while Off";
    ASSERT_TRUE(start(netRequest(cx::NetHost)));
    ASSERT_EQ(np.notices().size(), 1u);
    EXPECT_EQ(np.notices()[0],
              "The environment variable CX_NETLINK_PORT is set and overrides what is chosen here.");
    // A host variable with a value is named ahead of the port variable.
    setenv("CX_NETLINK_HOST", "10.0.0.2", 1);
    EXPECT_EQ(Netplay::envOverride(), "CX_NETLINK_HOST");
    unsetenv("CX_NETLINK_HOST");
    unsetenv("CX_NETLINK_PORT");
    EXPECT_EQ(Netplay::envOverride(), "");
}

// The host option's definition with the given value and label pairs.
cx::OptionDef npHostOption(std::vector<cx::OptionValue> values)
{
    cx::OptionDef def;
    def.key = "corvane_netlink_host";
    def.values = std::move(values);
    return def;
}

// Only the host option is read, so the label under corvane_netlink yields no host.
TEST_F(NetplayController, DiscoveredHostsComeFromTheHostOptionsLabels)
{
    cx::OptionDef other;
    other.key = "corvane_netlink";
    other.values = {{"Eve - 10.0.0.3", "Eve - 10.0.0.3"}};
    const std::vector<cx::OptionDef> defs = {
        other,
        npHostOption({{"127.0.0.1", "127.0.0.1 (localhost)"},
                    {"127.0.0.1", "Den - 127.0.0.1"},
                    {"192.168.1.7", "Bob - 192.168.1.7 (Voice Modem)"},
                    {"192.168.1.7", "192.168.1.7 - 192.168.1.7"},
                    {"192.168.1.8", "Al - 192.168.1.8 (JagLink)"},
                    {"192.168.1.9", "%s%n - 192.168.1.9"},
                    {"jaglink.local", "jaglink.local (LAN host)"},
                    {"cx_netlink.txt", "From file (cx_netlink.txt in system dir)"},
                    {"10.1.1.1", "(Voice Modem)"}}),
    };
    const std::vector<cx::DiscoveredHost> hosts = Netplay::hostsFromOptions(defs);
    ASSERT_EQ(hosts.size(), 6u);
    EXPECT_EQ(hosts[0].address, "127.0.0.1");
    EXPECT_EQ(hosts[0].name, "Den");
    EXPECT_EQ(hosts[0].device, "");
    EXPECT_EQ(hosts[1].name, "Bob");
    EXPECT_EQ(hosts[1].device, "Voice Modem");
    EXPECT_EQ(hosts[1].label, "Bob - 192.168.1.7 (Voice Modem)");
    EXPECT_EQ(hosts[2].name, "") << "a name equal to the address";
    EXPECT_EQ(hosts[3].name, "Al");
    EXPECT_EQ(hosts[3].device, "JagLink");
    EXPECT_EQ(hosts[4].name, "%s%n") << "a peer's name is literal text";
    EXPECT_EQ(hosts[4].address, "192.168.1.9");
    EXPECT_EQ(hosts[5].address, "10.1.1.1");
    EXPECT_EQ(hosts[5].name, "");
    EXPECT_EQ(hosts[5].device, "") << "too short to carry the device";
}

// The host option lists Bob, yet nothing is discovered while Off or Echo; Join shows him.
TEST_F(NetplayController, DiscoveredIsEmptyWhileOffOrEchoing)
{
    host().defs.push_back(npHostOption({{"192.168.1.7", "Bob - 192.168.1.7"}}));
    EXPECT_TRUE(np.discovered().empty());
    ASSERT_TRUE(start(netRequest(cx::NetEchoTest)));
    EXPECT_TRUE(np.discovered().empty());
    ASSERT_TRUE(start(netRequest(cx::NetJoin)));
    ASSERT_EQ(np.discovered().size(), 1u);
    EXPECT_EQ(np.discovered()[0].name, "Bob");
}

// The core ages its LAN hosts only while frames run: frames standing still
// (a paused game) for longer than it keeps a silent host leave nothing heard
// from, and the list empties; running frames bring the core's list back.
TEST_F(NetplayController, HostsNotHeardFromForAFewSecondsLeaveTheList)
{
    // Static so the lambda, which captures nothing, can read it and still convert to the hook's
    // plain function pointer.
    static double fakeNow = 100.0;
    double (*const realNow)() = cx::netplayCheckNow;
    cx::netplayCheckNow = [] { return fakeNow; };
    // Restores the real clock when the test leaves, also through an early ASSERT return.
    struct Restore {
        double (*now)();
        ~Restore() { cx::netplayCheckNow = now; }
    } restore{realNow};

    host().defs.push_back(npHostOption({{"192.168.1.7", "Bob - 192.168.1.7"}}));
    ASSERT_TRUE(start(netRequest(cx::NetJoin)));
    // With the frame count at this value, the list ages by the fake clock alone.
    const uint64_t frames = host().framesRun.load();
    ASSERT_EQ(np.discovered().size(), 1u);
    // At exactly kLanSilenceSec the host stays; half a second beyond it, with no frame run, the
    // list is empty.
    fakeNow += cx::Netplay::kLanSilenceSec;
    EXPECT_EQ(np.discovered().size(), 1u) << "kept while the core may still hear it";
    fakeNow += 0.5;
    EXPECT_TRUE(np.discovered().empty()) << "frames stood still: the host was not heard from";
    // One more frame makes the core's list count again, whatever the clock.
    host().framesRun.store(frames + 1);
    EXPECT_EQ(np.discovered().size(), 1u) << "running again, the core's list counts";
    // Silent for longer than kLanSilenceSec again without a further frame, the host goes once
    // more.
    fakeNow += cx::Netplay::kLanSilenceSec + 1.0;
    EXPECT_TRUE(np.discovered().empty());
    host().framesRun.store(frames);
}

TEST_F(NetplayController, RestartNeedsAreListedForOverriddenOptions)
{
    cx::OptionDef restart;
    restart.key = "a";
    restart.info = "Restart required after a change.";
    cx::OptionDef categorised;
    categorised.infoCategorized = "Restart required";
    cx::OptionDef described;
    described.desc = "Port (Restart)";
    cx::OptionDef plain;
    plain.info = "Takes effect at once. Restart required";
    // "Restart required" at the start of info, or as the whole categorised info, or "(Restart)" in
    // the description, counts; after other text in info it does not.
    EXPECT_TRUE(Netplay::optionNeedsRestart(restart));
    EXPECT_TRUE(Netplay::optionNeedsRestart(categorised));
    EXPECT_TRUE(Netplay::optionNeedsRestart(described));
    EXPECT_FALSE(Netplay::optionNeedsRestart(plain));

    // The port and device options are marked as needing a restart, so start lists exactly these
    // two in its third argument, the device first.
    for (cx::OptionDef &def : host().defs)
        if (def.key == "corvane_netlink_port" || def.key == "corvane_uart_device")
            def.info = "Restart required to change it.";
    std::vector<std::string> keys;
    std::string error;
    ASSERT_TRUE(np.start(netRequest(cx::NetHost, 42171), error, &keys));
    EXPECT_EQ(keys, (std::vector<std::string>{"corvane_uart_device", "corvane_netlink_port"}));
}

}  // namespace
