// The cheat hooks of the application: start-up wiring of the cheat manager
// and the community store, the command-line cheats applied at every load,
// delivery of the manager's batches to the core on the emulation thread, the
// hardcore rule and the headless cheat checks.
#include "cheats/cheats.h"

#include "cheats/cheat_store.h"
#include "host/http.h"
#include "host/text_util.h"
#include "shell/app.h"
#include "shell/cli.h"
#include "shell/host_reads.h"

#include "content/titledb.h"
#include "libretro/libretro.h"
#include "machine/cheat.h"

#include <SDL3/SDL_filesystem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace cx {

namespace {

// The command-line cheat options, kept for every load of the run.
struct KeptCheatOptions {
    std::string cheatSet;
    std::vector<std::string> cheatOn;
    std::vector<std::string> codes;
    std::vector<std::string> onceCodes;  // the first load with a game takes them
    std::string cheatsDir;
    // Set when any kept option is refused at a load. Only cheatsInit and cheatsShutdown clear it,
    // so one refusal fails cheatsHeadlessCheck for the rest of the run.
    bool rejected = false;
};

// One per process: cheatsInit fills it, each cheatsAfterLoad reads it and cheatsShutdown empties
// it.
KeptCheatOptions g_cli;

const char kOptionsIgnored[] = "cheats: --cheat-set/--cheat-on/--cheat/--cheat-once ignored: disabled in hardcore mode\n";

// Only a plain "s" plural: countText(1, "cheat") gives "1 cheat", countText(3, "cheat") gives "3
// cheats".
std::string countText(uint32_t n, const char *noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// One bus write of a one-time code: the core's own cheat writer.
void writeOnceToBus(uint32_t address, uint32_t value, uint8_t size)
{
    cheat_write_jaguar(address, value, size, nullptr);
}

// The search order is the command-line folder, the configured "cheats.dir" and the data folder's
// "cheats/", then the program's own folder when SDL reports one. Empty entries are skipped. The
// rescan then lists the new folders and, with a game loaded, matches its set again.
void rebuildLibraryDirs(App &app)
{
    std::vector<std::string> dirs;
    if (!g_cli.cheatsDir.empty())
        dirs.push_back(g_cli.cheatsDir);
    const std::string configured = app.config.get("cheats.dir");
    if (!configured.empty())
        dirs.push_back(configured);
    dirs.push_back(app.paths.dataDir + "cheats/");
    if (const char *base = SDL_GetBasePath())
        dirs.push_back(std::string(base) + "cheats/");
    app.cheats.setLibraryDirs(dirs);
    app.cheats.rescan();
}

void onHardcoreChanged(App &app, bool on)
{
    CheatManager &manager = app.cheats;
    // The sink reads blocked when it sends, so entering hardcore makes the core reset its cheats
    // and leaving it sends the whole saved set again.
    manager.apply();
    if (manager.game.key.empty())
        return;
    const uint32_t n = manager.enabledCount();
    if (n == 0)
        return;
    if (on)
        app.achievements.notice("Cheats are off",
                                "Hardcore mode: no cheat reaches the game. Your saved cheats come back when it ends.",
                                1, 6.0);
    else
        app.achievements.notice("Cheats are back", countText(n, "cheat") + " applied again (hardcore ended).", 1, 6.0);
}

// The set is selected before cheatOn runs because those names are looked up in the selected set.
// Every refusal is printed and marks the run rejected without stopping the remaining options.
void applyKeptOptions(App &app)
{
    CheatManager &manager = app.cheats;
    if (!g_cli.cheatSet.empty() && !manager.selectSet(g_cli.cheatSet)) {
        fprintf(stderr, "cheats: no cheat set named '%s' in the library\n", g_cli.cheatSet.c_str());
        g_cli.rejected = true;
    }
    for (const std::string &name : g_cli.cheatOn) {
        if (!manager.setEnabledByName(name, true)) {
            fprintf(stderr, "cheats: no usable cheat '%s' in the selected set\n", name.c_str());
            g_cli.rejected = true;
        }
    }
    for (const std::string &code : g_cli.codes) {
        std::string error;
        if (!manager.addUser("Command line", code, error)) {
            fprintf(stderr, "cheats: --cheat '%s': %s\n", code.c_str(), error.c_str());
            g_cli.rejected = true;
        }
    }
    // A moved-from vector has an unspecified state, so it is cleared explicitly. This lets
    // one-time codes run only at the first load that reaches this point.
    const std::vector<std::string> once = std::move(g_cli.onceCodes);
    g_cli.onceCodes.clear();
    for (const std::string &code : once) {
        if (!manager.applyCodeOnce(code)) {
            fputs("cheats: --cheat-once refused invalid RAM code\n", stderr);
            g_cli.rejected = true;
        }
    }
}

// The library folder is not counted, so only cheat options are reported as ignored in hardcore.
bool anyKeptOption()
{
    return !g_cli.cheatSet.empty() || !g_cli.cheatOn.empty() || !g_cli.codes.empty() || !g_cli.onceCodes.empty();
}

// Waits for the store's job in flight: true when it finished.
bool waitForStore(App &app)
{
    // Polls at most 600 times at 50 ms, about 30 seconds, pumping each time so finished jobs reach
    // the manager. The last pump catches a job that ended during the final sleep.
    for (int i = 0; i < 600 && app.cheatStore.busy; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        app.cheatStore.pump(app.cheats);
    }
    app.cheatStore.pump(app.cheats);
    return !app.cheatStore.busy;
}

}  // namespace

// A one-time step is checked before reset, so a step with both flags only writes once. Any other
// step either clears the core's list or sets one slot at op.index.
void applyCheatBatch(const std::vector<CheatOp> &batch)
{
    for (const CheatOp &op : batch) {
        if (op.once) {
            if (!writeCheatOnce(op.code, writeOnceToBus))
                fputs("cheats: apply once rejected (invalid RAM code)\n", stderr);
        } else if (op.reset) {
            retro_cheat_reset();
        } else {
            retro_cheat_set(op.index, op.enabled, op.code.c_str());
        }
    }
}

std::string cheatGameKey(uint32_t crc, const std::string &title, const std::string &file)
{
    // Example: CRC 0x1A2B3C4D gives "crc-1a2b3c4d". That is 12 characters plus the terminator in a
    // 16-byte buffer.
    if (crc != 0) {
        char text[16];
        snprintf(text, sizeof text, "crc-%08x", crc);
        return text;
    }
    // With CRC 0 and title "Foo Bar", this gives "title-foo-bar". With no title and a path that
    // slugs to nothing, it gives "file-unnamed".
    std::string slug = slugify(title.empty() ? file : title);
    if (slug.empty())
        slug = "unnamed";
    return (title.empty() ? "file-" : "title-") + slug;
}

void cheatsInit(App &app, const CliArgs &args)
{
    // Starts from empty so nothing kept by an earlier App in this process survives.
    g_cli = KeptCheatOptions();
    g_cli.cheatSet = args.cheatSet;
    g_cli.cheatOn = args.cheatOn;
    g_cli.codes = args.cheats;
    g_cli.onceCodes = args.cheatOnce;
    g_cli.cheatsDir = args.cheatsDir;

    // Shared by the sink and every job it posts. A job reads the value from the latest batch when
    // it runs, so a batch queued before hardcore began resets instead of applying.
    auto allowed = std::make_shared<std::atomic<bool>>(false);
    App *owner = &app;
    app.cheats.sink = [owner, allowed](std::vector<CheatOp> batch) {
        const bool ok = !(owner->cheats.blocked && owner->cheats.blocked());
        allowed->exchange(ok);
        // The game key is captured at send time; a job that runs after another game has loaded
        // does nothing.
        owner->emu.post([owner, allowed, key = owner->cheats.game.key, batch = std::move(batch)] {
            if (owner->cheats.game.key != key)
                return;  // built for a game that is no longer loaded
            if (!allowed->load()) {
                retro_cheat_reset();
                return;
            }
            applyCheatBatch(batch);
        });
    };
    app.cheats.blocked = [owner] { return owner->achievements.hardcoreActive(); };
    // Hardcore changes re-send the cheat set and tell the user through onHardcoreChanged.
    app.achievements.hardcoreHook = [owner](bool on) { onHardcoreChanged(*owner, on); };
    app.cheats.message = [owner](const std::string &text) {
        fprintf(stderr, "%s\n", text.c_str());
        owner->toast(text, 5.0, 2);
    };

    // Ends with a separator, as CheatManager expects for gamesDir.
    app.cheats.gamesDir = app.paths.dataDir + "cheats/games/";
    rebuildLibraryDirs(app);

    app.cheatStore.setDir(app.paths.dataDir + "cheats/community/");
    app.cheats.communityDir = app.cheatStore.packsDir();
    app.cheatStore.setBaseUrl(app.config.get("cheats.community.url"));

    app.cheatStore.downloadsAllowed = [owner] { return owner->library.downloadArt.load() && http::available(); };
    const std::atomic<bool> *cancel = app.cheatStore.cancelFlag();
    // Each download gets the store's cancel flag along with its size limit.
    app.cheatStore.fetch = [cancel](const std::string &url, uint64_t limit, std::string &body, std::string &error) {
        return downloadStoreFile(url, limit, body, error, cancel);
    };
    // Store jobs are posted to this worker, so it is started before the store can queue any.
    app.cheatWorker.start();
    app.cheatStore.post = [owner](std::function<void()> job) { owner->cheatWorker.post(std::move(job)); };
    app.cheatStore.notify = [owner](const std::string &text) { owner->toast(text, 4.0, 1); };
}

void cheatsSetUserDir(App &app, const std::string &dir)
{
    app.config.set("cheats.dir", dir);
    rebuildLibraryDirs(app);
}

void cheatsAfterLoad(App &app)
{
    GameIdentity identity;
    // With no game or no content path the identity stays empty, and gameLoaded treats that as no
    // game.
    if (hostGameLoaded(app.host) && !app.host.loadedPath().empty()) {
        identity.file = app.host.loadedPath();
        identity.crc = TitleDBContentCRC();
        if (const char *title = TitleDBTitleName())
            identity.title = title;
        identity.key = cheatGameKey(identity.crc, identity.title, identity.file);
    }
    CheatManager &manager = app.cheats;
    manager.gameLoaded(identity);
    if (manager.game.key.empty())
        return;
    app.cheatStore.postGameLoaded(manager.game.crc);

    // In hardcore the one-time codes are discarded so they cannot fire after hardcore ends. The
    // other kept options stay for later loads. With n = 1 the notice reads "1 saved cheat is not
    // applied."
    if (manager.blocked && manager.blocked()) {
        if (anyKeptOption()) {
            fputs(kOptionsIgnored, stderr);
            g_cli.onceCodes.clear();
        }
        const uint32_t n = manager.enabledCount();
        const std::string text = n == 0 ? std::string("RetroAchievements hardcore does not allow them.")
                                        : std::to_string(n) + " saved cheat" + (n == 1 ? " is" : "s are") +
                                              " not applied.";
        app.achievements.notice("Cheats disabled in hardcore mode", text, 1, 6.0);
        return;
    }
    applyKeptOptions(app);
    const uint32_t n = manager.enabledCount();
    if (n > 0)
        app.toast(countText(n, "cheat") + " on", 3.0, 1);
}

void cheatsAfterStateLoad(App &app)
{
    // A state load replaces the machine's memory, so the whole active set is sent again through
    // the normal batch path.
    app.cheats.apply();
}

void cheatsOnClose(App &app)
{
    // The manager forgets the game and sends its reset batch before the store hears of the close.
    app.cheats.gameClosed();
    app.cheatStore.postGameClosed();
}

void cheatsPump(App &app)
{
    // Finished store jobs are delivered to the manager first; afterApply then sees their results.
    app.cheatStore.pump(app.cheats);
    app.cheatStore.afterApply(app.cheats);
}

void cheatsShutdown(App &app)
{
    // The store is stopped before the worker that runs its jobs.
    app.cheatStore.stop();
    app.cheatWorker.stop();
    // The command-line cheats were this App's run: an App made after it in
    // the same process starts without them.
    g_cli = KeptCheatOptions();
}

bool cheatsHeadlessCheck(App &app, const CliArgs &args)
{
    (void)app;
    // Starts failed when a kept option was refused, but every expected byte is still checked and
    // printed.
    bool ok = !g_cli.rejected;
    const uint8_t *ram = (const uint8_t *)retro_get_memory_data(RETRO_MEMORY_SYSTEM_RAM);
    const size_t size = retro_get_memory_size(RETRO_MEMORY_SYSTEM_RAM);
    for (const auto &[address, value] : args.expectRam) {
        // A byte is unreadable when the core gives no RAM pointer or the address is not below the
        // RAM size. Example: 0x200000 against a 2 MB RAM fails here.
        if (!ram || address >= size) {
            fprintf(stderr, "headless: FAIL ram 0x%06X is not readable\n", address);
            ok = false;
        } else if (ram[address] == value) {
            printf("RAM 0x%06X = %02X ok\n", address, value);
        } else {
            fprintf(stderr, "headless: FAIL ram 0x%06X is %02X, expected %02X\n", address, ram[address], value);
            ok = false;
        }
    }
    // The refusal itself was printed at the load, so it is summed up once here.
    if (!ok && g_cli.rejected)
        fputs("headless: FAIL a cheat command-line option was rejected\n", stderr);
    fflush(stdout);
    return ok;
}

bool cheatsHeadlessCommunity(App &app, const CliArgs &args)
{
    if (!args.cheatsCommunityInstall)
        return true;
    CheatManager &manager = app.cheats;
    CheatStore &store = app.cheatStore;
    const uint32_t crc = manager.game.crc;
    // Packs are keyed by cartridge CRC, so content without a CRC cannot have one.
    if (manager.game.key.empty() || crc == 0) {
        fputs("headless: FAIL --cheats-community-install needs a cartridge\n", stderr);
        return false;
    }
    // downloadsAllowed reads this flag, so the headless run follows the configured art-download
    // setting, which is on by default.
    app.library.downloadArt.store(app.config.getBool(kLibraryArtKey, true));
    // Opening the window starts the manifest fetch that the first wait covers.
    store.windowOpened(crc, app.config);
    if (!waitForStore(app)) {
        fprintf(stderr, "headless: FAIL community %s did not finish\n", "manifest fetch");
        return false;
    }
    using State = CheatStore::PackState;
    State st = store.state(crc);
    // An edited pack is replaced only when the store still offers one for this CRC.
    if (st == State::Available || st == State::UpdateAvailable || (st == State::Edited && store.offered(crc))) {
        if (!store.install(crc)) {
            fprintf(stderr, "headless: FAIL community install: %s\n", cx::text::forLog(store.message).c_str());
            return false;
        }
        if (!waitForStore(app)) {
            fprintf(stderr, "headless: FAIL community %s did not finish\n", "install");
            fprintf(stderr, "headless: FAIL community install: %s\n", cx::text::forLog(store.message).c_str());
            return false;
        }
        st = store.state(crc);
    }
    // Success needs all three: the manager loaded the pack, the store reports it current, and the
    // pack holds at least one cheat.
    if (manager.communityLoaded && st == State::Current && !manager.community.cheats.empty()) {
        printf("COMMUNITY pack %08X installed: %zu cheats\n", crc, manager.community.cheats.size());
        fflush(stdout);
        return true;
    }
    fprintf(stderr, "headless: FAIL community pack for %08X not installed (%s)\n", crc,
            cx::text::forLog(store.message).c_str());
    return false;
}

}  // namespace cx
