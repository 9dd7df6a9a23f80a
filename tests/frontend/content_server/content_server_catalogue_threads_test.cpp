// Browsing and downloading end to end over the real HTTP layer, against the
// loopback server (on a thread of its own) playing a small RomM server and a
// small Tovik Server by request path. Every wait is bounded.
#include "content_server/content_server_helpers.h"

#include "cheats/sha256.h"
#include "tests/frontend/content_server/content_server_fixture.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

using cx::tks::Addon;
using cx::tks::Client;
using cx::tks::Game;
using cx::tks::GamePage;
using cx::tks::Protocol;

namespace {

// System id the cartridge tests browse and download under: it is passed to games() and set as
// Game::system on the games built by hand.
const char kE2eCart[] = "com.marrowgate.jaguar";

// Origin of the loopback server on whatever port it reports, so no test fixes a port; a numeric
// host with no path passes the client's origin check.
std::string E2eOrigin(const httptest::Server &server)
{
    return "http://127.0.0.1:" + std::to_string(server.port());
}

// Hex SHA-256 of a body, the form the manifest and companion sha256 fields carry.
std::string E2eSha(const std::string &body)
{
    return cx::sha256Hex(body.data(), body.size());
}

// A cartridge image that is not all one byte.
std::string E2eRom(size_t size)
{
    // Byte i is the low 8 bits of i*7 + i/512. Byte 1 is 7, and byte 512 is (3584 + 1) mod 256 =
    // 1. Each 512-byte block therefore differs from the one before, so a truncated or shifted body
    // fails the comparison.
    std::string rom(size, '\0');
    for (size_t i = 0; i < size; i++)
        rom[i] = (char)(i * 7 + (i >> 9));
    return rom;
}

class ContentServerCatalogueThreads : public TempDirTest
{
protected:
    std::string Root() const { return dir + "/content-server"; }

    // The count is checked first, so an extra or retried request fails the test. Then each request
    // head must carry the exact header line with CRLF on both sides, which a longer token or
    // another scheme word would not match.
    static void ExpectBearerOnEveryRequest(const httptest::Server &server, size_t count)
    {
        const std::vector<std::string> heads = server.requests();
        EXPECT_EQ(heads.size(), count);
        for (const std::string &head : heads)
            EXPECT_NE(head.find("\r\nAuthorization: Bearer T0k\r\n"), std::string::npos) << head;
    }
};

}  // namespace

TEST_F(ContentServerCatalogueThreads, ARommSingleFileGameIsListedAndDownloaded)
{
    const std::string rom = E2eRom(70000);
    httptest::Server server;
    // Four routes, one per request of the RomM flow: the platform list, page one of platform 12's
    // games (limit 100, empty search), rom 5's file list, and file 7's content. The final request
    // count must also be 4.
    server.serveByPath(
        4, {{"/api/platforms", httptest::reply(200, R"([{"id":12,"slug":"jaguar"},{"id":9,"slug":"jaguar-cd"}])")},
            {"/api/roms?limit=100&offset=0&platform_ids=12&with_char_index=false&with_rom_id_index=false"
             "&with_filter_values=false&with_files=false&with_total=true&search_term=",
             httptest::reply(200, R"({"items":[{"id":5,"platform_id":12,"name":"Cart Game"}],"total":1})")},
            {"/api/roms/5/simple",
             httptest::reply(200, R"({"id":5,"fs_path":"roms/jaguar","fs_name":"Cart Game.j64","files":[)"
                                  R"({"id":7,"file_name":"Cart Game.j64","full_path":"roms/jaguar/Cart Game.j64",)"
                                  R"("file_size_bytes":70000}]})")},
            {"/api/roms/5/content/Cart%20Game.j64?file_ids=7&purpose=play", httptest::reply(200, rom)}});
    const Client client(E2eOrigin(server), "T0k", cx::http::get, Protocol::Romm);
    const auto libraries = client.libraries(nullptr);
    ASSERT_EQ(libraries.size(), 1u);
    // Both platforms fold into one library whose key lists both ids, while the only games path
    // served asks for platform 12 alone.
    EXPECT_EQ(libraries[0].first, "12,|9,");
    const GamePage page = client.games(libraries[0].first, "", kE2eCart, "", nullptr);
    ASSERT_EQ(page.games.size(), 1u);
    // No cancel flag and an empty progress callback; the 70000-byte size in the file list matches
    // the body.
    const std::string path = client.download(page.games[0], Root(), nullptr, {});
    // Ends the server's run before its recorded requests are read below.
    server.finish();
    // The saved name keeps the stem and extension, with -tks- and 16 hex digits between them.
    EXPECT_TRUE(std::regex_search(path, std::regex("/Cart Game-tks-[0-9a-f]{16}\\.j64$"))) << path;
    EXPECT_EQ(ReadFile(path), rom);
    ExpectBearerOnEveryRequest(server, 4);
}

