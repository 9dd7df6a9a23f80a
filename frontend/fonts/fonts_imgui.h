// The interface fonts in Dear ImGui's font atlas: the settings queued with
// request become the atlas's faces at the next frame boundary (applyPending),
// falling back to the built-in pixel font with a warning, and preview faces
// let any font's name be drawn in its own typeface, a few new faces per
// frame, in a cache of limited size. UI thread only.
#pragma once

#include "fonts/fonts.h"

#include <cstdint>
#include <string>

struct ImFont;

namespace cx {
namespace fonts {

// ---- The atlas ----------------------------------------------------------------
//
// request, applyPending and setCustomDir are declared in fonts/fonts.h.

// The settings in force: those of the last build, with the retro family when
// it fell back to the built-in pixel font; size, hinting and anti-aliasing
// also follow requests that needed no build.
const Settings &active();
// Why the last build fell back to the built-in pixel font; empty otherwise.
const std::string &warning();
// The files of the interface and monospace faces; empty for the built-in font.
const FontFile &uiFile();
const FontFile &monoFile();
// The monospace face (the debugger font), and a scope for drawing with it at
// the current size; push and pop pair within one frame.
ImFont *mono();
void pushMono();
void popMono();
// The FreeType loader is part of the program: hinting and anti-aliasing apply.
bool freetypeAvailable();
// The folder of imported font files, ending in "/".
const std::string &customDir();

// ---- Previews -------------------------------------------------------------------

enum class PreviewStatus : int32_t { Pending = 0, Ready = 1, Failed = 2 };

struct Preview {
    PreviewStatus status = PreviewStatus::Pending;
    ImFont *font = nullptr;
    std::string message; // short reason of a failure
    bool usable = true;  // false when the font itself cannot be used
};

struct PreviewStats {
    uint64_t ready = 0;
    uint64_t bytes = 0;
    uint64_t failed = 0;
    uint64_t queued = 0;
    uint64_t built = 0;   // file previews built since start
    uint64_t evicted = 0; // previews removed to make room since start
};

// The preview face of a font file under the caller's id; pending until a
// later applyPending has loaded it. text is what the face must be able to
// draw (the name drawn with it).
Preview preview(const std::string &id, const FontFile &file, const std::string &text);
// The built-in pixel font as a preview, under the id "@retro".
Preview previewRetro();
PreviewStats previewStats();

// ---- For tests ------------------------------------------------------------------

// The number of atlas builds since start.
uint64_t atlasBuilds();
// Forgets every setting, face and preview (not the counters), as at start;
// the faces belong to one Dear ImGui context, so a test that makes a new
// context calls this first.
void resetAtlasState();

}  // namespace fonts
}  // namespace cx
