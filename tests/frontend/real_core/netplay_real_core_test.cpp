// The netplay controller with the real core: hosting makes the core listen
// on the chosen port, a partner connecting from this machine brings the link
// up through the core's events, and the partner leaving is reported; a host
// heard on the LAN is listed for joining until it falls silent.
#include "link/jlink.h"
#include "link/jlink_discover.h"
#include "netplay/netplay.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/jlink_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class NetplayRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        unsetenv("CX_NETLINK_HOST");
        unsetenv("CX_NETLINK_PORT");
        // LAN discovery on a port of its own, away from other link users.
        setenv("CX_DISC_PORT", std::to_string(linktest::FreePort(SOCK_DGRAM)).c_str(), 1);
    }
    void TearDown() override
    {
        if (client >= 0)
            close(client);
        cx::CoreHost::instance().uiEventListener = nullptr;
        if (app) {
            app->netplay.clearAll();
            app->shutdown();
        }
        app.reset();
        unwireRealCoreHost();
        unsetenv("CX_DISC_PORT");
        TempDirTest::TearDown();
    }

    // Runs frames until pred holds; at most about ten seconds of frames.
    template <typename Pred>
    bool framesUntil(Pred pred)
    {
        for (int i = 0; i < 2000 && !pred(); i++) {
            app->runHeadlessFrames(1);
            app->netplay.afterFrame();
            usleep(2000);
        }
        return pred();
    }

    std::unique_ptr<cx::App> app;
    int client = -1;
};

TEST_F(NetplayRealCore, HostingListensAndFollowsAPartnerJoiningAndLeaving)
{
    app = std::make_unique<cx::App>();
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(*app, Path("data")));
    cx::CoreHost &host = app->host;
    host.uiEventListener = [this](const cx::CoreEvent &e) { app->netplay.onUiEvent(e); };
    const std::string cart = Path("link.j64");
    const std::vector<uint8_t> image = content_test::CartImage();
    WriteFile(cart, std::string(image.begin(), image.end()));
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*app, cart));

    const int port = linktest::FreePort(SOCK_STREAM);
    ASSERT_GT(port, 0);
    cx::NetSettings request;
    request.role = cx::NetHost;
    request.port = port;
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app->netplay.start(request, error)) << error;
    EXPECT_EQ(app->netplay.statusText(), "Hosting on port " + std::to_string(port) + ". Waiting for your partner to join...");

    // The core opens its server at its next option read.
    client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons((uint16_t)port);
    bool connected = false;
    for (int i = 0; i < 500 && !connected; i++) {
        app->runHeadlessFrames(1);
        connected = connect(client, (sockaddr *)&to, sizeof to) == 0;
        if (!connected) {
            close(client);
            client = socket(AF_INET, SOCK_STREAM, 0);
            usleep(2000);
        }
    }
    ASSERT_TRUE(connected) << "the core never listened on port " << port;

    const bool up = framesUntil([this] { return app->netplay.linkState == cx::Netplay::Up; });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(up) << log;
    EXPECT_TRUE(host.extActive) << "the link is followed through the core's events";
    EXPECT_EQ(app->netplay.linkUpCount, 1);
    EXPECT_EQ(app->netplay.linkDevice, "jaglink");
    EXPECT_EQ(app->netplay.link.load(), cx::Netplay::Up);
    EXPECT_EQ(app->netplay.statusText(), "Connected: a partner has joined your game.");

    close(client);
    client = -1;
    testing::internal::CaptureStderr();
    const bool lost = framesUntil([this] { return app->netplay.linkState == cx::Netplay::Lost; });
    const std::string after = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(lost) << after;
    EXPECT_EQ(app->netplay.statusText(), "Your partner disconnected. Still hosting; they can join again.");
    EXPECT_EQ(app->netplay.statsAgeSec(), -1.0);
}

// Beacons of a host reach the joining side's discovery socket: the host is
// listed, and once it has not been heard from for a few seconds it leaves
// the list again. The link runs on the test's clock.
TEST_F(NetplayRealCore, ALanHostThatFallsSilentLeavesTheJoinList)
{
    linktest::fakeNowUsec = 5000000000ull;
    JLinkSetClock(linktest::FakeNow, linktest::FakeSleep);
    struct ClockBack {
        ~ClockBack() { JLinkSetClock(nullptr, nullptr); }
    } clockBack;

    app = std::make_unique<cx::App>();
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(*app, Path("data")));
    cx::CoreHost &host = app->host;
    host.uiEventListener = [this](const cx::CoreEvent &e) { app->netplay.onUiEvent(e); };
    const std::string cart = Path("link.j64");
    const std::vector<uint8_t> image = content_test::CartImage();
    WriteFile(cart, std::string(image.begin(), image.end()));
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*app, cart));

    cx::NetSettings request;
    request.role = cx::NetJoin;
    request.port = linktest::FreePort(SOCK_STREAM);
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app->netplay.start(request, error)) << error;

    client = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(client, 0);
    const sockaddr_in to = linktest::Loopback(JLinkDiscPort());
    uint8_t beacon[JLINK_DISC_BEACON_SIZE];
    const size_t size = JLinkDiscEncode(beacon, sizeof beacon, 0, 4321, "Quiet host");
    ASSERT_EQ(size, sizeof beacon);
    // One field of the link's time per frame, a beacon now and then while
    // the host announces itself.
    const auto frame = [&](bool announcing) {
        if (announcing && (linktest::fakeNowUsec / 20000) % 25 == 0)
            sendto(client, beacon, size, 0, (const sockaddr *)&to, sizeof to);
        linktest::fakeNowUsec += 20000;
        app->runHeadlessFrames(1);
        app->netplay.afterFrame();
    };
    bool listed = false;
    for (int i = 0; i < 3000 && !listed; i++) {
        frame(true);
        usleep(200);
        const std::vector<cx::DiscoveredHost> hosts = app->netplay.discovered();
        listed = hosts.size() == 1 && hosts[0].name == "Quiet host" && hosts[0].address == "127.0.0.1";
    }
    ASSERT_TRUE(listed) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();

    // Silent from now on: gone within a few seconds of the link's time.
    const uint64_t silentFrom = linktest::fakeNowUsec;
    bool gone = false;
    for (int i = 0; i < 3000 && !gone; i++) {
        frame(false);
        gone = app->netplay.discovered().empty();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(gone) << log;
    EXPECT_LE(linktest::fakeNowUsec - silentFrom, 15000000u) << "dropped after a few seconds";
    EXPECT_GE(linktest::fakeNowUsec - silentFrom, 5000000u) << "kept while it may still be announcing";
}

}  // namespace
