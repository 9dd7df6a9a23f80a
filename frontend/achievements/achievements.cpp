/*
 * Connects one rcheevos client to the application. init reads the settings, creates the client
 * with the memory and server callbacks, and may start a sign-in with the stored token; shutdown
 * tears everything down in a fixed order. Every call into the client runs under the recursive
 * clientMutex, and coreCall moves it onto the emulation thread's debugger lane when there is an
 * application. The core's thread runs afterFrame/emuFrame for each frame. The UI thread's pump
 * delivers replies, drains events, keeps rcheevos idling while no frames run and rechecks the
 * hardcore settings; the getters copy state out under a lock.
 */
#include "achievements/achievements.h"

#include "achievements/ach_dash_requests.h"
#include "achievements/secret_store.h"
#include "host/text_util.h"
#include "shell/app.h"
#include "shell/cli.h"

#include <cstdio>
#include <cstring>

namespace cx {

namespace {

// The callback data of a token sign-in; a password sign-in passes null.
char g_tokenSignIn;

}  // namespace

// The pointer is the user data that init stores right after the client is created.
Achievements *Achievements::ofClient(const rc_client_t *client)
{
    return client ? static_cast<Achievements *>(rc_client_get_userdata(client)) : nullptr;
}

Achievements::Achievements() = default;

Achievements::~Achievements()
{
    shutdown();
}

// If rc_client_create fails, client stays null, and afterFrame and pump then return at once.
void Achievements::init(App &application, const CliArgs &args)
{
    app = &application;
    const bool mockOrHeadless = args.headless || !args.raMock.empty();
    // Headless and mock runs never touch the user's real credentials.
    if (mockOrHeadless)
        secret::useMemoryBackend();

    Config &config = application.config;
    enabled = config.getBool("ra.enabled", true);
    hardcoreWanted = config.getBool("ra.hardcore", false);
    unofficialWanted = config.getBool("ra.unofficial", false);
    imagesWanted = config.getBool("ra.images", true);
    raUser = config.get("ra.user");
    // The "%s" copy truncates to 63 characters and always terminates, so a 70-character account
    // name fills the field with its first 63.
    snprintf(userField, sizeof userField, "%s", raUser.c_str());

    client = rc_client_create(AchCallbacks::readMemory, AchCallbacks::serverCall);
    if (!client)
        return;
    if (!args.headless)
        images.start(application.paths.dataDir, ra::ImageCache::Options());
    // The user data is set before the handlers and logging are installed, so any callback can
    // already find this object through ofClient.
    rc_client_set_userdata(client, this);
    rc_client_set_event_handler(client, AchCallbacks::event);
    rc_client_enable_logging(client, args.verbose ? RC_CLIENT_LOG_LEVEL_INFO : RC_CLIENT_LOG_LEVEL_WARN,
                             AchCallbacks::log);
    rc_client_set_hardcore_enabled(client, hardcoreWanted ? 1 : 0);
    rc_client_set_unofficial_enabled(client, unofficialWanted ? 1 : 0);

    const std::string &window = args.showWindow;
    // Mock and headless runs only map the window argument to window flags, then return before the
    // HTTP check and the stored-token sign-in.
    if (mockOrHeadless) {
        if (!headlessSetup(args))
            enabled = false;
        if (window == "ra-list" || window == "ra-games" || window == "ra-games-owned" || window == "ra-profile")
            listWindowOpen = true;
        if (window == "ra-games" || window == "ra-games-owned")
            windowTab = 1;
        if (window == "ra-games-owned")
            gameFilter = 1;  // in my library
        if (window == "ra-profile")
            windowTab = 2;
        if (window == "ra-login")
            signInWindowOpen = true;
        return;
    }
    if (window == "ra-login")
        signInWindowOpen = true;
    if (window == "ra-games") {
        listWindowOpen = true;
        windowTab = 1;
    }
    const bool httpUp = AchHttp::available();
    if (!httpUp)
        statusText = "This build has no HTTP support, so RetroAchievements is unavailable.";

    const secret::LoadedToken loaded =
        secret::loadToken(config, secret::active(), raUser, application.paths.instance <= 1);
    tokenSessionOnly = loaded.sessionOnly;
    // signingIn is raised before the call because hardcoreNextGame also counts a user who is still
    // signing in.
    if (enabled && !raUser.empty() && !loaded.token.empty() && httpUp) {
        signingIn = true;
        rc_client_begin_login_with_token(client, raUser.c_str(), loaded.token.c_str(), AchCallbacks::loginDone,
                                         &g_tokenSignIn);
    }
}

// The order matters: the password is wiped, hashing stops before the lock is taken, and the HTTP
// worker is shut down before the client is destroyed, so no late reply reaches a destroyed client.
void Achievements::shutdown()
{
    shuttingDown = true;
    signInWindowOpen = false;
    wipePassword();
    // The hashing thread takes no client lock: joined before taking it.
    stopHashing();
    // Holding the lock keeps emuFrame, emuIdle and coreCall out while the client is destroyed;
    // each of them checks client under this same lock.
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    http.shutdown();
    if (client) {
        // No reply reaches the client any more.
        ra::dropDashRequests(client);
        rc_client_destroy(client);
        client = nullptr;
    }
    rc_libretro_memory_destroy(&memory);
    memoryReady = false;
    // A reply dropped with the HTTP worker or an abandoned emulation thread
    // never reaches rcheevos: nothing is in flight any more.
    signingIn = false;
    gameLoading = false;
    gameLoaded = false;
    images.stop();
}

// Without an application, fn runs on the caller under the lock. Otherwise submit receives the
// copying wrapper on the Debug lane.
void Achievements::coreCall(const std::function<void()> &fn)
{
    // The wrapper keeps its own copy: a caller that stops waiting for an
    // abandoned thread leaves nothing behind that the wrapper reads.
    auto locked = [this, fn] {
        std::lock_guard<std::recursive_mutex> lock(clientMutex);
        fn();
    };
    if (!app) {
        locked();
        return;
    }
    app->emu.submit(locked, EmuCommands::Debug);
}

void Achievements::corePost(std::function<void()> fn)
{
    if (app)
        app->emu.post(std::move(fn));
    else
        fn();
}

// Rich presence is read once every 60 frames: calls 1 to 59 return early, and the 60th resets the
// counter and reads the text.
void Achievements::emuFrame()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    if (!client)
        return;
    // Without a loaded game and a ready memory map there is nothing to evaluate, so only the idle
    // step runs.
    if (!rc_client_is_game_loaded(client) || !memoryReady) {
        rc_client_idle(client);
        return;
    }
    rc_client_do_frame(client);
    if (++presenceFrames < 60)
        return;
    presenceFrames = 0;
    char text[256] = {};
    if (rc_client_has_rich_presence(client))
        rc_client_get_rich_presence_message(client, text, sizeof text);
    // The last byte is forced to zero, so the text stays bounded even if the message filled the
    // whole buffer.
    text[sizeof text - 1] = '\0';
    // presenceMutex is separate from the client lock, so richPresence readers never wait on
    // rcheevos.
    std::lock_guard<std::mutex> presence(presenceMutex);
    presenceText = text;
}

