#include "integrations/neuro_ws_url.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

namespace cx {
namespace neuro {

namespace {

bool wsHostNameChar(char c)
{
    // Only ASCII letters, digits, '-', '.' and '_': a non-ASCII or percent-encoded host name is
    // refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

bool parseWsUrl(const std::string &url, WsUrl &out, std::string &error)
{
    static const char kScheme[] = "ws://";
    const size_t schemeLength = sizeof kScheme - 1;
    if (url.empty()) {
        error = "no server URL";
        return false;
    }
    if (url.size() < schemeLength || strncasecmp(url.c_str(), kScheme, schemeLength) != 0) {
        error = strncasecmp(url.c_str(), "wss://", 6) == 0 ? "wss:// is not supported: the URL must start with ws://"
                                                           : "the URL must start with ws://";
        return false;
    }
    // Bytes above 0x7F pass this test because the cast makes them larger than 0x20.
    for (const char c : url)
        if ((unsigned char)c <= 0x20 || c == 0x7F) {
            error = "the URL holds a space or a control character";
            return false;
        }
    if (url.find('#') != std::string::npos) {
        error = "a ws:// URL has no fragment";
        return false;
    }
    const size_t authorityEnd = url.find_first_of("/?", schemeLength);
    const std::string authority =
        url.substr(schemeLength, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - schemeLength);
    if (authority.find('@') != std::string::npos) {
        error = "the URL must not hold a user name or password";
        return false;
    }

    WsUrl parsed;
    std::string portText;
    bool hasPort = false;
    // "[::1]:8080" gives host "::1" and port text "8080"; text after ']' must start with ':'.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "the IPv6 address has no closing bracket";
            return false;
        }
        parsed.host = authority.substr(1, close - 1);
        parsed.ipv6 = true;
        in6_addr addr;
        if (inet_pton(AF_INET6, parsed.host.c_str(), &addr) != 1) {
            error = "\"" + parsed.host + "\" is not an IPv6 address";
            return false;
        }
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                error = "unexpected text after the IPv6 address";
                return false;
            }
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        parsed.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
        for (const char c : parsed.host)
            if (!wsHostNameChar(c)) {
                error = "\"" + parsed.host + "\" is not a host name";
                return false;
            }
    }
    if (parsed.host.empty()) {
        error = "the URL names no host";
        return false;
    }
    if (hasPort) {
        unsigned long port = 0;
        // Five digits at most keeps port below 100000, so it cannot overflow; "08080" becomes
        // 8080, "70000" fails, and an empty "h:" fails.
        bool digits = !portText.empty() && portText.size() <= 5;
        for (const char c : portText) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            port = port * 10 + (unsigned long)(c - '0');
        }
        if (!digits || port == 0 || port > 65535) {
            error = "bad port \"" + portText + "\": it must be 1 to 65535";
            return false;
        }
        parsed.port = (uint16_t)port;
    }
    if (authorityEnd != std::string::npos) {
        parsed.path = url.substr(authorityEnd);
        if (parsed.path[0] == '?')
            parsed.path.insert(0, "/");
    }
    out = parsed;
    return true;
}

std::string wsHostHeader(const WsUrl &url)
{
    const std::string host = url.ipv6 ? "[" + url.host + "]" : url.host;
    return host + ":" + std::to_string(url.port);
}

bool wsUrlIsRemote(const std::string &url)
{
    WsUrl parsed;
    std::string error;
    if (!parseWsUrl(url, parsed, error))
        return false;
    if (strcasecmp(parsed.host.c_str(), "localhost") == 0)
        return false;
    in_addr v4;
    if (!parsed.ipv6 && inet_pton(AF_INET, parsed.host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) != 127;
    in6_addr v6;
    if (parsed.ipv6 && inet_pton(AF_INET6, parsed.host.c_str(), &v6) == 1)
        return !IN6_IS_ADDR_LOOPBACK(&v6);
    // A host name other than "localhost" is not resolved, so it counts as remote even if it names
    // this machine.
    return true;
}

}  // namespace neuro
}  // namespace cx
