// Flat copies of the loaded game's achievements, its icon and the user's
// picture, taken under the client lock for the interface.
#include "achievements/achievements.h"

#include <cstring>

namespace cx {

namespace {

// rcheevos refuses a URL that does not fit: then there is none.
constexpr size_t kUrlBytes = 256;

// Asks rcheevos for the badge URL of one state into a zero-filled buffer. Any result other than
// RC_OK gives "", and picture() then only reserves the square.
std::string achievementImage(const rc_client_achievement_t &a, int state)
{
    char url[kUrlBytes] = {};
    return rc_client_achievement_get_image_url(&a, state, url, sizeof url) == RC_OK ? std::string(url)
                                                                                     : std::string();
}

// Copies everything the window needs into an AchRow, so no row points into the rcheevos list that
// achievementRows destroys right after. A null title or description becomes "".
ra::AchRow makeRow(const rc_client_achievement_t &a, int32_t bucket, uint64_t order)
{
    ra::AchRow row;
    row.id = a.id;
    row.title = a.title ? a.title : "";
    row.description = a.description ? a.description : "";
    row.points = a.points;
    // unlocked is a bit set: bit 0 is softcore and bit 1 is hardcore. A value of 3 sets both
    // flags, and a value of 2 sets only unlockedHardcore.
    row.unlockedSoftcore = (a.unlocked & 1) != 0;
    row.unlockedHardcore = ((a.unlocked >> 1) & 1) != 0;
    row.unlockTime = (int64_t)a.unlock_time;
    row.bucket = bucket;
    // Marked unsupported either by its bucket or by a disabled state, so the flag holds whichever
    // bucket rcheevos placed it in.
    row.unsupported =
        bucket == RC_CLIENT_ACHIEVEMENT_BUCKET_UNSUPPORTED || a.state == RC_CLIENT_ACHIEVEMENT_STATE_DISABLED;
    row.unofficial =
        bucket == RC_CLIENT_ACHIEVEMENT_BUCKET_UNOFFICIAL || a.category == RC_CLIENT_ACHIEVEMENT_CATEGORY_UNOFFICIAL;
    row.rarity = a.rarity;
    row.type = a.type;
    // measured_progress is a fixed char array, and strnlen stops at the array's end even when the
    // text fills it without a terminator.
    row.progress.assign(a.measured_progress, strnlen(a.measured_progress, sizeof a.measured_progress));
    // The unlocked and locked badges are both stored; the window picks one by the row's unlock
    // flags.
    row.badgeUrl = achievementImage(a, RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED);
    row.badgeLockedUrl = achievementImage(a, RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE);
    row.order = order;
    return row;
}

}  // namespace

// Returns false with rows empty when there is no client or no loaded game with a non-zero id.
// Returns true with rows empty when rcheevos gives no list. Otherwise rows follow the list's
// lock-state buckets in order.
bool Achievements::achievementRows(std::vector<ra::AchRow> &rows) const
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    // Cleared before any return, so a false result always leaves rows empty.
    rows.clear();
    if (!client)
        return false;
    const rc_client_game_t *game = rc_client_get_game_info(client);
    if (!rc_client_is_game_loaded(client) || !game || game->id == 0)
        return false;
    // Core and unofficial achievements together, grouped by lock state; makeRow records each
    // bucket type in the row.
    rc_client_achievement_list_t *list = rc_client_create_achievement_list(
        client, RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE_AND_UNOFFICIAL, RC_CLIENT_ACHIEVEMENT_LIST_GROUPING_LOCK_STATE);
    if (!list)
        return true;
    for (uint32_t b = 0; b < list->num_buckets; ++b) {
        const rc_client_achievement_bucket_t &bucket = list->buckets[b];
        for (uint32_t i = 0; i < bucket.num_achievements; ++i)
            rows.push_back(makeRow(*bucket.achievements[i], bucket.bucket_type, rows.size()));
    }
    // Safe to destroy here because every row holds copies, not pointers into the list.
    rc_client_destroy_achievement_list(list);
    return true;
}

// "" without a client, without game info, for game id 0, or when rcheevos cannot build the URL.
std::string Achievements::gameIconUrl() const
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    const rc_client_game_t *game = client ? rc_client_get_game_info(client) : nullptr;
    if (!game || game->id == 0)
        return "";
    char url[kUrlBytes] = {};
    return rc_client_game_get_image_url(game, url, sizeof url) == RC_OK ? std::string(url) : std::string();
}

// version is cleared and nothing here sets it, so picture() is called with an empty version for
// the avatar.
std::string Achievements::avatarUrl(std::string &version) const
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    version.clear();
    const rc_client_user_t *user = client ? rc_client_get_user_info(client) : nullptr;
    if (!user)
        return "";
    char url[kUrlBytes] = {};
    return rc_client_user_get_image_url(user, url, sizeof url) == RC_OK ? std::string(url) : std::string();
}

}  // namespace cx
