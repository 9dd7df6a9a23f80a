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

}  // namespace lib
}  // namespace cx
