// The Home screen: TV mode's first screen. Up to three rails of box-art
// tiles (recently played, favourites, Jaguar CD games) under a hero panel
// for the focused game. Everything shown is asked of the host anew on every
// draw and intent; the screen keeps only focus, scroll and pointer state,
// and stores where the user was in the shell's focus memory so that a new
// Home screen comes back to the same rail and game, found by its path.
#include "tv/screens.h"

#include "desktop/theme.h"
#include "tv/focus.h"
#include "tv/game_tile.h"
#include "tv/host.h"
#include "tv/shell.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdlib>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

// One possible rail. key names the rail's focus-memory slot, and list selects which host list
// fills it.
struct RailKind {
    const char *key; // the focus-memory keys are "home/" + key
    const char *title;
    List list;
};

// The array order is the rails' top-to-bottom order, and a rail's kind is its index here.
// focusKind and railFocus are indexed by it, so reordering the array remaps saved positions.
constexpr std::array<RailKind, 3> kKinds = {{
    {"recent", "Continue playing", List::Recent},
    {"favorites", "Favorites", List::Favorites},
    {"disc", "Jaguar CD", List::Disc},
}};

// All sizes are in unscaled units and are multiplied by Metrics::scale when drawn.
constexpr float kHeroW = 266.0f;
constexpr float kHeroH = 372.0f;
constexpr float kHeroTextGap = 322.0f; // from the hero tile's left edge to its text column
// The rails start below the 372-unit hero. kRailPitch is the distance between rail tops, and the
// scroll target is focusRail * kRailPitch * scale.
constexpr float kRailsTop = 420.0f;
constexpr float kRailPitch = 386.0f;
constexpr float kTileW = 210.0f;
constexpr float kTileH = 294.0f;
// The horizontal distance between tiles: a 210-unit tile plus a 32-unit gap.
constexpr float kTilePitch = 242.0f;
constexpr float kHeroLineSize = 28.0f;
constexpr float kMessageWidth = 1100.0f;
constexpr float kMessagePad = 48.0f;

// This slot stores focusKind, the kKinds index, not the rail's position on screen.
const char *const kShelfKey = "home/shelf";

// kind must index kKinds: memoryKey(1) gives "home/favorites".
std::string memoryKey(int kind)
{
    return std::string("home/") + kKinds[(size_t)kind].key;
}

