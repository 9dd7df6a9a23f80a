// The netplay controller with the real core: hosting makes the core listen
// on the chosen port, a partner connecting from this machine brings the link
// up through the core's events, and the partner leaving is reported.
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

}  // namespace