void Achievements::emuIdle()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    if (client)
        rc_client_idle(client);
}

// The hardcore transition is checked before the frame is processed, so a change takes effect on
// this frame.
void Achievements::afterFrame()
{
    if (!client)
        return;
    checkHardcoreTransition();
    if (!hardcoreActive())
        softcoreSinceBoot = true;
    emuFrame();
    mockWindowFrames();
}

// HTTP and mock replies are delivered first, so the events they raise are handled by the first
// drainEvents; a second drain follows the idle step.
void Achievements::pump()
{
    if (!client)
        return;
    http.pump();
    mockDeliver();
    if (app && app->emu.active())
        mockWindowFrames();
    drainEvents();
    updateImageNetwork();
    images.pump();
    if (listWindowOpen && windowTab == 1)
        gamesTabShown();

    if (app && app->emu.active()) {
        const uint64_t frames = app->emu.framesRun.load();
        const double now = app->now();
        // If the frame count moved since the last pump, the game is running and its frames already
        // drive rcheevos.
        if (frames != frameMark) {
            if (!hardcoreActive())
                softcoreSinceBoot = true;
            frameMark = frames;
        } else if (!idlePending && now - lastIdlePost > 1.0) {
            // A paused or halted game runs no frames: rcheevos still needs
            // its idle step (retries, pings) on the core's thread.
            lastIdlePost = now;
            idlePending = true;
            // Pending until the step has run, so a pump never queues a
            // second one behind it.
            app->emu.post([this] {
                emuIdle();
                idlePending = false;
            });
        }
    } else {
        // With no active emulation, the idle step runs here on the UI thread under the client
        // lock.
        emuIdle();
    }

    drainEvents();
    if (resetRequested)
        cleanRestartStep();
    checkHardcoreTransition();
    // Settings are rechecked at most every half second, and hardcore is reapplied only when
    // settingsOk actually changed.
    if (app && app->now() - lastSettingsCheck > 0.5) {
        lastSettingsCheck = app->now();
        const bool before = settingsOk;
        checkSettings();
        if (settingsOk != before) {
            // Allowed again: hardcore simply resumes.
            applyHardcore();
            if (!settingsOk && hardcoreWanted)
                toast("Hardcore paused", blockedSetting + " is not allowed in hardcore mode.", 2, 8.0);
        }
    }
}

