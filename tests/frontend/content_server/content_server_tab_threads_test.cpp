// A content-server tab's jobs on its worker threads: one job at a time, what
// the runner makes of a throw, a newer result replacing an untaken one, the
// browse cursor over a fake transport, and connect, browse, cover and
// download end to end against the loopback server playing a RomM server,
// with a cancel during a slow download. Every wait is bounded.
#include "content_server/browser.h"

#include "tests/frontend/content_server/content_server_fixture.h"
#include "tests/frontend/content_server/tab_fixture.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/frontend/library/library_art_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using cx::ContentServerTab;
using cx::tks::Protocol;
using Kind = ContentServerTab::Result::Kind;

namespace {

// System id for the game built by hand in the cancel test.
const char kJobsCart[] = "com.marrowgate.jaguar";

// A Result of the given kind with every other field at its default, as a job would return it.
ContentServerTab::Result JobsResult(Kind kind)
{
    ContentServerTab::Result result;
    result.kind = kind;
    return result;
}

// The RomM listing request exactly as the tab sends it, with the page offset and search term
// appended. The fake transport and the loopback server match replies on this whole string, so any
// change to the tab's query has to be made here too.
std::string JobsRommPage(const std::string &offset, const std::string &search)
{
    return "/api/roms?limit=100&offset=" + offset +
           "&platform_ids=12&with_char_index=false&with_rom_id_index=false&with_filter_values=false"
           "&with_files=false&with_total=true&search_term=" +
           search;
}

// Each offset holds a different byte, so a dropped, doubled or misplaced chunk shows up in the
// comparison. For example, offset 300 gives 300*13 + 1 = 3901, stored as 3901 mod 256 = 61.
std::string JobsRom(size_t size)
{
    std::string rom(size, '\0');
    for (size_t i = 0; i < size; i++)
        rom[i] = (char)(i * 13 + (i >> 8));
    return rom;
}

// Each test gets its own temporary dir, and the tabs download under it.
class ContentServerTabThreads : public TempDirTest
{
};

}  // namespace

TEST_F(ContentServerTabThreads, ASecondStartWhileBusyIsDroppedUnrun)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, dir + "/content-server/");
    // The first job blocks until release is set, so the tab is still busy when the second start
    // arrives.
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    tab.start([&] {
        runs++;
        tabtest::waitFor([&] { return release.load(); });
        return JobsResult(Kind::Libraries);
    });
    EXPECT_TRUE(tab.busy);
    tab.status = "kept";
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    // The second job holds the only other reference to held. Once held is reset, watch expires
    // only if start threw the job away instead of keeping it, and runs would have gained 10 had
    // the job run.
    tab.start([&, held] {
        runs += 10;
        return JobsResult(Kind::Addons);
    });
    held.reset();
    // The second job object is gone, never run, and said nothing.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(tab.status, "kept");
    // Releasing the first job lets its Libraries result through, and runs stays at 1.
    release = true;
    ASSERT_TRUE(tabtest::pumpDone(tab));
    EXPECT_FALSE(tab.busy);
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ContentServerTabThreads, AThrowingJobGivesAFailedResultWithItsText)
{
    // Each case pairs a throwing job with the error text its result must carry: a
    // std::runtime_error gives its what() text, and anything else gives "unknown error".
    struct Case {
        std::function<ContentServerTab::Result()> job;
        const char *error;
    } cases[] = {
        {[]() -> ContentServerTab::Result { throw std::runtime_error("Invalid game page."); }, "Invalid game page."},
        // Anything else thrown ends the same way instead of leaving the tab busy.
        {[]() -> ContentServerTab::Result { throw 42; }, "unknown error"},
    };
    for (const Case &c : cases) {
        ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, dir + "/content-server/");
        tab.start(c.job);
        ASSERT_TRUE(tabtest::resultWaits(tab));
        {
            std::lock_guard<std::mutex> lock(tab.mutex);
            // The result is read under the tab's mutex because the worker thread writes it. A
            // failed result carries only the error; every list, the path, the patch and the more
            // flag stay empty.
            const ContentServerTab::Result &r = *tab.result;
            EXPECT_EQ(r.kind, Kind::Failed);
            EXPECT_EQ(r.error, c.error);
            EXPECT_TRUE(r.libraries.empty() && r.games.empty() && r.addons.empty() && r.nextCursor.empty());
            EXPECT_TRUE(r.path.empty());
            EXPECT_FALSE(r.patch.has_value());
            EXPECT_FALSE(r.more);
        }
        // Pumping the failed result shows the same text as status and ends the busy state.
        tab.pump();
        EXPECT_FALSE(tab.busy);
        EXPECT_EQ(tab.status, c.error);
    }
}

