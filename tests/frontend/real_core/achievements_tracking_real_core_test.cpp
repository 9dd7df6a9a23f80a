// The running game tracked against the real core with jag_ball and the
// loopback achievements server: identification by the cartridge's bytes,
// the unknown game, the unlock of the fixture achievement when its RAM byte
// is poked, memory reads on and off the emulation thread, the late sign-in
// in hardcore, and the progress file that follows the state slots.
#include "achievements/achievements.h"
#include "achievements/secret_store.h"
#include "shell/app.h"
#include "shell/cli.h"

#include "tests/frontend/achievements/ach_mock_server.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/support/homebrew.h"

#include <rc_hash.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// SetUp's REQUIRE_HOMEBREW check on this file comes before anything else runs.
const std::string kTrackedCart = kHomebrew + "/jag_ball.j64";
// The RAM byte the fixture achievement watches, and the value that unlocks it.
constexpr uint32_t kWatchedAddress = 0x1000;
constexpr uint8_t kUnlockValue = 0xAB;
// The id that State() checks by default and that the award request's "a" field must carry.
constexpr uint32_t kFixtureAchievement = 101;

class AchTrackingRealCore : public ProbedRealCoreAppTest
{
protected:
    void SetUp() override
    {
        REQUIRE_HOMEBREW("jag_ball.j64");
        ProbedRealCoreAppTest::SetUp();
        // An in-memory secret backend is used for the test. TearDown detaches it with
        // useBackend(nullptr) only after the base TearDown has run.
        store = cx::secret::makeMemoryBackend();
        cx::secret::useBackend(store.get());
        // Every request goes through the fixture reply, except a "gameid" lookup while unknownGame
        // is set. That lookup answers GameID 0, which is what makes the game untracked.
        server.serve(64, [this](const httptest::Request &request) {
            const std::string r = AchFormField(request.body, "r");
            if (r == "gameid" && unknownGame)
                return httptest::reply(200, "{\"Success\":true,\"GameID\":0}");
            return AchFixtureReply(request);
        });
        // Points rcheevos at the loopback server's port; TearDown resets the host with nullptr so
        // later tests do not inherit it.
        rc_client_set_host(nullptr, ("http://127.0.0.1:" + std::to_string(server.port())).c_str());
        cx::CliArgs args;
        args.headless = false;
        testing::internal::CaptureStderr();
        ach().init(*owned, args);
        testing::internal::GetCapturedStderr();
        // Later helpers lock clientMutex and pass this client to rcheevos calls, so init must have
        // created it.
        ASSERT_NE(ach().client, nullptr);
    }
    void TearDown() override
    {
        ProbedRealCoreAppTest::TearDown();
        cx::secret::useBackend(nullptr);
        rc_client_set_host(nullptr, nullptr);
    }

    cx::Achievements &ach() { return owned->achievements; }
    // Pumps until pred holds; false when it never did.
    bool PumpUntil(const std::function<bool()> &pred)
    {
        testing::internal::CaptureStderr();
        const bool held = AchWaitFor([&] {
            ach().pump();
            return pred();
        });
        log += testing::internal::GetCapturedStderr();
        return held;
    }
    void SignIn()
    {
        ach().login("MockUser", "pw");
        // A failed login also clears signingIn, which is why signedIn() is checked separately
        // afterwards.
        ASSERT_TRUE(PumpUntil([&] { return !ach().signingIn.load(); }));
        ASSERT_TRUE(ach().signedIn());
    }
    // Opens the cartridge and waits for the identification to end.
    void OpenTracked()
    {
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(*owned, kTrackedCart));
        // An unknown game also ends here with gameLoading false, so callers check gameLoaded or
        // notTracking themselves.
        ASSERT_TRUE(PumpUntil([&] { return !ach().gameLoading.load(); }));
    }
    // Frames run on this thread the way the headless runner runs them, each
    // followed by the achievements' frame step and pump.
    void Frames(uint32_t n)
    {
        testing::internal::CaptureStderr();
        for (uint32_t i = 0; i < n; ++i) {
            // Frame, then afterFrame, then pump, in that order each time: the achievement checks
            // run on the memory the frame just produced.
            owned->host.runFrame();
            ach().afterFrame();
            ach().pump();
        }
        log += testing::internal::GetCapturedStderr();
    }
    // The byte rcheevos reads at address, through its memory map (on the
    // thread that owns the core).
    uint8_t *Watched(uint32_t address = kWatchedAddress)
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        // Returns a pointer into the core's memory through rcheevos's map, or null when the
        // address is not mapped. The tests write through it to poke the watched byte.
        return rc_libretro_memory_find(&ach().memory, address);
    }
    uint8_t State(uint32_t id = kFixtureAchievement)
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        const rc_client_achievement_t *a = rc_client_get_achievement_info(ach().client, id);
        // 0xFF stands for no achievement with that id, so it never matches a real state.
        return a ? a->state : 0xFF;
    }
    std::vector<std::string> Sent()
    {
        std::vector<std::string> r;
        for (const httptest::Request &request : server.received())
            r.push_back(AchFormField(request.body, "r"));
        return r;
    }
    // The award's reply reached rcheevos: the user's score is the one it
    // carries (the sign-in's is 1200).
    bool AwardAnswered() { return ach().clientSnapshot().score == 1205; }
    bool SentAny(const std::string &r)
    {
        const std::vector<std::string> sent = Sent();
        return std::find(sent.begin(), sent.end(), r) != sent.end();
    }

    std::unique_ptr<cx::secret::Backend> store;
    httptest::Server server;
    // Read by the server handler on each request, so it must be set before SignIn starts the
    // lookups.
    bool unknownGame = false;
    // Collects the stderr captured by PumpUntil and Frames.
    std::string log;
};

