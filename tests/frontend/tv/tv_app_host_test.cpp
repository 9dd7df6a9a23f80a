// The TV host's short rules against a headless App with the scripted test
// core: save-state slots and the current slot, the menu's pause under link
// play and the hardcore refusal, TV mode switched through the host, the
// notices, the pad mappings and the simple reads of the application.
#include "tests/frontend/achievements/ach_hardcore_state.h"
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_app_fixture.h"

#include "shell/app.h"
#include "tv/app_host.h"

#include <SDL3/SDL_gamepad.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;

using TvAppHost = TvAppTest;

TEST_F(TvAppHost, WithoutAGameTheSlotsAreTenEmptyRecords)
{
    // Without a game the host still returns slots 0..9, each empty with zero time and no
    // thumbnail.
    const std::vector<cx::tv::SlotInfo> slots = tvHost().slots();
    ASSERT_EQ(slots.size(), 10u);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(slots[(size_t)i].slot, i);
        EXPECT_FALSE(slots[(size_t)i].exists);
        EXPECT_EQ(slots[(size_t)i].time, 0);
        EXPECT_EQ(slots[(size_t)i].thumb, 0u);
        EXPECT_EQ(slots[(size_t)i].thumbW, 0);
        EXPECT_EQ(slots[(size_t)i].thumbH, 0);
    }
}

TEST_F(TvAppHost, OnlyASaveOrLoadThatWorkedMovesTheCurrentSlot)
{
    // Slot 7 is set first so that a failed call can be seen to leave it alone.
    app().currentSlot = 7;
    // The failed save returns false and leaves the slot unchanged.
    EXPECT_FALSE(tvHost().saveState(3)) << "no game loaded";
    EXPECT_EQ(app().currentSlot, 7);
    ASSERT_FALSE(app().notices.empty());
    EXPECT_EQ(app().notices.back().text, "No game loaded") << "the App reports the failure itself";

    OpenQuietly(app(), cartridge("Game.j64"));
    // The game runs two frames before it is saved.
    app().runInlineFrames(2);
    EXPECT_TRUE(tvHost().saveState(3));
    EXPECT_EQ(app().currentSlot, 3);
    const std::vector<cx::tv::SlotInfo> slots = tvHost().slots();
    ASSERT_EQ(slots.size(), 10u);
    for (const cx::tv::SlotInfo &s : slots) {
        EXPECT_EQ(s.exists, s.slot == 3) << s.slot;
        // Only the saved slot has a nonzero time.
        EXPECT_EQ(s.time != 0, s.slot == 3) << s.slot;
        EXPECT_EQ(s.thumb, 0u) << "no thumbnail textures without an interface";
    }

    // Loading the empty slot 5 fails and keeps slot 3.
    EXPECT_FALSE(tvHost().loadState(5)) << "an empty slot";
    EXPECT_EQ(app().currentSlot, 3);
    // Resetting to 0 shows that a load that works sets the current slot again.
    app().currentSlot = 0;
    EXPECT_TRUE(tvHost().loadState(3));
    EXPECT_EQ(app().currentSlot, 3);
}

TEST_F(TvAppHost, SetTvActiveTogglesOnlyAChangeTheSettingAllows)
{
    EXPECT_TRUE(tvHost().tvAvailable());
    tvHost().setTvActive(true);
    EXPECT_TRUE(tvHost().tvActive());
    // Turning TV mode on through the host records the Manual cause.
    EXPECT_EQ(app().tvMode.cause, cx::tv::TvMode::Cause::Manual);

    // Already on (for another reason): nothing changes.
    app().tvMode.turnOff();
    app().tvMode.turnOn(cx::tv::TvMode::Cause::Pad);
    // TV mode is already on for the Pad cause, so the host keeps that cause instead of rewriting
    // it.
    tvHost().setTvActive(true);
    EXPECT_TRUE(app().tvMode.isOn());
    EXPECT_EQ(app().tvMode.cause, cx::tv::TvMode::Cause::Pad);
    tvHost().setTvActive(false);
    EXPECT_FALSE(app().tvMode.isOn());

    // With the setting Off, tvAvailable reports false and setTvActive(true) has no effect.
    app().setTvSetting(cx::tv::TvSetting::Off);
    EXPECT_FALSE(tvHost().tvAvailable());
    tvHost().setTvActive(true);
    EXPECT_FALSE(app().tvMode.isOn()) << "the setting Off refuses";
}

