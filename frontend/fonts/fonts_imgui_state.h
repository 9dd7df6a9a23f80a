// The one record behind the font atlas and its previews (fonts_imgui.cpp and
// fonts_preview.cpp); private to those two files. UI thread only.
#pragma once

#include "fonts/fonts_imgui.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ImGuiContext;

namespace cx {
namespace fonts {

struct State {
    struct PreviewReq {
        std::string id;
        std::string text;
        FontFile file;
        bool retro = false;
    };
    struct PreviewEntry {
        PreviewStatus status = PreviewStatus::Failed; // never pending
        ImFont *font = nullptr;
        std::string message;
        bool usable = true;
        std::vector<uint8_t> data; // the file of a ready file preview; the atlas reads it
        uint32_t lastUsed = 0;
        uint64_t bytes = 0;
    };

    std::string customDir;
    Settings requested;
    Settings applied;
    bool dirty = true;  // a request waits; true at start so the first call builds
    bool built = false; // the atlas has been set up at least once
    Settings active;
    std::string warning;
    FontFile uiFile;
    FontFile monoFile;
    ImFont *uiFont = nullptr;
    ImFont *monoFont = nullptr;
    bool retroVector = false;
    // Every font file handed to the atlas since the last build.
    std::vector<std::vector<uint8_t>> fontData;
    std::map<std::string, PreviewEntry> previews;
    std::vector<PreviewReq> queue;
    uint32_t frame = 0;
    uint64_t previewBytes = 0;
    uint64_t previewsBuilt = 0;
    uint64_t previewsEvicted = 0;
    // The Dear ImGui context whose atlas holds the faces above; its end
    // (a hook) forgets them, so that a later context builds afresh.
    ImGuiContext *context = nullptr;
    uint64_t builds = 0;
};

State &fontState();

// The FreeType loader flags for the hinting and anti-aliasing.
unsigned int fontLoaderFlags(const Settings &s);
// Drops every preview entry and request; their faces go with the atlas.
void dropPreviews();
// One frame's preview loading; applyPending calls it after the atlas work.
void pumpPreviews();

}  // namespace fonts
}  // namespace cx
