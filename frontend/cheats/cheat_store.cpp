// The community cheat store service: its jobs on the job thread, the results
// applied on the UI thread, the store folder, the per-cartridge states,
// removal and the announcement of a pack's messages.
#include "cheats/cheat_store.h"

#include "cheats/sha256.h"
#include "host/http.h"
#include "host/paths.h"
#include "host/text_util.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>

namespace cx {

namespace {

const char kBuiltInBaseUrl[] = "https://corvane-emu.github.io/cheats/";
// A fetch is due this long after the last successful one.
const int64_t kCheckIntervalSeconds = 21600;
// How long stop waits for a running job. The download ends soon after the
// stop flag is set, but a job is left to finish on its own rather than hold
// the program's shutdown: it only touches its own copies and the shared state.
const auto kStopWait = std::chrono::seconds(5);
// Config key for the time of the last successful manifest fetch, in decimal seconds from now(); a
// fetch becomes due 21600 seconds (six hours) after it.
const char kCheckedKey[] = "cheats.community.checked";

using Result = CheatStore::Shared::Result;

// The whole file, byte for byte; out is untouched on failure.
bool readText(const std::string &path, std::string &out)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool writeText(const std::string &path, const std::string &text)
{
    return writeFileAtomic(path, text.data(), text.size());
}

std::string unreachable(const std::string &reason)
{
    // An empty reason becomes "request failed"; the closing sentence tells the user that packs
    // already on disk keep working.
    return "Could not reach the cheat store: " + (reason.empty() ? std::string("request failed") : reason) +
           ". Installed packs still work.";
}

std::string crcName(uint32_t crc)
{
    char text[16];
    // Eight upper-case hex digits, zero-padded: crc 0x1A2B becomes "00001A2B", the name used for
    // both the pack and its sidecar.
    snprintf(text, sizeof text, "%08X", (unsigned)crc);
    return text;
}

uint32_t crcOf(const PackMeta &meta)
{
    // strtoul reads the index's hexadecimal crc32 text; text with no leading hex digit gives 0,
    // which install and state treat as no cartridge.
    return (uint32_t)strtoul(meta.crc32.c_str(), nullptr, 16);
}

// Plain HTTP would let anyone on the path change index and packs together,
// which makes the index's checksums worthless; it is taken only for a store
// on this machine.
bool acceptableBaseUrl(const std::string &url)
{
    // https passes for any host; a scheme other than https or http fails; http passes only for the
    // loopback names checked below.
    if (url.compare(0, 8, "https://") == 0)
        return true;
    if (url.compare(0, 7, "http://") != 0)
        return false;
    const size_t start = 7;
    const size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    std::string port;
    // For a bracketed IPv6 host the port colon is searched only from the ']' on, so "[::1]:80"
    // splits into "[::1]" and "80" rather than at a colon inside the address.
    const size_t bracket = authority.find(']');
    const size_t colon = authority.find(':', bracket == std::string::npos ? 0 : bracket);
    if (colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // A port, if present, must be decimal digits; an empty port after a trailing colon passes.
    for (char c : port)
        if (c < '0' || c > '9')
            return false;
    // Lower-cased so "LocalHost" matches; an unbracketed "::1" splits at its first colon into an
    // empty host and fails.
    host = text::asciiLower(host);
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

// Admission of a job: nothing starts once the store has stopped.
bool admit(const std::shared_ptr<CheatStore::Shared> &shared)
{
    // Checked under the mutex so that stop, which sets stopped and then waits on active under this
    // mutex, either sees this job counted or this job sees stopped and never runs.
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->stopped.load())
        return false;
    shared->active++;
    return true;
}

void runManifestJob(const std::shared_ptr<CheatStore::Shared> &shared, const CheatStore::Fetch &fetch,
                    const std::string &url)
{
    if (!admit(shared))
        return;
    // The slot's destructor runs on return or while an exception unwinds, decrements active and
    // queues r for pump; kind 1 marks a manifest result.
    JobSlot slot(shared, 1, 0);
    Result &r = slot.result;
    try {
        std::string body, reason;
        // An empty fetch still yields a failed result, so pump clears busy and checking as for any
        // other job.
        if (!fetch) {
            r.message = unreachable("");
        } else if (!fetch(url, kCheatManifestMaxBytes, body, reason)) {
            r.message = unreachable(reason);
        } else if (body.size() > kCheatManifestMaxBytes) {
            r.message = unreachable("response too large");
        } else if (parseManifest(body, r.packs, r.message)) {
            r.ok = true;
            r.text = std::move(body);
        }
    } catch (...) {
        // The result is reset whole so no partly parsed packs are delivered; kind is set again
        // because the reset cleared it, and crc stays 0.
        r = Result();
        r.kind = 1;
        r.message = unreachable("the request failed unexpectedly");
    }
}

void runInstallJob(const std::shared_ptr<CheatStore::Shared> &shared, const CheatStore::Fetch &fetch,
                   const std::string &url, const PackMeta &meta, uint32_t crc)
{
    if (!admit(shared))
        return;
    // Kind 0 marks an install; crc travels with the result so applyInstall knows which files to
    // write.
    JobSlot slot(shared, 0, crc);
    Result &r = slot.result;
    // The entry is stored in the result so the sidecar written later is the entry the pack was
    // verified against, whatever happens to offers meanwhile.
    r.meta = meta;
    try {
        std::string body, reason;
        if (!fetch) {
            r.message = unreachable("");
        } else if (!fetch(url, kCheatPackMaxBytes, body, reason)) {
            r.message = unreachable(reason);
        } else if (body.size() > kCheatPackMaxBytes) {
            r.message = unreachable("response too large");
        } else if (verifyPack(meta, crc, body, r.message)) {
            r.ok = true;
            r.text = std::move(body);
        }
    } catch (...) {
        // Only ok, text and message are reset here; kind, crc and meta keep their values for
        // applyInstall.
        r.ok = false;
        r.text.clear();
        r.message = unreachable("the request failed unexpectedly");
    }
}

}  // namespace

bool downloadStoreFile(const std::string &url, uint64_t limit, std::string &body, std::string &error,
                       const std::atomic<bool> *cancel)
{
    http::Options options;
    options.followRedirects = true;
    http::Response response;
    // limit caps the body and cancel lets the get end early; a failed transport gives its own
    // error text, or "request failed" when it has none.
    if (!http::get(url, response, limit, cancel, options)) {
        error = response.error.empty() ? "request failed" : response.error;
        return false;
    }
    // Redirects have already been followed, so any final status but 200 is a failure, reported as
    // "HTTP " and the number.
    if (response.status != 200) {
        error = "HTTP " + std::to_string(response.status);
        return false;
    }
    body.assign(response.body.begin(), response.body.end());
    return true;
}

// Built only after admit has counted the job; holding shared keeps the state alive even if the
// CheatStore is destroyed while the job runs.
JobSlot::JobSlot(std::shared_ptr<CheatStore::Shared> state, uint8_t kind, uint32_t crc) : shared(std::move(state))
{
    result.kind = kind;
    result.crc = crc;
}

JobSlot::~JobSlot()
{
    // Under the lock, active drops and the result is queued only if the store has not stopped, so
    // a late job cannot refill results after stop cleared them.
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->active--;
    if (!shared->stopped.load())
        shared->results.push_back(std::move(result));
    // Wakes stop's wait_for, whose predicate rechecks active.
    shared->cond.notify_all();
}

CheatStore::CheatStore() : baseUrl(kBuiltInBaseUrl), shared(std::make_shared<Shared>()) {}

CheatStore::~CheatStore()
{
    // stop waits at most kStopWait; a job still running after that holds its own reference to
    // shared.
    stop();
}

void CheatStore::setDir(const std::string &path)
{
    // A path already ending in '/' or '\\' is kept as is; "store" becomes "store/". The caches are
    // cleared next so nothing from the previous folder survives.
    dir = path;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    installedCache.clear();
    offers.clear();
    manifestKnown = false;
    if (dir.empty())
        return;
    std::string text, error;
    std::vector<PackMeta> packs;
    // An unreadable or unparsable cached index leaves offers empty and manifestKnown false, so
    // windowOpened fetches the index again.
    if (!readText(dir + "manifest.json", text) || !parseManifest(text, packs, error))
        return;
    for (PackMeta &meta : packs)
        offers[crcOf(meta)] = std::move(meta);
    manifestKnown = true;
}

std::string CheatStore::packsDir() const
{
    return dir + "packs";
}

std::string CheatStore::chtPath(uint32_t crc) const
{
    return dir + "packs/" + crcName(crc) + ".cht";
}

std::string CheatStore::sidecarPath(uint32_t crc) const
{
    return dir + "packs/" + crcName(crc) + ".json";
}

const CheatStore::Installed &CheatStore::info(uint32_t crc) const
{
    // Records are cached per crc, empty ones included; refresh, windowOpened, gameLoaded, remove
    // and applyInstall erase the entry so the next call rereads the folder.
    const auto found = installedCache.find(crc);
    if (found != installedCache.end())
        return found->second;
    Installed record;
    std::string pack, sidecar;
    // With no folder or crc 0 the record stays all false without touching the disk.
    if (!dir.empty() && crc != 0 && readText(chtPath(crc), pack)) {
        record.present = true;
        if (readText(sidecarPath(crc), sidecar) && parsePackMeta(sidecar, record.meta)) {
            record.valid = true;
            // The pack counts as modified when its SHA-256 no longer equals the sidecar's, as
            // after a hand edit; a missing or rejected sidecar leaves valid and modified false.
            record.modified = sha256Hex(pack.data(), pack.size()) != record.meta.sha256;
        }
    }
    // Returns a reference into the mutable map; erasing that crc later invalidates it.
    return installedCache[crc] = std::move(record);
}

bool CheatStore::install(uint32_t crc)
{
    if (crc == 0) {
        message = "Community packs cover cartridges only.";
        return false;
    }
    // Needs a fetch and a downloadsAllowed that returns true; an empty downloadsAllowed counts as
    // downloads off.
    if (!fetch || !downloadsAllowed || !downloadsAllowed()) {
        message = "Downloads are off (Library: Download art and cheat packs).";
        return false;
    }
    // One job at a time: busy stays set from dispatch until pump takes the result.
    if (busy) {
        message = "Another cheat store request is in progress.";
        return false;
    }
    const auto offer = offers.find(crc);
    if (offer == offers.end()) {
        message = "The store has no pack for this cartridge (CRC32 " + crcName(crc) + ").";
        return false;
    }
    message.clear();
    // pendingCrc makes remove refuse this cartridge until applyInstall clears it.
    pendingCrc = crc;
    // The lambda captures copies of the shared pointer, fetch, URL and entry, so the job never
    // touches the CheatStore itself.
    dispatch([state = shared, get = fetch, url = baseUrl + offer->second.file, meta = offer->second, crc] {
        runInstallJob(state, get, url, meta, crc);
    });
    return true;
}

void CheatStore::setBaseUrl(const std::string &url)
{
    addressNotice.clear();
    if (url.empty()) {
        baseUrl = kBuiltInBaseUrl;
    } else if (!acceptableBaseUrl(url)) {
        // A refused address falls back to the built-in store and keeps addressNotice, which
        // withAddressNotice puts in front of later manifest messages.
        baseUrl = kBuiltInBaseUrl;
        addressNotice = "The cheat store address must use https; the built-in store is used.";
        message = addressNotice;
    } else {
        baseUrl = url;
    }
    // baseUrl is never empty here, so back() is valid; the trailing slash lets install and
    // startManifestFetch append file names directly.
    if (baseUrl.back() != '/')
        baseUrl += '/';
}

std::string CheatStore::withAddressNotice(const std::string &text) const
{
    if (addressNotice.empty())
        return text;
    // Example: notice "N" with text "T" gives "N T"; with empty text it gives "N".
    return text.empty() ? addressNotice : addressNotice + " " + text;
}

const std::atomic<bool> *CheatStore::cancelFlag() const
{
    // The same atomic that stop sets, so a download watching it ends once the store stops.
    return &shared->stopped;
}

void CheatStore::dispatch(std::function<void()> job)
{
    // busy is set before the job runs; without post the job runs right here, and its result still
    // waits in shared until pump.
    busy = true;
    if (!post)
        job();
    else
        post(std::move(job));
}

void CheatStore::startManifestFetch()
{
    // checking makes state report Checking for a cartridge without a pack while the index is still
    // unknown.
    checking = true;
    // The refused address stays in view while the built-in store is asked.
    message = withAddressNotice("");
    dispatch([state = shared, get = fetch, url = baseUrl + "manifest.json"] { runManifestJob(state, get, url); });
}

void CheatStore::checkNow()
{
    // Unlike windowOpened this ignores the interval; it needs a known cartridge, no job in flight
    // and downloads allowed.
    if (gameKnown && gameCrc != 0 && !busy && fetch && downloadsAllowed && downloadsAllowed())
        startManifestFetch();
}

void CheatStore::windowOpened(uint32_t crc, Config &settings)
{
    // The pointer is kept so applyManifest can record the fetch time; settings must outlive the
    // store's use of it.
    config = &settings;
    gameCrc = crc;
    gameKnown = true;
    // Dropping the cached record makes the window see files changed on disk since it was last
    // read.
    installedCache.erase(crc);
    if (crc == 0 || busy || !downloadsAllowed || !downloadsAllowed() || !fetch)
        return;
    const int64_t current = now();
    // A missing or unreadable value reads as 0, so the fetch is then due whenever now() is at
    // least 21600.
    const int64_t checked = (int64_t)strtoll(settings.get(kCheckedKey, "0").c_str(), nullptr, 10);
    // The difference is taken unsigned: both are arbitrary 64-bit values.
    const bool due = !manifestKnown || current < checked ||
                     (uint64_t)current - (uint64_t)checked >= (uint64_t)kCheckIntervalSeconds;
    // Example: checked 1000 and current 20000 differ by 19000, not due; current 22600 gives 21600,
    // due. A checked time after current, as after a clock change, is due at once, as is any time
    // while no index is known.
    if (due)
        startManifestFetch();
}

void CheatStore::refresh(uint32_t crc)
{
    installedCache.erase(crc);
}

const PackMeta *CheatStore::offered(uint32_t crc) const
{
    const auto found = offers.find(crc);
    // Points into offers and stays valid until applyManifest or setDir rebuilds the map.
    return found == offers.end() ? nullptr : &found->second;
}

const PackMeta *CheatStore::installed(uint32_t crc) const
{
    const Installed &record = info(crc);
    // Only a pack with an accepted sidecar reports its entry; an unverified pack gives nullptr.
    return record.present && record.valid ? &record.meta : nullptr;
}

CheatStore::PackState CheatStore::state(uint32_t crc) const
{
    if (!gameKnown)
        return PackState::NoGame;
    if (crc == 0)
        return PackState::NotCartridge;
    const Installed &record = info(crc);
    const PackMeta *offer = offered(crc);
    // Without a pack on disk: downloads off comes first, then an offer, then NotOffered once the
    // index is known; before that Checking only while a fetch runs.
    if (!record.present) {
        if (!downloadsAllowed || !downloadsAllowed())
            return PackState::DownloadsOff;
        if (offer)
            return PackState::Available;
        if (manifestKnown)
            return PackState::NotOffered;
        return checking ? PackState::Checking : PackState::NotOffered;
    }
    // A hand-edited pack reports Edited even when an update is offered.
    if (record.valid && record.modified)
        return PackState::Edited;
    if (offer)
        return record.valid && record.meta.sha256 == offer->sha256 ? PackState::Current : PackState::UpdateAvailable;
    // A pack missing from a known index is Withdrawn; with no index yet it is taken as current.
    return manifestKnown ? PackState::Withdrawn : PackState::Current;
}

bool CheatStore::remove(uint32_t crc, CheatManager &manager)
{
    if (crc == 0 || dir.empty())
        return false;
    if (crc == pendingCrc) {
        message = "An install for this cartridge is in progress; remove it once it has finished.";
        return false;
    }
    std::error_code ec;
    // std::filesystem::remove returns false without an error when the file is absent, so removing
    // a pack that was never there still clears toggles and message but returns false.
    const bool existed = std::filesystem::remove(chtPath(crc), ec);
    if (ec) {
        message = "Could not remove the pack: " + ec.message();
        return false;
    }
    // The sidecar is removed too; its outcome does not change the result.
    std::filesystem::remove(sidecarPath(crc), ec);
    installedCache.erase(crc);
    // Only when the manager holds this cartridge are its community toggles dropped and the pack
    // list reloaded.
    if (!manager.game.key.empty() && manager.game.crc == crc) {
        manager.removeCommunityToggles();
        manager.reloadCommunity();
    }
    turnedOff = 0;
    message.clear();
    return existed;
}

void CheatStore::postGameLoaded(uint32_t crc)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    // A later post overwrites an earlier one: a load and then a close before the next pump apply
    // only the close.
    shared->event = 1;
    shared->eventCrc = crc;
}

void CheatStore::postGameClosed()
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->event = 2;
}

