// A content-server tab's results applied by the pump, as a table of a tab's
// state before, the result and the state after; and the job operations and
// cover lookups that must do nothing, which start no thread.
#include "content_server/browser.h"

#include "tests/frontend/content_server/tab_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using cx::ContentServerTab;
using cx::tks::Protocol;
using PumpKind = ContentServerTab::Result::Kind;

namespace {

// One row of the pump table: name labels the case through SCOPED_TRACE, before prepares a fresh
// tab, make builds the result left for pump, and check inspects the tab after pump has taken it.
struct PumpCase {
    const char *name;
    std::function<void(ContentServerTab &)> before;
    std::function<ContentServerTab::Result()> make;
    std::function<void(const ContentServerTab &)> check;
};

// Builds count games whose ids run from `from` to from+count-1 as decimal text, all of one kind;
// e.g. PumpGames(7, 3) gives ids "7", "8" and "9".
std::vector<cx::tks::Game> PumpGames(int from, int count, const std::string &kind = "romm")
{
    std::vector<cx::tks::Game> games;
    for (int i = from; i < from + count; i++)
        games.push_back(tabtest::game(std::to_string(i), kind));
    return games;
}

// Joins the tab's games as id:kind in list order with commas, so order, duplicates and kind all
// show in one string; two romm games 1 and 2 give "1:romm,2:romm", and an empty list gives "".
std::string PumpIds(const ContentServerTab &tab)
{
    std::string ids;
    for (const cx::tks::Game &game : tab.games)
        ids += (ids.empty() ? "" : ",") + game.id + ":" + game.kind;
    return ids;
}

// A tab with a listed page, a selected game with its add-ons and an earlier
// download, so a case shows what it keeps.
void PumpListed(ContentServerTab &tab)
{
    // Two games with ids 1 and 2, with the selection on the second (index 1), so a case that
    // clears the selection shows it.
    tab.games = PumpGames(1, 2);
    tab.nextCursor = "c1";
    tab.gameIndex = 1;
    // One default add-on plus addonsLoaded stands for add-ons already fetched for the selected
    // game.
    tab.addons.resize(1);
    tab.addonsLoaded = true;
    tab.downloadedPath = "/dl/old.j64";
    tab.libraries = {{"lib", "Library"}};
    tab.libraryIndex = 0;
}

// Checks that every field PumpListed set is unchanged and that no launch was asked for; cases
// whose result must leave the listing alone end with this.
void PumpKeptListed(const ContentServerTab &tab)
{
    EXPECT_EQ(PumpIds(tab), "1:romm,2:romm");
    EXPECT_EQ(tab.nextCursor, "c1");
    EXPECT_EQ(tab.gameIndex, 1);
    EXPECT_EQ(tab.addons.size(), 1u);
    EXPECT_TRUE(tab.addonsLoaded);
    EXPECT_EQ(tab.downloadedPath, "/dl/old.j64");
    EXPECT_FALSE(tab.launchRequested);
    EXPECT_EQ(tab.libraries.size(), 1u);
    EXPECT_EQ(tab.libraryIndex, 0);
}

// A Games result carrying the page, its more flag and the cursor to continue from; in the table,
// more true extends the list and more false replaces it.
ContentServerTab::Result PumpPage(std::vector<cx::tks::Game> games, bool more, const std::string &next)
{
    ContentServerTab::Result page = tabtest::result(PumpKind::Games);
    page.games = std::move(games);
    page.more = more;
    page.nextCursor = next;
    return page;
}

}  // namespace

