// Signing in and out against the loopback server: the password sign-in with
// its notices and the token it keeps, replies rcheevos cannot use, a refused
// stored token in the primary and a second instance, a sign-in while one is
// in flight, and sign-out.
#include "tests/frontend/achievements/ach_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for the sign-in tests: it adds a wait for the sign-in in flight, a read of the secret
// store, and a log that gathers what was printed while waiting.
class AchSignIn : public AchievementsTest
{
protected:
    // Pumps until the sign-in in flight ended.
    void AwaitSignIn()
    {
        // Stderr is captured across the wait because rcheevos prints its lines while the reply is
        // handled. The text is appended to log, so the password and token checks see every wait of
        // the test.
        testing::internal::CaptureStderr();
        // The pump carries the reply back to the client. signingIn drops only after the sign-in
        // ended, whether it succeeded or failed.
        const bool ended = AchWaitFor([&] {
            ach().pump();
            return !ach().signingIn.load();
        });
        log += testing::internal::GetCapturedStderr();
        // A fatal assertion in a void helper returns only from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_TRUE(ended) << "the sign-in never ended";
    }
    // Reads the token kept under kService for the account. When nothing is stored the string stays
    // empty, which is how the tests see an erased token.
    std::string Stored(const std::string &account)
    {
        std::string token;
        store->get(cx::secret::kService, account, token);
        return token;
    }
    std::string log;
};

TEST_F(AchSignIn, APasswordSignInKeepsTheTokenAndSaysWhoSignedIn)
{
    httptest::Server server;
    // One request is answered with the fixture reply. The second login below must send nothing,
    // and the count of received requests checks that.
    server.serve(1, AchFixtureReply);
    UseHost(server);
    Init(Interactive());
    // Both flags start set so the test can see a successful sign-in close the window and clear the
    // progress request.
    ach().signInWindowOpen = true;
    ach().progressRequested = true;

    ach().login("MockUser", "hunter2-password");
    EXPECT_EQ(ach().statusText, "Signing in...");
    EXPECT_TRUE(ach().signingIn.load());
    // A login while signingIn is true is dropped: it sends no request and does not replace the
    // password.
    ach().login("MockUser", "another-password");  // in flight: nothing
    ASSERT_NO_FATAL_FAILURE(AwaitSignIn());

    // The server is finished before received() is read, so the list is complete.
    server.finish();
    const std::vector<httptest::Request> got = server.received();
    ASSERT_EQ(got.size(), 1u) << "the second sign-in sent nothing";
    EXPECT_EQ(AchFormField(got[0].body, "r"), "login2");
    EXPECT_EQ(AchFormField(got[0].body, "p"), "hunter2-password");

    EXPECT_TRUE(ach().signedIn());
    ASSERT_FALSE(ach().toasts.empty());
    const cx::AchToast &t = ach().toasts.back();
    EXPECT_EQ(t.title, "RetroAchievements");
    EXPECT_EQ(t.text, "Signed in as MockUser");
    // A successful sign-in gives kind 1 for 4 seconds. A failed one gives kind 2 for 7 seconds,
    // and signing out gives kind 1 for 3 seconds.
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.seconds, 4.0);
    EXPECT_EQ(ach().statusText, "Signed in as MockUser");
    EXPECT_FALSE(ach().signInWindowOpen);
    EXPECT_FALSE(ach().progressRequested) << "the dashboard fetches the new user's progress";
    EXPECT_EQ(Stored("MockUser"), "mock-login-token");
    EXPECT_FALSE(ach().tokenSessionOnly);
    EXPECT_EQ(app->config.get("ra.user"), "MockUser");
    EXPECT_EQ(ach().raUser, "MockUser");
    // log holds everything printed while waiting, so neither the token from the reply nor the
    // password may appear in it.
    EXPECT_EQ(log.find("mock-login-token"), std::string::npos);
    EXPECT_EQ(log.find("hunter2-password"), std::string::npos);
}

