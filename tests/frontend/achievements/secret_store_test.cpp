// The credential store: the memory stores, the login token's way between the
// settings file, the store and this run's memory (no run leaves "ra.token" in
// a saved settings file), and the Secret Service store over libsecret, tested
// in a private session bus with a throwaway keyring when the machine has one.
#include "achievements/secret_store.h"
#include "host/config.h"

#include "tests/frontend/achievements/keyring_child.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using cx::secret::Backend;
using cx::secret::kService;

// A store that keeps nothing: every write fails, reads find nothing.
class RefusingStore final : public Backend
{
public:
    // The name is what the session-only warning quotes, so the expected stderr line in the refusal
    // test has to change with it.
    const char *name() const override { return "refusing store"; }
    bool available() override { return true; }
    int get(const std::string &, const std::string &, std::string &) override { return cx::secret::NotFound; }
    // available() still answers true, so the session-only outcome in these tests comes from the
    // write failing, not from a store that is missing.
    int set(const std::string &, const std::string &, const std::string &) override { return cx::secret::Failed; }
    // Erasing reports Done, so clearToken meets no failure here and the sign-out checks depend
    // only on the settings and this run's memory.
    int erase(const std::string &, const std::string &) override { return cx::secret::Done; }
};

// Bytes that are no UTF-8 at all, and a token with every awkward byte.
const std::string kOddUser = std::string("us\xff\xfe" "er\xc3", 7);
// The explicit length of 10 keeps the embedded NUL; built from the literal alone, the string would
// stop after "t".
const std::string kOddToken = std::string("t\0k\r\n\x80\xff=%", 10);

// Each test gets a fresh temporary directory and a Config pointed at config.ini inside it, so the
// checks on saved text read a file that only that test wrote.
class SecretStore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        config.path = Path("config.ini");
    }

    // Gives an empty string while nothing has been saved yet, so a find for "ra.token" on an
    // unsaved config reports npos instead of failing to read.
    std::string SavedSettings() { return Exists(config.path) ? ReadFile(config.path) : std::string(); }

    // A settings file that holds a token as an older version wrote it.
    void LegacyToken(const std::string &token)
    {
        config.set("ra.user", "someone");
        config.set("ra.token", token);
        // The save and the raw-text check prove the token really sits in the file, so later checks
        // that it vanished from the file mean something.
        ASSERT_TRUE(config.save());
        ASSERT_NE(SavedSettings().find("ra.token="), std::string::npos);
    }

    // Every helper and test shares this object; saveToken, loadToken and clearToken read and
    // change it directly, and some of them save it to disk.
    cx::Config config;
};

TEST_F(SecretStore, AMemoryStoreKeepsOpaqueBytesUnderEveryName)
{
    std::unique_ptr<Backend> store = cx::secret::makeMemoryBackend();
    EXPECT_STREQ(store->name(), "memory");
    EXPECT_TRUE(store->available());
    // {"ab","c"} and {"a","bc"} join to the same bytes, so a store that keyed on service and
    // account glued together would let the second overwrite the first.
    const struct {
        std::string service, account, value;
    } entries[] = {
        {kService, "", "empty account"},
        {kService, kOddUser, kOddToken},
        {"ab", "c", "first"},
        {"a", "bc", "second"},  // the same bytes joined: another key
        {"other.service", kOddUser, "another service"},
    };
    for (const auto &e : entries)
        EXPECT_EQ(store->set(e.service, e.account, e.value), cx::secret::Done);
    for (const auto &e : entries) {
        // value is reset to a sentinel before each get, so a get that reported Done without
        // writing would show up as a mismatch.
        std::string value = "left alone";
        EXPECT_EQ(store->get(e.service, e.account, value), cx::secret::Done) << e.value;
        EXPECT_EQ(value, e.value);
    }

    // On NotFound the output string must keep its old contents, which the sentinel makes visible.
    std::string value = "left alone";
    EXPECT_EQ(store->get(kService, "nobody", value), cx::secret::NotFound);
    EXPECT_EQ(value, "left alone");
    EXPECT_EQ(store->erase(kService, "nobody"), cx::secret::Done) << "nothing to remove counts as removed";
    // This removes the empty-account entry written above, so the get that follows now finds
    // nothing and again leaves value alone.
    EXPECT_EQ(store->erase(kService, ""), cx::secret::Done);
    EXPECT_EQ(store->get(kService, "", value), cx::secret::NotFound);
    EXPECT_EQ(value, "left alone");
}

