// The IPS identity, and the headless checks of netplay while that service
// is missing: asked, they fail or skip with
// their line; not asked, they pass.
#include "cheats/cheats.h"
#include "cheats/ips.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(Ips, IdentityPrefixesTheHash)
{
    EXPECT_EQ(cx::ips::identity("ab12"), "IPS-ab12");
    EXPECT_EQ(cx::ips::identity(""), "IPS-");
    std::vector<uint8_t> bytes = {1, 2};
    EXPECT_EQ(cx::ips::replacedIdentity("/no/such.j64", bytes), "");
    EXPECT_TRUE(bytes.empty());
}

TEST(MissingServices, HeadlessChecksNeverPassWhenAsked)
{
    cx::App app;
    struct Case {
        const char *name;
        std::function<void(cx::CliArgs &)> ask;
        std::function<int(cx::App &, const cx::CliArgs &)> check;
        int passed, failed;
        const char *err, *out;
    };
    const Case cases[] = {
        {"netplay", [](cx::CliArgs &a) { a.netplayExpectLink = 2.0; },
         [](cx::App &p, const cx::CliArgs &a) { return cx::netplayHeadlessCheck(p, a); }, 0, 77, "",
         "netplay: SKIP netplay is not available in this build\n"},
        {"netplay-init", [](cx::CliArgs &a) { a.netplay = "host"; },
         [](cx::App &p, const cx::CliArgs &a) { return (int)cx::netplayInit(p, a); }, 1, 0,
         "netplay: not available in this build\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const cx::CliArgs plain;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.check(app, plain), c.passed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        cx::CliArgs asked;
        c.ask(asked);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.check(app, asked), c.failed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
}

}  // namespace
