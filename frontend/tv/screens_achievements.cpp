// The Achievements screen: the running game's leaderboard trackers and
// achievements under a header with its icon, title, unlock count and mode;
// without a running game, the games that have achievements with the user's
// progress, where a game of the library can be started; a message when
// achievements are missing from this build or nobody is signed in. Every
// intent and draw rebuilds everything from the host, so sign-in, a game
// starting or a finished games refresh shows on the next frame; the screen
// keeps only its focus (in the shell's focus memory), scroll and pointer.
#include "tv/screens.h"

#include "desktop/theme.h"
#include "tv/host.h"
#include "tv/list_scroll.h"
#include "tv/shell.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

// What the screen shows.
enum class AchView : int32_t { NotAvailable = 0, SignedOut = 1, ThisGame = 2, GamesList = 3 };

// Focus memory keys, one per list view, so the running game's list and the games list each keep
// their own remembered index and row key in the shell.
const char *const kAchRowsKey = "achievements/rows";
const char *const kAchGamesKey = "achievements/games";
// Vertical space between rows before scaling; draw multiplies it by the metrics scale.
constexpr float kAchRowGap = 14.0f;

// Between frames it keeps only the focus, scroll, tweens, pointer, lastView and the one-shot
// gameId: each refresh replaces header, items, games and rows from the host.
class AchievementsScreen : public Screen
{
public:
    AchievementsScreen(Host &host, Shell &shell, unsigned gameId) : host(host), shell(shell), gameId(gameId)
    {
        // Only the state before the first refresh, which overwrites the whole header from the
        // host.
        header.available = true;
    }

    const char *id() const override { return "achievements"; }
    void intent(Intent i) override;
    void draw(const DrawCtx &ctx) override;
    std::vector<widgets::Hint> hints() const override;

private:
    // One line of the list. Its texts are made only when it is drawn
    // (rowArgs): the games list can hold hundreds of games.
    struct Row {
        // Trackers use "t" plus the id, achievements "a" plus the id and games the decimal id, so
        // a tracker and an achievement with the same number never match the same remembered key.
        std::string key;    // identity in the focus memory
        uint32_t id = 0;    // achievement or game id
        // Valid only until the next refresh, which rebuilds both vectors.
        size_t source = 0;  // index in `items` or `games`
        // Off for trackers: step, hover and the restored focus all skip rows that are not
        // selectable.
        bool selectable = true;
        bool dim = false;
        bool picture = true;
        bool tall = true;
        bool playable = false; // confirm starts the row's game
    };

    void refresh();
    // ThisGame uses the rows key and the other views use the games key; only the games list uses
    // the latter, since the message views have no rows.
    const char *focusKey() const { return view == AchView::ThisGame ? kAchRowsKey : kAchGamesKey; }
    // Focuses the row and remembers it under the view's focus key.
    void focusRow(int index);
    // The nearest selectable row after `from` in the direction; -1 when none.
    int nextSelectable(int from, int direction) const;
    void step(int direction);
    void confirm();
    widgets::RowArgs rowArgs(const Row &row) const;
    // Tall rows hold an achievement with its picture; e.g. at scale 1.5 a tall row is 168 pixels
    // and a short one 108.
    float rowHeight(const Row &row, float s) const { return (row.tall ? 112.0f : 72.0f) * s; }
    void drawMessage(const DrawCtx &ctx, float width, const theme::Palette &pal);
    void drawGameHeader(const DrawCtx &ctx, float left, float right, const theme::Palette &pal);

    Host &host;
    Shell &shell;
    // Applied by the first refresh that lands in the games list, then cleared, so later refreshes
    // go back to the remembered focus.
    unsigned gameId; // the game to focus once in the games list; 0 none
    AchHeader header;
    AchView view = AchView::GamesList;
    // Starts at NotAvailable so the first drawn list counts as a view change and its scroll starts
    // at the top.
    AchView lastView = AchView::NotAvailable; // the view the scroll was last set for
    std::vector<AchItem> items;
    std::vector<AchGame> games;
    std::vector<Row> rows;
    // Stays -1 while no row is focused: in the message views, in an empty list or in a list of
    // only trackers.
    int32_t focused = -1;
    // The games of the list that are in the library, counted for the games list heading.
    int32_t libraryCount = 0;
    ListScroll scroll;
    widgets::FocusTweens tweens;
    PointerMemory pointer;
};