void CheatStore::gameLoaded(uint32_t crc, const CheatManager &manager)
{
    // announced is reset so the new game's pack messages may be shown once.
    turnedOff = 0;
    gameCrc = crc;
    gameKnown = true;
    announced = false;
    installedCache.erase(crc);
    announce(manager);
}

void CheatStore::gameClosed()
{
    turnedOff = 0;
    gameCrc = 0;
    gameKnown = false;
    announced = false;
}

void CheatStore::announce(const CheatManager &manager)
{
    // Needs a notify callback and a manager game matching gameCrc; a blocked manager, an unloaded
    // pack or a pack error returns without setting announced, so afterApply tries again.
    if (!notify || gameCrc == 0 || manager.game.key.empty() || manager.game.crc != gameCrc)
        return;
    if ((manager.blocked && manager.blocked()) || !manager.communityLoaded || !manager.community.error.empty())
        return;
    bool anyOn = false;
    // Nothing is announced until at least one supported community cheat is enabled.
    for (const ChtCheat &cheat : manager.community.cheats)
        anyOn |= cheat.supported && manager.isEnabled(cheat, CheatOrigin::Community);
    if (!anyOn)
        return;
    // Set before the record check, so a missing or unverified pack ends the attempts for this
    // game.
    announced = true;
    const Installed &record = info(gameCrc);
    if (!record.present || !record.valid)
        return;
    // Copied first: notify may be anything, and the record lives in a cache.
    const PackMeta meta = record.meta;
    for (const std::string &text : meta.messages)
        notify(meta.title + ": " + text);
}

