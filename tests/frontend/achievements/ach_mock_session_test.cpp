// The mock session's request answering without an application: form fields,
// which fixture file answers, the award id marker, the missing fixture, the
// names that may never reach the file system, and delivery on the next pump.
#include "achievements/achievements.h"
#include "shell/cli.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the client's callbacks received, in order.
struct MockSeen {
    // bodies and statuses grow together, so index i of each describes the same delivery. The body
    // is copied by body_length, not up to a terminator.
    std::vector<std::string> bodies;
    std::vector<int> statuses;
    cx::Achievements *ach = nullptr;
    // When nested is set, the callback makes this request once, from inside its own delivery.
    std::string nested;  // a request made from inside a delivery
};

void RC_CCONV MockSeenCallback(const rc_api_server_response_t *response, void *data)
{
    // The nested form is copied and cleared before mockRespond runs. That lets the second delivery
    // end the chain instead of issuing the request again.
    MockSeen *seen = static_cast<MockSeen *>(data);
    seen->bodies.emplace_back(response->body, response->body_length);
    seen->statuses.push_back(response->http_status_code);
    if (!seen->nested.empty()) {
        const std::string form = seen->nested;
        seen->nested.clear();
        seen->ach->mockRespond(form, MockSeenCallback, seen);
    }
}

// A bare cx::Achievements with no application behind it. Its mockDir points at the temporary
// directory, where each test writes only the fixtures it needs.
class AchMockSession : public TempDirFixture<>
{
protected:
    void SetUp() override
    {
        TempDirFixture<>::SetUp();
        ach.mockDir = dir;
        seen.ach = &ach;
    }
    // Answers form and delivers at once; returns the stderr lines.
    std::string Answer(const std::string &form)
    {
        testing::internal::CaptureStderr();
        // Stderr is captured only around mockRespond, because that is where the missing-fixture
        // message is logged. mockDeliver then runs the queued callback into seen.
        ach.mockRespond(form, MockSeenCallback, &seen);
        const std::string err = testing::internal::GetCapturedStderr();
        ach.mockDeliver();
        return err;
    }
    cx::Achievements ach;
    MockSeen seen;
};