// Resets every list and the focus, then picks the view from the header in this order: unavailable,
// signed out, a running game, else the games list. The two message views return with no rows, so
// step, confirm and hints find nothing focused.
void AchievementsScreen::refresh()
{
    header = host.achHeader();
    rows.clear();
    items.clear();
    games.clear();
    focused = -1;
    libraryCount = 0;
    if (!header.available) {
        view = AchView::NotAvailable;
        return;
    }
    if (!header.signedIn) {
        view = AchView::SignedOut;
        return;
    }
    if (header.hasGame) {
        view = AchView::ThisGame;
        items = host.achItems();
        rows.reserve(items.size());
        for (size_t i = 0; i < items.size(); i++) {
            const AchItem &item = items[i];
            Row row;
            // Item kind 1 is a tracker: shown dim and short, without a picture or points, and
            // never focusable.
            const bool tracker = item.kind == 1;
            row.key = (tracker ? "t" : "a") + std::to_string(item.id);
            row.id = item.id;
            row.source = i;
            row.selectable = !tracker;
            row.dim = tracker;
            row.picture = !tracker;
            row.tall = !tracker;
            rows.push_back(std::move(row));
        }
    } else {
        view = AchView::GamesList;
        games = host.achGames();
        rows.reserve(games.size());
        for (size_t i = 0; i < games.size(); i++) {
            const AchGame &game = games[i];
            Row row;
            row.key = std::to_string(game.id);
            row.id = game.id;
            row.source = i;
            // Games outside the library stay focusable so the list can be browsed, but they are
            // dimmed and cannot be started.
            row.dim = !game.inLibrary;
            row.tall = false;
            row.playable = game.inLibrary;
            libraryCount += game.inLibrary ? 1 : 0;
            rows.push_back(std::move(row));
        }
    }

    // Focus is restored in rising priority: the remembered index, then the row whose key was
    // remembered (so focus follows the same row when the order changes), then the requested game
    // id.
    const std::string key = focusKey();
    int p = shell.focus.get(key, 0);
    const std::string remembered = shell.focus.getItem(key);
    const int count = (int)rows.size();
    if (!remembered.empty())
        for (int i = 0; i < count; i++)
            if (rows[(size_t)i].key == remembered)
                p = i;
    if (view == AchView::GamesList && gameId != 0) {
        const std::string wanted = std::to_string(gameId);
        for (int i = 0; i < count; i++)
            if (rows[(size_t)i].key == wanted)
                p = i;
        // Cleared even when the game is not in the list, so the request is tried only once.
        gameId = 0;
    }
    // An empty list keeps focused at -1 and stores nothing in the focus memory.
    if (count == 0)
        return;
    // Clamped because the list can have shrunk since the index was stored. Landing on a tracker
    // moves focus to the next selectable row below, else above; e.g. with rows tracker, tracker,
    // achievement and p 0, row 2 is focused. With no selectable row focus stays -1.
    p = std::clamp(p, 0, count - 1);
    int f = rows[(size_t)p].selectable ? p : nextSelectable(p, 1);
    if (f < 0)
        f = nextSelectable(p, -1);
    if (f >= 0)
        focusRow(f);
}

// Storing the key as well as the index lets refresh find the same row again after rows are added
// or reordered.
void AchievementsScreen::focusRow(int index)
{
    focused = index;
    shell.focus.put(focusKey(), index);
    shell.focus.putItem(focusKey(), rows[(size_t)index].key);
}

// Starting at from + direction means from -1 with direction 1 checks row 0 first; trackers are
// skipped.
int AchievementsScreen::nextSelectable(int from, int direction) const
{
    for (int i = from + direction; i >= 0 && i < (int)rows.size(); i += direction)
        if (rows[(size_t)i].selectable)
            return i;
    return -1;
}

// Stops at either end without wrapping, and does nothing while no row is focused.
void AchievementsScreen::step(int direction)
{
    if (focused < 0)
        return;
    const int next = nextSelectable(focused, direction);
    if (next >= 0)
        focusRow(next);
}

// A game can only be started from the base layer's games list and only from a playable row; the
// host starts it and the shell is told of the launch.
void AchievementsScreen::confirm()
{
    if (inMenu || view != AchView::GamesList || focused < 0 || (size_t)focused >= rows.size())
        return;
    const Row &row = rows[(size_t)focused];
    if (!row.playable)
        return;
    host.achPlay(row.id);
    shell.launched();
}

