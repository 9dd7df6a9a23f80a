// The field loop's link reports: log lines, on-screen messages and the
// front-end's events for link state, wire speed and statistics.
#include "libretro/cx_frontend_ext.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/jlink_fixture.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_link.h"
#include "machine/log.h"

#include <string>

namespace linktest {
namespace {

// One CX_ENV_EVENT as the fake front-end received it, copied field for field so each test can
// check the exact numbers the core sent.
struct LinkEvent
{
    int32_t kind, value;
    uint32_t a, b;
    int32_t c;
    std::string text;
    // A null text is stored as "" with hasText false, so a test can tell an event that carried no
    // text from one that carried an empty string.
    bool hasText;
};

// The fixture answers the extension handshake and records every event; fe keeps the log lines and
// on-screen messages for the same run.
class LinkReport : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // participate is read only when the handshake call arrives, so a test that declines the
        // extension must clear it before Start.
        fe.Handle(CX_ENV_HANDSHAKE, [this](void *data) {
            ((CXExtHandshake *)data)->flags = participate ? CX_EXT_CAP_PARTICIPATE : 0;
            return true;
        });
        fe.Handle(CX_ENV_EVENT, [this](void *data) {
            const CXExtEvent *e = (const CXExtEvent *)data;
            // The text is copied into a std::string here because the core's pointer is not kept
            // past the call.
            events.push_back({e->kind, e->value, e->a, e->b, e->c, e->text ? e->text : "", e->text != nullptr});
            return true;
        });
        fe.Connect();
    }
    // The link is closed and the speed-up set back to 1 before the final report, so the reporter's
    // remembered state is stock when the next test begins.
    void TearDown() override
    {
        CXExtDeinit();
        JLinkClose();
        UARTSetWireSpeedupEffective(1);
        netlink_report_state();  // forgets a reported speed-up
        netlink_deinit();
        environ_cb = nullptr;
        cx_log_cb = nullptr;
        LinkTest::TearDown();
    }
    // The first report runs before the records are cleared, so whatever state the link starts in
    // is already reported and each assertion counts only what the test itself triggers.
    void Start()
    {
        CXExtInit(fakefe::FakeFrontend::Environment, "test");
        netlink_report_state();
        fe.ClearRecords();
        events.clear();
    }
    // Besides collecting the texts, checks that every message is an OSD notification of 4000 ms at
    // priority 2 with no progress bar (progress -1).
    std::vector<std::string> Osd() const
    {
        std::vector<std::string> out;
        for (const auto &m : fe.messages) {
            EXPECT_EQ(m.command, (unsigned)RETRO_ENVIRONMENT_SET_MESSAGE_EXT);
            EXPECT_EQ(m.duration, 4000u);
            EXPECT_EQ(m.priority, 2u);
            EXPECT_EQ(m.target, RETRO_MESSAGE_TARGET_OSD);
            EXPECT_EQ(m.type, RETRO_MESSAGE_TYPE_NOTIFICATION);
            EXPECT_EQ(m.progress, -1);
            out.push_back(m.text);
        }
        return out;
    }

    fakefe::FakeFrontend fe;
    bool participate = true;
    std::vector<LinkEvent> events;
};

// Reporting fires on a change of state, not on every call: two reports of the same up link give
// one log line, one message and one event.
TEST_F(LinkReport, LoopbackIsReportedUpOnce)
{
    Start();
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    netlink_report_state();
    netlink_report_state();
    ASSERT_EQ(fe.logs.size(), 1u);
    EXPECT_EQ(fe.logs[0].level, RETRO_LOG_INFO);
    EXPECT_EQ(fe.logs[0].text, "[NETLINK] link UP (loopback, device=jaglink)\n");
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Jaguar link connected (JagLink)"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CX_EVENT_LINK_UP);
    EXPECT_EQ(events[0].value, 0);
    EXPECT_EQ(events[0].text, "loopback");

    // Off and on again: reported again, now with the modem.
    JLinkClose();
    // Closing the loopback link and reporting adds no log line; only the reopening below does,
    // which makes two in all.
    netlink_report_state();
    JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    netlink_report_state();
    ASSERT_EQ(fe.logs.size(), 2u);
    EXPECT_EQ(fe.logs[1].text, "[NETLINK] link UP (loopback, device=voicemodem)\n");
    EXPECT_EQ(Osd().back(), "Jaguar link connected (Voice Modem)");
    ASSERT_EQ(events.size(), 2u);
    // The event's value names the device: 0 for the JagLink above, 1 for the voice modem here.
    EXPECT_EQ(events[1].value, 1);
}

