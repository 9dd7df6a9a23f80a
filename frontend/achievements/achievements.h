// The RetroAchievements client: one rcheevos client, the recursive lock that
// serialises every call into it, the rule that decides which thread makes
// those calls (coreCall), its requests' HTTP bridge and the login token in
// the credential store, its events and notices, the hardcore rules, sign-in,
// the tracking of the running game with its memory map and progress files,
// flat copies of the game's achievements for the interface, the games
// dashboard's service and the mock session.
#pragma once

#include "achievements/ach_event.h"
#include "achievements/ach_http.h"
#include "achievements/ra_dash.h"
#include "achievements/ra_images.h"

#include <rc_client.h>
#include <rc_libretro.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cx {

class App;
struct CliArgs;

// The core options disallowed in hardcore for the core of that library name
// (checked with rc_libretro_is_setting_allowed): ours for this core, else
// null.
const rc_disallowed_setting_t *achDisallowedSettings(const char *libraryName);

// The value of the first field key of a form body, undecoded; empty when
// there is none.
std::string formValue(const std::string &form, const char *key);
// value may name a fixture file: 1 to 32 of [a-z0-9_], or digits only.
bool mockFixtureField(const std::string &value, bool digitsOnly);

// The notice when hardcore is switched on: it is in force only for a
// signed-in user, so a signed-out user is told when it starts instead.
std::string hardcoreOnText(bool signedIn);

// The functions rcheevos' client calls. Each finds its Achievements through
// the client's user data and does nothing without one.
struct AchCallbacks {
    static uint32_t RC_CCONV readMemory(uint32_t address, uint8_t *buffer, uint32_t size, rc_client_t *client);
    // Hands one request to the HTTP worker (or the mock session); its reply
    // reaches rcheevos through the pump and coreCall.
    static void RC_CCONV serverCall(const rc_api_request_t *request, rc_client_server_callback_t callback,
                                    void *callbackData, rc_client_t *client);
    static void RC_CCONV log(const char *message, const rc_client_t *client);
    static void RC_CCONV event(const rc_client_event_t *event, rc_client_t *client);
    static void RC_CCONV loginDone(int result, const char *errorMessage, rc_client_t *client, void *userdata);
    static void RC_CCONV loadDone(int result, const char *errorMessage, rc_client_t *client, void *userdata);
    static void RC_CCONV mediaChanged(int result, const char *errorMessage, rc_client_t *client, void *userdata);
};

// The games dashboard's answers (achievements_games.cpp); each finds its
// Achievements through the client's user data. The console is the user data
// of gameList.
struct AchGamesCallbacks {
    static void RC_CCONV gameList(int result, const char *errorMessage, const std::vector<ra::GameEntry> *games,
                                  rc_client_t *client, void *userdata);
    static void RC_CCONV allProgress(int result, const char *errorMessage,
                                     const std::map<uint32_t, ra::Progress> *progress, rc_client_t *client,
                                     void *userdata);
};

class Achievements
{
public:
    // A copy of the client's state taken under the client lock.
    struct Snapshot {
        bool signedIn = false;
        bool hardcore = false;
        uint32_t gameId = 0;
        std::string gameTitle;
        std::string userName;       // the display name
        uint32_t score = 0;         // hardcore points
        uint32_t softcoreScore = 0;
        uint32_t unreadMessages = 0;
        rc_client_user_game_summary_t summary{};  // zero without a game
    };

    // rcheevos' console ids.
    static constexpr uint32_t kJaguar = 17;
    static constexpr uint32_t kJaguarCd = 77;

    // The Achievements that owns client (its user data), or null.
    static Achievements *ofClient(const rc_client_t *client);

    Achievements();
    Achievements(const Achievements &) = delete;
    Achievements &operator=(const Achievements &) = delete;
    ~Achievements();

    // UI thread, at start-up before the emulation thread runs: reads the
    // settings, creates the client and signs in with the stored token.
    void init(App &app, const CliArgs &args);
    // After the emulation thread stopped; a second call is harmless.
    void shutdown();

    // Runs fn with the client lock held on the thread that owns the core and
    // returns once it ran: on the emulation thread's debugger lane (served
    // also while the debugger holds the game) while that thread runs and the
    // caller is another thread, dropped once the thread was abandoned, on
    // the caller otherwise. What fn throws is thrown again here.
    void coreCall(const std::function<void()> &fn);
    // Hands fn to the emulation thread without waiting (or runs it at once
    // without an application); takes no lock.
    void corePost(std::function<void()> fn);

