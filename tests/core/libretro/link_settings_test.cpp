// Link settings: the network options, CX_NETLINK_HOST / CX_NETLINK_PORT and
// cx_netlink.txt applied to the link, their announcements, LAN discovery by
// the option's text, the device-mismatch warning and the LAN host picker.
// Every socket is on the loopback interface.
#include "tests/support/fake_frontend.h"
#include "tests/support/jlink_fixture.h"
#include "link/jlink_internal.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_link.h"
#include "libretro/libretro_options.h"
#include "libretro/libretro_option_defs.h"
#include "machine/log.h"

#include <fstream>
#include <string>
#include <vector>

namespace linktest {
namespace {

// The fixture gives each test a clean environment and its own free UDP port for LAN discovery, so
// beacons and bind failures can be checked on a known port.
class LinkSettings : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Cleared so that values from the shell running the tests cannot override the options
        // under test.
        for (const char *v : {"CX_NETLINK_HOST", "CX_NETLINK_PORT"})
            unsetenv(v);
        discPort = FreePort(SOCK_DGRAM);
        // The discovery port is handed over through the environment; Beacon sends to discPort and
        // the bind-failure log names the same port.
        setenv("CX_DISC_PORT", std::to_string(discPort).c_str(), 1);
        fe.Connect();
        fe.ClearRecords();
    }
    void TearDown() override
    {
        JLinkClose();
        netlink_deinit();
        for (const char *v : {"CX_NETLINK_HOST", "CX_NETLINK_PORT"})
            unsetenv(v);
        // The host picker told this front-end which options show; the next
        // one starts with nothing sent, as after retro_deinit.
        option_visibility_deinit();
        environ_cb = nullptr;
        cx_log_cb = nullptr;
        LinkTest::TearDown();
    }

    void WriteHostFile(const std::string &content)
    {
        // Written in binary so the "\r\n" endings in the host cases reach the file exactly as
        // given.
        std::ofstream(fe.systemDir + "/cx_netlink.txt", std::ios::binary) << content;
    }
    std::vector<std::string> Osd() const
    {
        std::vector<std::string> out;
        for (const auto &m : fe.messages)
            out.push_back(m.text);
        return out;
    }
    // The link option and the options read with it, then applied.
    void Apply(const char *link)
    {
        fe.SetVariable("corvane_netlink", link);
        netlink_read_options();
    }
    // The port goes through CX_NETLINK_PORT because a positive environment port overrides the port
    // option (see PortFromOptionAndEnvironment).
    void UseFreeTcpPort()
    {
        tcpPort = FreePort(SOCK_STREAM);
        setenv("CX_NETLINK_PORT", std::to_string(tcpPort).c_str(), 1);
    }
    // A beacon from a test console, seen by the core's discovery socket at
    // the next field.
    void Beacon(int device, int port, const char *name)
    {
        // Encoded with the core's own encoder, so the test follows whatever beacon format the
        // decoder expects.
        uint8_t b[JLINK_DISC_BEACON_SIZE];
        const size_t n = JLinkDiscEncode(b, sizeof b, device, port, name);
        ASSERT_TRUE(udp.SendTo(discPort, b, n));
        // A real sleep, not a fake-clock step, gives the datagram time to arrive on the loopback
        // before the next field polls the socket.
        RealSleepMs(10);
    }
    // The frame tick runs before the picker so beacons received this field are already in the peer
    // table when the picker looks at it.
    void Field()
    {
        JLinkFrameTick();
        netlink_host_picker();
    }
    // The link applied, a listening discovery socket hears one host, and a
    // field runs with the records cleared.
    void OneHostField(const char *link)
    {
        ASSERT_TRUE(udp.Bind());
        Apply(link);
        JLinkDiscStart(1, 0, 42171);
        Beacon(0, 42171, "alpha");
        // Cleared after setup so the counts checked afterwards come from the one field alone.
        fe.ClearRecords();
        Field();
    }
    // Reads the host option's value list up to its null-value terminator; an entry without a label
    // is returned with label "".
    static std::vector<std::pair<std::string, std::string>> HostChoices()
    {
        std::vector<std::pair<std::string, std::string>> out;
        const retro_core_option_v2_definition *d = option_def_find("corvane_netlink_host");
        for (const retro_core_option_value *v = d->values; v->value; v++)
            out.push_back({v->value, v->label ? v->label : ""});
        return out;
    }

