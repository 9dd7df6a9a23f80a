// A content-server tab's job side: building each job's client, the job
// operations with their checks, the runner on the worker thread, the job
// bodies and stopping.
#include "content_server/browser.h"

#include <cstring>
#include <exception>

namespace cx {

const char *const ContentServerTab::kSystems[2] = {tks::kCartSystem, tks::kCdSystem};

ContentServerTab::ContentServerTab(std::string name, std::string origin, tks::Protocol protocol,
                                   std::string downloadDir)
    : name(std::move(name)), origin(std::move(origin)), protocol(protocol), downloadDir(std::move(downloadDir)),
      fetch(http::get)
{
}

ContentServerTab::~ContentServerTab()
{
    stop();
}

std::optional<tks::Client> ContentServerTab::makeClient()
{
    // The origin was checked when the tab was made; a bad one still only
    // gives its sentence, never an exception on the UI thread.
    try {
        return tks::Client(origin, activeToken, fetch, protocol);
    } catch (const std::exception &e) {
        status = e.what();
        return std::nullopt;
    }
}

std::string ContentServerTab::credentialKey() const
{
    return protocol == tks::Protocol::Romm ? "romm:" + origin : origin;
}

void ContentServerTab::selectGame(int index)
{
    if (index == gameIndex)
        return;
    gameIndex = index;
    addons.clear();
    addonsLoaded = false;
}

void ContentServerTab::start(std::function<Result()> job)
{
    if (busy)
        return;
    busy = true;
    status.clear();
    cancel.store(false);
    worker.start();
    worker.post([this, job = std::move(job)] { runJob(job); });
}

void ContentServerTab::runJob(const std::function<Result()> &job)
{
    Result done;
    // Whatever a job throws ends as a failed result: a throw that escaped
    // would leave busy set and the tab waiting for ever.
    try {
        done = job();
    } catch (const std::exception &e) {
        done.error = e.what();
    } catch (...) {
        done.error = "unknown error";
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (result)
        *result = std::move(done);
    else
        result.emplace(std::move(done));
}

void ContentServerTab::progress(uint64_t done, uint64_t total)
{
    progressDone.store(done);
    progressTotal.store(total);
}

ContentServerTab::Result ContentServerTab::connectJob(const tks::Client &client, const std::atomic<bool> *cancel)
{
    Result result;
    result.kind = Result::Kind::Libraries;
    result.libraries = client.libraries(cancel);
    return result;
}

ContentServerTab::Result ContentServerTab::browseJob(const tks::Client &client, const std::string &library,
                                                     const std::string &search, const std::string &systemId,
                                                     const std::string &cursor, bool more,
                                                     const std::atomic<bool> *cancel)
{
    Result result;
    result.kind = Result::Kind::Games;
    tks::GamePage page = client.games(library, search, systemId, cursor, cancel);
    result.games = std::move(page.games);
    result.nextCursor = std::move(page.next);
    result.more = more;
    return result;
}

ContentServerTab::Result ContentServerTab::addonsJob(const tks::Client &client, const tks::Game &game,
                                                     const std::atomic<bool> *cancel)
{
    Result result;
    result.kind = Result::Kind::Addons;
    result.addons = client.addons(game, cancel);
    return result;
}

ContentServerTab::Result ContentServerTab::downloadJob(const tks::Client &client, const tks::Game &game)
{
    Result result;
    result.kind = Result::Kind::Download;
    result.path = client.download(game, downloadDir, &cancel,
                                  [this](uint64_t done, uint64_t total) { progress(done, total); });
    return result;
}

ContentServerTab::Result ContentServerTab::addonDownloadJob(const tks::Client &client, const tks::Game &game,
                                                            const tks::Addon &addon, bool boot)
{
    const auto report = [this](uint64_t done, uint64_t total) { progress(done, total); };
    Result result;
    result.kind = Result::Kind::AddonDownload;
    result.path = client.downloadAddon(addon, downloadDir, &cancel, report);
    if (boot) {
        // The game follows; its failure fails the whole job, so no patched
        // boot happens without both files.
        PatchLaunch launch;
        launch.cartridge = client.download(game, downloadDir, &cancel, report);
        launch.patch = result.path;
        launch.addon = addon;
        result.patch = std::move(launch);
    }
    return result;
}

void ContentServerTab::connect()
{
    if (busy)
        return;
    connectTried = true;
    if (!http::available()) {
        status = "This build has no HTTP support.";
        return;
    }
    clearCovers();
    selectGame(-1);
    const std::string typed = fieldText(token);
    if (typed != activeToken) {
        // What another token listed is not this one's to show; libraryId
        // stays so the same library is browsed again if the new list has it.
        libraries.clear();
        games.clear();
        nextCursor.clear();
        downloadedPath.clear();
        libraryIndex = -1;
        selectGame(-1);
        launchRequested = false;
        activeToken = typed;
    }
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    start([this, client = std::move(*client)] { return connectJob(client, &cancel); });
}

void ContentServerTab::browse(int index, bool more)
{
    if (index < 0 || busy || (size_t)index >= libraries.size() || (system != 0 && system != 1))
        return;
    const std::string text = fieldText(searchText);
    const std::string chosenSystem = kSystems[system];
    if (more) {
        if (nextCursor.empty())
            return;
        // Only the same library, search and system continue the list.
        more = index == libraryIndex && text == search && chosenSystem == systemId;
    }
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    libraryIndex = index;
    libraryId = libraries[(size_t)index].first;
    search = text;
    systemId = chosenSystem;
    std::string cursor;
    if (more) {
        cursor = nextCursor;
    } else {
        games.clear();
        nextCursor.clear();
        selectGame(-1);
    }
    start([this, client = std::move(*client), library = libraryId, text, chosenSystem, cursor, more] {
        return browseJob(client, library, text, chosenSystem, cursor, more, &cancel);
    });
}

void ContentServerTab::download(int index)
{
    if (busy || index < 0 || (size_t)index >= games.size())
        return;
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    progressTotal.store(0);
    progressDone.store(0);
    downloadedPath.clear();
    launchRequested = false;
    downloading = true;
    start([this, client = std::move(*client), game = games[(size_t)index]] { return downloadJob(client, game); });
}

void ContentServerTab::loadAddons()
{
    if (busy || gameIndex < 0 || (size_t)gameIndex >= games.size())
        return;
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    start([this, client = std::move(*client), game = games[(size_t)gameIndex]] {
        return addonsJob(client, game, &cancel);
    });
}

void ContentServerTab::downloadAddon(const tks::Addon &addon, bool boot)
{
    if (busy || gameIndex < 0 || (size_t)gameIndex >= games.size())
        return;
    const tks::Game &game = games[(size_t)gameIndex];
    if (boot && !addon.canBoot(game))
        return;
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    progressDone.store(0);
    progressTotal.store(addon.size);
    downloading = true;
    start([this, client = std::move(*client), game, addon, boot] {
        return addonDownloadJob(client, game, addon, boot);
    });
}

void ContentServerTab::stop()
{
    // The client gives up with "Cancelled." as soon as it looks at the
    // flag, so the join below is short.
    cancel.store(true);
    worker.stop();
    clearCovers();
    std::lock_guard<std::mutex> lock(mutex);
    result.reset();
    busy = false;
}

}  // namespace cx
