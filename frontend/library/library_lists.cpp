#include "library/library_lists.h"

#include <algorithm>
#include <cmath>

namespace cx {
namespace lib {

float clampTileScale(float scale)
{
    if (!std::isfinite(scale))
        return 1.0f;
    return std::clamp(scale, 0.5f, 2.5f);
}

int clampShowAs(int value, int fallback)
{
    return value >= 0 && value <= 3 ? value : fallback;
}

// The file work of the store comes with the favourites: until then the store
// only remembers which file it stands for.
bool UserStore::open(const std::string &file)
{
    path = file;
    lists = UserLists();
    fileTime = -1;
    fileSize = -1;
    ++revision;
    return true;
}

bool UserStore::refresh()
{
    return false;
}

}  // namespace lib
}  // namespace cx
