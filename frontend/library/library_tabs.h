// The library window's tabs as the rest of the program sees them.
#pragma once

namespace cx {
namespace lib {

// The library tab actually shown for the stored tab and the favourites' and
// recents' show-as values: the stored tab when it is one of visibleTabs,
// else the Cartridges tab (0).
int effectiveTab(int tab, int favoritesShow, int recentsShow);

}  // namespace lib
}  // namespace cx
