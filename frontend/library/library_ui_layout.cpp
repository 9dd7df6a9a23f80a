// The library window's and home panel's arithmetic and texts, apart from
// the drawing so that tests reach them without Dear ImGui.
#include "library/library_ui.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace cx {

bool toolbarWraps(float rightEdge, float prevRight, float spacing, float width)
{
    return !(rightEdge >= prevRight + spacing + width);
}

float searchWidth(float avail, float f)
{
    return std::max(1.0f, std::min(avail, std::min(22.0f * f, std::max(10.0f * f, 0.34f * avail))));
}

std::string statusText(bool scanning, uint64_t done, uint64_t total, const std::string &status, size_t count,
                       bool netBusy)
{
    char text[160];
    if (scanning) {
        if (total == 0)
            return "Scanning...";
        snprintf(text, sizeof text, "Scanning... hashing %zu of %zu", (size_t)done, (size_t)total);
        return text;
    }
    if (!status.empty())
        return status;
    snprintf(text, sizeof text, "%zu games%s", count, netBusy ? "  (downloading)" : "");
    return text;
}

std::string missingArtText(size_t n, bool mirror)
{
    char text[320];
    const char *plural = n == 1 ? "" : "s";
    if (mirror)
        snprintf(text, sizeof text,
                 "%zu disc%s without art: libretro-thumbnails has no Jaguar CD art; the project mirror covers most "
                 "discs -- right-click a disc to set a cover (or drop a PNG on it).",
                 n, plural);
    else
        snprintf(text, sizeof text,
                 "%zu disc%s without art: libretro-thumbnails has no Jaguar CD art -- right-click a disc to set a "
                 "cover (or drop a PNG on it).",
                 n, plural);
    return text;
}

float homeColumn(float availWidth, float f)
{
    return std::max(8.0f * f, std::min(availWidth - 2.0f * f, 38.0f * f));
}

HomeLayout homeLayout(ImVec2 avail, float f, float textHeight)
{
    HomeLayout layout;
    layout.column = homeColumn(avail.x, f);
    // Title line (1.2 x the 1.9 f title), gap, text, gap, the enlarged
    // button row, gap, the two hints with their gap.
    layout.blockHeight = 2.28f * f + f + f + 2.1f * f + 1.5f * f + 0.5f * f + textHeight;
    layout.offset = ImVec2(std::max(0.0f, 0.5f * (avail.x - layout.column)),
                           std::max(f, 0.42f * (avail.y - layout.blockHeight)));
    return layout;
}

}  // namespace cx
