// The mock session inside a running client: the mock account signs in from
// the fixtures while the loopback server named as the client's host gets no
// connection, and the steps that need no game run and record their failures.
#include "shell/cli.h"
#include "tests/frontend/achievements/ach_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Each test starts a client over the shared fixtures. Sign-in replies arrive only when the client
// is pumped, so the waits below call pump() inside their predicate. AchWaitFor's 30-second default
// limits each wait.
class AchMockClient : public AchievementsTest
{
protected:
    cx::CliArgs MockArgs() const
    {
        cx::CliArgs args;
        // Only raMock is set. The rest stays at its defaults, so sign-in starts at once unless a
        // test sets raLoginAt.
        args.raMock = std::string(testpaths::kCoreTestData) + "/ra-mock";
        return args;
    }
    // Pumps until the sign-in in flight ended.
    bool PumpSignIn()
    {
        return AchWaitFor([&] {
            ach().pump();
            // Polling signingIn without pumping would never see it clear, because the mock replies
            // are delivered only from pump().
            return !ach().signingIn.load();
        });
    }
};

TEST_F(AchMockClient, TheMockAccountSignsInWithoutTouchingTheNetwork)
{
    // The server stands ready to answer one request with the fixtures. UseHost makes it the
    // client's host, so any request that got past the mock session would show up in
    // server.received().
    httptest::Server server;
    server.serve(1, AchFixtureReply);
    UseHost(server);
    Init(MockArgs());
    // The session's log output during sign-in goes to stderr. It is captured only to keep it out
    // of the test log, and the text is thrown away.
    testing::internal::CaptureStderr();
    const bool ended = PumpSignIn();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ach().signedIn());
    EXPECT_EQ(ach().userName(), "MockUser");
    EXPECT_TRUE(server.received().empty()) << "the loopback host got a request";
    // The HTTP worker never starting shows that the mock requests took another path than the real
    // transport.
    EXPECT_FALSE(ach().http.workerStarted());
    {
        // mockRequests is read under mockMutex, as every reader in these tests does.
        std::lock_guard<std::mutex> lock(ach().mockMutex);
        EXPECT_EQ(ach().mockRequests, std::vector<std::string>{"login2"});
    }
    // Neither the user name in the config nor a token in the secret store under kService for
    // MockUser is written. The get must not report Done.
    EXPECT_EQ(app->config.get("ra.user"), "") << "a mock sign-in is not kept";
    std::string token;
    EXPECT_NE(store->get(cx::secret::kService, "MockUser", token), cx::secret::Done);
}

TEST_F(AchMockClient, ALateSignInWaitsForItsFrame)
{
    cx::CliArgs args = MockArgs();
    // With raLoginAt = 60 nothing starts until headlessFrame reaches frame 60. Each earlier frame
    // also pumps, so even a request pumped early would be caught. The frame number is streamed so
    // that a failure names its frame.
    args.raLoginAt = 60;
    Init(args);
    EXPECT_FALSE(ach().signingIn.load());
    for (uint32_t frame = 0; frame < 60; ++frame) {
        ach().headlessFrame(frame);
        ach().pump();
        ASSERT_FALSE(ach().signedIn()) << frame;
        ASSERT_FALSE(ach().signingIn.load()) << frame;
    }
    // Frame 60 starts the sign-in inside headlessFrame itself. signingIn is already true before
    // any pump.
    ach().headlessFrame(60);
    EXPECT_TRUE(ach().signingIn.load());
    testing::internal::CaptureStderr();
    const bool ended = PumpSignIn();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ach().signedIn());
}

TEST_F(AchMockClient, StepsRunOnceInOrderAndRecordTheirFailures)
{
    cx::CliArgs args = MockArgs();
    // A login frame of 1000 keeps the account signed out for all ten frames, so the steps run with
    // no sign-in and no game.
    args.raLoginAt = 1000;
    // Each pair is a frame and a step text. The failures come out in frame order and, within one
    // frame, in the order given. Frame 2's expect is listed sixth but is recorded first, and the
    // frame-3 pair keeps x before poke:zz. Frame 500 is never reached in frames 0 to 9.
    args.raSteps = {{3, "x"},          {3, "poke:zz"},      {5, "games:list"},       {5, "ui:stress"},
                    {5, "ui:signout"}, {2, "expect:300000=00"},  {500, "signout"}};
    Init(args);
    testing::internal::CaptureStdout();
    for (uint32_t frame = 0; frame < 10; ++frame)
        ach().headlessFrame(frame);
    ach().headlessFrame(4);  // done steps never run twice
    const std::vector<std::string> want = {
        "frame 2 [expect:300000=00]: RAM not readable",
        "frame 3 [x]: unknown step",
        "frame 3 [poke:zz]: bad ADDR=VV",
        "frame 5 [games:list]: unknown games step",
        "frame 5 [ui:stress]: no tracked game to exercise",
        "frame 5 [ui:signout]: dashboard copies did not survive signout",
    };
    EXPECT_EQ(ach().stepFailures, want);
    testing::internal::CaptureStderr();
    // The check fails and repeats every recorded failure on stderr with the "headless: FAIL ra: "
    // prefix. It adds one line for each step whose frame never came.
    EXPECT_FALSE(ach().headlessCheck(args));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing ran without a game and a failing check";
    for (const std::string &line : want)
        EXPECT_NE(err.find("headless: FAIL ra: " + line + "\n"), std::string::npos) << line;
    EXPECT_NE(err.find("headless: FAIL ra: step at frame 500 [signout] never ran (too few --frames?)\n"),
              std::string::npos);
}

}  // namespace
