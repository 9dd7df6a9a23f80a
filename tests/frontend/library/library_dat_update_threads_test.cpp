// The game-database update against a scripted HTTP server on the loopback:
// the network worker downloads through the real HTTP client, checks and
// stores the files, and reports on the status line; pump reloads what was
// stored.
#include "tests/frontend/library/library_dats_fixture.h"

#include "tests/frontend/host/http_test_server.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kDatUpdateCart[] = "Atari - Jaguar.dat";
const char kDatUpdateDisc[] = "Atari - Jaguar CD.dat";
const char kDatUpdateNotADat[] = "Game database update failed: the downloaded file is not a game database";
// The longest a test waits for the network worker; the server's own waits
// are shorter, so this is reached only when something hangs.
constexpr auto kDatUpdateWait = std::chrono::seconds(60);

class LibraryDatUpdateThreads : public LibraryDatsFixture
{
protected:
    void SetUp() override
    {
        LibraryDatsFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(server.port(), 0) << "no loopback port";
        library.dbBase = server.url("/");
    }

    // Returns once every job posted to the network worker so far has run.
    void WaitForNetWorker()
    {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        library.netWorker.post([done] { done->set_value(); });
        ASSERT_EQ(ran.wait_for(kDatUpdateWait), std::future_status::ready) << "the network worker hangs";
    }

    // Runs one update to its end.
    void Update()
    {
        library.updateDatabase();
        WaitForNetWorker();
    }

    bool DatsChanged()
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        return library.datsChanged;
    }

    httptest::Server server;
};

TEST_F(LibraryDatUpdateThreads, BothFilesAreStoredUnchangedAndReloaded)
{
    const std::string cart = DatText("20240301-000000", 5, "Cart");
    const std::string disc = DatText("20240302-000000", 6, "Disc");
    server.start({httptest::reply(200, cart), httptest::reply(200, disc)});

    // The worker is held, so the update is seen waiting.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    library.netWorker.post([opened] {
        EXPECT_EQ(opened.wait_for(kDatUpdateWait), std::future_status::ready) << "the held job was never let go";
    });
    library.updateDatabase();
    EXPECT_EQ(library.status(), "Updating game database...");
    EXPECT_EQ(library.downloads.load(), 1);
    EXPECT_TRUE(library.netBusy());
    gate.set_value();
    WaitForNetWorker();

    EXPECT_EQ(library.status(), "Game database updated.");
    EXPECT_EQ(ReadFile(DownloadedPath(kDatUpdateCart)), cart);
    EXPECT_EQ(ReadFile(DownloadedPath(kDatUpdateDisc)), disc);
    EXPECT_EQ(library.downloads.load(), 0);
    EXPECT_TRUE(DatsChanged());
    server.finish();
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /no-intro/Atari%20-%20Jaguar.dat HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1].rfind("GET /redump/Atari%20-%20Jaguar%20CD.dat HTTP/1.1\r\n", 0), 0u) << requests[1];

    // Not in use until the next pump.
    EXPECT_EQ(library.cartDatInfo(), "none");
    library.pump();
    EXPECT_FALSE(DatsChanged());
    EXPECT_EQ(library.cartDatInfo(), "20240301-000000, 5 titles");
    EXPECT_EQ(library.discDatInfo(), "20240302-000000, 6 titles");
}

TEST_F(LibraryDatUpdateThreads, WhatIsNoGameDatabaseIsRefusedAndTheStoredCopyStays)
{
    const std::string html = "<!DOCTYPE html>\n<html><head><title>Not here</title></head>"
                             "<body><p>(moved)</p></body></html>\n";
    const struct {
        const char *what;
        std::string body;
    } cases[] = {
        {"an HTML page", html},
        {"four games", DatText("9", 4)},
        {"a header alone", DatText("9", 0)},
        {"an empty body", ""},
    };
    const std::string stored = DatText("1", 5, "Stored");
    WriteFile(DownloadedPath(kDatUpdateCart), stored);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        httptest::Server each;
        ASSERT_NE(each.port(), 0);
        library.dbBase = each.url("/");
        each.start({httptest::reply(200, c.body), httptest::reply(200, c.body)});
        Update();
        EXPECT_EQ(library.status(), kDatUpdateNotADat);
        EXPECT_EQ(ReadFile(DownloadedPath(kDatUpdateCart)), stored);
        EXPECT_FALSE(Exists(DownloadedPath(kDatUpdateDisc)));
        EXPECT_FALSE(DatsChanged());
        EXPECT_EQ(library.downloads.load(), 0);
    }
}

