// Focus in lists and grids: small values that hold the focused item, move it
// without wrapping and keep it in view, the memory that restores a focus per
// key when a screen comes back, and the letter jumps of sorted game lists.
// No drawing and no input handling.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cx {
namespace tv {

// Focus in a vertical or horizontal list.
struct LinearFocus {
    int32_t count = 0;  // number of items
    int32_t index = 0;  // focused item
    int32_t first = 0;  // first visible item

    // False, with nothing changed, when the target would leave the list.
    bool move(int delta);
    // A new item count (negative counts as 0); index and first are clamped
    // into it.
    void clampTo(int n);
    // Moves first so that the focused item is one of `visible` items.
    void scrollToShow(int visible);
};

// Focus in a grid filled row by row.
struct GridFocus {
    // What move reports when it did not move.
    enum Edge : int32_t { Moved = 0, LeftEdge = 1, RightEdge = 2, TopEdge = 3, BottomEdge = 4 };

    int32_t count = 0;     // number of items
    int32_t cols = 0;      // items per row
    int32_t index = 0;     // focused item
    int32_t firstRow = 0;  // first visible row

    int row() const;
    int col() const;
    int rows() const;
    // Moved, or the edge that was hit; a move down into a shorter last row
    // lands on the last item.
    int move(int dx, int dy);
    void scrollToShow(int visibleRows);
};

// Focus remembered per text key, as a position and as an item name; keys
// are chosen by the callers and never removed.
struct FocusMemory {
    std::unordered_map<std::string, int32_t> positions;
    std::unordered_map<std::string, std::string> items;

    int get(const std::string &key, int fallback) const;
    void put(const std::string &key, int value);
    // The empty text when the key has no item.
    std::string getItem(const std::string &key) const;
    void putItem(const std::string &key, const std::string &item);
};

// The letter group of a name: 'A' to 'Z' (either case), '0' to '9', else
// '#' (also for an empty name). Only the first byte counts.
char initialOf(const std::string &name);
// The first item of the next (direction > 0) or previous (direction < 0)
// group of equal initials; the index unchanged at the ends, for direction 0
// or an index outside the list. The names must be sorted.
int jumpInitial(const std::vector<std::string> &names, int index, int direction);
// The first index with that initial (a lower-case letter counts as its
// upper-case form); -1 when there is none.
int firstWithInitial(const std::vector<std::string> &names, char letter);

}  // namespace tv
}  // namespace cx
