// The content-server browser's saved list: what "content_servers" loads
// (and the older one key per server form), the exact text it saves, the add
// form's refusals in their order, forgetting a server, and the tokens it
// keeps in the credential store, against a credential store answering what
// each test chooses. A later running copy writes nothing.
#include "content_server/browser.h"

#include "tests/frontend/achievements/keyring_child.h"
#include "tests/frontend/content_server/browser_fixture.h"
#include "tests/frontend/content_server/content_server_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using browsertest::BrowserTest;
using cx::ContentServerBrowser;
using cx::ContentServerTab;
using cx::tks::Protocol;

namespace {

// Adds helpers to BrowserTest for these tests: put settings into the config and init a browser,
// reset the config, and fill the add form. The fake credential store stays installed for every
// test.
class ContentServerBrowserList : public BrowserTest
{
protected:
    // A browser loaded from these settings (each key, value).
    void Load(ContentServerBrowser &browser, const std::vector<std::pair<std::string, std::string>> &settings,
              bool keep = true)
    {
        // The settings go into the in-memory config only. The file is not written here, so Saved()
        // stays "" until the browser itself saves.
        for (const auto &[key, value] : settings)
            config.set(key, value);
        // keep is passed straight to init. With false, the browser writes nothing to the config,
        // the file or the credential store, as the later-copy test shows.
        browser.init(config, DataDir(), keep);
    }

    // An empty settings store over the same file.
    void Fresh()
    {
        // Replacing the config drops keys from the previous loop case. The path must then be set
        // again, because a default Config has its own path.
        config = cx::Config();
        config.path = Path("config.ini");
    }

    // Type 0 yields a tab with the "tks" protocol and type 1 a "romm" tab, as the add tests below
    // show.
    void TypeForm(ContentServerBrowser &browser, int type, const std::string &name, const std::string &address)
    {
        browser.formType = type;
        cx::fillField(browser.formName, name);
        cx::fillField(browser.formAddress, address);
    }
};

// An element of "content_servers" with the usual members.
std::string ListElement(const std::string &name, const std::string &origin, const std::string &protocol,
                        const std::string &extra = "")
{
    return R"({"name":")" + name + R"(","origin":")" + origin + R"(","protocol":")" + protocol + "\"" + extra + "}";
}

// A server that normalises fine, numbered.
std::string ListOrigin(int n)
{
    return "http://10.0.0." + std::to_string(n) + ":8473";
}

struct LoadedTab {
    std::string name;
    std::string origin;
    Protocol protocol;
};

}  // namespace