void CheatStore::afterApply(const CheatManager &manager)
{
    if (!announced)
        announce(manager);
}

void CheatStore::pump(CheatManager &manager)
{
    // Results and the event are taken in one step under the lock, then handled outside it.
    std::deque<Result> taken;
    int32_t event = 0;
    uint32_t eventCrc = 0;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        taken.swap(shared->results);
        event = shared->event;
        eventCrc = shared->eventCrc;
        shared->event = 0;
    }
    // The game event is applied before the results, so an install for the new cartridge sees its
    // crc as the current game.
    if (event == 1)
        gameLoaded(eventCrc, manager);
    else if (event == 2)
        gameClosed();
    for (Result &result : taken) {
        // busy clears with each result, as only one job is dispatched at a time.
        busy = false;
        if (result.kind == 1)
            applyManifest(result);
        else
            applyInstall(result, manager);
    }
}

void CheatStore::applyManifest(Result &result)
{
    checking = false;
    if (!result.ok) {
        message = withAddressNotice(result.message);
        return;
    }
    // A successful index replaces offers whole, so entries the store dropped stop being offered.
    offers.clear();
    for (PackMeta &meta : result.packs)
        offers[crcOf(meta)] = std::move(meta);
    manifestKnown = true;
    std::error_code ec;
    // Errors creating the folder or writing the cached index are not checked; offers and
    // manifestKnown already hold the new index for this run.
    std::filesystem::create_directories(dir, ec);
    writeText(dir + "manifest.json", result.text);
    if (config) {
        // The time is stored only after a successful fetch, so a failed one is retried at the next
        // window opening.
        config->set(kCheckedKey, std::to_string(now()));
        config->save();
    }
    message = withAddressNotice("");
}

