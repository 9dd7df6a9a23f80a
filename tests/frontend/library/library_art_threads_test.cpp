// The box-art pipeline end to end: the disk worker finds covers and cached
// thumbnails, the network worker downloads from a scripted HTTP server on
// the loopback through the real client, and pump turns the results into
// textures. The service's clock is moved forward instead of waiting.
#include "tests/frontend/library/library_art_fixture.h"

#include "tests/frontend/host/http_test_server.h"

#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto kArtThreadsWait = std::chrono::seconds(60);

class LibraryArtThreads : public LibraryArtFixture
{
protected:
    void SetUp() override
    {
        LibraryArtFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(server.port(), 0) << "no loopback port";
        library.thumbBase = server.url("/main/");
        library.mirrorBase = server.url("/mirror/");
    }

    // Asks for the art every couple of milliseconds, as a visible tile does,
    // and pumps, until it is ready or missing.
    cx::LibraryService::Art Settle(const cx::lib::Entry &entry)
    {
        const auto deadline = std::chrono::steady_clock::now() + kArtThreadsWait;
        cx::LibraryService::Art art = library.art(entry);
        while (art.state != 2 && art.state != 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            library.pump();
            art = library.art(entry);
        }
        EXPECT_TRUE(art.state == 2 || art.state == 3) << "the art never settled";
        return art;
    }

    // The request lines the server received that ask for the kind.
    size_t RequestsFor(const std::string &kind)
    {
        size_t n = 0;
        for (const std::string &request : server.requests())
            if (request.find("/" + kind + "/") != std::string::npos)
                ++n;
        return n;
    }

    std::string Cache(const std::string &kind, const std::string &name, const char *system = cx::lib::kThumbSystemCart)
    {
        return cx::lib::thumbnailCachePath(paths.dataDir, kind, name, system);
    }
    std::string Marker(const std::string &kind, const std::string &name)
    {
        return cx::lib::thumbnailMissPath(paths.dataDir, kind, name, cx::lib::kThumbSystemCart);
    }

    httptest::Server server;
};

TEST_F(LibraryArtThreads, AnUnidentifiedGameIsMissingWithoutARequest)
{
    server.start({httptest::reply(200, ArtBytesText(ArtPng(8, 8)))});
    Start();
    const cx::lib::Entry entry = ArtEntry("", cx::lib::Cd, 0xABCD);
    const cx::LibraryService::Art art = Settle(entry);
    EXPECT_EQ(art.state, 3);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(SlotOf(cx::lib::coverKey(entry)).retryAt, 0.0);
}

TEST_F(LibraryArtThreads, ATitleScreenIsShownWhenBothServersLackTheBoxArt)
{
    const std::vector<uint8_t> title = ArtPng(1000, 500);
    server.start({httptest::reply(404, "no"), httptest::reply(404, "no"), httptest::reply(200, ArtBytesText(title)),
                  httptest::reply(500, "spare")});
    Start();
    const cx::lib::Entry entry = ArtEntry("Disc Game", cx::lib::Cd);
    const cx::LibraryService::Art art = Settle(entry);
    ASSERT_EQ(art.state, 2);
    EXPECT_EQ(art.width, 256);
    EXPECT_EQ(art.height, 128);
    ASSERT_EQ(uploadSizes.size(), 1u);
    EXPECT_EQ(uploadSizes[0], std::make_pair(256, 128));

    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].find("GET /main/Atari%20-%20Jaguar/Named_Boxarts/Disc%20Game.png"), std::string::npos)
        << requests[0];
    EXPECT_NE(requests[1].find("GET /mirror/Atari%20-%20Jaguar%20CD/Named_Boxarts/Disc%20Game.png"),
              std::string::npos)
        << requests[1];
    EXPECT_NE(requests[2].find("GET /main/Atari%20-%20Jaguar/Named_Titles/Disc%20Game.png"), std::string::npos)
        << requests[2];
    // The main server's miss is on disk, the mirror's in memory only.
    EXPECT_TRUE(cx::fileExists(Marker("Named_Boxarts", "Disc Game")));
    EXPECT_FALSE(cx::fileExists(
        cx::lib::thumbnailMissPath(paths.dataDir, "Named_Boxarts", "Disc Game", cx::lib::kThumbSystemCd)));
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        EXPECT_EQ(library.mirrorMisses.count("Disc Game|Named_Boxarts|1"), 1u);
    }
    // The download is cached unchanged.
    std::vector<uint8_t> cached;
    ASSERT_TRUE(cx::readFile(Cache("Named_Titles", "Disc Game"), cached));
    EXPECT_TRUE(cached == title);
}

