// The community store service with jobs run on the calling thread and
// downloads served from a map: the store folder and its cache, installs, the
// per-cartridge states, the timing of manifest fetches, the pump's writes and
// rollback, removal, announcements, the base address and stopping.
#include "cheats/cheat_store.h"

#include "tests/frontend/cheats/cheat_store_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cx::CheatStore;
using PackState = cx::CheatStore::PackState;
using store_test::EntryFor;
using store_test::Hex8;
using store_test::PackText;
using store_test::Sha;

// Two unrelated cartridge CRCs; kOther only serves to show that an entry, offer or pack for
// another cartridge never counts for kCart.
const uint32_t kCart = 0x1234ABCD;
const uint32_t kOther = 0x0BADF00D;

TEST(CheatStorePaths, NamesComeFromTheFolderAndTheCrcOnly)
{
    CheatStore store;
    // setDir adds the trailing slash, and every path below is the folder plus "packs/" plus the
    // CRC as eight uppercase hex digits, so 0xAB gives 000000AB.
    store.setDir("X/community");
    EXPECT_EQ(store.dir, "X/community/");
    EXPECT_EQ(store.packsDir(), "X/community/packs");
    EXPECT_EQ(store.chtPath(kCart), "X/community/packs/1234ABCD.cht");
    EXPECT_EQ(store.sidecarPath(0xAB), "X/community/packs/000000AB.json");
    // A folder given with a backslash is kept as it is, and "packs/" is still joined with a
    // forward slash, so the result mixes both separators.
    store.setDir("C:\\x\\");
    EXPECT_EQ(store.chtPath(kCart), "C:\\x\\packs/1234ABCD.cht");
    // An empty folder is stored as empty, with no manifest known.
    store.setDir("");
    EXPECT_EQ(store.dir, "");
    EXPECT_FALSE(store.manifestKnown);
}

