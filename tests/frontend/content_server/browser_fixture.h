// What the content-server browser's tests share: a credential store whose
// every answer the test chooses (Done, NotFound or Failed) and that records
// the calls it got, installed as the active store for the fixture's tests,
// and a settings store over a file in the test's temporary folder.
#pragma once

#include "achievements/secret_store.h"
#include "content_server/browser.h"
#include "host/config.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace browsertest {

class FakeCredentials final : public cx::secret::Backend
{
public:
    const char *name() const override { return "fake credentials"; }
    bool available() override { return lasting; }
    int get(const std::string &service, const std::string &account, std::string &value) override
    {
        calls.push_back("get " + service + " " + account);
        if (getAnswer != cx::secret::Done)
            return getAnswer;
        const auto it = entries.find({service, account});
        if (it == entries.end())
            return cx::secret::NotFound;
        value = it->second;
        return cx::secret::Done;
    }
    int set(const std::string &service, const std::string &account, const std::string &value) override
    {
        calls.push_back("set " + service + " " + account);
        if (setAnswer == cx::secret::Done)
            entries[{service, account}] = value;
        return setAnswer;
    }
    int erase(const std::string &service, const std::string &account) override
    {
        calls.push_back("erase " + service + " " + account);
        if (eraseAnswer == cx::secret::Done)
            entries.erase({service, account});
        return eraseAnswer;
    }

    // Done means "answer from entries" for get.
    int getAnswer = cx::secret::Done;
    int setAnswer = cx::secret::Done;
    int eraseAnswer = cx::secret::Done;
    bool lasting = true;
    std::map<std::pair<std::string, std::string>, std::string> entries;
    std::vector<std::string> calls;
};

// Installs a store for its lifetime; none is installed afterwards.
class InstalledCredentials
{
public:
    explicit InstalledCredentials(cx::secret::Backend &store) { cx::secret::useBackend(&store); }
    ~InstalledCredentials() { cx::secret::useBackend(nullptr); }
    InstalledCredentials(const InstalledCredentials &) = delete;
    InstalledCredentials &operator=(const InstalledCredentials &) = delete;
};

class BrowserTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        config.path = Path("config.ini");
        installed = std::make_unique<InstalledCredentials>(store);
    }
    void TearDown() override
    {
        installed.reset();
        TempDirTest::TearDown();
    }

    // The settings file as saved, or "" when none was written.
    std::string Saved() const { return Exists(config.path) ? ReadFile(config.path) : std::string(); }
    std::string DataDir() const { return dir + "/"; }
    static std::string Service() { return cx::ContentServerBrowser::credentialService(); }

    cx::Config config;
    FakeCredentials store;
    std::unique_ptr<InstalledCredentials> installed;
};

}  // namespace browsertest
