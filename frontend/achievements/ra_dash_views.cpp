// Views over the games list and the loaded game's achievements: filters,
// sorts, search, the choices' labels and the status line of an achievement.
#include "achievements/ra_dash.h"

#include "host/text_util.h"

#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <cmath>

namespace cx {
namespace ra {

namespace {

bool dashGameShown(const GameEntry &game, GameFilter filter)
{
    // Progress counts the better of the softcore and hardcore tallies. With 10 achievements, 4
    // softcore and 7 hardcore, best is 7 and the game is In progress. A game whose progress is
    // unknown matches none of the three progress filters.
    const uint32_t best = std::max(game.unlocked, game.unlockedHardcore);
    switch (filter) {
    case GameFilter::InLibrary:
        return game.libraryIndex >= 0;
    case GameFilter::InProgress:
        return game.progressKnown && best != 0 && best < game.numAchievements;
    case GameFilter::Completed:
        return game.progressKnown && best >= game.numAchievements;
    case GameFilter::NotStarted:
        return game.progressKnown && best == 0;
    default:
        return true;
    }
}

bool dashRowShown(const AchRow &row, AchFilter filter)
{
    // Either kind of unlock counts, except for the hardcore-only filter.
    const bool unlocked = row.unlockedSoftcore || row.unlockedHardcore;
    switch (filter) {
    case AchFilter::Unlocked:
        return unlocked;
    case AchFilter::Locked:
        return !unlocked;
    case AchFilter::UnlockedHardcore:
        return row.unlockedHardcore;
    case AchFilter::Missable:
        // Type 1 is the one achTypeLabel names "Missable".
        return row.type == 1;
    default:
        return true;
    }
}

// -1 when a comes first, 1 when b does, 0 when the key does not decide.
template <typename T>
int dashLargerFirst(T a, T b)
{
    return a > b ? -1 : (b > a ? 1 : 0);
}

int dashGamePrimary(const GameEntry &a, const GameEntry &b, GameSort sort)
{
    switch (sort) {
    case GameSort::Points:
        return dashLargerFirst(a.points, b.points);
    case GameSort::Achievements:
        return dashLargerFirst(a.numAchievements, b.numAchievements);
    case GameSort::LibraryFirst:
        // Booleans compare with true above false, so games in the library come first.
        return dashLargerFirst(a.libraryIndex >= 0, b.libraryIndex >= 0);
    case GameSort::MyProgress: {
        const bool aHas = a.progressKnown && a.numAchievements != 0;
        const bool bHas = b.progressKnown && b.numAchievements != 0;
        // Games with known progress and at least one achievement come before the rest, which tie
        // among themselves; that also keeps the division below from dividing by zero.
        if (aHas != bHas)
            return aHas ? -1 : 1;
        if (!aHas)
            return 0;
        // Compares completion ratios, not counts. With 3 of 4 against 5 of 10, the ratios are 0.75
        // and 0.5, so the first game leads.
        const double ra = (double)std::max(a.unlocked, a.unlockedHardcore) / a.numAchievements;
        const double rb = (double)std::max(b.unlocked, b.unlockedHardcore) / b.numAchievements;
        return dashLargerFirst(ra, rb);
    }
    default:
        return 0;
    }
}

// Rows without a rarity figure (0, negative or not a number) form one
// group after the others; a NaN compared as itself would leave the sort
// without a consistent order.
float dashRarityKey(float rarity)
{
    return std::isnan(rarity) ? 0.0f : rarity;
}

int dashRowPrimary(const AchRow &a, const AchRow &b, AchSort sort, const std::string &titleA,
                   const std::string &titleB)
{
    switch (sort) {
    case AchSort::Title:
        // The titles passed in are already lower-cased by the caller, so this order ignores ASCII
        // case.
        return titleA < titleB ? -1 : (titleB < titleA ? 1 : 0);
    case AchSort::Points:
        return dashLargerFirst(a.points, b.points);
    case AchSort::Rarest: {
        const bool aHas = a.rarity > 0;
        const bool bHas = b.rarity > 0;
        // Rows with a positive rarity come before rows without one.
        if (aHas != bHas)
            return aHas ? -1 : 1;
        // The negation puts smaller figures first, so a row at 2.5 comes before one at 40.
        return -dashLargerFirst(dashRarityKey(a.rarity), dashRarityKey(b.rarity));
    }
    case AchSort::Recent: {
        const bool aOn = a.unlockedSoftcore || a.unlockedHardcore;
        const bool bOn = b.unlockedSoftcore || b.unlockedHardcore;
        if (aOn != bOn)
            return aOn ? -1 : 1;
        // Unlocked rows show the newest unlock first; locked rows tie and keep their order field.
        return aOn ? dashLargerFirst(a.unlockTime, b.unlockTime) : 0;
    }
    case AchSort::Type:
        // A higher type number comes first.
        return dashLargerFirst(a.type, b.type);
    default:
        return 0;
    }
}

}  // namespace

bool containsNoCase(const std::string &text, const std::string &needle)
{
    if (needle.empty())
        return true;
    // Folds ASCII letters only, so other bytes must match exactly. An empty needle matches every
    // text.
    return text::asciiLower(text).find(text::asciiLower(needle)) != std::string::npos;
}

std::vector<uint64_t> viewGames(const std::vector<GameEntry> &games, GameFilter filter, GameSort sort,
                                const std::string &search)
{
    std::vector<uint64_t> view;
    // Games without achievements are left out under every filter and search.
    for (uint64_t i = 0; i < games.size(); ++i)
        if (games[i].numAchievements != 0 && dashGameShown(games[i], filter) &&
            containsNoCase(games[i].title, search))
            view.push_back(i);
    // The lower-cased titles of the tie-break, made once per view rather
    // than at every comparison.
    std::vector<std::string> lower(games.size());
    for (const uint64_t i : view)
        lower[i] = text::asciiLower(games[i].title);
    // The stable sort with a title and id tie-break gives the same order whenever the same games
    // and keys are passed.
    std::stable_sort(view.begin(), view.end(), [&](uint64_t ia, uint64_t ib) {
        const GameEntry &a = games[ia];
        const GameEntry &b = games[ib];
        const int primary = dashGamePrimary(a, b, sort);
        if (primary != 0)
            return primary < 0;
        const int byTitle = lower[ia].compare(lower[ib]);
        if (byTitle != 0)
            return byTitle < 0;
        return a.id < b.id;
    });
    return view;
}

std::vector<uint64_t> viewAchievements(const std::vector<AchRow> &rows, AchFilter filter, AchSort sort,
                                       const std::string &search)
{
    std::vector<uint64_t> view;
    // The search matches either the title or the description.
    for (uint64_t i = 0; i < rows.size(); ++i)
        if (dashRowShown(rows[i], filter) &&
            (containsNoCase(rows[i].title, search) || containsNoCase(rows[i].description, search)))
            view.push_back(i);
    // Lower-cased titles are built only for the Title sort; for other sorts lower stays empty and
    // every comparison gets kNoTitle.
    std::vector<std::string> lower(sort == AchSort::Title ? rows.size() : 0);
    if (sort == AchSort::Title)
        for (const uint64_t i : view)
            lower[i] = text::asciiLower(rows[i].title);
    // Static so that the comparison can bind a reference to it that outlives each call.
    static const std::string kNoTitle;
    std::stable_sort(view.begin(), view.end(), [&](uint64_t ia, uint64_t ib) {
        const AchRow &a = rows[ia];
        const AchRow &b = rows[ib];
        const int primary = dashRowPrimary(a, b, sort, lower.empty() ? kNoTitle : lower[ia],
                                           lower.empty() ? kNoTitle : lower[ib]);
        if (primary != 0)
            return primary < 0;
        // Rows the sort key does not separate fall back to their order field.
        return a.order < b.order;
    });
    return view;
}

const char *gameFilterLabel(GameFilter filter)
{
    static const char *const kLabels[] = {"All games", "In my library", "In progress", "Completed", "Not started"};
    const int32_t v = (int32_t)filter;
    // The bound must equal the number of labels. A new enum value needs both a label and a larger
    // bound, or it reads "".
    return v >= 0 && v < 5 ? kLabels[v] : "";
}

const char *gameSortLabel(GameSort sort)
{
    static const char *const kLabels[] = {"Title", "Points", "Achievements", "My progress", "In my library first"};
    const int32_t v = (int32_t)sort;
    return v >= 0 && v < 5 ? kLabels[v] : "";
}

const char *achFilterLabel(AchFilter filter)
{
    static const char *const kLabels[] = {"All", "Unlocked", "Locked", "Unlocked in hardcore", "Missable"};
    const int32_t v = (int32_t)filter;
    return v >= 0 && v < 5 ? kLabels[v] : "";
}

const char *achSortLabel(AchSort sort)
{
    static const char *const kLabels[] = {"Default order", "Title", "Points", "Rarest first", "Recently unlocked",
                                          "Type"};
    const int32_t v = (int32_t)sort;
    // This array has six entries, so the bound here is 6.
    return v >= 0 && v < 6 ? kLabels[v] : "";
}

const char *achTypeLabel(int32_t type)
{
    switch (type) {
    case 1:
        return "Missable";
    case 2:
        return "Progression";
    case 3:
        return "Win condition";
    default:
        return "";
    }
}

std::string clockText(int64_t time)
{
    const time_t t = (time_t)time;
    struct tm local;
    // Returns "" when the value does not fit in time_t or cannot be turned into local time.
    if ((int64_t)t != time || !localtime_r(&t, &local))
        return "";
    char text[48];
    // The format gives 16 characters, well within the buffer; a zero return means strftime failed,
    // and the line then gets no time.
    if (strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return "";
    return text;
}

std::string achStatusLine(const AchRow &row)
{
    const bool unlocked = row.unlockedSoftcore || row.unlockedHardcore;
    std::string line = row.unlockedHardcore ? "Unlocked in hardcore"
                       : row.unlockedSoftcore ? "Unlocked (softcore)"
                                              : "Locked";
    // A time is shown only for an unlocked row with a nonzero time; the progress text is shown
    // only while the row is locked.
    if (unlocked && row.unlockTime != 0) {
        const std::string when = clockText(row.unlockTime);
        if (!when.empty())
            line += "  " + when;
    } else if (!unlocked && !row.progress.empty()) {
        line += "  Progress: " + row.progress;
    }
    if (row.rarity > 0) {
        char text[80];  // the largest float prints 39 digits
        // One decimal place, so a rarity of 12.345 prints as "12.3% of players".
        snprintf(text, sizeof text, "  %.1f%% of players", (double)row.rarity);
        line += text;
    }
    // The same range for which achTypeLabel gives a non-empty label.
    if (row.type >= 1 && row.type <= 3)
        line += std::string("  [") + achTypeLabel(row.type) + "]";
    if (row.unofficial)
        line += "  [unofficial]";
    if (row.unsupported)
        line += "  [not supported by this version]";
    return line;
}

}  // namespace ra
}  // namespace cx