TEST(CheatStorePaths, BaseAddressesOtherThanHttpsOrTheLoopbackKeepTheBuiltInStore)
{
    // A default store's address is the built-in one, which is https and ends in a slash; every
    // refused case below must fall back to exactly this value.
    const std::string builtIn = CheatStore().baseUrl;
    ASSERT_EQ(builtIn.compare(0, 8, "https://"), 0);
    ASSERT_EQ(builtIn.back(), '/');
    const std::string refused = "The cheat store address must use https; the built-in store is used.";
    const struct {
        std::string url, base, message;
    } cases[] = {
        {"", builtIn, ""},
        {"https://example.org/c", "https://example.org/c/", ""},
        {"https://example.org/c/", "https://example.org/c/", ""},
        {"http://127.0.0.1:8080/c", "http://127.0.0.1:8080/c/", ""},
        {"http://[::1]:99/", "http://[::1]:99/", ""},
        {"http://LocalHost/x/", "http://LocalHost/x/", ""},
        {"http://localhost", "http://localhost/", ""},
        {"http://example.org/c/", builtIn, refused},
        {"http://127.0.0.1@evil.example/", builtIn, refused},
        {"http://127.0.0.1.evil.example/", builtIn, refused},
        {"http://localhost:80x/", builtIn, refused},
        {"ftp://127.0.0.1/", builtIn, refused},
        {"HTTPS://example.org/", builtIn, refused},
        {" https://example.org/", builtIn, refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        CheatStore store;
        // Setting a valid address first shows that a refused or empty address falls back to the
        // built-in store rather than keeping the earlier one.
        store.setBaseUrl("https://earlier.example/");
        store.setBaseUrl(c.url);
        EXPECT_EQ(store.baseUrl, c.base);
        EXPECT_EQ(store.message, c.message);
    }
}

class CheatStoreFolder : public store_test::StoreTest
{
};

TEST_F(CheatStoreFolder, SetDirLoadsTheCachedManifest)
{
    const std::string pack = PackText(kCart);
    WriteFile(Path("community/manifest.json"),
              store_test::Manifest({EntryFor(kCart, pack, "a.cht"), EntryFor(kOther, pack, "b.cht")}));
    // setDir reads community/manifest.json from the new folder, and each entry is indexed by its
    // CRC.
    store.setDir(Path("community"));
    EXPECT_TRUE(store.manifestKnown);
    ASSERT_NE(store.offered(kCart), nullptr);
    EXPECT_EQ(store.offered(kCart)->file, "a.cht");
    EXPECT_NE(store.offered(kOther), nullptr);
    EXPECT_EQ(store.offered(0x1), nullptr);

    // A manifest in an unknown format is rejected, and the earlier offers are cleared rather than
    // kept.
    WriteFile(Path("community/manifest.json"), "{\"format\":2}");
    store.setDir(Path("community"));
    EXPECT_FALSE(store.manifestKnown);
    EXPECT_TRUE(store.offers.empty());

    // With no manifest file at all, install has nothing to offer and names the CRC in eight hex
    // digits.
    std::filesystem::remove(Path("community/manifest.json"));
    store.setDir(Path("community"));
    EXPECT_FALSE(store.manifestKnown);
    EXPECT_FALSE(store.install(kCart));
    EXPECT_EQ(store.message, "The store has no pack for this cartridge (CRC32 1234ABCD).");
}

TEST_F(CheatStoreFolder, InfoReadsThePackFilesOnceAndFlagsMissingSidecarsAndEdits)
{
    const std::string pack = PackText(kCart);
    std::filesystem::create_directories(Path("community/packs"));
    // info caches one record per CRC, so the lambda only shows what the cache holds until refresh
    // drops it.
    const auto record = [&] { return store.info(kCart); };
    EXPECT_FALSE(record().present);

    WriteFile(store.chtPath(kCart), pack);
    EXPECT_FALSE(record().present) << "cached until dropped";
    // refresh drops the cached record for this CRC, so the next info reads the folder again.
    store.refresh(kCart);
    EXPECT_TRUE(record().present);
    // A pack file without a sidecar is present but not valid, and installed() gives no record for
    // it.
    EXPECT_FALSE(record().valid);
    EXPECT_EQ(store.installed(kCart), nullptr);

    // A sidecar naming another cartridge still stands for this file's pack.
    WriteFile(store.sidecarPath(kCart), EntryFor(kOther, pack, "x.cht", "\"title\":\"T\""));
    store.refresh(kCart);
    EXPECT_TRUE(record().valid);
    EXPECT_FALSE(record().modified);
    ASSERT_NE(store.installed(kCart), nullptr);
    EXPECT_EQ(store.installed(kCart)->title, "T");

    // One added newline is enough for the file to no longer match the pack text the sidecar entry
    // was built from, so the record turns modified.
    WriteFile(store.chtPath(kCart), pack + "\n");
    store.refresh(kCart);
    EXPECT_TRUE(record().modified);

    // A sidecar that does not parse leaves the pack present but neither valid nor modified, since
    // there is no entry to compare against.
    WriteFile(store.sidecarPath(kCart), "{broken");
    store.refresh(kCart);
    EXPECT_TRUE(record().present);
    EXPECT_FALSE(record().valid);
    EXPECT_FALSE(record().modified);

    // A sidecar beside a missing pack is not read.
    WriteFile(store.sidecarPath(kCart), EntryFor(kCart, pack, "x.cht"));
    std::filesystem::remove(store.chtPath(kCart));
    store.refresh(kCart);
    EXPECT_FALSE(record().present);
    EXPECT_FALSE(record().valid);
}

TEST_F(CheatStoreFolder, EveryEventThatDropsTheCachedRecordShowsTheFolderAgain)
{
    // Each case primes the cache with the opposite of what the folder will hold, changes the
    // folder behind it, then checks that only the event under test makes info see the change.
    downloads = false;  // the window opening fetches nothing
    const struct {
        const char *name;
        bool packAfter;  // whether the pack file exists once the event is over
        std::function<void()> drop;
    } cases[] = {
        {"window opened", true, [&] { store.windowOpened(kCart, settings); }},
        {"game-loaded event", true,
         [&] {
             store.postGameLoaded(kCart);
             store.pump(mgr);
         }},
        {"refresh", true, [&] { store.refresh(kCart); }},
        {"install result", true,
         [&] {
             // Downloads are switched on just long enough for a three-cheat pack to be installed
             // and pumped, then off again so that later window openings in the loop fetch nothing.
             downloads = true;
             const std::string pack = PackText(kCart, 3);
             files["https://store.test/cheats/p.cht"] = pack;
             ASSERT_TRUE(cx::parsePackMeta(EntryFor(kCart, pack, "p.cht"), store.offers[kCart]));
             ASSERT_TRUE(store.install(kCart)) << store.message;
             store.pump(mgr);
             downloads = false;
         }},
        {"remove of a pack already gone", false, [&] { store.remove(kCart, mgr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cached record says the opposite of what the folder will hold.
        std::filesystem::create_directories(Path("community/packs"));
        if (c.packAfter)
            std::filesystem::remove(store.chtPath(kCart));
        else
            WriteFile(store.chtPath(kCart), PackText(kCart));
        // Primes the cached record from the folder as it stands before the change.
        store.refresh(kCart);
        EXPECT_EQ(store.info(kCart).present, !c.packAfter);
        if (c.packAfter)
            WriteFile(store.chtPath(kCart), PackText(kCart));
        else
            std::filesystem::remove(store.chtPath(kCart));
        // The folder has changed, but the record is still the cached one.
        EXPECT_EQ(store.info(kCart).present, !c.packAfter);
        c.drop();
        EXPECT_EQ(store.info(kCart).present, c.packAfter);
    }
}

TEST_F(CheatStoreFolder, InstallChecksItsPreconditionsInOrder)
{
    const std::string pack = PackText(kCart);
    cx::PackMeta offer;
    ASSERT_TRUE(cx::parsePackMeta(EntryFor(kCart, pack, "p.cht"), offer));
    // Case order shows the check order: CRC 0 is refused before the downloads switch, a missing
    // switch or missing fetch reads as downloads off and comes before busy, and busy comes before
    // the offer lookup.
    const std::string off = "Downloads are off (Library: Download art and cheat packs).";
    const struct {
        const char *name;
        uint32_t crc;
        std::function<void(CheatStore &)> arrange;
        std::string message;
    } cases[] = {
        {"crc 0 with downloads off", 0, [](CheatStore &s) { s.downloadsAllowed = [] { return false; }; },
         "Community packs cover cartridges only."},
        {"downloads off", kCart, [](CheatStore &s) { s.downloadsAllowed = [] { return false; }; }, off},
        {"no switch", kCart, [](CheatStore &s) { s.downloadsAllowed = nullptr; }, off},
        {"no fetch, busy", kCart, [](CheatStore &s) { s.fetch = nullptr, s.busy = true; }, off},
        {"busy", kCart, [](CheatStore &s) { s.busy = true; }, "Another cheat store request is in progress."},
        {"not offered", kOther, [](CheatStore &) {}, "The store has no pack for this cartridge (CRC32 0BADF00D)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CheatStore fresh;
        fresh.setDir(Path("community"));
        fresh.offers[kCart] = offer;
        // Sharing the fixture's fetch means any request a refused install made would show up in
        // fetched.
        fresh.fetch = store.fetch;
        fresh.downloadsAllowed = [] { return true; };
        // A marker value that shows a refused install never touches pendingCrc.
        fresh.pendingCrc = 77;
        c.arrange(fresh);
        EXPECT_FALSE(fresh.install(c.crc));
        EXPECT_EQ(fresh.message, c.message);
        EXPECT_EQ(fresh.pendingCrc, 77u);
        EXPECT_TRUE(fetched.empty());
    }
}

TEST_F(CheatStoreFolder, ASecondInstallWhileTheFirstRunsIsRefused)
{
    store.post = [](std::function<void()>) {};  // the job stays queued
    const std::string pack = PackText(kCart);
    store.offers[kCart] = cx::PackMeta();
    ASSERT_TRUE(cx::parsePackMeta(EntryFor(kCart, pack, "p.cht"), store.offers[kCart]));
    // busy and pendingCrc are set by install itself, before the queued job runs, which is what
    // makes the second call refuse.
    ASSERT_TRUE(store.install(kCart));
    EXPECT_TRUE(store.busy);
    EXPECT_EQ(store.pendingCrc, kCart);
    EXPECT_FALSE(store.install(kCart));
    EXPECT_EQ(store.message, "Another cheat store request is in progress.");
    EXPECT_EQ(store.pendingCrc, kCart);
}

TEST_F(CheatStoreFolder, StatesFollowTheInstalledRecordTheOfferAndTheManifest)
{
    const std::string pack = PackText(kCart);
    const std::string entry = EntryFor(kCart, pack, "p.cht");
    cx::PackMeta offer;
    ASSERT_TRUE(cx::parsePackMeta(entry, offer));
    cx::PackMeta otherOffer = offer;
    // An offer whose checksum differs from the installed sidecar's stands for a newer pack on the
    // server.
    otherOffer.sha256 = Sha("newer");
    // PackOnly is a pack without a sidecar, PackAndSidecar a pack whose sidecar matches it, and
    // Edited a pack changed by one byte beside that sidecar.
    enum Files { None, PackOnly, PackAndSidecar, Edited };
    const struct {
        const char *name;
        uint32_t crc;
        bool known, downloadsOn, offered, otherSha, manifestKnown, checking;
        Files files;
        PackState want;
    } cases[] = {
        {"no game", kCart, false, true, true, false, true, false, None, PackState::NoGame},
        {"crc 0", 0, true, true, true, false, true, false, None, PackState::NotCartridge},
        {"downloads off", kCart, true, false, true, false, true, true, None, PackState::DownloadsOff},
        {"available", kCart, true, true, true, false, true, false, None, PackState::Available},
        {"not offered", kCart, true, true, false, false, true, true, None, PackState::NotOffered},
        {"checking", kCart, true, true, false, false, false, true, None, PackState::Checking},
        {"not answered yet", kCart, true, true, false, false, false, false, None, PackState::NotOffered},
        {"edited", kCart, true, false, true, false, true, false, Edited, PackState::Edited},
        {"current", kCart, true, false, true, false, true, false, PackAndSidecar, PackState::Current},
        {"update", kCart, true, true, true, true, true, false, PackAndSidecar, PackState::UpdateAvailable},
        {"no sidecar with an offer", kCart, true, true, true, false, true, false, PackOnly,
         PackState::UpdateAvailable},
        {"withdrawn", kCart, true, true, false, false, true, false, PackAndSidecar, PackState::Withdrawn},
        {"no manifest known", kCart, true, true, false, false, false, false, PackOnly, PackState::Current},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("community/packs"));
        std::filesystem::create_directories(Path("community/packs"));
        if (c.files != None)
            WriteFile(store.chtPath(kCart), c.files == Edited ? pack + "x" : pack);
        if (c.files == PackAndSidecar || c.files == Edited)
            WriteFile(store.sidecarPath(kCart), entry);
        // Clears the installed records so that each case reads the files it has just written.
        store.installedCache.clear();
        store.gameKnown = c.known;
        downloads = c.downloadsOn;
        store.offers.clear();
        if (c.offered)
            store.offers[kCart] = c.otherSha ? otherOffer : offer;
        store.manifestKnown = c.manifestKnown;
        store.checking = c.checking;
        EXPECT_EQ(store.state(c.crc), c.want);
    }
}

TEST_F(CheatStoreFolder, OpeningTheWindowFetchesWhenTheLastCheckIsSixHoursOld)
{
    // The cases sit on both sides of six hours: 1700000000 minus 1699978400 is 21600 s and
    // fetches, while 1699978401 is 21599 s and does not.
    const int64_t now = 1700000000;
    const struct {
        const char *name;
        const char *checked;  // null: unset
        bool manifestKnown;
        uint32_t crc;
        bool fetches;
    } cases[] = {
        {"21600 s", "1699978400", true, kCart, true},
        {"21599 s", "1699978401", true, kCart, false},
        {"in the future", "1700000001", true, kCart, true},
        {"unset", nullptr, true, kCart, true},
        {"not a number", "soon", true, kCart, true},
        {"blanks and a tail", "  +1699999990xyz", true, kCart, false},
        {"no manifest known", "1700000000", false, kCart, true},
        {"crc 0", nullptr, false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clockNow = now;
        settings.entries.clear();
        if (c.checked)
            settings.set("cheats.community.checked", c.checked);
        store.manifestKnown = c.manifestKnown;
        fetched.clear();
        // windowOpened records the CRC and the settings even when it fetches nothing.
        store.windowOpened(c.crc, settings);
        EXPECT_TRUE(store.gameKnown);
        EXPECT_EQ(store.gameCrc, c.crc);
        EXPECT_EQ(store.config, &settings);
        EXPECT_EQ(fetched.size(), c.fetches ? 1u : 0u);
        if (c.fetches) {
            // The manifest is asked for with a 262144-byte limit; one byte more is refused as too
            // large in the failure test below.
            EXPECT_EQ(fetched[0], "https://store.test/cheats/manifest.json 262144");
        }
        EXPECT_EQ(store.checking, c.fetches);
        // Pumping finishes the job so busy is clear before the next case starts.
        store.pump(mgr);
        EXPECT_FALSE(store.busy);
    }
}

TEST_F(CheatStoreFolder, NothingIsFetchedWhileBusyOrWithDownloadsOff)
{
    store.busy = true;
    // While busy, neither windowOpened nor checkNow starts a fetch; with downloads off neither
    // does either, and once they are back checkNow fetches for the game the window recorded.
    store.windowOpened(kCart, settings);
    store.checkNow();
    store.busy = false;
    downloads = false;
    store.windowOpened(kCart, settings);
    store.checkNow();
    EXPECT_TRUE(fetched.empty());
    downloads = true;
    store.checkNow();
    EXPECT_EQ(fetched.size(), 1u);
}

TEST_F(CheatStoreFolder, ASuccessfulFetchReplacesTheIndexWritesItAndRecordsThePumpTime)
{
    const std::string pack = PackText(kCart);
    // The spacing and trailing newline let the test show that the manifest is written to disk byte
    // for byte as received.
    const std::string text = "{ \"format\": 1,\n \"packs\": [" + EntryFor(kCart, pack, "p.cht") + "] }\n";
    files["https://store.test/cheats/manifest.json"] = text;
    // A stale offer that is not in the new list must be gone afterwards, so the count is one.
    store.offers[kOther] = cx::PackMeta();
    store.message = "old";
    store.windowOpened(kCart, settings);
    clockNow += 5;  // the pump comes later than the download
    store.pump(mgr);
    EXPECT_EQ(store.message, "");
    EXPECT_FALSE(store.busy);
    EXPECT_FALSE(store.checking);
    EXPECT_TRUE(store.manifestKnown);
    EXPECT_EQ(store.offers.size(), 1u);
    EXPECT_NE(store.offered(kCart), nullptr);
    EXPECT_EQ(ReadFile(Path("community/manifest.json")), text);
    // The checked time is the clock at the pump, not at the download, and it is also saved to
    // settings.ini.
    EXPECT_EQ(settings.get("cheats.community.checked"), std::to_string(clockNow));
    cx::Config saved;
    saved.load(Path("settings.ini"));
    EXPECT_EQ(saved.get("cheats.community.checked"), std::to_string(clockNow));

    // An empty list empties the index: a cartridge without a pack is not
    // offered.
    files["https://store.test/cheats/manifest.json"] = store_test::Manifest({});
    store.checkNow();
    store.pump(mgr);
    EXPECT_TRUE(store.offers.empty());
    EXPECT_EQ(store.state(kCart), PackState::NotOffered);
}

TEST_F(CheatStoreFolder, AFailedFetchChangesOnlyTheMessage)
{
    const std::string pack = PackText(kCart);
    // A good manifest and its checked time are set up first; each failure below must leave both
    // untouched.
    const std::string good = store_test::Manifest({EntryFor(kCart, pack, "p.cht")});
    files["https://store.test/cheats/manifest.json"] = good;
    store.windowOpened(kCart, settings);
    store.pump(mgr);
    const std::string checked = settings.get("cheats.community.checked");
    ASSERT_FALSE(checked.empty());

    const struct {
        const char *name;
        std::function<void()> arrange;
        std::string message;
    } cases[] = {
        {"404", [&] { files.clear(); }, "Could not reach the cheat store: HTTP 404. Installed packs still work."},
        {"empty failure text",
         [&] { store.fetch = [](const std::string &, uint64_t, std::string &, std::string &) { return false; }; },
         "Could not reach the cheat store: request failed. Installed packs still work."},
        {"no fetch in the job",
         [&] {
             store.fetch = nullptr;
         },
         "Could not reach the cheat store: request failed. Installed packs still work."},
        {"too large even when returned",
         [&] { files["https://store.test/cheats/manifest.json"] = std::string(262145, ' '); },
         "Could not reach the cheat store: response too large. Installed packs still work."},
        {"not understood", [&] { files["https://store.test/cheats/manifest.json"] = "{\"format\":1}"; },
         "Store manifest not understood (format 1, no pack list)."},
        {"exception",
         [&] {
             store.fetch = [](const std::string &, uint64_t, std::string &, std::string &) -> bool {
                 throw std::runtime_error("boom");
             };
         },
         "Could not reach the cheat store: the request failed unexpectedly. Installed packs still work."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The job runs at once inside startManifestFetch, so the arranged fetch is only needed
        // until then and the kept one is restored before the pump.
        const CheatStore::Fetch kept = store.fetch;
        c.arrange();
        // The clock moves on so that an unwanted update of the checked time would show.
        clockNow += 100000;
        store.startManifestFetch();
        store.fetch = kept;
        store.pump(mgr);
        EXPECT_EQ(store.message, c.message);
        EXPECT_FALSE(store.busy);
        EXPECT_FALSE(store.checking);
        EXPECT_TRUE(store.manifestKnown);
        EXPECT_NE(store.offered(kCart), nullptr);
        EXPECT_EQ(ReadFile(Path("community/manifest.json")), good);
        EXPECT_EQ(settings.get("cheats.community.checked"), checked);
        files["https://store.test/cheats/manifest.json"] = good;
    }
}

TEST_F(CheatStoreFolder, TheRefusedAddressNoticeOutlivesTheManifestCheckThatFollows)
{
    const std::string builtIn = cx::CheatStore().baseUrl;
    const std::string refused = "The cheat store address must use https; the built-in store is used.";
    const std::string unreachable = "Could not reach the cheat store: HTTP 404. Installed packs still work.";
    // An http address to a real host is refused, and the notice stays in message while the check
    // runs.
    store.setBaseUrl("http://example.org/c/");
    ASSERT_EQ(store.baseUrl, builtIn);
    EXPECT_EQ(store.message, refused);

    // The built-in store cannot be reached here: both texts are shown.
    store.windowOpened(kCart, settings);
    EXPECT_EQ(store.message, refused) << "while the check runs";
    store.pump(mgr);
    // A failing check adds its text after the notice, joined by a single space.
    EXPECT_EQ(store.message, refused + " " + unreachable);

    // A check that works leaves the notice alone in view.
    files[builtIn + "manifest.json"] = store_test::Manifest({});
    store.startManifestFetch();
    store.pump(mgr);
    ASSERT_TRUE(store.manifestKnown);
    EXPECT_EQ(store.message, refused);

    // An address that is taken ends the notice.
    store.setBaseUrl("https://store.test/cheats/");
    files.clear();
    store.startManifestFetch();
    store.pump(mgr);
    EXPECT_EQ(store.message, unreachable);
    EXPECT_EQ(store.addressNotice, "");
}

TEST_F(CheatStoreFolder, AnInstallWritesThePackAndItsSidecar)
{
    const std::string pack = PackText(kCart);
    files["https://store.test/cheats/sub/p.cht"] = pack;
    // The entry's extra field is kept: the sidecar written is the offer's raw entry text.
    Offer({EntryFor(kCart, pack, "sub/p.cht", "\"title\":\"Good Pack\",\"extra\":[1]")});
    fetched.clear();
    ASSERT_TRUE(store.install(kCart));
    // The pack is fetched from the base address plus the entry's file path, with a 65536-byte
    // limit.
    EXPECT_EQ(fetched, (std::vector<std::string>{"https://store.test/cheats/sub/p.cht 65536"}));
    EXPECT_TRUE(store.busy);
    EXPECT_EQ(store.pendingCrc, kCart);
    store.pump(mgr);
    EXPECT_FALSE(store.busy);
    EXPECT_EQ(store.pendingCrc, 0u);
    EXPECT_EQ(store.message, "Installed Good Pack.");
    EXPECT_EQ(ReadFile(Path("community/packs/1234ABCD.cht")), pack);
    EXPECT_EQ(ReadFile(Path("community/packs/1234ABCD.json")), store.offered(kCart)->raw);
    // The pack is installed, but no game is known until the window opens, so the state is NoGame.
    EXPECT_EQ(store.state(kCart), PackState::NoGame);
    store.windowOpened(kCart, settings);
    store.pump(mgr);
    EXPECT_EQ(store.state(kCart), PackState::Current);
}

TEST_F(CheatStoreFolder, AFailedInstallJobLeavesTheFolderAlone)
{
    const std::string pack = PackText(kCart);
    Offer({EntryFor(kCart, pack, "p.cht")});
    // The wrong pack has the same length, so only the checksum can catch it.
    files["https://store.test/cheats/p.cht"] = PackText(kOther);  // same size, other hash
    ASSERT_EQ(PackText(kOther).size(), pack.size());
    ASSERT_TRUE(store.install(kCart));
    store.pump(mgr);
    EXPECT_EQ(store.message,
              "Pack changed on the server (checksum differs from the index): check for updates again.");
    EXPECT_EQ(store.pendingCrc, 0u);
    // Nothing is written on failure, not even the packs folder.
    EXPECT_FALSE(Exists(Path("community/packs")));

    // 65537 bytes is one over the pack limit.
    files["https://store.test/cheats/p.cht"] = std::string(65537, 'x');
    ASSERT_TRUE(store.install(kCart));
    store.pump(mgr);
    EXPECT_EQ(store.message, "Could not reach the cheat store: response too large. Installed packs still work.");
    EXPECT_FALSE(Exists(Path("community/packs")));
}

TEST_F(CheatStoreFolder, ASidecarThatCannotBeWrittenRollsThePackBack)
{
    const std::string first = PackText(kCart, 2, "Old ");
    const std::string second = PackText(kCart, 3, "New ");
    for (const bool hadPack : {false, true}) {
        SCOPED_TRACE(hadPack ? "an older pack is restored" : "the new pack is removed");
        std::filesystem::remove_all(Path("community/packs"));
        // A folder at the sidecar's path makes writing the sidecar fail once the pack itself has
        // been written.
        std::filesystem::create_directories(Path("community/packs/1234ABCD.json"));
        if (hadPack)
            WriteFile(Path("community/packs/1234ABCD.cht"), first);
        files["https://store.test/cheats/p.cht"] = second;
        Offer({EntryFor(kCart, second, "p.cht")});
        ASSERT_TRUE(store.install(kCart));
        store.pump(mgr);
        // The message names the store folder with its trailing slash.
        EXPECT_EQ(store.message, "Could not write the pack to " + Path("community") + "/.");
        EXPECT_EQ(Exists(Path("community/packs/1234ABCD.cht")), hadPack);
        if (hadPack) {
            EXPECT_EQ(ReadFile(Path("community/packs/1234ABCD.cht")), first);
        }
        EXPECT_EQ(store.pendingCrc, 0u);
    }
}

TEST_F(CheatStoreFolder, AnUpdateOfTheLoadedCartridgeReloadsTheManagerAndCountsWhatItTurnedOff)
{
    InstallPack(kCart, PackText(kCart, 2, "Old "));
    Load("Game", kCart);
    ASSERT_TRUE(mgr.communityLoaded);
    ASSERT_EQ(mgr.community.cheats.size(), 2u);
    // Both cheats of the two-cheat pack are switched on before the update.
    for (const cx::ChtCheat &cheat : mgr.community.cheats)
        mgr.setEnabled(cheat, true, cheat_test::kPack);
    // The game-loaded event is pumped so the store knows which cartridge is loaded.
    store.postGameLoaded(kCart);
    store.pump(mgr);

    InstallPack(kCart, PackText(kCart, 3, "New "));
    EXPECT_EQ(mgr.community.cheats.size(), 3u);
    // The manager now holds the three-cheat pack, and the two cheats that were on before are
    // counted as turned off.
    EXPECT_EQ(store.turnedOff, 2u);

    // A pack for another cartridge leaves the manager alone.
    const size_t batchesBefore = batches.size();
    InstallPack(kOther, PackText(kOther, 1));
    EXPECT_EQ(mgr.community.cheats.size(), 3u);
    EXPECT_EQ(batches.size(), batchesBefore);
    EXPECT_EQ(store.turnedOff, 2u);
}

TEST_F(CheatStoreFolder, RemovingAPack)
{
    InstallPack(kCart, PackText(kCart));
    Load("Game", kCart);
    mgr.setEnabled(mgr.community.cheats[0], true, cheat_test::kPack);
    ASSERT_EQ(mgr.enabledCount(), 1u);

    // An install pending for the same CRC blocks removal, and the files stay.
    store.pendingCrc = kCart;
    EXPECT_FALSE(store.remove(kCart, mgr));
    EXPECT_EQ(store.message, "An install for this cartridge is in progress; remove it once it has finished.");
    EXPECT_TRUE(Exists(store.chtPath(kCart)));
    store.pendingCrc = 0;

    // CRC 0 is refused; turnedOff is then set so that a successful removal can be seen to reset
    // it.
    EXPECT_FALSE(store.remove(0, mgr));
    store.turnedOff = 4;
    EXPECT_TRUE(store.info(kCart).present);
    EXPECT_TRUE(store.remove(kCart, mgr));
    EXPECT_EQ(store.message, "");
    EXPECT_EQ(store.turnedOff, 0u);
    EXPECT_FALSE(Exists(store.chtPath(kCart)));
    EXPECT_FALSE(Exists(store.sidecarPath(kCart)));
    EXPECT_FALSE(store.info(kCart).present);
    EXPECT_FALSE(mgr.communityLoaded);
    EXPECT_EQ(mgr.enabledCount(), 0u);
    // The removal also clears every saved state entry under the cp. prefix.
    EXPECT_TRUE(StateFile().withPrefix("cp.").empty());

    // Already gone: false, but the sidecar, cache and manager are cleaned up.
    WriteFile(store.sidecarPath(kCart), "{}");
    store.message = "old";
    // The removal reports false, yet it still deletes the stray sidecar and clears the old
    // message.
    EXPECT_FALSE(store.remove(kCart, mgr));
    EXPECT_FALSE(Exists(store.sidecarPath(kCart)));
    EXPECT_EQ(store.message, "");
}

TEST_F(CheatStoreFolder, RemovalThatFailsKeepsEverything)
{
    InstallPack(kCart, PackText(kCart));
    // A non-empty folder where the pack file should be cannot be deleted.
    std::filesystem::remove(store.chtPath(kCart));
    std::filesystem::create_directories(store.chtPath(kCart) + "/inside");
    EXPECT_FALSE(store.remove(kCart, mgr));
    // The message is the fixed prefix followed by some reason text.
    EXPECT_EQ(store.message.rfind("Could not remove the pack: ", 0), 0u) << store.message;
    EXPECT_GT(store.message.size(), std::string("Could not remove the pack: ").size());
    // The sidecar is deleted only after the pack, so it survives when the pack cannot be removed.
    EXPECT_TRUE(Exists(store.sidecarPath(kCart)));
}

class CheatStoreAnnounce : public store_test::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        InstallPack(kCart, PackText(kCart));
        // The sidecar with messages, one of them looking like a format.
        const std::string pack = ReadFile(store.chtPath(kCart));
        // The sidecar is rewritten so that it carries a title and two messages for the
        // announcement tests.
        WriteFile(store.sidecarPath(kCart),
                  EntryFor(kCart, pack, "p.cht", "\"title\":\"Pack\",\"messages\":[\"hello %s%n\",\"second\"]"));
        Load("Game", kCart);
        store.postGameLoaded(kCart);
        store.pump(mgr);
    }

    // A frame pumps the store and then lets it check the applied cheats, in that order.
    void Frame()
    {
        store.pump(mgr);
        store.afterApply(mgr);
    }

    // Each message is prefixed with the pack title and a colon and shown as given, with "%s%n"
    // left as literal text.
    const std::vector<std::string> kBoth = {"Pack: hello %s%n", "Pack: second"};
};

TEST_F(CheatStoreAnnounce, MessagesComeOnceInTheFirstFrameWithAPackCheatOn)
{
    // No pack cheat is on yet, so nothing is announced and announced stays false.
    Frame();
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(store.announced);
    mgr.setEnabled(mgr.community.cheats[1], true, cheat_test::kPack);
    Frame();
    EXPECT_EQ(notices, kBoth);
    // A third frame repeats nothing.
    Frame();
    EXPECT_EQ(notices.size(), 2u);

    // A new load announces again; a close then a load before one pump
    // counts as the load.
    store.postGameClosed();
    // Close and load queued before one pump act as a fresh load, so both messages come again.
    store.postGameLoaded(kCart);
    Frame();
    EXPECT_EQ(notices.size(), 4u);
    // A close on its own forgets the game, and later frames announce nothing.
    store.postGameClosed();
    Frame();
    EXPECT_FALSE(store.gameKnown);
    EXPECT_EQ(store.gameCrc, 0u);
    Frame();
    EXPECT_EQ(notices.size(), 4u);
}

TEST_F(CheatStoreAnnounce, BlockedCheatsWaitUntilTheyReachTheCoreAgain)
{
    // While the fixture's hardcore flag is set, the cheat is on in the manager but does not reach
    // the core, so nothing is announced.
    hardcore = true;
    mgr.setEnabled(mgr.community.cheats[0], true, cheat_test::kPack);
    ASSERT_TRUE(mgr.isEnabled(mgr.community.cheats[0], cheat_test::kPack));
    Frame();
    EXPECT_TRUE(notices.empty());
    hardcore = false;
    Frame();
    EXPECT_EQ(notices, kBoth);
}

TEST_F(CheatStoreAnnounce, APackWithoutMessagesOrSidecarStillCountsAsAnnounced)
{
    // With no sidecar there are no messages, yet announced is still set.
    std::filesystem::remove(store.sidecarPath(kCart));
    store.refresh(kCart);
    mgr.setEnabled(mgr.community.cheats[0], true, cheat_test::kPack);
    Frame();
    EXPECT_TRUE(store.announced);
    EXPECT_TRUE(notices.empty());
}

class CheatStoreStop : public store_test::StoreTest
{
};

TEST_F(CheatStoreStop, StopDiscardsResultsAndEventsAndLaterJobsDoNothing)
{
    std::vector<std::function<void()>> queued;
    // Jobs are queued instead of run, so the test chooses when each one happens.
    store.post = [&](std::function<void()> job) { queued.push_back(std::move(job)); };
    const std::string pack = PackText(kCart);
    files["https://store.test/cheats/manifest.json"] = store_test::Manifest({EntryFor(kCart, pack, "p.cht")});
    store.message = "kept";
    store.checkNow();  // no game known: nothing
    EXPECT_TRUE(queued.empty());
    store.windowOpened(kCart, settings);
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();  // delivered, not pumped
    // The close event is queued behind the delivered result; stop must drop both.
    store.postGameClosed();
    store.stop();
    EXPECT_FALSE(store.busy);
    EXPECT_FALSE(store.checking);
    EXPECT_EQ(store.pendingCrc, 0u);
    store.pump(mgr);
    // The fetched manifest was never applied nor written, and the game is still known because the
    // close was dropped.
    EXPECT_FALSE(store.manifestKnown);
    EXPECT_TRUE(store.gameKnown) << "the close event was dropped";
    EXPECT_FALSE(Exists(Path("community/manifest.json")));

    // A job still queued runs after stop and delivers nothing.
    store.offers[kCart] = cx::PackMeta();
    ASSERT_TRUE(cx::parsePackMeta(EntryFor(kCart, pack, "p.cht"), store.offers[kCart]));
    files["https://store.test/cheats/p.cht"] = pack;
    ASSERT_TRUE(store.install(kCart));
    fetched.clear();
    // Running that job after stop fetches nothing and adds no result to the shared state.
    queued.back()();
    EXPECT_TRUE(fetched.empty());
    EXPECT_TRUE(store.shared->results.empty());
    // A second stop is allowed.
    store.stop();
}

TEST_F(CheatStoreStop, AJobQueuedWhenTheStoreIsDestroyedDeliversNothing)
{
    std::function<void()> job;
    std::shared_ptr<CheatStore::Shared> shared;
    {
        CheatStore gone;
        gone.setDir(Path("community"));
        gone.fetch = store.fetch;
        gone.downloadsAllowed = [] { return true; };
        gone.post = [&](std::function<void()> j) { job = std::move(j); };
        gone.windowOpened(kCart, settings);
        // The shared state is kept alive past the store so that the test can inspect it after the
        // job has run.
        shared = gone.shared;
    }
    ASSERT_TRUE(job);
    // The job runs after the store is gone; it leaves no result and no active count behind.
    job();
    EXPECT_TRUE(shared->results.empty());
    EXPECT_EQ(shared->active, 0u);
}

}  // namespace