// Refreshing first makes the intent act on the host's current data, so the focused index is
// checked against the rows it is used with. Intents other than Up, Down and Confirm are ignored
// here.
void AchievementsScreen::intent(Intent i)
{
    refresh();
    switch (i) {
    case Intent::Up:
        step(-1);
        break;
    case Intent::Down:
        step(1);
        break;
    case Intent::Confirm:
        confirm();
        break;
    default:
        break;
    }
}

// Uses confirm's test, so Play is hinted exactly when confirm would start a game; the state comes
// from the last refresh. Back is labelled Menu in the in-game menu and Home otherwise.
std::vector<widgets::Hint> AchievementsScreen::hints() const
{
    std::vector<widgets::Hint> out;
    if (!inMenu && view == AchView::GamesList && focused >= 0 && (size_t)focused < rows.size() &&
        rows[(size_t)focused].playable)
        out.push_back({host.glyph(Intent::Confirm), "Play"});
    out.push_back({host.glyph(Intent::Back), inMenu ? "Menu" : "Home"});
    return out;
}

// Built only for rows drawn this frame. Images are requested from the host by URL on every draw;
// an empty URL leaves the art empty.
widgets::RowArgs AchievementsScreen::rowArgs(const Row &row) const
{
    widgets::RowArgs args;
    args.enabled = !row.dim;
    if (view == AchView::ThisGame) {
        const AchItem &item = items[row.source];
        args.label = item.title;
        args.detail = item.description;
        args.note = item.status;
        // Trackers show no points value.
        if (item.kind != 1)
            args.value = std::to_string(item.points) + " pts";
        if (row.picture && !item.imageUrl.empty()) {
            const Image picture = host.achImage(item.imageUrl);
            args.art = picture.texture;
            args.artW = picture.width;
            args.artH = picture.height;
        }
    } else {
        const AchGame &game = games[row.source];
        // With known progress the count reads unlocked/total, e.g. 3/10; otherwise just the total,
        // e.g. 10.
        const std::string counts = game.progressKnown
                                       ? std::to_string(game.unlocked) + "/" + std::to_string(game.total)
                                       : std::to_string(game.total);
        args.label = game.title + " \xC2\xB7 " + counts + " achievements";
        if (row.picture && !game.iconUrl.empty()) {
            const Image picture = host.achImage(game.iconUrl);
            args.art = picture.texture;
            args.artW = picture.width;
            args.artH = picture.height;
        }
    }
    // Rows without a picture, the trackers, get no art slot at all.
    args.artSlot = row.picture;
    args.squareArt = row.picture;
    return args;
}

// The panel is capped at 1100 scaled pixels and centred in the screen area. The text wraps 48
// scaled pixels in from each side, and the panel height follows the wrapped text. E.g. at scale 1
// and width 1600: the panel is 1100 wide, the wrap width 1004 and the height 96 plus the text
// height.
void AchievementsScreen::drawMessage(const DrawCtx &ctx, float width, const theme::Palette &pal)
{
    const float s = ctx.metrics.scale;
    // Only called for the two message views: NotAvailable gets the first text and SignedOut the
    // second.
    const char *message = view == AchView::NotAvailable ? "RetroAchievements is not available in this build"
                                               : "Sign in from Settings > Achievements in desktop mode";
    const float pw = std::min(width, 1100.0f * s);
    const float wrap = std::max(1.0f, pw - 96.0f * s);
    const float ph = 96.0f * s + widgets::textSize(ctx.metrics.body, message, wrap).y;
    const ImVec2 at(ctx.origin.x + (ctx.size.x - pw) * 0.5f, ctx.origin.y + (ctx.size.y - ph) * 0.5f);
    widgets::panel(ctx.drawList, ctx.metrics, at, ImVec2(pw, ph));
    widgets::text(ctx.drawList, ctx.metrics.body, ImVec2(at.x + 48.0f * s, at.y + 48.0f * s), pal.text, message, 0.0f,
                  wrap);
}