    // The core's thread, after every frame it ran: rcheevos' frame
    // processing and the rich presence text.
    void emuFrame();
    // The core's thread: rcheevos' idle step.
    void emuIdle();
    // After a frame the application ran on its own thread.
    void afterFrame();
    // UI thread, once per UI frame: delivers the replies, keeps rcheevos
    // idling while no frame runs.
    void pump();
    void setImagesWanted(bool on);

    // Any thread.
    // The client exists: achievements are started in this run.
    bool clientExists() const;
    bool signedIn() const;
    std::string userName() const;
    Snapshot clientSnapshot() const;
    std::string richPresence() const;
    // The loaded game's achievements in the client's list order; false (and
    // rows empty) without an identified game.
    bool achievementRows(std::vector<ra::AchRow> &rows) const;
    // The loaded game's icon, or empty.
    std::string gameIconUrl() const;
    // The signed-in user's picture, or empty. version is always cleared: the
    // client keeps no avatar change time.
    std::string avatarUrl(std::string &version) const;

    // Sign-in (achievements_session.cpp). UI thread: a password sign-in;
    // nothing while one is in flight.
    void login(const std::string &user, const std::string &password);
    // Ends the session, forgets the stored token and keeps "ra.user".
    void logout();
    // After a password sign-in, client lock held: keeps the token and the
    // account name.
    void persistLogin();

    // Game tracking (achievements_game.cpp). Identifies and loads the
    // running content in rcheevos.
    void beginLoad();
    // Client lock held: the console memory map from the core's descriptors.
    void rebuildMemory();
    // The game's line of unlocked achievements and points, from rcheevos'
    // summary now; the menu and the window show it as statusText.
    std::string summaryLine();
    // Rebuilds statusText after an unlock or a reset of progress.
    void refreshSummary();
    // rcheevos' console id of the content: CD for cue, chd and cdi images.
    uint32_t consoleId(const std::string &path) const;
    // The content file the core runs (the disc in the drive for a playlist).
    std::string currentContentPath() const;

    // Events (ach_event.cpp). Any thread: stamps the event with the
    // content generation and queues it.
    void queueEvent(AchEvent event);
    // UI thread: handles the queued events of the current content, and the
    // older ones whose type achKeepStaleEvent keeps.
    void drainEvents();
    // UI thread: one event's toasts, lists, indicators or restart request.
    void handleEvent(const AchEvent &event);
    // Adds an on-screen notice (at most five, the oldest dropped); a run
    // without a window also prints it.
    void toast(const std::string &title, const std::string &text, int kind, double seconds,
               const std::string &image = std::string());

    // Hardcore rules (achievements_hardcore.cpp).
    // Re-examines the core options against the disallowed list: settingsOk
    // and blockedSetting.
    void checkSettings();
    // Tells rcheevos whether hardcore is on (wanted and options allowed).
    void applyHardcore();
    // Reports a change of hardcoreActive: one hardcoreHook call, and on the
    // way in one cheat reset on the emulation thread.
    void checkHardcoreTransition();
    // The clean restart that a hardcore run starts with (pump, while
    // resetRequested is set).
    void cleanRestartStep();

    // The mock session (achievements_mock.cpp): with --ra-mock every
    // request is answered from a fixture file of that directory, a mock
    // account signs in, cheats and scripted steps run at given frames and a
    // headless run checks its expectations at the end.
    // One scripted step (action) or cheat poke (action is the cheat code).
    struct Step {
        uint32_t frame = 0;
        std::string action;
        bool done = false;  // it ran; it never runs twice
    };
    // A reply waiting for the next pump.
    struct MockReply {
        rc_client_server_callback_t callback = nullptr;
        void *callbackData = nullptr;
        std::string body;
        int status = 200;
    };
    // Start-up: false when no mock session runs.
    bool headlessSetup(const CliArgs &args);
    // Runs the steps, the late sign-in and the pokes due at frame.
    void headlessFrame(uint32_t frame);
    void runStep(const Step &step, uint32_t frame);
    // Answers one request from the fixtures; the reply waits for mockDeliver.
    void mockRespond(const std::string &postData, rc_client_server_callback_t callback, void *callbackData);
    // UI thread: hands the waiting replies to rcheevos through coreCall.
    void mockDeliver();
    // True when the --ra-expect-* expectations hold (true when none given).
    bool headlessCheck(const CliArgs &args);
    // Windowed runs with a mock session: the frames run since the last call
    // go through headlessFrame with the window frame counter.
    void mockWindowFrames();
    // The client has a game loaded and reads its memory: achievements are being evaluated.
    bool sessionEvaluating() const;
    // The "ui:stress" step: dashboard reads against emulation-thread changes.
    void mockStress(uint32_t frame, const std::function<void(const std::string &)> &failure);
    // A "games:" step of the games dashboard ("refresh" or "expect:N:M");
    // a failure goes to stepFailures.
    void headlessGamesStep(const std::string &step, uint32_t frame);