void Achievements::setImagesWanted(bool on)
{
    imagesWanted = on;
    saveSwitch("ra.images", on);
    updateImageNetwork();
}

// Without an application nothing is stored; the in-memory flag set by the caller still applies.
void Achievements::saveSwitch(const char *key, bool on)
{
    if (!app)
        return;
    app->config.setBool(key, on);
    app->saveConfig();
}

bool Achievements::clientExists() const
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    return client != nullptr;
}

bool Achievements::signedIn() const
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    return client && rc_client_get_user_info(client);
}

std::string Achievements::userName() const
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    const rc_client_user_t *user = client ? rc_client_get_user_info(client) : nullptr;
    return user && user->display_name ? user->display_name : "";
}

// The snapshot starts with default values, so without a client it reports signed out with zero
// scores. The summary stays zero unless a game is loaded.
Achievements::Snapshot Achievements::clientSnapshot() const
{
    Snapshot s;
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    if (!client)
        return s;
    if (const rc_client_user_t *user = rc_client_get_user_info(client)) {
        s.signedIn = true;
        s.userName = user->display_name ? user->display_name : "";
        s.score = user->score;
        s.softcoreScore = user->score_softcore;
        s.unreadMessages = user->num_unread_messages;
    }
    s.hardcore = rc_client_get_hardcore_enabled(client) != 0;
    const rc_client_game_t *game = rc_client_is_game_loaded(client) ? rc_client_get_game_info(client) : nullptr;
    if (game) {
        s.gameId = game->id;
        s.gameTitle = game->title ? game->title : "";
        rc_client_get_user_game_summary(client, &s.summary);
    }
    return s;
}

std::string Achievements::richPresence() const
{
    std::lock_guard<std::mutex> lock(presenceMutex);
    return presenceText;
}

// Messages from a client that has no Achievements are dropped, and a null message prints as an
// empty line.
void RC_CCONV AchCallbacks::log(const char *message, const rc_client_t *client)
{
    if (Achievements::ofClient(client))
        fprintf(stderr, "[ra] %s\n", cx::text::forLog(message ? message : "").c_str());
}

}  // namespace cx