// The two names sit on either side of the name limit: 127 bytes load and 128 are dropped.
TEST_F(ContentServerBrowserList, LoadingKeepsValidElementsAndSkipsTheRestSilently)
{
    const std::string name127(127, 'n'), name128(128, 'n');
    const struct {
        const char *what;
        std::string list;
        std::vector<LoadedTab> tabs;
    } cases[] = {
        {"one server", "[" + ListElement("Home", "http://192.168.1.10:8473", "tks") + "]",
         {{"Home", "http://192.168.1.10:8473", Protocol::TovikServer}}},
        {"origin normalised again", "[" + ListElement("R", "HTTP://Host.Example:80/", "romm") + "]",
         {{"R", "http://host.example", Protocol::Romm}}},
        {"same origin and protocol twice",
         "[" + ListElement("A", ListOrigin(1), "tks") + "," + ListElement("B", "HTTP://10.0.0.1:8473/", "tks") + "]",
         {{"A", ListOrigin(1), Protocol::TovikServer}}},
        {"same origin, both protocols",
         "[" + ListElement("A", ListOrigin(1), "tks") + "," + ListElement("B", ListOrigin(1), "romm") + "]",
         {{"A", ListOrigin(1), Protocol::TovikServer}, {"B", ListOrigin(1), Protocol::Romm}}},
        {"protocol in other letter case", "[" + ListElement("A", ListOrigin(1), "TKS") + "]", {}},
        {"protocol not a string", R"([{"name":"A","origin":"http://10.0.0.1","protocol":1}])", {}},
        {"name not a string", R"([{"name":7,"origin":"http://10.0.0.1","protocol":"tks"}])", {}},
        {"empty name", "[" + ListElement("", ListOrigin(1), "tks") + "]", {}},
        {"127-byte name", "[" + ListElement(name127, ListOrigin(1), "tks") + "]",
         {{name127, ListOrigin(1), Protocol::TovikServer}}},
        {"128-byte name", "[" + ListElement(name128, ListOrigin(1), "tks") + "]", {}},
        {"refused origin", "[" + ListElement("A", "ftp://10.0.0.1", "tks") + "," +
                               ListElement("B", ListOrigin(2), "tks") + "]",
         {{"B", ListOrigin(2), Protocol::TovikServer}}},
        {"not objects", R"([1,"x",null,[]])", {}},
        {"empty array", "[]", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty config so that a previous case's list cannot leak in.
        Fresh();
        // An older key that an array, even empty, leaves unread.
        ContentServerBrowser browser;
        Load(browser, {{"content_servers", c.list}, {"tks.server.old", "http://10.9.9.9"}});
        // The sizes are asserted first so that the indexing below stays within both vectors.
        ASSERT_EQ(browser.tabs.size(), c.tabs.size());
        for (size_t i = 0; i < c.tabs.size(); i++) {
            EXPECT_EQ(browser.tabs[i]->name, c.tabs[i].name);
            EXPECT_EQ(browser.tabs[i]->origin, c.tabs[i].origin);
            EXPECT_EQ(browser.tabs[i]->protocol, c.tabs[i].protocol);
            EXPECT_FALSE(browser.tabs[i]->connectTried) << "a restored server connects when first shown";
        }
    }
    // After all the cases the file is still absent: init only reads settings.
    EXPECT_EQ(Saved(), "") << "loading writes nothing";
}

TEST_F(ContentServerBrowserList, SeventeenServersLoadTheFirstSixteen)
{
    std::string list = "[";
    for (int i = 1; i <= 17; i++)
        list += (i > 1 ? "," : "") + ListElement("S" + std::to_string(i), ListOrigin(i), "tks");
    ContentServerBrowser browser;
    Load(browser, {{"content_servers", list + "]"}});
    ASSERT_EQ(browser.tabs.size(), 16u);
    EXPECT_EQ(browser.tabs[15]->name, "S16");
}

TEST_F(ContentServerBrowserList, SystemLibraryAndSearchAreReadAsTheyMayBeHandEdited)
{
    const std::string search300(300, 's');
    const struct {
        const char *extra;
        int system;
        const char *library;
    } cases[] = {
        {R"(,"system":1,"library":"lib1")", 1, "lib1"},
        {R"(,"system":2)", 0, ""},
        {R"(,"system":true)", 0, ""},
        {R"(,"system":"1","library":5)", 0, ""},
        {R"(,"system":1.5)", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra);
        Fresh();
        ContentServerBrowser browser;
        // Of the values tried, only the integer 1 survives as system; 2, true, "1" and 1.5 all
        // read as 0. A library that is not a string reads as "".
        Load(browser, {{"content_servers", "[" + ListElement("A", ListOrigin(1), "tks", c.extra) + "]"}});
        ASSERT_EQ(browser.tabs.size(), 1u);
        EXPECT_EQ(browser.tabs[0]->system, c.system);
        EXPECT_EQ(browser.tabs[0]->libraryId, c.library);
    }

    // A long search is cut to 256 bytes, in the field and the committed text.
    ContentServerBrowser browser;
    // A 300-byte search is cut to its first 256 bytes, both in the text field and in the committed
    // search string.
    Load(browser, {{"content_servers",
                    "[" + ListElement("A", ListOrigin(1), "tks", R"(,"search":")" + search300 + "\"") + "]"}});
    ASSERT_EQ(browser.tabs.size(), 1u);
    EXPECT_EQ(cx::fieldText(browser.tabs[0]->searchText), search300.substr(0, 256));
    EXPECT_EQ(browser.tabs[0]->search, search300.substr(0, 256));
    browser.save();
    // The saved text holds the 256-byte search, and no 257-byte run, so the cut carries through
    // save.
    EXPECT_NE(Saved().find(R"("search":")" + search300.substr(0, 256) + "\""), std::string::npos);
    EXPECT_EQ(Saved().find(search300.substr(0, 257)), std::string::npos);
}

TEST_F(ContentServerBrowserList, WithoutAnArrayTheOlderKeysAreReadAndTheNextSaveErasesThem)
{
    // These are an absent key, broken JSON, an object and a string. None is an array, so the old
    // per-server keys are read instead.
    for (const char *list : {"", "[{", R"({"a":1})", "\"text\""}) {
        SCOPED_TRACE(list);
        Fresh();
        ContentServerBrowser browser;
        std::vector<std::pair<std::string, std::string>> settings = {
            {"tks.server.0", "HTTP://192.168.1.10:80/"},
            {"tks.server.a", "not an origin"},
            {"tks.server.b", "http://192.168.1.10"},  // the same server again
            {"tks.last_server", "0"},
        };
        if (*list)
            settings.push_back({"content_servers", list});
        Load(browser, settings);
        ASSERT_EQ(browser.tabs.size(), 1u);
        EXPECT_EQ(browser.tabs[0]->name, "HTTP://192.168.1.10:80/");
        EXPECT_EQ(browser.tabs[0]->origin, "http://192.168.1.10");
        EXPECT_EQ(browser.tabs[0]->protocol, Protocol::TovikServer);

        // The save writes the array and removes every tks.server.* key and tks.last_server, both
        // from the config and from the file.
        browser.save();
        const std::string saved = Saved();
        // The saved JSON is compact, with keys in alphabetical order: library, name, origin,
        // protocol, search, system.
        EXPECT_NE(saved.find(R"(content_servers=[{"library":"","name":"HTTP://192.168.1.10:80/",)"
                             R"("origin":"http://192.168.1.10","protocol":"tks","search":"","system":0}])"),
                  std::string::npos)
            << saved;
        EXPECT_EQ(saved.find("tks.server."), std::string::npos) << saved;
        EXPECT_EQ(saved.find("tks.last_server"), std::string::npos) << saved;
        EXPECT_FALSE(config.has("tks.server.0"));
    }
}

TEST_F(ContentServerBrowserList, SavingWritesTheCompactArrayInKeyOrder)
{
    ContentServerBrowser browser;
    Load(browser, {});
    TypeForm(browser, 0, "Home", "http://192.168.1.10:8473");
    // add saves at once, with no separate save call, so the file already holds the list.
    ASSERT_TRUE(browser.add());
    EXPECT_EQ(config.get("content_servers"),
              R"([{"library":"","name":"Home","origin":"http://192.168.1.10:8473","protocol":"tks","search":"","system":0}])");
    // Saved at once.
    EXPECT_NE(Saved().find("content_servers=[{"), std::string::npos);

    browser.tabs[0]->libraryId = "lib1";
    browser.tabs[0]->search = "Tempest";
    browser.tabs[0]->system = 1;
    // The field holds text still being typed, but save writes the committed search "Tempest" and
    // ignores the field.
    cx::fillField(browser.tabs[0]->searchText, "being typed");
    TypeForm(browser, 1, "Romm #2", "https://romm.example/");
    ASSERT_TRUE(browser.add());
    // A RomM tab's library stays in memory but is never written.
    browser.tabs[1]->libraryId = "gateway:1|2";
    browser.save();
    EXPECT_EQ(config.get("content_servers"),
              R"([{"library":"lib1","name":"Home","origin":"http://192.168.1.10:8473","protocol":"tks",)"
              R"("search":"Tempest","system":1},)"
              R"({"name":"Romm #2","origin":"https://romm.example","protocol":"romm","search":"","system":0}])");

    // And a new browser reads back the same list.
    ContentServerBrowser again;
    again.init(config, DataDir(), true);
    ASSERT_EQ(again.tabs.size(), 2u);
    EXPECT_EQ(again.tabs[0]->libraryId, "lib1");
    EXPECT_EQ(again.tabs[0]->search, "Tempest");
    EXPECT_EQ(again.tabs[0]->system, 1);
    EXPECT_EQ(again.tabs[1]->name, "Romm #2");
    // A reloaded tab's download folder is the data folder plus "content-server/".
    EXPECT_EQ(again.tabs[1]->downloadDir, DataDir() + "content-server/");
}

TEST_F(ContentServerBrowserList, TheAddFormRefusesInItsOrder)
{
    // ThrownText captures the message normalizeOrigin throws. The form must show exactly that
    // text. The assert makes sure an empty address really throws.
    const std::string emptyAddress = cstest::ThrownText([] { cx::tks::normalizeOrigin(""); });
    const std::string badAddress = cstest::ThrownText([] { cx::tks::normalizeOrigin("ftp://x"); });
    ASSERT_NE(emptyAddress, "(no exception)");
    ContentServerBrowser browser;
    Load(browser, {});
    // 16 added servers fill the list, so the last case meets the cap.
    for (int i = 1; i <= 16; i++) {
        TypeForm(browser, 0, "S" + std::to_string(i), ListOrigin(i));
        ASSERT_TRUE(browser.add()) << browser.formMessage;
    }
    // The order of checks is: address, then name, then duplicate origin and protocol, then the
    // cap. The duplicate message wins even at 16 tabs. Type 1 on ListOrigin(3) is not a duplicate
    // (different protocol), so it reaches the cap message.
    const struct {
        int type;
        const char *name;
        std::string address;
        std::string message;
    } cases[] = {
        {0, "", "", emptyAddress},  // the address wins over the name
        {0, "X", "ftp://x", badAddress},
        {0, "", ListOrigin(20), "Enter a server name."},
        {0, "X", "HTTP://10.0.0.3:8473/", "This server already has a tab."},  // even with 16 tabs
        {1, "X", ListOrigin(3), "Remove a server before adding another."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TypeForm(browser, c.type, c.name, c.address);
        EXPECT_FALSE(browser.add());
        EXPECT_EQ(browser.formMessage, c.message);
        // A refused add keeps the typed address and adds no tab.
        EXPECT_EQ(cx::fieldText(browser.formAddress), c.address) << "the form is kept";
        EXPECT_EQ(browser.tabs.size(), 16u);
    }
}

TEST_F(ContentServerBrowserList, AnAddedServerWaitsForItsTokenAndClearsTheForm)
{
    // A token already stored for this romm server must not be read into a newly added tab; no
    // store call happens at all.
    store.entries[{Service(), "romm:http://10.0.0.1:8473"}] = "stored";
    ContentServerBrowser browser;
    Load(browser, {});
    browser.formMessage = "old refusal";
    // The name has spaces at both ends and is kept exactly as typed.
    TypeForm(browser, 1, " spaced ", ListOrigin(1));
    ASSERT_TRUE(browser.add());
    ASSERT_EQ(browser.tabs.size(), 1u);
    const ContentServerTab &tab = *browser.tabs[0];
    EXPECT_EQ(tab.name, " spaced ") << "names are not trimmed";
    EXPECT_EQ(tab.protocol, Protocol::Romm);
    // A new tab starts with connectTried set, unlike restored tabs, which connect when first
    // shown.
    EXPECT_TRUE(tab.connectTried);
    EXPECT_EQ(cx::fieldText(tab.token), "") << "no stored token is read for a new tab";
    EXPECT_EQ(cx::fieldText(browser.formName), "");
    EXPECT_EQ(cx::fieldText(browser.formAddress), "");
    EXPECT_EQ(browser.formMessage, "");
    // The name, address and message are cleared, but the chosen type stays at 1.
    EXPECT_EQ(browser.formType, 1);
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(ContentServerBrowserList, StoredTokensAreReadAtStartWhateverTheStoreAnswers)
{
    // Both tabs share one origin. The "tks" tab's account is the origin alone, while the "romm"
    // tab's is "romm:" plus the origin, so each keeps its own token.
    const std::string list = "[" + ListElement("A", ListOrigin(1), "tks") + "," + ListElement("B", ListOrigin(1), "romm") + "]";
    const std::string longToken(3000, 't');
    store.entries[{Service(), ListOrigin(1)}] = "tovik-token";
    store.entries[{Service(), "romm:" + ListOrigin(1)}] = longToken;
    // Tokens are read with keep both true and false. The 3000-byte token is cut to 2047 characters
    // in the field.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        ContentServerBrowser browser;
        Load(browser, {{"content_servers", list}}, keep);
        ASSERT_EQ(browser.tabs.size(), 2u);
        EXPECT_EQ(cx::fieldText(browser.tabs[0]->token), "tovik-token");
        EXPECT_EQ(cx::fieldText(browser.tabs[1]->token), longToken.substr(0, 2047));
    }
    // NotFound and Failed both leave the token empty and set no token or tab status.
    for (const int answer : {(int)cx::secret::NotFound, (int)cx::secret::Failed}) {
        store.getAnswer = answer;
        ContentServerBrowser browser;
        Load(browser, {{"content_servers", list}});
        ASSERT_EQ(browser.tabs.size(), 2u);
        EXPECT_EQ(cx::fieldText(browser.tabs[0]->token), "");
        EXPECT_EQ(browser.tabs[0]->tokenStatus, "");
        EXPECT_EQ(browser.tabs[0]->status, "");
    }
    // rfind("get ", 0) == 0 checks the prefix: starting up only reads from the store.
    for (const std::string &call : store.calls)
        EXPECT_EQ(call.rfind("get ", 0), 0u) << call;
    // Tokens never reach the settings file.
    EXPECT_EQ(Saved().find("tovik-token"), std::string::npos);
}

TEST_F(ContentServerBrowserList, SaveTokenStoresOrErasesAndSaysWhenItCannot)
{
    const struct {
        const char *what;
        bool remember;
        const char *token;
        int setAnswer, eraseAnswer;
        bool lasting;
        const char *call;
        const char *status;
    } cases[] = {
        {"stored", true, "T0k", 0, 0, true, "set", ""},
        {"store refuses", true, "T0k", 2, 0, true, "set",
         "Credential storage unavailable. Token kept for this session."},
        {"kept only for this run", true, "T0k", 0, 0, false, "set",
         "Credential storage unavailable. Token kept for this session."},
        {"not remembered", false, "T0k", 0, 0, true, "erase", ""},
        {"empty field", true, "", 0, 0, true, "erase", ""},
        {"erase fails", false, "T0k", 0, 2, true, "erase",
         "Credential storage unavailable. A previously saved token could not be removed."},
    };
    // Each case runs one saveToken. Remembering with a non-empty token calls set; not remembering,
    // or an empty field, calls erase. When available() reports false, the unavailable message
    // appears even after a set that succeeded.
    ContentServerBrowser browser;
    Load(browser, {{"content_servers", "[" + ListElement("A", ListOrigin(1), "romm") + "]"}});
    ASSERT_EQ(browser.tabs.size(), 1u);
    ContentServerTab &tab = *browser.tabs[0];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the store and puts a prior token "before" under the tab's account.
        store.calls.clear();
        store.entries.clear();
        store.entries[{Service(), "romm:" + ListOrigin(1)}] = "before";
        store.setAnswer = c.setAnswer;
        store.eraseAnswer = c.eraseAnswer;
        store.lasting = c.lasting;
        // tokenStatus starts as "stale" so that each case shows saveToken rewrites it, to "" on
        // success.
        tab.tokenStatus = "stale";
        tab.rememberToken = c.remember;
        cx::fillField(tab.token, c.token);
        browser.saveToken(tab);
        // Each saveToken makes exactly one store call, on the "romm:" account.
        ASSERT_EQ(store.calls.size(), 1u);
        EXPECT_EQ(store.calls[0], std::string(c.call) + " " + Service() + " romm:" + ListOrigin(1));
        EXPECT_EQ(tab.tokenStatus, c.status);
        EXPECT_EQ(cx::fieldText(tab.token), c.token) << "the token stays in the tab";
    }
    // The service string is part of every stored token's key, so this pins it.
    EXPECT_EQ(Service(), "io.github.corvane.Corvane.ContentServer");
    EXPECT_EQ(Saved().find("T0k"), std::string::npos);
}

TEST_F(ContentServerBrowserList, ForgettingRemovesTheServerAndItsTokenUnlessTheStoreRefuses)
{
    const std::string list = "[" + ListElement("A", ListOrigin(1), "tks") + "," +
                             ListElement("B", ListOrigin(2), "tks") + "," + ListElement("C", ListOrigin(3), "romm") + "]";
    ContentServerBrowser browser;
    Load(browser, {{"content_servers", list}});
    // Clearing the get calls made by init leaves back() as forget's own erase.
    store.calls.clear();

    // When the store refuses the erase, forget returns false, keeps the tab with a status message
    // and saves nothing.
    store.eraseAnswer = cx::secret::Failed;
    EXPECT_FALSE(browser.forget(1));
    ASSERT_EQ(browser.tabs.size(), 3u);
    EXPECT_EQ(browser.tabs[1]->status,
              "Credential storage unavailable. Try removing this server again when it is unlocked.");
    EXPECT_EQ(Saved(), "");

    store.eraseAnswer = cx::secret::Done;
    // Index 3 with three tabs, and UINT64_MAX, are both out of range: forget returns false and no
    // tab goes.
    EXPECT_FALSE(browser.forget(3)) << "past the end";
    EXPECT_FALSE(browser.forget(UINT64_MAX));
    EXPECT_EQ(browser.tabs.size(), 3u);
    // Removing B erases its token under the bare origin (a "tks" tab) and saves a list without B,
    // keeping A and C in order.
    EXPECT_TRUE(browser.forget(1));
    ASSERT_EQ(browser.tabs.size(), 2u);
    EXPECT_EQ(browser.tabs[0]->name, "A");
    EXPECT_EQ(browser.tabs[1]->name, "C");
    EXPECT_EQ(store.calls.back(), "erase " + Service() + " " + ListOrigin(2));
    EXPECT_NE(Saved().find("content_servers="), std::string::npos);
    EXPECT_EQ(Saved().find("\"B\""), std::string::npos);
}

TEST_F(ContentServerBrowserList, ALaterRunningCopyWritesNothing)
{
    const std::string list = "[" + ListElement("A", ListOrigin(1), "tks") + "]";
    config.set("content_servers", list);
    // The file is written before init, so before holds the text any later write would have to
    // change.
    ASSERT_TRUE(config.save());
    const std::string before = Saved();
    ContentServerBrowser browser;
    // keep is false. Adding, storing a token, forgetting and saving all still change the tabs in
    // memory, but none reaches the config, the file or the store. The calls are cleared after
    // init, because init's token reads still happen.
    browser.init(config, DataDir(), false);
    store.calls.clear();
    TypeForm(browser, 0, "B", ListOrigin(2));
    ASSERT_TRUE(browser.add());
    cx::fillField(browser.tabs[1]->token, "T0k");
    browser.saveToken(*browser.tabs[1]);
    EXPECT_TRUE(browser.forget(0));
    browser.save();
    EXPECT_EQ(browser.tabs.size(), 1u);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(config.get("content_servers"), list);
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(ContentServerBrowserList, StopLeavesTheTabsIdleInTheList)
{
    ContentServerBrowser browser;
    Load(browser, {{"content_servers", "[" + ListElement("A", ListOrigin(1), "tks") + "," +
                                           ListElement("B", ListOrigin(2), "tks") + "]"}});
    ASSERT_EQ(browser.tabs.size(), 2u);
    // Both busy: a stop that ended at the first tab would leave the second.
    for (auto &tab : browser.tabs)
        tab->busy = true;
    browser.stop();
    ASSERT_EQ(browser.tabs.size(), 2u);
    for (size_t i = 0; i < browser.tabs.size(); ++i) {
        SCOPED_TRACE(browser.tabs[i]->name);
        EXPECT_FALSE(browser.tabs[i]->busy);
        // Each tab ends idle, with its atomic cancel flag set.
        EXPECT_TRUE(browser.tabs[i]->cancel.load());
    }
}

namespace {

// The keyring test body runs in a child process with a keyring on a private session bus.
class ContentServerBrowserKeyring : public KeyringChildTest
{
};

}  // namespace

TEST_F(ContentServerBrowserKeyring, ATokenGoesThroughTheSecretServiceAndBack)
{
    // The parent hands the test to RunInKeyring and returns; only the child does the work.
    if (!InChild()) {
        RunInKeyring();
        return;
    }
    // Installing no store makes active() fall back to the system store, expected to be the Secret
    // Service.
    cx::secret::useBackend(nullptr);
    ASSERT_STREQ(cx::secret::active().name(), "Secret Service") << "the private session bus has a keyring";
    cx::Config config;
    config.path = Path("config.ini");
    // The token has spaces and non-ASCII bytes, to show they survive the store unchanged.
    const std::string token = "T0k with spaces and \xc3\xa9";
    std::string origin;
    {
        // The first browser goes out of scope before the second reads the same config and store.
        ContentServerBrowser browser;
        browser.init(config, dir + "/", true);
        cx::fillField(browser.formName, "Home");
        cx::fillField(browser.formAddress, "http://192.168.1.10:8473/");
        ASSERT_TRUE(browser.add()) << browser.formMessage;
        cx::fillField(browser.tabs[0]->token, token);
        browser.saveToken(*browser.tabs[0]);
        EXPECT_EQ(browser.tabs[0]->tokenStatus, "");
        // The origin is captured in normalised form (no trailing slash), since it is the tks tab's
        // account name.
        origin = browser.tabs[0]->origin;
    }
    {
        ContentServerBrowser again;
        again.init(config, dir + "/", true);
        ASSERT_EQ(again.tabs.size(), 1u);
        EXPECT_EQ(cx::fieldText(again.tabs[0]->token), token);
        // forget erases the token and saves the emptied list.
        EXPECT_TRUE(again.forget(0));
    }
    std::string value;
    // After forget the store has no entry under the origin.
    EXPECT_EQ(cx::secret::active().get(ContentServerBrowser::credentialService(), origin, value), cx::secret::NotFound);
    std::ifstream in(config.path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds an empty array and no trace of the token.
    EXPECT_NE(saved.find("content_servers=[]"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("T0k"), std::string::npos) << saved;
}