TEST_F(AchTrackingRealCore, TheCartridgeIsIdentifiedByItsBytesAndItsGameLoaded)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(OpenTracked());
    EXPECT_TRUE(ach().memoryReady.load());
    EXPECT_TRUE(ach().gameLoaded.load());
    EXPECT_FALSE(ach().notTracking);
    EXPECT_EQ(ach().gameTitle, "Mock Game");
    EXPECT_EQ(ach().contentPath, owned->host.mountedPath);

    std::string gameidHash;
    for (const httptest::Request &request : server.received())
        if (AchFormField(request.body, "r") == "gameid")
            gameidHash = AchFormField(request.body, "m");
    // 32 hex digits plus the terminating NUL. The hash is computed from the cartridge file's bytes
    // with the Jaguar console id and must equal the "m" field of the last gameid request.
    char expected[33] = {};
    ASSERT_TRUE(rc_hash_generate_from_file(expected, cx::Achievements::kJaguar, kTrackedCart.c_str()));
    EXPECT_EQ(gameidHash, expected);

    ASSERT_FALSE(ach().toasts.empty());
    const cx::AchToast &t = ach().toasts.back();
    EXPECT_EQ(t.title, "Mock Game");
    EXPECT_EQ(t.text, "0 of 1 achievements unlocked, 0 of 5 points");
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.seconds, 6.0);
    EXPECT_EQ(t.image, ach().gameIconUrl());
    EXPECT_FALSE(t.image.empty());
    EXPECT_EQ(ach().statusText, "Mock Game: 0 of 1 achievements unlocked, 0 of 5 points");

    // A sign-in after the load finds the game already there: no second load.
    const size_t sent = server.received().size();
    std::vector<cx::ra::AchRow> rows;
    EXPECT_TRUE(ach().achievementRows(rows));
    EXPECT_EQ(rows.size(), 1u);
    // achievementRows answers from the game already loaded: the server's request count does not
    // move.
    EXPECT_EQ(server.received().size(), sent);
}

TEST_F(AchTrackingRealCore, ASignInAfterTheContentOpenedStartsItsLoad)
{
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*owned, kTrackedCart));
    EXPECT_FALSE(ach().gameLoading.load()) << "nobody signed in: nothing is loaded";
    ASSERT_NO_FATAL_FAILURE(SignIn());
    // Signing in is what starts the load for content that is already open; the "patch" request
    // follows it.
    ASSERT_TRUE(PumpUntil([&] { return ach().gameLoaded.load(); }));
    EXPECT_TRUE(SentAny("patch"));
}

TEST_F(AchTrackingRealCore, AnUnknownGameIsNotTracked)
{
    unknownGame = true;
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(OpenTracked());
    EXPECT_FALSE(ach().gameLoaded.load());
    EXPECT_TRUE(ach().notTracking);
    ASSERT_FALSE(ach().toasts.empty());
    EXPECT_EQ(ach().toasts.back().title, "RetroAchievements");
    EXPECT_EQ(ach().toasts.back().kind, 1);
    EXPECT_EQ(ach().toasts.back().seconds, 6.0);
    EXPECT_EQ(ach().statusText, "Not tracking this game: " + ach().toasts.back().text);
    // An unknown game never gets as far as fetching its achievement data.
    EXPECT_FALSE(SentAny("patch"));
}

