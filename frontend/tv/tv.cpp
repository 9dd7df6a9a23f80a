/*
 * Builds the hint text that tells a gamepad user how to reach TV mode, and the factor that
 * enlarges TV body text toward 30 px per 1080 window lines.
 */
#include "tv/tv.h"

#include <algorithm>
#include <vector>

namespace cx {
namespace tv {

std::string firstUseHint(const std::string &first, const std::string &second, bool mac)
{
    std::vector<std::string> ways;
    if (!first.empty())
        ways.push_back(first);
    if (!second.empty())
        ways.push_back(second);
    if (ways.size() < 2)
        ways.push_back(mac ? "Cmd+Shift+T" : "Ctrl+Shift+T");
    std::string text = "Press ";
    for (size_t i = 0; i < ways.size(); i++) {
        if (i)
            text += " or ";
        text += ways[i];
    }
    return text + " for TV mode";
}

float bodyFontScale(float base, float height)
{
    // Written as !(base > 0) so that a NaN base also gives 1.
    if (!(base > 0.0f))
        return 1.0f;
    const float target = height > 0.0f ? height / 1080.0f * 30.0f : 30.0f;
    return std::max(1.0f, target / base);
}

}  // namespace tv

}  // namespace cx
