// The portable build's update check: the version parser, the message for a
// release record, and whole checks against a scripted server on the
// loopback (statuses, redirects, the body limit) with start, poll and stop.
// Tests that run the check's thread and the server's are in
// UpdateCheckThreads.
#include "desktop/platform_windows.h"

#include "tests/frontend/host/http_test_server.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace updates = cx::windows_portable_updates;

namespace {

const char kUpdatesAvailable314[] = "Corvane 3.14.0 is available. Open Help > View Stable Downloads.";

std::string updatesAsset(const std::string &version)
{
    return "Corvane-" + version + updates::kAssetSuffix;
}

// A release record with the tag (as a JSON value text) and the asset names.
std::string updatesRelease(const std::string &tagJson, const std::vector<std::string> &assets)
{
    std::string list;
    for (const std::string &name : assets)
        list += std::string(list.empty() ? "" : ",") + "{\"name\":\"" + name + "\",\"size\":1}";
    return "{\"tag_name\":" + tagJson + ",\"body\":\"notes\",\"assets\":[" + list + "]}";
}

std::string updatesTag(const std::string &tag)
{
    return "\"" + tag + "\"";
}

// Points the check at the server and puts it back afterwards; every check
// left running is stopped.
class UpdateCheckThreads : public testing::Test
{
protected:
    void SetUp() override { updates::stop(); }
    void TearDown() override
    {
        updates::stop();
        updates::apiHost = updates::kReleaseApiHost;
    }

    void Serve(std::vector<httptest::Reply> script)
    {
        server.start(std::move(script));
        updates::apiHost = server.url("");
    }