TEST_F(AchTrackingRealCore, APokedByteUnlocksTheAchievementInHardcore)
{
    // Set directly before signing in, so the load starts in hardcore without going through
    // setHardcoreWanted.
    ach().hardcoreWanted = true;
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(OpenTracked());
    ASSERT_TRUE(ach().gameLoaded.load());
    // Two spaces come before "(hardcore)"; the status line at the end of the test checks the same
    // suffix.
    EXPECT_NE(ach().toasts.back().text.find("  (hardcore)"), std::string::npos) << ach().toasts.back().text;
    Frames(10);
    ASSERT_NE(Watched(), nullptr);
    // The ten frames prove the game itself leaves the byte at zero, so only the poke can unlock
    // the achievement.
    ASSERT_EQ(*Watched(), 0) << "the game leaves the watched byte alone";
    ASSERT_EQ(State(), RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE);

    *Watched() = kUnlockValue;
    // The unlock shows in rcheevos's state within two frames of the poke, before any reply from
    // the server.
    Frames(2);
    EXPECT_EQ(State(), RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED);
    ASSERT_TRUE(PumpUntil([&] { return SentAny("awardachievement"); }));
    for (const httptest::Request &request : server.received())
        if (AchFormField(request.body, "r") == "awardachievement") {
            EXPECT_EQ(AchFormField(request.body, "a"), std::to_string(kFixtureAchievement));
            // "h" = "1" marks the award as earned in hardcore.
            EXPECT_EQ(AchFormField(request.body, "h"), "1");
        }
    ASSERT_TRUE(PumpUntil([&] {
        for (const cx::AchToast &t : ach().toasts)
            if (t.title == "Achievement unlocked: Ball Byte")
                return true;
        return false;
    }));
    EXPECT_TRUE(PumpUntil([&] { return AwardAnswered(); }));
    std::vector<cx::ra::AchRow> rows;
    ASSERT_TRUE(ach().achievementRows(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].unlockedSoftcore);
    EXPECT_TRUE(rows[0].unlockedHardcore);
    EXPECT_EQ(rows[0].bucket, RC_CLIENT_ACHIEVEMENT_BUCKET_UNLOCKED);
    // After the server's reply the single row counts as unlocked in both modes and has a nonzero
    // unlock time.
    EXPECT_NE(rows[0].unlockTime, 0);
    // The menu's and the window's line counts the unlock, not the load's zero.
    EXPECT_EQ(ach().statusText, "Mock Game: 1 of 1 achievements unlocked, 5 of 5 points  (hardcore)");
}

TEST_F(AchTrackingRealCore, MemoryIsReadLiveOnTheCoresThreadAndFromTheMapElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(OpenTracked());
    ASSERT_TRUE(ach().memoryReady.load());
    *Watched() = 0x5A;
    *Watched(kWatchedAddress + 1) = 0xC3;
    uint8_t buffer[4] = {1, 1, 1, 1};
    // No emulation thread: this thread owns the core.
    EXPECT_EQ(cx::AchCallbacks::readMemory(kWatchedAddress, buffer, 2, ach().client), 2u);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[1], 0xC3);
    // 0x200000 is past the end, so nothing is read. At 0x1FFFFF only one byte remains, so a
    // request for 4 returns 1.
    EXPECT_EQ(cx::AchCallbacks::readMemory(0x200000, buffer, 1, ach().client), 0u) << "past the end of RAM";
    EXPECT_EQ(cx::AchCallbacks::readMemory(0x1FFFFF, buffer, 4, ach().client), 1u) << "the last byte only";

    owned->emu.realTimePriority = false;
    testing::internal::CaptureStderr();
    owned->startEmuThread();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(owned->emu.active());
    uint32_t onThread = 0;
    uint8_t live[2] = {};
    // coreCall runs the read on the emulation thread, which now owns the core, so it sees the
    // bytes just poked.
    ach().coreCall([&] { onThread = cx::AchCallbacks::readMemory(kWatchedAddress, live, 2, ach().client); });
    EXPECT_EQ(onThread, 2u);
    EXPECT_EQ(live[0], 0x5A);
    EXPECT_EQ(live[1], 0xC3);

    testing::internal::CaptureStderr();
    uint8_t off[2] = {7, 7};
    // Off the emulation thread the range limits still hold (2, 0 and 1 bytes), but the data comes
    // from the memory map, which gives 0 here. The notice about this is printed only once however
    // many reads there are.
    EXPECT_EQ(cx::AchCallbacks::readMemory(kWatchedAddress, off, 2, ach().client), 2u);
    EXPECT_EQ(off[0], 0);
    EXPECT_EQ(off[1], 0);
    EXPECT_EQ(cx::AchCallbacks::readMemory(0x200000, off, 1, ach().client), 0u);
    EXPECT_EQ(cx::AchCallbacks::readMemory(kWatchedAddress, off, 1, ach().client), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "[ra] address check off the emulation thread answered from the memory map\n";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << "printed once";
    owned->emu.stop(10000);
}