TEST_F(TvAppHost, UnderNetplayTheMenuPausesNothingAndGivesNoReason)
{
    OpenQuietly(app(), cartridge("Game.j64"));
    // A nonzero role counts as link play; storing 0 at the end clears it again.
    app().netplay.role.store(1);
    std::string why;
    // menuPause returns true with an empty reason, while the game keeps running and the menu is
    // not marked as running on.
    EXPECT_TRUE(tvHost().menuPause(why));
    EXPECT_EQ(why, "");
    EXPECT_FALSE(tvHost().menuRunsOn());
    EXPECT_FALSE(app().paused) << "the game keeps running";
    EXPECT_TRUE(tvHost().netplayActive());
    tvHost().menuResume();
    EXPECT_FALSE(app().paused);
    app().netplay.role.store(0);
    EXPECT_FALSE(tvHost().netplayActive());
}

TEST_F(TvAppHost, TheHardcorePauseDenialLetsTheMenuRunOnUntilItCloses)
{
    OpenQuietly(app(), cartridge("Game.j64"));
    // The forced refusal makes menuPause keep the game running and report the wait as its reason.
    app().forceHardcoreRefusal = true;
    std::string why;
    EXPECT_TRUE(tvHost().menuPause(why));
    EXPECT_EQ(why, "Hardcore: pausing is available again in 3 s");
    EXPECT_TRUE(tvHost().menuRunsOn());
    EXPECT_FALSE(app().paused);
    std::string again;
    // A second call while the menu is open still returns true and keeps the run-on state.
    EXPECT_TRUE(tvHost().menuPause(again)) << "already open";
    EXPECT_TRUE(tvHost().menuRunsOn());
    tvHost().menuResume();
    EXPECT_FALSE(tvHost().menuRunsOn());

    // Without the denial the menu pauses the game, and its close resumes it.
    app().forceHardcoreRefusal = false;
    // Once the refusal is off, the same call pauses the game, and the resume that follows unpauses
    // it.
    EXPECT_TRUE(tvHost().menuPause(why));
    EXPECT_TRUE(app().paused);
    EXPECT_FALSE(tvHost().menuRunsOn());
    tvHost().menuResume();
    EXPECT_FALSE(app().paused);
}

TEST_F(TvAppHost, NoticesAlwaysShowTwoAndAHalfSecondsAsAWarning)
{
    // A short text, an empty one and a 300-character one are each stored unchanged, with 2.5
    // seconds and kind 2.
    for (const std::string &text : {std::string("Saved"), std::string(), std::string(300, 'x')}) {
        tvHost().toast(text);
        ASSERT_FALSE(app().notices.empty());
        EXPECT_EQ(app().notices.back().text, text);
        EXPECT_DOUBLE_EQ(app().notices.back().duration, 2.5);
        EXPECT_EQ(app().notices.back().kind, 2);
    }
}

TEST_F(TvAppHost, AnUnknownPadUsesTheGenericNavigationProfile)
{
    const unsigned unknown = 4242;
    // With no pads open, id 4242 matches none of them and falls back to the generic profile.
    ASSERT_TRUE(app().input.openPads.empty());
    EXPECT_EQ(tvHost().padIntent(unknown, SDL_GAMEPAD_BUTTON_SOUTH), Intent::Confirm);
    EXPECT_EQ(tvHost().padIntent(unknown, SDL_GAMEPAD_BUTTON_EAST), Intent::Back);
    EXPECT_EQ(tvHost().padIntent(unknown, SDL_GAMEPAD_BUTTON_DPAD_UP), Intent::Up);
    EXPECT_EQ(tvHost().padIntent(unknown, SDL_GAMEPAD_BUTTON_GUIDE), Intent::None);
    EXPECT_EQ(tvHost().padTriggerIntent(unknown, SDL_GAMEPAD_AXIS_LEFT_TRIGGER), Intent::PagePrev);
    EXPECT_EQ(tvHost().padTriggerIntent(unknown, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), Intent::PageNext);
    EXPECT_EQ(tvHost().padTriggerIntent(unknown, SDL_GAMEPAD_AXIS_LEFTX), Intent::None);
}