TEST(AchMockForm, FieldsAreFoundByExactKeyAndNotDecoded)
{
    const struct {
        const char *form, *key, *value;
    } cases[] = {
        {"r=login2&u=Mock%20User&t=x", "u", "Mock%20User"},
        {"r=login2&u=a&u=b", "u", "a"},
        {"rr=no&r=patch", "r", "patch"},
        {"r=patch", "m", ""},
        {"m=&r=gameid", "m", ""},
        {"", "r", ""},
        {"a=1+2&b", "a", "1+2"},
        {"b&c=3", "b", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::formValue(c.form, c.key), c.value) << c.form << " / " << c.key;
}

TEST(AchMockForm, OnlyPlainNamesMayNameAFixture)
{
    const struct {
        const char *value;
        bool digitsOnly, ok;
    } cases[] = {
        {"patch", false, true},  {"login2", false, true},  {"system_games", false, true},
        {"../x", false, false},  {"a/b", false, false},    {"Patch", false, false},
        {"", false, false},      {"17", true, true},       {"1a", true, false},
        {"a%2F", false, false},  {"abcdefghijabcdefghijabcdefghijab", false, true},
        {"abcdefghijabcdefghijabcdefghijabc", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::mockFixtureField(c.value, c.digitsOnly), c.ok) << c.value;
}

TEST_F(AchMockSession, TheConsoleVariantWinsOverTheSetAndThePlainFile)
{
    WriteFile(Path("systemgames.json"), "plain");
    WriteFile(Path("systemgames_5.json"), "by s");
    WriteFile(Path("systemgames_17.json"), "by c");
    // Lookup tries the c variant, then the s variant, then the plain file. c=99 has no file, so
    // the answer falls back to s=5. c=../17 fails the name check and, with no s, falls back to the
    // plain file. No call logs anything, because every one is answered.
    EXPECT_EQ(Answer("r=systemgames&s=5&c=17"), "");
    EXPECT_EQ(Answer("r=systemgames&s=5&c=99"), "");
    EXPECT_EQ(Answer("r=systemgames&c=../17"), "");
    EXPECT_EQ(Answer("r=systemgames"), "");
    EXPECT_EQ(seen.bodies, (std::vector<std::string>{"by c", "by s", "plain", "plain"}));
    EXPECT_EQ(seen.statuses, (std::vector<int>{200, 200, 200, 200}));
}

TEST_F(AchMockSession, TheAwardIdReplacesEveryMarker)
{
    WriteFile(Path("awardachievement.json"), "{\"AchievementID\":@ID@,\"Again\":@ID@}");
    // The first request's a=123 replaces both markers. The second has no "a" field, so the body is
    // sent exactly as written.
    Answer("r=awardachievement&u=MockUser&a=123&h=0");
    Answer("r=awardachievement&u=MockUser");
    ASSERT_EQ(seen.bodies.size(), 2u);
    EXPECT_EQ(seen.bodies[0], "{\"AchievementID\":123,\"Again\":123}");
    EXPECT_EQ(seen.bodies[1], "{\"AchievementID\":@ID@,\"Again\":@ID@}") << "no id, no replacement";
}

TEST_F(AchMockSession, AMissingFixtureIsAFailedRequestThatIsRecorded)
{
    // With no patch.json in the directory, the request still gets an answer: status 404 and a
    // fixed error body. The log line names the directory searched.
    const std::string err = Answer("r=patch&u=MockUser&m=abc");
    EXPECT_EQ(err, "[ra-mock] no fixture for r=patch (looked in " + dir + ")\n");
    ASSERT_EQ(seen.statuses, std::vector<int>{404});
    EXPECT_EQ(seen.bodies[0], "{\"Success\":false,\"Error\":\"mock: no fixture\"}");
    // 44 is the length of the error text itself, so body_length counts no trailing terminator.
    EXPECT_EQ(seen.bodies[0].size(), 44u);
    EXPECT_EQ(ach.mockUnanswered, std::vector<std::string>{"patch"});
    EXPECT_EQ(ach.mockRequests, std::vector<std::string>{"patch"});
    // A missing fixture still records the request in both mockUnanswered and mockRequests, and
    // still records its m hash.
    EXPECT_EQ(ach.mockHashes, std::vector<std::string>{"abc"}) << "the hash counts although unanswered";
}

TEST_F(AchMockSession, ACraftedNameNeverReadsOutsideTheDirectory)
{
    std::filesystem::create_directory(Path("fixtures"));
    WriteFile(Path("secret.json"), "outside");
    // secret.json lies one level above the fixture directory. Any escape through ".." would read
    // "outside" into a body.
    ach.mockDir = Path("fixtures");
    // "..%2Fsecret" is never decoded and fails the name check as it stands. "r=" is empty and
    // refused. The c variant falls back to the plain systemgames, which does not exist here. All
    // four therefore end as 404s and count as unanswered.
    for (const char *form : {"r=../secret", "r=..%2Fsecret", "r=", "r=systemgames&c=../../secret"}) {
        seen.bodies.clear();
        Answer(form);
        ASSERT_EQ(seen.bodies.size(), 1u) << form;
        EXPECT_EQ(seen.bodies[0].find("outside"), std::string::npos) << form;
        EXPECT_EQ(seen.statuses.back(), 404) << form;
    }
    EXPECT_EQ(ach.mockUnanswered.size(), 4u);
}

TEST_F(AchMockSession, HashesComeFromGameRequestsOnly)
{
    // Only gameid, patch and achievementsets give up their m value. The empty m= of the last
    // gameid request adds nothing, yet all six requests are recorded in order.
    for (const char *r : {"gameid", "patch", "achievementsets", "startsession", "ping"})
        Answer(std::string("r=") + r + "&m=h_" + r);
    Answer("r=gameid&m=");
    EXPECT_EQ(ach.mockHashes, (std::vector<std::string>{"h_gameid", "h_patch", "h_achievementsets"}));
    EXPECT_EQ(ach.mockRequests,
              (std::vector<std::string>{"gameid", "patch", "achievementsets", "startsession", "ping", "gameid"}));
}

TEST_F(AchMockSession, RepliesWaitForTheNextPumpAndNestedOnesForTheOneAfter)
{
    WriteFile(Path("login2.json"), "L");
    WriteFile(Path("gameid.json"), "G");
    // mockRespond only queues the answer. The callback runs on a later mockDeliver, never inside
    // the request.
    ach.mockRespond("r=login2", MockSeenCallback, &seen);
    EXPECT_TRUE(seen.bodies.empty()) << "nothing is delivered from inside the request";
    seen.nested = "r=gameid";
    // This delivery answers login2, and the callback queues gameid while it runs. The reply to
    // gameid must wait for the next mockDeliver, so one call never drains a queue that grows
    // during delivery.
    ach.mockDeliver();
    EXPECT_EQ(seen.bodies, std::vector<std::string>{"L"}) << "the request made during delivery waits";
    ach.mockDeliver();
    EXPECT_EQ(seen.bodies, (std::vector<std::string>{"L", "G"}));
    // The queue is empty now, so this call delivers nothing.
    ach.mockDeliver();
    EXPECT_EQ(seen.bodies.size(), 2u);
}

TEST_F(AchMockSession, TheCheckFailsEveryUnansweredRequestButPing)
{
    // An unanswered ping does not fail the check. The OK line reports the unlock count, "-" when
    // no game hash was sent, and the request names.
    Answer("r=ping");
    cx::CliArgs args;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ach.headlessCheck(args));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ra: OK (0 unlock(s), game hash -, 1 request(s): ping)\n");

    Answer("r=startsession");
    // Two failures follow. The unanswered startsession fails, and hash 00 was never sent, so the
    // list after "sent:" is empty.
    args.raExpectHash = "00";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ach.headlessCheck(args));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "headless: FAIL ra: the client made a request the fixtures do not answer: r=startsession\n"
              "headless: FAIL ra: game hash 00 was never sent (sent:)\n");
}

