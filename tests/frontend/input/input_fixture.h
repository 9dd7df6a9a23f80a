// What the input tests share: a field-by-field comparison of two frames of
// core input (a byte compare would also see the padding) and a frame with a
// distinct value in every field.
#pragma once

#include "input/core_input.h"

#include <algorithm>
#include <iterator>

namespace inputtest {

inline bool portSame(const cx::CoreInput::PortState &a, const cx::CoreInput::PortState &b)
{
    return a.mouseX == b.mouseX && a.mouseY == b.mouseY && a.mouseButtons == b.mouseButtons &&
           std::equal(&a.analog[0][0], &a.analog[0][0] + 4, &b.analog[0][0]) &&
           std::equal(std::begin(a.analogButtons), std::end(a.analogButtons), std::begin(b.analogButtons)) &&
           a.gunX == b.gunX && a.gunY == b.gunY && a.gunOffscreen == b.gunOffscreen && a.gunButtons == b.gunButtons;
}

inline bool coreInputSame(const cx::CoreInput &a, const cx::CoreInput &b)
{
    return std::equal(std::begin(a.joypad), std::end(a.joypad), std::begin(b.joypad)) &&
           std::equal(std::begin(a.keyboard), std::end(a.keyboard), std::begin(b.keyboard)) &&
           portSame(a.ports[0], b.ports[0]) && portSame(a.ports[1], b.ports[1]);
}

// Every field away from its beginFrame value.
inline cx::CoreInput busyFrame()
{
    cx::CoreInput in;
    for (unsigned s = 0; s < cx::CoreInput::kSlots; s++)
        in.joypad[s] = (0x1111u * (s + 1)) & 0xFFFFu;
    for (unsigned k = 0; k < cx::CoreInput::kKeys; k += 3)
        in.keyboard[k] = 1;
    for (unsigned p = 0; p < cx::CoreInput::kPorts; p++) {
        cx::CoreInput::PortState &ps = in.ports[p];
        ps.mouseX = 11 + (int)p;
        ps.mouseY = -13 - (int)p;
        ps.mouseButtons = 3;
        ps.analog[0][0] = 100;
        ps.analog[0][1] = -200;
        ps.analog[1][0] = 300;
        ps.analog[1][1] = -400;
        for (unsigned id = 0; id < cx::CoreInput::kPadIds; id++)
            ps.analogButtons[id] = (int16_t)(1000 + id);
        ps.gunX = 500;
        ps.gunY = -600;
        ps.gunOffscreen = false;
        ps.gunButtons = 0x1F;
    }
    return in;
}

}  // namespace inputtest
