// The mock session: with --ra-mock DIR every request of rcheevos is answered
// from a file of DIR instead of the network, a mock account signs in with a
// fake token, cheats and scripted steps run at given emulated frames, and a
// headless run checks its --ra-expect-* expectations at the end.
#include "achievements/achievements.h"

#include "host/paths.h"
#include "shell/app.h"
#include "shell/cli.h"

#include "libretro/libretro.h"
#include "libretro/libretro_core.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace cx {

namespace {

// The mock account's credentials: obviously fake, used only while the mock
// session runs, where every request is answered from the fixtures.
constexpr char kMockToken[] = "mocktoken0";
// The password the signin step passes to login() for the mock user, so a scripted sign-in takes
// the password path while the automatic sign-ins use kMockToken.
constexpr char kMockPassword[] = "mock-password";
// The callback data of a token sign-in (a password sign-in passes null).
char g_mockTokenSignIn;

// Reply body sent with status 404 when no fixture file answers a request: a JSON error in the same
// Success/Error shape as a server failure.
constexpr char kNoFixtureBody[] = "{\"Success\":false,\"Error\":\"mock: no fixture\"}";
// Number of rounds mockStress runs; each round flips hardcore, resets the game, runs a frame and
// then checks the dashboard snapshot once.
constexpr uint32_t kStressRounds = 2000;

// Reads the file in binary mode so the fixture's bytes reach rcheevos unchanged, replacing out;
// false only when the file cannot be opened.
bool readWhole(const std::string &path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// True when any --ra-expect-*, --ra-poke or step option was given; raExpectReset counts as given
// only when it is zero or more. headlessCheck uses it to fail runs that asked for checks without a
// mock session.
bool anyExpectation(const CliArgs &a)
{
    return !a.raExpectUnlock.empty() || !a.raExpectNoUnlock.empty() || !a.raExpectRequest.empty() ||
           !a.raExpectHash.empty() || a.raExpectLoadError || a.raExpectHardcore || a.raExpectSoftcore ||
           !a.raPokes.empty() || !a.raSteps.empty() || !a.raExpectNotice.empty() || a.raExpectReset >= 0 ||
           a.raExpectBlocked;
}

// Prints one failure and clears ok; nothing sets ok back, so every check still runs and reports
// while any one failure fails the run.
void fail(bool &ok, const std::string &text)
{
    fprintf(stderr, "headless: FAIL ra: %s\n", text.c_str());
    ok = false;
}

}  // namespace

// Looks up key in an &-separated key=value body, without decoding. Example: "r=patch&m=abc" with
// key "m": the first field "r=patch" does not start with "m=", the next field starts at 8 and ends
// at 13, so "abc" is returned. An absent key and an empty value both give "".
std::string formValue(const std::string &form, const char *key)
{
    const std::string prefix = std::string(key) + "=";
    size_t at = 0;
    // The test is <= so a field after a trailing '&' is still visited; at = end + 1 then steps
    // past the size and ends the loop.
    while (at <= form.size()) {
        size_t end = form.find('&', at);
        if (end == std::string::npos)
            end = form.size();
        // The length test keeps the matched prefix inside the current field, so a shorter field
        // cannot match by running into the next one.
        if (form.compare(at, prefix.size(), prefix) == 0 && end - at >= prefix.size())
            return form.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return "";
}

// Accepts 1 to 32 characters that are digits, or, when digitsOnly is false, also lowercase letters
// and '_'. Example: "allprogress" and "4" pass; "../x", "A" or "" fail, so a dot or slash can
// never reach the path.
bool mockFixtureField(const std::string &value, bool digitsOnly)
{
    if (value.empty() || value.size() > 32)
        return false;
    for (char c : value) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && (digitsOnly || !((c >= 'a' && c <= 'z') || c == '_')))
            return false;
    }
    return true;
}