TEST_F(LibraryArtThreads, AMainServerMissIsTrustedFor30DaysThenAskedAgain)
{
    server.start({httptest::reply(404, "a"), httptest::reply(404, "b"), httptest::reply(404, "c"),
                  httptest::reply(404, "d"), httptest::reply(500, "spare"), httptest::reply(500, "spare")});
    Start();
    const cx::lib::Entry entry = ArtEntry("Cart Game", cx::lib::Cart);
    EXPECT_EQ(Settle(entry).state, 3);
    EXPECT_EQ(server.requests().size(), 3u);
    for (const char *kind : cx::lib::kThumbTypes)
        EXPECT_TRUE(cx::fileExists(Marker(kind, "Cart Game"))) << kind;
    EXPECT_EQ(SlotOf("Cart Game").retryAt, 0.0);

    // Looked for again (the art forgotten) within the 30 days: no request.
    library.invalidateArt("Cart Game");
    EXPECT_EQ(Settle(entry).state, 3);
    EXPECT_EQ(server.requests().size(), 3u);

    // The box-art marker written 31 days ago: that one thumbnail is asked
    // for once more.
    const std::string boxMarker = Marker("Named_Boxarts", "Cart Game");
    const time_t old = time(nullptr) - 31 * 86400;
    const timeval times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimes(boxMarker.c_str(), times), 0);
    library.invalidateArt("Cart Game");
    EXPECT_EQ(Settle(entry).state, 3);
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(RequestsFor("Named_Boxarts"), 2u);
    // The new 404 left a fresh marker.
    EXPECT_TRUE(cx::fileExists(boxMarker));
    library.invalidateArt("Cart Game");
    EXPECT_EQ(Settle(entry).state, 3);
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(LibraryArtThreads, FailedDownloadsAreRetriedAfter300Seconds)
{
    server.start({httptest::reply(500, "x"), httptest::reply(500, "y"), httptest::reply(500, "z"),
                  httptest::reply(200, ArtBytesText(ArtPng(300, 100))), httptest::reply(500, "spare")});
    Start();
    const cx::lib::Entry entry = ArtEntry("Flaky Game", cx::lib::Cart);
    library.entries = {entry};
    EXPECT_EQ(Settle(entry).state, 3);
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(library.status(), "Box art download failed: HTTP 500");
    EXPECT_GT(SlotOf("Flaky Game").retryAt, library.nowSec() + 290.0);
    EXPECT_EQ(library.missingArt(cx::lib::Cart), 1u);
    // Nothing of the failures reached the cache or left a marker.
    for (const char *kind : cx::lib::kThumbTypes) {
        EXPECT_FALSE(cx::fileExists(Cache(kind, "Flaky Game"))) << kind;
        EXPECT_FALSE(cx::fileExists(Marker(kind, "Flaky Game"))) << kind;
    }

    // Before the 300 s are over the art stays missing: no job is queued.
    EXPECT_EQ(library.art(entry).state, 3);

    library.clockShift.store(301.0);
    const cx::LibraryService::Art art = Settle(entry);
    ASSERT_EQ(art.state, 2);
    EXPECT_EQ(art.width, 256);
    EXPECT_EQ(art.height, 85);
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(SlotOf("Flaky Game").retryAt, 0.0);
    EXPECT_EQ(library.missingArt(cx::lib::Cart), 0u);
}

TEST_F(LibraryArtThreads, AnUnreachableServerGivesTheClientsErrorText)
{
    httptest::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    library.thumbBase = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    Start();
    const cx::lib::Entry entry = ArtEntry("Far Game", cx::lib::Cart);
    EXPECT_EQ(Settle(entry).state, 3);
    const std::string status = library.status();
    EXPECT_EQ(status.rfind("Box art download failed: ", 0), 0u) << status;
    EXPECT_EQ(status.find("HTTP"), std::string::npos) << status;
    EXPECT_GT(SlotOf("Far Game").retryAt, 0.0);
    std::lock_guard<std::mutex> lock(library.mutex);
    EXPECT_EQ(library.fetchFailures.size(), 3u);
}

