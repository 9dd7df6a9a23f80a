// Content-server tabs driven end to end against the loopback server playing
// a small RomM server or Tovik Server: connecting and listing the remembered
// library, what a new token clears, one job at a time, the token kept off a
// redirect, add-on downloads with and without a patched boot, the box-art
// cache with its eviction and refused pictures, and a tab destroyed during a
// download. The texture functions are counting fakes. Every wait is bounded.
#include "content_server/browser.h"

#include "cheats/sha256.h"
#include "tests/frontend/content_server/tab_fixture.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/frontend/library/library_art_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using cx::ContentServerTab;
using cx::tks::Protocol;

namespace {

// The capabilities answer and a library listing with two libraries, a and b.
const char kServedCaps[] = R"({"protocol":{"major":1}})";
const char kServedTwoLibraries[] = R"({"items":[{"id":"a","name":"Arcade"},{"id":"b","name":"Boxed"}]})";

// The origin of the loopback server on the port it bound.
std::string ServedOrigin(const httptest::Server &server)
{
    return "http://127.0.0.1:" + std::to_string(server.port());
}

// The browse request of the first page of a library's cartridges.
std::string ServedBrowse(const std::string &library)
{
    // The first page of 100 cartridges of the library, with an empty search.
    return "/api/v1/browse?category=games&limit=100&libraryId=" + library + "&systemId=" +
           cx::tks::kCartSystem + "&search=";
}

// A Tovik page of items named after the library, with no further page.
std::string ServedPage(const std::string &library, int count)
{
    // Ids are the library name plus an index; ServedPage("b", 2) gives b0 and b1, and a null
    // nextCursor means no further page.
    std::string items;
    for (int i = 0; i < count; i++)
        items += std::string(i ? "," : "") + R"({"id":")" + library + std::to_string(i) + R"(","name":"G",)" +
                 R"("entityType":"item","systemId":")" + cx::tks::kCartSystem + R"(","item":{}})";
    return "{\"items\":[" + items + "],\"nextCursor\":null}";
}

std::string ServedRom(size_t size)
{
    // Bytes derived from each index, so the content varies along the file and its hash checks
    // every position.
    std::string rom(size, '\0');
    for (size_t i = 0; i < size; i++)
        rom[i] = (char)(i * 11 + (i >> 7));
    return rom;
}

std::string ServedSha(const std::string &body)
{
    // The lowercase hex SHA-256 the served JSON quotes for a body.
    return cx::sha256Hex(body.data(), body.size());
}

std::string ServedBytes(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The bearer token of a request head, or "" without one.
std::string ServedBearer(const std::string &head)
{
    // The header is matched only after a CRLF, which holds for any header line after the request
    // line; the value runs up to the next CR.
    std::smatch m;
    return std::regex_search(head, m, std::regex("\r\nAuthorization: Bearer ([^\r]*)\r\n")) ? m[1].str() : "";
}

class ContentServerTabServerThreads : public TempDirTest
{
protected:
    // The downloads directory inside the test's temporary directory.
    std::string Downloads() const { return dir + "/content-server/"; }
};

}  // namespace

TEST_F(ContentServerTabServerThreads, ConnectingListsTheRememberedLibraryAndANewTokenStartsAfresh)
{
    // The third listing of libraries no longer has "b".
    std::atomic<int> listings{0};
    httptest::Server server;
    server.serve(9, [&](const httptest::Request &request) {
        const std::string path = httptest::requestPath(request);
        if (path == "/api/v1/capabilities")
            return httptest::reply(200, kServedCaps);
        if (path == "/api/v1/browse-libraries")
            return httptest::reply(200, ++listings < 3 ? kServedTwoLibraries
                                                       : R"({"items":[{"id":"a","name":"Arcade"}]})");
        if (path == ServedBrowse("a"))
            return httptest::reply(200, ServedPage("a", 1));
        if (path == ServedBrowse("b"))
            return httptest::reply(200, ServedPage("b", 2));
        return httptest::reply(404, "");
    });
    tabtest::Textures textures;
    ContentServerTab tab("Tovik", ServedOrigin(server), Protocol::TovikServer, Downloads());
    // libraryId "b" plays the remembered library, so after the listing libraryIndex should be 1.
    tab.libraryId = "b";
    tabtest::typeToken(tab, "T0k");

    tab.connect();
    EXPECT_TRUE(tab.connectTried);
    // The first pump applies the libraries result, which itself starts the browse of b, hence
    // busy.
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_EQ(tab.libraries.size(), 2u) << tab.status;
    // The first page of the remembered library is on its way.
    EXPECT_TRUE(tab.busy);
    EXPECT_EQ(tab.libraryIndex, 1);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    EXPECT_EQ(tab.status, "2 games");
    ASSERT_EQ(tab.games.size(), 2u);
    EXPECT_EQ(tab.games[0].id, "b0");

    // Another token: what the old one listed goes at once, the library
    // identifier stays, and the same library is listed again.
    tab.selectGame(1);
    tab.downloadedPath = "/dl/old.j64";
    tab.launchRequested = true;
    tabtest::typeToken(tab, "T1k");
    tab.connect();
    EXPECT_TRUE(tab.libraries.empty());
    EXPECT_TRUE(tab.games.empty());
    EXPECT_EQ(tab.libraryIndex, -1);
    EXPECT_EQ(tab.gameIndex, -1);
    EXPECT_TRUE(tab.downloadedPath.empty());
    EXPECT_FALSE(tab.launchRequested);
    EXPECT_EQ(tab.libraryId, "b");
    EXPECT_EQ(tab.activeToken, "T1k");
    // Two pumps: the libraries (the second listing, still with b) and then the page of b.
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_TRUE(tabtest::pumpDone(tab));
    EXPECT_EQ(tab.libraryIndex, 1);
    EXPECT_EQ(tab.games.size(), 2u);

    // The same token keeps the lists until the answers come; the library
    // is gone now, so the first one is listed.
    tab.selectGame(0);
    tab.connect();
    EXPECT_EQ(tab.libraries.size(), 2u);
    EXPECT_EQ(tab.games.size(), 2u);
    EXPECT_EQ(tab.gameIndex, -1);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_TRUE(tabtest::pumpDone(tab));
    server.finish();
    ASSERT_EQ(tab.libraries.size(), 1u);
    EXPECT_EQ(tab.libraryIndex, 0);
    EXPECT_EQ(tab.libraryId, "a");
    ASSERT_EQ(tab.games.size(), 1u);
    EXPECT_EQ(tab.games[0].id, "a0");
    EXPECT_EQ(tab.status, "1 game");

    const std::vector<std::string> heads = server.requests();
    ASSERT_EQ(heads.size(), 9u);
    // Three requests per connect: the first connect carries T0k, and both later connects carry
    // T1k, including the reconnect with the same token.
    const std::vector<std::string> bearers = {"T0k", "T0k", "T0k", "T1k", "T1k", "T1k", "T1k", "T1k", "T1k"};
    for (size_t i = 0; i < heads.size(); i++)
        EXPECT_EQ(ServedBearer(heads[i]), bearers[i]) << i;
}

TEST_F(ContentServerTabServerThreads, ASecondConnectWhileTheFirstRunsDoesNothing)
{
    httptest::Server server;
    // heldReply keeps the 401 back until openGate, so the first connect stays running.
    server.start({tabtest::heldReply(401, "")});
    ContentServerTab tab("RomM", ServedOrigin(server), Protocol::Romm, Downloads());
    tabtest::typeToken(tab, "T0k");

    tab.connect();
    // Waiting for the request ensures the first job is in flight before the second connect.
    ASSERT_TRUE(tabtest::waitFor([&] { return server.requests().size() == 1; }));
    tabtest::typeToken(tab, "other");
    // The second connect changes nothing: the token stays T0k and no second request is made.
    tab.connect();
    EXPECT_TRUE(tab.busy);
    EXPECT_EQ(tab.activeToken, "T0k");
    server.openGate();
    ASSERT_TRUE(tabtest::pumpDone(tab));
    server.finish();
    EXPECT_EQ(tab.status, "Access token required or expired. Check the server token.");
    EXPECT_FALSE(tab.busy);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ContentServerTabServerThreads, ADownloadStartsAtZeroOfZeroUntilTheClientReports)
{
    // The game's file list is held back, so nothing can be reported yet.
    httptest::Server server;
    // The held file list keeps the download at its very start.
    server.start({tabtest::heldReply(200, "{}")});
    ContentServerTab tab("RomM", ServedOrigin(server), Protocol::Romm, Downloads());
    tab.games = {tabtest::game("5")};
    // Stale progress and a finished earlier download are set to show that download resets them as
    // it starts.
    tab.progressDone = 5;
    tab.progressTotal = 9;
    tab.downloadedPath = "/dl/old.j64";
    tab.launchRequested = true;

    tab.download(0);
    EXPECT_TRUE(tab.busy);
    EXPECT_TRUE(tab.downloading);
    EXPECT_EQ(tab.progressDone.load(), 0u);
    EXPECT_EQ(tab.progressTotal.load(), 0u);
    EXPECT_TRUE(tab.downloadedPath.empty());
    EXPECT_FALSE(tab.launchRequested);
    ASSERT_TRUE(tabtest::waitFor([&] { return server.requests().size() == 1; }));
    // cancel is set while the reply is held; once it arrives, the job ends as Cancelled.
    tab.cancel = true;
    server.openGate();
    ASSERT_TRUE(tabtest::pumpDone(tab));
    server.finish();
    EXPECT_EQ(tab.status, "Cancelled.");
    EXPECT_FALSE(tab.downloading);
}

TEST_F(ContentServerTabServerThreads, TheTokenIsNotSentOnToARedirectedPort)
{
    // elsewhere listens on another port, and server's only reply redirects there.
    httptest::Server elsewhere;
    elsewhere.serve(1, [](const httptest::Request &) { return httptest::reply(200, "[]"); });
    httptest::Server server;
    server.start({httptest::redirect(elsewhere.url("/api/platforms"))});
    ContentServerTab tab("RomM", ServedOrigin(server), Protocol::Romm, Downloads());
    tabtest::typeToken(tab, "T0k");

    tab.connect();
    ASSERT_TRUE(tabtest::pumpDone(tab));
    server.finish();
    // The redirect is not followed: the 302 becomes the status, and elsewhere receives no request,
    // so the token only went to the original server.
    EXPECT_EQ(tab.status, "The server returned HTTP 302. Refresh and try again.");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(ServedBearer(server.requests()[0]), "T0k");
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(ContentServerTabServerThreads, AnAddonIsSavedOrDownloadedWithItsGameForAPatchedBoot)
{
    // The patch body; the companion JSON quotes its size and hash so the saved file can be
    // checked, and gives an uppercase base CRC.
    const std::string patch = "PATCH\x01\x02\x03\x04\x05hiEOF";
    const std::string rom = ServedRom(5000);
    const std::string list = "/api/v1/items/it/companions";
    const std::string companions = R"({"items":[{"id":"c1","kind":"patch","filename":"Fix.ips","sizeBytes":)" +
                                   std::to_string(patch.size()) + R"(,"sha256":")" + ServedSha(patch) +
                                   R"(","contentPath":")" + list + R"(/c1/content","base":{"crc32":"0BADF00D"}}]})";
    const std::string manifest =
        R"({"files":[{"id":"f1","relativePath":"Game/Game.j64","kind":"rom","required":true,"size":5000,"sha256":")" +
        ServedSha(rom) + "\"}]}";
    // Once refused, the game's file list answers 403.
    std::atomic<bool> refuse{false};
    httptest::Server server;
    server.serve(20, [&](const httptest::Request &request) {
        const std::string path = httptest::requestPath(request);
        if (path == list)
            return httptest::reply(200, companions);
        if (path == list + "/c1/content")
            return httptest::reply(200, patch);
        if (path == "/api/v1/items/it/manifest")
            return refuse ? httptest::reply(403, "") : httptest::reply(200, manifest);
        if (path == "/api/v1/files/f1/content")
            return httptest::reply(200, rom);
        return httptest::reply(404, "");
    });
    ContentServerTab tab("Tovik", ServedOrigin(server), Protocol::TovikServer, Downloads());
    tab.games = {tabtest::game("it", "item")};
    tab.selectGame(0);

    tab.loadAddons();
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_TRUE(tab.addonsLoaded) << tab.status;
    ASSERT_EQ(tab.addons.size(), 1u);
    const cx::tks::Addon addon = tab.addons[0];

    tab.downloadAddon(addon, false);
    EXPECT_TRUE(tab.downloading);
    // The bar knows the size before any byte, and the job reports the same.
    EXPECT_EQ(tab.progressTotal.load(), patch.size());
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_EQ(tab.status.rfind("Saved add-on to ", 0), 0u) << tab.status;
    // What follows the prefix is the saved file's path.
    const std::string saved = tab.status.substr(std::string("Saved add-on to ").size());
    EXPECT_TRUE(std::regex_search(saved, std::regex("/Fix\\.ips$"))) << tab.status;
    EXPECT_EQ(ReadFile(saved), patch);
    EXPECT_FALSE(tab.pendingPatch.has_value());
    EXPECT_FALSE(tab.downloading);

    // A patched boot saves the patch again to the same path, then fetches the game's rom through
    // its file list; progress then shows the rom, 5000 of 5000.
    tab.downloadAddon(addon, true);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_TRUE(tab.pendingPatch.has_value()) << tab.status;
    EXPECT_TRUE(tab.status.empty());
    EXPECT_EQ(tab.pendingPatch->patch, saved);
    EXPECT_EQ(ReadFile(tab.pendingPatch->cartridge), rom);
    EXPECT_EQ(tab.pendingPatch->addon.id, "c1");
    // The base CRC arrives uppercase and is kept in lowercase.
    EXPECT_EQ(tab.pendingPatch->addon.baseCrc32, "0badf00d");
    EXPECT_EQ(tab.progressDone.load(), rom.size());
    EXPECT_EQ(tab.progressTotal.load(), rom.size());

    // The add-on is saved but the game is refused: a failure, no boot.
    tab.pendingPatch.reset();
    refuse = true;
    tab.downloadAddon(addon, true);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    // The patch is saved but the 403 on the file list fails the whole job, so no boot is queued.
    EXPECT_EQ(tab.status, "This token cannot read this library or game.");
    EXPECT_FALSE(tab.pendingPatch.has_value());
    EXPECT_FALSE(tab.downloading);
}

