/*
 * Formats TV mode's small texts from plain values: the clock, an intent's key name, whether a pad
 * names an intent by button, the achievements status and mode lines, and a tool's row label. Each
 * function reads only its arguments.
 */
#include "tv/host_texts.h"

#include <cstdio>

namespace cx {
namespace tv {

namespace {

bool endsWith(const std::string &text, const char *tail, size_t length)
{
    // Compares the last length bytes; a text shorter than the tail never matches.
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

}  // namespace

std::string clockTextFor(int hour, int minute, bool twelveHour)
{
    char text[24];
    if (twelveHour) {
        // E.g. hour 0 shows as 12 AM, hour 12 as 12 PM, hour 13 as 1 PM.
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        snprintf(text, sizeof text, "%d:%02d %s", shown, minute, hour < 12 ? "AM" : "PM");
    } else {
        snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    }
    return text;
}

std::string keyboardGlyph(Intent intent)
{
    switch (intent) {
    case Intent::Up:
        return "Up";
    case Intent::Down:
        return "Down";
    case Intent::Left:
        return "Left";
    case Intent::Right:
        return "Right";
    case Intent::Confirm:
        return "Enter";
    case Intent::Back:
        return "Esc";
    case Intent::TabPrev:
        return "Shift+Tab";
    case Intent::TabNext:
        return "Tab";
    case Intent::PagePrev:
        return "Page Up";
    case Intent::PageNext:
        return "Page Down";
    // TileMenu, Favorite, Start, Search, LongConfirm and None have no single key and give the
    // empty text.
    default:
        return {};
    }
}

bool padGlyphIsButton(Intent intent)
{
    switch (intent) {
    case Intent::Confirm:
    case Intent::Back:
    case Intent::TileMenu:
    case Intent::Favorite:
    case Intent::Start:
    case Intent::TabPrev:
    case Intent::TabNext:
    case Intent::PagePrev:
    case Intent::PageNext:
        return true;
    // Directions, Search, LongConfirm and None are not named by a button.
    default:
        return false;
    }
}

std::string raStatusLine(const std::string &user, bool hardcoreWanted)
{
    std::string line = "RetroAchievements: " + user;
    if (hardcoreWanted)
        line += " \xC2\xB7 Hardcore";
    return line;
}

std::string achModeText(bool hardcoreRunning, bool hardcoreWanted, const std::string &pauseReason)
{
    if (hardcoreRunning)
        return "Hardcore";
    // A wanted hardcore with an empty reason falls through to plain Softcore.
    if (hardcoreWanted && !pauseReason.empty())
        return "Softcore (hardcore is paused: " + pauseReason + ")";
    return "Softcore";
}

std::string toolRowLabel(const std::string &menuLabel)
{
    std::string label = menuLabel;
    // Each suffix is taken off at most once, in this order: e.g. "Tools ..." loses the dots, then
    // its trailing space, leaving "Tools".
    if (endsWith(label, "...", 3))
        label.resize(label.size() - 3);
    if (endsWith(label, "\xE2\x80\xA6", 3))
        label.resize(label.size() - 3);
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    return label;
}

}  // namespace tv
}  // namespace cx
