// The bitmap viewer without its window: a memory range described as a
// picture (settings and the bitmap object standing for it), its render into
// RGBA, a guess of its row width and pixel size, and the model that runs
// renders and guesses as jobs on the emulation thread and adopts their
// results on the interface thread.
#pragma once

#include "debug/debug_session.h"
#include "debug/op_render.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

struct BitmapSettings {
    uint32_t start = 0;
    uint32_t end = 0x200000; // exclusive
    uint32_t width = 320;    // pixels, 1..4096
    uint32_t height = 200;   // rows; 0 = every complete row of the range
    uint32_t depth = 3;      // DEPTH code 0..5
    uint32_t clut = 0xF00400;
    uint32_t mode = kOpColorAuto;
};

struct BitmapCandidate {
    uint32_t width = 0;
    uint32_t rowBytes = 0;
    double score = 0.0;
};

struct BitmapGuess {
    std::vector<BitmapCandidate> candidates; // best first, at most 5
    int hint = 0; // 0 inconclusive, 1 8 bpp likely, 2 16 bpp / CRY likely
    std::string note;
};

// Bytes per row, packed to the byte (24-bit pixels take four bytes); 0 for a
// width outside 1..4096 or a depth above 5.
uint32_t bitmapRowBytes(uint32_t width, uint32_t depth);
// The bitmap object that stands for the range.
OpObject bitmapObject(const BitmapSettings &settings);
// Emulation thread. False with the reason, and an empty image.
bool bitmapRender(const cx_debug_iface *iface, const BitmapSettings &settings, OpImage &image, std::string &error);
// Emulation thread: likely row strides of up to 64 KiB at start.
BitmapGuess bitmapGuess(const cx_debug_iface *iface, uint32_t start, uint32_t length, uint32_t depth);

// Interface thread only; the jobs work on copies of the settings.
class BitmapViewModel : public BitmapSettings
{
public:
    struct RenderReply {
        OpImage image;
        std::string error;
        bool ok = false;
        uint64_t generation = 0;
        uint64_t epoch = 0;
    };
    struct GuessReply {
        std::vector<BitmapCandidate> candidates;
        int hint = 0;
        std::string note;
        uint64_t generation = 0;
        uint64_t epoch = 0;
    };

    CoreJob<RenderReply> renderJob;
    CoreJob<GuessReply> guessJob;
    OpImage image;
    std::string error;
    bool ok = false;
    std::vector<BitmapCandidate> candidates;
    int hint = 0;
    std::string note;
    uint64_t generation = 0;
    uint64_t imageVersion = 0;
    uint64_t epoch = ~0ull;
    uint64_t lastSerial = ~0ull;
    bool dirty = true;
    // The last picture replaced: the next render reuses its memory.
    OpImage spare;

    // After any change of the settings: drops the shown results.
    void changed();
    // changed(), and abandons the jobs in flight.
    void clear();
    void guess(DebugSession &session);
    // Once per interface frame while the viewer is shown.
    void update(DebugSession &session);
};

}  // namespace cx
