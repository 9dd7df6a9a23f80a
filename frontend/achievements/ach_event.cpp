// rcheevos' events on their way to the screen: copied on the thread that
// raised them, queued, and turned on the UI thread into toasts, the run's
// unlock list, trackers, challenge and progress indicators and the clean
// restart request; the toast and notice lists themselves.
#include "achievements/achievements.h"

#include "host/text_util.h"
#include "shell/app.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace cx {

namespace {

// At most five toasts are kept; the oldest goes when a sixth arrives.
constexpr size_t kMaxToasts = 5;
// The run's unlock list holds only the 50 newest unlocks, newest first.
constexpr size_t kMaxSessionUnlocks = 50;
// A subset completed: raised by later rcheevos versions, never by this one.
constexpr uint32_t kSubsetCompleted = 19;

std::string eventText(const char *text)
{
    return text ? text : "";
}

// A text field of fixed size that rcheevos may fill to its last byte.
template <size_t N>
std::string eventArrayText(const char (&text)[N])
{
    // strnlen stops at N, so a full array with no terminator yields N characters rather than
    // reading past its end.
    return std::string(text, strnlen(text, N));
}

std::string eventBadgeUrl(const rc_client_achievement_t &achievement)
{
    // The badge name is read through a terminated copy.
    rc_client_achievement_t copy = achievement;
    // Terminating the copy's last byte keeps the URL builder from reading past the badge name, and
    // the event's own struct is left unchanged.
    copy.badge_name[sizeof copy.badge_name - 1] = '\0';
    char url[512] = {};
    // Any failure of the builder gives an empty badge URL.
    if (rc_client_achievement_get_image_url(&copy, RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED, url, sizeof url) != RC_OK)
        return "";
    return eventArrayText(url);
}

// An event that lacks the part its type is about (an unlock without its
// achievement, an attempt without its leaderboard...) says nothing usable.
bool eventCarriesItsPart(const rc_client_event_t &event)
{
    switch (event.type) {
    case RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED:
    case RC_CLIENT_EVENT_ACHIEVEMENT_CHALLENGE_INDICATOR_SHOW:
    case RC_CLIENT_EVENT_ACHIEVEMENT_CHALLENGE_INDICATOR_HIDE:
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW:
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_UPDATE:
        return event.achievement != nullptr;
    case RC_CLIENT_EVENT_LEADERBOARD_STARTED:
    case RC_CLIENT_EVENT_LEADERBOARD_FAILED:
    case RC_CLIENT_EVENT_LEADERBOARD_SUBMITTED:
        return event.leaderboard != nullptr;
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_SHOW:
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_HIDE:
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_UPDATE:
        return event.leaderboard_tracker != nullptr;
    case RC_CLIENT_EVENT_LEADERBOARD_SCOREBOARD:
        return event.leaderboard_scoreboard != nullptr;
    case RC_CLIENT_EVENT_SERVER_ERROR:
        return event.server_error != nullptr;
    default:
        // Types with no part to check, such as a reset or a game completion, always pass.
        return true;
    }
}

}  // namespace

AchEvent achEventFrom(const rc_client_event_t &event, bool hardcore)
{
    AchEvent e;
    e.type = event.type;
    e.hardcore = hardcore;
    // The parts are copied in this order, so when several are present the later blocks overwrite
    // id and title. For example, a leaderboard's id replaces an achievement's.
    if (const rc_client_achievement_t *a = event.achievement) {
        e.id = a->id;
        e.points = a->points;
        e.title = eventText(a->title);
        e.description = eventText(a->description);
        e.badgeUrl = eventBadgeUrl(*a);
        e.progress = eventArrayText(a->measured_progress);
    }
    if (const rc_client_leaderboard_t *l = event.leaderboard) {
        e.id = l->id;
        e.title = eventText(l->title);
    }
    if (const rc_client_leaderboard_tracker_t *t = event.leaderboard_tracker) {
        e.id = t->id;
        e.trackerText = eventArrayText(t->display);
    }
    if (const rc_client_leaderboard_scoreboard_t *s = event.leaderboard_scoreboard) {
        e.score = eventArrayText(s->submitted_score);
        e.rank = s->new_rank;
        e.entries = s->num_entries;
    }
    if (const rc_client_server_error_t *error = event.server_error) {
        e.errorApi = eventText(error->api);
        e.errorMessage = eventText(error->error_message);
    }
    return e;
}

bool achKeepStaleEvent(uint32_t type)
{
    // Every type from 15 up is kept, so kSubsetCompleted (19) and any later type pass.
    return type == 0 || type == 1 || type == 4 || type == 13 || type >= 15;
}

void RC_CCONV AchCallbacks::event(const rc_client_event_t *event, rc_client_t *client)
{
    Achievements *ach = Achievements::ofClient(client);
    // Events without their part are dropped before copying, so handleEvent only sees events whose
    // part fields were filled.
    if (ach && event && eventCarriesItsPart(*event))
        ach->queueEvent(achEventFrom(*event, rc_client_get_hardcore_enabled(client) != 0));
}

void Achievements::queueEvent(AchEvent event)
{
    // Stamped with the generation current at queueing; drainEvents compares it with the generation
    // at draining to spot events from earlier content.
    event.generation = (uint32_t)generation.load();
    std::lock_guard<std::mutex> lock(eventMutex);
    events.push_back(std::move(event));
}

void Achievements::drainEvents()
{
    std::vector<AchEvent> taken;
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        // Swapping empties the queue under the lock, so handling runs without holding it, and
        // events queued meanwhile wait for the next drain.
        taken.swap(events);
    }
    const uint32_t current = (uint32_t)generation.load();
    for (const AchEvent &event : taken) {
        // An event stamped with generation 3 and drained at generation 4 is handled only if its
        // type is kept when stale.
        if (event.generation == current || achKeepStaleEvent(event.type))
            handleEvent(event);
    }
}