TEST_F(LinkReport, TcpClientWaitsComesUpAndGoesDown)
{
    Start();
    const int port = FreePort(SOCK_STREAM);
    JLinkSetTCPEndpoint("127.0.0.1", port);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_CLIENT), 1);
    // A client still waiting for its peer writes a log line only: no event and no on-screen
    // message until the link is really up.
    netlink_report_state();
    ASSERT_EQ(fe.logs.size(), 1u);
    EXPECT_EQ(fe.logs[0].text, "[NETLINK] tcp_client open, waiting for peer...\n");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(fe.messages.empty());

    TestListener server;
    ASSERT_TRUE(server.Listen(port));
    TestTcp peer;
    ASSERT_TRUE(server.Accept(peer));
    ASSERT_TRUE(LinkBecomes(true));
    netlink_report_state();
    ASSERT_EQ(fe.logs.size(), 2u);
    EXPECT_EQ(fe.logs[1].text, "[NETLINK] link UP (tcp_client, device=jaglink)\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "tcp_client 127.0.0.1");

    peer.Close();
    ASSERT_TRUE(LinkBecomes(false));
    netlink_report_state();
    // Two reports after the peer closes still give a single DOWN line, logged at WARN rather than
    // INFO.
    netlink_report_state();
    ASSERT_EQ(fe.logs.size(), 3u);
    EXPECT_EQ(fe.logs[2].level, RETRO_LOG_WARN);
    EXPECT_EQ(fe.logs[2].text, "[NETLINK] link DOWN (tcp_client) -- peer disconnected\n");
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Jaguar link connected (JagLink)", "Jaguar link lost"}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, CX_EVENT_LINK_DOWN);
    EXPECT_EQ(events[1].text, "tcp_client");
}

TEST_F(LinkReport, WireSpeedChangesAreReported)
{
    Start();
    UARTSetWireSpeedupEffective(4);
    netlink_report_state();
    netlink_report_state();
    ASSERT_EQ(fe.logs.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks a prefix and leaves the rest
    // of the line unchecked.
    EXPECT_EQ(fe.logs[0].text.rfind("[NETLINK] wire speed auto CONFIRMED -- peer agreed, emulated UART now 4x faster", 0),
              0u);
    EXPECT_EQ(Osd(), (std::vector<std::string>{"Link speed: auto (4x)"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CX_EVENT_WIRE_SPEED);
    EXPECT_EQ(events[0].value, 4);
    // a is 1 while a speed-up is confirmed and 0 once it is back to stock; value carries the
    // factor, 4 here and 1 below.
    EXPECT_EQ(events[0].a, 1u);

    UARTSetWireSpeedupEffective(1);
    netlink_report_state();
    ASSERT_EQ(fe.logs.size(), 2u);
    EXPECT_EQ(fe.logs[1].text,
              "[NETLINK] wire speed back to stock (link dropped, option changed, or peer no longer confirmed)\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].value, 1);
    EXPECT_EQ(events[1].a, 0u);
    // Going back to stock adds a log line and an event but no second on-screen message.
    EXPECT_EQ(fe.messages.size(), 1u);
}

TEST_F(LinkReport, StatisticsLineAndItsEvent)
{
    Start();
    TestListener server;
    TestTcp peer;
    ASSERT_TRUE(OpenCoreClient(server, peer, FreePort(SOCK_STREAM)));
    // The first call only marks the start of the interval and logs nothing; the fake clock then
    // moves 5 s for the second call.
    netlink_report_stats();  // interval start
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(EchoHop(peer, 1234));
    fakeNowUsec += 5000000;
    netlink_report_stats();
    ASSERT_EQ(fe.logs.size(), 1u);
    // The prefix pins the interval length, the hop rate and the mean hop time rounded to one
    // decimal in ms; the fields after it are left unchecked.
    EXPECT_EQ(fe.logs[0].text.rfind("[NETLINK] link stats 5s: hops/s=1 hop=1.2ms ", 0), 0u) << fe.logs[0].text;
    EXPECT_EQ(fe.logs[0].text.back(), '\n');
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CX_EVENT_LINK_STATS);
    EXPECT_EQ(events[0].value, 1);      // 10 hops in 5.012 s
    EXPECT_EQ(events[0].a, 123u);       // 1.234 ms x 100
    EXPECT_EQ(events[0].b, 10u);        // all outside a wait
    // Besides c being 0, the statistics event carries no text at all: the pointer is null, not an
    // empty string.
    EXPECT_EQ(events[0].c, 0);
    EXPECT_FALSE(events[0].hasText);
}

TEST_F(LinkReport, WithoutTheExtensionOnlyLogsAndMessages)
{
    // Set before Start, because the handshake inside Start reads it.
    participate = false;
    Start();
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    netlink_report_state();
    EXPECT_EQ(fe.logs.size(), 1u);
    EXPECT_EQ(fe.messages.size(), 1u);
    // A front-end that declines the extension still gets the log line and the on-screen message,
    // only the event is withheld.
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace linktest
