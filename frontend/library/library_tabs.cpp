#include "library/library_tabs.h"

#include "library/library_lists.h"

#include <algorithm>
#include <vector>

namespace cx {
namespace lib {

int effectiveTab(int tab, int favoritesShow, int recentsShow)
{
    const std::vector<int> tabs = visibleTabs(favoritesShow, recentsShow);
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end() ? tab : 0;
}

std::array<size_t, 6> tabCounts(const std::vector<Entry> &entries, size_t favorites, size_t recents,
                                size_t stateGames, int favoritesShow, int recentsShow)
{
    std::array<size_t, 6> counts{};
    for (const Entry &entry : entries)
        if (entry.section >= Cart && entry.section <= Bios)
            ++counts[(size_t)entry.section];
    counts[3] = showsTab(favoritesShow) ? favorites : 0;
    counts[4] = showsTab(recentsShow) ? recents : 0;
    counts[5] = stateGames;
    return counts;
}

void TabBarStep::settle(int favoritesShow, int recentsShow)
{
    const int shown = effectiveTab(section, favoritesShow, recentsShow);
    if (shown != section) {
        section = shown;
        save = true;
    }
}

bool TabBarStep::selects(int tab) const
{
    return tab == section && section != lastShown;
}

void TabBarStep::opened(int tab)
{
    // While the stored tab differs from the last shown one, the bar has not
    // followed an outside change yet: the tab open now is the old one.
    if (tab != section && section == lastShown) {
        section = tab;
        save = true;
    }
}

int TabBarStep::finish()
{
    lastShown = section;
    return section;
}

}  // namespace lib
}  // namespace cx
