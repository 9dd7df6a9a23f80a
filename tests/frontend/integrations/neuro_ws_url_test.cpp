// ws:// URLs of the Neuro server: what parses and into which parts, what is
// refused and why, which hosts count as this machine, and a client started
// with a URL it cannot use.
#include "integrations/neuro_ws_client.h"
#include "integrations/neuro_ws_url.h"

#include <gtest/gtest.h>

#include <string>

using cx::neuro::WsUrl;

// Feeds tables of URLs to parseWsUrl and checks each parsed field, the error text and the Host
// header from wsHostHeader. It also checks wsUrlIsRemote's verdict, and that a WsClient stays idle
// when started with URLs the parser refuses. SCOPED_TRACE tags every row, so a failure names its
// URL. The accepted rows fix the defaults: no port gives 80 and no path gives "/". A query with no
// path gets "/" in front, the scheme matches in any case, and the host keeps its case.
TEST(NeuroWsUrl, AcceptedUrlsGiveTheirHostPortAndPath)
{
    struct Case {
        const char *url;
        const char *host;
        uint16_t port;
        const char *path;
        bool ipv6;
        const char *hostHeader;
    };
    const Case cases[] = {
        {"ws://localhost:8000", "localhost", 8000, "/", false, "localhost:8000"},
        {"ws://127.0.0.1", "127.0.0.1", 80, "/", false, "127.0.0.1:80"},
        {"ws://[::1]:9000/path", "::1", 9000, "/path", true, "[::1]:9000"},
        {"WS://Example.org:65535/a/b?x=1", "Example.org", 65535, "/a/b?x=1", false, "Example.org:65535"},
        {"ws://host?q", "host", 80, "/?q", false, "host:80"},
        {"ws://[::1]", "::1", 80, "/", true, "[::1]:80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        WsUrl url;
        // A marker value: a successful parse must leave the error string exactly as it was.
        std::string error = "untouched";
        ASSERT_TRUE(cx::neuro::parseWsUrl(c.url, url, error));
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.path, c.path);
        // An IPv6 host is stored without brackets; wsHostHeader puts them back and appends the
        // port even when it is the default 80.
        EXPECT_EQ(url.ipv6, c.ipv6);
        EXPECT_EQ(cx::neuro::wsHostHeader(url), c.hostHeader);
    }
}

TEST(NeuroWsUrl, RefusedUrlsSayWhyAndLeaveTheOutputAlone)
{
    struct Case {
        const char *url;
        const char *error;
    };
    // Ports must be plain decimal from 1 to 65535 with no sign or leading zeros, so "000080" is
    // refused although it reads as 80. An empty port after the colon is refused instead of falling
    // back to 80.
    const Case cases[] = {
        {"", "no server URL"},
        {"wss://localhost:8000", "wss:// is not supported: the URL must start with ws://"},
        {"http://localhost:8000", "the URL must start with ws://"},
        {"localhost:8000", "the URL must start with ws://"},
        {"ws://localhost:", "bad port \"\": it must be 1 to 65535"},
        {"ws://localhost:0", "bad port \"0\": it must be 1 to 65535"},
        {"ws://localhost:65536", "bad port \"65536\": it must be 1 to 65535"},
        {"ws://localhost:80a", "bad port \"80a\": it must be 1 to 65535"},
        {"ws://localhost:-1", "bad port \"-1\": it must be 1 to 65535"},
        {"ws://localhost:000080", "bad port \"000080\": it must be 1 to 65535"},
        {"ws://user:pw@host", "the URL must not hold a user name or password"},
        {"ws://@host:8000", "the URL must not hold a user name or password"},
        {"ws://", "the URL names no host"},
        {"ws://:8000", "the URL names no host"},
        {"ws:///path", "the URL names no host"},
        {"ws://[::1", "the IPv6 address has no closing bracket"},
        {"ws://[nonsense]:80", "\"nonsense\" is not an IPv6 address"},
        {"ws://[::1]x", "unexpected text after the IPv6 address"},
        {"ws://ho%st", "\"ho%st\" is not a host name"},
        {"ws://host/a b", "the URL holds a space or a control character"},
        {"ws://host/\r\nX-Injected: 1", "the URL holds a space or a control character"},
        {"ws://host/#frag", "a ws:// URL has no fragment"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        WsUrl url;
        // Preset values expose stray writes: after a refusal the host must still be "kept" and the
        // port still WsUrl's default of 80.
        url.host = "kept";
        std::string error;
        EXPECT_FALSE(cx::neuro::parseWsUrl(c.url, url, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(url.host, "kept");
        EXPECT_EQ(url.port, 80);
    }
}

TEST(NeuroWsUrl, LoopbackHostsAreLocalAndUnparsableUrlsAreNotRemote)
{
    struct Case {
        const char *url;
        bool remote;
    };
    const Case cases[] = {
        {"ws://localhost:8000", false},
        {"ws://LocalHost", false},
        {"ws://127.0.0.1:8000", false},
        {"ws://127.255.3.4", false},
        {"ws://[::1]:9000/path", false},
        {"ws://128.0.0.1", true},
        {"ws://10.0.0.5:8000", true},
        {"ws://[::2]", true},
        {"ws://example.org", true},
        {"ws://localhost.example.org", true},
        {"wss://example.org", false},
        {"ws://user@example.org", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(cx::neuro::wsUrlIsRemote(c.url), c.remote);
    }
}

TEST(NeuroWsUrl, AClientStartedWithABadUrlStaysStoppedWithTheParseError)
{
    // For each refused URL the client must make no attempt: it stays kStopped and reports the same
    // text parseWsUrl gave. It keeps the URL as passed, yields no event, and a send neither fails
    // loudly nor produces an event.
    for (const char *bad : {"wss://localhost:8000", "ws://localhost:0", "ws://user:pw@host", ""}) {
        SCOPED_TRACE(bad);
        cx::neuro::WsClient client;
        WsUrl url;
        std::string error;
        ASSERT_FALSE(cx::neuro::parseWsUrl(bad, url, error));
        client.start(bad);
        EXPECT_EQ(client.state.load(), cx::neuro::WsClient::kStopped);
        EXPECT_EQ(client.lastError(), error);
        EXPECT_EQ(client.url(), bad);
        cx::neuro::WsClient::Event event;
        EXPECT_FALSE(client.poll(event));
        client.send("ignored");
        EXPECT_FALSE(client.poll(event));
    }
}