// A box-art answer that is no usable PNG is never cached, is reported, and
// is not asked for again within 300 s; the other kinds answer 404.
TEST_F(LibraryArtThreads, UnusableAnswersAreReportedNotCachedAndNotFetchedAgainAtOnce)
{
    std::vector<uint8_t> truncated = ArtPng(200, 200);
    truncated.resize(truncated.size() - 40);
    std::vector<uint8_t> tooWide = ArtPng(8193, 10, 1);
    const struct {
        const char *name;
        httptest::Reply reply;
        std::string status;
    } cases[] = {
        {"truncated PNG", httptest::reply(200, ArtBytesText(truncated)),
         "Box art download failed: not a usable PNG image"},
        {"PNG over 8192 pixels", httptest::reply(200, ArtBytesText(tooWide)),
         "Box art download failed: not a usable PNG image"},
        {"HTML page", httptest::reply(200, "<html><body>" + std::string(200, 'x') + "</body></html>"),
         "Box art download failed: HTTP 200"},
        {"server error", httptest::reply(500, "oops"), "Box art download failed: HTTP 500"},
    };
    Start();
    int round = 0;
    for (const auto &c : cases) {
        httptest::Server one;
        ASSERT_NE(one.port(), 0);
        one.start({c.reply, httptest::reply(404, "t"), httptest::reply(404, "s"), httptest::reply(500, "spare")});
        // Each case has its own game, so the servers' addresses do not
        // matter to the failure map; the base is read by the next job.
        library.thumbBase = one.url("/");
        const std::string name = "Broken Game " + std::to_string(round++);
        const cx::lib::Entry entry = ArtEntry(name, cx::lib::Cart);
        EXPECT_EQ(Settle(entry).state, 3) << c.name;
        EXPECT_EQ(library.status(), c.status) << c.name;
        EXPECT_FALSE(cx::fileExists(Cache("Named_Boxarts", name))) << c.name;
        EXPECT_GT(SlotOf(name).retryAt, 0.0) << c.name;

        // Asked for again within 300 s: no new request.
        library.invalidateArt(name);
        EXPECT_EQ(Settle(entry).state, 3) << c.name;
        const std::vector<std::string> requests = one.requests();
        EXPECT_EQ(requests.size(), 3u) << c.name;
        size_t boxArt = 0;
        for (const std::string &request : requests)
            boxArt += request.find("/Named_Boxarts/") != std::string::npos ? 1 : 0;
        EXPECT_EQ(boxArt, 1u) << c.name;
    }
}

TEST_F(LibraryArtThreads, ACacheThatCannotBeWrittenIsReportedAndNotFetchedAgainAtOnce)
{
    // A file where the thumbnails folder belongs.
    ASSERT_TRUE(ArtWriteFile(paths.dataDir + "thumbnails", {1}));
    server.start({httptest::reply(200, ArtBytesText(ArtPng(30, 30))), httptest::reply(500, "t"),
                  httptest::reply(500, "s"), httptest::reply(500, "spare")});
    Start();
    const cx::lib::Entry entry = ArtEntry("Homeless Game", cx::lib::Cart);
    EXPECT_EQ(Settle(entry).state, 3);
    EXPECT_EQ(library.status().rfind("Box art download failed: ", 0), 0u) << library.status();
    EXPECT_EQ(server.requests().size(), 3u);
    // The box-art failure is the first one recorded; the status names it
    // only while it is the latest, so the failure map is what is checked.
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        EXPECT_EQ(library.fetchFailures.count("Homeless Game|Named_Boxarts|0"), 1u);
    }
    library.invalidateArt("Homeless Game");
    EXPECT_EQ(Settle(entry).state, 3);
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(RequestsFor("Named_Boxarts"), 1u);
}

