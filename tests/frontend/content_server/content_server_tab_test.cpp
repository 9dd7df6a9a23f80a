// A content-server tab on the UI thread alone: the pump applying results,
// game selection, the credential key, the progress counters and what the
// cover job keeps of fetched bytes.
#include "content_server/browser.h"

#include "tests/frontend/content_server/tab_fixture.h"
#include "tests/frontend/library/library_art_fixture.h"
#include "tests/support/png_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cx::ContentServerTab;
using cx::tks::Protocol;

namespace {

// Download folder given to every tab in this file; no test here writes to it, and the first test
// checks that the tab stores it unchanged as downloadDir.
const char kTabDownloads[] = "/data/content-server/";

}  // namespace

TEST(ContentServerTab, ANewTabIsIdleWithNothingLoaded)
{
    // A fresh tab has no job running, no selected game (index -1), no loaded add-ons, no waiting
    // result or cover, and both progress counters at zero.
    ContentServerTab tab("Home", "http://192.168.1.10:8080", Protocol::Romm, kTabDownloads);
    EXPECT_FALSE(tab.busy);
    EXPECT_EQ(tab.gameIndex, -1);
    EXPECT_TRUE(tab.status.empty());
    EXPECT_FALSE(tab.addonsLoaded);
    EXPECT_FALSE(tab.result.has_value());
    EXPECT_FALSE(tab.coverPixels.has_value());
    EXPECT_TRUE(tab.covers.empty());
    EXPECT_EQ(tab.downloadDir, kTabDownloads);
    EXPECT_EQ(tab.progressDone.load(), 0u);
    EXPECT_EQ(tab.progressTotal.load(), 0u);
    // The pump has nothing to take and changes nothing.
    tab.pump();
    EXPECT_FALSE(tab.busy);
    EXPECT_TRUE(tab.status.empty());
}

TEST(ContentServerTab, TheCredentialKeyNamesTheServerKindAndOrigin)
{
    const ContentServerTab romm("a", "http://192.168.1.10:8080", Protocol::Romm, kTabDownloads);
    const ContentServerTab tovik("b", "https://tks.example:8473", Protocol::TovikServer, kTabDownloads);
    // Only a RomM key has the "romm:" prefix before the origin. A Tovik Server key is the bare
    // origin, so one address used under both kinds gets two separate stored tokens.
    EXPECT_EQ(romm.credentialKey(), "romm:http://192.168.1.10:8080");
    EXPECT_EQ(tovik.credentialKey(), "https://tks.example:8473");
}

TEST(ContentServerTab, SelectingAnotherGameEmptiesItsAddons)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabDownloads);
    // Choosing the game that is already selected keeps its add-on list and loaded flag. Only a
    // different index clears both, so the next add-on job starts from nothing.
    tab.selectGame(2);
    tab.addons.resize(3);
    tab.addonsLoaded = true;
    tab.selectGame(2);
    EXPECT_EQ(tab.addons.size(), 3u);
    EXPECT_TRUE(tab.addonsLoaded);
    tab.selectGame(4);
    EXPECT_EQ(tab.gameIndex, 4);
    EXPECT_TRUE(tab.addons.empty());
    EXPECT_FALSE(tab.addonsLoaded);
}

TEST(ContentServerTab, ProgressStoresDoneAndTotal)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabDownloads);
    // progress stores its two arguments exactly, 5 done of 70000 total, in the atomics that a
    // worker thread writes and the UI thread reads.
    tab.progress(5, 70000);
    EXPECT_EQ(tab.progressDone.load(), 5u);
    EXPECT_EQ(tab.progressTotal.load(), 70000u);
}

TEST(ContentServerTab, ThePumpDropsAResultOnceCancelled)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabDownloads);
    // tabtest::result and leave place a finished result in the tab as a worker would. Because
    // cancel is set, the pump applies none of it and reports "Cancelled." instead.
    ContentServerTab::Result done = tabtest::result(ContentServerTab::Result::Kind::Download);
    done.path = "/data/content-server/x.j64";
    tabtest::leave(tab, std::move(done));
    tab.cancel = true;
    tab.pump();
    EXPECT_FALSE(tab.busy);
    EXPECT_EQ(tab.status, "Cancelled.");
    // The dropped Download result sets no downloadedPath, and the result slot ends up empty.
    EXPECT_TRUE(tab.downloadedPath.empty());
    EXPECT_FALSE(tab.result.has_value());
}

