// The picture aspect ratios the Settings window offers. An aspect of 0 means
// the core's own ratio; any other stored value that is not one of these is
// kept as it is and shown as the core's choice.
#pragma once

#include <cmath>

namespace cx {

struct AspectChoice {
    const char *label;
    float aspect; // width over height; 0 for the core's own
};

inline constexpr AspectChoice kAspectChoices[] = {
    {"Core default", 0.0f},
    {"4:3", 4.0f / 3.0f},
    {"16:9", 16.0f / 9.0f},
    {"8:7 (square pixels)", 8.0f / 7.0f},
};
inline constexpr int kAspectChoiceCount = (int)(sizeof(kAspectChoices) / sizeof(kAspectChoices[0]));

// The choice within 0.001 of aspect, else 0 ("Core default").
inline int aspectChoiceIndex(float aspect)
{
    for (int i = 0; i < kAspectChoiceCount; ++i)
        if (std::fabs(kAspectChoices[i].aspect - aspect) <= 0.001f)
            return i;
    return 0;
}

}  // namespace cx