    fakefe::FakeFrontend fe;
    int discPort = 0, tcpPort = 0;
    TestUdp udp;
};

// The fixed host choices; discovered hosts are inserted after the first one, and with none found
// the list is exactly these three.
const std::vector<std::pair<std::string, std::string>> kPresets = {
    {"127.0.0.1", "127.0.0.1 (localhost)"},
    {"jaglink.local", "jaglink.local (LAN host)"},
    {"cx_netlink.txt", "From file (cx_netlink.txt in system dir)"},
};

// auto never opens a built-in link itself; it only keeps a netplay-packet link that a session
// already opened.
TEST_F(LinkSettings, AutoIsOffUnlessANetplaySessionRuns)
{
    Apply("auto");
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
    ASSERT_NE(fe.FindLog("[NETLINK] built-in TCP link disabled (device=jaglink) -- frontend netplay will carry the "
                         "link if a session is running\n",
                         RETRO_LOG_INFO),
              nullptr);
    // Switching to auto with no session writes an INFO line and shows nothing on screen.
    EXPECT_TRUE(fe.messages.empty());

    // A session put the link into netplay packets: re-applying keeps it.
    ASSERT_EQ(JLinkOpen(JLINK_MODE_NETPACKET), 1);
    fe.ClearRecords();
    Apply("auto");
    EXPECT_EQ(JLinkMode(), JLINK_MODE_NETPACKET);
    // With neither the port option nor CX_NETLINK_PORT set, the default port 42171 is used.
    EXPECT_NE(fe.FindLog("[NETLINK] mode=netpacket device=jaglink port=42171\n"), nullptr);
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Network Link: carried by netplay (JagLink)"}));

    // Without a value from the front-end the option stands at its default,
    // auto: the session keeps its link.
    fe.ClearVariable("corvane_netlink");
    netlink_read_options();
    EXPECT_EQ(JLinkMode(), JLINK_MODE_NETPACKET);
}

TEST_F(LinkSettings, IdleVoiceModemIsAnnouncedOnce)
{
    // Applying disabled twice logs the idle device both times, but the on-screen hint about the
    // idle voice modem appears only once.
    fe.SetVariable("corvane_uart_device", "voicemodem");
    Apply("disabled");
    Apply("disabled");
    EXPECT_EQ(JLinkDevice(), JLINK_DEVICE_VOICEMODEM);
    EXPECT_EQ(fe.CountLogs("built-in TCP link disabled (device=voicemodem)"), 2u);
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Voice Modem selected but link is idle -- start netplay or pick a host"}));
}

// One input set for netlink_resolve_host and what it must return: the host, the name of its
// source, and the selected and read flags.
struct HostCase
{
    const char *what;
    const char *env;        // CX_NETLINK_HOST, none when unset
    const char *option;     // corvane_netlink_host, none when unset
    const char *file;       // cx_netlink.txt, none when missing
    // When false, the front-end reports no system directory, so the file cannot be found even if
    // it exists.
    bool systemDir;
    const char *host;
    const char *source;
    // selected is 1 when the option names the file, read is 1 when an address was actually taken
    // from it.
    int selected, read;
};

