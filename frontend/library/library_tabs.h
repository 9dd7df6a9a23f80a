// The library window's tabs as the rest of the program sees them, and the
// tab bar's rules: the counts it shows and when it follows or sets the
// stored tab.
#pragma once

#include "library/library.h"

#include <array>
#include <cstddef>
#include <vector>

namespace cx {
namespace lib {

// The library tab actually shown for the stored tab and the favourites' and
// recents' show-as values: the stored tab when it is one of visibleTabs,
// else the Cartridges tab (0).
int effectiveTab(int tab, int favoritesShow, int recentsShow);

// The count beside each tab's name, by tab number: the entries of sections
// 0 to 2, the favourites and recently played only when they show as tabs
// (else 0), and the games that have save states.
std::array<size_t, 6> tabCounts(const std::vector<Entry> &entries, size_t favorites, size_t recents,
                                size_t stateGames, int favoritesShow, int recentsShow);

// One frame of a tab bar over the stored tab and the tab the bar showed
// last. A stored tab that another part of the program changed since is
// selected once; a tab the user opens becomes the stored tab, unless the
// stored tab changed elsewhere in this same frame.
struct TabBarStep {
    int section = 0;    // the stored tab
    int lastShown = -1; // the tab this bar showed last; -1 before its first frame
    bool save = false;  // the stored tab changed: the settings are to be saved

    // Before drawing: a stored tab that is not visible becomes the effective
    // tab (and is to be saved).
    void settle(int favoritesShow, int recentsShow);
    // The bar is to select this tab now (SetSelected).
    bool selects(int tab) const;
    // The tab reports itself open this frame.
    void opened(int tab);
    // After the bar: the last shown tab follows the stored one; returns it.
    int finish();
};

}  // namespace lib
}  // namespace cx
