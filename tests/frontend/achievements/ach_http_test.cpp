// The achievements client's HTTP: httpPerform against the loopback server
// (the request as sent, statuses, failures, the size cap, cut replies,
// redirects, certificates) and the AchHttp worker (order, delivery in pump,
// shutdown). Every case runs a server or worker thread beside the test's.
#include "achievements/ach_http.h"

#include "tests/frontend/achievements/ach_fixture.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using httptest::Reply;
using httptest::Server;

// A request with no post data, which httpPerform sends as a GET.
cx::HttpRequest AchGet(const std::string &url)
{
    cx::HttpRequest r;
    r.url = url;
    r.userAgent = "Corvane/test";
    return r;
}

// The value of a header line in a request head ("" when absent).
std::string HeaderOf(const std::string &head, const std::string &name)
{
    // The key starts with CRLF, so only a header at the start of a line matches, never the request
    // line. The match is case-sensitive.
    const std::string key = "\r\n" + name + ": ";
    const size_t at = head.find(key);
    if (at == std::string::npos)
        return "";
    // The value runs to the next CRLF. For example, "...\r\nUser-Agent: x\r\n" gives "x".
    const size_t end = head.find("\r\n", at + key.size());
    return head.substr(at + key.size(), end - at - key.size());
}

TEST(HttpPerformThreads, TheRequestIsSentAsRcheevosBuiltIt)
{
    struct Case {
        const char *name;
        std::string path;  // appended to the server's address
        std::string postData, contentType;
        std::string requestLine;
        std::string wantContentType;  // "" when none may be sent
    };
    // An empty body makes a GET whatever content type is given. A Content-Type header is sent only
    // together with a body, and only when the request sets one.
    const Case cases[] = {
        {"empty post data is a GET, whatever the content type", "/dorequest.php?r=login2&u=x", "",
         "application/x-www-form-urlencoded", "GET /dorequest.php?r=login2&u=x HTTP/1.1", ""},
        {"post data makes a POST with its content type", "/dorequest.php", "r=login2&u=a&p=b",
         "application/x-www-form-urlencoded", "POST /dorequest.php HTTP/1.1", "application/x-www-form-urlencoded"},
        {"a POST without a content type sends none", "/x", "body", "", "POST /x HTTP/1.1", ""},
        {"no path asks for /", "", "", "", "GET / HTTP/1.1", ""},
        {"a query without a path is kept", "?r=1", "", "", "GET /?r=1 HTTP/1.1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, so received() holds exactly that case's one request.
        Server server;
        server.start({httptest::reply(200, "{\"Success\":true}")});
        cx::HttpRequest r = AchGet("http://127.0.0.1:" + std::to_string(server.port()) + c.path);
        r.postData = c.postData;
        r.contentType = c.contentType;
        r.userAgent = "Corvane/3.13.1 rcheevos/11.6";
        const cx::HttpResponse reply = cx::httpPerform(r);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "{\"Success\":true}");
        EXPECT_EQ(reply.error, "");
        server.finish();
        const std::vector<httptest::Request> got = server.received();
        ASSERT_EQ(got.size(), 1u);
        const std::string &head = got[0].head;
        // The request line is the head up to its first CRLF.
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.requestLine);
        EXPECT_EQ(HeaderOf(head, "Content-Type"), c.wantContentType);
        EXPECT_EQ(HeaderOf(head, "User-Agent"), "Corvane/3.13.1 rcheevos/11.6");
        // Neither Accept nor Expect may be added, whether by libcurl's defaults or otherwise; the
        // headers come only from the request.
        EXPECT_EQ(HeaderOf(head, "Accept"), "");
        EXPECT_EQ(HeaderOf(head, "Expect"), "");
        EXPECT_EQ(got[0].body, c.postData);
        if (c.postData.empty()) {
            EXPECT_EQ(HeaderOf(head, "Content-Length"), "") << "a GET has no body";
        }
    }
}

