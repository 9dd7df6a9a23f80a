// rcheevos' events on their way to the screen: the copy made on the raising
// thread (absent parts, null and unterminated texts), the queue and its stale
// events, every event type's resulting state, unlocks with their toast, list
// and log line, and the bounded toast list with the notices.
#include "tests/frontend/achievements/ach_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Fixture whose tests each start from an App with its achievements client initialised as for a
// windowed run. The client pointer must exist because Raise passes it to the event callback, and
// the callback ignores clients that are not this one.
class AchEvents : public AchievementsTest
{
protected:
    void SetUp() override
    {
        AchievementsTest::SetUp();
        // The log lines that init returns are dropped; only the resulting client matters here.
        Init(Interactive());
        // Every test raises events through this client or reads state built around it, so none of
        // them can go on without one.
        ASSERT_NE(ach().client, nullptr);
    }

    // The event through the client's callback, as rcheevos raises it.
    void Raise(const rc_client_event_t &event) { cx::AchCallbacks::event(&event, ach().client); }

    // Handles the event with standard error kept; returns what was printed.
    std::string Handle(const cx::AchEvent &event)
    {
        // Standard error is captured around the call so that a toast's "[ra] title: text" line can
        // be compared. Each CaptureStderr has to be ended by GetCapturedStderr, even when nothing
        // was printed.
        testing::internal::CaptureStderr();
        ach().handleEvent(event);
        return testing::internal::GetCapturedStderr();
    }
    // Handles every event that Raise queued, with its output captured the same way as in Handle.
    std::string Drain()
    {
        testing::internal::CaptureStderr();
        ach().drainEvents();
        return testing::internal::GetCapturedStderr();
    }
};

// An event with only its type set. Every other field keeps AchEvent's default, which the cases
// treat as absent: for example, type 19 without a subsetTitle gets the title "Set complete".
cx::AchEvent EvtOf(uint32_t type)
{
    cx::AchEvent e;
    e.type = type;
    return e;
}

