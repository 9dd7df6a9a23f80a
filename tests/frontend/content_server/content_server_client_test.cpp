// The content-server client: the server origin a user types, the paths a
// server may name, the plain-HTTP token warning, the JSON request with every
// failure's sentence, and the field readers.
#include "content_server/content_server_helpers.h"

#include "tests/frontend/content_server/content_server_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cstest::FakeReply;
using cstest::FakeTransport;
using cstest::ThrownText;
using cx::neuro::Json;
using cx::tks::Client;
using cx::tks::Protocol;

namespace {

// One row of the origin table. expected is compared with CsOriginOrText, which yields either the
// normalised origin or the exception text.
struct CsOriginCase {
    std::string input;
    std::string expected;  // the origin, or the text thrown
};

// Exact sentences normalizeOrigin throws; the rows compare them whole.
const char kCsNoScheme[] = "Enter a server URL such as http://192.168.1.10:8473.";
const char kCsBadScheme[] = "The server URL must use HTTP or HTTPS.";
const char kCsBadAddress[] = "The server address is invalid.";
const char kCsNotOrigin[] = "Use the server origin, with no credentials, path, query or fragment.";
const char kCsBadIpv6[] = "Invalid IPv6 server address.";
const char kCsBadHost[] = "Invalid server host name.";
const char kCsBadPort[] = "Invalid server port.";

// Folds success and std::runtime_error into one string so one table covers both; any other
// exception escapes and fails the test.
std::string CsOriginOrText(const std::string &input)
{
    try {
        return cx::tks::normalizeOrigin(input);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
}

// A parse failure is recorded, but a default Json is still returned, so the caller's comparison
// fails as well.
Json CsParsedJson(const std::string &text)
{
    Json value;
    std::string error;
    EXPECT_TRUE(Json::parse(text, value, error)) << text;
    return value;
}

}  // namespace

TEST(ContentServerOrigin, NormalisesOrRefusesEveryFormOfTheTable)
{
    // Scheme and host are lowercased, and leading port zeros and trailing slashes are dropped. The
    // port is dropped only when it is the scheme's default (80 for http, 443 for https), so http
    // on 443 and https on 80 keep theirs. An empty host fails as an address, but an empty host
    // before a port fails as a host. IPv6 zones, credentials, paths, spaces and non-ASCII bytes
    // fail as not an origin.
    const std::vector<CsOriginCase> cases = {
        {"HTTP://192.168.1.10:08473//", "http://192.168.1.10:8473"},
        {"http://192.168.1.10:80", "http://192.168.1.10"},
        {"https://192.168.1.10:80", "https://192.168.1.10:80"},
        {"https://192.168.1.10:443/", "https://192.168.1.10"},
        {"http://192.168.1.10:00080", "http://192.168.1.10"},
        {"http://192.168.1.10:443", "http://192.168.1.10:443"},
        {"HTTPS://[FD00::1]:443", "https://[fd00::1]"},
        {"http://[::1]", "http://[::1]"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://My-Server.LAN:65535", "http://my-server.lan:65535"},
        {"http://a_b", "http://a_b"},
        {"192.168.1.10:8473", kCsNoScheme},
        {"", kCsNoScheme},
        {"ftp://192.168.1.10", kCsBadScheme},
        {"://192.168.1.10", kCsBadScheme},
        {"http://", kCsBadAddress},
        {"http:///", kCsBadAddress},
        {"http://192.168.1.10/romm", kCsNotOrigin},
        {"http://user@192.168.1.10", kCsNotOrigin},
        {"http://192.168.1.10?x=1", kCsNotOrigin},
        {"http://192.168.1.10#top", kCsNotOrigin},
        {"http://192.168.1.10%20", kCsNotOrigin},
        {"http://192.168 .1.10", kCsNotOrigin},
        {"http://a\\b", kCsNotOrigin},
        {"http://a\"b", kCsNotOrigin},
        {"http://caf\xC3\xA9", kCsNotOrigin},
        {"http://a\x7F", kCsNotOrigin},
        {"http://[fe80::1%eth0]", kCsNotOrigin},
        {"http://[]", kCsBadIpv6},
        {"http://[::1", kCsBadIpv6},
        {"http://[::g]", kCsBadIpv6},
        {"http://a+b", kCsBadHost},
        {"http://:80", kCsBadHost},
        {"http://[::1]x", kCsBadPort},
        {"http://192.168.1.10:", kCsBadPort},
        {"http://192.168.1.10:0", kCsBadPort},
        {"http://192.168.1.10:65536", kCsBadPort},
        {"http://192.168.1.10:123456", kCsBadPort},
        {"http://192.168.1.10:8a", kCsBadPort},
        {"http://192.168.1.10:80:81", kCsBadPort},
    };
    for (const CsOriginCase &c : cases)
        EXPECT_EQ(CsOriginOrText(c.input), c.expected) << c.input;
}

TEST(ContentServerOrigin, TheRestMayHold480BytesButNot481)
{
    const std::string host480(480, 'A');
    // The trailing slash is not counted: 480 host bytes pass and 481 fail.
    EXPECT_EQ(CsOriginOrText("http://" + host480 + "/"), "http://" + std::string(480, 'a'));
    EXPECT_EQ(CsOriginOrText("http://" + host480 + "B"), kCsBadAddress);
    // The limit counts the port too.
    EXPECT_EQ(CsOriginOrText("http://" + std::string(475, 'a') + ":8473"), "http://" + std::string(475, 'a') + ":8473");
    // 475 host bytes plus ':8473' (5 bytes) make 480 and pass; 476 make 481 and fail.
    EXPECT_EQ(CsOriginOrText("http://" + std::string(476, 'a') + ":8473"), kCsBadAddress);
}

TEST(ContentServerOrigin, TheClientKeepsTheNormalisedOriginOrRefusesToBeMade)
{
    FakeTransport transport;
    const Client client("HTTP://Server:80/", "T", transport.fetch(), Protocol::Romm);
    EXPECT_EQ(client.origin, "http://server");
    EXPECT_EQ(client.token, "T");
    EXPECT_EQ(client.protocol, Protocol::Romm);
    // A bad origin throws from the constructor, so no Client is made with it.
    EXPECT_EQ(ThrownText([&] { Client("server", "T", transport.fetch(), Protocol::TovikServer); }), kCsNoScheme);
}

TEST(ContentServerOrigin, ATokenTravelsInClearOnlyOverPlainHttpToAnotherHost)
{
    struct Case {
        const char *origin;
        const char *token;
        bool warned;
    };
    const Case cases[] = {
        {"http://192.168.1.10:8473", "T", true},
        {"HTTP://NAS.local", "T", true},
        {"http://128.0.0.1", "T", true},
        {"http://127.0.0.1.example", "T", true},
        {"http://[fd00::1]", "T", true},
        {"http://192.168.1.10:8473", "", false},
        {"https://192.168.1.10", "T", false},
        {"http://127.0.0.1:8473", "T", false},
        {"http://127.1.2.3", "T", false},
        {"http://localhost:8473", "T", false},
        {"http://LOCALHOST", "T", false},
        {"http://[::1]:8473", "T", false},
        {"http://192.168.1.10/path", "T", false},  // no request is ever made to it
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::tks::tokenOverPlainHttp(c.origin, c.token), c.warned) << c.origin << " / " << c.token;
}

TEST(ContentServerPaths, AcceptsOrdinaryNamesAndRefusesEverythingAFileSystemCouldMisread)
{
    // Names close to device names (com0, lpt, comx, nul-x, console.bin), leading dots and UTF-8
    // bytes pass.
    for (const char *path : {"Game (USA)/Track 01.bin", ".hidden", "com0", "console.bin", "lpt", "comx",
                                    "a/b/c.cue", "Caf\xC3\xA9/\xE3\x82\xB2.bin", "nul-x", "a.b.c"})
        EXPECT_TRUE(cx::tks::safeRelativePath(path)) << path;
    // Refused: empty, absolute, backslash, empty or dot segments, a trailing slash, a segment
    // ending in a dot or space, the reserved punctuation, device names in any case (even with an
    // extension or in a subfolder), control bytes, NUL, and anything over 1024 bytes. The \x01
    // literal is split so b is not read as a hex digit, and the NUL case passes length 3 to keep
    // its NUL.
    const std::vector<std::string> refused = {
        "", "/a", "a\\b", "a//b", "a/", "./a", "a/./b", "a/../b", "..", "a.", "a ", "dir./b", "a:b", "a<b", "a>b",
        "a\"b", "a|b", "a?b", "a*b", "con", "Con.txt", "lpt1.bin", "com9", "AUX", "dir/nul.tar.gz", "PRN.x",
        std::string("a\x01" "b"), "a\x1F", "a\x7F", std::string("a\0b", 3), std::string(1025, 'a'),
    };
    for (const std::string &path : refused)
        EXPECT_FALSE(cx::tks::safeRelativePath(path)) << path;
    // Exactly 1024 bytes is the longest path accepted.
    EXPECT_TRUE(cx::tks::safeRelativePath(std::string(1024, 'a')));
}

TEST(ContentServerJson, EachStatusAndTransportFailureGivesItsSentence)
{
    struct Case {
        FakeReply reply;
        Protocol protocol;
        std::string expected;  // "" when the value is accepted
    };
    // TovikServer takes only a JSON object, and Romm takes an object or an array. Every status
    // other than 200, other 2xx included, gets a sentence, with 401, 403 and 404 each having their
    // own. Status 0 passes the transport's error text on unchanged, even a lone space.
    const std::vector<Case> cases = {
        {{200, "{\"a\":1}", ""}, Protocol::TovikServer, ""},
        {{200, "[1,2]", ""}, Protocol::Romm, ""},
        {{200, "{}", ""}, Protocol::Romm, ""},
        {{200, "[1,2]", ""}, Protocol::TovikServer, "The server returned invalid JSON."},
        {{200, "\"text\"", ""}, Protocol::Romm, "The server returned invalid JSON."},
        {{200, "42", ""}, Protocol::TovikServer, "The server returned invalid JSON."},
        {{200, "{\"a\":", ""}, Protocol::Romm, "The server returned invalid JSON."},
        {{200, "", ""}, Protocol::TovikServer, "The server returned invalid JSON."},
        {{401, "{}", ""}, Protocol::TovikServer, "Access token required or expired. Check the server token."},
        {{403, "{}", ""}, Protocol::Romm, "This token cannot read this library or game."},
        {{404, "{}", ""}, Protocol::TovikServer, "This library or game is no longer available."},
        {{500, "{}", ""}, Protocol::TovikServer, "The server returned HTTP 500. Refresh and try again."},
        {{204, "", ""}, Protocol::TovikServer, "The server returned HTTP 204. Refresh and try again."},
        {{206, "{}", ""}, Protocol::Romm, "The server returned HTTP 206. Refresh and try again."},
        {{302, "{}", ""}, Protocol::Romm, "The server returned HTTP 302. Refresh and try again."},
        {{0, "", "request failed (error 7)"}, Protocol::TovikServer, "request failed (error 7)"},
        {{0, "", " "}, Protocol::TovikServer, " "},
    };
    for (const Case &c : cases) {
        // A fresh transport per row; replies are keyed by the full URL, origin plus path.
        FakeTransport transport;
        transport.replies["http://srv/api/x"] = c.reply;
        const Client client("http://srv", "T", transport.fetch(), c.protocol);
        SCOPED_TRACE(c.reply.body + " / status " + std::to_string(c.reply.status));
        Json value;
        // ThrownText gives '(no exception)' when the call returns, so the accepted rows compare
        // against that.
        EXPECT_EQ(ThrownText([&] { value = client.json("/api/x", nullptr, false); }),
                  c.expected.empty() ? "(no exception)" : c.expected);
        if (c.expected.empty()) {
            // Comparing dumps shows the returned value is the body as parsed, unchanged.
            EXPECT_EQ(value.dump(), CsParsedJson(c.reply.body).dump());
        }
    }
}

TEST(ContentServerJson, TheRequestCarriesTheTokenRefusesRedirectsAndIsLimitedTo8MiB)
{
    FakeTransport transport;
    transport.replies["http://srv:8473/api/libraries?page=2"] = {200, "{}", ""};
    const Client client("http://srv:8473", "T", transport.fetch(), Protocol::TovikServer);
    client.json("/api/libraries?page=2", nullptr, false);
    ASSERT_EQ(transport.urls.size(), 1u);
    EXPECT_EQ(transport.urls[0], "http://srv:8473/api/libraries?page=2");
    // The token reaches the transport, redirects are refused, and no sink is set for a JSON
    // request. The limit is 8 MiB, that is 8 * 1024 * 1024 = 8388608 bytes.
    EXPECT_EQ(transport.options[0].token, "T");
    EXPECT_FALSE(transport.options[0].followRedirects);
    EXPECT_FALSE(transport.options[0].sink);
    EXPECT_EQ(transport.limits[0], 8388608u);
}

TEST(ContentServerJson, AllowMissingTurnsOnlyA404IntoNull)
{
    FakeTransport transport;
    transport.replies["http://srv/gone"] = {404, "<html>not json</html>", ""};
    transport.replies["http://srv/denied"] = {403, "", ""};
    const Client client("http://srv", "", transport.fetch(), Protocol::Romm);
    // With allowMissing, a 404 yields null without parsing the HTML body. Without it, the 404
    // sentence is thrown, and a 403 throws even with it.
    EXPECT_EQ(client.json("/gone", nullptr, true).type, Json::kNullType);
    EXPECT_EQ(ThrownText([&] { client.json("/gone", nullptr, false); }),
              "This library or game is no longer available.");
    EXPECT_EQ(ThrownText([&] { client.json("/denied", nullptr, true); }),
              "This token cannot read this library or game.");
}

TEST(ContentServerJson, ACancelBeforeTheRequestSendsNothing)
{
    FakeTransport transport;
    const Client client("http://srv", "T", transport.fetch(), Protocol::Romm);
    std::atomic<bool> cancel{true};
    // A flag set beforehand throws Cancelled. before any URL reaches the transport.
    EXPECT_EQ(ThrownText([&] { client.json("/api/x", &cancel, false); }), "Cancelled.");
    EXPECT_TRUE(transport.urls.empty());
}

TEST(ContentServerJson, CheckResponseOrdersAccessStatusesBeforeTheTransportOutcome)
{
    cx::http::Response response;
    response.status = 401;
    response.error = "read failed (error 18)";
    // A 401 is reported even when the transport also failed.
    EXPECT_EQ(ThrownText([&] { cx::tks::checkResponse(false, response); }),
              "Access token required or expired. Check the server token.");
    response.status = 200;
    // With status 200, the transport's own error text is thrown.
    EXPECT_EQ(ThrownText([&] { cx::tks::checkResponse(false, response); }), "read failed (error 18)");
    response.error.clear();
    // With no error text and a false first argument, the generic unreachable sentence is thrown;
    // with true, the same response passes.
    EXPECT_EQ(ThrownText([&] { cx::tks::checkResponse(false, response); }), "Could not reach the server.");
    EXPECT_EQ(ThrownText([&] { cx::tks::checkResponse(true, response); }), "(no exception)");
}

TEST(ContentServerFields, SizesIdsAndTextsAreCheckedAtTheirBounds)
{
    // sizeOf accepts integer-valued numbers from 0 to 8589934592 (2^33), so 1.0e3 gives 1000. One
    // more than that, negatives, fractions, strings, null and booleans are refused.
    EXPECT_EQ(cx::tks::sizeOf(CsParsedJson("0")), 0u);
    EXPECT_EQ(cx::tks::sizeOf(CsParsedJson("8589934592")), 8589934592u);
    EXPECT_EQ(cx::tks::sizeOf(CsParsedJson("1.0e3")), 1000u);
    for (const char *bad : {"8589934593", "-1", "1.5", "\"12\"", "null", "true"})
        EXPECT_EQ(ThrownText([&] { cx::tks::sizeOf(CsParsedJson(bad)); }), "The server returned an invalid file size.")
            << bad;

    // rommId prints integer-valued numbers with no fraction, so 42.0 becomes '42'. It accepts 1 to
    // 9007199254740991 (2^53 - 1, the largest integer a double holds exactly) and refuses 0, 2^53,
    // fractions, negatives and strings.
    EXPECT_EQ(cx::tks::rommId(CsParsedJson("42.0")), "42");
    EXPECT_EQ(cx::tks::rommId(CsParsedJson("1")), "1");
    EXPECT_EQ(cx::tks::rommId(CsParsedJson("9007199254740991")), "9007199254740991");
    for (const char *bad : {"0", "9007199254740992", "-3", "2.5", "\"7\""})
        EXPECT_EQ(ThrownText([&] { cx::tks::rommId(CsParsedJson(bad)); }), "RomM returned an invalid identifier.")
            << bad;

    // text accepts strings of 1 to 4096 bytes; empty strings, longer strings, numbers and a
    // default-constructed Json are refused.
    EXPECT_EQ(cx::tks::text(Json::string("x")), "x");
    EXPECT_EQ(cx::tks::text(Json::string(std::string(4096, 'a'))), std::string(4096, 'a'));
    for (const Json &bad : {Json::string(""), Json::string(std::string(4097, 'a')), Json::number(3), Json()})
        EXPECT_EQ(ThrownText([&] { cx::tks::text(bad); }), "The server returned an invalid text field.");
}

TEST(ContentServerFields, ContentPathsEncodeTheIdAndLowerTouchesOnlyAsciiLetters)
{
    // The id is percent-encoded as a single segment, '/' included, so 'x/../y' cannot leave the
    // sources path.
    EXPECT_EQ(cx::tks::contentPath("files", "a b"), "/api/v1/files/a%20b/content");
    EXPECT_EQ(cx::tks::contentPath("sources", "x/../y"), "/api/v1/sources/x%2F..%2Fy/content");
    // Only ASCII letters are lowered; the UTF-8 bytes of an accented capital pass through
    // unchanged.
    EXPECT_EQ(cx::tks::lower("AbZ-\xC3\x89"), "abz-\xC3\x89");
}