// Only ASCII a to z change case; other bytes, including UTF-8 sequences, pass through unchanged.
std::string upperAscii(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

// The front state is treated as the newest, as resumeNewest does. Three states give "3 save
// states", a separator, "newest", then the front state's date.
std::string stateLine(const std::vector<StateRef> &states)
{
    if (states.empty())
        return "No save states";
    return std::to_string(states.size()) + (states.size() == 1 ? " save state" : " save states") +
           " \xc2\xb7 newest " + widgets::formatDate(states.front().time);
}

// The screen rebuilds its rails from the host on every draw and intent. Empty lists get no rail,
// so a rail's position and its kind can differ.
class HomeScreen : public Screen
{
public:
    // Restores the focused kind, clamped into kKinds, and each rail's index, with negative values
    // raised to 0. Restoring by path happens later, in refresh.
    HomeScreen(Host &host, Shell &shell) : host(host), shell(shell)
    {
        focusKind = std::clamp(shell.focus.get(kShelfKey, 0), 0, (int)kKinds.size() - 1);
        for (size_t k = 0; k < kKinds.size(); k++)
            railFocus[k].index = std::max(0, shell.focus.get(memoryKey((int)k), 0));
    }

    const char *id() const override { return "home"; }

    // Favorite is handled before refresh because switching sections needs no games. Every other
    // intent is ignored when there are no rails.
    void intent(Intent intent) override
    {
        if (intent == Intent::Favorite) {
            shell.setSection(Section::Achievements);
            return;
        }
        // Headless runs and intents between frames see no draw: the lists
        // may have changed since the last one (a game closed becomes recent).
        refresh();
        if (rails.empty())
            return;
        // A copy, taken before any move. Only Confirm, TileMenu and Start use it, and none of them
        // moves focus.
        const GameRef game = focusedGame();
        switch (intent) {
        case Intent::Up:
            // Up and Down step by rail position, so they skip empty lists. With only recent and
            // disc present, Down from recent lands on disc.
            focusRailAt(focusRail - 1);
            break;
        case Intent::Down:
            focusRailAt(focusRail + 1);
            break;
        case Intent::Left:
            railFocus[(size_t)focusKind].move(-1);
            break;
        case Intent::Right:
            railFocus[(size_t)focusKind].move(1);
            break;
        case Intent::Confirm:
            shell.requestLaunch(game, nullptr);
            break;
        case Intent::TileMenu:
            resumeNewest(game);
            break;
        case Intent::Start:
            shell.push(makeDetailsScreen(host, shell, game));
            break;
        default:
            break;
        }
        remember();
    }

    // canResume was set by the last drawHero. Achievements is always offered, since Favorite works
    // even with no games.
    std::vector<widgets::Hint> hints() const override
    {
        std::vector<widgets::Hint> out;
        if (!rails.empty()) {
            out.push_back({host.glyph(Intent::Confirm), "Play"});
            if (canResume)
                out.push_back({host.glyph(Intent::TileMenu), "Resume state"});
            out.push_back({host.glyph(Intent::Start), "Details"});
        }
        out.push_back({host.glyph(Intent::Favorite), "Achievements"});
        return out;
    }

    void draw(const DrawCtx &ctx) override
    {
        refresh();
        if (rails.empty()) {
            canResume = false;
            drawMessage(ctx);
            return;
        }
        drawHero(ctx);

        const Metrics &m = ctx.metrics;
        const float s = m.scale;
        // For example, focusRail 2 at scale 1 gives a target of 772.
        const float target = (float)focusRail * kRailPitch * s;
        // The first draw or a scale change jumps straight to the target, since an animation
        // started in old-scale pixels would begin at the wrong place.
        if (!scrollSet || m.scale != scrollScale) {
            scroll.from = scroll.to = target;
            scrollSet = true;
            scrollScale = m.scale;
        } else if (target != scroll.to) {
            scroll.retarget(target, ctx.now);
        }
        const float offset = scroll.at(ctx.now);

        const Rail &focused = rails[(size_t)focusRail];
        tweens.update((int)focused.games.size(), railFocus[(size_t)focusKind].index, focusKind, ctx.now);

        // moved stays false on the first draw, so a pointer already resting on a tile when Home
        // opens does not take focus.
        bool moved = false;
        if (mouseSeen)
            moved = ctx.mouse.x != lastMouse.x || ctx.mouse.y != lastMouse.y;
        lastMouse = ctx.mouse;
        mouseSeen = true;

        int hoverRail = -1;
        int hoverGame = -1;
        drawRails(ctx, offset, hoverRail, hoverGame);

        // A hovered tile takes focus only on pointer movement or a click. A click also sets the
        // focus here, so the launch below records the right game.
        if (hoverRail >= 0 && (moved || ctx.clicked || ctx.rightClicked)) {
            focusRail = hoverRail;
            focusKind = rails[(size_t)hoverRail].kind;
            railFocus[(size_t)focusKind].index = hoverGame;
        }
        // Fractional wheel input carries over: 0.4 then 0.7 adds up to 1.1, which is one step up
        // with 0.1 left. The int cast truncates toward zero, so -1.3 is one step down with -0.3
        // left.
        wheelRest += ctx.wheel;
        int steps = (int)wheelRest;
        wheelRest -= (float)steps;
        for (; steps > 0; steps--)
            focusRailAt(focusRail - 1);
        for (; steps < 0; steps++)
            focusRailAt(focusRail + 1);
        remember();

        if (hoverRail < 0)
            return;
        // hoverGame is valid: drawRails sets it only from indices of tiles drawn in that rail.
        const GameRef game = rails[(size_t)hoverRail].games[(size_t)hoverGame];
        if (ctx.clicked) {
            shell.requestLaunch(game, nullptr);
            remember();
        } else if (ctx.rightClicked) {
            shell.push(makeDetailsScreen(host, shell, game));
            remember();
        }
    }

private:
    // kind is the kKinds index, and games is this refresh's copy of the host list.
    struct Rail {
        int32_t kind = 0;
        std::vector<GameRef> games;
    };

    // Only non-empty lists become rails. In each rail, the remembered path wins over the
    // remembered index, so a game that shifts position keeps focus. focusRail is then the first
    // rail whose kind is at least focusKind, or the last rail if there is none. If favorites
    // empties while it is focused, focus goes on to disc; if disc empties, it goes to the last
    // rail present.
    void refresh()
    {
        rails.clear();
        for (size_t k = 0; k < kKinds.size(); k++) {
            Rail rail;
            rail.kind = (int32_t)k;
            rail.games = host.games(kKinds[k].list);
            if (rail.games.empty())
                continue;
            const std::string remembered = shell.focus.getItem(memoryKey((int)k));
            if (!remembered.empty()) {
                for (size_t i = 0; i < rail.games.size(); i++) {
                    if (rail.games[i].path == remembered) {
                        railFocus[k].index = (int32_t)i;
                        break;
                    }
                }
            }
            railFocus[k].clampTo((int)rail.games.size());
            rails.push_back(std::move(rail));
        }
        focusRail = -1;
        if (!rails.empty()) {
            focusRail = (int32_t)rails.size() - 1;
            for (size_t i = 0; i < rails.size(); i++) {
                if (rails[i].kind >= focusKind) {
                    focusRail = (int32_t)i;
                    break;
                }
            }
            focusKind = rails[(size_t)focusRail].kind;
        }
        // Writes the refreshed focus back, so a new Home screen restores the same rail and game.
        remember();
    }

    // The kind and every rail's index are written each time. A path is written only for rails
    // present now, so an absent rail keeps its earlier path.
    void remember()
    {
        shell.focus.put(kShelfKey, focusKind);
        for (size_t k = 0; k < kKinds.size(); k++)
            shell.focus.put(memoryKey((int)k), railFocus[k].index);
        for (const Rail &rail : rails) {
            const int index = railFocus[(size_t)rail.kind].index;
            if (index >= 0 && (size_t)index < rail.games.size())
                shell.focus.putItem(memoryKey(rail.kind), rail.games[(size_t)index].path);
        }
    }

    // Rails present: the refresh clamped the focus into the rail.
    const GameRef &focusedGame() const
    {
        // Needs at least one rail. The returned reference points into rails and is replaced by the
        // next refresh, which is why callers copy the GameRef.
        const Rail &rail = rails[(size_t)focusRail];
        const int index = std::clamp(railFocus[(size_t)focusKind].index, 0, (int)rail.games.size() - 1);
        return rail.games[(size_t)index];
    }

    // Focuses the rail at that position; nothing outside the rails.
    void focusRailAt(int position)
    {
        // Positions outside the rails are ignored, so Up on the top rail and the wheel loops in
        // draw stop at the ends.
        if (position < 0 || (size_t)position >= rails.size())
            return;
        focusRail = position;
        focusKind = rails[(size_t)position].kind;
    }

    void resumeNewest(const GameRef &game)
    {
        // Does nothing when states cannot be loaded or the game has none; otherwise it launches
        // from the front state.
        if (!host.canLoadState())
            return;
        const std::vector<StateRef> states = host.states(game);
        if (!states.empty())
            shell.requestLaunch(game, &states.front());
    }

    // The library is scanning, the library is empty, or games exist but none of the three lists
    // has any.
    std::string message() const
    {
        if (!host.hasGames())
            return host.libraryScanning()
                       ? "Scanning your library..."
                       : "Your library is empty. Add game folders in desktop mode: View > TV mode turns TV mode off.";
        std::string next = host.glyph(Intent::TabNext);
        // "RB" is the label used when no glyph is bound for TabNext.
        if (next.empty())
            next = "RB";
        return "Nothing to continue yet. Press " + next + " for your Library.";
    }

    void drawMessage(const DrawCtx &ctx)
    {
        const Metrics &m = ctx.metrics;
        const float s = m.scale;
        const std::string text = message();
        // The panel's width is capped at 1100 scaled units and by the screen width less its
        // margins. Its height fits the wrapped text plus padding, and it is centred on both axes.
        const float w = std::min(ctx.size.x - 2.0f * m.marginX, kMessageWidth * s);
        const float wrap = w - 2.0f * kMessagePad * s;
        const float h = widgets::textSize(m.body, text, wrap).y + 2.0f * kMessagePad * s;
        const ImVec2 pos(ctx.origin.x + (ctx.size.x - w) * 0.5f, ctx.origin.y + (ctx.size.y - h) * 0.5f);
        widgets::panel(ctx.drawList, m, pos, ImVec2(w, h));
        widgets::text(ctx.drawList, m.body, ImVec2(pos.x + kMessagePad * s, pos.y + kMessagePad * s),
                      theme::pal().text, text, 0.0f, wrap);
    }

    void drawHero(const DrawCtx &ctx)
    {
        const Metrics &m = ctx.metrics;
        const float s = m.scale;
        const theme::Palette &pal = theme::pal();
        ImDrawList *list = ctx.drawList;
        const GameRef game = focusedGame();
        const std::vector<StateRef> states = host.states(game);
        // canResume is set here and read by hints() and the hint bar below.
        canResume = !states.empty() && host.canLoadState();

        const ImVec2 heroPos(ctx.origin.x + m.marginX, ctx.origin.y);
        widgets::tile(list, m, heroPos, ImVec2(kHeroW * s, kHeroH * s), gameTileArgs(host, game, 0.0f));

        const float x = heroPos.x + kHeroTextGap * s;
        const float width = ctx.origin.x + ctx.size.x - m.marginX - x;
        const float bottom = ctx.origin.y + kHeroH * s;
        const float lineSize = kHeroLineSize * s;
        // Lines are placed upward from the hero's bottom: the rail label above the title, the kind
        // line at -120, the state line at -84 and the hint bar at -36.
        const float titleY = bottom - 128.0f * s - m.display;
        const std::string railTitle = kKinds[(size_t)focusKind].title;
        widgets::text(list, m.small, ImVec2(x, titleY - 6.0f * s - m.small), pal.muted, upperAscii(railTitle), width);
        widgets::text(list, m.display, ImVec2(x, titleY), pal.text, game.title, width);
        widgets::text(list, lineSize, ImVec2(x, bottom - 120.0f * s), pal.textSecondary, gameKindLine(game), width);
        widgets::text(list, lineSize, ImVec2(x, bottom - 84.0f * s), pal.textSecondary, stateLine(states), width);

        std::vector<widgets::Hint> hints;
        hints.push_back({host.glyph(Intent::Confirm), "Play"});
        if (canResume)
            hints.push_back({host.glyph(Intent::TileMenu), "Resume last state"});
        hints.push_back({host.glyph(Intent::Start), "Details"});
        widgets::dropUnbound(hints);
        widgets::hintBar(list, m, ImVec2(x, bottom - 36.0f * s), width, hints, lineSize);
    }

    // The rails under the hero, scrolled by offset; reports the tile under
    // the mouse (rail position and game index), -1 for none.
    void drawRails(const DrawCtx &ctx, float offset, int &hoverRail, int &hoverGame)
    {
        const Metrics &m = ctx.metrics;
        const float s = m.scale;
        const theme::Palette &pal = theme::pal();
        ImDrawList *list = ctx.drawList;
        const float top = ctx.origin.y + kRailsTop * s;
        const float right = ctx.origin.x + ctx.size.x;
        const float bottom = ctx.origin.y + ctx.size.y;
        const float x0 = ctx.origin.x + m.marginX + 12.0f * s;
        // The +32 credits the last tile with the gap it does not need. At scale 1, 1800 units of
        // width give (1800 + 32) / 242, which truncates to 7 tiles.
        const int visible = std::max(1, (int)((right - x0 + 32.0f * s) / (kTilePitch * s)));
        // Tiles scrolled up under the hero lie outside the clip region, so hover is limited to the
        // rail band.
        const bool mouseInRails = ctx.mouse.y >= top && ctx.mouse.y < bottom;

        list->PushClipRect(ImVec2(ctx.origin.x, top), ImVec2(right, bottom), true);
        for (size_t i = 0; i < rails.size(); i++) {
            const float y = top + (float)i * kRailPitch * s - offset;
            // Skips rails lying wholly above or below the clipped band.
            if (!(top < y + kRailPitch * s && y < bottom))
                continue;
            const Rail &rail = rails[i];
            const std::string title = kKinds[(size_t)rail.kind].title;
            // Skips a rail whose title would reach past the bottom edge.
            if (y + widgets::textSize(m.body, title, 0.0f).y > bottom)
                continue;
            LinearFocus &focus = railFocus[(size_t)rail.kind];
            const int count = (int)rail.games.size();
            // Pulls first back when a rail has shrunk: 5 games with 7 visible give first 0.
            focus.first = std::min(focus.first, std::max(count - visible, 0));
            focus.scrollToShow(visible);

            const bool focusedRail = (int)i == focusRail;
            widgets::text(list, m.body, ImVec2(ctx.origin.x + m.marginX, y), focusedRail ? pal.text : pal.textSecondary,
                          title);
            const int end = std::min(count, focus.first + visible);
            for (int g = std::max(0, focus.first); g < end; g++) {
                const ImVec2 pos(x0 + (float)(g - focus.first) * kTilePitch * s, y + 52.0f * s);
                // Only the focused rail's tiles animate their focus.
                const float amount = focusedRail ? tweens.at(g, ctx.now) : 0.0f;
                const GameRef &game = rail.games[(size_t)g];
                if (widgets::tile(list, m, pos, ImVec2(kTileW * s, kTileH * s), gameTileArgs(host, game, amount)) &&
                    mouseInRails) {
                    hoverRail = (int)i;
                    hoverGame = g;
                }
            }
        }
        list->PopClipRect();
    }

    Host &host;
    Shell &shell;
    std::vector<Rail> rails;
    // Indexed by kind, and kept for lists that have no rail right now.
    std::array<LinearFocus, kKinds.size()> railFocus{};
    int32_t focusKind = 0;
    // -1 until refresh finds a rail.
    int32_t focusRail = -1;
    bool canResume = false;
    Tween scroll;
    bool scrollSet = false;
    float scrollScale = 0.0f;
    widgets::FocusTweens tweens;
    // Starts off-screen, and mouseSeen keeps the first draw from reading it as a move.
    ImVec2 lastMouse{-FLT_MAX, -FLT_MAX};
    bool mouseSeen = false;
    float wheelRest = 0.0f;
};

}  // namespace

std::unique_ptr<Screen> makeHomeScreen(Host &host, Shell &shell)
{
    return std::make_unique<HomeScreen>(host, shell);
}

}  // namespace tv
}  // namespace cx
