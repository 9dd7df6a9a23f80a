#include "content_server/browser.h"

#include "host/config.h"
#include "host/png_small.h"

#include <exception>

namespace cx {

namespace {

// Covers: at most this many pixels on a side in the header, this many after
// shrinking.
constexpr uint32_t kTabCoverMaxSide = 2048;
constexpr int kTabCoverEdge = 128;

}  // namespace

ContentServerTab::ContentServerTab(std::string name, std::string origin, tks::Protocol protocol, std::string system)
    : name(std::move(name)), origin(std::move(origin)), protocol(protocol), system(std::move(system)),
      fetch(http::get)
{
}

ContentServerTab::~ContentServerTab()
{
    cancel.store(true);
    coverCancel.store(true);
    worker.stop();
    coverWorker.stop();
}

std::optional<tks::Client> ContentServerTab::makeClient()
{
    // The origin was checked when the tab was made; a bad one still only
    // gives its sentence, never an exception on the UI thread.
    try {
        return tks::Client(origin, token, fetch, protocol);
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
    if (index == selectedGame)
        return;
    selectedGame = index;
    addons.clear();
    addonsLoaded = false;
}

void ContentServerTab::start(std::function<Result()> job)
{
    if (busy)
        return;
    busy = true;
    status.clear();
    cancel.exchange(false);
    worker.start();
    worker.post([this, job = std::move(job)] { runJob(job); });
}

void ContentServerTab::runJob(const std::function<Result()> &job)
{
    Result result;
    // Whatever a job throws ends as a failed result: a throw that escaped
    // would leave busy set and the tab waiting for ever.
    try {
        result = job();
    } catch (const std::exception &e) {
        result.error = e.what();
    } catch (...) {
        result.error = "unknown error";
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (pending)
        *pending = std::move(result);
    else
        pending.emplace(std::move(result));
}

void ContentServerTab::progress(uint64_t done, uint64_t total)
{
    progressDone.store(done);
    progressTotal.store(total);
}

ContentServerTab::Result ContentServerTab::connectJob(const tks::Client &client, const std::atomic<bool> *cancel)
{
    Result result;
    result.kind = ResultKind::Libraries;
    result.libraries = client.libraries(cancel);
    return result;
}

ContentServerTab::Result ContentServerTab::browseJob(const tks::Client &client, const std::string &library,
                                                     const std::string &search, const std::string &system,
                                                     const std::string &cursor, bool append,
                                                     const std::atomic<bool> *cancel)
{
    Result result;
    result.kind = ResultKind::Page;
    tks::GamePage page = client.games(library, search, system, cursor, cancel);
    result.games = std::move(page.games);
    result.next = std::move(page.next);
    result.append = append;
    return result;
}

ContentServerTab::Result ContentServerTab::addonsJob(const tks::Client &client, const tks::Game &game,
                                                     const std::atomic<bool> *cancel)
{
    Result result;
    result.kind = ResultKind::Addons;
    result.addons = client.addons(game, cancel);
    return result;
}

ContentServerTab::Result ContentServerTab::downloadJob(const tks::Client &client, const tks::Game &game)
{
    Result result;
    result.kind = ResultKind::Download;
    result.path = client.download(game, downloadRoot, &cancel,
                                  [this](uint64_t done, uint64_t total) { progress(done, total); });
    return result;
}

ContentServerTab::Result ContentServerTab::addonDownloadJob(const tks::Client &client, const tks::Game &game,
                                                            const tks::Addon &addon, bool boot)
{
    const auto report = [this](uint64_t done, uint64_t total) { progress(done, total); };
    Result result;
    result.kind = ResultKind::AddonDownload;
    result.path = client.downloadAddon(addon, downloadRoot, &cancel, report);
    if (boot) {
        // The game follows; its failure fails the whole job, so no patched
        // boot happens without both files.
        PatchLaunch launch;
        launch.cartridge = client.download(game, downloadRoot, &cancel, report);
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
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    start([this, client = std::move(*client)] { return connectJob(client, &cancel); });
}

void ContentServerTab::browse(int index, const std::string &searchText, bool more)
{
    if (busy || index < 0 || (size_t)index >= libraries.size() || (more && next.empty()))
        return;
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    // More of the same library and search continues the list; anything
    // else starts it again.
    more = more && index == libraryIndex && searchText == search;
    libraryIndex = index;
    search = searchText;
    std::string cursor;
    if (more) {
        cursor = next;
    } else {
        games.clear();
        next.clear();
        selectGame(-1);
    }
    start([this, client = std::move(*client), library = libraries[(size_t)index].first, text = search,
           systemId = system, cursor, more] {
        return browseJob(client, library, text, systemId, cursor, more, &cancel);
    });
}

void ContentServerTab::loadAddons()
{
    if (busy || selectedGame < 0 || (size_t)selectedGame >= games.size())
        return;
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    start([this, client = std::move(*client), game = games[(size_t)selectedGame]] {
        return addonsJob(client, game, &cancel);
    });
}

void ContentServerTab::download(int index)
{
    if (busy || index < 0 || (size_t)index >= games.size())
        return;
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    progressDone.store(0);
    progressTotal.store(0);
    launchPath.clear();
    start([this, client = std::move(*client), game = games[(size_t)index]] { return downloadJob(client, game); });
}

void ContentServerTab::downloadAddon(const tks::Addon &addon, bool boot)
{
    if (busy || selectedGame < 0 || (size_t)selectedGame >= games.size())
        return;
    const tks::Game &game = games[(size_t)selectedGame];
    if (boot && !addon.canBoot(game))
        return;
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    progressDone.store(0);
    progressTotal.store(addon.size);
    start([this, client = std::move(*client), game, addon, boot] {
        return addonDownloadJob(client, game, addon, boot);
    });
}

ContentServerTab::CoverSlot ContentServerTab::decodeCover(const std::vector<uint8_t> &bytes)
{
    CoverSlot slot;
    SmallPng picture;
    if (decodeSmallPng(bytes.data(), bytes.size(), kTabCoverMaxSide, kTabCoverEdge, picture)) {
        slot.width = picture.width;
        slot.height = picture.height;
        slot.pixels = std::move(picture.rgba);
    }
    return slot;
}

void ContentServerTab::postCover(const tks::Game &game)
{
    std::optional<tks::Client> client = makeClient();
    if (!client)
        return;
    coverCancel.store(false);
    coverWorker.start();
    coverWorker.post([this, client = std::move(*client), game] {
        CoverSlot decoded;
        // A failed allocation among the rest counts as no picture.
        try {
            decoded = decodeCover(client.artwork(game, &coverCancel));
        } catch (const std::exception &) {
            decoded = CoverSlot();
        }
        std::lock_guard<std::mutex> lock(mutex);
        coverSlot.width = decoded.width;
        coverSlot.height = decoded.height;
        coverSlot.pixels = std::move(decoded.pixels);
        coverSlot.ready = true;
    });
}

void ContentServerTab::pump()
{
    std::optional<Result> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!pending)
            return;
        taken = std::move(pending);
        pending.reset();
    }
    busy = false;
    Result &result = *taken;
    if (cancel.load()) {
        status = "Cancelled.";
        return;
    }
    if (!result.error.empty()) {
        status = result.error;
        return;
    }
    switch (result.kind) {
    case ResultKind::Libraries:
        libraries = std::move(result.libraries);
        if (libraryIndex >= (int)libraries.size())
            libraryIndex = -1;
        break;
    case ResultKind::Page:
        if (result.append) {
            games.insert(games.end(), std::make_move_iterator(result.games.begin()),
                         std::make_move_iterator(result.games.end()));
        } else {
            games = std::move(result.games);
        }
        next = std::move(result.next);
        break;
    case ResultKind::Addons:
        addons = std::move(result.addons);
        addonsLoaded = true;
        break;
    case ResultKind::Download:
        launchPath = std::move(result.path);
        status = "Download complete.";
        break;
    case ResultKind::AddonDownload:
        pendingPatch = std::move(result.patch);
        if (!pendingPatch)
            status = "Saved add-on to " + result.path;
        break;
    case ResultKind::Failed:
        status = "The server request failed.";
        break;
    }
}

void ContentServerBrowser::init(Config &, const std::string &, bool) {}

void ContentServerBrowser::stop() {}

}  // namespace cx