TEST_F(AchTrackingRealCore, ALateSignInInHardcoreRestartsASoftcoreRunFromACleanBoot)
{
    ach().hardcoreWanted = true;
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*owned, kTrackedCart));
    Frames(5);
    // Frames run before anyone signs in count as softcore since the boot.
    EXPECT_TRUE(ach().softcoreSinceBoot.load()) << "no sign-in yet: frames run in softcore";
    ASSERT_NO_FATAL_FAILURE(SignIn());
    // The sign-in finds a softcore run and restarts the game; cleanRestarts counts these restarts.
    ASSERT_TRUE(PumpUntil([&] { return ach().cleanRestarts > 0; }));
    bool told = false;
    for (const cx::AchToast &t : ach().toasts)
        told |= t.title == "Hardcore mode" &&
                t.text == "Restarting the game: a hardcore run must start from a clean boot.";
    EXPECT_TRUE(told);
    // The clean boot clears the softcore flag, and only then does hardcore become active.
    EXPECT_FALSE(ach().softcoreSinceBoot.load());
    EXPECT_TRUE(ach().hardcoreActive());
}

TEST_F(AchTrackingRealCore, TheProgressFileFollowsTheStateSlots)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(OpenTracked());
    Frames(5);
    ASSERT_EQ(State(), RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE);
    testing::internal::CaptureStderr();
    const bool saved = owned->saveState(1, true, cx::EmuThread::GiveUp());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(saved);
    // The achievements' progress is written beside the slot's state file, with the .rcp suffix.
    const std::string rcp = owned->statePath(1) + ".rcp";
    ASSERT_TRUE(std::filesystem::exists(rcp));
    EXPECT_GT(std::filesystem::file_size(rcp), 0u);

    // With its progress the achievement is armed at once after the load: the
    // poked byte unlocks it on the next frame.
    const auto loadAndPoke = [&] {
        testing::internal::CaptureStderr();
        const bool loaded = owned->loadState(1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded) << err;
        *Watched() = kUnlockValue;
        Frames(1);
    };
    // Unreadable progress starts the achievements over as after a boot:
    // the condition must be seen false before it may fire.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"missing", ""}, {"garbage", "not progress at all"}, {"one byte", "R"}};
    // Three ways of being unreadable: the file removed, text that is not progress, and a single
    // byte.
    for (const auto &[name, bytes] : broken) {
        SCOPED_TRACE(name);
        // The good file is copied aside first and renamed back after each case, so every case
        // starts from the same progress.
        std::filesystem::copy_file(rcp, rcp + ".good", std::filesystem::copy_options::overwrite_existing);
        if (bytes.empty()) {
            std::filesystem::remove(rcp);
        } else {
            // The temporary stream is flushed and closed at the end of this statement, before the
            // load reads the file.
            std::ofstream(rcp, std::ios::binary | std::ios::trunc) << bytes;
        }
        loadAndPoke();
        // Still active rather than unlocked: after a reset the poked byte must first be seen
        // false.
        EXPECT_EQ(State(), RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE) << "reset: waiting for the condition to be false";
        std::filesystem::rename(rcp + ".good", rcp);
    }
    // With the intact file restored, the same load and poke do unlock, which proves the saved
    // progress is what armed it.
    loadAndPoke();
    EXPECT_EQ(State(), RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED) << "the saved progress was armed";
    EXPECT_TRUE(PumpUntil([&] { return AwardAnswered(); }));
}

}  // namespace