TEST_F(LinkSettings, HostResolutionOrder)
{
    // Longer than the 128-byte host buffer: the expected result is its first 127 characters plus
    // the terminator.
    const std::string longLine(200, 'h');
    const HostCase cases[] = {
        {"env wins", "10.0.0.5", "192.168.0.9", "192.168.1.42\n", true, "10.0.0.5", "CX_NETLINK_HOST env", 0, 0},
        {"empty env", "", "192.168.0.9", nullptr, true, "192.168.0.9", "core option", 0, 0},
        {"option", nullptr, "jaglink.local", "192.168.1.42\n", true, "jaglink.local", "core option", 0, 0},
        {"file", nullptr, "cx_netlink.txt", "192.168.1.42  \r\n10.1.1.1\n", true, "192.168.1.42", "cx_netlink.txt",
         1, 1},
        {"no option: the default host", nullptr, nullptr, "host.lan", true, "127.0.0.1", "core option", 0, 0},
        {"missing file", nullptr, "cx_netlink.txt", nullptr, true, "", "default", 1, 0},
        {"empty file", nullptr, "cx_netlink.txt", " \r\n", true, "", "default", 1, 0},
        {"no system dir", nullptr, "cx_netlink.txt", "192.168.1.42\n", false, "", "default", 1, 0},
        {"long line", nullptr, "cx_netlink.txt", longLine.c_str(), true, nullptr, "cx_netlink.txt", 1, 1},
    };
    const std::string dir = fe.systemDir;
    for (const HostCase &c : cases) {
        if (c.env)
            setenv("CX_NETLINK_HOST", c.env, 1);
        else
            unsetenv("CX_NETLINK_HOST");
        if (c.option)
            fe.SetVariable("corvane_netlink_host", c.option);
        else
            fe.ClearVariable("corvane_netlink_host");
        // Restored each round because the previous case may have blanked the system directory.
        fe.systemDir = dir;
        // Removed first so only the file named by this case, if any, is there to read.
        std::remove((dir + "/cx_netlink.txt").c_str());
        if (c.file)
            WriteHostFile(c.file);
        if (!c.systemDir)
            fe.systemDir = "";

        char host[128];
        // Filled with 'x' and not zeros, so the comparison only passes if the resolver wrote a
        // terminated string of the expected length.
        memset(host, 'x', sizeof host);
        const char *source = nullptr;
        // The -1 starting values would show up in the checks below if the resolver left an output
        // unwritten.
        int selected = -1, read = -1;
        netlink_resolve_host(host, &source, &selected, &read);
        EXPECT_EQ(std::string(host), c.host ? std::string(c.host) : longLine.substr(0, 127)) << c.what;
        EXPECT_STREQ(source, c.source) << c.what;
        EXPECT_EQ(selected, c.selected) << c.what;
        EXPECT_EQ(read, c.read) << c.what;
        netlink_resolve_host(host, nullptr, nullptr, nullptr);  // the outputs are optional
    }
    fe.systemDir = dir;
}

TEST_F(LinkSettings, ClientAnnouncesItsPeerAndSource)
{
    UseFreeTcpPort();
    setenv("CX_NETLINK_HOST", "127.0.0.5", 1);
    fe.SetVariable("corvane_netlink_host", "127.0.0.1");
    Apply("tcp_client");
    EXPECT_EQ(JLinkMode(), JLINK_MODE_TCP_CLIENT);
    EXPECT_STREQ(JLinkGetTCPHost(), "127.0.0.5");
    const std::string peer = "127.0.0.5:" + std::to_string(tcpPort);
    EXPECT_NE(fe.FindLog("[NETLINK] mode=tcp_client device=jaglink peer=" + peer + " (address from CX_NETLINK_HOST env)\n",
                         RETRO_LOG_INFO),
              nullptr);
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Network Link: joining " + peer + " (JagLink)"}));
}