void AchievementsScreen::drawGameHeader(const DrawCtx &ctx, float left, float right, const theme::Palette &pal)
{
    ImDrawList *list = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const float y0 = ctx.origin.y;
    const float box = 96.0f * s;
    const ImVec2 boxMin(left, y0);
    const ImVec2 boxMax(left + box, y0 + box);
    list->AddRectFilled(boxMin, boxMax, pal.imageWell, 8.0f * s);
    if (!header.iconUrl.empty()) {
        const Image icon = host.achImage(header.iconUrl);
        // A zero texture or a non-positive size leaves the well empty with only its frame.
        if (icon.texture != 0 && icon.width > 0 && icon.height > 0) {
            // Fits the icon inside the box keeping its aspect and centres it; e.g. with box 96 and
            // a 64x32 icon, k is 1.5, the icon is drawn 96x48 and starts 24 pixels down.
            const float k = std::min(box / (float)icon.width, box / (float)icon.height);
            const ImVec2 drawn((float)icon.width * k, (float)icon.height * k);
            const ImVec2 min(left + (box - drawn.x) * 0.5f, y0 + (box - drawn.y) * 0.5f);
            list->AddImage(ImTextureRef((ImTextureID)icon.texture), min, ImVec2(min.x + drawn.x, min.y + drawn.y),
                           ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
        }
    }
    // The border is drawn after the image so it lies over the icon's edges.
    list->AddRect(boxMin, boxMax, pal.border, 8.0f * s, 0, 2.0f * s);

    const float tx = left + 124.0f * s;
    const float tw = std::max(1.0f, right - tx);
    widgets::text(list, m.heading, ImVec2(tx, y0), pal.text, header.title, tw);
    const float countY = y0 + m.heading + 4.0f * s;
    const std::string counts =
        std::to_string(header.unlocked) + " of " + std::to_string(header.total) + " achievements";
    widgets::text(list, 28.0f * s, ImVec2(tx, countY), pal.textSecondary, counts, tw);

    // The pill's edge is gold for the exact mode text Hardcore, the warning colour for any mode
    // starting with "Softcore (", and muted otherwise; only Hardcore also gets gold text.
    const bool hardcore = header.mode == "Hardcore";
    const bool pausedHardcore = header.mode.rfind("Softcore (", 0) == 0;
    const ImVec2 pill(tx, countY + 28.0f * s + 8.0f * s);
    // The pill is the mode text plus 14 scaled pixels on each side, capped at the column width.
    const float pillW = std::min(tw, widgets::textWidth(m.caption, header.mode) + 28.0f * s);
    const ImU32 edge = hardcore ? pal.gold : pausedHardcore ? pal.warning : pal.muted;
    list->AddRect(pill, ImVec2(pill.x + pillW, pill.y + 32.0f * s), edge, 16.0f * s, 0, 2.0f * s);
    widgets::text(list, m.caption, ImVec2(pill.x + 14.0f * s, pill.y + 4.0f * s),
                  hardcore ? pal.gold : pal.textSecondary, header.mode, pillW - 28.0f * s);
}

// Refreshes before drawing, so sign-in or a game start shows on this frame. Pointer movement is
// sampled every frame, even for the message views.
void AchievementsScreen::draw(const DrawCtx &ctx)
{
    refresh();
    const theme::Palette &pal = theme::pal();
    ImDrawList *list = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const float x0 = ctx.origin.x;
    const float y0 = ctx.origin.y;
    const float w = ctx.size.x;
    const float yb = y0 + ctx.size.y;
    const bool moved = pointer.moved(ctx.mouse);

    if (view == AchView::NotAvailable || view == AchView::SignedOut) {
        // In the menu the message uses the panel's full width; on the base layer the side margins
        // are taken off.
        drawMessage(ctx, inMenu ? w : w - 2.0f * m.marginX, pal);
        return;
    }
    float left, right;
    if (inMenu) {
        // In the in-game menu the list is inset on both sides by half the width that focusZoom
        // adds plus two focus rings; e.g. w 1000, focusZoom 1.04 and focusRing 4 give an inset of
        // 28.
        const float e = (m.focusZoom - 1.0f) * 0.5f * w + 2.0f * m.focusRing;
        left = x0 + e;
        right = x0 + w - e;
    } else {
        const ImVec2 tab(x0 + m.marginX, y0);
        list->AddRectFilled(tab, ImVec2(tab.x + 344.0f * s, tab.y + 54.0f * s), pal.cardHover, 10.0f * s);
        widgets::text(list, m.body, ImVec2(tab.x + 20.0f * s, tab.y + 12.0f * s), pal.text,
                      view == AchView::ThisGame ? "This game" : "Jaguar games", 304.0f * s);
        // On the base layer a tab on the left names the view, and the list starts 408 scaled
        // pixels past the margin.
        left = x0 + m.marginX + 408.0f * s;
        right = x0 + w - m.marginX;
    }
    const float cw = std::max(1.0f, right - left);

    // The list top lies below the one-line games heading, or below the game header with its
    // 96-pixel icon and mode pill.
    float lt;
    if (view == AchView::GamesList) {
        const size_t n = rows.size();
        const std::string heading = std::to_string(n) + (n == 1 ? " game" : " games") + " with achievements \xC2\xB7 " +
                                    std::to_string(libraryCount) + " in your library";
        widgets::text(list, m.small, ImVec2(left, y0), pal.muted, heading, cw);
        lt = y0 + 46.0f * s;
    } else {
        drawGameHeader(ctx, left, right, pal);
        lt = y0 + 156.0f * s;
    }
    if (rows.empty()) {
        widgets::text(list, m.body, ImVec2(left, lt), pal.muted,
                      view == AchView::ThisGame ? "This game has no achievements yet." : "No Jaguar games to show yet.");
        return;
    }

    // Offsets of the rows from the list top.
    const float gap = kAchRowGap * s;
    // Each row's top measured from the list top, with the trailing gap taken off the total; e.g.
    // at scale 1 rows tall, tall, short give offsets 0, 126 and 252 and a total of 324.
    std::vector<float> offsets(rows.size());
    float total = 0.0f;
    for (size_t i = 0; i < rows.size(); i++) {
        offsets[i] = total;
        total += rowHeight(rows[i], s) + gap;
    }
    total -= gap;
    const float vh = yb - lt;
    // On a view change the scroll starts from the top and follow is told to jump, so the other
    // list's scroll position is not carried over.
    const bool switched = view != lastView;
    const float start = switched ? 0.0f : scroll.target;
    // Keeps the focused row in view, or only clamps the scroll when nothing is focused.
    const float aim = focused >= 0 ? ListScroll::keepInView(start, offsets[(size_t)focused],
                                                            rowHeight(rows[(size_t)focused], s), vh, total)
                                   : ListScroll::clampTo(start, vh, total);
    const float offset = scroll.follow(aim, s, switched, ctx.now);
    lastView = view;
    tweens.update((int)rows.size(), focused, (int)view, ctx.now);

    int hovered = -1;
    // The clip reaches 12 scaled pixels above the list top; rows entirely outside the clip are
    // neither built nor drawn.
    const float clipTop = lt - 12.0f * s;
    list->PushClipRect(ImVec2(x0, clipTop), ImVec2(x0 + w, yb), true);
    for (size_t i = 0; i < rows.size(); i++) {
        const Row &row = rows[i];
        const float h = rowHeight(row, s);
        const float top = lt + offsets[i] - offset;
        if (top + h < clipTop || top > yb)
            continue;
        widgets::RowArgs args = rowArgs(row);
        args.focus = (int)i == focused ? tweens.at((int)i, ctx.now) : 0.0f;
        const bool over = widgets::row(list, m, ImVec2(left, top), ImVec2(cw, h), args);
        // A row counts as hovered only when it is selectable and the pointer is within the list's
        // vertical range, not over the strip above it that the clip leaves visible.
        if (over && row.selectable && ctx.mouse.y >= lt && ctx.mouse.y < yb)
            hovered = (int)i;
    }
    list->PopClipRect();
    // Arrows show that there is more above or below; the half-pixel slack ignores rounding.
    if (offset > 0.5f)
        widgets::moreArrow(list, m, ImVec2(left + cw * 0.5f, lt - 4.0f * s), true);
    if (total - 0.5f > offset + vh)
        widgets::moreArrow(list, m, ImVec2(left + cw * 0.5f, yb - 10.0f * s), false);

    // A resting pointer does not take focus from keyboard or pad navigation: only movement or a
    // click focuses the hovered row.
    if (hovered >= 0 && (moved || ctx.clicked))
        focusRow(hovered);
    const bool overList = ctx.hovered && ctx.mouse.x >= left && ctx.mouse.x < right && ctx.mouse.y >= lt &&
                          ctx.mouse.y < yb;
    if (overList) {
        const int steps = pointer.wheelSteps(ctx.wheel);
        // Positive wheel steps move the focus up; the number of steps is capped at the row count.
        for (int k = 0; k < std::min(std::abs(steps), (int)rows.size()); k++)
            step(steps > 0 ? -1 : 1);
    }
    // The click has already focused the hovered row above, so confirm acts on the clicked row.
    if (hovered >= 0 && ctx.clicked)
        confirm();
}

}  // namespace

std::unique_ptr<Screen> makeAchievementsScreen(Host &host, Shell &shell, unsigned gameId)
{
    return std::make_unique<AchievementsScreen>(host, shell, gameId);
}

}  // namespace tv
}  // namespace cx