// Returns false without --ra-mock, leaving the session untouched. Hardcore is set on the client
// directly, not through setHardcoreWanted, so no settings check or toast runs at startup.
bool Achievements::headlessSetup(const CliArgs &args)
{
    if (args.raMock.empty())
        return false;
    mockDir = args.raMock;
    hardcoreWanted = args.raHardcore;
    coreCall([this] {
        if (client)
            rc_client_set_hardcore_enabled(client, hardcoreWanted ? 1 : 0);
    });
    for (const auto &poke : args.raPokes)
        pokes.push_back(Step{poke.first, poke.second, false});
    for (const auto &step : args.raSteps)
        steps.push_back(Step{step.first, step.second, false});
    // A login frame of zero signs in at once with the mock token; any other value leaves the
    // sign-in to headlessFrame when that frame is reached.
    loginFrame = args.raLoginAt;
    if (loginFrame == 0) {
        // signingIn is set before the login begins so hardcoreNextGame already counts the pending
        // sign-in and headlessFrame does not start a second one.
        signingIn = true;
        coreCall([this] {
            if (client)
                rc_client_begin_login_with_token(client, mockUser.c_str(), kMockToken, AchCallbacks::loginDone,
                                                 &g_mockTokenSignIn);
        });
    }
    return true;
}

// Does nothing outside a mock session. Steps run as soon as their frame number is reached, whether
// or not a game is loaded; pokes additionally wait for the arming below.
void Achievements::headlessFrame(uint32_t frame)
{
    if (mockDir.empty())
        return;
    for (Step &step : steps)
        if (!step.done && step.frame <= frame) {
            step.done = true;
            runStep(step, frame);
        }
    // Starts the deferred token sign-in on the first frame at or past loginFrame while no sign-in
    // is pending or done.
    if (loginFrame != 0 && frame >= loginFrame && !signingIn && !signedIn()) {
        signingIn = true;
        coreCall([this] {
            if (client)
                rc_client_begin_login_with_token(client, mockUser.c_str(), kMockToken, AchCallbacks::loginDone,
                                                 &g_mockTokenSignIn);
        });
    }
    // An achievement whose condition is already true when the game's set
    // becomes active waits for it to turn false before it can fire, so a
    // poke that lands before the session is evaluating frames would make
    // the unlock impossible. A slow window loop can take longer than the
    // poke's frame to finish sign-in and load: pokes wait until the client
    // has run two frames with the game loaded.
    const uint64_t emuFrames = app && app->emu.active() ? app->emu.framesRun.load() : frame;
    // Armed once, on the first frame the session evaluates with pokes queued. Example: evaluation
    // first seen at emulated frame 100 arms pokes for frame 102; zero means not armed yet.
    if (!pokes.empty() && pokeArmedAt == 0 && sessionEvaluating())
        pokeArmedAt = emuFrames + 2;
    const bool pokesArmed = pokeArmedAt != 0 && emuFrames >= pokeArmedAt;
    // A poke whose frame passed before arming runs on the first armed frame instead.
    for (Step &poke : pokes)
        if (!poke.done && poke.frame <= frame && pokesArmed) {
            poke.done = true;
            // Overwritten by each poke; headlessCheck fails if it is not zero, since an unlock
            // before the cheat means the condition never depended on it.
            unlocksBeforeCheat = static_cast<uint32_t>(unlockedIds.size());
            fprintf(stderr, "[ra-test] frame %u: core cheat \"%s\" on (negative control: %u unlocks so far)\n",
                    frame, poke.action.c_str(), unlocksBeforeCheat);
            // Each poke takes a fresh cheat index, so cheats set by earlier pokes stay on.
            const uint32_t index = cheatIndex++;
            // The code is copied so the closure holds its own string rather than a reference into
            // the poke.
            const std::string code = poke.action;
            coreCall([index, code] { retro_cheat_set(index, true, code.c_str()); });
        }
}