// Each body must end the same way: no user signed in, a failure notice with a message after the
// prefix, and no name saved in the config.
TEST_F(AchSignIn, RepliesRcheevosCannotUseEndAsAFailedSignIn)
{
    struct Case {
        const char *name;
        std::string body;
        const char *message;  // what the notice carries after "Sign-in failed: "; null: any
    };
    const Case cases[] = {
        {"refused", "{\"Success\":false,\"Error\":\"Invalid User/Password combination. Please try again\"}",
         "Invalid User/Password combination. Please try again"},
        {"truncated JSON", "{\"Success\":true,\"User\":\"Mock", nullptr},
        {"HTML page", "<html><body><h1>502 Bad Gateway</h1></body></html>", nullptr},
        {"empty body", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new App for each case, so the notices, config and client of the last case do not carry
        // over.
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        httptest::Server server;
        // Each case answers with status 200, so the failure can only come from the body.
        server.start({httptest::reply(200, c.body)});
        UseHost(server);
        Init(Interactive());
        ach().login("MockUser", "pw");
        ASSERT_NO_FATAL_FAILURE(AwaitSignIn());
        EXPECT_FALSE(ach().signedIn());
        ASSERT_FALSE(ach().toasts.empty());
        const cx::AchToast &t = ach().toasts.back();
        EXPECT_EQ(t.title, "RetroAchievements");
        // rfind from position 0 matches only at the start, which makes this a prefix check.
        ASSERT_EQ(t.text.rfind("Sign-in failed: ", 0), 0u) << t.text;
        EXPECT_GT(t.text.size(), std::string("Sign-in failed: ").size()) << "a message always follows";
        if (c.message) {
            EXPECT_EQ(t.text, std::string("Sign-in failed: ") + c.message);
        }
        EXPECT_EQ(t.kind, 2);
        EXPECT_EQ(t.seconds, 7.0);
        EXPECT_EQ(ach().statusText, t.text);
        // ra.user is written only by a successful sign-in, so it stays empty.
        EXPECT_EQ(app->config.get("ra.user"), "");
    }
}

// The server refuses a stored token. Instance 1 erases it from the store and instance 2 leaves it;
// both keep the name so it fills the sign-in field again.
TEST_F(AchSignIn, ARefusedStoredTokenIsErasedOnlyByThePrimaryInstance)
{
    const std::string refused =
        "{\"Success\":false,\"Error\":\"Invalid user/token combination.\",\"Code\":\"invalid_credentials\"}";
    for (const int instance : {1, 2}) {
        SCOPED_TRACE("instance " + std::to_string(instance));
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        // Set before Init so the token sign-in that Init starts runs as this instance.
        app->paths.instance = instance;
        ASSERT_EQ(store->set(cx::secret::kService, "MockUser", "stored-token"), cx::secret::Done);
        app->config.set("ra.user", "MockUser");
        httptest::Server server;
        server.start({httptest::reply(200, refused)});
        UseHost(server);
        Init(Interactive());
        // A stored name and token are enough for Init to start the sign-in by itself.
        ASSERT_TRUE(ach().signingIn.load());
        ASSERT_NO_FATAL_FAILURE(AwaitSignIn());
        EXPECT_FALSE(ach().signedIn());
        EXPECT_EQ(ach().statusText, "Sign-in failed: Invalid user/token combination.");
        // Traced per case: instance 1 erased the token, so Stored gives ""; instance 2 still finds
        // "stored-token".
        EXPECT_EQ(Stored("MockUser"), instance == 1 ? "" : "stored-token");
        EXPECT_EQ(app->config.get("ra.user"), "MockUser") << "the name is offered again";
        EXPECT_FALSE(ach().tokenSessionOnly);
    }
}

// Signing out must clear the session, the trackers, the challenges and the stored token. It keeps
// the name in the config and reports the hardcore edge back to false.
TEST_F(AchSignIn, SigningOutForgetsTheTokenKeepsTheNameAndEndsHardcore)
{
    Init(Interactive());
    std::vector<bool> edges;
    // The hook records every hardcore edge in order.
    ach().hardcoreHook = [&](bool on) { edges.push_back(on); };
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    // A token is put in the store so the test can see logout erase it.
    ASSERT_EQ(store->set(cx::secret::kService, "MockUser", "mock-login-token"), cx::secret::Done);
    app->config.set("ra.user", "MockUser");
    // applyHardcore switches hardcore on, and checkHardcoreTransition reports the edge, which the
    // hook records as true.
    ach().hardcoreWanted = true;
    ach().applyHardcore();
    ach().checkHardcoreTransition();
    ASSERT_EQ(edges, std::vector<bool>{true});
    // Entries put in by hand so the test can see logout empty both maps.
    ach().trackers[1] = "1/3";
    ach().challenges[2] = "challenge";

    testing::internal::CaptureStderr();
    ach().logout();
    // The lines printed by logout are discarded; only the state is checked.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ach().signedIn());
    EXPECT_FALSE(ach().gameLoaded.load());
    EXPECT_FALSE(ach().signingIn.load());
    EXPECT_TRUE(ach().trackers.empty());
    EXPECT_TRUE(ach().challenges.empty());
    EXPECT_EQ(Stored("MockUser"), "");
    EXPECT_EQ(app->config.get("ra.user"), "MockUser");
    EXPECT_EQ(ach().statusText, "Signed out.");
    ASSERT_FALSE(ach().toasts.empty());
    EXPECT_EQ(ach().toasts.back().title, "RetroAchievements");
    EXPECT_EQ(ach().toasts.back().text, "Signed out.");
    EXPECT_EQ(ach().toasts.back().kind, 1);
    EXPECT_EQ(ach().toasts.back().seconds, 3.0);
    // logout added exactly one edge, back to false.
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
}

}  // namespace
