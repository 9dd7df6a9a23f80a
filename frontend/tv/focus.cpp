/*
 * Implements the list and grid focus values, the focus memory and the letter jumps. Moves check
 * their target before changing anything, so a refused move leaves the focus as it was. Scrolling
 * moves the first visible item or row only as far as needed to bring the focus into view. Both
 * memories are plain map lookups, where a missing key gives the fallback.
 */
#include "tv/focus.h"

#include <algorithm>

namespace cx {
namespace tv {

bool LinearFocus::move(int delta)
{
    // Widened to 64 bits so that index plus a large delta cannot overflow before the bounds check.
    const int64_t target = int64_t(index) + delta;
    if (target < 0 || target >= count)
        return false;
    index = static_cast<int32_t>(target);
    return true;
}

void LinearFocus::clampTo(int n)
{
    count = n < 0 ? 0 : n;
    // With n of 0 or 1 the last valid index is 0, so an empty list still keeps index and first at
    // 0.
    const int last = n > 1 ? n - 1 : 0;
    index = std::clamp(index, 0, last);
    first = std::clamp(first, 0, last);
}

void LinearFocus::scrollToShow(int visible)
{
    if (visible <= 0)
        return;
    // Example: visible 5, first 0 and index 7 sets first to 3, which shows items 3 to 7.
    if (index < first)
        first = index;
    else if (int64_t(index) >= int64_t(first) + visible)
        first = index - visible + 1;
    if (first < 0)
        first = 0;
}

int GridFocus::row() const
{
    return cols > 0 ? index / cols : 0;
}

int GridFocus::col() const
{
    return cols > 0 ? index % cols : 0;
}

int GridFocus::rows() const
{
    if (cols <= 0 || count <= 0)
        return 0;
    // Rounds up so a partly filled last row counts: 7 items in 3 columns give 3 rows.
    return static_cast<int>((int64_t(count) + cols - 1) / cols);
}

int GridFocus::move(int dx, int dy)
{
    // An empty grid or one with no width reports the edge in the pressed direction; dx wins over
    // dy, and no direction at all reports BottomEdge.
    if (count <= 0 || cols <= 0) {
        if (dx < 0)
            return LeftEdge;
        if (dx > 0)
            return RightEdge;
        return dy < 0 ? TopEdge : BottomEdge;
    }
    int64_t target = index;
    if (dx != 0) {
        const int64_t column = index % cols;
        if (column + dx < 0)
            return LeftEdge;
        target = int64_t(index) + dx;
        // A step right past the end of the row, or past the last item of a short last row, counts
        // as RightEdge.
        if (target >= count || column + dx >= cols)
            return RightEdge;
    }
    if (dy != 0) {
        const int64_t r = row();
        if (r + dy < 0)
            return TopEdge;
        if (r + dy >= rows())
            return BottomEdge;
        // Example: count 7, cols 3, index 4, dy 1 gives row 2 of 3 and a target of 7, which is
        // clamped to item 6.
        target = std::min<int64_t>(count - 1, target + int64_t(dy) * cols);
    }
    index = static_cast<int32_t>(target);
    return Moved;
}

void GridFocus::scrollToShow(int visibleRows)
{
    if (visibleRows <= 0)
        return;
    const int r = row();
    if (r < firstRow)
        firstRow = r;
    else if (int64_t(r) >= int64_t(firstRow) + visibleRows)
        firstRow = r - visibleRows + 1;
    if (firstRow < 0)
        firstRow = 0;
}

int FocusMemory::get(const std::string &key, int fallback) const
{
    auto it = positions.find(key);
    return it == positions.end() ? fallback : it->second;
}

void FocusMemory::put(const std::string &key, int value)
{
    positions[key] = value;
}

std::string FocusMemory::getItem(const std::string &key) const
{
    auto it = items.find(key);
    return it == items.end() ? std::string() : it->second;
}

void FocusMemory::putItem(const std::string &key, const std::string &item)
{
    items[key] = item;
}

char initialOf(const std::string &name)
{
    if (name.empty())
        return '#';
    const char c = name[0];
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return c;
    return '#';
}

int jumpInitial(const std::vector<std::string> &names, int index, int direction)
{
    const int n = static_cast<int>(names.size());
    if (n == 0 || index < 0 || index >= n || direction == 0)
        return index;
    const char cur = initialOf(names[index]);
    if (direction > 0) {
        for (int i = index + 1; i < n; ++i)
            if (initialOf(names[i]) != cur)
                return i;
        return index;
    }
    // Skips back over the rest of the current group, then walks to the first name of the group
    // before it. Example: A1, A2, B1 from index 2 gives 0.
    int i = index - 1;
    while (i >= 0 && initialOf(names[i]) == cur)
        --i;
    if (i < 0)
        return index;
    const char group = initialOf(names[i]);
    while (i > 0 && initialOf(names[i - 1]) == group)
        --i;
    return i;
}

int firstWithInitial(const std::vector<std::string> &names, char letter)
{
    // Only ASCII lower-case letters are folded to upper case.
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    for (size_t i = 0; i < names.size(); ++i)
        if (initialOf(names[i]) == letter)
            return static_cast<int>(i);
    return -1;
}

}  // namespace tv
}  // namespace cx
