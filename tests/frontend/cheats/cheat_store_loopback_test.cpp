// The community store on its real job thread with the real download function,
// against a scripted HTTP server on the loopback: installs end to end, the
// transport's failures as the store reports them, and stopping during a
// transfer that never ends.
#include "cheats/cheat_store.h"
#include "host/http.h"
#include "library/library_service.h"

#include "tests/frontend/cheats/cheat_store_fixture.h"
#include "tests/frontend/host/http_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using httptest::Reply;
using httptest::Server;
using store_test::EntryFor;
using store_test::Manifest;
using store_test::PackText;

// kLoopCart is the cartridge the window opens for; kLoopOther is the second pack's cartridge.
const uint32_t kLoopCart = 0x1234ABCD;
const uint32_t kLoopOther = 0x00C0FFEE;
// Upper bound for every wait in these tests, so a hang fails the test instead of blocking it.
const auto kLoopBound = std::chrono::seconds(30);

// The store's message for a transport failure, with the reason set between fixed text.
std::string Framed(const std::string &reason)
{
    return "Could not reach the cheat store: " + reason + ". Installed packs still work.";
}

class CheatStoreThreads : public store_test::StoreTest
{
protected:
    // Replaces the fixture's map download and immediate running: jobs go to a real worker thread
    // and downloads go through downloadStoreFile with the store's cancel flag, captured when SetUp
    // runs.
    void SetUp() override
    {
        StoreTest::SetUp();
        worker.start();
        store.post = [this](std::function<void()> job) { worker.post(std::move(job)); };
        store.fetch = [flag = store.cancelFlag()](const std::string &url, uint64_t limit, std::string &body,
                                                  std::string &error) {
            return cx::downloadStoreFile(url, limit, body, error, flag);
        };
    }

    void TearDown() override
    {
        // The store is stopped first, then the worker, then the base teardown runs.
        store.stop();
        worker.stop();
        StoreTest::TearDown();
    }

    // The base gets /cheats appended, so requests reach /cheats/... on the server, as the request
    // heads show.
    void Use(const std::string &base) { store.setBaseUrl(base + "/cheats"); }

