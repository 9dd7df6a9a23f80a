/*
 * Builds and runs the Details screen's action list. Refresh first checks that the game's path is
 * still in one of the host's game lists. If it is, refresh lists Play, one row per save state the
 * host can load, the favourite toggle and, when the host gives an achievements id, Achievements.
 * Intent and draw each refresh first, then move the linear focus or draw. Accept turns the focused
 * row into a launch request, a favourite toggle or a switch to the Achievements section. Draw puts
 * the game's tile on the left, with the title, the kind line and the scrolling action rows beside
 * it.
 */
#include "tv/screens_details.h"

#include "desktop/theme.h"
#include "host/paths.h"
#include "tv/game_tile.h"
#include "tv/screens.h"
#include "tv/shell.h"

#include <algorithm>
#include <cstdlib>

namespace cx {
namespace tv {

namespace {

// Space between action rows before scaling.
constexpr float kDetailsRowGap = 12.0f;

// Linear search by exact path, so the game is matched by its file path, not its title.
bool listHoldsPath(const std::vector<GameRef> &list, const std::string &path)
{
    for (const GameRef &entry : list)
        if (entry.path == path)
            return true;
    return false;
}

// State rows are tall to fit their thumbnail; e.g. at scale 1 a State row is 112 pixels and every
// other row 72.
float detailsRowHeight(const DetailsScreen::Item &item, float s)
{
    return (item.kind == DetailsScreen::Item::State ? 112.0f : 72.0f) * s;
}

}  // namespace

void DetailsScreen::refresh()
{
    items.clear();
    achGameId = 0;
    bool present = false;
    // The game counts as present if its path is in any of the four lists; otherwise no items are
    // built.
    for (List list : {List::Recent, List::Favorites, List::All, List::Disc})
        if (listHoldsPath(host.games(list), game.path)) {
            present = true;
            break;
        }
    if (present) {
        items.push_back(Item{Item::Play, "Play", {}, -1, 0, {}});
        // State rows appear only while the host can load states.
        if (host.canLoadState())
            for (const StateRef &state : host.states(game)) {
                Item item;
                item.kind = Item::State;
                // A negative slot is the automatic state.
                item.label = state.slot < 0 ? "Resume: Auto-save" : "Resume: Slot " + std::to_string(state.slot);
                const std::string date = widgets::formatDate(state.time);
                // A state tied to a file reads as that file's stem, a dash and the date.
                item.detail = state.file.empty() ? date : pathStem(state.file) + " - " + date;
                item.slot = state.slot;
                item.time = state.time;
                item.file = state.file;
                items.push_back(std::move(item));
            }
        items.push_back(Item{Item::Favorite, host.isFavorite(game) ? "Favorite: On" : "Favorite: Off", {}, -1, 0, {}});
        achGameId = host.achGameId(game);
        // The Achievements row appears only when the host gives a nonzero id, which accept passes
        // on.
        if (achGameId != 0)
            items.push_back(Item{Item::Achievements, "Achievements", {}, -1, 0, {}});
    }
    // Keeps the focus within the rebuilt list when rows were added or removed.
    focus.clampTo((int)items.size());
}

// A focus out of range, including on an empty list, does nothing.
void DetailsScreen::accept()
{
    if (focus.index < 0 || (size_t)focus.index >= items.size())
        return;
    const Item &item = items[(size_t)focus.index];
    switch (item.kind) {
    case Item::Play:
        shell.requestLaunch(game, nullptr);
        break;
    case Item::State: {
        // The launch request gets a StateRef rebuilt from the fields copied into the row.
        StateRef state;
        state.slot = item.slot;
        state.time = item.time;
        state.file = item.file;
        shell.requestLaunch(game, &state);
        break;
    }
    case Item::Favorite:
        // Toggles against the host's current value; the next refresh relabels the row.
        host.setFavorite(game, !host.isFavorite(game));
        break;
    case Item::Achievements:
        // Replaces the whole base stack: this screen is retired with it.
        shell.openSection(Section::Achievements, makeAchievementsScreen(host, shell, achGameId));
        break;
    default:
        break;
    }
}

void DetailsScreen::intent(Intent i)
{
    // Refreshes first so the focus moves over, and accepts from, the current rows.
    refresh();
    switch (i) {
    case Intent::Up:
        focus.move(-1);
        break;
    case Intent::Down:
        focus.move(1);
        break;
    case Intent::Confirm:
        accept();
        break;
    default:
        break;
    }
}

std::vector<widgets::Hint> DetailsScreen::hints() const
{
    std::vector<widgets::Hint> out;
    if (!items.empty())
        out.push_back({host.glyph(Intent::Confirm), "Select"});
    out.push_back({host.glyph(Intent::Back), "Back"});
    return out;
}

void DetailsScreen::draw(const DrawCtx &ctx)
{
    refresh();
    const theme::Palette &pal = theme::pal();
    ImDrawList *list = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const float x = ctx.origin.x;
    const float y = ctx.origin.y;
    const double now = ctx.now;
    const bool moved = pointer.moved(ctx.mouse);

    // The game's tile fills a 266 by 372 box; the title and kind line sit 322 scaled pixels right
    // of the margin.
    widgets::tile(list, m, ImVec2(x + m.marginX, y), ImVec2(266.0f * s, 372.0f * s), gameTileArgs(host, game, 0.0f));

    const float tx = x + m.marginX + 322.0f * s;
    const float tw = ctx.size.x - 2.0f * m.marginX - 322.0f * s;
    widgets::text(list, m.heading, ImVec2(tx, y), pal.text, game.title, tw);
    widgets::text(list, 28.0f * s, ImVec2(tx, y + m.heading), pal.textSecondary, gameKindLine(game), tw);
    // A game gone from the library shows only its tile and title, with no action list.
    if (items.empty())
        return;

    const float top = y + 124.0f * s;
    const float bottom = y + ctx.size.y;
    const float visible = bottom - top;
    const float gap = kDetailsRowGap * s;
    std::vector<float> offsets(items.size());
    float total = 0.0f;
    for (size_t i = 0; i < items.size(); i++) {
        offsets[i] = total;
        total += detailsRowHeight(items[i], s) + gap;
    }
    total -= gap;
    const size_t f = (size_t)focus.index;
    const float aim = ListScroll::keepInView(scroll.target, offsets[f], detailsRowHeight(items[f], s), visible, total);
    // Never a jump: the list always glides to its target.
    const float v = scroll.follow(aim, s, false, now);
    tweens.update((int)items.size(), focus.index, 0, now);
    // Rows are at most 900 scaled pixels wide.
    const float rw = std::min(tw, 900.0f * s);

    int hovered = -1;
    const float clipTop = top - 12.0f * s;
    list->PushClipRect(ImVec2(x, clipTop), ImVec2(x + ctx.size.x, bottom), true);
    for (size_t i = 0; i < items.size(); i++) {
        const Item &item = items[i];
        const float h = detailsRowHeight(item, s);
        const float r = top + offsets[i] - v;
        if (r + h < clipTop || r > bottom)
            continue;
        widgets::RowArgs args;
        args.label = item.label;
        args.note = item.detail;
        args.focus = i == f ? tweens.at((int)i, now) : 0.0f;
        if (item.kind == Item::State) {
            args.artSlot = true;
            StateRef state;
            state.slot = item.slot;
            state.time = item.time;
            state.file = item.file;
            const Image thumb = host.stateThumb(game, state);
            args.art = thumb.texture;
            args.artW = thumb.width;
            args.artH = thumb.height;
        }
        // Hover counts only within the list's vertical range, not over the clip strip above it.
        if (widgets::row(list, m, ImVec2(tx, r), ImVec2(rw, h), args) && ctx.mouse.y >= top && ctx.mouse.y < bottom)
            hovered = (int)i;
    }
    list->PopClipRect();
    if (v > 0.5f)
        widgets::moreArrow(list, m, ImVec2(tx + rw * 0.5f, top - 4.0f * s), true);
    if (total - 0.5f > v + visible)
        widgets::moreArrow(list, m, ImVec2(tx + rw * 0.5f, bottom - 10.0f * s), false);

    const int steps = pointer.wheelSteps(ctx.wheel);
    // Only pointer movement or a click focuses the hovered row; wheel steps then move the focus,
    // positive up, at most one step per item.
    if (hovered >= 0 && (moved || ctx.clicked))
        focus.index = hovered;
    for (int k = 0; k < std::min(std::abs(steps), (int)items.size()); k++)
        focus.move(steps > 0 ? -1 : 1);
    // Accepts after the focus was set to the clicked row.
    if (hovered >= 0 && ctx.clicked)
        accept();
}

std::unique_ptr<Screen> makeDetailsScreen(Host &host, Shell &shell, const GameRef &game)
{
    return std::make_unique<DetailsScreen>(host, shell, game);
}

}  // namespace tv
}  // namespace cx