TEST_F(ContentServerTabThreads, ANewerResultReplacesOneThePumpHasNotTaken)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, dir + "/content-server/");
    tab.start([] {
        ContentServerTab::Result r = JobsResult(Kind::Libraries);
        r.libraries = {{"1", "Old"}};
        return r;
    });
    ASSERT_TRUE(tabtest::resultWaits(tab));
    // Clearing busy by hand lets a second start run while the first result still waits untaken in
    // the slot.
    tab.busy = false;  // as if the pump had run without taking it
    tab.start([] {
        ContentServerTab::Result r = JobsResult(Kind::Addons);
        r.addons.resize(1);
        return r;
    });
    // The wait ends once the worker has overwritten the slot. The slot holds only one result, and
    // the newer Addons result wins.
    ASSERT_TRUE(tabtest::waitFor([&] {
        std::lock_guard<std::mutex> lock(tab.mutex);
        return tab.result->kind == Kind::Addons;
    }));
    tab.pump();
    // Only the Addons result is applied; the old library list never reaches the tab.
    EXPECT_TRUE(tab.libraries.empty());
    EXPECT_EQ(tab.addons.size(), 1u);
    EXPECT_TRUE(tab.addonsLoaded);
    {
        std::lock_guard<std::mutex> lock(tab.mutex);
        EXPECT_FALSE(tab.result.has_value());
    }
}

TEST_F(ContentServerTabThreads, BrowsingMoreSendsTheCursorAndOtherBrowsesStartAgain)
{
    const std::string origin = "http://romm.test";
    // Replies are keyed by full URL: offsets 0 and 1 of the plain listing, both with total 3, and
    // offset 0 of the search "zz", with total 1.
    cstest::FakeTransport fake;
    fake.replies[origin + JobsRommPage("0", "")] = {200, R"({"items":[{"id":5,"platform_id":12,"name":"A"}],"total":3})", ""};
    fake.replies[origin + JobsRommPage("1", "")] = {200, R"({"items":[{"id":6,"platform_id":12,"name":"B"}],"total":3})", ""};
    fake.replies[origin + JobsRommPage("0", "zz")] = {200, R"({"items":[{"id":7,"platform_id":12,"name":"Z"}],"total":1})", ""};
    ContentServerTab tab("a", origin, Protocol::Romm, dir + "/content-server/");
    // The tab's fetch goes to the fake, which records every URL it is asked for.
    tab.fetch = fake.fetch();
    tab.libraries = {{"12,|9,", "RomM"}};

    tab.browse(0, false);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_EQ(tab.games.size(), 1u);
    // One item of three has been read, so the next page starts at offset 1.
    EXPECT_EQ(tab.nextCursor, "1");

    tab.selectGame(0);
    tab.addonsLoaded = true;
    // Asking for more with a cursor continues from offset 1 instead of starting over.
    tab.browse(0, true);
    // A continuation keeps the list and the selection while it loads.
    EXPECT_EQ(tab.games.size(), 1u);
    EXPECT_EQ(tab.gameIndex, 0);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_EQ(tab.games.size(), 2u);
    EXPECT_EQ(tab.games[1].id, "6");
    // After the second page two of three items are read, so the cursor is "2".
    EXPECT_EQ(tab.nextCursor, "2");

    // Another search is a first page even when more is asked for.
    tabtest::typeSearch(tab, "zz");
    tab.browse(0, true);
    // A changed search clears the list, cursor, selection and add-ons at once, before its job
    // runs.
    EXPECT_TRUE(tab.games.empty());
    EXPECT_TRUE(tab.nextCursor.empty());
    EXPECT_EQ(tab.gameIndex, -1);
    EXPECT_FALSE(tab.addonsLoaded);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_EQ(tab.games.size(), 1u);
    EXPECT_EQ(tab.games[0].id, "7");
    // With total 1 and one item read there is no next cursor, and status shows the count.
    EXPECT_EQ(tab.status, "1 game");
    // Three requests in all: the continuation used the cursor and did not ask for offset 0 again.
    EXPECT_EQ(fake.urls.size(), 3u);

    // Without a next page more does nothing.
    tab.browse(0, true);
    EXPECT_FALSE(tab.busy);
}

