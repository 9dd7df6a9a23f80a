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
#include <utility>
#include <vector>

namespace cx::tks {

// The two Jaguar systems as the servers name them.
extern const char kCartSystem[];  // "com.marrowgate.jaguar"
extern const char kCdSystem[];    // "com.marrowgate.jaguarcd"
// What a 404 answer reads: the library or game asked for went away.
extern const char kGoneText[];

// The server kind; the settings store it as "tks" or "romm".
enum class Protocol : int32_t {
    TovikServer = 0,
    Romm = 1,
};

// The transport, with exactly the signature of cx::http::get (which the
// server tabs pass); tests pass fakes.
using Fetch = http::Fetch;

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

// One browsable game of a server.
struct Game {
    std::string id;      // Tovik: the browse item's id; RomM: the ROM id in decimal
    std::string name;
    std::string kind;    // "item", "source", "asset", "romm" or "gateway"
    std::string system;  // the system it was listed under
    neuro::Json entry;   // Tovik: the browse item's entity object; RomM: null
    std::string cover;   // origin-relative cover path, may be empty
};

// One page of games; next is the cursor (Tovik) or offset (RomM) of the
// following page, empty after the last.
struct GamePage {
    std::vector<Game> games;
    std::string next;
};

// One add-on file of a game: a patch, mod or texture pack.
struct Addon {
    std::string id;           // unique within one list
    std::string kind;         // RomM: "patch", "mod" or "texture_pack"; Tovik: as sent
    std::string filename;
    std::string format;       // lower case, e.g. "ips"
    std::string sha256;       // lower-case hex; may be empty for RomM
    std::string requestPath;  // origin-relative path and query of its content
    uint64_t size = 0;
    uint64_t baseSize = 0;    // expected size of the base game file
    bool hasBaseSize = false;
    std::string baseSha256;   // lower-case hex or empty
    std::string baseCrc32;    // 8 lower-case hex digits or empty
    std::string sha1;         // 40 lower-case hex digits or empty

    // Only an IPS patch of a cartridge game can be applied at boot.
    bool canBoot(const Game &game) const;
};

class Client
{
public:
    // Normalises the origin (its exception leaves the constructor).
    Client(std::string origin, std::string token, Fetch fetch, Protocol protocol);

    // One GET of origin + path (path begins with "/" and is already
    // encoded), answers up to 8 MiB. The value is an object, or for RomM an
    // object or an array. With allowMissing a 404 gives a null value.
    neuro::Json json(const std::string &path, const std::atomic<bool> *cancel, bool allowMissing) const;

    // (identifier, name) of every library, in server order. RomM has one
    // library "RomM" whose identifier lists the chosen platform ids:
    // ["gateway:"] cart ids each followed by "," then "|" then CD ids.
    std::vector<std::pair<std::string, std::string>> libraries(const std::atomic<bool> *cancel) const;
    // One page of games of a library and system; cursor is empty for the
    // first page, else the previous page's next.
    GamePage games(const std::string &library, const std::string &search, const std::string &system,
                   const std::string &cursor, const std::atomic<bool> *cancel) const;
    // The cover file as sent, at most 2 MiB; empty when there is none or
    // anything failed. Never throws for HTTP or path problems.
    std::vector<uint8_t> artwork(const Game &game, const std::atomic<bool> *cancel) const;
    // The add-ons of a game; empty for kinds that have none.
    std::vector<Addon> addons(const Game &game, const std::atomic<bool> *cancel) const;

    // Plans the game's file set from at most three JSON requests, checks it,
    // chooses the launch file and downloads it verified into root; returns
    // the launch file's path. progress may be empty.
    std::string download(const Game &game, const std::string &root, const std::atomic<bool> *cancel,
                         const std::function<void(uint64_t, uint64_t)> &progress) const;
    // The same for one add-on file, which keeps its own name.
    std::string downloadAddon(const Addon &addon, const std::string &root, const std::atomic<bool> *cancel,
                              const std::function<void(uint64_t, uint64_t)> &progress) const;

    // Set once by the constructor and never changed.
    std::string origin;
    std::string token;  // sent as a bearer token; may be empty
    Fetch fetch;
    Protocol protocol = Protocol::TovikServer;
};

}  // namespace cx::tks