TEST_F(LibraryDatUpdateThreads, AGoodCartridgeFileIsUsedWhenTheDiscFileFails)
{
    WriteFile(DownloadedPath(kDatUpdateDisc), DatText("1", 5, "StoredDisc"));
    library.loadDats();
    const std::string cart = DatText("20240401", 7, "Cart");
    server.start({httptest::reply(200, cart), httptest::reply(404, "Not Found")});
    Update();
    EXPECT_EQ(library.status(), "Game database update failed: HTTP 404");
    EXPECT_EQ(ReadFile(DownloadedPath(kDatUpdateCart)), cart);
    EXPECT_TRUE(DatsChanged());

    library.pump();
    EXPECT_EQ(library.cartDatInfo(), "20240401, 7 titles");
    // The disc DAT in use before is still the one in use.
    EXPECT_EQ(FirstGame(library.cdDat), "StoredDisc 1 (World)");
    // The failure stays on the status line.
    EXPECT_EQ(library.status(), "Game database update failed: HTTP 404");
}

TEST_F(LibraryDatUpdateThreads, ABodyOver8MiBIsRefusedAndTheLaterFailureIsReported)
{
    // 8 MiB and one byte: a game list that would parse if it were taken.
    std::string big = DatText("1", 5);
    big.resize(8388609, ' ');
    server.start({httptest::reply(500, "busy"), httptest::reply(200, big)});
    Update();
    EXPECT_EQ(library.status(), "Game database update failed: response too large");
    EXPECT_FALSE(Exists(DownloadedPath(kDatUpdateCart)));
    EXPECT_FALSE(Exists(DownloadedPath(kDatUpdateDisc)));
    EXPECT_FALSE(DatsChanged());
}

TEST_F(LibraryDatUpdateThreads, AFailedRequestGivesTheClientsOwnText)
{
    // Nothing listens here: both requests fail before any status.
    httptest::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    library.dbBase = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    Update();
    EXPECT_EQ(library.status().rfind("Game database update failed: request failed: Failed to connect to 127.0.0.1", 0), 0u)
        << library.status();
    EXPECT_FALSE(DatsChanged());
    EXPECT_EQ(library.downloads.load(), 0);
}

TEST_F(LibraryDatUpdateThreads, AStoppingServiceWritesNoStatusAndNoFile)
{
    // The first answer stops half-way until the gate opens; the service is
    // stopping by then, so the download is abandoned or never begun.
    const std::string cart = DatText("1", 5);
    httptest::Reply held = httptest::reply(200, cart);
    held.tail = held.head.substr(held.head.size() - cart.size() / 2);
    held.head.resize(held.head.size() - cart.size() / 2);
    held.gated = true;
    server.start({held, httptest::reply(200, DatText("1", 5))});
    library.updateDatabase();
    library.stopping.store(true);
    server.openGate();
    WaitForNetWorker();
    EXPECT_EQ(library.status(), "Updating game database...");
    EXPECT_FALSE(Exists(DownloadedPath(kDatUpdateCart)));
    EXPECT_FALSE(Exists(DownloadedPath(kDatUpdateDisc)));
    EXPECT_FALSE(DatsChanged());
    EXPECT_EQ(library.downloads.load(), 0);
}

TEST_F(LibraryDatUpdateThreads, AJobDroppedUnrunGivesItsBusyCountBack)
{
    // With its thread ended the worker keeps posted jobs queued, and its
    // next stop destroys them unrun.
    library.netWorker.stop();
    library.updateDatabase();
    EXPECT_EQ(library.downloads.load(), 1);
    EXPECT_TRUE(library.netBusy());
    library.netWorker.stop();
    EXPECT_EQ(library.downloads.load(), 0);
    EXPECT_FALSE(library.netBusy());
    EXPECT_EQ(library.status(), "Updating game database...");
}

// "library/db" is a plain file, so nothing can be written below it, whoever
// runs the test.
class LibraryDatUpdateBlockedThreads : public LibraryDatUpdateThreads
{
protected:
    void BeforeStart() override
    {
        std::filesystem::create_directories(dir + "/library");
        WriteFile(dir + "/library/db", "not a folder");
    }
};

TEST_F(LibraryDatUpdateBlockedThreads, AFileThatCannotBeWrittenIsReportedByPath)
{
    server.start({httptest::reply(200, DatText("1", 5)), httptest::reply(200, DatText("1", 5))});
    Update();
    EXPECT_EQ(library.status(), "Game database update failed: cannot write " + dir + "/library/db/" + kDatUpdateDisc);
    EXPECT_FALSE(DatsChanged());
    EXPECT_EQ(ReadFile(dir + "/library/db"), "not a folder");
}

}  // namespace