TEST_F(LibraryArtThreads, AStoppingServiceAbandonsTheDownloadQuietly)
{
    // The answer stops half-way until the gate opens; the service is
    // stopping by then.
    const std::string body = ArtBytesText(ArtPng(64, 64));
    httptest::Reply held = httptest::reply(200, body);
    held.tail = held.head.substr(held.head.size() - body.size() / 2);
    held.head.resize(held.head.size() - body.size() / 2);
    held.gated = true;
    server.start({held, httptest::reply(200, body)});
    Start();
    const std::string statusBefore = library.status();
    const cx::lib::Entry entry = ArtEntry("Stopped Game", cx::lib::Cart);
    EXPECT_EQ(library.art(entry).state, 1);
    const auto deadline = std::chrono::steady_clock::now() + kArtThreadsWait;
    while (server.requests().empty() && std::chrono::steady_clock::now() < deadline) {
        library.art(entry);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server.requests().size(), 1u);
    library.stopping.store(true);
    server.openGate();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    library.netWorker.post([done] { done->set_value(); });
    ASSERT_EQ(ran.wait_for(kArtThreadsWait), std::future_status::ready) << "the network worker hangs";

    EXPECT_EQ(library.status(), statusBefore);
    EXPECT_FALSE(cx::fileExists(Cache("Named_Boxarts", "Stopped Game")));
    EXPECT_FALSE(cx::fileExists(Marker("Named_Boxarts", "Stopped Game")));
    EXPECT_EQ(library.downloads.load(), 0);
    EXPECT_EQ(server.requests().size(), 1u);
    std::lock_guard<std::mutex> lock(library.mutex);
    EXPECT_TRUE(library.decoded.empty());
}

TEST_F(LibraryArtThreads, LocalCoversComeFirstAndBrokenCachedThumbnailsAreDeleted)
{
    library.downloadArt.store(false);
    server.start({httptest::reply(500, "spare")});
    Start();
    library.downloadArt.store(false);

    // A broken cached thumbnail: deleted, and without downloads the art is
    // missing.
    const cx::lib::Entry plain = ArtEntry("Plain Game", cx::lib::Cart);
    const std::string cache = Cache("Named_Boxarts", "Plain Game");
    SDL_CreateDirectory(cx::pathDir(cache).c_str());
    ASSERT_TRUE(ArtWriteFile(cache, std::vector<uint8_t>(300, 0x55)));
    EXPECT_EQ(Settle(plain).state, 3);
    EXPECT_FALSE(cx::fileExists(cache));

    // A good cached snap is found after the kinds before it.
    const std::string snap = Cache("Named_Snaps", "Plain Game");
    SDL_CreateDirectory(cx::pathDir(snap).c_str());
    ASSERT_TRUE(ArtWriteFile(snap, ArtPng(40, 30)));
    library.invalidateArt("Plain Game");
    cx::LibraryService::Art art = Settle(plain);
    EXPECT_EQ(art.state, 2);
    EXPECT_EQ(art.width, 40);

    // A cover placed by hand under the title wins over the cache, and a
    // custom cover over both; an unusable hand-placed one is passed over.
    SDL_CreateDirectory((paths.dataDir + "covers/").c_str());
    ASSERT_TRUE(ArtWriteFile(cx::lib::localCoverPath(paths.dataDir, "Plain Game"), std::vector<uint8_t>(99, 1)));
    library.invalidateArt("Plain Game");
    EXPECT_EQ(Settle(plain).width, 40);
    ASSERT_TRUE(ArtWriteFile(cx::lib::localCoverPath(paths.dataDir, "Plain Game"), ArtPng(300, 100)));
    library.invalidateArt("Plain Game");
    art = Settle(plain);
    EXPECT_EQ(art.width, 256);
    EXPECT_EQ(art.height, 85);
    ASSERT_TRUE(ArtWriteFile(dir + "/mine.png", ArtPng(20, 60)));
    ASSERT_TRUE(library.setCover(plain, dir + "/mine.png"));
    art = Settle(plain);
    EXPECT_EQ(art.width, 20);
    EXPECT_EQ(art.height, 60);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(cx::fileExists(snap));
}

TEST_F(LibraryArtThreads, ArtThatLeftTheScreenIsNotDecoded)
{
    server.start({httptest::reply(500, "spare")});
    Start();
    {
        // Asked for long ago: the job finds it unwanted.
        std::lock_guard<std::mutex> lock(library.mutex);
        library.slots["Passing Game"].lastUse = library.nowSec() - 10.0;
        library.slots["Passing Game"].state = 1;
    }
    cx::LibraryService::ArtJob job;
    job.key = "Passing Game";
    job.datName = "Passing Game";
    library.decodeJob(job);
    library.fetchJob(job, "Named_Boxarts", 0);
    EXPECT_EQ(SlotOf("Passing Game").state, 0);
    EXPECT_TRUE(server.requests().empty());
    library.pump();
    EXPECT_TRUE(uploadSizes.empty());
}

}  // namespace