TEST_F(ContentServerTabServerThreads, TheCoverCacheKeepsSixtyFourAndEvictsTheLeastRecentlyDrawn)
{
    // A 300 by 100 picture; shown 128 wide it is 128 * 100 / 300 = 42.67, truncated to 42 high.
    const std::string png = ServedBytes(ArtPng(300, 100));
    httptest::Server server;
    server.serve(65, [&](const httptest::Request &request) {
        const std::string path = httptest::requestPath(request);
        return path.rfind("/api/v1/files/", 0) == 0 ? httptest::reply(200, png) : httptest::reply(404, "");
    });
    tabtest::Textures textures;
    ContentServerTab tab("Tovik", ServedOrigin(server), Protocol::TovikServer, Downloads());
    std::vector<cx::tks::Game> games;
    for (int i = 0; i < 65; i++)
        games.push_back(tabtest::game("g" + std::to_string(i), "item",
                                      "/api/v1/files/p" + std::to_string(i) + "/content"));

    for (int i = 0; i < 64; i++) {
        const cx::LibraryService::Art art = tabtest::coverWhenFetched(tab, games[(size_t)i], textures);
        ASSERT_EQ(art.state, 2) << i;
        // The counting fake numbers textures from 1 in upload order, so cover i gets texture i +
        // 1.
        EXPECT_EQ(art.texture, (unsigned)i + 1);
        EXPECT_EQ(art.width, 128);
        EXPECT_EQ(art.height, 42);
    }
    // Drawn again, the first cover is no longer the oldest: the second is.
    EXPECT_EQ(tab.cover(games[0], textures.library).texture, 1u);
    EXPECT_TRUE(textures.released.empty());

    // The 65th cover pushes out game 1's texture 2, the least recently drawn, and the cache stays
    // at 64.
    const cx::LibraryService::Art last = tabtest::coverWhenFetched(tab, games[64], textures);
    EXPECT_EQ(last.texture, 65u);
    EXPECT_EQ(tab.covers.size(), 64u);
    EXPECT_EQ(textures.released, std::vector<unsigned>{2});
    EXPECT_EQ(tab.covers.count(games[1].cover), 0u);
    EXPECT_EQ(tab.covers.count(games[0].cover), 1u);
    EXPECT_EQ(textures.uploads.size(), 65u);

    // Every other texture goes back when the covers are cleared.
    tab.clearCovers();
    server.finish();
    EXPECT_TRUE(tab.covers.empty());
    ASSERT_EQ(textures.released.size(), 65u);
    std::vector<unsigned> released = textures.released;
    std::sort(released.begin(), released.end());
    for (unsigned i = 0; i < 65; i++)
        EXPECT_EQ(released[i], i + 1);
}

