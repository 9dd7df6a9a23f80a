// Reading the saved list of content servers from the settings.
#include "content_server/server_list.h"

#include "host/config.h"
#include "host/neuro_json.h"

#include <exception>

namespace cx::tks {

const char kServerListKey[] = "content_servers";
// Each key under this prefix holds one Tovik Server: its value is both the tab's name and its
// origin, and the rest of the key is not used.
const char kOlderServerPrefix[] = "tks.server.";
const char kOlderLastServerKey[] = "tks.last_server";

namespace {

// The origin as normalised, or empty when it is refused.
std::string normalised(const std::string &origin)
{
    // normalizeOrigin throws on an origin it refuses; the empty result lets both readers skip that
    // entry with the same emptiness check.
    try {
        return normalizeOrigin(origin);
    } catch (const std::exception &) {
        return {};
    }
}

// A duplicate needs both the same origin and the same protocol, so one origin may be saved once as
// a Tovik Server and once as a RomM server.
bool listed(const std::vector<SavedServer> &list, const std::string &origin, Protocol protocol)
{
    for (const SavedServer &server : list)
        if (server.origin == origin && server.protocol == protocol)
            return true;
    return false;
}

void readList(const neuro::Json &list, std::vector<SavedServer> &out)
{
    for (const neuro::Json &element : list.items) {
        const neuro::Json &protocolValue = element["protocol"];
        if (protocolValue.type != neuro::Json::kStringType)
            continue;
        SavedServer server;
        if (protocolValue.stringValue == "tks")
            server.protocol = Protocol::TovikServer;
        else if (protocolValue.stringValue == "romm")
            server.protocol = Protocol::Romm;
        else
            continue;
        // Other types than string read as empty, which skips the element.
        server.name = element["name"].stringValue;
        server.origin = normalised(element["origin"].stringValue);
        // The cap is checked against entries already kept, so after 16 accepted servers every
        // later element is skipped, valid or not.
        if (server.origin.empty() || out.size() >= kMaxSavedServers || server.name.empty() ||
            server.name.size() > kMaxSavedName || listed(out, server.origin, server.protocol))
            continue;
        const neuro::Json &system = element["system"];
        // Only a JSON number equal to 1 selects CD; the string "1", 2 or a missing value all give
        // 0 (cartridges).
        server.system = system.type == neuro::Json::kNumberType && system.numberValue == 1 ? 1 : 0;
        server.library = element["library"].stringValue;
        server.search = element["search"].stringValue;
        out.push_back(std::move(server));
    }
}

void readOlderKeys(const Config &config, std::vector<SavedServer> &out)
{
    for (const auto &[rest, value] : config.withPrefix(kOlderServerPrefix)) {
        (void)rest;
        SavedServer server;
        // The name is cut to 127 bytes but the origin is normalised from the whole value, so a
        // long origin still connects.
        server.name = value.substr(0, kMaxSavedName);
        server.origin = normalised(value);
        if (server.origin.empty() || out.size() >= kMaxSavedServers || server.name.empty() ||
            listed(out, server.origin, Protocol::TovikServer))
            continue;
        // Older entries keep SavedServer's default protocol, Tovik Server, and empty library and
        // search.
        out.push_back(std::move(server));
    }
}

}  // namespace

std::vector<SavedServer> readSavedServers(const Config &config)
{
    std::vector<SavedServer> out;
    neuro::Json list;
    std::string error;
    // Any array, even an empty one, is read as the list and the older keys are then ignored; only
    // a value that fails to parse or is not an array falls back to them.
    if (neuro::Json::parse(config.get(kServerListKey, ""), list, error) && list.type == neuro::Json::kArrayType)
        readList(list, out);
    else
        readOlderKeys(config, out);
    return out;
}

}  // namespace cx::tks