TEST(TvHostDefaults, TheBaseMappingsAreTheFixedOnes)
{
    tvtest::FakeHost fake;
    // These call the base Host methods, past FakeHost's overrides. Axes 0..3 (the sticks) give
    // None, 4 and 5 (the triggers) page back and forward, and 6 is out of range.
    for (int axis = 0; axis <= 3; axis++)
        EXPECT_EQ(fake.cx::tv::Host::padTriggerIntent(1, axis), Intent::None) << axis;
    EXPECT_EQ(fake.cx::tv::Host::padTriggerIntent(1, 4), Intent::PagePrev);
    EXPECT_EQ(fake.cx::tv::Host::padTriggerIntent(1, 5), Intent::PageNext);
    EXPECT_EQ(fake.cx::tv::Host::padTriggerIntent(1, 6), Intent::None);
    EXPECT_EQ(fake.cx::tv::Host::padIntent(1, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER), Intent::TabNext);
    EXPECT_EQ(fake.cx::tv::Host::padIntent(1, SDL_GAMEPAD_BUTTON_BACK), Intent::None);
    EXPECT_FALSE(fake.cx::tv::Host::menuRunsOn());
}

TEST_F(TvAppHost, LoadingStatesFollowsTheHardcoreRules)
{
    // With no game loaded, loading is allowed.
    EXPECT_TRUE(tvHost().canLoadState()) << "no game, and the next one would not start in hardcore";
    OpenQuietly(app(), cartridge("Game.j64"));
    EXPECT_TRUE(tvHost().gameLoaded());
    EXPECT_TRUE(tvHost().canLoadState());
    // Hardcore forbids loading; it is switched back off so the fixture's teardown sees it off.
    AchSetHardcoreState(app(), true);
    EXPECT_FALSE(tvHost().canLoadState());
    AchSetHardcoreState(app(), false);
}

TEST_F(TvAppHost, TheControlsSheetStaysUpUntilTheUserHidesIt)
{
    cx::ControlsOverlayState &sheet = app().input.overlayState;
    tvHost().showControlsOverlay();
    EXPECT_TRUE(sheet.shown);
    EXPECT_FALSE(sheet.autoShown);
    EXPECT_EQ(sheet.hideTime, 0.0);

    // An automatic showing with its timer becomes a lasting one.
    cx::overlayEvent(sheet, cx::OverlayEvent::Toggle);
    ASSERT_FALSE(sheet.shown);
    cx::overlayAutoShow(sheet, 100.0);
    ASSERT_TRUE(sheet.autoShown);
    // The host's call keeps the sheet shown, clears autoShown and zeroes hideTime.
    tvHost().showControlsOverlay();
    EXPECT_TRUE(sheet.shown) << "not toggled off";
    EXPECT_FALSE(sheet.autoShown);
    EXPECT_EQ(sheet.hideTime, 0.0);
}

TEST_F(TvAppHost, SimpleReadsOfTheApplication)
{
    EXPECT_FALSE(tvHost().gameLoaded());
    // The App's performance clock, read between two reads of its own.
    const double before = app().now();
    const double now = tvHost().now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, app().now());
    EXPECT_FALSE(tvHost().desktopWindowOpen());
    app().settingsWindowOpen = true;
    EXPECT_TRUE(tvHost().desktopWindowOpen());
    app().settingsWindowOpen = false;

    EXPECT_FALSE(tvHost().libraryScanning());
    app().library.scanning = true;
    EXPECT_TRUE(tvHost().libraryScanning());
    app().library.scanning = false;

    EXPECT_FALSE(tvHost().hasGames());
    cx::lib::Entry bios;
    bios.section = cx::lib::Bios;
    app().library.entries.push_back(bios);
    // An entry in the Bios section does not count as a game; one in the Cd section does.
    EXPECT_FALSE(tvHost().hasGames()) << "a BIOS file is no game";
    cx::lib::Entry disc;
    disc.section = cx::lib::Cd;
    app().library.entries.push_back(disc);
    EXPECT_TRUE(tvHost().hasGames());
    app().library.entries.clear();

    cx::tv::AchHeader header = tvHost().achHeader();
    EXPECT_FALSE(header.available) << "no achievements client before init";
    EXPECT_FALSE(header.signedIn);
    cx::CliArgs headless;
    headless.headless = true;
    // Initialising with headless arguments creates the client, which makes the header available
    // while it stays signed out.
    app().achievements.init(app(), headless);
    header = tvHost().achHeader();
    EXPECT_TRUE(header.available) << "the client exists";
    EXPECT_FALSE(header.signedIn);
}

TEST_F(TvAppHost, ResetAndCloseGoThroughTheApp)
{
    // Without a loaded game, reset returns false.
    EXPECT_FALSE(tvHost().reset()) << "nothing to reset";
    OpenQuietly(app(), cartridge("Game.j64"));
    EXPECT_TRUE(tvHost().reset());
    // Whatever closing the game writes to stderr is captured and dropped.
    testing::internal::CaptureStderr();
    tvHost().closeGame();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tvHost().gameLoaded());
}

}  // namespace