TEST(HttpPerformThreads, AnyStatusPassesThroughWithItsBody)
{
    // A 404 or 500 is not a failure: the status and body are passed on and error stays empty.
    for (int status : {200, 404, 500}) {
        Server server;
        server.start({httptest::reply(status, "body of " + std::to_string(status))});
        const cx::HttpResponse reply = cx::httpPerform(AchGet(server.url("/")));
        EXPECT_EQ(reply.status, status);
        EXPECT_EQ(reply.body, "body of " + std::to_string(status));
        EXPECT_EQ(reply.error, "");
    }
}

TEST(HttpPerformThreads, FailuresGiveNoStatusAndSayWhy)
{
    // 16u << 20 is 16,777,216, so this body is one byte over the cap.
    const std::string big((16u << 20) + 1, 'x');
    Reply cut;
    cut.head = "HTTP/1.1 200 X\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + std::string(50, 'h');
    Reply cutHeaders;
    cutHeaders.head = "HTTP/1.1 200 X\r\nContent-Le";
    // Without a Content-Length the size is unknown in advance, so the cap has to stop the transfer
    // while it reads.
    Reply endless;  // no length: the body runs until the connection closes
    endless.head = "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n" + big;
    const struct {
        const char *name;
        Reply reply;
        std::string error;
    } cases[] = {
        {"a body over 16 MiB", httptest::reply(200, big), "response too large"},
        {"a body without a length over 16 MiB", endless, "response too large"},
        // libcurl's own words follow the phase.
        {"closed after half the announced length", cut, "read failed: transfer closed with 50 bytes remaining"},
        {"closed inside the headers", cutHeaders, "request failed: Weird server reply"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        server.start({c.reply});
        const cx::HttpResponse reply = cx::httpPerform(AchGet(server.url("/")));
        EXPECT_EQ(reply.status, 0);
        // rfind with position 0 is a starts-with check on the error's phase prefix.
        EXPECT_EQ(reply.error.rfind(c.error, 0), 0u) << reply.error;
        // Bytes that did arrive before the failure are still not reported as a body.
        EXPECT_EQ(reply.body, "") << "no part of a body counts as a reply";
    }

    // A body of exactly 16 MiB is whole.
    Server server;
    server.start({httptest::reply(200, std::string(16u << 20, 'y'))});
    const cx::HttpResponse whole = cx::httpPerform(AchGet(server.url("/")));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body.size(), 16u << 20);
}

TEST(HttpPerformThreads, NoServerOrNoHostFailsBeforeAnyReply)
{
    httptest::RefusingPort refusing;
    const struct {
        std::string url, error;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/",
         "request failed: Failed to connect to 127.0.0.1 port " + std::to_string(refusing.port())},
        {"http://", "invalid URL"},
        {"http://:8080/dorequest.php", "invalid URL"},
        {"dorequest.php", "invalid URL"},
        {"", "invalid URL"},
        {"ftp://127.0.0.1/", "request failed: Protocol \"ftp\" not supported"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const cx::HttpResponse reply = cx::httpPerform(AchGet(c.url));
        EXPECT_EQ(reply.status, 0);
        // The start is fixed; libcurl may say more after it.
        EXPECT_EQ(reply.error.rfind(c.error, 0), 0u) << reply.error;
        // The error is the phase followed by libcurl's text, with no numeric code appended.
        EXPECT_EQ(reply.error.find("(error "), std::string::npos) << reply.error;
        EXPECT_EQ(reply.body, "");
    }
}

TEST(HttpPerformThreads, AtMostFiveRedirectsAreFollowed)
{
    // With 5 hops, the sixth reply is the 200. With 6, the sixth redirect goes one past the limit
    // of five.
    for (int hops : {5, 6}) {
        SCOPED_TRACE(hops);
        Server server;
        std::vector<Reply> script;
        for (int i = 0; i < hops; i++)
            script.push_back(httptest::redirect("/hop" + std::to_string(i + 1)));
        script.push_back(httptest::reply(200, "arrived"));
        server.start(script);
        const cx::HttpResponse reply = cx::httpPerform(AchGet(server.url("/")));
        if (hops == 5) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, "arrived");
        } else {
            EXPECT_EQ(reply.status, 0);
            EXPECT_EQ(reply.error, "request failed: Maximum (5) redirects followed");
        }
    }
}

