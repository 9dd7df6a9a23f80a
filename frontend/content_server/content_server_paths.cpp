// The texts that decide where the content-server client connects and what it
// may create: the server origin a user types and the relative paths a server
// names. Pure functions over bytes, with no other dependency.
#include "content_server/content_server_helpers.h"

#include "host/text_util.h"

#include <stdexcept>
#include <string_view>

namespace cx::tks {

namespace {

const size_t kMaxOriginRest = 480;
const size_t kMaxRelativePath = 1024;

[[noreturn]] void refuse(const char *text)
{
    throw std::runtime_error(text);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reserved device names of some file systems: the part before the first ".",
// whatever the case, is con, prn, aux, nul, or com1-9 / lpt1-9.
bool reservedName(const std::string &component)
{
    // Example: COM1.txt gives the stem com1, which is reserved, while com10 has five characters
    // and passes. With no dot, find returns npos and the whole component is the stem.
    const std::string stem = lower(component.substr(0, component.find('.')));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

bool safeComponent(const std::string &c)
{
    // Also refuses a trailing dot or space such as "a." or "a ". Bytes from 0x80 up pass, so UTF-8
    // names are allowed.
    if (c.empty() || c == "." || c == ".." || c.back() == '.' || c.back() == ' ')
        return false;
    for (char ch : c) {
        const unsigned char b = (unsigned char)ch;
        if (b < 0x20 || b == 0x7F || std::string_view("<>:\"|?*").find(ch) != std::string_view::npos)
            return false;
    }
    return !reservedName(c);
}

// The host of a normalised origin: "[...]" for IPv6, else up to the port.
std::string originHost(const std::string &origin)
{
    const size_t start = origin.find("://");
    const std::string rest = start == std::string::npos ? origin : origin.substr(start + 3);
    if (!rest.empty() && rest[0] == '[')
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

// Four decimal parts 0-255 with the first 127.
bool ipv4Loopback(const std::string &host)
{
    int parts = 0, value = -1, first = -1;
    for (size_t i = 0; i <= host.size(); i++) {
        if (i == host.size() || host[i] == '.') {
            if (value < 0 || ++parts > 4)
                return false;
            if (parts == 1)
                first = value;
            value = -1;
        } else if (isDigit(host[i])) {
            value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
            if (value > 255)
                return false;
        } else {
            return false;
        }
    }
    return parts == 4 && first == 127;
}

}  // namespace

// An empty s returns true.
bool allOf(const std::string &s, const char *allowed)
{
    for (char c : s)
        if (std::string_view(allowed).find(c) == std::string_view::npos)
            return false;
    return true;
}

std::string lower(std::string value)
{
    for (char &c : value)
        c = text::asciiLower(c);
    return value;
}

std::string normalizeOrigin(const std::string &url)
{
    const size_t sep = url.find("://");
    if (sep == std::string::npos)
        refuse("Enter a server URL such as http://192.168.1.10:8473.");
    const std::string scheme = lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https")
        refuse("The server URL must use HTTP or HTTPS.");

    std::string rest = url.substr(sep + 3);
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.empty() || rest.size() > kMaxOriginRest)
        refuse("The server address is invalid.");
    // One test refuses a path, credentials, a query, a fragment and escapes.
    for (char c : rest)
        if ((unsigned char)c < 0x21 || (unsigned char)c > 0x7E ||
            std::string_view("/@?#\\%\"").find(c) != std::string_view::npos)
            refuse("Use the server origin, with no credentials, path, query or fragment.");

    std::string host;
    std::string port;
    bool hasPort = false;
    if (rest[0] == '[') {
        const size_t end = rest.find(']');
        // Refuses an empty bracket pair ([] has end 1) and anything but hex digits, colons and
        // dots inside. The brackets stay part of host, and only a colon and a port may follow
        // them.
        if (end == std::string::npos || end < 2 || !allOf(rest.substr(1, end - 1), "0123456789abcdefABCDEF:."))
            refuse("Invalid IPv6 server address.");
        host = rest.substr(0, end + 1);
        if (end + 1 < rest.size()) {
            if (rest[end + 1] != ':')
                refuse("Invalid server port.");
            hasPort = true;
            port = rest.substr(end + 2);
        }
    } else {
        const size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (host.empty() ||
            !allOf(host, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_"))
            refuse("Invalid server host name.");
        if (colon != std::string::npos) {
            hasPort = true;
            port = rest.substr(colon + 1);
        }
    }

    std::string result = scheme + "://" + lower(host);
    if (hasPort) {
        // At most five digits, so std::stoi cannot overflow; 0 and anything above 65535 are
        // refused after conversion.
        if (port.empty() || port.size() > 5 || !allOf(port, "0123456789"))
            refuse("Invalid server port.");
        const int value = std::stoi(port);
        if (value < 1 || value > 65535)
            refuse("Invalid server port.");
        if (!(scheme == "http" && value == 80) && !(scheme == "https" && value == 443))
            result += ":" + std::to_string(value);
    }
    return result;
}

// Example: a/b/c.bin checks a, b and c.bin. a//b fails on the empty component between the slashes,
// and a trailing slash fails on an empty last component. Backslashes are refused outright, so no
// separator other than "/" is ever seen.
bool safeRelativePath(const std::string &path)
{
    if (path.empty() || path.size() > kMaxRelativePath || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        if (!safeComponent(path.substr(start, slash - start)))
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool tokenOverPlainHttp(const std::string &origin, const std::string &token)
{
    if (token.empty())
        return false;
    std::string normal;
    try {
        normal = normalizeOrigin(origin);
    } catch (const std::runtime_error &) {
        return false;  // no request is ever made to it
    }
    if (normal.compare(0, 7, "http://") != 0)
        return false;
    const std::string host = originHost(normal);
    return host != "localhost" && host != "[::1]" && !ipv4Loopback(host);
}

}  // namespace cx::tks
