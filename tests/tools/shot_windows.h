// The windows a --screenshot run reports for its picture: each one's name
// and rectangle in the picture's pixels, as "[screenshot] window" lines.
#pragma once

#include "tests/support/screenshot.h"
#include "tests/tools/tool_run.h"

#include <stdio.h>

#include <algorithm>
#include <string>

namespace shotwin {

// The area of the window of that name within the picture; false when the
// run reported no such window or more than one.
inline bool Find(const toolrun::Output &run, const std::string &name, const Screenshot &shot, ShotArea &area)
{
    const std::string prefix = "[screenshot] window \"" + name + "\" at ";
    const std::vector<std::string> lines = run.ErrStarting(prefix);
    if (lines.size() != 1)
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    if (sscanf(lines[0].c_str() + prefix.size(), "%d,%d size %dx%d", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0)
        return false;
    const auto clampTo = [](int v, uint32_t limit) { return (uint32_t)std::min<int64_t>(std::max(v, 0), limit); };
    area = {clampTo(x, shot.width), clampTo(y, shot.height), clampTo(x + w, shot.width), clampTo(y + h, shot.height)};
    return area.x1 > area.x0 && area.y1 > area.y0;
}

inline size_t Size(const ShotArea &area)
{
    return (size_t)(area.x1 - area.x0) * (area.y1 - area.y0);
}

inline bool Contains(const ShotArea &area, uint32_t x, uint32_t y)
{
    return x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1;
}

}  // namespace shotwin