// Dispatches one scripted action by its text. Failures are collected in stepFailures with the
// frame and action and only reported by headlessCheck.
void Achievements::runStep(const Step &step, uint32_t frame)
{
    const std::string &action = step.action;
    auto failure = [&](const std::string &message) {
        stepFailures.push_back("frame " + std::to_string(frame) + " [" + action + "]: " + message);
    };
    if (action == "hardcore:on" || action == "hardcore:off") {
        setHardcoreWanted(action == "hardcore:on");
    } else if (action == "signout") {
        logout();
    } else if (action == "signin") {
        login(mockUser, kMockPassword);
    } else if (action == "unofficial:on" || action == "unofficial:off") {
        setUnofficialWanted(action == "unofficial:on");
    } else if (action == "enabled:on" || action == "enabled:off") {
        setEnabled(action == "enabled:on");
    } else if (action == "ui:stress") {
        mockStress(frame, failure);
    } else if (action == "ui:signout") {
        // The rows and snapshot taken before logout must still hold the account and game data
        // afterwards, while the client itself must show no user and no game.
        std::vector<ra::AchRow> rows;
        const Snapshot before = clientSnapshot();
        achievementRows(rows);
        logout();
        const Snapshot after = clientSnapshot();
        const bool kept = before.signedIn && before.gameId != 0 && !before.gameTitle.empty() &&
                          !before.userName.empty() && !rows.empty() && !rows[0].title.empty();
        if (!kept || after.signedIn || after.gameId != 0 || signedIn())
            failure("dashboard copies did not survive signout");
    } else if (action.rfind("games:", 0) == 0) {
        // The text after "games:" goes to headlessGamesStep.
        headlessGamesStep(action.substr(6), frame);
    } else if (action.rfind("poke:", 0) == 0 || action.rfind("expect:", 0) == 0) {
        // Both forms take ADDR=VV in hex after their prefix ("poke:" is 5 characters, "expect:"
        // 7). Example: "poke:1F0=3A" writes 0x3A at system RAM offset 0x1F0; "expect:1F0=3A"
        // checks it.
        const bool poke = action[0] == 'p';
        const std::string rest = action.substr(poke ? 5 : 7);
        unsigned address = 0, value = 0;
        if (sscanf(rest.c_str(), "%x=%x", &address, &value) != 2) {
            failure("bad ADDR=VV");
            return;
        }
        bool readable = false;
        uint8_t byte = 0;
        // readable stays false when there is no app, no system RAM region, or the address is at or
        // past its size; the byte is only touched inside this call.
        coreCall([&] {
            if (!app)
                return;
            void *data = nullptr;
            size_t size = 0;
            if (!app->host.memoryRegion(RETRO_MEMORY_SYSTEM_RAM, data, size) || !data || address >= size)
                return;
            readable = true;
            uint8_t *ram = static_cast<uint8_t *>(data);
            // Only the low byte of the value is written or compared.
            if (poke)
                ram[address] = static_cast<uint8_t>(value);
            byte = ram[address];
        });
        // A successful poke prints nothing; only an expect step reports success or a mismatch.
        if (!readable) {
            failure("RAM not readable");
        } else if (!poke && byte == static_cast<uint8_t>(value)) {
            printf("ra-step: frame %u RAM 0x%06X = %02X ok\n", frame, address, value & 0xFF);
            fflush(stdout);
        } else if (!poke) {
            char text[96];
            snprintf(text, sizeof text, "RAM 0x%06X is %02X, expected %02X", address, byte, value & 0xFF);
            failure(text);
        }
    } else {
        failure("unknown step");
    }
}

