/*
 * The Library screen: four list tabs on the left and a grid of game tiles on the right, with a
 * typed case-insensitive title filter and a letter picker. It is also drawn inside the in-game
 * menu when inMenu is set, with tighter spacing and without Details or the picker. Each refresh
 * asks the host for the current list, filters it, and restores focus first by the remembered game
 * path and then by the clamped index. Per-list focus memory lives under each list's memoryKey and
 * the chosen list under library/rail; a filtered view never writes either per-list entry.
 */
#include "tv/screens_library.h"

#include "desktop/theme.h"
#include "tv/game_tile.h"
#include "tv/screens.h"
#include "tv/shell.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace cx {
namespace tv {

namespace {

// One tab. list selects which host list fills the grid, and memoryKey names its focus-memory slot.
struct LibraryList {
    const char *key;
    const char *memoryKey; // "library/" + key
    const char *title;
    List list;
};

// The array order is the tab order, and the index into this array is what the screen stores as
// list, rail.index and library/rail.
constexpr std::array<LibraryList, 4> kLibraryLists = {{
    {"all", "library/all", "All games", List::All},
    {"favorites", "library/favorites", "Favorites", List::Favorites},
    {"recent", "library/recent", "Recently played", List::Recent},
    {"disc", "library/disc", "Jaguar CD", List::Disc},
}};

const char *const kLibraryRailKey = "library/rail";

constexpr float kLibraryTabW = 344.0f;
constexpr float kLibraryTabH = 54.0f;
constexpr float kLibraryTabPitch = 62.0f;
constexpr float kLibraryGridLeft = 408.0f;    // from the left edge to the grid
constexpr float kLibraryGridTop = 46.0f;      // below the header line
constexpr float kLibraryClipTop = 30.0f;      // tiles zoom up to here
constexpr float kLibraryCaptionRoom = 72.0f;  // below each row of tiles
constexpr float kLibraryMenuSpacing = 12.0f;  // gaps and margins inside the in-game menu
// The column gap outside the in-game menu.
constexpr float kLibraryBaseGap = 32.0f;

// libraryGameCount(1) gives "1 game", and libraryGameCount(0) gives "0 games".
std::string libraryGameCount(size_t n)
{
    return std::to_string(n) + (n == 1 ? " game" : " games");
}

// Half-open box: a point on the max edge is outside, so two adjacent boxes never both claim the
// same point.
bool libraryPointIn(ImVec2 p, ImVec2 min, ImVec2 max)
{
    return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
}

}  // namespace

// Restores the last list, clamped into the four tabs, and puts the tab focus on it. The grid
// starts with a count of 0 until the first refresh fills it; recall loads the saved index and
// path.
LibraryScreen::LibraryScreen(Host &host, Shell &shell) : host(host), shell(shell)
{
    list = std::clamp(shell.focus.get(kLibraryRailKey, 0), 0, (int)kLibraryLists.size() - 1);
    rail = LinearFocus{(int32_t)kLibraryLists.size(), list, 0};
    grid = GridFocus{0, kColumns, 0, 0};
    recall();
}

// Loads both the index and the path saved for the current list. refresh prefers the path and falls
// back to the index.
void LibraryScreen::recall()
{
    const char *key = kLibraryLists[(size_t)list].memoryKey;
    grid.index = std::max(0, shell.focus.get(key, 0));
    rememberedKey = shell.focus.getItem(key);
}

// Null when the list is empty or the index lies outside it.
const GameRef *LibraryScreen::focusedGame() const
{
    if (grid.index < 0 || (size_t)grid.index >= games.size())
        return nullptr;
    return &games[(size_t)grid.index];
}

void LibraryScreen::refresh()
{
    std::vector<GameRef> listed = host.games(kLibraryLists[(size_t)list].list);
    // Each char goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    std::string needle = filter;
    for (char &c : needle)
        c = (char)std::tolower((unsigned char)c);

    // Titles are lowered into one reused buffer and names overwrite the
    // strings of the last refresh, so a refresh at rest allocates little.
    games.clear();
    // kept counts the matches. names stays parallel to games, so names[i] is the title of
    // games[i].
    size_t kept = 0;
    for (GameRef &game : listed) {
        if (!needle.empty()) {
            lowered.assign(game.title);
            for (char &c : lowered)
                c = (char)std::tolower((unsigned char)c);
            if (lowered.find(needle) == std::string::npos)
                continue;
        }
        if (kept < names.size())
            names[kept].assign(game.title);
        else
            names.push_back(game.title);
        kept++;
        games.push_back(std::move(game));
    }
    names.resize(kept);

    grid.count = (int32_t)games.size();
    grid.cols = kColumns;
    const int last = std::max(0, grid.count - 1);
    bool found = false;
    // The path wins over the index: a game saved at index 4 that moves to 5 when a new game is
    // added is still focused at 5.
    if (!rememberedKey.empty())
        for (size_t i = 0; i < games.size(); i++)
            if (games[i].path == rememberedKey) {
                grid.index = (int32_t)i;
                found = true;
                break;
            }
    if (!found)
        grid.index = std::clamp(grid.index, 0, last);
    // Only the first refresh decides this: an empty list starts with focus on the tabs.
    if (!firstRefreshDone) {
        firstRefreshDone = true;
        railFocused = games.empty();
    }
    remember();
}

// The list and rememberedKey are always updated. The per-list index and path are written only when
// no filter is active.
void LibraryScreen::remember()
{
    shell.focus.put(kLibraryRailKey, list);
    if (const GameRef *game = focusedGame())
        rememberedKey = game->path;
    // A filtered view never overwrites where the list itself was.
    if (!filter.empty())
        return;
    const char *key = kLibraryLists[(size_t)list].memoryKey;
    shell.focus.put(key, grid.index);
    shell.focus.putItem(key, rememberedKey);
}

// Saves the current list's position first, then clears the filter, loads the new list's memory and
// snaps the grid scroll to the top.
void LibraryScreen::switchList(int k)
{
    if (k == list || k < 0 || (size_t)k >= kLibraryLists.size())
        return;
    remember();
    list = k;
    rail.index = k;
    filter.clear();
    recall();
    grid.firstRow = 0;
    snapScroll = true;
    refresh();
}

// refresh comes first so that remember and recall act on the current list. Code 8 is ASCII
// backspace. The method returns false only for a backspace on an empty filter; every other key
// reports true, including keys dropped because the filter is already kFilterMax long.
bool LibraryScreen::typed(char c)
{
    refresh();
    if (c == 8) {
        if (filter.empty())
            return false;
        filter.pop_back();
        if (filter.empty()) {
            // Back where the list was before the filter.
            recall();
        } else {
            // With a shorter but still non-empty filter, focus goes to the first match.
            grid.index = 0;
            rememberedKey.clear();
        }
        snapScroll = true;
        refresh();
        return true;
    }
    if (filter.size() >= kFilterMax)
        return true;
    // The unfiltered position is saved before the first character; once filter is non-empty,
    // remember stops writing it.
    if (filter.empty())
        remember();
    filter.push_back(c);
    grid.index = 0;
    rememberedKey.clear();
    snapScroll = true;
    refresh();
    return true;
}

// Opens the picker on the focused game's initial. It falls back to the first cell when the initial
// is '#' or is not in kLetters.
void LibraryScreen::openLetters()
{
    int focused = 0;
    if (const GameRef *game = focusedGame()) {
        const char initial = initialOf(game->title);
        const char *at = initial == '#' ? nullptr : std::strchr(LettersScreen::kLetters, initial);
        if (at)
            focused = (int)(at - LettersScreen::kLetters);
    }
    shell.push(std::make_unique<LettersScreen>(host, shell, this, focused));
}

// Does nothing in the in-game menu or when no game is focused.
void LibraryScreen::openDetails()
{
    const GameRef *game = focusedGame();
    if (inMenu || !game)
        return;
    shell.push(makeDetailsScreen(host, shell, GameRef(*game)));
}

void LibraryScreen::intent(Intent i)
{
    refresh();
    if (railFocused) {
        switch (i) {
        case Intent::Down:
        case Intent::Up:
            // The list switches only when rail.move reports a change, so pressing at the first or
            // last tab keeps the current list.
            if (rail.move(i == Intent::Down ? 1 : -1))
                switchList(rail.index);
            break;
        case Intent::Right:
        case Intent::Confirm:
            if (!games.empty())
                railFocused = false;
            break;
        default:
            break;
        }
        remember();
        return;
    }
    const GameRef *focused = focusedGame();
    switch (i) {
    case Intent::Up:
        grid.move(0, -1);
        break;
    case Intent::Down:
        grid.move(0, 1);
        break;
    case Intent::Left:
        // Moving left past the grid's first column hands focus to the tabs.
        if (grid.move(-1, 0) == GridFocus::LeftEdge)
            railFocused = true;
        break;
    case Intent::Right:
        grid.move(1, 0);
        break;
    case Intent::Confirm:
        if (focused) {
            // A copy: inside the menu the launch parks this screen.
            const GameRef game = *focused;
            shell.requestLaunch(game, nullptr);
        }
        break;
    case Intent::TileMenu:
        // Resumes from the front state when loading states is allowed; if the game has no states,
        // nothing happens.
        if (focused && host.canLoadState()) {
            const GameRef game = *focused;
            const std::vector<StateRef> states = host.states(game);
            if (!states.empty())
                shell.requestLaunch(game, &states.front());
        }
        break;
    case Intent::Favorite:
        if (!inMenu && !games.empty())
            openLetters();
        break;
    case Intent::Start:
        openDetails();
        break;
    case Intent::PagePrev:
        // PagePrev and PageNext jump by initial through names. They rely on names being parallel
        // to games.
        grid.index = jumpInitial(names, grid.index, -1);
        break;
    case Intent::PageNext:
        grid.index = jumpInitial(names, grid.index, 1);
        break;
    default:
        break;
    }
    remember();
}

std::vector<widgets::Hint> LibraryScreen::hints() const
{
    // The back hint reads "Menu" inside the in-game menu and "Home" otherwise.
    const widgets::Hint back{host.glyph(Intent::Back), inMenu ? "Menu" : "Home"};
    if (games.empty())
        return {back};
    if (railFocused)
        return {{host.glyph(Intent::Confirm), "Open"}, back};
    std::vector<widgets::Hint> out;
    out.push_back({host.glyph(Intent::Confirm), "Play"});
    if (canResume)
        out.push_back({host.glyph(Intent::TileMenu), "Resume state"});
    if (!inMenu) {
        out.push_back({host.glyph(Intent::Start), "Details"});
        out.push_back({host.glyph(Intent::Favorite), "Jump to letter"});
    }
    const std::string prev = host.glyph(Intent::PagePrev);
    const std::string next = host.glyph(Intent::PageNext);
    // Both page glyphs share one hint. The glyph text is empty when neither is bound.
    out.push_back({prev.empty() && next.empty() ? std::string() : prev + " " + next, "A\xE2\x80\x93Z"});
    out.push_back(back);
    return out;
}

void LibraryScreen::draw(const DrawCtx &ctx)
{
    refresh();
    const theme::Palette &pal = theme::pal();
    ImDrawList *dl = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const double now = ctx.now;
    // The in-game menu uses a 12-unit margin and gap in place of the screen margin and the 32-unit
    // column gap.
    const float pad = inMenu ? kLibraryMenuSpacing * s : m.marginX;
    const float gap = (inMenu ? kLibraryMenuSpacing : kLibraryBaseGap) * s;
    const float x0 = ctx.origin.x + pad;
    const float xr = ctx.origin.x + ctx.size.x - pad;
    const float y0 = ctx.origin.y;
    const float yb = ctx.origin.y + ctx.size.y;

    bool moved = false;
    if (mouseSeen)
        moved = ctx.mouse.x != lastMouse.x || ctx.mouse.y != lastMouse.y;
    lastMouse = ctx.mouse;
    mouseSeen = true;
    // A picker or Details screen over the Library takes the pointer.
    const bool pointerOn = ctx.hovered && (inMenu || shell.screenId() == "library");
    // The pointer acts only on movement or a click, so a resting pointer does not fight the d-pad.
    const bool active = pointerOn && (moved || ctx.clicked || ctx.rightClicked);

    int hoverTab = -1;
    for (int i = 0; i < (int)kLibraryLists.size(); i++) {
        const ImVec2 a(x0, y0 + kLibraryTabPitch * s * (float)i);
        const ImVec2 b(a.x + kLibraryTabW * s, a.y + kLibraryTabH * s);
        const bool current = i == list;
        if (current) {
            dl->AddRectFilled(a, b, pal.cardHover, 10.0f * s);
            if (railFocused)
                dl->AddRect(a, b, pal.text, 10.0f * s, 0, m.focusRing);
        }
        widgets::text(dl, m.body, ImVec2(x0 + 20.0f * s, a.y + 12.0f * s), current ? pal.text : pal.muted,
                      kLibraryLists[(size_t)i].title, 304.0f * s);
        if (pointerOn && libraryPointIn(ctx.mouse, a, b))
            hoverTab = i;
    }

    const float xg = x0 + kLibraryGridLeft * s;
    const float w = xr - xg;
    const std::string header =
        std::string(kLibraryLists[(size_t)list].title) + " \xC2\xB7 " + libraryGameCount(games.size());
    // The returned width places the filter text just after the header, and it is drawn only if
    // room is left.
    const float headerW = widgets::text(dl, m.small, ImVec2(xg, y0), pal.muted, header, std::max(1.0f, w)).x;
    if (!filter.empty()) {
        const float room = w - headerW - 24.0f * s;
        if (room > 0.0f)
            widgets::text(dl, m.small, ImVec2(xg + headerW + 24.0f * s, y0), pal.muted, "Filter: " + filter, room);
    }

    const float yt = y0 + kLibraryGridTop * s;
    int hoverTile = -1;
    if (games.empty()) {
        canResume = false;
        widgets::text(dl, m.body, ImVec2(xg, yt + 8.0f * s), pal.muted,
                      filter.empty() ? "Nothing here yet" : "No games match", std::max(1.0f, w));
    } else {
        // The index is in range here: refresh clamped it to 0..count-1 and games is not empty.
        const GameRef &focused = games[(size_t)grid.index];
        const std::vector<StateRef> states = host.states(focused);
        canResume = !states.empty() && host.canLoadState();

        // Tiles keep a 5:7 shape: a width of 200 gives a height of 280. The row pitch rp adds
        // caption room below each row.
        const float tw = std::max(1.0f, (w - 5.0f * gap) / (float)kColumns);
        const float th = tw * 7.0f / 5.0f;
        const float rp = th + kLibraryCaptionRoom * s;
        // Caption room is added back because the last visible row does not need space for a
        // caption below it.
        const int visible = std::max(1, (int)((yb - yt + kLibraryCaptionRoom * s) / rp));
        grid.firstRow = std::min(grid.firstRow, std::max(0, grid.rows() - visible));
        grid.scrollToShow(visible);

        const float target = (float)grid.firstRow * rp;
        // The scroll snaps without animation after a list switch or filter change, on the first
        // draw, and when the scale changes.
        if (snapScroll || !scrollReady || s != scrollScale) {
            scroll.from = scroll.to = target;
            scrollReady = true;
            snapScroll = false;
            scrollScale = s;
        } else if (target != scroll.to) {
            scroll.retarget(target, now);
        }
        const float offset = scroll.at(now);
        const bool atRest = offset == target;
        tweens.update(grid.count, grid.index, list, now);

        const float clipTop = y0 + kLibraryClipTop * s;
        dl->PushClipRect(ImVec2(ctx.origin.x, clipTop), ImVec2(ctx.origin.x + ctx.size.x, yb), true);
        const int rows = grid.rows();
        // Drawing starts one row above the first row that is partly scrolled off, so tiles zooming
        // up toward clipTop are still drawn. For example, an offset of 1.5 rows starts at row 0.
        for (int r = std::max(0, (int)std::floor(offset / rp) - 1); r < rows; r++) {
            const float ry = yt + (float)r * rp - offset;
            if (ry >= yb)
                break;
            if (ry + rp <= clipTop)
                continue;
            // In the menu a row cut by the panel's bottom waits for the scroll.
            if (inMenu && atRest && ry + th > yb + 0.5f)
                continue;
            for (int c = 0; c < kColumns; c++) {
                const int index = r * kColumns + c;
                if (index >= grid.count)
                    break;
                const ImVec2 pos(xg + (float)c * (tw + gap), ry);
                // Tiles do not zoom while focus is on the tabs.
                const float amount = railFocused ? 0.0f : tweens.at(index, now);
                if (widgets::tile(dl, m, pos, ImVec2(tw, th), gameTileArgs(host, games[(size_t)index], amount)) &&
                    pointerOn && ctx.mouse.y >= clipTop && ctx.mouse.y < yb)
                    hoverTile = index;
                if (railFocused || index != grid.index)
                    continue;
                // Only the focused tile gets a caption. Its x is pulled left so that the caption,
                // two tiles wide, stays inside the right edge.
                std::string caption = gameKindLine(focused);
                if (!states.empty())
                    caption +=
                        " \xC2\xB7 " + std::to_string(states.size()) + (states.size() == 1 ? " state" : " states");
                widgets::text(dl, m.caption, ImVec2(std::min(pos.x, xr - 2.0f * tw), ry + th + 18.0f * s),
                              pal.textSecondary, caption, 2.0f * tw);
            }
        }
        dl->PopClipRect();
    }
    if (!pointerOn)
        return;

    // A hovered tab that moves or is clicked switches the list and takes focus onto the tabs.
    if (hoverTab >= 0 && active) {
        switchList(hoverTab);
        railFocused = true;
        rail.index = hoverTab;
    }
    if (hoverTile >= 0 && active) {
        grid.index = hoverTile;
        railFocused = false;
    }
    // The wheel acts only over the grid. Fractions carry over in wheelRest, positive steps move
    // up, and the step count is capped at the number of rows.
    if (!games.empty() && ctx.wheel != 0.0f && ctx.mouse.x >= xg && ctx.mouse.x < xr && ctx.mouse.y >= yt &&
        ctx.mouse.y < yb) {
        wheelRest += ctx.wheel;
        const int steps = (int)wheelRest;
        wheelRest -= (float)steps;
        for (int k = 0; k < std::min(std::abs(steps), grid.rows()); k++) {
            grid.move(0, steps > 0 ? -1 : 1);
            railFocused = false;
        }
    }
    remember();
    // A click on a tab switches the list above and then moves focus into the grid. A click on a
    // tile launches the game that the hover focused. refresh picks up the state changed by the
    // switch.
    if (ctx.clicked && (hoverTile >= 0 || hoverTab >= 0)) {
        refresh();
        if (railFocused) {
            if (!games.empty())
                railFocused = false;
        } else if (const GameRef *game = focusedGame()) {
            const GameRef launch = *game;
            shell.requestLaunch(launch, nullptr);
        }
        remember();
    }
    // A right-click opens Details only when the tile took focus, that is, when the tabs do not
    // hold it after the refresh.
    if (ctx.rightClicked && hoverTile >= 0) {
        refresh();
        if (!railFocused)
            openDetails();
    }
}

std::unique_ptr<Screen> makeLibraryScreen(Host &host, Shell &shell)
{
    return std::make_unique<LibraryScreen>(host, shell);
}

}  // namespace tv
}  // namespace cx