    // The next game that starts runs in hardcore: enabled, wanted, options
    // allowed and signed in (or signing in).
    bool hardcoreNextGame() const;
    // Hardcore is in force now: hardcoreNextGame with a game loading or
    // loaded.
    bool hardcoreActive() const;
    // False with the reason when hardcore rules refuse a pause now.
    bool allowPause(std::string &reason);
    // The application's hooks, on the thread that owns the core.
    void onContentLoaded();
    void onContentClosed();
    void onReset();
    // Writes (or, without progress, deletes) statePath + ".rcp".
    void onStateSaved(const std::string &statePath);
    // Restores progress from statePath + ".rcp"; without a usable one the
    // achievements start over as after a boot.
    void onStateLoaded(const std::string &statePath);
    void onDiscChanged();

    // The games dashboard (achievements_games.cpp); UI thread unless noted.
    // Every UI frame while the games tab is shown: reads the cache once,
    // keeps the library match current and starts the fetches when due.
    void gamesTabShown();
    // Fetches both consoles' games and, when signed in, the user's progress;
    // nothing while a fetch is in flight. userAsked is the refresh button's.
    void refreshGames(bool userAsked);
    // The last games-list answer is in: merges them into games.
    void finishGames();
    // Applies received progress to games.
    void finishProgress();
    void loadGamesCache();
    // Matches the library against games (and starts hashing new cartridges
    // when the library changed).
    void rematchLibrary();
    // Hashes, on hashThread, the library's cartridges not hashed yet.
    void startHashing();
    // Forgets the signed-out user's progress and session unlocks; the list
    // and its matches stay.
    void dashSignedOut();
    // Launches the library entry matched to game, when it still is there.
    void playGame(const ra::GameEntry &game);
    // Sets whether the picture cache may download.
    void updateImageNetwork();
    // The achievements menu's switches; each saves its setting at once.
    void setEnabled(bool on);
    void setHardcoreWanted(bool on);
    void setUnofficialWanted(bool on);

    // Called with true when a hardcore run starts and false when it ends.
    std::function<void(bool)> hardcoreHook;
    // Records "title: text" in notices and shows it as an on-screen notice
    // of that kind (toast kinds) for that many seconds.
    void notice(const std::string &title, const std::string &text, int kind, double seconds);
    // The windows' state.
    bool listWindowOpen = false;    // the achievements window is shown
    bool signInWindowOpen = false;  // the sign-in dialog is shown
    char userField[64] = {};
    char passwordField[128] = {};
    // Zero-fills passwordField with a write the compiler keeps; done every
    // time the dialog is hidden.
    void wipePassword();
    int appliedTab = -1;  // the tab last brought to the front; -1 none yet
    std::vector<AchToast> toasts;
    bool unlockShownNow = false;  // this frame drew an unlock's toast at full strength
    std::map<uint32_t, std::string> trackers;
    std::map<uint32_t, std::string> challenges;
    std::string progressText;
    double progressTime = 0.0;
    ra::ImageCache images;
    std::vector<SessionUnlock> sessionUnlocks;  // newest first
    int gameFilter = 0;
    int gameSort = 0;
    char gameSearch[64] = {};
    int achFilter = 0;
    int achSort = 0;
    char achSearch[64] = {};
    int windowTab = 0;  // 0 this game, 1 Jaguar games, 2 profile

