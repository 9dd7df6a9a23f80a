/*
 * A modal letter picker pushed over the Library. It shows a grid of kCount cells taken from
 * LettersScreen::kLetters in LibraryScreen::kColumns columns, and dims the cells that no library
 * name starts with. Confirm or a click on a cell jumps the owning LibraryScreen's grid to the
 * first name with that initial, then pops the picker. Focus is a GridFocus moved by intents or by
 * the pointer. The picker reads and writes the owner's names, games, grid and railFocus fields
 * directly, so the owner has to outlive it on the shell's stack.
 */
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "tv/screens_library.h"
#include "tv/shell.h"

#include <algorithm>
#include <cstdint>

namespace cx {
namespace tv {

namespace {

constexpr float kLetterCell = 96.0f;
constexpr float kLetterGap = 16.0f;
constexpr float kLetterPanelPad = 36.0f;
constexpr float kLetterTitleGap = 20.0f;
constexpr float kLetterTextSize = 44.0f;
constexpr float kLetterScrim = 0.6f;

// Bit i set when some name starts with letter i of the picker.
uint64_t lettersPresent(const std::vector<std::string> &names)
{
    uint64_t present = 0;
    for (const std::string &name : names) {
        const char c = initialOf(name);
        if (c >= 'A' && c <= 'Z')
            present |= uint64_t(1) << (c - 'A');
        else if (c >= '0' && c <= '9')
            present |= uint64_t(1) << (26 + c - '0');
    }
    return present;
}

}  // namespace

// The incoming focus is clamped into 0..kCount-1. The owner may be null: then every cell is drawn
// muted and accept does nothing.
LettersScreen::LettersScreen(Host &host, Shell &shell, LibraryScreen *owner, int focused)
    : host(host), shell(shell), owner(owner)
{
    grid = GridFocus{kCount, LibraryScreen::kColumns, std::clamp(focused, 0, kCount - 1), 0};
}

// Nothing happens, and the picker stays open, when no name has the chosen initial. The owner is
// refreshed before its grid index is set, so the clamp to count-1 uses the owner's current game
// count.
void LettersScreen::accept()
{
    if (!owner || grid.index < 0 || grid.index >= kCount)
        return;
    const int index = firstWithInitial(owner->names, kLetters[grid.index]);
    if (index < 0)
        return;
    owner->refresh();
    if (!owner->games.empty()) {
        // Focus leaves the tabs for the grid, and remember records the new position in the owner's
        // focus memory.
        owner->railFocused = false;
        owner->grid.index = std::min(index, owner->grid.count - 1);
        owner->remember();
    }
    shell.pop();
}

void LettersScreen::intent(Intent i)
{
    switch (i) {
    case Intent::Up:
        grid.move(0, -1);
        break;
    case Intent::Down:
        grid.move(0, 1);
        break;
    case Intent::Left:
        grid.move(-1, 0);
        break;
    case Intent::Right:
        grid.move(1, 0);
        break;
    case Intent::Confirm:
        accept();
        break;
    default:
        break;
    }
}

std::vector<widgets::Hint> LettersScreen::hints() const
{
    return {{host.glyph(Intent::Confirm), "Jump"}, {host.glyph(Intent::Back), "Back"}};
}

void LettersScreen::draw(const DrawCtx &ctx)
{
    const theme::Palette &pal = theme::pal();
    ImDrawList *dl = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const int cols = LibraryScreen::kColumns;
    // rows sizes the panel only; each cell's own row comes from i / cols in the loop below.
    const int rows = kCount / cols;

    widgets::scrim(dl, ctx.origin, ctx.size, kLetterScrim);
    const float cellsW = ((float)cols * kLetterCell + (float)(cols - 1) * kLetterGap) * s;
    const float cellsH = ((float)rows * kLetterCell + (float)(rows - 1) * kLetterGap) * s;
    const float pw = cellsW + 2.0f * kLetterPanelPad * s;
    // From the top down: padding, the title line, a gap, the cell block, then padding.
    const float ph = kLetterPanelPad * s + m.body + kLetterTitleGap * s + cellsH + kLetterPanelPad * s;
    const ImVec2 pos(ctx.origin.x + (ctx.size.x - pw) * 0.5f, ctx.origin.y + (ctx.size.y - ph) * 0.5f);
    widgets::panel(dl, m, pos, ImVec2(pw, ph));
    const std::string title = "Jump to letter";
    const float titleX = pos.x + (pw - widgets::textWidth(m.body, title)) * 0.5f;
    widgets::text(dl, m.body, ImVec2(titleX, pos.y + kLetterPanelPad * s), pal.text, title);

    bool moved = false;
    if (mouseSeen)
        moved = ctx.mouse.x != lastMouse.x || ctx.mouse.y != lastMouse.y;
    lastMouse = ctx.mouse;
    mouseSeen = true;

    const ImVec2 origin(pos.x + kLetterPanelPad * s, pos.y + kLetterPanelPad * s + m.body + kLetterTitleGap * s);
    const float cell = kLetterCell * s;
    const float pitch = (kLetterCell + kLetterGap) * s;
    const float size = kLetterTextSize * s;
    // Recomputed on every draw from the owner's current names, so dimming follows any change in
    // the library.
    const uint64_t present = owner ? lettersPresent(owner->names) : 0;
    tweens.update(kCount, grid.index, 0, ctx.now);
    int hovered = -1;
    for (int i = 0; i < kCount; i++) {
        const ImVec2 a(origin.x + (float)(i % cols) * pitch, origin.y + (float)(i / cols) * pitch);
        const ImVec2 b(a.x + cell, a.y + cell);
        const bool focused = i == grid.index;
        dl->AddRectFilled(a, b, focused ? pal.cardHover : pal.card, 12.0f * s);
        const float t = focused ? tweens.at(i, ctx.now) : 0.0f;
        // The focus ring fades in with its tween, and is skipped while it is still nearly
        // invisible.
        if (t > 0.01f)
            dl->AddRect(a, b, ui::colorWithAlpha(pal.text, t), 12.0f * s, 0, m.focusRing * t);
        const std::string letter(1, kLetters[i]);
        const float lw = widgets::textWidth(size, letter);
        widgets::text(dl, size, ImVec2(a.x + (cell - lw) * 0.5f, a.y + (cell - size) * 0.5f),
                      (present >> i) & 1 ? pal.text : pal.muted, letter);
        if (ctx.hovered && ctx.mouse.x >= a.x && ctx.mouse.x < b.x && ctx.mouse.y >= a.y && ctx.mouse.y < b.y)
            hovered = i;
    }
    if (hovered < 0)
        return;
    // The pointer takes focus only when it moves or clicks, so a pointer resting on one cell does
    // not override d-pad movement.
    if (moved || ctx.clicked)
        grid.index = hovered;
    if (ctx.clicked)
        accept();
}

}  // namespace tv
}  // namespace cx