TEST(ContentServerTabPump, EachResultChangesTheTabAsItShould)
{
    // The before step for cases that need only a default tab.
    const auto nothing = [](ContentServerTab &) {};
    const std::vector<PumpCase> cases = {
        {"a success after cancel is dropped",
         [](ContentServerTab &tab) {
             PumpListed(tab);
             // With cancel set before pump, the successful page of games 7 to 9 is discarded:
             // status reads Cancelled. and none of those games appear.
             tab.cancel = true;
         },
         [] { return PumpPage(PumpGames(7, 3), false, "c2"); },
         [](const ContentServerTab &tab) {
             EXPECT_EQ(tab.status, "Cancelled.");
             PumpKeptListed(tab);
         }},
        {"a failure shows its text and changes nothing else", PumpListed,
         [] {
             // Only the error text is set; no kind is chosen, and the text alone decides the
             // outcome.
             ContentServerTab::Result failed;
             failed.error = "The server returned HTTP 500. Refresh and try again.";
             return failed;
         },
         [](const ContentServerTab &tab) {
             EXPECT_EQ(tab.status, "The server returned HTTP 500. Refresh and try again.");
             PumpKeptListed(tab);
         }},
        {"an error wins over the kind", PumpListed,
         [] {
             ContentServerTab::Result download = tabtest::result(PumpKind::Download);
             download.path = "/dl/new.j64";
             // Both a new path and an error are set: the error text becomes the status and
             // downloadedPath keeps /dl/old.j64.
             download.error = "Cancelled.";
             return download;
         },
         [](const ContentServerTab &tab) {
             EXPECT_EQ(tab.status, "Cancelled.");
             PumpKeptListed(tab);
         }},
        {"a failure without a message", PumpListed, [] { return tabtest::result(PumpKind::Failed); },
         [](const ContentServerTab &tab) {
             EXPECT_EQ(tab.status, "The server request failed.");
             PumpKeptListed(tab);
         }},
        {"a token that reads no library", PumpListed, [] { return tabtest::result(PumpKind::Libraries); },
         [](const ContentServerTab &tab) {
             // An empty Libraries result clears the libraries, the games, the cursor and both
             // indices, so nothing from the earlier listing stays selectable.
             EXPECT_EQ(tab.status, "Connected. This token has no accessible libraries.");
             EXPECT_TRUE(tab.libraries.empty());
             EXPECT_TRUE(tab.games.empty());
             EXPECT_TRUE(tab.nextCursor.empty());
             EXPECT_EQ(tab.libraryIndex, -1);
             EXPECT_EQ(tab.gameIndex, -1);
             EXPECT_FALSE(tab.addonsLoaded);
         }},
        {"a continuation skips listed games", PumpListed,
         [] {
             // Against the listed 1:romm and 2:romm, 2:romm is skipped as already listed,
             // 2:gateway is kept because the kind differs, and of the two 3:romm entries only the
             // first is kept.
             std::vector<cx::tks::Game> page = {tabtest::game("2"), tabtest::game("2", "gateway"), tabtest::game("3"),
                                                tabtest::game("3")};
             return PumpPage(std::move(page), true, "c2");
         },
         [](const ContentServerTab &tab) {
             EXPECT_EQ(PumpIds(tab), "1:romm,2:romm,2:gateway,3:romm");
             EXPECT_EQ(tab.nextCursor, "c2");
             // The count covers the whole list after the append, 4 games, not the 4 entries of the
             // page.
             EXPECT_EQ(tab.status, "4 games");
             // The selection and its add-ons outlive a continuation.
             EXPECT_EQ(tab.gameIndex, 1);
             EXPECT_TRUE(tab.addonsLoaded);
         }},
        {"a first page replaces the list and the selection", PumpListed,
         [] { return PumpPage(PumpGames(2, 1), false, ""); },
         [](const ContentServerTab &tab) {
             // The page replaces the list, so the old games 1 and 2 are gone, and the selection
             // and add-ons are cleared with them.
             EXPECT_EQ(PumpIds(tab), "2:romm");
             EXPECT_TRUE(tab.nextCursor.empty());
             EXPECT_EQ(tab.status, "1 game");
             EXPECT_EQ(tab.gameIndex, -1);
             EXPECT_TRUE(tab.addons.empty());
             EXPECT_FALSE(tab.addonsLoaded);
         }},
        {"an empty first page", PumpListed, [] { return PumpPage({}, false, "c9"); },
         [](const ContentServerTab &tab) {
             // An empty page still takes its cursor c9, and the status gives the no-match text
             // rather than a count of zero.
             EXPECT_TRUE(tab.games.empty());
             EXPECT_EQ(tab.nextCursor, "c9");
             EXPECT_EQ(tab.status, "No matching games in this library.");
         }},
        {"the list stops at 10000 games",
         [](ContentServerTab &tab) {
             // 9990 games with ids 0 to 9989 and a cursor; a further page of 100 (ids 9990 to
             // 10089) is appended only up to 10000.
             tab.games = PumpGames(0, 9990);
             tab.nextCursor = "9990";
         },
         [] { return PumpPage(PumpGames(9990, 100), true, "10090"); },
         [](const ContentServerTab &tab) {
             // ASSERT ends the case on a wrong size, so back() below never reads an empty list.
             ASSERT_EQ(tab.games.size(), 10000u);
             EXPECT_EQ(tab.games.back().id, "9999");
             // At the cap the cursor is cleared even though the page said more and gave 10090, so
             // no further page can be asked for.
             EXPECT_TRUE(tab.nextCursor.empty());
             EXPECT_EQ(tab.status, "10000 games");
         }},
        {"add-ons, none among them",
         [](ContentServerTab &tab) {
             tab.games = PumpGames(1, 1);
             tab.gameIndex = 0;
         },
         [] { return tabtest::result(PumpKind::Addons); },
         [](const ContentServerTab &tab) {
             // An empty add-ons result still sets addonsLoaded, so a game with no add-ons reads
             // differently from one not yet asked.
             EXPECT_TRUE(tab.addons.empty());
             EXPECT_TRUE(tab.addonsLoaded);
             EXPECT_EQ(tab.gameIndex, 0);
         }},
        {"a game download",
         nothing,
         [] {
             ContentServerTab::Result download = tabtest::result(PumpKind::Download);
             download.path = "/dl/g/Game-tks-0123456789abcdef.j64";
             return download;
         },
         [](const ContentServerTab &tab) {
             // A game download stores its path and requests a launch.
             EXPECT_EQ(tab.downloadedPath, "/dl/g/Game-tks-0123456789abcdef.j64");
             EXPECT_TRUE(tab.launchRequested);
             EXPECT_EQ(tab.status, "Download complete.");
         }},
        {"an add-on saved",
         nothing,
         [] {
             ContentServerTab::Result saved = tabtest::result(PumpKind::AddonDownload);
             saved.path = "/dl/p/Fix.ips";
             return saved;
         },
         [](const ContentServerTab &tab) {
             // Without a patch the add-on is only reported as saved, and no patched boot is
             // queued.
             EXPECT_EQ(tab.status, "Saved add-on to /dl/p/Fix.ips");
             EXPECT_FALSE(tab.pendingPatch.has_value());
         }},
        {"an add-on for a patched boot", nothing,
         [] {
             // With patch set the pump queues the boot in pendingPatch and leaves the status
             // empty.
             ContentServerTab::Result patched = tabtest::result(PumpKind::AddonDownload);
             patched.path = "/dl/p/Fix.ips";
             patched.patch = ContentServerTab::PatchLaunch{"/dl/g/Game.j64", "/dl/p/Fix.ips", cx::tks::Addon()};
             patched.patch->addon.id = "c1";
             return patched;
         },
         [](const ContentServerTab &tab) {
             ASSERT_TRUE(tab.pendingPatch.has_value());
             EXPECT_EQ(tab.pendingPatch->cartridge, "/dl/g/Game.j64");
             EXPECT_EQ(tab.pendingPatch->patch, "/dl/p/Fix.ips");
             EXPECT_EQ(tab.pendingPatch->addon.id, "c1");
             EXPECT_TRUE(tab.status.empty());
         }},
        {"an unknown kind", PumpListed,
         [] {
             ContentServerTab::Result odd;
             // A kind made by a cast rather than one of the named kinds: pump sets no status and
             // keeps every listed field.
             odd.kind = static_cast<PumpKind>(9);
             odd.path = "/dl/x";
             return odd;
         },
         [](const ContentServerTab &tab) {
             EXPECT_TRUE(tab.status.empty());
             PumpKeptListed(tab);
         }},
    };
    for (const PumpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tab per case, so no case sees another's state.
        ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, "/dl/");
        c.before(tab);
        // Whatever ended, the tab is idle again.
        tab.downloading = true;
        // leave places the result in the tab's slot, where pump finds it, as a finished job would.
        tabtest::leave(tab, c.make());
        tab.pump();
        EXPECT_FALSE(tab.busy);
        EXPECT_FALSE(tab.downloading);
        {
            // The result slot is read under tab.mutex; pump must have emptied it.
            std::lock_guard<std::mutex> lock(tab.mutex);
            EXPECT_FALSE(tab.result.has_value());
        }
        c.check(tab);
    }
}

