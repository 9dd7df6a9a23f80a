// The HTTP client: the checks made before any connection, and requests to a
// scripted server on the loopback (status, headers, redirects, the size
// limit, cancelling, the sink and failures in either phase). Tests that run
// the server thread are in HttpThreads.
#include "host/http.h"

#include "host/curl_easy.h"

#include "tests/frontend/host/http_test_server.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using cx::http::Options;
using cx::http::Response;
using httptest::Reply;
using httptest::Server;

namespace {

// One MiB, far above every body these tests pass it with, so this limit never ends a transfer on
// its own; only ABodyMayBeExactlyAsLongAsTheMaximum and the sink test pass a tight limit of their
// own.
const uint64_t kMax = 1 << 20;

// A response full of leftovers from an earlier call.
Response used()
{
    // Every field holds a non-default value, so a test can see which fields a call clears and
    // which it leaves.
    Response r;
    r.status = 418;
    r.body = {'o', 'l', 'd'};
    r.error = "old error";
    r.bytesReceived = 99;
    return r;
}

// The checks made before any connection must clear status, body and byte count, and put only their
// own message in error.
void expectResetApartFromError(const Response &r, const std::string &error)
{
    EXPECT_EQ(r.error, error);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.bytesReceived, 0u);
}

// A failure told in libcurl's words: the phase, then its text, which holds
// `says`; never a bare error number.
void expectFailureSaying(const Response &r, const std::string &phase, const std::string &says)
{
    // rfind from position 0 returns 0 only when the text starts with the phase and ": ", so this
    // is a prefix test.
    EXPECT_EQ(r.error.rfind(phase + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(says), std::string::npos) << r.error;
    // A message written as a bare code, such as one holding "(error 6)", fails here even when the
    // phase prefix and the words match.
    EXPECT_EQ(r.error.find("(error "), std::string::npos) << r.error;
}

// Failures in the request phase (connecting, TLS, the status line and headers) come before any
// byte is stored, so the reset must hold as well.
void expectResetWithFailure(const Response &r, const std::string &says)
{
    expectFailureSaying(r, "request failed", says);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.bytesReceived, 0u);
}