    App *app = nullptr;
    // Held around every rcheevos call; recursive because rcheevos' callbacks
    // and nested coreCalls enter it again on the same thread.
    mutable std::recursive_mutex clientMutex;
    rc_client_t *client = nullptr;
    AchHttp http;
    std::atomic<bool> enabled{true};          // "ra.enabled"
    std::atomic<bool> hardcoreWanted{false};  // "ra.hardcore"
    bool unofficialWanted = false;            // "ra.unofficial"
    std::atomic<bool> signingIn{false};
    // The login token is kept for this run only: no lasting store took it.
    bool tokenSessionOnly = false;
    std::atomic<bool> gameLoading{false};
    std::atomic<bool> gameLoaded{false};
    bool resetRequested = false;
    bool restartIssued = false;
    bool restartRetryLogged = false;
    std::atomic<bool> settingsOk{true};
    std::atomic<bool> memoryReady{false};
    bool notTracking = false;
    // The games dashboard. The callbacks change these under the client
    // lock while the UI thread waits for them (coreCall), so no lock of
    // their own guards them.
    std::vector<ra::GameEntry> games;  // console 17's, then console 77's
    int64_t gamesTime = 0;             // when fetched (or the older cache time); 0 unknown
    std::string gamesError;
    bool gamesCacheLoaded = false;
    bool gamesFromCache = false;
    bool gamesRequested = false;  // a games-list fetch started in this run
    // A progress fetch started for the current user; a new sign-in clears
    // it so the dashboard fetches again.
    bool progressRequested = false;
    bool progressApplied = false;
    int gamesPending = 0;
    int progressPending = 0;
    bool gamesAborted = false;
    std::map<uint32_t, std::vector<ra::GameEntry>> gamesByConsole;
    std::map<uint32_t, bool> gamesOk;
    std::map<uint32_t, ra::Progress> userProgress;
    bool progressReceived = false;
    // Library state of the last match: its entries version (all bits set:
    // a match is needed) and the hash generation it used.
    uint64_t libraryCount = ~uint64_t(0);
    uint32_t matchedGeneration = 0;
    std::thread hashThread;
    std::mutex hashMutex;  // guards libraryHashes
    // Content hash of each cartridge hashed in this run; "" could not be hashed.
    std::map<std::string, std::string> libraryHashes;
    std::atomic<uint32_t> hashGeneration{0};
    std::atomic<bool> hashCancel{false};
    std::atomic<bool> hashing{false};
    uint64_t frameMark = 0;     // the emulation thread's frame count at the last pump
    double lastIdlePost = 0.0;  // App::now of the last idle step posted
    std::atomic<bool> idlePending{false};
    int cleanRestarts = 0;
    std::atomic<bool> softcoreSinceBoot{false};
    double lastSettingsCheck = 0.0;
    std::string blockedSetting;
    std::string statusText;
    std::string gameTitle;
    std::string raUser;       // "ra.user": the account of the token sign-in
    std::string contentPath;
    rc_libretro_memory_regions_t memory{};
    std::mutex eventMutex;
    std::vector<AchEvent> events;
    std::atomic<int> generation{0};
    std::atomic<int> offThreadReads{0};
    mutable std::mutex presenceMutex;
    std::string presenceText;
    uint32_t presenceFrames = 0;
    std::string mockDir;  // --ra-mock: not empty while a mock session runs
    std::string mockUser = "MockUser";
    uint32_t loginFrame = 0;  // --ra-login-at; 0 signs in at set-up
    std::vector<Step> steps;
    std::vector<Step> pokes;
    uint32_t cheatIndex = 0;          // pokes switched on so far
    uint32_t unlocksBeforeCheat = 0;  // unlocks when the latest poke went on
    uint32_t windowFrames = 0;        // windowed runs: the frames handed out
    uint64_t mockFrameMark = 0;       // windowed runs: emulation frames counted
    uint64_t pokeArmedAt = 0;         // emulation frame from which pokes may go on; 0 = game not loaded yet
    std::vector<std::string> stepFailures;
    std::mutex mockMutex;  // guards the four below
    std::deque<MockReply> pendingReplies;
    std::vector<std::string> mockRequests;
    std::vector<std::string> mockHashes;
    std::vector<std::string> mockUnanswered;
    // The last game load ended in an error (the game was not identified).
    std::atomic<bool> gameLoadFailed{false};
    std::vector<uint32_t> unlockedIds;
    bool hardcoreRunning = false;
    std::vector<std::string> notices;
    bool imagesWanted = true;  // "ra.images"
    std::atomic<bool> shuttingDown{false};

private:
    // Starts the progress fetch of both consoles for the signed-in user.
    void fetchProgress();
    // The hashing thread's body.
    void hashFiles(std::vector<std::string> paths);
    // Asks the hashing thread to stop before its next file and joins it.
    void stopHashing();
    // With an application: the switch's setting ("1" or "0"), saved at once.
    void saveSwitch(const char *key, bool on);
};

}  // namespace cx
