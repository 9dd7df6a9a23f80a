// A content-server tab on the UI thread alone: the pump applying results,
// game selection, the credential key, the progress counters and what the
// cover job keeps of fetched bytes.
#include "content_server/browser.h"

#include "tests/frontend/library/library_art_fixture.h"
#include "tests/support/png_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cx::ContentServerTab;
using cx::tks::Protocol;

namespace {

const char kTabCart[] = "com.marrowgate.jaguar";

ContentServerTab::Result TabResult(ContentServerTab::ResultKind kind)
{
    ContentServerTab::Result result;
    result.kind = kind;
    return result;
}

cx::tks::Game TabGame(const std::string &id)
{
    cx::tks::Game game;
    game.id = id;
    game.system = kTabCart;
    return game;
}

// Leaves a result for the pump as the runner would.
void TabLeave(ContentServerTab &tab, ContentServerTab::Result result)
{
    tab.busy = true;
    std::lock_guard<std::mutex> lock(tab.mutex);
    tab.pending = std::move(result);
}

}  // namespace

TEST(ContentServerTab, ANewTabIsIdleWithNothingLoaded)
{
    ContentServerTab tab("Home", "http://192.168.1.10:8080", Protocol::Romm, kTabCart);
    EXPECT_FALSE(tab.busy);
    EXPECT_EQ(tab.selectedGame, -1);
    EXPECT_TRUE(tab.status.empty());
    EXPECT_FALSE(tab.addonsLoaded);
    EXPECT_FALSE(tab.pending.has_value());
    EXPECT_FALSE(tab.coverSlot.ready);
    EXPECT_EQ(tab.progressDone.load(), 0u);
    EXPECT_EQ(tab.progressTotal.load(), 0u);
    // The pump has nothing to take and changes nothing.
    tab.pump();
    EXPECT_FALSE(tab.busy);
    EXPECT_TRUE(tab.status.empty());
}

TEST(ContentServerTab, TheCredentialKeyNamesTheServerKindAndOrigin)
{
    const ContentServerTab romm("a", "http://192.168.1.10:8080", Protocol::Romm, kTabCart);
    const ContentServerTab tovik("b", "https://tks.example:8473", Protocol::TovikServer, kTabCart);
    EXPECT_EQ(romm.credentialKey(), "romm:http://192.168.1.10:8080");
    EXPECT_EQ(tovik.credentialKey(), "https://tks.example:8473");
}

TEST(ContentServerTab, SelectingAnotherGameEmptiesItsAddons)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabCart);
    tab.selectGame(2);
    tab.addons.resize(3);
    tab.addonsLoaded = true;
    tab.selectGame(2);
    EXPECT_EQ(tab.addons.size(), 3u);
    EXPECT_TRUE(tab.addonsLoaded);
    tab.selectGame(4);
    EXPECT_EQ(tab.selectedGame, 4);
    EXPECT_TRUE(tab.addons.empty());
    EXPECT_FALSE(tab.addonsLoaded);
}

TEST(ContentServerTab, ProgressStoresDoneAndTotal)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabCart);
    tab.progress(5, 70000);
    EXPECT_EQ(tab.progressDone.load(), 5u);
    EXPECT_EQ(tab.progressTotal.load(), 70000u);
}

TEST(ContentServerTab, ThePumpDropsAResultOnceCancelled)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabCart);
    ContentServerTab::Result done = TabResult(ContentServerTab::ResultKind::Download);
    done.path = "/data/content-server/x.j64";
    TabLeave(tab, std::move(done));
    tab.cancel = true;
    tab.pump();
    EXPECT_FALSE(tab.busy);
    EXPECT_EQ(tab.status, "Cancelled.");
    EXPECT_TRUE(tab.launchPath.empty());
    EXPECT_FALSE(tab.pending.has_value());
}