    // Pumps until the store is idle; false when that takes too long.
    bool WaitIdle()
    {
        const auto end = std::chrono::steady_clock::now() + kLoopBound;
        while (std::chrono::steady_clock::now() < end) {
            // Pumping delivers the worker's results to the store on this thread; the loop polls
            // every 10 ms until busy clears or kLoopBound passes.
            store.pump(mgr);
            if (!store.busy)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Opens the window for the cartridge and waits for the manifest.
    void FetchManifest()
    {
        // With downloads allowed, opening the window starts the manifest check at once, so
        // checking is already set on return.
        store.windowOpened(kLoopCart, settings);
        ASSERT_TRUE(store.checking);
        ASSERT_TRUE(WaitIdle());
    }

    // The packs differ in CRC, count and name prefix, so one installed in place of the other
    // shows.
    const std::string packA = PackText(kLoopCart, 2, "A ");
    const std::string packB = PackText(kLoopOther, 3, "B ");
    const std::string manifest =
        Manifest({EntryFor(kLoopCart, packA, "packs/a.cht", "\"title\":\"Pack A\""),
                  EntryFor(kLoopOther, packB, "packs/b.cht", "\"title\":\"Pack B\"")});
    cx::Worker worker;
};

TEST_F(CheatStoreThreads, InstallsEndToEnd)
{
    Server server;
    // The server answers in order: the manifest, then pack A, then pack B.
    server.start({httptest::reply(200, manifest), httptest::reply(200, packA), httptest::reply(200, packB)});
    Use(server.url(""));
    FetchManifest();
    EXPECT_EQ(store.message, "");
    EXPECT_EQ(store.offers.size(), 2u);
    // The manifest is saved unchanged.
    EXPECT_EQ(ReadFile(Path("community/manifest.json")), manifest);
    EXPECT_EQ(store.state(kLoopCart), cx::CheatStore::PackState::Available);

    ASSERT_TRUE(store.install(kLoopCart)) << store.message;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(store.message, "Installed Pack A.");
    ASSERT_TRUE(store.install(kLoopOther)) << store.message;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(store.message, "Installed Pack B.");
    EXPECT_EQ(ReadFile(store.chtPath(kLoopCart)), packA);
    EXPECT_EQ(ReadFile(store.chtPath(kLoopOther)), packB);
    // The sidecar holds the offer's raw index entry.
    EXPECT_EQ(ReadFile(store.sidecarPath(kLoopCart)), store.offered(kLoopCart)->raw);
    EXPECT_EQ(store.state(kLoopCart), cx::CheatStore::PackState::Current);

    server.finish();
    const std::vector<std::string> heads = server.requests();
    ASSERT_EQ(heads.size(), 3u);
    // rfind at 0 tests that each head begins with that request line.
    EXPECT_EQ(heads[0].rfind("GET /cheats/manifest.json HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_EQ(heads[1].rfind("GET /cheats/packs/a.cht HTTP/1.1\r\n", 0), 0u) << heads[1];
    EXPECT_EQ(heads[2].rfind("GET /cheats/packs/b.cht HTTP/1.1\r\n", 0), 0u) << heads[2];
}

TEST_F(CheatStoreThreads, TransportFailuresOfTheManifestAreReported)
{
    Reply cut;
    // The head promises 100 bytes but only 11 follow, {"format":1, so 100 - 11 = 89 remain, as the
    // expected message says.
    cut.head = "HTTP/1.1 200 X\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"format\":1";
    const struct {
        const char *name;
        Reply reply;
        std::string message;
    } cases[] = {
        {"404", httptest::reply(404, "missing"), Framed("HTTP 404")},
        {"too large", httptest::reply(200, std::string(262145, ' ')), Framed("response too large")},
        {"closed mid-body", cut, Framed("read failed: transfer closed with 89 bytes remaining to read")},
        {"not understood", httptest::reply(200, "{\"format\":3}"), "Store manifest not understood (format 3)."},
    };
    for (const auto &c : cases) {
        // On each failure the manifest stays unknown, nothing is saved and settings get no checked
        // time.
        SCOPED_TRACE(c.name);
        Server server;
        server.start({c.reply});
        Use(server.url(""));
        store.windowOpened(kLoopCart, settings);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(store.message, c.message);
        EXPECT_FALSE(store.manifestKnown);
        EXPECT_FALSE(Exists(Path("community/manifest.json")));
        EXPECT_FALSE(settings.has("cheats.community.checked"));
    }
}

TEST_F(CheatStoreThreads, ARefusedConnectionGivesTheTransportText)
{
    httptest::RefusingPort refusing;
    const std::string base = "http://127.0.0.1:" + std::to_string(refusing.port());
    cx::http::Response direct;
    // The same URL fetched directly gives the transport's own error, which the store's message
    // must frame.
    ASSERT_FALSE(cx::http::get(base + "/cheats/manifest.json", direct, 1024));
    ASSERT_FALSE(direct.error.empty());
    Use(base);
    FetchManifest();
    // libcurl names how long the attempt took; that part differs between the
    // two attempts, the rest must not.
    EXPECT_EQ(httptest::withoutElapsedTime(store.message), httptest::withoutElapsedTime(Framed(direct.error)));
}

TEST_F(CheatStoreThreads, APackChangedOnTheServerIsNotInstalled)
{
    // Same length as packA but other names, so the byte count in the index matches and only the
    // sha256 differs.
    const std::string changed = PackText(kLoopCart, 2, "Z ");
    ASSERT_EQ(changed.size(), packA.size());
    Server server;
    server.start({httptest::reply(200, manifest), httptest::reply(200, changed)});
    Use(server.url(""));
    FetchManifest();
    ASSERT_TRUE(store.install(kLoopCart)) << store.message;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(store.message,
              "Pack changed on the server (checksum differs from the index): check for updates again.");
    // The pack that failed the check is never written.
    EXPECT_FALSE(Exists(store.chtPath(kLoopCart)));
}

TEST_F(CheatStoreThreads, TheDownloadFunctionHandsOutOnlyA200Body)
{
    Server server;
    server.start({httptest::reply(404, "body"), httptest::reply(200, "fine")});
    std::string body = "untouched", error;
    // A 404 sets error to HTTP 404 and leaves body as it was; the second request gets the 200
    // reply.
    EXPECT_FALSE(cx::downloadStoreFile(server.url("/x"), 100, body, error, nullptr));
    EXPECT_EQ(error, "HTTP 404");
    EXPECT_EQ(body, "untouched");
    EXPECT_TRUE(cx::downloadStoreFile(server.url("/x"), 100, body, error, nullptr));
    EXPECT_EQ(body, "fine");
}

// The server accepts and never answers; stop must still return, deliver
// nothing and leave the store idle.
TEST_F(CheatStoreThreads, StopDuringAStalledTransferReturns)
{
    // One run stalls on the manifest request, the other on the pack download after a normal
    // manifest.
    for (const bool install : {false, true}) {
        SCOPED_TRACE(install ? "install" : "manifest");
        Reply silent;
        silent.gated = true;
        Server server;
        std::vector<Reply> script;
        if (install)
            script.push_back(httptest::reply(200, manifest));
        script.push_back(silent);
        server.start(script);

        // A separate store with its own folder and no clock or notify, sharing the fixture's
        // worker.
        cx::CheatStore stalled;
        stalled.setDir(Path("stalled"));
        stalled.setBaseUrl(server.url("/cheats"));
        stalled.downloadsAllowed = [] { return true; };
        stalled.post = [this](std::function<void()> job) { worker.post(std::move(job)); };
        stalled.fetch = [flag = stalled.cancelFlag()](const std::string &url, uint64_t limit, std::string &body,
                                                      std::string &error) {
            return cx::downloadStoreFile(url, limit, body, error, flag);
        };
        if (install) {
            stalled.windowOpened(kLoopCart, settings);
            const auto end = std::chrono::steady_clock::now() + kLoopBound;
            // This store is pumped here, since WaitIdle only pumps the fixture's store.
            while (stalled.busy && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                stalled.pump(mgr);
            }
            ASSERT_TRUE(stalled.manifestKnown) << stalled.message;
            ASSERT_TRUE(stalled.install(kLoopCart)) << stalled.message;
            EXPECT_EQ(stalled.pendingCrc, kLoopCart);
        } else {
            stalled.windowOpened(kLoopCart, settings);
            EXPECT_TRUE(stalled.checking);
        }
        // Stop once the request is at the server, so the job is inside it.
        const size_t wanted = install ? 2 : 1;
        const auto end = std::chrono::steady_clock::now() + kLoopBound;
        while (server.requests().size() < wanted && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server.requests().size(), wanted);

        // Set first so that any result delivered after stop would overwrite it and fail the check
        // below.
        stalled.message = "before";
        // stop runs on its own thread so that a hang shows as a timeout instead of freezing the
        // test.
        auto stopped = std::async(std::launch::async, [&] { stalled.stop(); });
        ASSERT_EQ(stopped.wait_for(kLoopBound), std::future_status::ready) << "stop hung";
        stopped.get();
        EXPECT_FALSE(stalled.busy);
        EXPECT_FALSE(stalled.checking);
        EXPECT_EQ(stalled.pendingCrc, 0u);
        stalled.pump(mgr);
        EXPECT_EQ(stalled.message, "before");
        EXPECT_FALSE(Exists(stalled.chtPath(kLoopCart)));
        // The job itself has ended: the worker is free again.
        const auto idle = std::chrono::steady_clock::now() + kLoopBound;
        // The worker's queue must drain, showing the stalled job returned.
        while (worker.pending() > 0 && std::chrono::steady_clock::now() < idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(worker.pending(), 0u);
        // Under the shared mutex, no results are queued and no job counts as active.
        std::lock_guard<std::mutex> lock(stalled.shared->mutex);
        EXPECT_TRUE(stalled.shared->results.empty());
        EXPECT_EQ(stalled.shared->active, 0u);
    }
}

}  // namespace
