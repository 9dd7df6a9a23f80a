// Focus models: list and grid focus with their edges and scrolling, the
// focus memory, initials and letter jumps.
#include "tv/focus.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <string>
#include <vector>

namespace {

using cx::tv::FocusMemory;
using cx::tv::GridFocus;
using cx::tv::LinearFocus;

// Each case sets count and index, then calls move(delta). A move that would land outside [0,
// count) returns false and leaves index alone; it does not clamp to the end. For example, {5, 2,
// 3} aims at 5, one past the last index 4, so the index stays at 2. A zero delta on a one-item
// list counts as a move. Deltas of INT_MAX and INT_MIN are expected to be refused rather than wrap
// around.
TEST(TvFocusLinear, MoveStaysInsideTheList)
{
    const struct {
        int count, index, delta;
        bool moved;
        int after;
    } cases[] = {
        {5, 4, 1, false, 4},  {5, 0, -1, false, 0}, {5, 2, 1, true, 3},   {5, 2, -2, true, 0},
        {5, 2, 3, false, 2},  {5, 0, 4, true, 4},   {0, 0, 1, false, 0},  {0, 0, -1, false, 0},
        {1, 0, 0, true, 0},   {3, 1, INT_MAX, false, 1}, {3, 1, INT_MIN, false, 1},
    };
    for (const auto &c : cases) {
        // The focus is default-constructed and its public fields are set directly, so move() sees
        // exactly the count and index of the case.
        LinearFocus f;
        f.count = c.count;
        f.index = c.index;
        EXPECT_EQ(f.move(c.delta), c.moved) << c.count << " " << c.index << " " << c.delta;
        EXPECT_EQ(f.index, c.after) << c.count << " " << c.index << " " << c.delta;
    }
}

// clampTo(n) makes n the new count, and a negative n gives 0. It pulls both index and first into
// [0, n-1], or to 0 when the list is empty. For example, {12, 11, 10} gives index 9 and first 9,
// and {-4, -1, 10} gives 0 and 0. With n of 1, any index collapses to 0.
TEST(TvFocusLinear, ClampTo)
{
    const struct {
        int index, first, n;
        int count, indexAfter, firstAfter;
    } cases[] = {
        {7, 5, 0, 0, 0, 0},   {3, 2, 10, 10, 3, 2}, {12, 11, 10, 10, 9, 9}, {-4, -1, 10, 10, 0, 0},
        {3, 3, -5, 0, 0, 0},  {3, 3, 1, 1, 0, 0},   {0, 0, 2, 2, 0, 0},
    };
    for (const auto &c : cases) {
        // The braces fill count, index and first in that order. The count of 99 exists only to
        // show that clampTo replaces it.
        LinearFocus f{99, c.index, c.first};
        f.clampTo(c.n);
        EXPECT_EQ(f.count, c.count) << c.n;
        EXPECT_EQ(f.index, c.indexAfter) << c.n << " " << c.index;
        EXPECT_EQ(f.first, c.firstAfter) << c.n << " " << c.first;
    }
}

// scrollToShow moves first only as far as needed for index to lie in [first, first + visible). For
// {7, 3, 4} the window 3..6 misses 7, so first becomes 7 - 4 + 1 = 4. For {20, 0, 5} it becomes
// 16. For {6, 3, 4} the index already sits at the window's last slot, so first stays 3. A visible
// count of zero or less leaves first alone, and a negative first is raised to 0.
TEST(TvFocusLinear, ScrollToShow)
{
    const struct {
        int index, first, visible, firstAfter;
    } cases[] = {
        {5, 3, 4, 3}, {2, 3, 4, 2}, {7, 3, 4, 4}, {20, 0, 5, 16}, {5, 3, 0, 3}, {5, 3, -2, 3}, {0, -3, 4, 0},
        {6, 3, 4, 3},
    };
    for (const auto &c : cases) {
        LinearFocus f{30, c.index, c.first};
        f.scrollToShow(c.visible);
        EXPECT_EQ(f.first, c.firstAfter) << c.index << " " << c.first << " " << c.visible;
    }
}

// move(dx, dy) returns Moved or the edge that stopped it, and a stopped move leaves index
// unchanged. Going down into the short last row lands on the last item: {7, 0, 1} aims at 11 and
// gets 9, and {3, 0, 2} does the same. Index 9 is the last item, so moving right from it hits
// RightEdge even though its column is 1. {0, 0, 3} would reach a row 3 that does not exist, so it
// reports BottomEdge.
TEST(TvFocusGrid, MovesAndEdges)
{
    // A grid of 10 items in 4 columns: rows 0..3, 4..7 and 8..9.
    const struct {
        // edge is kept as an int and compared against GridFocus's edge constants.
        int index, dx, dy;
        int edge, after;
    } cases[] = {
        {5, 0, 1, GridFocus::Moved, 9},      {7, 0, 1, GridFocus::Moved, 9},
        {9, 1, 0, GridFocus::RightEdge, 9},  {2, 0, -1, GridFocus::TopEdge, 2},
        {4, -1, 0, GridFocus::LeftEdge, 4},  {3, 1, 0, GridFocus::RightEdge, 3},
        {8, 0, 1, GridFocus::BottomEdge, 8}, {9, 0, -1, GridFocus::Moved, 5},
        {1, 1, 0, GridFocus::Moved, 2},      {6, -1, 0, GridFocus::Moved, 5},
        {1, 0, 1, GridFocus::Moved, 5},      {0, 0, 2, GridFocus::Moved, 8},
        {3, 0, 2, GridFocus::Moved, 9},      {0, 0, 3, GridFocus::BottomEdge, 0},
        {5, 1, 1, GridFocus::Moved, 9},      {6, 1, -1, GridFocus::Moved, 3},
        {4, 0, 0, GridFocus::Moved, 4},
    };
    for (const auto &c : cases) {
        // The braces fill count, cols, index and firstRow.
        GridFocus g{10, 4, c.index, 0};
        EXPECT_EQ(g.move(c.dx, c.dy), c.edge) << c.index << " " << c.dx << "," << c.dy;
        EXPECT_EQ(g.index, c.after) << c.index << " " << c.dx << "," << c.dy;
    }
}

// row() is index / cols and col() is index % cols. rows() rounds count / cols up: 10 items in 4
// columns give 3 rows, and index 9 is row 2, col 1. A zero or negative column count, or a negative
// item count, yields zeros instead of a division fault.
TEST(TvFocusGrid, RowsAndCells)
{
    const struct {
        int count, cols, index;
        int row, col, rows;
    } cases[] = {
        {10, 4, 9, 2, 1, 3}, {8, 4, 7, 1, 3, 2}, {1, 5, 0, 0, 0, 1}, {0, 5, 0, 0, 0, 0},
        {10, 0, 7, 0, 0, 0}, {10, -2, 7, 0, 0, 0}, {-3, 4, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        GridFocus g{c.count, c.cols, c.index, 0};
        EXPECT_EQ(g.row(), c.row) << c.count << "/" << c.cols;
        EXPECT_EQ(g.col(), c.col) << c.count << "/" << c.cols;
        EXPECT_EQ(g.rows(), c.rows) << c.count << "/" << c.cols;
    }
}

// With no columns or no items, every move reports an edge and index stays 3. The expected values
// show that the horizontal direction decides first: {-1, -1} reports LeftEdge. A zero move reports
// BottomEdge.
TEST(TvFocusGrid, WithoutColumnsOrItemsEveryMoveHitsItsEdge)
{
    const struct {
        int dx, dy, edge;
    } moves[] = {
        {-1, 0, GridFocus::LeftEdge}, {1, 0, GridFocus::RightEdge}, {0, -1, GridFocus::TopEdge},
        {0, 1, GridFocus::BottomEdge}, {0, 0, GridFocus::BottomEdge}, {-1, -1, GridFocus::LeftEdge},
    };
    // The pairs are (count, cols): no columns, no items, and a negative item count.
    for (auto shape : {std::pair<int, int>{10, 0}, {0, 4}, {-1, 4}}) {
        GridFocus g{shape.first, shape.second, 3, 0};
        for (const auto &m : moves) {
            EXPECT_EQ(g.move(m.dx, m.dy), m.edge) << shape.first << "/" << shape.second;
            EXPECT_EQ(g.index, 3);
        }
    }
}

// scrollToShow(visibleRows) brings the index's row, index / cols, into [firstRow, firstRow +
// visibleRows). For {4, 9, 0, 2}, row 2 lies past the window 0..1, so firstRow becomes 1. For {4,
// 1, 2, 2}, row 0 lies above the window, so firstRow becomes 0. A zero column count resets
// firstRow to 0. A non-positive visibleRows leaves firstRow alone, and a negative firstRow is
// raised to 0.
TEST(TvFocusGrid, ScrollToShow)
{
    const struct {
        int cols, index, firstRow, visibleRows, after;
    } cases[] = {
        {4, 9, 0, 2, 1}, {4, 9, 2, 2, 2}, {4, 1, 2, 2, 0}, {4, 9, 0, 0, 0}, {4, 9, 0, -1, 0},
        {0, 9, 3, 2, 0}, {4, 0, -2, 2, 0}, {4, 5, 1, 1, 1},
    };
    for (const auto &c : cases) {
        // 40 items give room for 10 rows in 4 columns, so none of the target rows is cut off by
        // the item count.
        GridFocus g{40, c.cols, c.index, c.firstRow};
        g.scrollToShow(c.visibleRows);
        EXPECT_EQ(g.firstRow, c.after) << c.cols << " " << c.index << " " << c.firstRow << " " << c.visibleRows;
    }
}

// get(key, fallback) returns the fallback for an unknown key, and getItem returns an empty string.
// put and putItem overwrite earlier values, and a stored 0 is returned rather than treated as
// absent. Keys do not affect one another.
TEST(TvFocusMemory, PositionsAndItemsPerKey)
{
    FocusMemory m;
    EXPECT_EQ(m.get("lib", 7), 7);
    EXPECT_EQ(m.getItem("lib"), "");
    m.put("home", 3);
    m.putItem("home", "Tempest 2000");
    EXPECT_EQ(m.get("lib", -1), -1);
    EXPECT_EQ(m.getItem("lib"), "");
    EXPECT_EQ(m.get("home", -1), 3);
    EXPECT_EQ(m.getItem("home"), "Tempest 2000");
    m.put("home", 0);
    m.putItem("home", "Doom");
    EXPECT_EQ(m.get("home", -1), 0);
    EXPECT_EQ(m.getItem("home"), "Doom");
    // Positions and items are separate: an item alone gives no position.
    m.putItem("only-item", "x");
    EXPECT_EQ(m.get("only-item", 42), 42);
}

// initialOf upper-cases an ASCII letter, keeps a digit, and maps anything else to '#': a leading
// space, punctuation, '_' or '[', a non-ASCII first byte, and the empty name.
TEST(TvFocusLetters, InitialOf)
{
    const struct {
        std::string name;
        char initial;
    } cases[] = {
        {"alpha", 'A'}, {"Apple", 'A'}, {"zed", 'Z'}, {"Z", 'Z'}, {"1x", '1'},  {"9", '9'},
        {" x", '#'},    {"#x", '#'},    {"", '#'},     {"_a", '#'}, {"\xc3\x89t\xc3\xa9", '#'}, {"[b", '#'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::initialOf(c.name), c.initial) << c.name;
}

// jumpInitial moves to the first item of the neighbouring initial group. Forward from alpha or
// Apple gives 2 (bravo). Backward from charlie gives 2 and backward from Beta gives 0, so it lands
// on the start of the previous group, not of its own. With no group in that direction the index
// stays, as in {1, -1} and {4, 1}. A direction of 5 acts as forward and 0 leaves the index alone.
// Out-of-range indexes -1 and 5 come back unchanged. In mixed, "#x" and " y" share the initial
// '#'.
TEST(TvFocusLetters, JumpInitial)
{
    const std::vector<std::string> names = {"alpha", "Apple", "bravo", "Beta", "charlie"};
    const std::vector<std::string> mixed = {"#x", " y", "1a", "1b", "alpha", "zulu"};
    const struct {
        const std::vector<std::string> *names;
        int index, direction, want;
    } cases[] = {
        {&names, 0, 1, 2},   {&names, 4, -1, 2},  {&names, 1, 1, 2},  {&names, 2, 1, 4},  {&names, 3, -1, 0},
        {&names, 2, -1, 0},  {&names, 4, 1, 4},   {&names, 1, -1, 1}, {&names, 0, -1, 0}, {&names, 2, 0, 2},
        {&names, -1, 1, -1}, {&names, 5, -1, 5},  {&names, 3, 5, 4},  {&mixed, 0, 1, 2},  {&mixed, 3, -1, 0},
        {&mixed, 4, -1, 2},  {&mixed, 2, 1, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::jumpInitial(*c.names, c.index, c.direction), c.want) << c.index << " " << c.direction;
    // An empty list returns the given index, 0, rather than -1.
    EXPECT_EQ(cx::tv::jumpInitial({}, 0, 1), 0);
}

// firstWithInitial matches the letter case-insensitively against initialOf and returns the first
// index, or -1. '#' finds " space" at 0. Characters that no name's initial equals, such as 'z',
// '7' or '!', give -1, as does an empty list.
TEST(TvFocusLetters, FirstWithInitial)
{
    const std::vector<std::string> names = {" space", "1942", "alpha", "Apple", "bravo", "Beta", "charlie"};
    const struct {
        char letter;
        int want;
    } cases[] = {{'b', 4}, {'B', 4}, {'a', 2}, {'C', 6}, {'1', 1}, {'#', 0}, {'z', -1}, {'7', -1}, {'!', -1}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::firstWithInitial(names, c.letter), c.want) << c.letter;
    EXPECT_EQ(cx::tv::firstWithInitial({}, 'a'), -1);
}

}  // namespace