TEST_F(ContentServerCatalogueThreads, ATovikItemIsDownloadedByItsManifestDigests)
{
    // notes is 11 bytes, matching the size the manifest gives for f2.
    const std::string rom = E2eRom(5000), notes = "how to play";
    // Each digest is computed from the body the server sends, so verification passes when the
    // bodies arrive intact.
    const std::string manifest =
        R"({"files":[{"id":"f1","relativePath":"Game/Game.j64","kind":"rom","required":true,"size":5000,"sha256":")" +
        E2eSha(rom) + R"("},{"id":"f2","relativePath":"Game/notes.txt","kind":"doc","required":true,"size":11,)"
                      R"("sha256":")" +
        E2eSha(notes) + "\"}]}";
    httptest::Server server;
    server.serveByPath(3, {{"/api/v1/items/it/manifest", httptest::reply(200, manifest)},
                           {"/api/v1/files/f1/content", httptest::reply(200, rom)},
                           {"/api/v1/files/f2/content", httptest::reply(200, notes)}});
    const Client client(E2eOrigin(server), "T0k", cx::http::get, Protocol::TovikServer);
    // Built by hand with no listing call: kind item with id it leads the client to the item's
    // manifest, then to each file's content by its id, three requests in all.
    Game game;
    game.id = "it";
    game.kind = "item";
    game.system = kE2eCart;
    const std::string path = client.download(game, Root(), nullptr, {});
    server.finish();
    // The rom keeps its Game/ folder from relativePath and gets the namespaced name, while
    // notes.txt beside it keeps its own name.
    EXPECT_TRUE(std::regex_search(path, std::regex("/Game/Game-tks-[0-9a-f]{16}\\.j64$"))) << path;
    EXPECT_EQ(ReadFile(path), rom);
    EXPECT_EQ(ReadFile(path.substr(0, path.rfind('/')) + "/notes.txt"), notes);
    ExpectBearerOnEveryRequest(server, 3);
}

TEST_F(ContentServerCatalogueThreads, ATovikDiscGroupLaunchesItsRenamedCueSheet)
{
    // Both tracks are named in quoted FILE entries, so each must be among the group's downloaded
    // files.
    const std::string cue = "FILE \"Game (Track 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                            "FILE \"Game (Track 2).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n";
    // 4704 bytes is two 2352-byte sectors; both sizes equal those in the group listing.
    const std::string track1 = E2eRom(4704), track2(2352, 'a');
    // The cue's size is taken from the sheet itself, so the listing and the body agree.
    const std::string group =
        R"({"error":null,"files":[{"id":"cue","name":"Game.cue","availability":"local","size":)" +
        std::to_string(cue.size()) +
        R"(},{"id":"t1","name":"Game (Track 1).bin","availability":"local","size":4704},)"
        R"({"id":"t2","name":"Game (Track 2).bin","availability":"local","size":2352}]})";
    httptest::Server server;
    server.serveByPath(4, {{"/api/v1/sources/cue/group", httptest::reply(200, group)},
                           {"/api/v1/sources/cue/content", httptest::reply(200, cue)},
                           {"/api/v1/sources/t1/content", httptest::reply(200, track1)},
                           {"/api/v1/sources/t2/content", httptest::reply(200, track2)}});
    const Client client(E2eOrigin(server), "T0k", cx::http::get, Protocol::TovikServer);
    Game game;
    game.id = "cue";
    game.kind = "source";
    game.system = "com.marrowgate.jaguarcd";
    std::string error;
    // game.entry carries the listing entry for the cue; ASSERT stops the test if it does not
    // parse.
    ASSERT_TRUE(cx::neuro::Json::parse(R"({"name":"Game.cue","availability":"local"})", game.entry, error));
    const std::string path = client.download(game, Root(), nullptr, {});
    server.finish();
    // The cue sits at the top of the folder under a namespaced name, and the tracks keep the names
    // the sheet uses.
    EXPECT_TRUE(std::regex_search(path, std::regex("/Game-tks-[0-9a-f]{16}\\.cue$"))) << path;
    EXPECT_EQ(ReadFile(path), cue);
    const std::string folder = path.substr(0, path.rfind('/'));
    EXPECT_EQ(ReadFile(folder + "/Game (Track 1).bin"), track1);
    EXPECT_EQ(ReadFile(folder + "/Game (Track 2).bin"), track2);
    ExpectBearerOnEveryRequest(server, 4);
}

TEST_F(ContentServerCatalogueThreads, AnIpsAddonIsPublishedUnderItsOwnName)
{
    const std::string patch = "PATCH\x01\x02\x03\x04\x05hiEOF";
    // The list path is reused as the prefix of contentPath, so the companion's content is fetched
    // from the path the listing names.
    const std::string list = "/api/v1/items/it/companions";
    const std::string companions = R"({"items":[{"id":"c1","kind":"patch","filename":"Fix.ips","sizeBytes":)" +
                                   std::to_string(patch.size()) + R"(,"sha256":")" + E2eSha(patch) +
                                   R"(","contentPath":")" + list + R"(/c1/content"}]})";
    httptest::Server server;
    server.serveByPath(2, {{list, httptest::reply(200, companions)},
                           {list + "/c1/content", httptest::reply(200, patch)}});
    const Client client(E2eOrigin(server), "T0k", cx::http::get, Protocol::TovikServer);
    Game game;
    game.id = "it";
    game.kind = "item";
    game.system = kE2eCart;
    // Two requests in all: the companion list here and the patch content in downloadAddon.
    const std::vector<Addon> addons = client.addons(game, nullptr);
    ASSERT_EQ(addons.size(), 1u);
    EXPECT_TRUE(addons[0].canBoot(game));
    const std::string path = client.downloadAddon(addons[0], Root(), nullptr, {});
    server.finish();
    // An addon is published without -tks- namespacing, under the filename from the listing.
    EXPECT_TRUE(std::regex_search(path, std::regex("/Fix\\.ips$"))) << path;
    EXPECT_EQ(ReadFile(path), patch);
    ExpectBearerOnEveryRequest(server, 2);
}