// Turns body bytes into a string, so a mismatch prints readable text.
std::string text(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Bytes that differ from chunk to chunk, so a reordered or repeated chunk
// shows.
std::string pattern(size_t n)
{
    // Without the i / 997 term the bytes would repeat every 26; with it, byte 997 is 'm' instead
    // of the 'l' that the i * 7 term alone gives, so the sequence shifts by one letter every 997
    // bytes.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = (char)('a' + (i * 7 + i / 997) % 26);
    return s;
}

TEST(HttpChecks, TheBackendIsLibcurl)
{
    // The build must link a working backend, and it must report its name as exactly "libcurl".
    EXPECT_TRUE(cx::http::available());
    EXPECT_STREQ(cx::http::backendName(), "libcurl");
}

TEST(HttpChecks, ATokenOutsidePrintableAsciiIsRefusedBeforeTheUrlIsLookedAt)
{
    // A space, a tab, an embedded NUL (hence the explicit length 3), a control byte, DEL, a
    // two-byte UTF-8 letter and a CR LF that would add a header.
    const std::vector<std::string> tokens = {"a b", "a\tb", std::string("a\0b", 3), "\x01", "x\x7F",
                                             "\xC3\xA9", "tok\r\nX-Evil: 1"};
    // A scheme that is not allowed, an empty URL and a port that would refuse: each of them must
    // still yield the token error, so the token is checked first.
    const std::vector<std::string> urls = {"ftp://x", "", "http://127.0.0.1:1/"};
    for (const std::string &token : tokens) {
        for (const std::string &url : urls) {
            SCOPED_TRACE(token + " | " + url);
            Response r = used();
            Options o;
            o.token = token;
            // Passing no cancel flag, as nullptr, is allowed.
            EXPECT_FALSE(cx::http::get(url, r, kMax, nullptr, o));
            expectResetApartFromError(r, "invalid access token");
        }
    }
}

TEST(HttpChecks, OnlyLowerCaseHttpAndHttpsUrlsAreTried)
{
    Options o;
    o.token = "!~printable";  // the whole allowed range's ends pass the token check
    // Upper or mixed case schemes, a single slash, a leading space and other schemes are all
    // turned down by the scheme check, not by the URL parser.
    for (const std::string url : {"HTTP://x", "Https://x", "ftp://x", "http:/", "https:/", "", " http://x", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        Response r = used();
        EXPECT_FALSE(cx::http::get(url, r, kMax, nullptr, o));
        expectResetApartFromError(r, "unsupported URL scheme");
    }
}

TEST(HttpChecks, UrlsTheParserRejectsAreBadUrls)
{
    // An empty host, a port above 65535, an unclosed IPv6 bracket, a space in the host, and a NUL
    // at byte 17 that the explicit length 19 keeps.
    for (const std::string &url : std::vector<std::string>{"http://", "https://", "http://127.0.0.1:99999/", "http://[::1/", "http://a b/",
                                  std::string("http://127.0.0.1/\0x", 19)}) {
        SCOPED_TRACE(url);
        Response r = used();
        // Called without Options, so a failure here comes from the URL alone.
        EXPECT_FALSE(cx::http::get(url, r, kMax));
        expectResetApartFromError(r, "bad URL");
    }
}

// The words of a failure: libcurl's detail when it wrote one, else its text
// for the code, never a number alone.
TEST(HttpChecks, FailuresAreToldInLibcurlsWords)
{
    // Each case gives a libcurl code, the detail text libcurl may have written (or none) and the
    // words expected back.
    const struct {
        CURLcode rc;
        const char *buffer;
        std::string text;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: nosuch.invalid", "Could not resolve host: nosuch.invalid"},
        {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: x\n", "Could not resolve host: x"},
        {CURLE_COULDNT_RESOLVE_HOST, "", curl_easy_strerror(CURLE_COULDNT_RESOLVE_HOST)},
        {CURLE_COULDNT_RESOLVE_HOST, nullptr, curl_easy_strerror(CURLE_COULDNT_RESOLVE_HOST)},
        {CURLE_OPERATION_TIMEDOUT, nullptr, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)},
        {CURLE_WEIRD_SERVER_REPLY, " \r\n", curl_easy_strerror(CURLE_WEIRD_SERVER_REPLY)},
    };
    // A trailing newline is trimmed from the detail; an empty, null or whitespace-only detail
    // falls back to curl_easy_strerror for the code.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cx::http::curlFailureText(c.rc, c.buffer), c.text);
    }
    // Pins the fallback to libcurl's own words for this code, not only to whatever
    // curl_easy_strerror returns.
    EXPECT_EQ(cx::http::curlFailureText(CURLE_COULDNT_RESOLVE_HOST, nullptr), "Couldn't resolve host name");
}

TEST(HttpChecks, ARefusedConnectionIsARequestFailureWithTheResponseReset)
{
    // A zero port means no refusing port could be set up, and the test stops there.
    httptest::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    Response r = used();
    // The message must name both the address and the port that refused.
    EXPECT_FALSE(cx::http::get("http://127.0.0.1:" + std::to_string(refusing.port()) + "/", r, kMax));
    expectResetWithFailure(r, "Failed to connect to 127.0.0.1 port " + std::to_string(refusing.port()));
}

TEST(HttpThreads, SendsTheUserAgentAndTheBearerTokenAndNoAcceptHeader)
{
    Server server;
    ASSERT_NE(server.port(), 0);
    // Two scripted replies, answered in order, one per request.
    server.start({httptest::reply(200, "hello"), httptest::reply(200, "again")});

    Response r = used();
    Options o;
    // Dots, letters, digits, '-', '_' and '~' must reach the header unchanged.
    o.token = "abc.DEF-123_~";
    ASSERT_TRUE(cx::http::get(server.url("/path/file.json?q=1&r=2"), r, kMax, nullptr, o)) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(text(r.body), "hello");
    EXPECT_EQ(r.bytesReceived, 5u);
    EXPECT_EQ(r.error, "");

    // The same Response is reused, and this call passes no Options, so it sends no token.
    ASSERT_TRUE(cx::http::get(server.url("/plain"), r, kMax)) << r.error;
    EXPECT_EQ(text(r.body), "again");

    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /path/file.json?q=1&r=2 HTTP/1.1\r\n", 0), 0u) << requests[0];
    // The version macro is joined to the literal at compile time.
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Corvane/" CORVANE_VERSION "\r\n"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("\r\nAuthorization: Bearer abc.DEF-123_~\r\n"), std::string::npos) << requests[0];
    EXPECT_EQ(requests[0].find("Accept"), std::string::npos) << requests[0];
    // No Authorization header in the second request shows the first call's token does not carry
    // over to a later call.
    EXPECT_EQ(requests[1].find("Authorization"), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find("\r\nUser-Agent: Corvane/3.13.1\r\n"), std::string::npos) << requests[1];
}

TEST(HttpThreads, SpacesAndNonAsciiBytesInTheUrlArePercentEncoded)
{
    Server server;
    server.start({httptest::reply(200, "")});
    Response r;
    ASSERT_TRUE(cx::http::get(server.url("/box art/\xC3\xA9.png"), r, kMax)) << r.error;
    ASSERT_EQ(server.requests().size(), 1u);
    // The space becomes %20 and each UTF-8 byte a lower-case %xx; the path is otherwise kept.
    EXPECT_EQ(server.requests()[0].rfind("GET /box%20art/%c3%a9.png HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
}

TEST(HttpThreads, AnErrorStatusIsATrueResultWithItsBody)
{
    Server server;
    server.start({httptest::reply(404, "not here"), httptest::reply(500, "")});
    Response r;
    // A 404 still returns true: get is false only when the transfer fails, not for an error
    // status.
    ASSERT_TRUE(cx::http::get(server.url("/missing"), r, kMax));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(text(r.body), "not here");
    EXPECT_EQ(r.error, "");
    // The same response again: the old body does not linger.
    ASSERT_TRUE(cx::http::get(server.url("/broken"), r, kMax));
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.bytesReceived, 0u);
}

// One row of the redirect table below, run against its own server.
struct RedirectCase {
    const char *name;
    std::string token;
    bool follow;
    int redirects;           // 302s before the final 200
    bool ok;
    int status;
    std::string body;
    std::string error;
    // How many requests the server must have seen: the first plus one for each followed hop.
    size_t requests;
};

TEST(HttpThreads, RedirectsAreFollowedOnlyWithoutATokenAndAtMostFiveTimes)
{
    // With a token, a 302 comes back as the result even when following is asked for. Five hops are
    // allowed; the sixth fails in the request phase with status and body reset.
    const std::vector<RedirectCase> cases = {
        {"token refuses", "tok", true, 1, true, 302, "moved 0", "", 1},
        {"token refuses even when not following", "tok", false, 1, true, 302, "moved 0", "", 1},
        {"followed", "", true, 1, true, 200, "final", "", 2},
        {"not followed", "", false, 1, true, 302, "moved 0", "", 1},
        {"five followed", "", true, 5, true, 200, "final", "", 6},
        {"six are too many", "", true, 6, false, 0, "", "request failed: Maximum (5) redirects followed", 6},
    };
    for (const RedirectCase &c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        std::vector<Reply> script;
        // Even hops send a relative Location and odd ones an absolute URL, so both forms are
        // followed. Hop i points at /hop(i+1), and its body is "moved i".
        for (int i = 0; i < c.redirects; i++)
            script.push_back(httptest::redirect(i % 2 ? server.url("/hop" + std::to_string(i + 1))
                                                      : "/hop" + std::to_string(i + 1),
                                                "moved " + std::to_string(i)));
        script.push_back(httptest::reply(200, "final"));
        server.start(script);

        Response r = used();
        Options o;
        o.token = c.token;
        o.followRedirects = c.follow;
        // Both fields are set on every row, so each row runs independently of Options' defaults.
        EXPECT_EQ(cx::http::get(server.url("/start"), r, kMax, nullptr, o), c.ok);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(text(r.body), c.body);
        // bytesReceived matches the body that is kept: the last reply's on success, 0 on failure.
        EXPECT_EQ(r.bytesReceived, c.body.size());
        EXPECT_EQ(r.error, c.error);
        const std::vector<std::string> requests = server.requests();
        // ASSERT inside the loop ends the whole test at the first row that fails.
        ASSERT_EQ(requests.size(), c.requests);
        // Request 0 asks for /start, and each later request i must ask for /hop i, which shows the
        // hops were taken in order.
        for (size_t i = 1; i < requests.size(); i++)
            EXPECT_EQ(requests[i].rfind("GET /hop" + std::to_string(i) + " HTTP/1.1\r\n", 0), 0u) << requests[i];
    }
}

TEST(HttpThreads, ABodyMayBeExactlyAsLongAsTheMaximum)
{
    const std::string body = pattern(100000);
    // A limit equal to the body passes; one byte less, or 0, must fail.
    for (uint64_t max : {(uint64_t)body.size(), (uint64_t)body.size() - 1, (uint64_t)0}) {
        SCOPED_TRACE(max);
        Server server;
        server.start({httptest::reply(200, body)});
        Response r;
        const bool ok = cx::http::get(server.url("/big"), r, max);
        EXPECT_EQ(r.status, 200);
        if (max == body.size()) {
            EXPECT_TRUE(ok) << r.error;
            EXPECT_EQ(text(r.body), body);
            EXPECT_EQ(r.bytesReceived, body.size());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(r.error, "response too large");
            EXPECT_TRUE(r.body.empty());
            // Counting stops at or before the limit, and the partial body is dropped; status is
            // still 200 because the head arrived first.
            EXPECT_LE(r.bytesReceived, max);
        }
    }
}

TEST(HttpThreads, ACancelFlagAlreadySetStopsBeforeAnyBodyByteWithTheStatusSet)
{
    Server server;
    server.start({httptest::reply(200, "never read")});
    // Set before the call, yet status 200 is expected: the status line and head are taken before
    // the flag stops the body.
    std::atomic<bool> cancel{true};
    int sinkCalls = 0;
    Options o;
    o.sink = [&](const uint8_t *, size_t) {
        sinkCalls++;
        return true;
    };
    Response r = used();
    EXPECT_FALSE(cx::http::get(server.url("/"), r, kMax, &cancel, o));
    EXPECT_EQ(r.error, "cancelled");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.bytesReceived, 0u);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(sinkCalls, 0);
}

TEST(HttpThreads, ACancelBetweenChunksStopsBeforeTheNextOne)
{
    Server server;
    Reply gated = httptest::reply(200, "");
    // The head promises 8 bytes; the second half waits for the gate, so the
    // two halves arrive as two chunks.
    gated.head = "HTTP/1.1 200 X\r\nContent-Length: 8\r\nConnection: close\r\n\r\nfirst";
    gated.tail = "end";
    gated.gated = true;
    server.start({gated});

    std::atomic<bool> cancel{false};
    std::string received;
    Options o;
    o.sink = [&](const uint8_t *data, size_t size) {
        received.append(reinterpret_cast<const char *>(data), size);
        // The flag is set before the gate opens, so it is already visible when the tail "end" can
        // arrive as a second chunk.
        cancel = true;
        server.openGate();
        return true;
    };
    Response r;
    EXPECT_FALSE(cx::http::get(server.url("/"), r, kMax, &cancel, o));
    EXPECT_EQ(r.error, "cancelled");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(received, "first");
    // Only the 5 bytes of "first" are counted; the 3 bytes of "end" never reach the sink or the
    // count.
    EXPECT_EQ(r.bytesReceived, 5u);
}

// A server that accepts and never answers: only the progress callback sees
// the cancel, and the call ends long before the server gives up.
TEST(HttpThreads, ACancelWhileTheServerSendsNothingEndsTheCall)
{
    Server server;
    Reply silent;
    silent.gated = true;  // no head, and the gate never opens
    server.start({silent});
    std::atomic<bool> cancel{false};
    // Polls every 10 ms, for up to 1000 rounds (10 s), until the server has recorded the request,
    // then cancels whether or not one came.
    bounded::Thread canceller("the cancel", [&] {
        for (int i = 0; i < 1000 && server.requests().empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    Response r = used();
    EXPECT_FALSE(cx::http::get(server.url("/"), r, kMax, &cancel));
    canceller.join();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(r.error, "cancelled");
    // No head was ever sent, so the status stays 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
}

TEST(HttpThreads, ASinkGetsEveryChunkInOrderAndTheBodyStaysEmpty)
{
    const std::string body = pattern(300000);
    Server server;
    server.start({httptest::reply(200, body)});
    std::string received;
    size_t chunks = 0, largest = 0;
    Options o;
    o.sink = [&](const uint8_t *data, size_t size) {
        received.append(reinterpret_cast<const char *>(data), size);
        chunks++;
        largest = std::max(largest, size);
        return true;
    };
    Response r;
    // The limit is exactly the body size, so the sink path also counts against the maximum.
    ASSERT_TRUE(cx::http::get(server.url("/"), r, body.size(), nullptr, o)) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.bytesReceived, body.size());
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two 300000-byte strings.
    EXPECT_TRUE(received == body);
    // 300000 / 65536 is about 4.6, so at least 5 chunks.
    EXPECT_GE(chunks, 5u);  // 300000 bytes in chunks of at most 64 KiB
    EXPECT_LE(largest, 65536u);
}

TEST(HttpThreads, ASinkThatRefusesTheSecondChunkStopsTheDownload)
{
    Server server;
    server.start({httptest::reply(200, pattern(200000))});
    std::vector<size_t> sizes;
    Options o;
    o.sink = [&](const uint8_t *, size_t size) {
        sizes.push_back(size);
        // Accepts the first chunk (size 1 < 2) and refuses the second; any later call would be
        // refused too, but exactly two calls are asserted.
        return sizes.size() < 2;
    };
    Response r;
    EXPECT_FALSE(cx::http::get(server.url("/"), r, kMax, nullptr, o));
    EXPECT_EQ(r.error, "could not write download");
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(sizes.size(), 2u);
    // The refused chunk is not counted: bytesReceived is only what the sink took.
    EXPECT_EQ(r.bytesReceived, sizes[0]);
    EXPECT_TRUE(r.body.empty());
}

TEST(HttpThreads, AConnectionLostInTheBodyIsAReadFailure)
{
    Server server;
    Reply shortBody;
    // Promises 100 bytes, sends 10, then closes.
    shortBody.head = "HTTP/1.1 200 X\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789";
    server.start({shortBody});
    Response r;
    EXPECT_FALSE(cx::http::get(server.url("/"), r, kMax));
    // A loss after the head is in the "read failed" phase, unlike the request-phase failures;
    // libcurl counts the 90 = 100 - 10 bytes still owed.
    expectFailureSaying(r, "read failed", "transfer closed with 90 bytes remaining to read");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.bytesReceived, 10u);
    EXPECT_TRUE(r.body.empty());
}

TEST(HttpThreads, NoAnswerOrNoStatusLineIsARequestFailure)
{
    // Each head is sent as it stands, and the server then closes the connection.
    const struct {
        const char *name;
        std::string head;
        std::string error;
    } cases[] = {
        {"closed without a byte", "", "Empty reply from server"},
        {"no status line", "hello there\r\n\r\n", "HTTP/0.9"},
        // libcurl itself would take these as complete answers without a body.
        {"cut inside the headers", "HTTP/1.1 200 X\r\nContent-Le", "Weird server reply"},
        {"cut before the blank line", "HTTP/1.1 200 X\r\nContent-Length: 0\r\n", "Weird server reply"},
        {"only a status line", "HTTP/1.1 200 X\r\n", "Weird server reply"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        // A reply with only a head and no tail; "" means the server sends nothing at all.
        Reply rep;
        rep.head = c.head;
        server.start({rep});
        Response r = used();
        EXPECT_FALSE(cx::http::get(server.url("/"), r, kMax));
        expectResetWithFailure(r, c.error);
    }
}

using HttpsThreads = TempDirFixture<>;

// Peer verification is on: a certificate no trusted authority signed is
// refused during the handshake, before any request is sent.
TEST_F(HttpsThreads, ASelfSignedCertificateIsRefused)
{
    // Both files live in the fixture's temporary directory.
    const std::string cert = Path("cert.pem"), key = Path("key.pem");
    if (!httptest::makeSelfSignedCertificate(cert, key))
        GTEST_SKIP() << "openssl could not make a test certificate";
    Server server;
    // Runs one TLS handshake with the self-signed certificate.
    ASSERT_TRUE(server.startTlsHandshakes(cert, key, 1));
    Response r = used();
    EXPECT_FALSE(cx::http::get("https://127.0.0.1:" + std::to_string(server.port()) + "/", r, kMax));
    expectResetWithFailure(r, "certificate");
    server.finish();  // the server's side of the handshake may end after the client's
    // The server saw a failed handshake and no HTTP request.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"handshake failed"});
}

TEST(HttpThreads, HttpsToAPlainHttpServerFailsTheHandshake)
{
    Server server;
    server.start({httptest::reply(200, "plain")});
    Response r = used();
    // The TLS handshake against a plain HTTP reply must fail, with "SSL" somewhere in libcurl's
    // message.
    EXPECT_FALSE(cx::http::get("https://127.0.0.1:" + std::to_string(server.port()) + "/", r, kMax));
    expectResetWithFailure(r, "SSL");
}

TEST(HttpThreads, CallsFromSeveralThreadsRunIndependently)
{
    const int kThreads = 4;
    std::vector<std::unique_ptr<Server>> servers;
    for (int i = 0; i < kThreads; i++) {
        servers.push_back(std::make_unique<Server>());
        // Body lengths 70000 to 70003 differ per server, so a body delivered to the wrong thread
        // fails the check.
        servers.back()->start({httptest::reply(200, pattern(70000 + i)), httptest::reply(404, std::to_string(i))});
    }
    std::vector<Response> first(kThreads), second(kThreads);
    std::vector<char> ok(kThreads * 2, 0);  // one byte each: no shared bits between threads
    std::vector<bounded::Thread> threads;
    for (int i = 0; i < kThreads; i++)
        threads.emplace_back("a thread's two requests", [&, i] {
            ok[i * 2] = cx::http::get(servers[i]->url("/a"), first[i], kMax);
            ok[i * 2 + 1] = cx::http::get(servers[i]->url("/b"), second[i], kMax);
        });
    // All threads are joined before any result is read.
    for (bounded::Thread &t : threads)
        t.join();
    for (int i = 0; i < kThreads; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ok[i * 2]);
        EXPECT_TRUE(ok[i * 2 + 1]);
        // EXPECT_TRUE keeps the large bodies out of the failure output.
        EXPECT_TRUE(text(first[i].body) == pattern(70000 + i));
        EXPECT_EQ(second[i].status, 404);
        EXPECT_EQ(text(second[i].body), std::to_string(i));
    }
}

}  // namespace