TEST_F(SecretStore, TheMemoryStoreOfHeadlessRunsBecomesTheActiveOne)
{
    // useMemoryBackend both returns the memory store and makes it the one that active() hands out.
    Backend &mem = cx::secret::useMemoryBackend();
    EXPECT_EQ(&cx::secret::active(), &mem);
    EXPECT_STREQ(mem.name(), "memory");
    std::unique_ptr<Backend> mine = cx::secret::makeMemoryBackend();
    cx::secret::useBackend(mine.get());
    EXPECT_EQ(&cx::secret::active(), mine.get());
    // A null backend does not leave active() empty: it falls back to systemBackend().
    cx::secret::useBackend(nullptr);
    EXPECT_EQ(&cx::secret::active(), &cx::secret::systemBackend());
}

TEST_F(SecretStore, ASignInTokenGoesIntoTheStoreAndNeverIntoTheSettings)
{
    std::unique_ptr<Backend> store = cx::secret::makeMemoryBackend();
    // A stale settings token is planted first, so the check below shows saveToken removes an
    // existing entry, not just that it adds none.
    config.set("ra.token", "stale");
    testing::internal::CaptureStderr();
    // The empty previous user means there is no former account entry to erase; a store that takes
    // the token logs nothing.
    EXPECT_TRUE(cx::secret::saveToken(config, *store, kOddUser, "", kOddToken));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_FALSE(config.has("ra.token"));
    ASSERT_TRUE(config.save());
    EXPECT_EQ(SavedSettings().find("ra.token"), std::string::npos);

    // The last argument is true, the mode the legacy tests below show may move a settings token
    // out of the file; here there is none to move.
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, *store, kOddUser, true);
    EXPECT_EQ(loaded.token, kOddToken) << "any bytes come back unchanged";
    EXPECT_FALSE(loaded.sessionOnly);
}

TEST_F(SecretStore, ATokenTheStoreRefusesIsKeptForThisRunOnly)
{
    RefusingStore refusing;
    // The suffix gives this test an account name that no other test in the file uses.
    const std::string user = kOddUser + "-refused";
    testing::internal::CaptureStderr();
    // saveToken returns false when the store refuses, yet the token is not lost: it is held in
    // this run's memory and loadToken still returns it.
    EXPECT_FALSE(cx::secret::saveToken(config, refusing, user, "", kOddToken));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[ra] no system keyring available (refusing store); the login token is kept for this session only\n")
        << "the line names the store, never the user or the token";
    EXPECT_FALSE(config.has("ra.token"));
    ASSERT_TRUE(config.save());
    EXPECT_EQ(SavedSettings().find("ra.token"), std::string::npos);

    cx::secret::LoadedToken loaded = cx::secret::loadToken(config, refusing, user, true);
    EXPECT_EQ(loaded.token, kOddToken) << "this run still has it";
    // sessionOnly marks a token that came from this run's memory rather than from the store.
    EXPECT_TRUE(loaded.sessionOnly);

    // clearToken also drops the in-memory copy, so the load after it comes back empty.
    cx::secret::clearToken(config, refusing, user);
    loaded = cx::secret::loadToken(config, refusing, user, true);
    EXPECT_EQ(loaded.token, "");
}