TEST(ContentServerTab, ThePumpAppliesEachKindOfResult)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabDownloads);

    // A Failed result puts its error text into status word for word and ends the busy state.
    ContentServerTab::Result failed = tabtest::result(ContentServerTab::Result::Kind::Failed);
    failed.error = "Could not reach the server.";
    tabtest::leave(tab, std::move(failed));
    tab.pump();
    EXPECT_EQ(tab.status, "Could not reach the server.");
    EXPECT_FALSE(tab.busy);

    ContentServerTab::Result libraries = tabtest::result(ContentServerTab::Result::Kind::Libraries);
    // A list of libraries chains a listing on the job thread; that is a
    // threads test. A token that reads none ends here.
    tab.libraries = {{"12,|9,", "RomM"}};
    tab.libraryIndex = 0;
    // An empty Libraries result clears the list that was set above and puts libraryIndex back to
    // -1, so no stale library stays selected.
    tabtest::leave(tab, std::move(libraries));
    tab.pump();
    EXPECT_TRUE(tab.libraries.empty());
    EXPECT_EQ(tab.libraryIndex, -1);
    EXPECT_EQ(tab.status, "Connected. This token has no accessible libraries.");
    EXPECT_FALSE(tab.busy);

    ContentServerTab::Result page = tabtest::result(ContentServerTab::Result::Kind::Games);
    // The first page sets nextCursor to "2". The second result is marked more, so game 3 is
    // appended after games 1 and 2; it carries no cursor of its own, so nextCursor is emptied.
    page.games = {tabtest::game("1"), tabtest::game("2")};
    page.nextCursor = "2";
    tabtest::leave(tab, std::move(page));
    tab.pump();
    ContentServerTab::Result more = tabtest::result(ContentServerTab::Result::Kind::Games);
    more.games = {tabtest::game("3")};
    more.more = true;
    tabtest::leave(tab, std::move(more));
    tab.pump();
    ASSERT_EQ(tab.games.size(), 3u);
    EXPECT_EQ(tab.games[2].id, "3");
    EXPECT_TRUE(tab.nextCursor.empty());
    // A Games result without more replaces the whole list: the three games become the single game
    // "9".
    ContentServerTab::Result fresh = tabtest::result(ContentServerTab::Result::Kind::Games);
    fresh.games = {tabtest::game("9")};
    tabtest::leave(tab, std::move(fresh));
    tab.pump();
    ASSERT_EQ(tab.games.size(), 1u);
    EXPECT_EQ(tab.games[0].id, "9");

    // An Addons result fills the list and sets addonsLoaded; selectGame clears both again when
    // another game is chosen.
    ContentServerTab::Result addons = tabtest::result(ContentServerTab::Result::Kind::Addons);
    addons.addons.resize(2);
    tabtest::leave(tab, std::move(addons));
    tab.pump();
    EXPECT_EQ(tab.addons.size(), 2u);
    EXPECT_TRUE(tab.addonsLoaded);

    ContentServerTab::Result download = tabtest::result(ContentServerTab::Result::Kind::Download);
    // A Download result copies its path into downloadedPath and reports completion.
    download.path = "/data/content-server/g/Game-tks-0123456789abcdef.j64";
    tabtest::leave(tab, std::move(download));
    tab.pump();
    EXPECT_EQ(tab.status, "Download complete.");
    EXPECT_EQ(tab.downloadedPath, "/data/content-server/g/Game-tks-0123456789abcdef.j64");

    // With no patch attached, an add-on download only reports where the file was saved, and
    // pendingPatch stays empty.
    ContentServerTab::Result saved = tabtest::result(ContentServerTab::Result::Kind::AddonDownload);
    saved.path = "/data/content-server/p/Fix.ips";
    tabtest::leave(tab, std::move(saved));
    tab.pump();
    EXPECT_EQ(tab.status, "Saved add-on to /data/content-server/p/Fix.ips");
    EXPECT_FALSE(tab.pendingPatch.has_value());

    ContentServerTab::Result patched = tabtest::result(ContentServerTab::Result::Kind::AddonDownload);
    patched.path = "/p/Fix.ips";
    // With a PatchLaunch attached, the pump passes cartridge, patch and add-on to pendingPatch as
    // a whole, which is checked here through the baseCrc32 it carries. Status is left alone, as
    // the "unchanged" marker shows.
    patched.patch = ContentServerTab::PatchLaunch{"/g/Game.j64", "/p/Fix.ips", cx::tks::Addon()};
    patched.patch->addon.baseCrc32 = "0badf00d";
    tabtest::leave(tab, std::move(patched));
    tab.status = "unchanged";
    tab.pump();
    ASSERT_TRUE(tab.pendingPatch.has_value());
    EXPECT_EQ(tab.pendingPatch->cartridge, "/g/Game.j64");
    EXPECT_EQ(tab.pendingPatch->patch, "/p/Fix.ips");
    EXPECT_EQ(tab.pendingPatch->addon.baseCrc32, "0badf00d");
    EXPECT_EQ(tab.status, "unchanged");
}