// Table-driven test. Each case clears the state the handler touches, handles one event, and then
// checks the single toast it raised (or that there is none), along with the tracker, challenge,
// progress and reset state.
TEST_F(AchEvents, EachEventTypeLeavesItsState)
{
    struct Case {
        const char *name;
        cx::AchEvent event;
        // The toast raised, or none when title is null.
        const char *title;
        std::string text;
        int kind;
        double seconds;
        std::map<uint32_t, std::string> trackers, challenges;
        std::string progress;
        bool reset;
    };
    // Builds an event of the given type and lets the lambda fill in its fields. The lambdas use
    // the comma operator to set several fields in one statement.
    auto with = [](uint32_t type, std::function<void(cx::AchEvent &)> fill) {
        cx::AchEvent e = EvtOf(type);
        fill(e);
        return e;
    };
    // Id 7 is the key the challenge map uses; the "challenge shown" case expects {7, "Speed run"}.
    auto titled = [&](uint32_t type) { return with(type, [](cx::AchEvent &e) { e.id = 7, e.title = "Speed run"; }); };
    const std::map<uint32_t, std::string> none;
    // Type 0 and the unknown types 20 and 255 must raise no toast, print nothing and change no
    // state, even though they carry an id and a title.
    const Case cases[] = {
        {"none", EvtOf(0), nullptr, "", 0, 0, none, none, "", false},
        {"attempt started", titled(2), "Leaderboard attempt started", "Speed run", 1, 4.0, none, none, "", false},
        {"attempt failed", titled(3), "Leaderboard attempt failed", "Speed run", 2, 4.0, none, none, "", false},
        {"submitted", titled(4), "Leaderboard submitted", "Speed run", 1, 5.0, none, none, "", false},
        {"challenge shown", titled(5), nullptr, "", 0, 0, none, {{7, "Speed run"}}, "", false},
        {"progress shown",
         with(7, [](cx::AchEvent &e) { e.title = "Collector", e.progress = "3/10"; }), nullptr, "", 0, 0, none, none,
         "Collector: 3/10", false},
        {"progress updated",
         with(9, [](cx::AchEvent &e) { e.title = "Collector", e.progress = "4/10"; }), nullptr, "", 0, 0, none, none,
         "Collector: 4/10", false},
        {"tracker shown", with(10, [](cx::AchEvent &e) { e.id = 3, e.trackerText = "01:23"; }), nullptr, "", 0, 0,
         {{3, "01:23"}}, none, "", false},
        {"tracker updated", with(12, [](cx::AchEvent &e) { e.id = 3, e.trackerText = "01:24"; }), nullptr, "", 0, 0,
         {{3, "01:24"}}, none, "", false},
        {"scoreboard",
         with(13, [](cx::AchEvent &e) { e.score = "12,345", e.rank = 4, e.entries = 97; }), "Leaderboard result",
         "Score 12,345  -  rank 4 of 97", 1, 7.0, none, none, "", false},
        {"reset", EvtOf(14), nullptr, "", 0, 0, none, none, "", true},
        {"completed in softcore", EvtOf(15), "Game complete", "Completed: every achievement earned!", 0, 8.0, none,
         none, "", false},
        {"completed in hardcore", with(15, [](cx::AchEvent &e) { e.hardcore = true; }), "Game complete",
         "Mastered: every achievement earned in hardcore!", 0, 8.0, none, none, "", false},
        {"server error",
         with(16, [](cx::AchEvent &e) { e.errorApi = "awardachievement", e.errorMessage = "Invalid token"; }),
         "RetroAchievements server error", "awardachievement: Invalid token", 2, 8.0, none, none, "", false},
        {"disconnected", EvtOf(17), "RetroAchievements",
         "Cannot reach the server. Unlocks are kept and sent when it is back.", 2, 8.0, none, none, "", false},
        {"reconnected", EvtOf(18), "RetroAchievements", "Reconnected: pending unlocks were sent.", 1, 5.0, none, none,
         "", false},
        {"subset completed", with(19, [](cx::AchEvent &e) { e.subsetTitle = "Bonus"; }), "Bonus",
         "Every achievement in this set earned!", 0, 7.0, none, none, "", false},
        {"subset without a title", EvtOf(19), "Set complete", "Every achievement in this set earned!", 0, 7.0, none,
         none, "", false},
        {"unknown 20", titled(20), nullptr, "", 0, 0, none, none, "", false},
        {"unknown 255", titled(255), nullptr, "", 0, 0, none, none, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every piece of state a case checks is reset first, so each expectation describes only
        // that case's event and nothing left over from the one before.
        ach().toasts.clear();
        ach().trackers.clear();
        ach().challenges.clear();
        ach().progressText.clear();
        ach().resetRequested = false;
        const std::string err = Handle(c.event);
        // A toast comes with a log line built from its title and text. For the "server error"
        // case, the expected line is "[ra] RetroAchievements server error: awardachievement:
        // Invalid token\n".
        if (c.title) {
            ASSERT_EQ(ach().toasts.size(), 1u);
            const cx::AchToast &t = ach().toasts.back();
            EXPECT_EQ(t.title, c.title);
            EXPECT_EQ(t.text, c.text);
            EXPECT_EQ(t.kind, c.kind);
            EXPECT_EQ(t.seconds, c.seconds);
            // No case sets a badge URL, so no toast carries an image.
            EXPECT_EQ(t.image, "");
            EXPECT_EQ(err, "[ra] " + std::string(c.title) + ": " + c.text + "\n") << "a run without a window";
        } else {
            EXPECT_TRUE(ach().toasts.empty());
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(ach().trackers, c.trackers);
        EXPECT_EQ(ach().challenges, c.challenges);
        EXPECT_EQ(ach().progressText, c.progress);
        EXPECT_EQ(ach().resetRequested, c.reset);
        // The table has no unlock (type 1), so both unlock records must stay empty for every case.
        EXPECT_TRUE(ach().sessionUnlocks.empty());
        EXPECT_TRUE(ach().unlockedIds.empty());
    }
}

TEST_F(AchEvents, IndicatorsAndTrackersAreReplacedAndHidden)
{
    // Showing progress (type 7) sets the text and stamps progressTime; type 8 then empties the
    // text.
    cx::AchEvent progress = EvtOf(7);
    progress.title = "Collector";
    progress.progress = "3/10";
    Handle(progress);
    const double first = ach().progressTime;
    EXPECT_GT(first, 0.0) << "stamped with the application's clock";
    Handle(EvtOf(8));
    EXPECT_EQ(ach().progressText, "");
    progress.title = "Hoarder";
    progress.progress = "9/10";
    Handle(progress);
    EXPECT_EQ(ach().progressText, "Hoarder: 9/10");
    // The check is GE rather than GT because the clock may not move between two calls this close
    // together.
    EXPECT_GE(ach().progressTime, first);

    // Trackers are keyed by id. Two ids show the same text, and hiding id 3 (type 11) removes only
    // that entry, leaving {4, "01:23"}.
    cx::AchEvent tracker = EvtOf(10);
    tracker.id = 3;
    tracker.trackerText = "01:23";
    Handle(tracker);
    tracker.id = 4;
    Handle(tracker);
    cx::AchEvent hide = EvtOf(11);
    hide.id = 3;
    Handle(hide);
    EXPECT_EQ(ach().trackers, (std::map<uint32_t, std::string>{{4, "01:23"}}));

    // Challenges are keyed by id as well: type 6 with the same id 8 removes the one that type 5
    // added.
    cx::AchEvent challenge = EvtOf(5);
    challenge.id = 8;
    challenge.title = "No damage";
    Handle(challenge);
    cx::AchEvent over = EvtOf(6);
    over.id = 8;
    Handle(over);
    EXPECT_TRUE(ach().challenges.empty());

    // Once a game title is known, the completion toast (type 15) takes it in place of "Game
    // complete".
    ach().gameTitle = "Mock Game";
    Handle(EvtOf(15));
    EXPECT_EQ(ach().toasts.back().title, "Mock Game") << "the game's title when there is one";
}

TEST_F(AchEvents, AnUnlockIsToastedListedAndLogged)
{
    struct Case {
        uint32_t points;
        bool hardcore;
        const char *line;
        const char *log;
    };
    // The suffix is "pt" for exactly 1 point and "pts" otherwise, 0 included. Hardcore adds "
    // (hardcore)" to the log line only, not to the toast text.
    const Case cases[] = {
        {1, false, "Beat the boss  (1 pt)", "[ra] unlocked id=42 \"Boss\" 1 points\n"},
        {2, true, "Beat the boss  (2 pts)", "[ra] unlocked id=42 \"Boss\" 2 points (hardcore)\n"},
        {0, false, "Beat the boss  (0 pts)", "[ra] unlocked id=42 \"Boss\" 0 points\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ach().toasts.clear();
        ach().sessionUnlocks.clear();
        // Two challenges are active. Unlocking id 42 ends its challenge, while 43 must stay.
        ach().challenges = {{42, "Boss"}, {43, "Other"}};
        cx::AchEvent e = EvtOf(1);
        e.id = 42;
        e.title = "Boss";
        e.description = "Beat the boss";
        e.points = c.points;
        e.hardcore = c.hardcore;
        e.badgeUrl = "https://media.example/Badge/00042.png";
        const std::string err = Handle(e);
        ASSERT_EQ(ach().toasts.size(), 1u);
        EXPECT_EQ(ach().toasts[0].title, "Achievement unlocked: Boss");
        EXPECT_EQ(ach().toasts[0].text, c.line);
        EXPECT_EQ(ach().toasts[0].kind, 0);
        // An unlock toast shows for 7 seconds with kind 0, whether or not the unlock was hardcore.
        EXPECT_EQ(ach().toasts[0].seconds, 7.0);
        EXPECT_EQ(ach().toasts[0].image, e.badgeUrl);
        ASSERT_EQ(ach().sessionUnlocks.size(), 1u);
        const cx::SessionUnlock &u = ach().sessionUnlocks[0];
        EXPECT_EQ(u.title, "Boss");
        EXPECT_EQ(u.description, "Beat the boss");
        EXPECT_EQ(u.points, c.points);
        EXPECT_EQ(u.hardcore, c.hardcore);
        EXPECT_GT(u.unlockedAt, 1600000000) << "seconds since 1970";
        // The loop never clears unlockedIds, so after the third case it holds 42 three times; only
        // the newest entry is checked.
        EXPECT_EQ(ach().unlockedIds.back(), 42u);
        // The output also holds the toast's own line, so only the presence of the unlock line is
        // checked.
        EXPECT_NE(err.find(c.log), std::string::npos) << err;
        EXPECT_EQ(ach().challenges, (std::map<uint32_t, std::string>{{43, "Other"}})) << "that challenge is over";
    }
}

TEST_F(AchEvents, AServersTitleReachesTheLogWithItsControlsEscaped)
{
    cx::AchEvent e = EvtOf(1);
    e.id = 9;
    // A terminal title change, and CSI in its one-character form.
    e.title = "Boss \x1B]0;owned\x07 \xC2\x9B" "2J";
    e.points = 5;
    const std::string err = Handle(e);
    // Each control byte is written as \x with two hex digits, and so are the two bytes 0xC2 0x9B.
    // The printable "2J" that follows stays as it is.
    EXPECT_NE(err.find("[ra] unlocked id=9 \"Boss \\x1B]0;owned\\x07 \\xC2\\x9B2J\" 5 points\n"), std::string::npos)
        << testing::PrintToString(err);
    // Not one raw ESC, BEL or 0xC2 byte may appear anywhere in the captured output, not only in
    // the unlock line.
    EXPECT_EQ(err.find_first_of("\x1B\x07\xC2"), std::string::npos) << "nothing reaches the terminal unescaped";
}

TEST_F(AchEvents, OverlongTextsAreCutToTheirBuffers)
{
    cx::AchEvent e = EvtOf(1);
    e.title = "Long";
    // The 400-byte description fills the 320-byte line buffer on its own: 319 'd's plus the
    // terminator. The "  (5 pts)" suffix therefore never fits.
    e.description = std::string(400, 'd');
    // The 300-byte badge URL is cut to 255 bytes, both in the toast's image and in the session
    // unlock.
    e.badgeUrl = std::string(300, 'b');
    e.points = 5;
    Handle(e);
    EXPECT_EQ(ach().toasts.back().text, std::string(319, 'd')) << "the 320-byte line";
    EXPECT_EQ(ach().toasts.back().image, std::string(255, 'b'));
    EXPECT_EQ(ach().sessionUnlocks[0].badgeUrl, std::string(255, 'b'));

    // A 200-digit score leaves 159 bytes of "Score 999...", with no room left for the rank part.
    cx::AchEvent score = EvtOf(13);
    score.score = std::string(200, '9');
    Handle(score);
    EXPECT_EQ(ach().toasts.back().text.size(), 159u) << "the 160-byte line";
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(ach().toasts.back().text.rfind("Score 999", 0), 0u);
}

TEST_F(AchEvents, TheUnlockListKeepsTheNewestFiftyAndTheIdsKeepAll)
{
    // All 51 unlocks log lines, so the whole loop runs with standard error captured.
    testing::internal::CaptureStderr();
    for (uint32_t id = 1; id <= 51; ++id) {
        cx::AchEvent e = EvtOf(1);
        e.id = id;
        e.title = "A" + std::to_string(id);
        ach().handleEvent(e);
    }
    testing::internal::GetCapturedStderr();
    // The list is capped at 50 with the newest first. After 51 unlocks, A1 has been dropped and A2
    // is the oldest left.
    ASSERT_EQ(ach().sessionUnlocks.size(), 50u);
    EXPECT_EQ(ach().sessionUnlocks.front().title, "A51") << "newest first";
    EXPECT_EQ(ach().sessionUnlocks.back().title, "A2") << "the oldest dropped";
    // unlockedIds has no cap and keeps the order in which unlocks were raised, oldest first.
    ASSERT_EQ(ach().unlockedIds.size(), 51u);
    EXPECT_EQ(ach().unlockedIds.front(), 1u);
    EXPECT_EQ(ach().unlockedIds.back(), 51u);
    // Each unlock raises a toast, but the toast list keeps only five.
    EXPECT_EQ(ach().toasts.size(), 5u);
}

TEST_F(AchEvents, ToastsKeepTheNewestFiveAndNoticesAreRecorded)
{
    testing::internal::CaptureStderr();
    // Six toasts against a cap of five drop T1; the notice then pushes out T2. That leaves T3 to
    // T6 at indexes 0 to 3, with the picture on T6, followed by the notice.
    for (int i = 1; i <= 6; ++i)
        ach().toast("T" + std::to_string(i), "text", 1, 3.0, i == 6 ? "pic.png" : "");
    ach().notice("Cheats are off", "no cheat reaches the game", 1, 6.0);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ach().toasts.size(), 5u);
    EXPECT_EQ(ach().toasts[0].title, "T3");
    EXPECT_EQ(ach().toasts[3].image, "pic.png");
    EXPECT_EQ(ach().toasts[4].title, "Cheats are off");
    EXPECT_EQ(ach().toasts[4].image, "");
    EXPECT_EQ(ach().toasts[4].seconds, 6.0);
    EXPECT_GT(ach().toasts[4].shownAt, 0.0);
    EXPECT_EQ(ach().notices, std::vector<std::string>{"Cheats are off: no cheat reaches the game"});
    // T1's log line was printed even though its toast was later dropped.
    EXPECT_NE(err.find("[ra] T1: text\n"), std::string::npos);
    EXPECT_NE(err.find("[ra] Cheats are off: no cheat reaches the game\n"), std::string::npos);

    // An Achievements with no App still stores its toasts, but prints nothing and stamps shownAt
    // as 0.
    cx::Achievements alone;  // no application: nothing printed, no clock
    testing::internal::CaptureStderr();
    alone.toast("Quiet", "text", 1, 3.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(alone.toasts.at(0).shownAt, 0.0);
}

TEST_F(AchEvents, EventsAreCopiedWithoutReadingPastTheirParts)
{
    // achEventFrom copies rcheevos' structures on the raising thread. A null text becomes "", and
    // fixed arrays without a terminator are read only within their own size.
    rc_client_achievement_t achievement{};
    achievement.title = nullptr;
    achievement.description = "Find the key";
    achievement.id = 12;
    achievement.points = 10;
    memset(achievement.badge_name, '7', sizeof achievement.badge_name);  // no terminator
    memset(achievement.measured_progress, 'p', sizeof achievement.measured_progress);
    rc_client_event_t event{};
    event.type = RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW;
    event.achievement = &achievement;
    // The second argument becomes the event's hardcore flag.
    cx::AchEvent e = cx::achEventFrom(event, true);
    EXPECT_EQ(e.type, 7u);
    EXPECT_TRUE(e.hardcore);
    EXPECT_EQ(e.id, 12u);
    EXPECT_EQ(e.points, 10u);
    EXPECT_EQ(e.title, "");
    EXPECT_EQ(e.description, "Find the key");
    // measured_progress is copied in full, all sizeof bytes of it. The badge name, by contrast,
    // contributes one byte fewer to the URL, as the check for eight '7's below shows.
    EXPECT_EQ(e.progress, std::string(sizeof achievement.measured_progress, 'p'));
    EXPECT_NE(e.badgeUrl.find("7777777.png"), std::string::npos) << e.badgeUrl;
    EXPECT_EQ(e.badgeUrl.find("77777777"), std::string::npos) << "seven characters and the terminator";

    rc_client_leaderboard_t board{};
    board.title = "Fastest lap";
    board.id = 30;
    rc_client_leaderboard_tracker_t tracker{};
    tracker.id = 31;
    memset(tracker.display, 't', sizeof tracker.display);
    rc_client_leaderboard_scoreboard_t scoreboard{};
    memset(scoreboard.submitted_score, '5', sizeof scoreboard.submitted_score);
    scoreboard.new_rank = 2;
    scoreboard.num_entries = 40;
    rc_client_server_error_t error{};
    error.api = nullptr;
    error.error_message = "Denied";
    // With every part present, the copy keeps the tracker's id (written last), the leaderboard's
    // title over the achievement's, and "" for the null error API.
    rc_client_event_t all{};
    all.type = RC_CLIENT_EVENT_LEADERBOARD_SCOREBOARD;
    all.achievement = &achievement;
    all.leaderboard = &board;
    all.leaderboard_tracker = &tracker;
    all.leaderboard_scoreboard = &scoreboard;
    all.server_error = &error;
    e = cx::achEventFrom(all, false);
    EXPECT_EQ(e.id, 31u) << "the tracker's id is copied last";
    EXPECT_EQ(e.title, "Fastest lap") << "the leaderboard's title over the achievement's";
    EXPECT_EQ(e.trackerText, std::string(sizeof tracker.display, 't'));
    EXPECT_EQ(e.score, std::string(sizeof scoreboard.submitted_score, '5'));
    EXPECT_EQ(e.rank, 2u);
    EXPECT_EQ(e.entries, 40u);
    EXPECT_EQ(e.errorApi, "");
    EXPECT_EQ(e.errorMessage, "Denied");
    EXPECT_EQ(e.subsetTitle, "");

    // An event with no parts gives all-default fields, including an empty badge URL.
    e = cx::achEventFrom(rc_client_event_t{}, false);
    EXPECT_EQ(e.type, 0u);
    EXPECT_EQ(e.id, 0u);
    EXPECT_EQ(e.title, "");
    EXPECT_EQ(e.badgeUrl, "");
}

TEST_F(AchEvents, EventsWithoutThePartTheyAreAboutAreIgnored)
{
    // These types all need a part (an achievement, leaderboard, tracker, scoreboard or error).
    // With every pointer null, the callback drops them before they reach the queue.
    for (const uint32_t type : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 13u, 16u}) {
        rc_client_event_t event{};
        event.type = type;
        Raise(event);
    }
    rc_client_event_t kept{};
    kept.type = RC_CLIENT_EVENT_DISCONNECTED;
    Raise(kept);
    rc_client_event_t reset{};
    reset.type = RC_CLIENT_EVENT_RESET;
    Raise(reset);
    {
        // The queue is shared with the thread that raises events, so it is read under eventMutex.
        std::lock_guard<std::mutex> lock(ach().eventMutex);
        ASSERT_EQ(ach().events.size(), 2u) << "only the events that need no part";
    }
    // Draining the two kept events gives the disconnect toast and sets the reset request.
    Drain();
    EXPECT_TRUE(ach().unlockedIds.empty());
    EXPECT_EQ(ach().toasts.size(), 1u);
    EXPECT_TRUE(ach().resetRequested);

    // A client that is not ours queues nothing.
    rc_client_t *stranger = rc_client_create(cx::AchCallbacks::readMemory, cx::AchCallbacks::serverCall);
    // Events whose client is not ach().client are ignored, as is a null event pointer on the next
    // line.
    cx::AchCallbacks::event(&kept, stranger);
    rc_client_destroy(stranger);
    cx::AchCallbacks::event(nullptr, ach().client);
    std::lock_guard<std::mutex> lock(ach().eventMutex);
    EXPECT_TRUE(ach().events.empty());
}

TEST_F(AchEvents, QueuedEventsOfContentThatIsGoneKeepOnlyWhatStillMatters)
{
    // Which types survive a content change. Unlock (1), submission (4), scoreboard (13),
    // completion (15), 18, 19, type 0 and the unknown 20 are kept. Attempt start and failure (2,
    // 3), challenge shown (5), tracker update (12) and reset (14) are dropped.
    EXPECT_EQ(std::vector<bool>({cx::achKeepStaleEvent(0), cx::achKeepStaleEvent(1), cx::achKeepStaleEvent(2),
                                 cx::achKeepStaleEvent(3), cx::achKeepStaleEvent(4), cx::achKeepStaleEvent(5),
                                 cx::achKeepStaleEvent(12), cx::achKeepStaleEvent(13), cx::achKeepStaleEvent(14),
                                 cx::achKeepStaleEvent(15), cx::achKeepStaleEvent(18), cx::achKeepStaleEvent(19),
                                 cx::achKeepStaleEvent(20)}),
              std::vector<bool>({true, true, false, false, true, false, false, true, false, true, true, true, true}));

    rc_client_achievement_t achievement{};
    achievement.title = "Old unlock";
    achievement.description = "From the previous game";
    achievement.id = 5;
    achievement.points = 3;
    rc_client_leaderboard_tracker_t tracker{};
    tracker.id = 9;
    snprintf(tracker.display, sizeof tracker.display, "%s", "00:10");
    // Positional initialisation: only the achievement pointer is set; the remaining parts are
    // null.
    rc_client_event_t unlock{RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED, &achievement, nullptr, nullptr, nullptr, nullptr};
    rc_client_event_t challenge{RC_CLIENT_EVENT_ACHIEVEMENT_CHALLENGE_INDICATOR_SHOW, &achievement, nullptr, nullptr,
                                nullptr, nullptr};
    rc_client_event_t show{RC_CLIENT_EVENT_LEADERBOARD_TRACKER_SHOW, nullptr, nullptr, &tracker, nullptr, nullptr};
    rc_client_event_t reset{RC_CLIENT_EVENT_RESET, nullptr, nullptr, nullptr, nullptr, nullptr};

    // Raised for the previous content, drained after it changed.
    for (const rc_client_event_t *event : {&challenge, &show, &unlock, &reset})
        Raise(*event);
    {
        std::lock_guard<std::mutex> lock(ach().eventMutex);
        ASSERT_EQ(ach().events.size(), 4u);
        EXPECT_EQ(ach().events[0].generation, 0u);
    }
    // Moving the generation on makes all four queued events stale. Of these, draining handles only
    // the unlock.
    ach().generation++;
    const std::string err = Drain();
    EXPECT_EQ(ach().unlockedIds, std::vector<uint32_t>{5});
    ASSERT_EQ(ach().sessionUnlocks.size(), 1u);
    EXPECT_EQ(ach().toasts.back().title, "Achievement unlocked: Old unlock");
    EXPECT_NE(err.find("[ra] unlocked id=5 \"Old unlock\" 3 points\n"), std::string::npos) << err;
    EXPECT_TRUE(ach().trackers.empty()) << "the tracker of the previous game is dropped";
    EXPECT_TRUE(ach().challenges.empty());
    EXPECT_FALSE(ach().resetRequested) << "no restart for content that closed";
    {
        std::lock_guard<std::mutex> lock(ach().eventMutex);
        EXPECT_TRUE(ach().events.empty());
    }

    // Events of the current content are all handled, in order.
    Raise(challenge);
    Raise(show);
    Raise(reset);
    Drain();
    EXPECT_EQ(ach().challenges, (std::map<uint32_t, std::string>{{5, "Old unlock"}}));
    EXPECT_EQ(ach().trackers, (std::map<uint32_t, std::string>{{9, "00:10"}}));
    EXPECT_TRUE(ach().resetRequested);
}

}  // namespace
