// The saved list of content servers: its tabs made from what server_list
// reads, writing it back, the add form's checks, forgetting a server, and
// each server's token in the credential store.
#include "content_server/browser.h"

#include "achievements/secret_store.h"
#include "host/config.h"

#include <cstring>
#include <exception>

namespace cx {

ContentServerBrowser::~ContentServerBrowser()
{
    // Resetting each pointer in turn destroys the tabs front to back, each one stopping its
    // threads, before the vector is emptied.
    for (std::unique_ptr<ContentServerTab> &tab : tabs)
        tab.reset();
    tabs.clear();
}

std::string ContentServerBrowser::credentialService()
{
    // One service name holds every server's token; the entries are told apart by each tab's
    // credentialKey.
    return std::string(secret::kService) + ".ContentServer";
}

// Both origin and protocol must match, so one origin can have a RomM tab and a Tovik Server tab
// side by side.
const ContentServerTab *ContentServerBrowser::find(const std::string &origin, tks::Protocol protocol) const
{
    for (const std::unique_ptr<ContentServerTab> &tab : tabs)
        if (tab->origin == origin && tab->protocol == protocol)
            return tab.get();
    return nullptr;
}

ContentServerTab &ContentServerBrowser::append(const std::string &name, const std::string &origin,
                                               tks::Protocol protocol, bool readToken)
{
    // The tab takes the browser's downloadDir as it is now, so init must set that folder before
    // any tab is appended.
    tabs.push_back(std::make_unique<ContentServerTab>(name, origin, protocol, downloadDir));
    ContentServerTab &tab = *tabs.back();
    if (readToken) {
        // A store that cannot answer leaves the field empty, silently.
        std::string value;
        // Only a Done answer fills the field, and fillField cuts the value to fit the 2048-byte
        // token field with its NUL.
        if (secret::active().get(credentialService(), tab.credentialKey(), value) == secret::Done)
            fillField(tab.token, value);
    }
    return tab;
}

void ContentServerBrowser::init(Config &settings, const std::string &dataDir, bool keep)
{
    config = &settings;
    // dataDir must already end in a separator: "/data/" gives "/data/content-server/".
    downloadDir = dataDir + "content-server/";
    keepSettings = keep;
    for (const tks::SavedServer &saved : tks::readSavedServers(settings)) {
        ContentServerTab &tab = append(saved.name, saved.origin, saved.protocol, true);
        tab.system = saved.system;
        tab.libraryId = saved.library;
        fillField(tab.searchText, saved.search);
        // search is re-read from the field after filling, so it holds the same text the field
        // shows, cut to at most 256 bytes.
        tab.search = fieldText(tab.searchText);
    }
}

void ContentServerBrowser::save()
{
    // Without keepSettings, or before init has set config, nothing is written.
    if (!keepSettings || !config)
        return;
    neuro::Json list = neuro::Json::array();
    for (const std::unique_ptr<ContentServerTab> &tab : tabs) {
        neuro::Json element = neuro::Json::object();
        element.set("name", neuro::Json::string(tab->name));
        element.set("origin", neuro::Json::string(tab->origin));
        // Any protocol other than Romm is saved as "tks".
        element.set("protocol", neuro::Json::string(tab->protocol == tks::Protocol::Romm ? "romm" : "tks"));
        element.set("system", neuro::Json::number(tab->system));
        element.set("search", neuro::Json::string(tab->search));
        // The library identifier is stored only for Tovik Server tabs.
        if (tab->protocol == tks::Protocol::TovikServer)
            element.set("library", neuro::Json::string(tab->libraryId));
        list.push(std::move(element));
    }
    config->set(tks::kServerListKey, list.dump());
    // After the new list is written, every key under the older prefix is erased by rebuilding its
    // full name, along with the older last-server key. The file is then saved once.
    for (const auto &[rest, value] : config->withPrefix(tks::kOlderServerPrefix)) {
        (void)value;
        config->erase(tks::kOlderServerPrefix + rest);
    }
    config->erase(tks::kOlderLastServerKey);
    config->save();
}

bool ContentServerBrowser::add()
{
    std::string origin;
    try {
        // normalizeOrigin throws a sentence for the user, which is shown as the form's message.
        origin = tks::normalizeOrigin(fieldText(formAddress));
    } catch (const std::exception &e) {
        formMessage = e.what();
        return false;
    }
    const std::string name = fieldText(formName);
    if (name.empty()) {
        formMessage = "Enter a server name.";
        return false;
    }
    // A formType of 1 means RomM; any other value means Tovik Server.
    const tks::Protocol protocol = formType == 1 ? tks::Protocol::Romm : tks::Protocol::TovikServer;
    // A duplicate is reported before the tab limit, so a full list still says which server is
    // already present.
    if (find(origin, protocol)) {
        formMessage = "This server already has a tab.";
        return false;
    }
    if (tabs.size() >= kMaxTabs) {
        formMessage = "Remove a server before adding another.";
        return false;
    }
    // No stored token is read: the user enters one before the first connect.
    append(name, origin, protocol, false).connectTried = true;
    // The form is cleared only on success, so a refused entry stays in place to be edited.
    std::memset(formAddress, 0, sizeof formAddress);
    std::memset(formName, 0, sizeof formName);
    formMessage.clear();
    save();
    return true;
}

bool ContentServerBrowser::forget(uint64_t index)
{
    if (index >= tabs.size())
        return false;
    ContentServerTab &tab = *tabs[index];
    // The stored token must be erased before the tab goes. If the store refuses, the tab stays and
    // its status explains why. Without keepSettings, the store is left alone.
    if (keepSettings && secret::active().erase(credentialService(), tab.credentialKey()) != secret::Done) {
        tab.status = "Credential storage unavailable. Try removing this server again when it is unlocked.";
        return false;
    }
    // Erasing the unique_ptr destroys the tab, which stops its work first. The shortened list is
    // then saved.
    tabs.erase(tabs.begin() + (std::ptrdiff_t)index);
    save();
    return true;
}

void ContentServerBrowser::saveToken(ContentServerTab &tab)
{
    if (!keepSettings)
        return;
    // The message from an earlier attempt is cleared so that only this attempt's outcome shows.
    tab.tokenStatus.clear();
    secret::Backend &store = secret::active();
    const std::string token = fieldText(tab.token);
    if (tab.rememberToken && !token.empty()) {
        // A store that keeps entries only for this run says so as well:
        // saying nothing would promise the token survives.
        if (store.set(credentialService(), tab.credentialKey(), token) != secret::Done || !store.available())
            tab.tokenStatus = "Credential storage unavailable. Token kept for this session.";
    } else if (store.erase(credentialService(), tab.credentialKey()) != secret::Done) {
        // If remembering is off or the field is empty, any stored token is erased so that a stale
        // one cannot come back.
        tab.tokenStatus = "Credential storage unavailable. A previously saved token could not be removed.";
    }
}

void ContentServerBrowser::stop()
{
    for (std::unique_ptr<ContentServerTab> &tab : tabs)
        tab->stop();
}

bool ContentServerBrowser::anyDownloading() const
{
    for (const std::unique_ptr<ContentServerTab> &tab : tabs)
        if (tab->downloading)
            return true;
    return false;
}

}  // namespace cx
