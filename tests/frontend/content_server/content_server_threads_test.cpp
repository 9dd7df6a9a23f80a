// The content-server client over the real HTTP layer against the scripted
// loopback server (which answers on a thread of its own): the request it
// sends, redirects, the size limits of JSON answers and of downloaded files,
// bodies cut short and refused connections. Every wait is bounded.
#include "content_server/content_server_helpers.h"

#include "cheats/sha256.h"
#include "tests/frontend/content_server/content_server_fixture.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using cstest::ThrownText;
using cx::tks::Client;
using cx::tks::File;
using cx::tks::Protocol;

namespace {

// Identity whose SHA-256 names the folder under content-server that a download set goes to, as the
// size-limit test spells out.
const char kLoopIdentity[] = "tks\nlib\nloopback";

// Origin of the loopback server on the port it was given.
std::string LoopOrigin(const httptest::Server &server)
{
    return "http://127.0.0.1:" + std::to_string(server.port());
}

File LoopFile(const std::string &relativePath, const std::string &requestPath, const std::string &body)
{
    // The hash and size come from the given body, so a download verifies only when the server
    // sends exactly these bytes. The relative path is passed twice.
    return File{relativePath, relativePath, requestPath, cx::sha256Hex(body.data(), body.size()), body.size(), true};
}

class ContentServerThreads : public TempDirTest
{
protected:
    // Downloads the files with token "T" over the real HTTP get, into dir/content-server,
    // declaring the sum of their sizes as the total. It returns the path of the launch file and
    // passes no progress callback.
    std::string DownloadSet(const httptest::Server &server, std::vector<File> &files, const std::string &launch)
    {
        uint64_t total = 0;
        for (const File &f : files)
            total += f.size;
        return cx::tks::downloadFiles(LoopOrigin(server), "T", cx::http::get, files, launch, total,
                                      dir + "/content-server", kLoopIdentity, true, nullptr, cx::tks::Progress());
    }
};

}  // namespace

TEST_F(ContentServerThreads, JsonSendsTheBearerTokenAndDoesNotFollowARedirect)
{
    httptest::Server server;
    server.start({httptest::redirect("/elsewhere", "{}")});
    const Client client(LoopOrigin(server), "T", cx::http::get, Protocol::TovikServer);
    // A 302 is turned into this error text instead of being followed, so the server sees exactly
    // one request.
    EXPECT_EQ(ThrownText([&] { client.json("/api/libraries", nullptr, false); }),
              "The server returned HTTP 302. Refresh and try again.");
    server.finish();
    const std::vector<std::string> heads = server.requests();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].rfind("GET /api/libraries HTTP/1.1\r\n", 0), 0u) << heads[0];
    // The request line and the bearer header are checked on the raw head the server received.
    EXPECT_NE(heads[0].find("\r\nAuthorization: Bearer T\r\n"), std::string::npos) << heads[0];
}

TEST_F(ContentServerThreads, JsonAnswersAreReadUpTo8MiB)
{
    httptest::Server server;
    const std::string small = "{\"name\":\"" + std::string(1000, 'x') + "\"}";
    // 9u << 20 is 9,437,184 bytes of padding, past the 8 MiB (8,388,608-byte) limit, while the
    // 1000-character answer is read whole.
    const std::string huge = "{\"pad\":\"" + std::string(9u << 20, 'x') + "\"}";
    server.serveByPath(2, {{"/small", httptest::reply(200, small)}, {"/huge", httptest::reply(200, huge)}});
    const Client client(LoopOrigin(server), "", cx::http::get, Protocol::Romm);
    EXPECT_EQ(client.json("/small", nullptr, false)["name"].stringValue, std::string(1000, 'x'));
    EXPECT_EQ(ThrownText([&] { client.json("/huge", nullptr, false); }), "response too large");
}

