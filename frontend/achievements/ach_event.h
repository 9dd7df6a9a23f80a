// What the achievements client keeps of rcheevos' events for the UI thread:
// one event copied off the thread that raised it (AchEvent), an on-screen
// notice (AchToast) and one unlock of this run (SessionUnlock).
#pragma once

#include <rc_client.h>

#include <cstdint>
#include <string>

namespace cx {

struct AchEvent {
    uint32_t type = 0;        // rcheevos' event type
    uint32_t generation = 0;  // the client's content generation when queued
    uint32_t id = 0;          // achievement, leaderboard or tracker
    uint32_t points = 0;
    bool hardcore = false;    // rcheevos' mode when the event was raised
    std::string title;
    std::string description;
    std::string badgeUrl;
    std::string progress;
    std::string trackerText;
    std::string errorApi;
    std::string errorMessage;
    std::string score;
    uint32_t rank = 0;
    uint32_t entries = 0;
    std::string subsetTitle;
};

struct AchToast {
    std::string title;
    std::string text;
    double shownAt = 0.0;  // App::now when raised
    double seconds = 0.0;  // how long it stays
    int kind = 0;          // 0 success, 1 information, 2 warning or failure
    std::string image;     // picture URL, or empty
    bool unlock = false;   // an achievement's unlock
    bool shownFully = false; // drawn at full strength once (and logged)
};

struct SessionUnlock {
    std::string title;
    std::string description;
    std::string badgeUrl;
    uint32_t points = 0;
    bool hardcore = false;
    int64_t unlockedAt = 0;  // seconds since 1970
};

// A copy of one rcheevos event that owns all its texts; hardcore is the
// client's mode when it was raised. Absent parts leave their fields empty.
AchEvent achEventFrom(const rc_client_event_t &event, bool hardcore);
// Whether an event of this type is still handled once the content it was
// raised for has gone: unlocks, submissions, scoreboards, completions,
// server errors and connection changes are; attempts, indicators, trackers
// and reset requests are not.
bool achKeepStaleEvent(uint32_t type);

}  // namespace cx