// A listener at 127.0.0.2, another host on the loopback, that records every
// byte sent to it until stopped (each wait bounded).
class AchElsewhere
{
public:
    AchElsewhere()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(0x7F000002);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0 || listen(fd_, 8) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // The thread is joined before the socket is closed, so run never polls a closed descriptor.
    ~AchElsewhere()
    {
        stop();
        if (fd_ >= 0)
            close(fd_);
    }
    void stop()
    {
        // run checks the flag at least every 20 ms, but a connection in progress can hold the join
        // for up to about a second.
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    uint16_t port() const { return port_; }
    // These are written by the listener thread; read them only after stop has joined it.
    int connections = 0;
    std::string received;

private:
    void run()
    {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            // A short poll, so the stop flag is seen promptly.
            if (poll(&p, 1, 20) <= 0)
                continue;
            const int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                continue;
            ++connections;
            // Whatever comes within a second, then a plain answer.
            for (int round = 0; round < 50; ++round) {
                pollfd c{conn, POLLIN, 0};
                char buffer[4096];
                if (poll(&c, 1, 20) <= 0)
                    continue;
                const ssize_t n = recv(conn, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                received.append(buffer, (size_t)n);
            }
            const std::string answer = httptest::answer(200, "elsewhere");
            (void)!send(conn, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(conn);
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST(HttpPerformThreads, ARedirectAwayFromTheRequestsOriginIsRefusedBeforeTheBodyTravels)
{
    AchElsewhere elsewhere;
    if (elsewhere.port() == 0)
        GTEST_SKIP() << "127.0.0.2 cannot be listened on here";
    // The same host on a different port counts as another origin.
    Server otherPort;
    otherPort.start({httptest::reply(200, "other port")});
    const std::string away = "http://127.0.0.2:" + std::to_string(elsewhere.port()) + "/dorequest.php";
    const struct {
        int status;
        std::string location;
    } cases[] = {
        {307, away},
        {308, away},
        {302, away},
        {307, "//127.0.0.2:" + std::to_string(elsewhere.port()) + "/x"},
        {307, otherPort.url("/dorequest.php")},
        {308, "https://127.0.0.1:" + std::to_string(otherPort.port()) + "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " to " + c.location);
        Server server;
        server.start({httptest::reply(c.status, "moved", "Location: " + c.location + "\r\n")});
        cx::HttpRequest r = AchGet(server.url("/dorequest.php"));
        r.postData = "r=login2&u=someone&t=SECRET-TOKEN";
        r.contentType = "application/x-www-form-urlencoded";
        const cx::HttpResponse reply = cx::httpPerform(r);
        // The redirect's own status is reported, with the refusal as the error and no body.
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.error, "the server redirected the request to another host");
        EXPECT_EQ(reply.body, "");
        server.finish();
        ASSERT_EQ(server.received().size(), 1u);
        // The body went to the first server only, as a POST to that origin.
        EXPECT_EQ(server.received()[0].body, r.postData) << "the first host had it";
    }
    // Stopped before reading, so its counters are final.
    elsewhere.stop();
    EXPECT_EQ(elsewhere.connections, 0);
    EXPECT_EQ(elsewhere.received.find("SECRET"), std::string::npos);
    EXPECT_TRUE(otherPort.received().empty());
}

TEST(HttpPerformThreads, ARedirectWithinTheOriginIsFollowedWithItsBody)
{
    for (int status : {307, 308}) {
        SCOPED_TRACE(status);
        Server server;
        // The port is known before start, so the absolute Location can be built into the script.
        // The upper-case "HTTP" scheme still counts as the same origin.
        const std::string same = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/third";
        server.start({httptest::reply(status, "moved", "Location: /second\r\n"),
                      httptest::reply(status, "moved", "Location: " + same + "\r\n"),
                      httptest::reply(200, "{\"Success\":true}")});
        cx::HttpRequest r = AchGet(server.url("/dorequest.php"));
        r.postData = "r=awardachievement&t=token";
        const cx::HttpResponse reply = cx::httpPerform(r);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "{\"Success\":true}");
        EXPECT_EQ(reply.error, "");
        server.finish();
        const std::vector<httptest::Request> got = server.received();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[1].head.substr(0, got[1].head.find("\r\n")), "POST /second HTTP/1.1");
        EXPECT_EQ(got[2].head.substr(0, got[2].head.find("\r\n")), "POST /third HTTP/1.1");
        // Both hops kept POST and the body: the first redirect is relative, the second absolute.
        EXPECT_EQ(got[2].body, r.postData) << "a 307 or 308 keeps the method and the body";
    }
}

using HttpPerformTlsThreads = TempDirTest;

// The body carries a password or a token: an untrusted certificate stops the
// request in the handshake, before anything is sent.
TEST_F(HttpPerformTlsThreads, ASelfSignedCertificateIsRefused)
{
    const std::string cert = Path("cert.pem"), key = Path("key.pem");
    // Skips when openssl cannot make a certificate here.
    if (!httptest::makeSelfSignedCertificate(cert, key))
        GTEST_SKIP() << "openssl could not make a test certificate";
    Server server;
    // The server takes one TLS handshake and records whether it succeeded.
    ASSERT_TRUE(server.startTlsHandshakes(cert, key, 1));
    cx::HttpRequest r = AchGet("https://127.0.0.1:" + std::to_string(server.port()) + "/dorequest.php");
    r.postData = "r=login2&u=someone&p=secret";
    const cx::HttpResponse reply = cx::httpPerform(r);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.error.rfind("request failed: SSL certificate problem", 0), 0u) << reply.error;
    server.finish();
    // The handshake failed, so no request head or body reached the server.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"handshake failed"});
}

TEST(AchHttpThreads, RequestsArePerformedAndDeliveredInOrderInOnePump)
{
    Server server;
    server.start({httptest::reply(200, "first"), httptest::reply(404, "second")});
    // AchHttp performs requests on its worker thread and runs their completions only inside pump,
    // on the thread that calls it.
    cx::AchHttp http;
    std::vector<std::string> delivered;
    const std::thread::id ui = std::this_thread::get_id();
    bool onUiThread = true;
    for (const char *path : {"/1", "/2"})
        http.request(AchGet(server.url(path)), [&](cx::HttpResponse r) {
            onUiThread &= std::this_thread::get_id() == ui;
            delivered.push_back(std::to_string(r.status) + " " + r.body);
        });
    // Waits until both replies have been received and are held, so that a single pump delivers
    // both.
    ASSERT_TRUE(AchWaitFor([&] { return http.waiting() == 2; }));
    EXPECT_TRUE(delivered.empty()) << "nothing is delivered before the pump";
    http.pump();
    EXPECT_EQ(delivered, (std::vector<std::string>{"200 first", "404 second"}));
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(http.waiting(), 0u);
    server.finish();
    const std::vector<std::string> heads = server.requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].substr(0, 6), "GET /1");
    EXPECT_EQ(heads[1].substr(0, 6), "GET /2");
    // A second pump finds nothing left to deliver.
    http.pump();
    EXPECT_EQ(delivered.size(), 2u) << "each completion runs once";
}