// What the screen says names the role in the user's words, never an
// option value such as tcp_server.
TEST_F(LinkSettings, OnScreenTextsNameNoOptionValues)
{
    UseFreeTcpPort();
    fe.SetVariable("corvane_netlink_host", "127.0.0.1");
    fe.SetVariable("corvane_uart_device", "voicemodem");
    const std::string port = std::to_string(tcpPort);
    const struct {
        const char *option;
        std::string shown;
    } cases[] = {
        {"tcp_server", "Network Link: hosting on port " + port + " (Voice Modem)"},
        {"tcp_client", "Network Link: joining 127.0.0.1:" + port + " (Voice Modem)"},
        {"loopback", "Network Link: echo test, the console hears itself (Voice Modem)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        fe.ClearRecords();
        fe.SetVariable("corvane_netlink", c.option);
        netlink_read_options();
        ASSERT_FALSE(Osd().empty());
        EXPECT_EQ(Osd().front(), c.shown);
        // Every on-screen line of the case is checked, not only the first, for words that are
        // option values or internal names.
        for (const std::string &line : Osd())
            for (const char *internal : {"tcp_", "netpacket", "loopback", "jaglink", "voicemodem"})
                EXPECT_EQ(line.find(internal), std::string::npos) << line;
    }
    // The last case leaves a loopback link open.
    JLinkClose();
}

TEST_F(LinkSettings, MissingHostFileWarnsAndFallsBack)
{
    fe.SetVariable("corvane_netlink_host", "cx_netlink.txt");
    JLinkSetTCPEndpoint("10.9.9.9", 42171);
    Apply("disabled");
    EXPECT_STREQ(JLinkGetTCPHost(), "127.0.0.1");
    EXPECT_NE(fe.FindLog("[NETLINK] 'From file' selected but no address read from <system>/cx_netlink.txt -- falling "
                         "back to 127.0.0.1\n",
                         RETRO_LOG_WARN),
              nullptr);
}

// The option gives the port unless it is 0, unset, not a number or out of range (70000), which all
// give 42171. A positive CX_NETLINK_PORT overrides the option; 0, a negative value or an empty
// value is ignored and the option stands.
TEST_F(LinkSettings, PortFromOptionAndEnvironment)
{
    const struct
    {
        const char *option, *env;
        int port;
    } cases[] = {
        {"0", nullptr, 42171},     {"42173", nullptr, 42173}, {nullptr, nullptr, 42171}, {"abc", nullptr, 42171},
        {"70000", nullptr, 42171}, {"42172", "42174", 42174}, {"42172", "0", 42172},     {"42172", "-5", 42172},
        {"42172", "", 42172},
    };
    for (const auto &c : cases) {
        if (c.option)
            fe.SetVariable("corvane_netlink_port", c.option);
        else
            fe.ClearVariable("corvane_netlink_port");
        if (c.env)
            setenv("CX_NETLINK_PORT", c.env, 1);
        else
            unsetenv("CX_NETLINK_PORT");
        fe.ClearRecords();
        Apply("loopback");
        EXPECT_EQ(JLinkGetTCPPort(), c.port) << (c.option ? c.option : "-") << ' ' << (c.env ? c.env : "-");
        EXPECT_NE(fe.FindLog("[NETLINK] mode=loopback device=jaglink port=" + std::to_string(c.port) + "\n"), nullptr);
    }
}

TEST_F(LinkSettings, WaitAndWireSpeedOptions)
{
    fe.SetVariable("corvane_netlink_wait", "disabled");
    fe.SetVariable("corvane_netlink_speed", "auto");
    Apply("disabled");
    // The intents are stored even while the link is off, but there is no link to negotiate for, so
    // nothing about wire speed is logged.
    EXPECT_EQ(jlinkWaitEnabled, 0);
    EXPECT_EQ(UARTWireSpeedupIntent(), 1);
    EXPECT_EQ(fe.CountLogs("wire speed auto requested"), 0u);  // link off: nothing to say

    // Loopback and tcp_server get different notices: loopback is told there is no channel to
    // negotiate over, tcp_server that negotiation with the peer begins.
    Apply("loopback");
    EXPECT_NE(fe.FindLog("[NETLINK] wire speed auto requested, but frontend netplay has no channel to negotiate over "
                         "-- staying at authentic hardware timing\n"),
              nullptr);
    UseFreeTcpPort();
    Apply("tcp_server");
    EXPECT_NE(fe.FindLog("[NETLINK] wire speed auto requested -- negotiating with the peer; runs faster than real "
                         "hardware only once confirmed, and only while the link is up (link timing bug reports are "
                         "only valid with this Off)\n"),
              nullptr);

    fe.SetVariable("corvane_netlink_wait", "enabled");
    fe.SetVariable("corvane_netlink_speed", "disabled");
    Apply("loopback");
    EXPECT_EQ(jlinkWaitEnabled, 1);
    // speed disabled sets the intent to 0; wait enabled sets jlinkWaitEnabled to 1.
    EXPECT_EQ(UARTWireSpeedupIntent(), 0);

    // Without a value the wire speed stands at its default, auto.
    fe.ClearVariable("corvane_netlink_speed");
    Apply("loopback");
    EXPECT_EQ(UARTWireSpeedupIntent(), 1);
}

// Re-applying identical options announces nothing new; only a changed setting, here the host,
// gives a new on-screen line.
TEST_F(LinkSettings, UnchangedOptionsAreNotAnnouncedAgain)
{
    Apply("loopback");
    Apply("loopback");
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Network Link: echo test, the console hears itself (JagLink)"}));

    UseFreeTcpPort();
    fe.SetVariable("corvane_netlink_host", "127.0.0.1");
    fe.ClearRecords();
    Apply("tcp_client");
    Apply("tcp_client");
    const std::string port = std::to_string(tcpPort);
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Network Link: joining 127.0.0.1:" + port + " (JagLink)"}));
    fe.SetVariable("corvane_netlink_host", "127.0.0.2");
    Apply("tcp_client");
    EXPECT_EQ(Osd().back(), "Network Link: joining 127.0.0.2:" + port + " (JagLink)");
    // Two lines in all: the first join and the join after the host change.
    EXPECT_EQ(Osd().size(), 2u);
}

// Applying a new port while connected reconnects to the new endpoint; the mode stays tcp_client
// throughout.
TEST_F(LinkSettings, ClientFollowsAChangedEndpoint)
{
    fe.SetVariable("corvane_netlink_host", "127.0.0.1");
    UseFreeTcpPort();
    TestListener first, second;
    TestTcp a, b;
    ASSERT_TRUE(first.Listen(tcpPort));
    Apply("tcp_client");
    ASSERT_TRUE(first.Accept(a));
    ASSERT_TRUE(LinkBecomes(true));

    UseFreeTcpPort();
    ASSERT_TRUE(second.Listen(tcpPort));
    Apply("tcp_client");
    EXPECT_EQ(JLinkMode(), JLINK_MODE_TCP_CLIENT);
    ASSERT_TRUE(second.Accept(b));
    EXPECT_TRUE(LinkBecomes(true));
}

// The test's listener holds the port, so the server cannot open; the mode falls back to OFF and
// the failure is logged as an error.
TEST_F(LinkSettings, ModeThatCannotOpenIsReportedDown)
{
    UseFreeTcpPort();
    TestListener taken;
    ASSERT_TRUE(taken.Listen(tcpPort));
    Apply("tcp_server");
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
    EXPECT_NE(fe.FindLog("[NETLINK] failed to open tcp_server -- link is DOWN\n", RETRO_LOG_ERROR), nullptr);
}

// LAN discovery runs only for the tcp_server and tcp_client texts and stops for disabled, auto and
// loopback.
TEST_F(LinkSettings, DiscoveryFollowsTheOptionText)
{
    const struct
    {
        const char *link;
        int active;
    } cases[] = {{"tcp_server", 1}, {"disabled", 0}, {"tcp_client", 1}, {"auto", 0}, {"loopback", 0}};
    UseFreeTcpPort();
    for (const auto &c : cases) {
        Apply(c.link);
        EXPECT_EQ(JLinkDiscActive(), c.active) << c.link;
    }

    TestUdp holder;
    ASSERT_TRUE(holder.Bind(discPort));  // exclusive: the core cannot bind
    fe.ClearRecords();
    Apply("tcp_client");
    EXPECT_EQ(JLinkDiscActive(), 0);
    EXPECT_NE(fe.FindLog("[NETLINK] LAN discovery failed to bind UDP port " + std::to_string(discPort) +
                             " -- host picker will only show the static presets (macOS/iOS Local Network permission "
                             "denied or timed out?)\n",
                         RETRO_LOG_ERROR),
              nullptr);
    EXPECT_EQ(JLinkMode(), JLINK_MODE_TCP_CLIENT);  // the link itself works
}

TEST_F(LinkSettings, DeviceMismatchWarnsOncePerHost)
{
    const uint32_t now = JLinkNowMs();
    JLinkDiscPeerSeen("10.0.0.7", "alpha", 1, 42171, now);
    JLinkDiscPeerSeen("10.0.0.8", "beta", 0, 42171, now);
    netlink_check_device_mismatch("10.0.0.8");  // same device
    netlink_check_device_mismatch("10.0.0.7");
    // A second check against the same mismatched host does not warn again.
    netlink_check_device_mismatch("10.0.0.7");
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Host is running Voice Modem, you are set to JagLink"}));

    // Agreeing again forgets the warning; a later mismatch warns again.
    JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
    // A match forgets the warning for that host, so the later mismatch with the cable device warns
    // again, making two messages.
    netlink_check_device_mismatch("10.0.0.7");
    JLinkSetDevice(JLINK_DEVICE_CABLE);
    netlink_check_device_mismatch("10.0.0.7");
    EXPECT_EQ(Osd().size(), 2u);
    JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
    netlink_check_device_mismatch("10.0.0.8");
    EXPECT_EQ(Osd().back(), "Host is running JagLink, you are set to Voice Modem");
}

// Discovered hosts sit between the first and second preset, labelled "name - address"; a beacon
// with an empty name is labelled with its address, and a voice-modem host gets " (Voice Modem)"
// added.
TEST_F(LinkSettings, HostPickerListsDiscoveredHostsBetweenThePresets)
{
    ASSERT_TRUE(udp.Bind());
    UseFreeTcpPort();
    Apply("tcp_server");
    ASSERT_EQ(JLinkDiscActive(), 1);
    fe.ClearRecords();
    Beacon(0, 42171, "alpha");
    Beacon(1, 42172, "");
    Field();

    std::vector<std::pair<std::string, std::string>> want = {kPresets[0],
                                                             {"127.0.0.1", "alpha - 127.0.0.1"},
                                                             {"127.0.0.1", "127.0.0.1 - 127.0.0.1 (Voice Modem)"},
                                                             kPresets[1],
                                                             kPresets[2]};
    EXPECT_EQ(HostChoices(), want);
    // One options update for both hosts, with a single log line and one on-screen count.
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 1u);
    EXPECT_NE(fe.FindLog("[NETLINK] host picker rebuilt: 2 discovered peers\n", RETRO_LOG_INFO), nullptr);
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Found 2 Jaguar host(s) on the LAN"}));

    // A change within 2 s waits for the interval.
    Beacon(0, 42173, "gamma");
    Field();
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 1u);
    fakeNowUsec += 1999000;
    Field();
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 1u);
    fakeNowUsec += 1000;
    Field();
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 2u);
    // Three presets and three discovered hosts: gamma from the same address but another port gets
    // an entry of its own.
    EXPECT_EQ(HostChoices().size(), 6u);

    // Shutdown gives the option its presets back.
    netlink_deinit();
    EXPECT_EQ(HostChoices(), kPresets);
}