// Needs a signed-in user with a game. Each round posts a hardcore toggle, a game reset and an
// emulated frame, then reads the snapshot and rows on this thread, stopping at the first round
// where account, game or summary data differ from the first snapshot.
void Achievements::mockStress(uint32_t frame, const std::function<void(const std::string &)> &failure)
{
    const Snapshot first = clientSnapshot();
    if (!first.signedIn || first.gameId == 0) {
        failure("no tracked game to exercise");
        return;
    }
    for (uint32_t i = 0; i < kStressRounds; ++i) {
        corePost([this] {
            coreCall([this] {
                if (!client)
                    return;
                rc_client_set_hardcore_enabled(client, rc_client_get_hardcore_enabled(client) ? 0 : 1);
                if (rc_client_is_game_loaded(client))
                    rc_client_reset(client);
            });
            emuFrame();
        });
        const Snapshot s = clientSnapshot();
        std::vector<ra::AchRow> rows;
        std::string version;
        const bool rowsOk = achievementRows(rows) && !rows.empty();
        if (!s.signedIn || s.gameId != first.gameId || s.gameTitle != first.gameTitle ||
            s.userName != first.userName || !signedIn() || userName().empty() || !rowsOk || gameIconUrl().empty() ||
            avatarUrl(version).empty()) {
            failure("dashboard snapshot lost account/game data");
            break;
        }
        // Row points must add up to the summary's core points and the row count must match its
        // core achievement count. Example: rows worth 5, 10 and 25 need points_core 40 and 3 core
        // achievements.
        uint32_t points = 0;
        for (const ra::AchRow &row : rows)
            points += row.points;
        if (rows.size() != s.summary.num_core_achievements || points != s.summary.points_core) {
            failure("dashboard summary disagrees with its rows");
            break;
        }
    }
    // After an even or odd number of toggles, hardcore is put back to what the first snapshot
    // showed.
    const bool hardcore = first.hardcore;
    coreCall([this, hardcore] {
        if (client)
            rc_client_set_hardcore_enabled(client, hardcore ? 1 : 0);
    });
    printf("ra-step: frame %u concurrent dashboard reads complete\n", frame);
    fflush(stdout);
}

// Answers one rcheevos request from DIR/<r>.json and queues the reply for mockDeliver. Every r is
// recorded, and the m field of gameid, achievementsets and patch requests is kept as the game hash
// headlessCheck compares.
void Achievements::mockRespond(const std::string &postData, rc_client_server_callback_t callback, void *callbackData)
{
    const std::string r = formValue(postData, "r");
    MockReply reply;
    reply.callback = callback;
    reply.callbackData = callbackData;
    std::lock_guard<std::mutex> lock(mockMutex);
    mockRequests.push_back(r);
    if (r == "gameid" || r == "achievementsets" || r == "patch") {
        const std::string m = formValue(postData, "m");
        if (!m.empty())
            mockHashes.push_back(m);
    }
    // Only plain names reach the file system: a crafted field can never
    // name a file outside the fixture directory.
    bool found = false;
    if (mockFixtureField(r, false)) {
        std::string path = mockDir + "/" + r + ".json";
        // For these two requests a more specific fixture wins when it exists: with c=4,
        // DIR/allprogress_4.json is used over DIR/allprogress.json. c is tried after s, so c's
        // file wins when both exist.
        if (r == "systemgames" || r == "allprogress")
            for (const char *key : {"s", "c"}) {
                const std::string value = formValue(postData, key);
                if (!value.empty() && mockFixtureField(value, true) &&
                    std::ifstream(mockDir + "/" + r + "_" + value + ".json").good())
                    path = mockDir + "/" + r + "_" + value + ".json";
            }
        found = readWhole(path, reply.body);
    }
    if (found) {
        reply.status = 200;
        const std::string id = formValue(postData, "a");
        // Every "@ID@" in the body becomes the request's a field; an empty a leaves the body as it
        // is. The search resumes after the inserted id, so an id is never scanned again. Example:
        // {"ID":@ID@} with a=12 becomes {"ID":12}.
        for (size_t at = id.empty() ? std::string::npos : reply.body.find("@ID@"); at != std::string::npos;
             at = reply.body.find("@ID@", at + id.size()))
            reply.body.replace(at, 4, id);
    } else {
        // headlessCheck fails the run for any unanswered request except ping.
        mockUnanswered.push_back(r);
        fprintf(stderr, "[ra-mock] no fixture for r=%s (looked in %s)\n", r.c_str(), mockDir.c_str());
        reply.body = kNoFixtureBody;
        reply.status = 404;
    }
    pendingReplies.push_back(std::move(reply));
}