// A copy that may not move a legacy token (a second instance) still forgets
// it at sign-out: neither the settings nor the next save hold it.
TEST_F(SecretStore, SigningOutErasesALegacyTokenFromTheSettings)
{
    LegacyToken("tlegacy");
    std::unique_ptr<Backend> store = cx::secret::makeMemoryBackend();
    testing::internal::CaptureStderr();
    // false is the second-instance mode: the token is read from the settings but left where it is.
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, *store, "someone", false);
    // Stderr is captured only to keep any log line out of the output; its contents are not checked
    // here.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(loaded.token, "tlegacy");
    ASSERT_TRUE(config.has("ra.token")) << "not moved by this copy";

    // clearToken removes ra.token from config even though this copy never moved it.
    cx::secret::clearToken(config, *store, "someone");
    EXPECT_FALSE(config.has("ra.token"));
    ASSERT_TRUE(config.save());
    EXPECT_EQ(SavedSettings().find("ra.token"), std::string::npos);
    EXPECT_EQ(cx::secret::loadToken(config, *store, "someone", false).token, "");
}

TEST_F(SecretStore, NoTokenAndNoUserKeepNothing)
{
    std::unique_ptr<Backend> store = cx::secret::makeMemoryBackend();
    testing::internal::CaptureStderr();
    // An empty token and an empty user each make saveToken return false, and neither case writes a
    // warning.
    EXPECT_FALSE(cx::secret::saveToken(config, *store, "alice", "", ""));
    EXPECT_FALSE(cx::secret::saveToken(config, *store, "", "", "token"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // With no user nothing is found, and the result is not marked session-only.
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, *store, "", true);
    EXPECT_EQ(loaded.token, "");
    EXPECT_FALSE(loaded.sessionOnly);
}

TEST_F(SecretStore, TheFormerUsersEntryGoesOnlyWhenTheNamesDifferBeyondAsciiCase)
{
    // erased says whether saving the new user removes the previous user's entry. Names that differ
    // only in ASCII letter case keep it, while the UTF-8 pair Ä/ä differ in bytes beyond ASCII and
    // count as different names.
    const struct {
        std::string previous, user;
        bool erased;
    } cases[] = {
        {"Alice", "alice", false},
        {"ALICE", "alice", false},
        {"bob", "alice", true},
        {"Ali", "Alice", true},                       // different lengths
        {"\xc3\x84lice", "\xc3\xa4lice", true},       // letter case beyond ASCII counts as a difference
        {"", "alice", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.previous + " -> " + c.user);
        // A fresh store per case keeps one case's entries from answering for another.
        std::unique_ptr<Backend> store = cx::secret::makeMemoryBackend();
        if (!c.previous.empty()) {
            ASSERT_EQ(store->set(kService, c.previous, "old token"), cx::secret::Done);
        }
        EXPECT_TRUE(cx::secret::saveToken(config, *store, c.user, c.previous, "new token"));
        std::string value;
        // The old entry is checked only when its bytes differ from the new name; an identical name
        // is covered by the get below.
        if (!c.previous.empty() && c.previous != c.user) {
            EXPECT_EQ(store->get(kService, c.previous, value), c.erased ? cx::secret::NotFound : cx::secret::Done);
        }
        EXPECT_EQ(store->get(kService, c.user, value), cx::secret::Done);
        EXPECT_EQ(value, "new token");
    }
}

TEST_F(SecretStore, TheFirstInstanceMovesALegacyTokenOutOfTheSettingsFile)
{
    struct Case {
        const char *name;
        bool refusing;
        const char *log;
        bool sessionOnly;
    };
    // Both outcomes remove ra.token from the file. They differ in the log line and in whether the
    // token then lives in the store or only in this run's memory.
    const Case cases[] = {
        {"a store takes it", false, "[ra] login token moved from the settings file to the system keychain\n", false},
        {"no store takes it", true,
         "[ra] login token removed from the settings file; it is kept for this session only\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings token is planted again for each case because the previous case removed it.
        LegacyToken("tlegacy");
        std::unique_ptr<Backend> memory = cx::secret::makeMemoryBackend();
        RefusingStore refusing;
        // The cast gives both branches of the conditional the same type.
        Backend &store = c.refusing ? static_cast<Backend &>(refusing) : *memory;
        testing::internal::CaptureStderr();
        cx::secret::LoadedToken loaded = cx::secret::loadToken(config, store, "someone", true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        EXPECT_EQ(loaded.token, "tlegacy");
        EXPECT_EQ(loaded.sessionOnly, c.sessionOnly);
        EXPECT_FALSE(config.has("ra.token"));
        // SavedSettings reads the file on disk, so this shows loadToken saved the config itself
        // instead of waiting for a later save.
        EXPECT_EQ(SavedSettings().find("ra.token"), std::string::npos) << "saved at once";

        // The next start finds it where it went.
        loaded = cx::secret::loadToken(config, store, "someone", true);
        // The second load finds no settings token, so the token comes from the store or, in the
        // refusing case, from this run's memory, with the same sessionOnly as before.
        EXPECT_EQ(loaded.token, "tlegacy");
        EXPECT_EQ(loaded.sessionOnly, c.sessionOnly);
        // clearToken also removes the in-memory copy, so the next case starts with no token for
        // "someone".
        cx::secret::clearToken(config, store, "someone");
    }
}

TEST_F(SecretStore, ALegacyTokenWithoutAUserIsStillRemovedByTheFirstInstance)
{
    config.set("ra.token", "orphan");
    ASSERT_TRUE(config.save());
    std::unique_ptr<Backend> store = cx::secret::makeMemoryBackend();
    testing::internal::CaptureStderr();
    // No ra.user was set and the user is empty, yet the first-instance mode still returns the
    // token and saves the file without it.
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, *store, "", true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.token, "orphan");
    EXPECT_EQ(SavedSettings().find("ra.token"), std::string::npos);
}

TEST_F(SecretStore, ASecondInstanceUsesALegacyTokenAndLeavesItsPlaceAlone)
{
    LegacyToken("legacy");
    // A byte-for-byte snapshot, so any save by a second instance would show up, not only a change
    // to the token line.
    const std::string before = SavedSettings();
    std::unique_ptr<Backend> store = cx::secret::makeMemoryBackend();
    testing::internal::CaptureStderr();
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, *store, "someone", false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(loaded.token, "legacy");
    // The token is served as session-only because it was neither moved nor copied into the store,
    // which the last check confirms.
    EXPECT_TRUE(loaded.sessionOnly);
    EXPECT_EQ(SavedSettings(), before);
    std::string value;
    EXPECT_EQ(store->get(kService, "someone", value), cx::secret::NotFound);
}

TEST_F(SecretStore, AStoreReadingBackAnotherTokenKeepsItForThisRunOnly)
{
    // Writes succeed but a read gives other bytes: the token is not trusted
    // to that store.
    class Garbling final : public Backend
    {
    public:
        const char *name() const override { return "garbling store"; }
        bool available() override { return true; }
        int get(const std::string &, const std::string &, std::string &value) override
        {
            // Every read returns the same unrelated bytes, so reading back a token after writing
            // it never matches.
            value = "garbled";
            return cx::secret::Done;
        }
        int set(const std::string &, const std::string &, const std::string &) override { return cx::secret::Done; }
        int erase(const std::string &, const std::string &) override { return cx::secret::Done; }
    } garbling;
    LegacyToken("legacy");
    testing::internal::CaptureStderr();
    // The write succeeds but the read-back does not match, and loadToken treats the token as
    // session-only, logging the same line as for a refusing store.
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, garbling, "someone", true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ra] login token removed from the settings file; it is kept for this session only\n");
    EXPECT_EQ(loaded.token, "legacy");
    EXPECT_TRUE(loaded.sessionOnly);
    EXPECT_EQ(SavedSettings().find("ra.token"), std::string::npos);
    cx::secret::clearToken(config, garbling, "someone");
}

// The checks in these tests run only where InChild() is true; otherwise the test starts a child
// and returns at once.
class SecretStoreSystem : public KeyringChildTest
{
};

TEST_F(SecretStoreSystem, TheSecretServiceKeepsTokensAsOpaqueBytes)
{
    if (!InChild()) {
        RunInKeyring();
        return;
    }
    Backend &store = cx::secret::systemBackend();
    // The name "Secret Service" shows that systemBackend found a keyring on the private bus and
    // did not fall back.
    ASSERT_STREQ(store.name(), "Secret Service") << "the private session bus has a keyring";
    EXPECT_TRUE(store.available());
    std::string value = "left alone";
    // Unlike the memory store, which takes an empty account, this store refuses it with Failed for
    // get, set and erase alike.
    EXPECT_EQ(store.get(kService, "", value), cx::secret::Failed) << "an empty account is refused";
    EXPECT_EQ(store.set(kService, "", "x"), cx::secret::Failed);
    EXPECT_EQ(store.erase(kService, ""), cx::secret::Failed);
    EXPECT_EQ(store.get(kService, "nobody", value), cx::secret::NotFound);
    EXPECT_EQ(value, "left alone");
    // Erasing an absent entry counts as done, as it does in the memory store.
    EXPECT_EQ(store.erase(kService, "nobody"), cx::secret::Done);

    // "100%" and "100%25" must stay two entries, so no escaping of account names may make them
    // collide; the ".ContentServer" service holds its own "alice".
    const struct {
        std::string service, account, value;
    } entries[] = {
        {kService, "alice", "alice's token"},
        {kService, kOddUser, kOddToken},
        {kService, "100%", "percent"},
        {kService, "100%25", "escaped-looking"},  // a name of its own
        {std::string(kService) + ".ContentServer", "alice", "server token"},
    };
    for (const auto &e : entries)
        EXPECT_EQ(store.set(e.service, e.account, e.value), cx::secret::Done) << e.value;
    // Setting the same service and account again replaces the value instead of adding a second
    // entry, which the reads below confirm.
    EXPECT_EQ(store.set(kService, "alice", "replaced"), cx::secret::Done);
    for (const auto &e : entries) {
        const std::string want = e.value == "alice's token" ? "replaced" : e.value;
        EXPECT_EQ(store.get(e.service, e.account, value), cx::secret::Done) << want;
        EXPECT_EQ(value, want);
    }
    // Each entry is erased and checked, so the sign-in part below starts with an empty store for
    // kService.
    for (const auto &e : entries) {
        EXPECT_EQ(store.erase(e.service, e.account), cx::secret::Done);
        EXPECT_EQ(store.get(e.service, e.account, value), cx::secret::NotFound);
    }

    // A sign-in's token goes into this store.
    cx::Config config;
    testing::internal::CaptureStderr();
    // The local Config is tied to no file; only the store and this run's memory take part.
    EXPECT_TRUE(cx::secret::saveToken(config, store, kOddUser, "", kOddToken));
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, store, kOddUser, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(loaded.token, kOddToken);
    EXPECT_FALSE(loaded.sessionOnly);
    // clearToken removes the keyring entry itself, not just a cached copy.
    cx::secret::clearToken(config, store, kOddUser);
    EXPECT_EQ(store.get(kService, kOddUser, value), cx::secret::NotFound);
}

TEST_F(SecretStoreSystem, WithoutASessionBusTokensLastForThisRunOnly)
{
    if (!InChild()) {
        // Here the child is started through RunChild({}) rather than RunInKeyring, and the checks
        // expect systemBackend to fall back to memory.
        RunChild({});
        return;
    }
    Backend &store = cx::secret::systemBackend();
    // The fallback has its own name, reports unavailable, and is the very object active() returns.
    EXPECT_STREQ(store.name(), "memory (no system keyring)");
    EXPECT_FALSE(store.available());
    EXPECT_EQ(&cx::secret::active(), &store);
    cx::Config config;
    testing::internal::CaptureStderr();
    // saveToken returns false on the fallback and warns with its name, but loadToken still gets
    // the token for this run.
    EXPECT_FALSE(cx::secret::saveToken(config, store, kOddUser, "", kOddToken));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ra] no system keyring available (memory (no system keyring)); the login token is kept for this "
              "session only\n");
    const cx::secret::LoadedToken loaded = cx::secret::loadToken(config, store, kOddUser, true);
    EXPECT_EQ(loaded.token, kOddToken);
    EXPECT_TRUE(loaded.sessionOnly);
    EXPECT_FALSE(config.has("ra.token"));
}

}  // namespace
