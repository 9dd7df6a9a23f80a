// The library window's tabs as the rest of the program sees them.
#pragma once

namespace cx {
namespace lib {

// The library tab actually shown for the stored tab and the favourites' and
// recents' show-as values. The library window's tabs are not in this build
// yet: every stored tab shows as it is.
int effectiveTab(int tab, int favoritesShow, int recentsShow);

}  // namespace lib
}  // namespace cx
