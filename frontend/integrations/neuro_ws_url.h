// ws:// URLs of the Neuro game-API server: parsed into the parts a
// connection needs, and told apart as on this machine or another.
#pragma once

#include <cstdint>
#include <string>

namespace cx {
namespace neuro {

struct WsUrl {
    std::string host;       // without the brackets of an IPv6 literal
    uint16_t port = 80;
    std::string path = "/"; // with its query, never empty
    bool ipv6 = false;      // the host was a bracketed IPv6 literal
};

// Parses a plain ws:// URL: "ws://" host [":" port] [path]. Refuses other
// schemes (wss:// included), user information, an empty host, a port that
// is not 1 to 65535, a fragment, and spaces or control characters anywhere;
// then `error` says why and `out` is untouched.
bool parseWsUrl(const std::string &url, WsUrl &out, std::string &error);

// The Host header's value: host and port, an IPv6 literal in brackets.
std::string wsHostHeader(const WsUrl &url);

// True when the URL parses and its host is not this machine's loopback:
// "localhost", 127.0.0.0/8 and ::1 are local. False for a URL that does not
// parse.
bool wsUrlIsRemote(const std::string &url);

}  // namespace neuro
}  // namespace cx
