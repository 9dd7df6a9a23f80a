// The saved list of content servers as read from the settings: the JSON list
// with its skipped elements and limits, and the older one-key-per-server form
// read only when there is no list.
#include "content_server/server_list.h"

#include "host/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::tks::Protocol;
using cx::tks::SavedServer;

// Flattens each server into one line of name, origin, protocol, system, library and search joined
// by "|". One string comparison then checks every field and the order. Any protocol other than
// Romm prints as "tks".
std::string Describe(const std::vector<SavedServer> &servers)
{
    std::string out;
    for (const SavedServer &s : servers)
        out += s.name + "|" + s.origin + "|" + (s.protocol == Protocol::Romm ? "romm" : "tks") + "|" +
               std::to_string(s.system) + "|" + s.library + "|" + s.search + "\n";
    return out;
}

TEST(SavedServerList, TheListKeepsEveryWellFormedServerOnceAndSkipsTheRest)
{
    const struct {
        const char *name;
        std::string list;
        std::string want;
    } cases[] = {
        {"two servers",
         R"([{"name":"Home","origin":"HTTPS://RomM.Example.net:443/","protocol":"romm","system":1,"search":"t2k"},)"
         R"({"name":"Attic","origin":"http://attic.local:8080","protocol":"tks","library":"lib-1","system":2}])",
         "Home|https://romm.example.net|romm|1||t2k\nAttic|http://attic.local:8080|tks|0|lib-1|\n"},
        {"a repeat of origin and protocol, and the other protocol",
         R"([{"name":"A","origin":"http://h","protocol":"tks"},{"name":"B","origin":"http://h/","protocol":"tks"},)"
         R"({"name":"C","origin":"http://h","protocol":"romm"}])",
         "A|http://h|tks|0||\nC|http://h|romm|0||\n"},
        {"elements without a usable protocol, name or origin",
         R"([null,7,{"name":"N","origin":"http://h","protocol":"ftp"},{"name":"N","origin":"http://h"},)"
         R"({"name":"","origin":"http://h","protocol":"tks"},{"name":3,"origin":"http://h","protocol":"tks"},)"
         R"({"name":"N","origin":"http://u@h","protocol":"tks"},{"name":"N","origin":["http://h"],"protocol":"tks"},)"
         R"({"name":")" + std::string(128, 'n') + R"(","origin":"http://h","protocol":"tks"},)"
         R"({"name":"Ok","origin":"http://h","protocol":"tks","search":5,"library":{},"system":"1"}])",
         "Ok|http://h|tks|0||\n"},
        {"an empty list", "[]", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cx::Config config;
        config.entries["content_servers"] = c.list;
        // The older key is set in every case, and a present list, even "[]", must hide it.
        config.entries["tks.server.0"] = "http://older.local";
        EXPECT_EQ(Describe(cx::tks::readSavedServers(config)), c.want);
    }
}

TEST(SavedServerList, AtMostSixteenServersAreRead)
{
    // Twenty servers, h0 to h19, have distinct origins so none is dropped as a repeat. Only the
    // first kMaxSavedServers are kept, the last being h15.
    std::string list = "[";
    for (int i = 0; i < 20; ++i)
        list += std::string(i ? "," : "") + R"({"name":"S","origin":"http://h)" + std::to_string(i) +
                R"(","protocol":"tks"})";
    cx::Config config;
    config.entries["content_servers"] = list + "]";
    const std::vector<SavedServer> servers = cx::tks::readSavedServers(config);
    ASSERT_EQ(servers.size(), cx::tks::kMaxSavedServers);
    EXPECT_EQ(servers.back().origin, "http://h15");
}

TEST(SavedServerList, TheOlderKeysAreReadOnlyWithoutAList)
{
    cx::Config config;
    config.entries["tks.server.0"] = "http://attic.local:8080";
    config.entries["tks.server.1"] = "http://attic.local:8080/";
    config.entries["tks.server.2"] = "not an address";
    config.entries["tks.server.3"] = "https://games.example";
    config.entries["tks.last_server"] = "0";
    const std::string older = "http://attic.local:8080|http://attic.local:8080|tks|0||\n"
                              "https://games.example|https://games.example|tks|0||\n";
    // The config carries over between iterations. "" leaves the list key unset, then "{}", "[" and
    // "\"text\"" each replace it with something that is not a parseable JSON array. Every one
    // falls back to the older keys, where keys 0 and 1 collapse to one server, key 2 is skipped
    // and the origin doubles as the name.
    for (const char *value : {"", "{}", "[", "\"text\""}) {
        SCOPED_TRACE(value);
        if (*value)
            config.entries["content_servers"] = value;
        EXPECT_EQ(Describe(cx::tks::readSavedServers(config)), older);
    }
    // A well-formed empty list wins over the older keys and yields no servers.
    config.entries["content_servers"] = "[]";
    EXPECT_EQ(Describe(cx::tks::readSavedServers(config)), "");
}

}  // namespace
