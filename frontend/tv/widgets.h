// The drawing kit of TV mode: TV screens draw shapes, text and pictures
// straight into a Dear ImGui draw list through these functions and use no
// Dear ImGui widgets. Sizes come from Metrics; colours are the active theme
// palette's, read anew on every call, so a theme change shows on the next
// frame (only scrims and shadows are black and pictures untinted). Text uses
// the current Dear ImGui font at the given pixel size. Positions are screen
// pixels, y downwards; a rectangle is its top-left corner and its size.
// UI thread, inside a Dear ImGui frame.
#pragma once

#include "tv/style.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace tv {
namespace widgets {

// One line of text as drawn, for the position probe.
struct TextAt {
    std::string text; // after shortening
    ImVec2 pos;       // top-left corner
    float size;       // font size
};

// The probes: every text the kit draws is copied into the installed vectors.
// Only tests install them; the caller keeps a vector alive until it
// installs null again. Install and remove between frames.
void setTextProbe(std::vector<std::string> *probe);
void setTextPosProbe(std::vector<TextAt> *probe);

// The focus highlight of one list, cross-fading the old and the new focused
// item. Call update every frame before drawing, then pass at(i) as the
// item's focus.
struct FocusTweens {
    std::vector<Tween> tweens;
    int32_t focused = -1;
    int32_t key = -1; // the caller's identity of the list shown

    // A new key or item count starts a new list with the focused item fully
    // highlighted at once; otherwise a focus change fades.
    void update(int count, int focus, int listKey, double now);
    // 0..1; 0 for an item outside the list.
    float at(int index, double now) const;
};

// One button hint: the glyph of the button (empty when the action has no
// button) and what it does.
struct Hint {
    std::string glyph;
    std::string label;
};

struct RowArgs {
    std::string label;
    std::string detail; // second line; empty for none
    std::string note;   // third line; empty for none
    bool enabled = true;
    float focus = 0.0f; // highlight 0..1
    uint32_t art = 0;   // texture name; 0 for none
    int32_t artW = 0;
    int32_t artH = 0;
    bool artSlot = false;   // keep the picture area even without a picture
    bool squareArt = false; // square picture area instead of 16:9
    std::string value;      // right-aligned value; empty for none
};

struct TileArgs {
    std::string title;
    bool disc = false; // shows the "CD" badge
    uint32_t art = 0;  // texture name; 0 for none
    int32_t artW = 0;
    int32_t artH = 0;
    float focus = 0.0f;
};

// Black over the rectangle at the opacity (0..1), square corners.
void scrim(ImDrawList *list, ImVec2 pos, ImVec2 size, float opacity);
// A rounded box in the nearly opaque background colour.
void panel(ImDrawList *list, const Metrics &m, ImVec2 pos, ImVec2 size);
// A triangle that marks more of a list above (up) or below.
void moreArrow(ImDrawList *list, const Metrics &m, ImVec2 centre, bool up);

// Measures as Dear ImGui draws; an empty text measures (0, 0).
ImVec2 textSize(float size, const std::string &text, float wrapWidth);
float textWidth(float size, const std::string &text);
// Draws one text. wrapWidth > 0 wraps it there; otherwise a text wider than
// maxWidth (when positive) is shortened to whole characters and "...".
// Returns the drawn size.
ImVec2 text(ImDrawList *list, float size, ImVec2 pos, ImU32 colour, const std::string &s, float maxWidth = 0.0f,
            float wrapWidth = 0.0f);
// Greedy word wrap on spaces; words wider than maxWidth are split between
// characters. More than maxLines (when at least 1) lines end in "...".
// maxWidth <= 0 gives the words on one line.
std::vector<std::string> wrapLines(float size, const std::string &s, float maxWidth, int maxLines);
// Lines one below the other, gap pixels apart; right-aligned lines end at
// pos.x. Returns (widest line, total height).
ImVec2 textLines(ImDrawList *list, float size, ImVec2 pos, ImU32 colour, const std::vector<std::string> &lines,
                 float gap, bool rightAligned);
// "7 Mar 2024" in local time; empty when the time cannot be converted.
std::string formatDate(int64_t unixSeconds);

// Removes the hints without a glyph, keeping the order of the rest.
void dropUnbound(std::vector<Hint> &hints);
// Hints left to right; in a narrow bar earlier hints drop out so that the
// last one keeps its room. fontSize <= 0 uses m.small.
void hintBar(ImDrawList *list, const Metrics &m, ImVec2 pos, float width, const std::vector<Hint> &hints,
             float fontSize = 0.0f);
// A notice box with a warning outline; returns its height.
float banner(ImDrawList *list, const Metrics &m, ImVec2 pos, float width, const std::string &s);

// A list row and a game tile, zoomed and outlined by their focus. True when
// the mouse is over the unzoomed rectangle of the hovered window.
bool row(ImDrawList *list, const Metrics &m, ImVec2 pos, ImVec2 size, const RowArgs &args);
bool tile(ImDrawList *list, const Metrics &m, ImVec2 pos, ImVec2 size, const TileArgs &args);

}  // namespace widgets
}  // namespace tv
}  // namespace cx