TEST_F(ContentServerTabServerThreads, RefusedPicturesGiveNoCoverAndAreNotFetchedAgain)
{
    // One signature byte is changed, short23 keeps only 23 bytes, and wide is 2049 pixels wide, so
    // each is refused.
    std::string wrongSignature = ServedBytes(ArtPng(8, 8));
    wrongSignature[1] = 'Q';
    const std::string short23 = ServedBytes(ArtPng(8, 8)).substr(0, 23);
    const std::map<std::string, httptest::Reply> files = {
        {"/api/v1/files/wide/content", httptest::reply(200, ServedBytes(ArtPng(2049, 2)))},
        {"/api/v1/files/short/content", httptest::reply(200, short23)},
        {"/api/v1/files/sig/content", httptest::reply(200, wrongSignature)},
        {"/api/v1/files/json/content", httptest::reply(200, "{\"not\":\"a picture\"}")},
        {"/api/v1/files/gone/content", httptest::reply(404, "")},
        {"/api/v1/files/small/content", httptest::reply(200, ServedBytes(ArtPng(100, 50)))},
    };
    httptest::Server server;
    server.serveByPath((int)files.size(), files);
    tabtest::Textures textures;
    ContentServerTab tab("Tovik", ServedOrigin(server), Protocol::TovikServer, Downloads());

    for (const char *name : {"wide", "short", "sig", "json", "gone"}) {
        SCOPED_TRACE(name);
        const cx::tks::Game game = tabtest::game(name, "item", std::string("/api/v1/files/") + name + "/content");
        const cx::LibraryService::Art art = tabtest::coverWhenFetched(tab, game, textures);
        EXPECT_EQ(art.state, 0);
        EXPECT_EQ(art.texture, 0u);
        EXPECT_EQ(art.width, 0);
        // Asked again, the cache answers without a new request.
        const size_t asked = server.requests().size();
        EXPECT_EQ(tab.cover(game, textures.library).state, 0);
        EXPECT_TRUE(tab.coverKey.empty());
        EXPECT_EQ(server.requests().size(), asked);
    }
    EXPECT_TRUE(textures.uploads.empty());

    // A picture that fits is uploaded at its own size.
    const cx::LibraryService::Art small =
        tabtest::coverWhenFetched(tab, tabtest::game("small", "item", "/api/v1/files/small/content"), textures);
    server.finish();
    // A picture narrower than 128 is not scaled: 100 by 50 stays 100 by 50.
    EXPECT_EQ(small.state, 2);
    EXPECT_EQ(small.width, 100);
    EXPECT_EQ(small.height, 50);
    ASSERT_EQ(textures.uploads.size(), 1u);
    // Each file was requested exactly once, refused ones included.
    EXPECT_EQ(server.requests().size(), files.size());
}