// One host is put straight into the table and another arrives by beacon, which gives five choices
// with gamma at index 1.
TEST_F(LinkSettings, SelectedHostThatStopsBeaconingIsDroppedOnce)
{
    ASSERT_TRUE(udp.Bind());
    UseFreeTcpPort();
    Apply("tcp_server");
    JLinkDiscPeerSeen("10.0.0.7", "gamma", 0, 42171, JLinkNowMs());
    Beacon(0, 42171, "alpha");
    Field();
    ASSERT_EQ(HostChoices().size(), 5u);
    EXPECT_EQ(HostChoices()[1], (std::pair<std::string, std::string>{"10.0.0.7", "gamma - 10.0.0.7"}));
    fe.SetVariable("corvane_netlink_host", "10.0.0.7");
    fe.ClearRecords();

    // Silent for 10 s: both leave the table, the selection is dropped.
    fakeNowUsec += 9999000;
    Field();
    // At 9.999 s both hosts are still in the table, so there is no rebuild; the 10.000 s field
    // below drops them.
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 0u);
    fakeNowUsec += 1000;
    Field();
    EXPECT_EQ(HostChoices(), kPresets);
    EXPECT_NE(fe.FindLog("[NETLINK] selected host 10.0.0.7 dropped off the LAN -- falling back to 127.0.0.1\n",
                         RETRO_LOG_WARN),
              nullptr);
    EXPECT_NE(fe.FindLog("[NETLINK] host picker rebuilt: 0 discovered peers\n"), nullptr);
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Selected host 10.0.0.7 dropped off the LAN -- falling back to 127.0.0.1"}));

    // Later rebuilds do not repeat it.
    Beacon(0, 42171, "alpha");
    // 2 s after the last rebuild, so the interval allows the next one.
    fakeNowUsec += 2000000;
    Field();
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 2u);
    EXPECT_EQ(fe.CountLogs("dropped off the LAN"), 1u);
    // The log uses the singular "peer" when one host is found.
    EXPECT_NE(fe.FindLog("[NETLINK] host picker rebuilt: 1 discovered peer\n"), nullptr);
}

// A front-end that refuses options v2 still gets the call once; the refusal is logged as a
// warning, the list keeps its presets and nothing shows on screen.
TEST_F(LinkSettings, FrontEndWithoutOptionsV2KeepsThePresets)
{
    fe.Refuse(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2);
    OneHostField("loopback");
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 1u);
    EXPECT_NE(fe.FindLog("[NETLINK] SET_CORE_OPTIONS_V2 rejected by frontend (core options v2 unsupported?) -- host "
                         "picker NOT updated, 1 discovered peer not shown\n",
                         RETRO_LOG_WARN),
              nullptr);
    EXPECT_EQ(HostChoices(), kPresets);
    EXPECT_TRUE(fe.messages.empty());
}

// With the link disabled the beacon is heard but the picker sends no options update and the list
// stays at its presets.
TEST_F(LinkSettings, PickerIdlesWhileTheLinkIsOff)
{
    OneHostField("disabled");
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2), 0u);
    EXPECT_EQ(HostChoices(), kPresets);
}

}  // namespace
}  // namespace linktest