TEST_F(ContentServerThreads, ATwoFileSetIsDownloadedVerifiedAndPublished)
{
    httptest::Server server;
    const std::string cue = "FILE \"Track 01.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n";
    // Bytes vary by offset, so corruption anywhere in the 300000 bytes changes the hash and fails
    // verification.
    std::string track(300000, '\0');
    for (size_t i = 0; i < track.size(); i++)
        track[i] = (char)(i * 13 + (i >> 8));
    server.serveByPath(2, {{"/api/v1/files/1/content", httptest::reply(200, cue)},
                           {"/api/v1/files/2/content", httptest::reply(200, track)}});
    std::vector<File> files = {LoopFile("Game/Game.cue", cx::tks::contentPath("files", "1"), cue),
                               LoopFile("Game/Track 01.bin", cx::tks::contentPath("files", "2"), track)};
    const std::string path = DownloadSet(server, files, "Game/Game.cue");
    server.finish();
    // The cue is published under Game with "-tks-" in its name. The track keeps the name "Track
    // 01.bin", the name the cue's own text uses, in the same folder.
    EXPECT_NE(path.find("/Game/Game-tks-"), std::string::npos) << path;
    EXPECT_EQ(ReadFile(path), cue);
    EXPECT_EQ(ReadFile(path.substr(0, path.rfind('/')) + "/Track 01.bin"), track);
    // Every request of the set carries the token, not only the first.
    for (const std::string &head : server.requests())
        EXPECT_NE(head.find("\r\nAuthorization: Bearer T\r\n"), std::string::npos);
}

TEST_F(ContentServerThreads, AServerCannotSendMoreThanTheDeclaredSize)
{
    httptest::Server server;
    // The server sends 150 bytes for a file declared at 100, and the download stops with "response
    // too large".
    server.start({httptest::reply(200, std::string(150, 'm'))});
    std::vector<File> files = {LoopFile("Game.j64", "/f", std::string(100, 'm'))};
    EXPECT_EQ(ThrownText([&] { DownloadSet(server, files, "Game.j64"); }), "response too large");
    server.finish();
    // The identity's folder is dir/content-server/ plus the SHA-256 of kLoopIdentity; sizeof minus
    // one leaves out the terminating null.
    const std::string base = dir + "/content-server/" + cx::sha256Hex(kLoopIdentity, sizeof kLoopIdentity - 1);
    // No staging folder, nothing published, and not the game's folder either.
    EXPECT_FALSE(std::filesystem::exists(base));
    EXPECT_FALSE(std::filesystem::exists(dir + "/content-server"));
}

TEST_F(ContentServerThreads, AServerThatClosesEarlyGivesTheIncompleteSentence)
{
    httptest::Server server;
    httptest::Reply closing;
    // A 200 head with Connection: close and no length, followed by 60 of the 100 declared bytes,
    // after which the socket closes.
    closing.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(60, 'c');
    server.start({closing});
    std::vector<File> files = {LoopFile("Game.j64", "/f", std::string(100, 'c'))};
    EXPECT_EQ(ThrownText([&] { DownloadSet(server, files, "Game.j64"); }),
              "The download was incomplete. Refresh and try again.");
}

TEST_F(ContentServerThreads, ARefusedPortGivesTheTransportText)
{
    httptest::RefusingPort refusing;
    const std::string origin = "http://127.0.0.1:" + std::to_string(refusing.port());
    cx::http::Response direct;
    // The same get is called directly, with a 1024-byte limit, to capture the transport's own
    // error text for comparison.
    ASSERT_FALSE(cx::http::get(origin + "/api/x", direct, 1024));
    ASSERT_FALSE(direct.error.empty());
    const Client client(origin, "T", cx::http::get, Protocol::TovikServer);
    // The transport's own text reaches the user; only the time libcurl names differs.
    EXPECT_EQ(httptest::withoutElapsedTime(ThrownText([&] { client.json("/api/x", nullptr, false); })),
              httptest::withoutElapsedTime(direct.error));
}