void CheatStore::applyInstall(Result &result, CheatManager &manager)
{
    const uint32_t crc = result.crc;
    // pendingCrc clears on success and failure alike, so remove works again.
    pendingCrc = 0;
    if (!result.ok) {
        message = result.message;
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(packsDir(), ec);
    const std::string pack = chtPath(crc);
    std::string old;
    // The old pack is read first so it can be put back if the sidecar cannot be written.
    const bool hadOld = readText(pack, old);
    bool written = writeText(pack, result.text);
    if (written && !writeText(sidecarPath(crc), result.meta.raw)) {
        // A pack without its sidecar would count as unverified: the folder
        // goes back to what it was.
        written = false;
        if (hadOld)
            writeText(pack, old);
        else
            std::filesystem::remove(pack, ec);
    }
    installedCache.erase(crc);
    if (!written) {
        message = "Could not write the pack to " + dir + ".";
        return;
    }
    message = "Installed " + result.meta.title + ".";
    if (!manager.game.key.empty() && manager.game.crc == crc) {
        manager.reloadCommunity();
        // turnedOff takes the count of enabled pack cheats the reload dropped.
        turnedOff = manager.droppedToggles;
    }
}

void CheatStore::stop()
{
    // Set before taking the lock, so a running download watching this flag can end while stop
    // waits.
    shared->stopped.exchange(true);
    std::unique_lock<std::mutex> lock(shared->mutex);
    // Waits at most kStopWait, then goes on even if a job is still active; that job will find
    // stopped set and deliver nothing.
    shared->cond.wait_for(lock, kStopWait, [this] { return shared->active == 0; });
    // Results not yet pumped are discarded, so the flags pump would have cleared are reset here.
    shared->results.clear();
    shared->event = 0;
    busy = false;
    checking = false;
    pendingCrc = 0;
}

int64_t CheatStore::now() const
{
    // An injected clock replaces time(nullptr), in seconds as windowOpened compares them.
    return clock ? clock() : (int64_t)time(nullptr);
}

}  // namespace cx