TEST(ContentServerTabPump, A404BeforeTheFirstListingPointsAtTheAddressAndTheType)
{
    const std::string gone = "This library or game is no longer available.";
    const struct {
        Protocol protocol;
        bool listedBefore;
        std::string error;
        std::string status;
    } cases[] = {
        {Protocol::TovikServer, false, gone,
         "Nothing at this address answers as a Tovik Server: check the address and the server type"},
        {Protocol::Romm, false, gone,
         "Nothing at this address answers as a RomM server: check the address and the server type"},
        {Protocol::TovikServer, true, gone, gone},
        {Protocol::Romm, true, gone, gone},
        {Protocol::Romm, false, "Could not reach the server.", "Could not reach the server."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status + (c.listedBefore ? " (listed before)" : ""));
        // The address hint replaces only the gone text, and only before any listing succeeded;
        // other errors pass through unchanged. Checked first on tabErrorText directly, then
        // through pump.
        EXPECT_EQ(cx::tabErrorText(c.error, c.protocol, c.listedBefore), c.status);
        ContentServerTab tab("a", "http://127.0.0.1:1", c.protocol, "/dl/");
        if (c.listedBefore) {
            // Pumping a one-game first page gives the tab its successful listing.
            tabtest::leave(tab, PumpPage(PumpGames(1, 1), false, ""));
            tab.pump();
        }
        ContentServerTab::Result failed;
        failed.error = c.error;
        tabtest::leave(tab, failed);
        tab.pump();
        EXPECT_EQ(tab.status, c.status);
    }
    EXPECT_EQ(std::string(cx::tks::kGoneText), gone);
}

