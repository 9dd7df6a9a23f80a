// The program's one general HTTP client: a blocking GET over HTTP or HTTPS
// that hands back the status and the body, or streams the body to a sink.
// Callers run it on their own worker threads; calls share no state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx::http {

struct Options {
    // Sent as "Authorization: Bearer <token>"; only bytes 0x21 to 0x7E are
    // allowed. A request with a token never follows redirects, so the token
    // never travels on to another host.
    std::string token;
    bool followRedirects = true;
    // When set, every received chunk goes here instead of into the body; a
    // false result stops the download.
    std::function<bool(const uint8_t *data, size_t size)> sink;
};

struct Response {
    int32_t status = 0;  // the final response's code; 0 when none arrived
    std::vector<uint8_t> body;
    std::string error;   // empty on success
    uint64_t bytesReceived = 0;  // body bytes so far, for the body and a sink alike
};

// One GET of url (UTF-8, "https://" or "http://"). True exactly when a status
// line arrived and the whole body was read, whatever the status; on false,
// response.error says why. The response is reset first. The body may not
// exceed maxBytes; cancel (may be null) is looked at when the headers are in,
// before each body chunk and, while nothing arrives (resolving, connecting,
// a silent server), about once a second: a cancelled call ends with
// "cancelled" within about two seconds in any phase. Never throws for
// network or input problems.
bool get(const std::string &url, Response &response, uint64_t maxBytes, const std::atomic<bool> *cancel = nullptr,
         const Options &options = Options());

// A function with the signature of get: what callers that take a transport
// store (tests pass fakes).
using Fetch = std::function<bool(const std::string &url, Response &response, uint64_t maxBytes,
                                 const std::atomic<bool> *cancel, const Options &options)>;

// Whether the build has an HTTP client at all.
bool available();
// The layer underneath, for logs and the about box.
const char *backendName();

}  // namespace cx::http