void Achievements::handleEvent(const AchEvent &e)
{
    // Without an app, every time recorded here is 0.
    const double now = app ? app->now() : 0.0;
    switch (e.type) {
    case RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED: {
        unlockedIds.push_back(e.id);
        char line[320];
        // 1 point reads "(1 pt)" and 10 points read "(10 pts)". A line longer than 319 characters
        // is cut.
        snprintf(line, sizeof line, "%s  (%u pt%s)", e.description.c_str(), e.points, e.points == 1 ? "" : "s");
        // The badge URL is capped at 255 characters for both the toast and the unlock record.
        const std::string badge = e.badgeUrl.substr(0, 255);
        toast("Achievement unlocked: " + e.title, line, 0, 7.0, badge);
        // toast has just appended this entry, so back() is this entry even after the five-toast
        // cap dropped the oldest.
        toasts.back().unlock = true;
        SessionUnlock unlock;
        unlock.title = e.title;
        unlock.description = e.description;
        unlock.badgeUrl = badge;
        unlock.points = e.points;
        unlock.hardcore = e.hardcore;
        unlock.unlockedAt = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // Inserting at the front keeps the list newest first, and the oldest entry falls off past
        // 50.
        sessionUnlocks.insert(sessionUnlocks.begin(), std::move(unlock));
        if (sessionUnlocks.size() > kMaxSessionUnlocks)
            sessionUnlocks.pop_back();
        fprintf(stderr, "[ra] unlocked id=%u \"%s\" %u points%s\n", e.id, cx::text::forLog(e.title).c_str(), e.points,
                e.hardcore ? " (hardcore)" : "");
        // An unlocked achievement's challenge indicator is removed even without a hide event.
        challenges.erase(e.id);
        refreshSummary();
        break;
    }
    case RC_CLIENT_EVENT_LEADERBOARD_STARTED:
        toast("Leaderboard attempt started", e.title, 1, 4.0);
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_FAILED:
        toast("Leaderboard attempt failed", e.title, 2, 4.0);
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_SUBMITTED:
        toast("Leaderboard submitted", e.title, 1, 5.0);
        break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_CHALLENGE_INDICATOR_SHOW:
        challenges[e.id] = e.title;
        break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_CHALLENGE_INDICATOR_HIDE:
        challenges.erase(e.id);
        break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW:
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_UPDATE:
        // Show and update both replace the single progress line and restamp its time.
        progressText = e.title + ": " + e.progress;
        progressTime = now;
        break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_HIDE:
        progressText.clear();
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_SHOW:
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_UPDATE:
        trackers[e.id] = e.trackerText;
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_HIDE:
        trackers.erase(e.id);
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_SCOREBOARD: {
        char text[160];
        // Score "1:23.45" at rank 2 of 120 reads "Score 1:23.45  -  rank 2 of 120".
        snprintf(text, sizeof text, "Score %s  -  rank %u of %u", e.score.c_str(), e.rank, e.entries);
        toast("Leaderboard result", text, 1, 7.0);
        break;
    }
    case RC_CLIENT_EVENT_RESET:
        // Only a flag is set here; the restart itself is left to whoever reads resetRequested.
        resetRequested = true;
        refreshSummary();
        break;
    case RC_CLIENT_EVENT_GAME_COMPLETED:
        toast(gameTitle.empty() ? "Game complete" : gameTitle,
              e.hardcore ? "Mastered: every achievement earned in hardcore!" : "Completed: every achievement earned!", 0,
              8.0);
        break;
    case RC_CLIENT_EVENT_SERVER_ERROR:
        // Shown as "api: message" in the warning style, kind 2.
        toast("RetroAchievements server error", e.errorApi + ": " + e.errorMessage, 2, 8.0);
        break;
    case RC_CLIENT_EVENT_DISCONNECTED:
        toast("RetroAchievements", "Cannot reach the server. Unlocks are kept and sent when it is back.", 2, 8.0);
        break;
    case RC_CLIENT_EVENT_RECONNECTED:
        toast("RetroAchievements", "Reconnected: pending unlocks were sent.", 1, 5.0);
        break;
    case kSubsetCompleted:
        // achEventFrom never fills subsetTitle, so this toast uses the fallback title.
        toast(e.subsetTitle.empty() ? "Set complete" : e.subsetTitle, "Every achievement in this set earned!", 0, 7.0);
        break;
    default:
        break;
    }
}

void Achievements::toast(const std::string &title, const std::string &text, int kind, double seconds,
                         const std::string &image)
{
    AchToast t;
    t.title = title;
    t.text = text;
    t.shownAt = app ? app->now() : 0.0;
    t.seconds = seconds;
    t.kind = kind;
    t.image = image;
    toasts.push_back(std::move(t));
    // Erasing from the front drops the oldest entry, keeping the five newest.
    if (toasts.size() > kMaxToasts)
        toasts.erase(toasts.begin());
    // Without a window the toast is also logged to stderr, with both texts passed through forLog.
    if (app && !app->window)
        fprintf(stderr, "[ra] %s: %s\n", cx::text::forLog(title).c_str(), cx::text::forLog(text).c_str());
}

void Achievements::notice(const std::string &title, const std::string &text, int kind, double seconds)
{
    // A notice is recorded in the notice list and also shown as a toast.
    notices.push_back(title + ": " + text);
    toast(title, text, kind, seconds);
}

}  // namespace cx