TEST(ContentServerTabPump, JobOperationsOutsideTheListsDoNothing)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, "/dl/");
    tab.games = PumpGames(1, 1);
    cx::tks::Addon addon;
    addon.kind = "patch";
    addon.format = "ips";
    addon.size = 99;
    // progressTotal starts at 7; a download that started would reset it to 0, so 7 at the end
    // shows none began.
    tab.progressTotal = 7;

    // With one game, -1 and 1 both lie outside the list.
    tab.download(-1);
    tab.download(1);
    tab.loadAddons();                  // no game selected
    tab.downloadAddon(addon, false);   // no game selected
    // No library has been listed yet, so index 0 has nothing to name.
    tab.browse(0, false);              // no library listed
    tab.libraries = {{"lib", "Library"}};
    tab.browse(1, false);
    tab.browse(-1, false);
    // A continuation with no nextCursor has no page to ask for.
    tab.browse(0, true);  // no further page
    tab.system = 2;
    tab.nextCursor = "c";
    tab.browse(0, false);
    tab.system = -1;
    tab.browse(0, true);
    // gameIndex 1 with a single game is a stale selection; both add-on calls must refuse it.
    tab.gameIndex = 1;  // the list shrank under the selection
    tab.loadAddons();
    tab.downloadAddon(addon, true);

    EXPECT_FALSE(tab.busy);
    EXPECT_FALSE(tab.downloading);
    EXPECT_EQ(tab.libraryIndex, -1);
    EXPECT_TRUE(tab.libraryId.empty());
    EXPECT_EQ(tab.games.size(), 1u);
    EXPECT_EQ(tab.nextCursor, "c");
    EXPECT_EQ(tab.progressTotal.load(), 7u);
    EXPECT_TRUE(tab.status.empty());
    // No job was queued on the worker, so no thread started.
    EXPECT_EQ(tab.worker.pending(), 0u);
}