TEST(ContentServerTab, ThePumpAppliesEachKindOfResult)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, kTabCart);

    ContentServerTab::Result failed = TabResult(ContentServerTab::ResultKind::Failed);
    failed.error = "Could not reach the server.";
    TabLeave(tab, std::move(failed));
    tab.pump();
    EXPECT_EQ(tab.status, "Could not reach the server.");
    EXPECT_FALSE(tab.busy);

    ContentServerTab::Result libraries = TabResult(ContentServerTab::ResultKind::Libraries);
    libraries.libraries = {{"12,|9,", "RomM"}};
    TabLeave(tab, std::move(libraries));
    tab.pump();
    ASSERT_EQ(tab.libraries.size(), 1u);
    EXPECT_EQ(tab.libraries[0].second, "RomM");

    ContentServerTab::Result page = TabResult(ContentServerTab::ResultKind::Page);
    page.games = {TabGame("1"), TabGame("2")};
    page.next = "2";
    TabLeave(tab, std::move(page));
    tab.pump();
    ContentServerTab::Result more = TabResult(ContentServerTab::ResultKind::Page);
    more.games = {TabGame("3")};
    more.append = true;
    TabLeave(tab, std::move(more));
    tab.pump();
    ASSERT_EQ(tab.games.size(), 3u);
    EXPECT_EQ(tab.games[2].id, "3");
    EXPECT_TRUE(tab.next.empty());
    ContentServerTab::Result fresh = TabResult(ContentServerTab::ResultKind::Page);
    fresh.games = {TabGame("9")};
    TabLeave(tab, std::move(fresh));
    tab.pump();
    ASSERT_EQ(tab.games.size(), 1u);
    EXPECT_EQ(tab.games[0].id, "9");

    ContentServerTab::Result addons = TabResult(ContentServerTab::ResultKind::Addons);
    addons.addons.resize(2);
    TabLeave(tab, std::move(addons));
    tab.pump();
    EXPECT_EQ(tab.addons.size(), 2u);
    EXPECT_TRUE(tab.addonsLoaded);

    ContentServerTab::Result download = TabResult(ContentServerTab::ResultKind::Download);
    download.path = "/data/content-server/g/Game-tks-0123456789abcdef.j64";
    TabLeave(tab, std::move(download));
    tab.pump();
    EXPECT_EQ(tab.status, "Download complete.");
    EXPECT_EQ(tab.launchPath, "/data/content-server/g/Game-tks-0123456789abcdef.j64");

    ContentServerTab::Result saved = TabResult(ContentServerTab::ResultKind::AddonDownload);
    saved.path = "/data/content-server/p/Fix.ips";
    TabLeave(tab, std::move(saved));
    tab.pump();
    EXPECT_EQ(tab.status, "Saved add-on to /data/content-server/p/Fix.ips");
    EXPECT_FALSE(tab.pendingPatch.has_value());

    ContentServerTab::Result patched = TabResult(ContentServerTab::ResultKind::AddonDownload);
    patched.path = "/p/Fix.ips";
    patched.patch = ContentServerTab::PatchLaunch{"/g/Game.j64", "/p/Fix.ips", cx::tks::Addon()};
    patched.patch->addon.baseCrc32 = "0badf00d";
    TabLeave(tab, std::move(patched));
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
    struct Case {
        uint32_t width, height;
        int outW, outH;
    } cases[] = {{640, 480, 128, 96}, {100, 50, 100, 50}, {1000, 1, 128, 1}, {2048, 2048, 128, 128}};
    for (const Case &c : cases) {
        const ContentServerTab::CoverSlot slot = ContentServerTab::decodeCover(ArtPng(c.width, c.height));
        EXPECT_EQ(slot.width, c.outW) << c.width << "x" << c.height;
        EXPECT_EQ(slot.height, c.outH) << c.width << "x" << c.height;
        EXPECT_EQ(slot.pixels.size(), (size_t)c.outW * c.outH * 4);
    }
}

TEST(ContentServerTab, CoversThatAreNoPngOrTooLargeGiveAnEmptySlot)
{
    pngfix::Bytes late = pngfix::Signature();
    pngfix::Chunk(late, "gAMA", pngfix::Bytes(4, 0));
    pngfix::Chunk(late, "IHDR", pngfix::Ihdr(2, 2, 2));
    pngfix::Chunk(late, "IDAT", pngfix::Zlib(pngfix::Raw(pngfix::Bytes(12, 0x55), 6)));
    pngfix::Chunk(late, "IEND", {});
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1,
                                       0,    1,    0,    0,    0, 0,    0,   0,   0,   0,   0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> small = ArtPng(8, 8);
    const std::vector<std::vector<uint8_t>> refused = {ArtPng(4096, 16), ArtPng(16, 2049), late, jpeg, {},
                                                       std::vector<uint8_t>(small.begin(), small.begin() + 23)};
    for (size_t i = 0; i < refused.size(); i++) {
        const ContentServerTab::CoverSlot slot = ContentServerTab::decodeCover(refused[i]);
        EXPECT_EQ(slot.width, 0) << i;
        EXPECT_EQ(slot.height, 0) << i;
        EXPECT_TRUE(slot.pixels.empty()) << i;
    }
}