TEST(ContentServerTab, CoversAreShrunkToFit128)
{
    // Each case gives a source size and the size decodeCover must return, with the longer side
    // scaled down to 128. 640x480 scales by 128/640 = 0.2 to 128x96. 100x50 already fits and is
    // not enlarged. 1000x1 keeps its one row. 2048x2048 becomes 128x128.
    struct Case {
        uint32_t width, height;
        int outW, outH;
    } cases[] = {{640, 480, 128, 96}, {100, 50, 100, 50}, {1000, 1, 128, 1}, {2048, 2048, 128, 128}};
    for (const Case &c : cases) {
        const cx::SmallPng slot = ContentServerTab::decodeCover(ArtPng(c.width, c.height));
        EXPECT_EQ(slot.width, c.outW) << c.width << "x" << c.height;
        EXPECT_EQ(slot.height, c.outH) << c.width << "x" << c.height;
        // Four bytes per pixel, so 128x96 gives 128 * 96 * 4 = 49152 bytes.
        EXPECT_EQ(slot.rgba.size(), (size_t)c.outW * c.outH * 4);
    }
}

TEST(ContentServerTab, CoversThatAreNoPngOrTooLargeGiveAnEmptySlot)
{
    // In "late" the gAMA chunk comes before IHDR, so the header is not the first chunk.
    pngfix::Bytes late = pngfix::Signature();
    pngfix::Chunk(late, "gAMA", pngfix::Bytes(4, 0));
    pngfix::Chunk(late, "IHDR", pngfix::Ihdr(2, 2, 2));
    pngfix::Chunk(late, "IDAT", pngfix::Zlib(pngfix::Raw(pngfix::Bytes(12, 0x55), 6)));
    pngfix::Chunk(late, "IEND", {});
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1,
                                       0,    1,    0,    0,    0, 0,    0,   0,   0,   0,   0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> small = ArtPng(8, 8);
    // Refused in turn: a 4096-wide image, a 2049-high one (2048 high passes above), the misordered
    // PNG, the jpeg bytes, no bytes at all, and the 8x8 PNG cut to 23 bytes. The cut ends inside
    // IHDR, because the 8-byte signature plus the 25-byte IHDR chunk need 33 bytes.
    const std::vector<std::vector<uint8_t>> refused = {ArtPng(4096, 16), ArtPng(16, 2049), late, jpeg, {},
                                                       std::vector<uint8_t>(small.begin(), small.begin() + 23)};
    for (size_t i = 0; i < refused.size(); i++) {
        const cx::SmallPng slot = ContentServerTab::decodeCover(refused[i]);
        EXPECT_EQ(slot.width, 0) << i;
        EXPECT_EQ(slot.height, 0) << i;
        // A refused cover comes back as a zero-sized slot with no pixels; the loop goes on to the
        // next case without any throw.
        EXPECT_TRUE(slot.rgba.empty()) << i;
    }
}