TEST(AchMockCheck, ExpectationsWithoutASessionFailEveryKind)
{
    const struct {
        const char *name;
        // Each case sets one kind of expectation on otherwise default arguments.
        void (*ask)(cx::CliArgs &);
    } cases[] = {
        {"unlock", [](cx::CliArgs &a) { a.raExpectUnlock = {1}; }},
        {"poke", [](cx::CliArgs &a) { a.raPokes = {{5, "00001000:AB"}}; }},
        {"step", [](cx::CliArgs &a) { a.raSteps = {{5, "signout"}}; }},
        {"notice", [](cx::CliArgs &a) { a.raExpectNotice = {"x"}; }},
        {"reset", [](cx::CliArgs &a) { a.raExpectReset = 0; }},
        {"blocked", [](cx::CliArgs &a) { a.raExpectBlocked = true; }},
        {"softcore", [](cx::CliArgs &a) { a.raExpectSoftcore = true; }},
    };
    // A default Achievements has no mockDir, so no mock session runs. Every kind of expectation,
    // including raExpectReset = 0, fails with the same one-line message.
    cx::Achievements ach;
    for (const auto &c : cases) {
        cx::CliArgs args;
        c.ask(args);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ach.headlessCheck(args)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "headless: FAIL ra: --ra-expect-*/--ra-poke given but the mock session is not running "
                  "(--ra-mock missing or unreadable)\n")
            << c.name;
    }
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // With no expectation at all, the check passes and prints nothing on either stream.
    EXPECT_TRUE(ach.headlessCheck(cx::CliArgs()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