TEST_F(ContentServerTabServerThreads, DestroyingATabDuringADownloadWaitsAndReleasesEveryTexture)
{
    const std::string png = ServedBytes(ArtPng(16, 16));
    // The slow game replies plus two cover files; four requests are expected in all, two for the
    // covers and two for the download.
    std::map<std::string, httptest::Reply> replies = tabtest::slowRommGame();
    replies["/assets/romm/resources/roms/12/1/cover/small.png"] = httptest::reply(200, png);
    replies["/assets/romm/resources/roms/12/2/cover/small.png"] = httptest::reply(200, png);
    httptest::Server server;
    server.serveByPath(4, replies);
    tabtest::Textures textures;
    auto tab = std::make_unique<ContentServerTab>("RomM", ServedOrigin(server), Protocol::Romm, Downloads());
    tab->games = {tabtest::game("1", "romm", "/assets/romm/resources/roms/12/1/cover/small.png"),
                  tabtest::game("2", "romm", "/assets/romm/resources/roms/12/2/cover/small.png"),
                  tabtest::game("5")};
    for (size_t i = 0; i < 2; i++)
        ASSERT_EQ(tabtest::coverWhenFetched(*tab, tab->games[i], textures).state, 2);

    tab->download(2);
    // At least 100 bytes have arrived, so the download is in the middle of its body.
    ASSERT_TRUE(tabtest::waitFor([&] { return tab->progressDone.load() >= 100; }));
    // The rest never comes: the tab's end cancels the job and waits for it.
    tab.reset();
    EXPECT_EQ(textures.released.size(), 2u);
    EXPECT_EQ(server.requests().size(), 4u);
}