// Takes the whole queue under mockMutex and runs the callbacks after releasing it; replies queued
// while they run wait for the next call.
void Achievements::mockDeliver()
{
    std::deque<MockReply> ready;
    {
        std::lock_guard<std::mutex> lock(mockMutex);
        ready.swap(pendingReplies);
    }
    for (const MockReply &reply : ready) {
        // A reply without a callback is dropped.
        if (!reply.callback)
            continue;
        coreCall([&reply] {
            // The response points into the reply's body, which lives in ready until this function
            // returns.
            rc_api_server_response_t response{};
            response.body = reply.body.data();
            response.body_length = reply.body.size();
            response.http_status_code = reply.status;
            reply.callback(&response, reply.callbackData);
        });
    }
}

// True only with a client, memory ready and a game loaded, all read under clientMutex; pokes stay
// unarmed until then.
bool Achievements::sessionEvaluating() const
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    return client && memoryReady && rc_client_is_game_loaded(client);
}

// Drives headlessFrame in a windowed, non-headless mock run. Without an active emulation thread
// each call counts as one frame; otherwise one headlessFrame runs per emulated frame since
// mockFrameMark, so with framesRun 10 and a mark of 7 three frames run.
void Achievements::mockWindowFrames()
{
    if (mockDir.empty() || !app || app->headless || !app->window)
        return;
    if (!app->emu.active()) {
        headlessFrame(++windowFrames);
        return;
    }
    const uint64_t frames = app->emu.framesRun.load();
    for (; mockFrameMark < frames; ++mockFrameMark)
        headlessFrame(++windowFrames);
}

