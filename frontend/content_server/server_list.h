// The saved list of content servers as the settings file holds it: the
// "content_servers" JSON array, or before it one "tks.server." key per Tovik
// Server. The server browser reads it at start-up; no network and no tokens
// here, so the reader builds alone.
#pragma once

#include "content_server/content_server.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class Config;

namespace tks {

// At most this many saved servers; names of 1 to kMaxSavedName bytes.
constexpr size_t kMaxSavedServers = 16;
constexpr size_t kMaxSavedName = 127;

// One saved server tab.
struct SavedServer {
    std::string name;
    std::string origin;  // as normalizeOrigin gives it
    Protocol protocol = Protocol::TovikServer;
    int32_t system = 0;   // 0 cartridges, 1 CD
    std::string library;  // the library browsed last
    std::string search;   // the search of the last browse
};

// The settings keys of the list, of the older form and of its last server.
extern const char kServerListKey[];       // "content_servers"
extern const char kOlderServerPrefix[];   // "tks.server."
extern const char kOlderLastServerKey[];  // "tks.last_server"

// The list from "content_servers" when that holds a JSON array, else from
// the older keys (whose names are cut to kMaxSavedName bytes). An element
// without the protocol "tks" or "romm", a name of 1 to kMaxSavedName bytes
// and an origin that normalizeOrigin takes is skipped, as is a second one
// with the same origin and protocol and any past kMaxSavedServers. Values of
// another JSON type than expected read as empty; system is 1 only for the
// number 1, else 0.
std::vector<SavedServer> readSavedServers(const Config &config);

}  // namespace tks
}  // namespace cx
