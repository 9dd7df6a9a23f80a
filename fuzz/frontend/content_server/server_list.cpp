// The saved list of content servers over arbitrary bytes: the first byte
// picks whether the rest is the "content_servers" value itself or a whole
// settings file (which may hold the older "tks.server." keys instead). Every
// server read has a name of 1 to 127 bytes, an origin that normalises to
// itself and a system of 0 or 1; no origin and protocol come twice and there
// are at most 16.
#include "content_server/server_list.h"
#include "host/config.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    cx::Config config;
    if (data[0] & 1) {
        const std::string path = fuzzutil::ScratchDir() + "/config.ini";
        fuzzutil::WriteFile(path, data + 1, size - 1);
        config.load(path);
    } else {
        config.entries[cx::tks::kServerListKey] = std::string(reinterpret_cast<const char *>(data + 1), size - 1);
    }
    const std::vector<cx::tks::SavedServer> servers = cx::tks::readSavedServers(config);
    if (servers.size() > cx::tks::kMaxSavedServers)
        abort();
    std::set<std::pair<std::string, int>> seen;
    for (const cx::tks::SavedServer &server : servers) {
        if (server.name.empty() || server.name.size() > cx::tks::kMaxSavedName ||
            (server.system != 0 && server.system != 1) ||
            !seen.insert({server.origin, (int)server.protocol}).second)
            abort();
        try {
            if (cx::tks::normalizeOrigin(server.origin) != server.origin)
                abort();
        } catch (const std::runtime_error &) {
            abort();
        }
    }
    return 0;
}
