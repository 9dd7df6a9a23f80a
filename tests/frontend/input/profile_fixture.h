// What the profile and binding-store tests share: profiles written as binding
// texts per control, snapshots built by naming what is pressed, and control
// sets named by their controls.
#pragma once

#include "input/profile.h"
#include "input/remap.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace inputtest {

// A profile that binds nothing but the listed controls, each from its list
// text, with the given stick-to-d-pad flag.
inline cx::Profile profileOf(std::initializer_list<std::pair<cx::Ctl, const char *>> lists, bool stickDpad)
{
    cx::Profile p;
    p.stickDpad = stickDpad;
    for (const auto &[ctl, text] : lists)
        p.bindings[(int)ctl] = cx::parseBindings(text);
    return p;
}

inline cx::ControlSet ctlSet(std::initializer_list<cx::Ctl> ctls)
{
    cx::ControlSet s = 0;
    for (cx::Ctl c : ctls)
        s |= cx::ctlBit(c);
    return s;
}

// The set of controls first..last.
inline cx::ControlSet ctlRange(cx::Ctl first, cx::Ctl last)
{
    cx::ControlSet s = 0;
    for (int c = (int)first; c <= (int)last; c++)
        s |= cx::ctlBit((cx::Ctl)c);
    return s;
}

// A snapshot description: keys and buttons held, then (axis, value) pairs.
struct SnapInput {
    std::initializer_list<int> keys;
    std::initializer_list<int> buttons;
    std::initializer_list<std::pair<int, int>> axes;
};

inline cx::DeviceSnapshot snapshotOf(const SnapInput &input)
{
    cx::DeviceSnapshot s;
    for (int k : input.keys)
        s.keys[k] = 1;
    for (int b : input.buttons)
        s.buttons[b] = 1;
    for (const auto &[axis, value] : input.axes)
        s.axes[axis] = (int16_t)value;
    return s;
}

// Every key and button held and every axis at the given value.
inline cx::DeviceSnapshot snapshotAllPressed(int axisValue)
{
    cx::DeviceSnapshot s;
    for (uint8_t &k : s.keys)
        k = 1;
    for (uint8_t &b : s.buttons)
        b = 1;
    for (int16_t &a : s.axes)
        a = (int16_t)axisValue;
    return s;
}

}  // namespace inputtest
