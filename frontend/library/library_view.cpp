// The library window's view rules: tab names and order, how the favourites
// and recents show, tile zooming and the folder URL of a game.
#include "library/library_lists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cx {
namespace lib {

namespace {

// Tabs are numbered 0 to 5: Cartridges, Jaguar CD, BIOS & system, Favorites, Recently played and
// Save states.
constexpr int kViewTabCount = 6;
// Each zoom step multiplies the scale by 1.1. The cap of 20 steps, about 6.7 times, is already
// more than the 0.5 to 2.5 range can use.
constexpr float kViewZoomStep = 1.1f;
constexpr float kViewZoomMaxSteps = 20.0f;

float viewHoldScale(float scale)
{
    return std::clamp(scale, 0.5f, 2.5f);
}

}  // namespace

// A tab number outside 0 to 5 gets an empty name.
const char *tabName(int tab)
{
    static const char *const names[kViewTabCount] = {"Cartridges",      "Jaguar CD", "BIOS & system", "Favorites",
                                                     "Recently played", "Save states"};
    return tab >= 0 && tab < kViewTabCount ? names[tab] : "";
}

const char *showAsLabel(int showAs)
{
    static const char *const labels[4] = {"Hidden", "Its own tab", "In the Cartridges and Jaguar CD tabs",
                                          "Tab, and in the Cartridges and Jaguar CD tabs"};
    return showAs >= 0 && showAs <= 3 ? labels[showAs] : "";
}

// Mode 3 both adds a tab and shows a strip, so it passes this test and showsStrip.
bool showsTab(int showAs)
{
    return showAs == 1 || showAs == 3;
}

bool showsStrip(int showAs)
{
    return showAs == 2 || showAs == 3;
}

// The strip only ever appears on the Cartridges tab (0) or the Jaguar CD tab (1).
bool stripOnTab(int tab, int showAs)
{
    return (tab == 0 || tab == 1) && showsStrip(showAs);
}

// Favorites and Recently played join only in modes 1 and 3. For example, favourites 1 and recents
// 2 give the order 0, 1, 3, 5, 2.
std::vector<int> visibleTabs(int favoritesShow, int recentsShow)
{
    std::vector<int> tabs = {0, 1};
    if (showsTab(favoritesShow))
        tabs.push_back(3);
    if (showsTab(recentsShow))
        tabs.push_back(4);
    tabs.push_back(5);
    tabs.push_back(2); // the BIOS tab always comes last
    return tabs;
}

// Steps are exponents, so scale 1.0 with 2 steps gives 1.21. A non-finite scale starts from 1.0,
// and a non-finite result falls back to 1.0.
float zoomTileScale(float scale, float steps)
{
    if (!std::isfinite(steps))
        return clampTileScale(scale);
    steps = std::clamp(steps, -kViewZoomMaxSteps, kViewZoomMaxSteps);
    const float base = std::isfinite(scale) ? viewHoldScale(scale) : 1.0f;
    const float result = base * powf(kViewZoomStep, steps);
    return std::isfinite(result) ? viewHoldScale(result) : 1.0f;
}

float pinchTileScale(float scale, float factor)
{
    // A zero, negative or broken factor (a stray event) leaves the scale.
    if (!std::isfinite(factor) || factor <= 0.0f)
        return clampTileScale(scale);
    // A single pinch event changes the scale by at most half or double. For example, scale 2.0
    // with factor 1.5 gives 3.0, which is then held at 2.5.
    factor = std::clamp(factor, 0.5f, 2.0f);
    const float base = std::isfinite(scale) ? viewHoldScale(scale) : 1.0f;
    return viewHoldScale(factor * base);
}

std::string folderUrlOf(const std::string &path)
{
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return std::string();
    std::string folder = path.substr(0, cut + 1);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::string url = "file://";
    // folder holds at least the separator, so folder[0] always exists. A drive-letter path gets
    // the extra slash that gives three in all.
    if (folder[0] != '/')
        url += '/';
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : folder) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::strchr("-./:_~", c) != nullptr;
        // strchr also matches the string's terminating NUL, so a zero byte must be excluded here
        // to be escaped as %00.
        if (plain && c != 0) {
            url += (char)c;
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace lib
}  // namespace cx
