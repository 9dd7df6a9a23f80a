// The content-server client: one RomM server or Tovik Server spoken to over
// HTTP GET. A client is a plain value that a server tab copies into each job;
// every operation blocks the calling worker thread and throws
// std::runtime_error with a sentence for the user. Nothing here logs, and the
// access token lives only in memory.
#pragma once

#include "host/http.h"
#include "host/neuro_json.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace cx::tks {

// The server kind; the settings store it as "tks" or "romm".
enum class Protocol : int32_t {
    TovikServer = 0,
    Romm = 1,
};

// The transport, with exactly the signature of cx::http::get (which the
// server tabs pass); tests pass fakes.
using Fetch = std::function<bool(const std::string &url, http::Response &response, uint64_t maxBytes,
                                 const std::atomic<bool> *cancel, const http::Options &options)>;

// scheme://host[:port] in lower case, without a default port or a trailing
// "/"; throws with a sentence for the user when the text typed is not a bare
// HTTP or HTTPS server origin.
std::string normalizeOrigin(const std::string &url);

// Whether a server-given relative path may be created below a download
// folder: no absolute path, no empty, "." or ".." component, no component
// ending in "." or a space, no control byte or character that some file
// system refuses, no reserved device name; 1 to 1024 bytes.
bool safeRelativePath(const std::string &path);

// True when the token would travel in clear: a non-empty token on an http://
// origin whose host is not a loopback address. The server window warns then.
bool tokenOverPlainHttp(const std::string &origin, const std::string &token);

class Client
{
public:
    // Normalises the origin (its exception leaves the constructor).
    Client(std::string origin, std::string token, Fetch fetch, Protocol protocol);

    // One GET of origin + path (path begins with "/" and is already
    // encoded), answers up to 8 MiB. The value is an object, or for RomM an
    // object or an array. With allowMissing a 404 gives a null value.
    neuro::Json json(const std::string &path, const std::atomic<bool> *cancel, bool allowMissing) const;

    // Set once by the constructor and never changed.
    std::string origin;
    std::string token;  // sent as a bearer token; may be empty
    Fetch fetch;
    Protocol protocol = Protocol::TovikServer;
};

}  // namespace cx::tks