    // Waits (bounded) for the running check and collects its message.
    static std::string Collect()
    {
        if (!updates::pending.valid())
            return "(no check pending)";
        if (updates::pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return "(check still running)";
        return updates::poll();
    }

    // One whole check answered by the reply.
    std::string CheckWith(httptest::Reply reply)
    {
        Serve({std::move(reply)});
        if (!updates::start())
            return "(start refused)";
        std::string message = Collect();
        server.finish();
        return message;
    }

    httptest::Server server;
};

}  // namespace

TEST(UpdateCheck, ParseVersionTakesExactlyThreeDecimalNumbers)
{
    struct Case {
        std::string text;
        bool ok;
        std::array<unsigned, 3> value;
    };
    const Case cases[] = {
        {"3.13.1", true, {3, 13, 1}},
        {"3.014.0", true, {3, 14, 0}},
        {"0.0.0", true, {0, 0, 0}},
        {"4294967295.0.4294967295", true, {4294967295u, 0, 4294967295u}},
        {"4294967296.0.0", false, {}},
        {"1.99999999999999999999.0", false, {}},
        {"3.14", false, {}},
        {"3.14.0.1", false, {}},
        {"3.14.0-rc1", false, {}},
        {"3..1", false, {}},
        {" 3.14.0", false, {}},
        {"3.14.0 ", false, {}},
        {"3.14.", false, {}},
        {"+3.14.0", false, {}},
        {"", false, {}},
        {"a.b.c", false, {}},
    };
    for (const Case &c : cases) {
        std::array<unsigned, 3> out{7, 7, 7};
        EXPECT_EQ(updates::parseVersion(c.text, out), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
}

TEST(UpdateCheck, TheReleaseRecordGivesOneMessage)
{
    struct Case {
        std::string body;
        std::string message;
    };
    const std::string error = updates::kCheckError;
    const Case cases[] = {
        {updatesRelease(updatesTag("v3.13.1"), {}), updates::kUpToDate},
        {updatesRelease(updatesTag("v3.12.9"), {updatesAsset("3.12.9")}), updates::kUpToDate},
        {updatesRelease(updatesTag("v2.99.99"), {}), updates::kUpToDate},
        {updatesRelease(updatesTag("v3.14.0"), {"notes.txt", updatesAsset("3.14.0")}), kUpdatesAvailable314},
        {updatesRelease(updatesTag("v3.14.0"), {updatesAsset("3.14.0"), "other.zip"}), kUpdatesAvailable314},
        {updatesRelease(updatesTag("v3.13.10"), {updatesAsset("3.13.10")}),
         "Corvane 3.13.10 is available. Open Help > View Stable Downloads."},
        // The tag's own digits name the package, not the parsed numbers.
        {updatesRelease(updatesTag("v3.014.0"), {updatesAsset("3.014.0")}),
         "Corvane 3.014.0 is available. Open Help > View Stable Downloads."},
        {updatesRelease(updatesTag("v3.014.0"), {updatesAsset("3.14.0")}), updates::kNoPackage},
        {updatesRelease(updatesTag("v3.14.0"), {}), updates::kNoPackage},
        {"{\"tag_name\":\"v3.14.0\"}", updates::kNoPackage},
        {"{\"tag_name\":\"v3.14.0\",\"assets\":{\"name\":\"" + updatesAsset("3.14.0") + "\"}}", updates::kNoPackage},
        {"{\"tag_name\":\"v3.14.0\",\"assets\":[{\"name\":7},\"" + updatesAsset("3.14.0") + "\"]}",
         updates::kNoPackage},
        {updatesRelease(updatesTag("v3.14.0"), {"corvane-3.14.0" + std::string(updates::kAssetSuffix)}),
         updates::kNoPackage},
        {updatesRelease(updatesTag("V3.14.0"), {}), error},
        {updatesRelease(updatesTag("3.14.0"), {}), error},
        {updatesRelease(updatesTag("v"), {}), error},
        {updatesRelease(updatesTag(""), {}), error},
        {updatesRelease(updatesTag("v3.14"), {}), error},
        {updatesRelease(updatesTag("v3.14.0-rc1"), {}), error},
        {updatesRelease(updatesTag("v3.14.0 "), {}), error},
        {updatesRelease(updatesTag("v4294967296.0.0"), {}), error},
        {updatesRelease("3140", {}), error},
        {"{\"assets\":[]}", error},
        {"[\"v3.14.0\"]", error},
        {"{\"tag_name\":\"v3.14.0\"", error},
        {"", error},
    };
    for (const Case &c : cases)
        EXPECT_EQ(updates::messageForRelease(c.body), c.message) << c.body;
}

// The fuzz target's seeds of whole answers (first byte even) are read
// against this build's version, in make test's replay as in make fuzz: each
// must reach the branch it was written for, and a new seed says which.
TEST(UpdateCheck, TheFuzzSeedsOfAnswersReachTheirBranchesAtThisBuildsVersion)
{
    const std::map<std::string, std::string> branches = {
        {"older", updates::kUpToDate},
        {"newer_assets_object", updates::kNoPackage},
        {"release", "Corvane 99.1.0 is available. Open Help > View Stable Downloads."},
    };
    const std::filesystem::path folder = std::filesystem::path(testpaths::kSourceDir) / "fuzz/corpus/release_answer";
    std::set<std::string> seen;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = entry.path().filename().string();
        ASSERT_FALSE(seed.empty()) << name;
        if (seed[0] & 1)
            continue;  // the version parser's
        seen.insert(name);
        const auto branch = branches.find(name);
        ASSERT_NE(branch, branches.end()) << name << ": a seed of answers with no branch named here";
        EXPECT_EQ(updates::messageForRelease(seed.substr(1)), branch->second) << name;
    }
    EXPECT_EQ(seen.size(), branches.size()) << "seeds missing from " << folder;
}

TEST(UpdateCheck, TheRequestGoesToTheLatestReleaseOfTheRepositoryOverHttps)
{
    EXPECT_EQ(std::string(updates::kReleaseApiHost).rfind("https://", 0), 0u);
    EXPECT_EQ(updates::releaseAddress(),
              std::string(updates::kReleaseApiHost) + "/repos/corvane-emu/corvane/releases/latest");
}

TEST_F(UpdateCheckThreads, AWholeCheckAsksTheLatestReleaseAndReportsIt)
{
    EXPECT_EQ(CheckWith(httptest::reply(200, updatesRelease(updatesTag("v3.14.0"), {updatesAsset("3.14.0")}))),
              kUpdatesAvailable314);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /repos/corvane-emu/corvane/releases/latest HTTP/1.1\r\n", 0), 0u)
        << requests[0];
    // No token travels with the request.
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
}

TEST_F(UpdateCheckThreads, FailuresOfTheExchangeGiveTheOneError)
{
    struct Case {
        const char *what;
        httptest::Reply reply;
        std::string message;
    };
    // A record padded with spaces inside a string to an exact size.
    const auto sized = [](size_t size) {
        const std::string head = "{\"tag_name\":\"v3.13.1\",\"pad\":\"";
        const std::string tail = "\"}";
        return head + std::string(size - head.size() - tail.size(), ' ') + tail;
    };
    const std::string upToDate = updatesRelease(updatesTag("v3.13.1"), {});
    const Case cases[] = {
        {"403", httptest::reply(403, upToDate), updates::kCheckError},
        {"404", httptest::reply(404, upToDate), updates::kCheckError},
        {"redirect", httptest::redirect("/elsewhere", upToDate), updates::kCheckError},
        {"malformed", httptest::reply(200, "{\"tag_name\":"), updates::kCheckError},
        {"over the limit", httptest::reply(200, sized(1048577)), updates::kCheckError},
        {"at the limit", httptest::reply(200, sized(1048576)), updates::kUpToDate},
    };
    for (const Case &c : cases) {
        httptest::Server one;
        one.start({c.reply});
        updates::apiHost = one.url("");
        ASSERT_TRUE(updates::start()) << c.what;
        EXPECT_EQ(Collect(), c.message) << c.what;
        one.finish();
    }
}

TEST_F(UpdateCheckThreads, OneCheckAtATimeAndEachResultOnce)
{
    Serve({httptest::reply(200, updatesRelease(updatesTag("v3.13.1"), {})),
           httptest::reply(200, updatesRelease(updatesTag("v3.12.9"), {}))});
    EXPECT_TRUE(updates::start());
    EXPECT_FALSE(updates::start()) << "a second start while the first check is pending";
    EXPECT_FALSE(updates::cancelled.load());
    EXPECT_EQ(Collect(), updates::kUpToDate);
    EXPECT_FALSE(updates::pending.valid());
    EXPECT_EQ(updates::poll(), "");
    EXPECT_EQ(updates::poll(), "");
    // Collected: the next start is accepted again.
    EXPECT_TRUE(updates::start());
    EXPECT_EQ(Collect(), updates::kUpToDate);
    server.finish();
}

TEST_F(UpdateCheckThreads, StopCancelsAndDropsTheMessage)
{
    // Nothing pending: stop only sets the flag, and start clears it again.
    updates::stop();
    EXPECT_TRUE(updates::cancelled.load());
    EXPECT_FALSE(updates::pending.valid());
    EXPECT_EQ(updates::poll(), "");

    // An answer whose body trickles in a byte every half second and would
    // take minutes to finish: stop must end the transfer, and the server
    // sees the client close the connection while it still holds the rest.
    const std::string release = updatesRelease(updatesTag("v3.14.0"), {updatesAsset("3.14.0")});
    httptest::Reply trickle;
    trickle.drip = std::string(600, ' ');  // leading white space of the record
    trickle.head = "HTTP/1.1 200 X\r\nContent-Length: " + std::to_string(trickle.drip.size() + release.size()) +
                   "\r\nConnection: close\r\n\r\n";
    trickle.tail = release;
    trickle.gated = true;
    server.gateWait = std::chrono::seconds(20);
    Serve({trickle});
    ASSERT_TRUE(updates::start());
    EXPECT_FALSE(updates::cancelled.load());
    for (int i = 0; i < 1000 && server.requests().empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.requests().size(), 1u) << "the check asked";
    updates::stop();
    EXPECT_TRUE(updates::cancelled.load());
    EXPECT_FALSE(updates::pending.valid());
    EXPECT_EQ(updates::poll(), "") << "a stopped check's message is dropped";
    server.finish();
    EXPECT_EQ(server.closedWhileHeld(), 1) << "the client hung up before the body was complete";
}
