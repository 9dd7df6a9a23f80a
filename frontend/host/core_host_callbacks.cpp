// The functions through which the core hands over its frames and sound and
// asks for input, and the keyboard events and controller devices the host
// sends it. The callbacks run inside retro_run on the owner thread.
#include "host/core_host.h"

#include <cstring>

namespace cx {

void CoreHost::videoCb(const void *data, unsigned width, unsigned height, size_t pitch)
{
    // A null frame repeats the previous one, which the host still holds.
    if (!data)
        return;
    const size_t rowBytes = (size_t)width * 4;
    // Rows that overlap are not an XRGB8888 picture; keep the previous frame.
    if (pitch < rowBytes)
        return;
    CoreHost &h = instance();
    h.frameWidth = width;
    h.frameHeight = height;
    // resize keeps the capacity, so a steady size allocates nothing.
    h.framePixels.resize((size_t)width * height);
    if (pitch == rowBytes) {
        if (rowBytes * height != 0)
            memcpy(h.framePixels.data(), data, rowBytes * height);
    } else {
        const uint8_t *src = (const uint8_t *)data;
        for (unsigned y = 0; y < height; y++, src += pitch)
            memcpy(h.framePixels.data() + (size_t)y * width, src, rowBytes);
    }
    h.frameSerial++;
}

void CoreHost::audioSampleCb(int16_t left, int16_t right)
{
    CoreHost &h = instance();
    const int16_t frame[2] = {left, right};
    if (h.audioTap)
        h.audioTap(frame, 1);
    if (h.audioSink)
        h.audioSink(frame, 1);
}

size_t CoreHost::audioBatchCb(const int16_t *data, size_t frames)
{
    CoreHost &h = instance();
    if (data && frames) {
        if (h.audioTap)
            h.audioTap(data, frames);
        if (h.audioSink)
            h.audioSink(data, frames);
    }
    // Taken with or without a sink: the core never waits for the host.
    return frames;
}

void CoreHost::inputPollCb()
{
    CoreHost &h = instance();
    if (h.inputPoll)
        h.inputPoll();
}

int16_t CoreHost::inputStateCb(unsigned port, unsigned device, unsigned index, unsigned id)
{
    CoreHost &h = instance();
    return h.inputState ? h.inputState(port, device, index, id) : 0;
}

void CoreHost::sendKeyEvent(bool down, unsigned keycode, unsigned character, uint16_t modifiers)
{
    if (!onOwner()) {
        queue([this, down, keycode, character, modifiers] { sendKeyEvent(down, keycode, character, modifiers); });
        return;
    }
    if (keyboardCallback)
        keyboardCallback(down, keycode, character, modifiers);
}

void CoreHost::setControllerDevice(unsigned port, unsigned device)
{
    if (!onOwner()) {
        queue([this, port, device] { setControllerDevice(port, device); });
        return;
    }
    // Not remembered for a later load: the application sets its devices
    // after each load.
    if (contentLoaded && !inRetroRun)
        retro_set_controller_port_device(port, device);
}

}  // namespace cx