TEST(AchHttpThreads, CompletionsRunOutsideTheLock)
{
    Server server;
    server.start({httptest::reply(200, "a"), httptest::reply(200, "b")});
    cx::AchHttp http;
    std::vector<std::string> delivered;
    // A completion that queues the next request takes the worker's lock: the
    // pump must not hold it then. The new request's reply waits for a later
    // pump, since the pump took the whole queue before running completions.
    http.request(AchGet(server.url("/a")), [&](cx::HttpResponse r) {
        delivered.push_back(r.body);
        // Inside the completion the queue is already empty, because pump took all of it before
        // running anything.
        EXPECT_EQ(http.waiting(), 0u);
        http.request(AchGet(server.url("/b")), [&](cx::HttpResponse r2) { delivered.push_back(r2.body); });
    });
    ASSERT_TRUE(AchWaitFor([&] { return http.waiting() == 1; }));
    http.pump();
    EXPECT_EQ(delivered, std::vector<std::string>{"a"});
    // The reply to "/b" is held only now, and the second pump delivers it.
    ASSERT_TRUE(AchWaitFor([&] { return http.waiting() == 1; }));
    http.pump();
    EXPECT_EQ(delivered, (std::vector<std::string>{"a", "b"}));
}

TEST(AchHttpThreads, ShutdownDropsEverythingNotYetDelivered)
{
    Server server;
    Reply held;
    held.gated = true;  // the head is sent at once, its tail after openGate
    held.head = "HTTP/1.1 200 X\r\nContent-Length: 4\r\nConnection: close\r\n\r\n";
    held.tail = "held";
    // The scripted replies answer the three requests in order: one finished, one held at its gate,
    // one queued.
    server.start({httptest::reply(200, "finished"), held, httptest::reply(200, "queued")});
    cx::AchHttp http;
    int completions = 0;
    http.request(AchGet(server.url("/finished")), [&](cx::HttpResponse) { completions++; });
    // The first reply is done but waits undelivered for a pump that never comes before shutdown.
    ASSERT_TRUE(AchWaitFor([&] { return http.waiting() == 1; }));
    http.request(AchGet(server.url("/held")), [&](cx::HttpResponse) { completions++; });
    http.request(AchGet(server.url("/queued")), [&](cx::HttpResponse) { completions++; });
    ASSERT_TRUE(AchWaitFor([&] { return server.requests().size() == 2; })) << "the second request is in flight";

    // shutdown waits for the request in flight, which ends once the gate
    // opens; the gate opens only once shutdown has begun.
    bounded::Thread stopper("the shutdown", [&] { http.shutdown(); });
    // workerStarted turns false as soon as shutdown begins, while the worker is still blocked on
    // the held reply.
    EXPECT_TRUE(AchWaitFor([&] { return !http.workerStarted(); }));
    // Lets the in-flight request end so that shutdown's wait can finish.
    server.openGate();
    stopper.join();
    EXPECT_FALSE(http.workerStarted());
    EXPECT_EQ(http.waiting(), 0u);
    http.pump();
    EXPECT_EQ(completions, 0) << "a finished, an in-flight and a queued request: none delivered";
    EXPECT_EQ(server.requests().size(), 2u) << "the queued request was never sent";

    // After shutdown, a request is neither sent nor delivered.
    http.request(AchGet(server.url("/late")), [&](cx::HttpResponse) { completions++; });
    EXPECT_FALSE(http.workerStarted()) << "a request after shutdown starts nothing";
    http.pump();
    EXPECT_EQ(completions, 0);
    http.shutdown();  // again: nothing to do
}

TEST(AchHttpThreads, AStalledServerNeverHoldsThePump)
{
    Server server;
    Reply stalled;
    stalled.gated = true;
    stalled.head = "HTTP/1.1 200 X\r\nContent-Length: 2\r\nConnection: close\r\n\r\n";
    stalled.tail = "ok";
    server.start({stalled});
    cx::AchHttp http;
    std::string body;
    http.request(AchGet(server.url("/")), [&](cx::HttpResponse r) { body = r.body; });
    ASSERT_TRUE(AchWaitFor([&] { return server.requests().size() == 1; }));
    // The reply's tail is held back, yet each pump returns at once with nothing to deliver.
    for (int i = 0; i < 10; i++)
        http.pump();  // returns at once while the reply is held
    EXPECT_EQ(body, "");
    server.openGate();
    // Once the gate opens the reply completes, and the next pump delivers it.
    ASSERT_TRUE(AchWaitFor([&] { return http.waiting() == 1; }));
    http.pump();
    EXPECT_EQ(body, "ok");
}

}  // namespace
