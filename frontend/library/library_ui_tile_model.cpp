// The game tile's arithmetic and texts, apart from its drawing: picture fit,
// placeholder hue, star geometry, marker, tooltip lines and where a
// gamepad-opened menu goes.
#include "library/library_ui.h"

#include "host/fnv1a.h"
#include "host/paths.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace cx {

namespace {

constexpr float kStarInnerRatio = 0.42f;
// The hot square reaches 2 past the outer radius on each side, so a point just off a star tip
// still counts.
constexpr float kStarHotMargin = 2.0f;
// The room a menu needs below its tile, counted in font heights.
constexpr float kPopupRoomFonts = 14.0f;

std::string tileFormat(const char *label, const std::string &value)
{
    return std::string(label) + value;
}

}  // namespace

// Scales the image to fit inside the box, keeping its aspect, and centres it. For example, a
// 200x100 image in a 100x100 box gives scale min(0.5, 1) = 0.5, size 100x50 and offset (0, 25).
// The negated tests also catch NaN, so zero, negative or NaN image sizes return the CoverRect as
// default-constructed.
CoverRect coverFit(float imageW, float imageH, float boxW, float boxH)
{
    CoverRect fit;
    if (!(imageW > 0.0f) || !(imageH > 0.0f))
        return fit;
    const float scale = std::fmin(boxW / imageW, boxH / imageH);
    fit.w = imageW * scale;
    fit.h = imageH * scale;
    fit.x = (boxW - fit.w) * 0.5f;
    fit.y = (boxH - fit.h) * 0.5f;
    return fit;
}

// The same title always gives the same hue: the hash modulo 360, divided by 360, gives a value
// from 0 up to 359/360.
float placeholderHue(const std::string &title)
{
    return (float)(fnv1a(title.data(), title.size()) % 360u) / 360.0f;
}

// Ten points alternate between outer (even k) and inner (odd k), 36 degrees apart. k = 0 is the
// outer tip straight up, and k = 5 is the inner point straight below the centre at (x, y + 0.42r).
std::array<ImVec2, 10> starVertices(ImVec2 centre, float r)
{
    std::array<ImVec2, 10> points;
    const double step = 3.14159265358979323846 / 5.0; // 36 degrees
    for (int k = 0; k < 10; ++k) {
        const float radius = (k % 2 == 0) ? r : kStarInnerRatio * r;
        const double angle = k * step;
        // Clockwise from straight up, with screen y pointing down.
        points[(size_t)k] = ImVec2(centre.x + radius * (float)std::sin(angle),
                                   centre.y - radius * (float)std::cos(angle));
    }
    return points;
}

// Tests a square, not the star outline, so the corners between the tips also count. With r = 8,
// the mouse is hot within 10 on both axes.
bool starHot(ImVec2 centre, float r, ImVec2 mouse)
{
    const float reach = r + kStarHotMargin;
    return std::fabs(mouse.x - centre.x) <= reach && std::fabs(mouse.y - centre.y) <= reach;
}

const char *markerText(int match)
{
    if (match == 2)
        return "";
    return match == 1 ? "?" : "??";
}

// The checks run in order, so the no-checksum text only appears when match is neither 2 nor 1.
const char *identificationText(const lib::Entry &entry)
{
    if (entry.match == 2)
        return "Verified against the database by checksum.";
    if (entry.match == 1)
        return "Matched by file name only: the checksum is not in the database\n"
               "(modified, translated or a different dump).";
    if (entry.file.kind == 1 && entry.file.crc == 0)
        return "Not identified: no usable checksum (a .chd without session metadata, a .cdi\n"
               "that is not laid out as it describes itself, or a .cue whose track is missing).";
    return "Not in the database; titled from the file name.";
}

// The path always comes first and the identification text always appears. The CRC, region,
// identified-by and last-played lines appear only when they have a value. The missing-cover hint
// stays hidden while a cover is still loading.
std::vector<std::string> tileTooltipLines(const lib::Entry &entry, int64_t lastPlayed, bool placeholder,
                                          bool loading)
{
    std::vector<std::string> lines;
    lines.push_back(entry.file.path);
    if (entry.file.crc != 0) {
        char crc[32];
        // Pads to eight uppercase hex digits, so 0x1A2B prints as "CRC32 00001A2B".
        snprintf(crc, sizeof crc, "CRC32 %08" PRIX32, (uint32_t)entry.file.crc);
        lines.push_back(crc);
    }
    if (!entry.region.empty())
        lines.push_back(tileFormat("Region: ", entry.region));
    if (!entry.matchedBy.empty())
        lines.push_back(tileFormat("Identified by: ", entry.matchedBy));
    lines.push_back(identificationText(entry));
    if (lastPlayed > 0)
        lines.push_back(tileFormat("Last played: ", stamp(lastPlayed)));
    if (placeholder && !loading)
        lines.push_back("No cover: right-click to set one, or drop a PNG on this tile.");
    return lines;
}

// A state without a game name shows only its slot label. Otherwise the label is the game path's
// stem, then " - ", then the slot label.
std::string stateRowLabel(const lib::StateInfo &state)
{
    if (state.game.empty())
        return lib::stateLabel(state.slot);
    return pathStem(state.game) + " - " + lib::stateLabel(state.slot);
}

// With a 16-pixel font, the work area must reach more than 224 pixels below the tile bottom for
// this to return true.
bool popupBelow(float tileBottom, float workBottom, float fontSize)
{
    return workBottom > tileBottom + kPopupRoomFonts * fontSize;
}

}  // namespace cx