TEST_F(ContentServerTabThreads, ARommGameIsListedItsCoverDecodedAndDownloadedThroughATab)
{
    // 70000 bytes, the size the file list below declares, so both the byte count and the contents
    // of the download can be checked.
    const std::string rom = JobsRom(70000);
    const std::vector<uint8_t> cover = ArtPng(640, 480);
    httptest::Server server;
    // One loopback server answers the five requests of the run: the platforms, the first listing
    // page, the cover, the ROM's file list and its content.
    server.serveByPath(
        5, {{"/api/platforms", httptest::reply(200, R"([{"id":12,"slug":"jaguar"},{"id":9,"slug":"jaguar-cd"}])")},
            {JobsRommPage("0", ""),
             httptest::reply(200, R"({"items":[{"id":5,"platform_id":12,"name":"Cart Game",)"
                                  R"("path_cover_small":"/assets/romm/resources/roms/12/5/cover/small.png"}],)"
                                  R"("total":1})")},
            {"/assets/romm/resources/roms/12/5/cover/small.png",
             httptest::reply(200, std::string(cover.begin(), cover.end()))},
            {"/api/roms/5/simple",
             httptest::reply(200, R"({"id":5,"fs_path":"roms/jaguar","fs_name":"Cart Game.j64","files":[)"
                                  R"({"id":7,"file_name":"Cart Game.j64","full_path":"roms/jaguar/Cart Game.j64",)"
                                  R"("file_size_bytes":70000}]})")},
            {"/api/roms/5/content/Cart%20Game.j64?file_ids=7&purpose=play", httptest::reply(200, rom)}});
    // Made first, so the tab gives its textures back before they go.
    tabtest::Textures textures;
    ContentServerTab tab("Home", "http://127.0.0.1:" + std::to_string(server.port()), Protocol::Romm,
                         dir + "/content-server/");
    tabtest::typeToken(tab, "T0k");

    // The libraries' answer lists the only library at once.
    tab.connect();
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_EQ(tab.libraries.size(), 1u) << tab.status;
    // The libraries result chained the game listing, so the tab is still busy after the first
    // pump, and the second pump brings the games.
    EXPECT_TRUE(tab.busy);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    ASSERT_EQ(tab.games.size(), 1u) << tab.status;

    const cx::LibraryService::Art art = tabtest::coverWhenFetched(tab, tab.games[0], textures);
    // The 640x480 cover arrives shrunk by 0.2 to 128x96 and is uploaded once as a texture.
    EXPECT_EQ(art.state, 2);
    EXPECT_EQ(art.texture, 1u);
    EXPECT_EQ(art.width, 128);
    EXPECT_EQ(art.height, 96);
    ASSERT_EQ(textures.uploads.size(), 1u);
    EXPECT_EQ(textures.uploads[0], std::make_pair(128, 96));

    tab.download(0);
    ASSERT_TRUE(tabtest::pumpDone(tab));
    server.finish();
    EXPECT_EQ(tab.status, "Download complete.");
    EXPECT_TRUE(tab.launchRequested);
    // The saved file name ends in "-tks-", 16 hex digits and the ROM's .j64 extension, and its
    // bytes equal what the server sent.
    EXPECT_TRUE(std::regex_search(tab.downloadedPath, std::regex("-tks-[0-9a-f]{16}\\.j64$"))) << tab.downloadedPath;
    EXPECT_EQ(ReadFile(tab.downloadedPath), rom);
    // Both counters end at the full 70000 bytes.
    EXPECT_EQ(tab.progressDone.load(), 70000u);
    EXPECT_EQ(tab.progressTotal.load(), 70000u);
}

TEST_F(ContentServerTabThreads, ACancelDuringASlowDownloadShowsCancelled)
{
    httptest::Server server;
    server.serveByPath(2, tabtest::slowRommGame());
    ContentServerTab tab("Home", "http://127.0.0.1:" + std::to_string(server.port()), Protocol::Romm,
                         dir + "/content-server/");
    cx::tks::Game game;
    game.id = "5";
    game.kind = "romm";
    game.system = kJobsCart;
    // The game is set by hand, so the download starts without a connect or a listing first.
    tab.games = {game};

    tab.download(0);
    // The first bytes are in: the download waits for the rest.
    ASSERT_TRUE(tabtest::waitFor([&] { return tab.progressDone.load() >= 100; }));
    // Cancel is set while the transfer waits for the rest of its bytes. The pump then shows the
    // cancel outcome and records no file.
    tab.cancel = true;
    ASSERT_TRUE(tabtest::pumpDone(tab));
    // The gate opens only after the cancel is shown, so the server can complete its reply and
    // finish can return.
    server.openGate();
    server.finish();
    EXPECT_EQ(tab.status, "Cancelled.");
    EXPECT_TRUE(tab.downloadedPath.empty());
    EXPECT_FALSE(tab.busy);
}