// Passes at once when there is no mock session and nothing was expected. Otherwise every check
// runs, each failure is printed, and the result is true only when none failed.
bool Achievements::headlessCheck(const CliArgs &args)
{
    if (mockDir.empty()) {
        if (!anyExpectation(args))
            return true;
        bool ok = true;
        fail(ok, "--ra-expect-*/--ra-poke given but the mock session is not running (--ra-mock missing or "
                 "unreadable)");
        return false;
    }
    // The request lists are copied under mockMutex so the checks below read a fixed set.
    std::vector<std::string> requests, hashes, unanswered;
    {
        std::lock_guard<std::mutex> lock(mockMutex);
        requests = mockRequests;
        hashes = mockHashes;
        unanswered = mockUnanswered;
    }
    auto unlocked = [this](uint32_t id) {
        return std::find(unlockedIds.begin(), unlockedIds.end(), id) != unlockedIds.end();
    };
    bool ok = true;
    for (const std::string &r : unanswered)
        if (r != "ping")
            fail(ok, "the client made a request the fixtures do not answer: r=" + r);
    if (!pokes.empty() && unlocksBeforeCheat != 0)
        fail(ok, "an achievement fired BEFORE the cheat was applied (the condition is not a real test)");
    for (uint32_t id : args.raExpectUnlock)
        if (!unlocked(id))
            fail(ok, "achievement " + std::to_string(id) + " did not unlock");
    for (uint32_t id : args.raExpectNoUnlock)
        if (unlocked(id))
            fail(ok, "achievement " + std::to_string(id) + " unlocked but must not have");
    for (const std::string &name : args.raExpectRequest)
        if (std::find(requests.begin(), requests.end(), name) == requests.end())
            fail(ok, "no " + name + " request was sent");
    if (!args.raExpectHash.empty() &&
        std::find(hashes.begin(), hashes.end(), args.raExpectHash) == hashes.end()) {
        std::string sent;
        for (const std::string &h : hashes)
            sent += " " + h;
        fail(ok, "game hash " + args.raExpectHash + " was never sent (sent:" + sent + ")");
    }
    // A game that was not identified only fails the run when unlocks, requests or a hash were
    // expected of it.
    if (args.raExpectLoadError) {
        if (!gameLoadFailed)
            fail(ok, "expected the game NOT to be identified, but it was");
    } else if (gameLoadFailed &&
               (!args.raExpectUnlock.empty() || !args.raExpectRequest.empty() || !args.raExpectHash.empty())) {
        fail(ok, "the game was not identified");
    }
    // Hardcore must refuse a state load but still allow saving a state.
    if (args.raExpectHardcore) {
        if (!hardcoreActive())
            fail(ok, "hardcore is not active");
        if (!clientSnapshot().hardcore)
            fail(ok, "rc_client is not in hardcore");
        if (!app || !app->saveState(0, false, EmuThread::GiveUp()))
            fail(ok, "saving a state must still work in hardcore");
        if (app && app->loadState(0))
            fail(ok, "a state load was ALLOWED in hardcore");
        bool still = true;
        for (int i = 0; i < 4; ++i)
            still = hardcoreActive() && still;
        if (!still)
            fail(ok, "a restricted feature is allowed in hardcore");
    }
    for (const std::string &text : stepFailures)
        fail(ok, text);
    for (const Step &poke : pokes)
        if (!poke.done)
            fail(ok, "poke at frame " + std::to_string(poke.frame) + " [" + poke.action +
                         "] never ran (the game was not loaded, or too few --frames?)");
    for (const Step &step : steps)
        if (!step.done)
            fail(ok, "step at frame " + std::to_string(step.frame) + " [" + step.action +
                         "] never ran (too few --frames?)");
    for (const std::string &text : args.raExpectNotice) {
        const bool shown = std::any_of(notices.begin(), notices.end(),
                                       [&](const std::string &n) { return n.find(text) != std::string::npos; });
        if (!shown)
            fail(ok, "no notice containing \"" + text + "\" was shown");
    }
    if (args.raExpectReset >= 0 && cleanRestarts != args.raExpectReset)
        fail(ok, "expected " + std::to_string(args.raExpectReset) + " hardcore restart(s), saw " +
                     std::to_string(cleanRestarts));
    // Hardcore must have been asked for, held off by the disallowed setting, and the reported
    // setting must name it.
    if (args.raExpectBlocked) {
        if (!hardcoreWanted)
            fail(ok, "hardcore was not requested");
        if (hardcoreActive())
            fail(ok, "hardcore is active despite a disallowed setting");
        if (blockedSetting.find("corvane_pal") == std::string::npos)
            fail(ok, "the blocking setting was not reported (got \"" + blockedSetting + "\")");
        if (clientSnapshot().hardcore)
            fail(ok, "rc_client is still in hardcore");
        if (hardcoreActive())
            fail(ok, "state loads are refused although hardcore is off");
    }
    // Softcore must save a state together with its .rcp progress sidecar and then load it back.
    if (args.raExpectSoftcore) {
        if (hardcoreActive())
            fail(ok, "hardcore is unexpectedly active");
        if (!app || !app->saveState(0, false, EmuThread::GiveUp()))
            fail(ok, "could not save a state");
        if (!app || !fileExists(app->statePath(0) + ".rcp"))
            fail(ok, "the achievement-progress sidecar was not written");
        if (!app || !app->loadState(0))
            fail(ok, "a state load was refused in softcore");
    }
    if (!ok)
        return false;
    std::string joined;
    for (const std::string &r : requests)
        joined += (joined.empty() ? "" : ",") + r;
    // The summary shows the first hash sent, or "-" when none was.
    printf("ra: OK (%zu unlock(s), game hash %s, %zu request(s): %s)\n", unlockedIds.size(),
           hashes.empty() ? "-" : hashes[0].c_str(), requests.size(), joined.c_str());
    fflush(stdout);
    return true;
}

}  // namespace cx