TEST(ContentServerTabPump, JobOperationsWhileBusyDoNothing)
{
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, "/dl/");
    tab.games = PumpGames(1, 2);
    tab.gameIndex = 0;
    tab.libraries = {{"lib", "Library"}};
    tab.downloadedPath = "/dl/old.j64";
    tab.launchRequested = true;
    tab.status = "Loading";
    tabtest::typeToken(tab, "new token");
    cx::tks::Addon addon;
    addon.size = 99;
    // busy is set by hand after the state is arranged; each call below must return before changing
    // anything.
    tab.busy = true;

    tab.connect();
    tab.browse(0, false);
    tab.download(1);
    tab.loadAddons();
    tab.downloadAddon(addon, false);

    // connect did not even record an attempt or take up the typed token.
    EXPECT_FALSE(tab.connectTried);
    EXPECT_TRUE(tab.activeToken.empty());
    EXPECT_EQ(tab.games.size(), 2u);
    EXPECT_EQ(tab.gameIndex, 0);
    EXPECT_EQ(tab.libraries.size(), 1u);
    EXPECT_EQ(tab.libraryIndex, -1);
    EXPECT_EQ(tab.downloadedPath, "/dl/old.j64");
    EXPECT_TRUE(tab.launchRequested);
    EXPECT_FALSE(tab.downloading);
    EXPECT_EQ(tab.progressTotal.load(), 0u);
    EXPECT_EQ(tab.status, "Loading");
    EXPECT_EQ(tab.worker.pending(), 0u);
    tab.busy = false;
}

TEST(ContentServerTabPump, APatchedBootIsOnlyForAnIpsPatchOfACartridge)
{
    // Each refused row differs in one field from an ips patch of a cartridge game.
    struct Case {
        const char *kind, *format, *system;
    } refused[] = {
        {"mod", "ips", cx::tks::kCartSystem},
        {"patch", "bps", cx::tks::kCartSystem},
        {"patch", "ips", cx::tks::kCdSystem},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.format + " " + c.system);
        ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, "/dl/");
        tab.games = {tabtest::game("1")};
        tab.games[0].system = c.system;
        tab.gameIndex = 0;
        cx::tks::Addon addon;
        addon.kind = c.kind;
        addon.format = c.format;
        addon.size = 10;
        // A refused patched boot queues nothing and sets no progress total, while an accepted
        // add-on download sets the total at once.
        tab.downloadAddon(addon, true);
        EXPECT_FALSE(tab.busy);
        EXPECT_FALSE(tab.downloading);
        EXPECT_EQ(tab.progressTotal.load(), 0u);
        EXPECT_EQ(tab.worker.pending(), 0u);
    }
}

TEST(ContentServerTabPump, ACoverNeedsArtworkTextureFunctionsAndAnIdleTab)
{
    tabtest::Textures textures;
    cx::LibraryService bare;  // no texture functions
    ContentServerTab tab("a", "http://127.0.0.1:1", Protocol::Romm, "/dl/");
    const cx::tks::Game plain = tabtest::game("1");
    // plain has no cover path; drawn has one, so only it could be fetched.
    const cx::tks::Game drawn = tabtest::game("2", "romm", "/assets/romm/resources/roms/12/2/cover/small.png");

    struct Case {
        const char *name;
        // References to plain, drawn and bare, which outlive the loop.
        const cx::tks::Game &game;
        const cx::LibraryService &library;
        bool busy;
    } cases[] = {
        {"no artwork", plain, textures.library, false},
        {"no texture functions", drawn, bare, false},
        {"a job runs", drawn, textures.library, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tab.busy = c.busy;
        // Each case gives a zeroed Art, records no pending cover key and queues nothing on
        // coverWorker.
        const cx::LibraryService::Art art = tab.cover(c.game, c.library);
        EXPECT_EQ(art.state, 0);
        EXPECT_EQ(art.texture, 0u);
        EXPECT_EQ(art.width, 0);
        EXPECT_EQ(art.height, 0);
        EXPECT_TRUE(tab.coverKey.empty());
        EXPECT_EQ(tab.coverWorker.pending(), 0u);
    }
    tab.busy = false;
    // No cover was cached and no texture uploaded in any case.
    EXPECT_TRUE(tab.covers.empty());
    EXPECT_TRUE(textures.uploads.empty());
}
