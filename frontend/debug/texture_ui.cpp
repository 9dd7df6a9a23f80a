// The Textures window's frame and state: the title read on the emulation
// thread, the dump tab with its clipped tile table, thumbnails made a few a
// frame, the selected tile's preview and art, art written from the preview
// or a picked file, and the pack tab's sliced check and reload.
#include "debug/texture_ui.h"

#include "content/titledb.h"
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/texture_pack.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "host/core_host.h"
#include "host/paths.h"

#include "common/png.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <mutex>

namespace cx {

// Named rather than anonymous: the front-end is built in unity batches.
namespace texui {

const char kDumpOption[] = "corvane_texture_dump";
const char kReplaceOption[] = "corvane_texture_replace";
// Budgets that spread work over frames. serviceThumbs makes at most kDecodesPerFrame new
// thumbnails a frame and keeps at most kThumbnailsKept. textureToolDraw advances the pack check by
// kChecksPerFrame files a frame. kPreviewSide is the square the selected tile's preview and art
// are fitted into.
constexpr int kDecodesPerFrame = 8;
constexpr size_t kThumbnailsKept = 256;
constexpr size_t kChecksPerFrame = 16;
constexpr float kPreviewSide = 256.0f;
// Both dialog paths get this single filter with a count of 1.
const SDL_DialogFileFilter kArtFilters[] = {{"PNG pictures", "png"}};

// The loaded title as the job on the emulation thread reads it. crc names the dump and pack
// folders through joinDir.
struct TitleInfo {
    uint32_t crc = 0;
    std::string name;
};

// One decoded picture, keyed by its file path in TextureTool::thumbs. texture stays 0 until it is
// made, or when creation fails. lastDrawn is the frame counter at the last draw or make, and
// decides which thumbnails go first beyond kThumbnailsKept. failed makes drawPicture show "?"
// without decoding the file again.
struct Thumb {
    uint32_t texture = 0;
    int width = 0, height = 0;
    uint64_t lastDrawn = 0;
    bool failed = false;
};

// Core option keys that drawOption shows as checkboxes. The core's values are "enabled" or
// "disabled", and a key with no value reads as disabled.
struct TextureTool {
    DebugSession *session = nullptr;
    CoreHost *host = nullptr;
    Paths *paths = nullptr;
    std::function<SDL_Window *()> window;

    // titleWanted asks followTitle to submit a title job and clears once a job is accepted.
    // titleKnown turns true when a result is taken. textureToolDraw reads the dump once titleKnown
    // is set and dumpRead is still false.
    bool open = false;
    bool titleWanted = true;
    bool titleKnown = false;
    TitleInfo title;
    CoreJob<TitleInfo> titleJob;

    // dumpError keeps loadManifest's text when the dump could not be read. rows holds indexes into
    // manifest.tiles in table order: all of them, or only the 16-bit ones while only16 is set.
    // selected is a tile hash and means something only while hasSelection is set.
    bool dumpRead = false;
    texpack::Manifest manifest;
    std::string dumpError;
    texpack::PackIndex pack;
    bool only16 = false;
    std::vector<size_t> rows;
    uint64_t selected = 0;
    bool hasSelection = false;

    // Advanced in slices by textureToolDraw and shown by drawPackTab.
    texpack::PackCheck check;

    // One status line; messageError picks the error colour for it.
    std::string message;
    bool messageError = false;
    // Art waiting for "Replace".
    std::vector<uint8_t> pendingArt;
    // pendingHash is the tile that pendingArt belongs to. askReplace makes the next
    // drawReplacePopup open the "Replace art" popup.
    uint64_t pendingHash = 0;
    bool askReplace = false;
    // The tile "Import art..." was pressed for.
    uint64_t importHash = 0;

    // A tab to select in the next frame, or -1.
    int showTab = -1;

    // wanted collects the paths asked for while drawing, and serviceThumbs consumes it after the
    // window ends. frame counts every textureToolDraw while a session is set, even while the
    // window is closed.
    std::map<std::string, Thumb> thumbs;
    std::vector<std::string> wanted;
    uint64_t frame = 0;

    // Overrides set through texture_test: one replaces SDL_ShowOpenFileDialog and one replaces the
    // core's title read.
    texture_test::OpenDialog dialog;
    std::function<std::pair<uint32_t, std::string>()> titleReader;
};

void freeThumbs(TextureTool &t);

// The statics initialise once, so the comma expression registers the watcher exactly once, on the
// first call to tool().
TextureTool &tool()
{
    static TextureTool t;
    // Thumbnails go back through the functions that made them.
    static const bool watching = (watchDebugTextures([] { freeThumbs(t); }), true);
    (void)watching;
    return t;
}

// The dialog's completion may come on any thread.
std::mutex g_pickMutex;
// g_picked is the path the dialog returned, and g_pickedReady says it has not been read yet. Both
// are guarded by g_pickMutex and consumed by takePickedFile.
std::string g_picked;
bool g_pickedReady = false;

// Only the first file is kept. A null or empty list (cancelled or failed dialog) leaves any
// earlier unread pick as it is.
void SDLCALL artPicked(void *, const char *const *files, int)
{
    if (!files || !files[0])
        return;
    std::lock_guard<std::mutex> lock(g_pickMutex);
    g_picked = files[0];
    g_pickedReady = true;
}

// Builds base/sub/crc, with crc as eight lowercase hex digits, and adds a slash only when base
// lacks one. Example: base "sys", sub "cx_texdump", crc 0x1A2B gives "sys/cx_texdump/00001a2b". An
// empty base gives the relative "cx_texdump/00001a2b".
std::string joinDir(const std::string &base, const char *sub, uint32_t crc)
{
    char tail[48];
    snprintf(tail, sizeof tail, "%s/%08x", sub, (unsigned)crc);
    if (base.empty() || base.back() == '/')
        return base + tail;
    return base + "/" + tail;
}

// Without Paths the base is empty, so the folder is relative.
std::string dumpDirOf(const TextureTool &t)
{
    return joinDir(t.paths ? t.paths->systemDir : std::string(), "cx_texdump", t.title.crc);
}

std::string packDirOf(const TextureTool &t)
{
    return joinDir(t.paths ? t.paths->systemDir : std::string(), "cx_texpacks", t.title.crc);
}

void say(TextureTool &t, const std::string &text, bool error)
{
    t.message = text;
    t.messageError = error;
}

// The texture is destroyed before its entry is erased, and unknown keys are ignored.
void dropThumb(TextureTool &t, const std::string &key)
{
    const auto it = t.thumbs.find(key);
    if (it == t.thumbs.end())
        return;
    if (it->second.texture)
        debugTextures().destroy(it->second.texture);
    t.thumbs.erase(it);
}

// wanted is cleared as well, so no request for a freed picture carries into serviceThumbs.
void freeThumbs(TextureTool &t)
{
    for (auto &entry : t.thumbs)
        if (entry.second.texture)
            debugTextures().destroy(entry.second.texture);
    t.thumbs.clear();
    t.wanted.clear();
}

// Drops everything read from the dump and pack, plus the pending art and the status line. The next
// frame with a known title then reads the dump afresh. The title, only16 and the stored selected
// hash stay.
void forget(TextureTool &t)
{
    t.dumpRead = false;
    t.manifest = texpack::Manifest();
    t.dumpError.clear();
    t.pack = texpack::PackIndex();
    t.rows.clear();
    t.hasSelection = false;
    t.check = texpack::PackCheck();
    t.pendingArt.clear();
    t.askReplace = false;
    t.message.clear();
    freeThumbs(t);
}

// The close listener: the title is asked for again, and kCloseReload keeps the window open.
void onClose(const std::string &reason)
{
    TextureTool &t = tool();
    forget(t);
    t.titleKnown = false;
    t.titleWanted = true;
    if (reason != kCloseReload)
        t.open = false;
}

// Rebuilds rows from the current manifest and leaves the selection alone. A selected tile that the
// filter hides still shows below the table.
void refreshRows(TextureTool &t)
{
    if (t.only16) {
        t.rows = texpack::sixteenBitTiles(t.manifest);
    } else {
        t.rows.resize(t.manifest.tiles.size());
        for (size_t i = 0; i < t.rows.size(); ++i)
            t.rows[i] = i;
    }
}

// dumpRead is set first, so a dump that fails to load is not retried every frame. On failure the
// manifest is emptied and dumpError kept for the hint. The pack index is read either way.
void readDump(TextureTool &t)
{
    t.dumpRead = true;
    if (!texpack::loadManifest(dumpDirOf(t), t.manifest, t.dumpError))
        t.manifest = texpack::Manifest();
    t.pack = texpack::indexPack(packDirOf(t));
    refreshRows(t);
}

// RGBA bytes of a decoded picture.
std::vector<uint8_t> toRgba(const PngImage &image)
{
    // rows is read as width*height contiguous pixels of image.channels bytes each. The colour
    // types follow PNG: 0 grey, 2 RGB, 3 palette index into 3-byte entries, 4 grey with alpha, and
    // anything else is read as RGBA. Example: grey-alpha {80, 200} becomes {80, 80, 80, 200}.
    const size_t n = (size_t)image.width * image.height;
    std::vector<uint8_t> rgba(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t *p = image.rows + i * image.channels;
        uint8_t *o = &rgba[i * 4];
        switch (image.colorType) {
        case 0:
            o[0] = o[1] = o[2] = p[0], o[3] = 255;
            break;
        case 2:
            o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
            break;
        case 3: {
            // Without a palette, indexed pixels come out opaque black.
            const uint8_t *c = image.palette ? image.palette + p[0] * 3 : nullptr;
            o[0] = c ? c[0] : 0, o[1] = c ? c[1] : 0, o[2] = c ? c[2] : 0, o[3] = 255;
            break;
        }
        case 4:
            o[0] = o[1] = o[2] = p[0], o[3] = p[1];
            break;
        default:
            o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = p[3];
            break;
        }
    }
    return rgba;
}

// thumbs[path] creates the entry before decoding, so a file that fails keeps an entry marked
// failed and is not decoded again each frame. A nonzero PngDecode result counts as failure.
void makeThumb(TextureTool &t, const std::string &path)
{
    Thumb &thumb = t.thumbs[path];
    thumb.lastDrawn = t.frame;
    std::vector<uint8_t> bytes;
    std::string problem;
    PngImage image{};
    if (!texpack::readArtFile(path, bytes, problem) || PngDecode(bytes.data(), bytes.size(), &image)) {
        thumb.failed = true;
        return;
    }
    const std::vector<uint8_t> rgba = toRgba(image);
    thumb.width = (int)image.width;
    thumb.height = (int)image.height;
    PngImageFree(&image);
    thumb.texture = debugTextures().create(rgba.data(), thumb.width, thumb.height);
    // A texture handle of 0 from create also marks the thumbnail failed.
    thumb.failed = thumb.texture == 0;
}

// At most kDecodesPerFrame new thumbnails, then the least recently drawn
// beyond kThumbnailsKept go.
void serviceThumbs(TextureTool &t)
{
    // Only real decodes count against the budget, and paths already in thumbs are skipped.
    // Requests past the budget are dropped with wanted and come back when drawPicture asks again
    // next frame.
    int made = 0;
    for (const std::string &path : t.wanted) {
        if (made == kDecodesPerFrame)
            break;
        if (t.thumbs.count(path))
            continue;
        makeThumb(t, path);
        ++made;
    }
    t.wanted.clear();
    // Each removal scans for the smallest lastDrawn. On a tie the first key in map order goes.
    while (t.thumbs.size() > kThumbnailsKept) {
        auto oldest = t.thumbs.begin();
        for (auto it = t.thumbs.begin(); it != t.thumbs.end(); ++it)
            if (it->second.lastDrawn < oldest->second.lastDrawn)
                oldest = it;
        dropThumb(t, oldest->first);
    }
}

// Draws the picture at path fitted into side x side, asking for its
// thumbnail when it is not made yet.
void drawPicture(TextureTool &t, const std::string &path, float side)
{
    // The first sight of a path reserves its space with an empty box and queues the path once. The
    // picture appears in a later frame, after serviceThumbs has made it.
    const auto it = t.thumbs.find(path);
    if (it == t.thumbs.end()) {
        if (std::find(t.wanted.begin(), t.wanted.end(), path) == t.wanted.end())
            t.wanted.push_back(path);
        ImGui::Dummy(ImVec2(side, side));
        return;
    }
    Thumb &thumb = it->second;
    thumb.lastDrawn = t.frame;
    if (thumb.failed || thumb.texture == 0 || thumb.width <= 0 || thumb.height <= 0) {
        ImGui::TextDisabled("?");
        return;
    }
    // Fits the picture while keeping its aspect ratio. Example: 64x32 in side 256 scales by min(4,
    // 8) = 4, giving 256x128.
    const float scale = std::min(side / (float)thumb.width, side / (float)thumb.height);
    ImGui::Image((ImTextureID)(uintptr_t)thumb.texture, ImVec2(thumb.width * scale, thumb.height * scale));
}

// The hash is looked up on every call, so a selection whose tile left the manifest after a reread
// gives null.
const texpack::Tile *selectedTile(const TextureTool &t)
{
    if (!t.hasSelection)
        return nullptr;
    const auto it = t.manifest.index.find(t.selected);
    return it == t.manifest.index.end() ? nullptr : &t.manifest.tiles[it->second];
}

// Exists, which comes back when the pack already holds art and replace is false, keeps the bytes
// and asks through the popup. Every other result becomes the message, marked as an error unless it
// is Saved. On Saved, the art file's cached thumbnail is dropped so the new picture gets decoded,
// and the pack index is reread for the Art column.
void writeChosenArt(TextureTool &t, const texpack::Tile &tile, std::vector<uint8_t> bytes, bool replace)
{
    std::string text;
    const texpack::WriteResult r = texpack::writeArt(packDirOf(t), tile, bytes, replace, text);
    if (r == texpack::WriteResult::Exists) {
        t.pendingArt = std::move(bytes);
        t.pendingHash = tile.hash;
        t.askReplace = true;
        return;
    }
    say(t, text, r != texpack::WriteResult::Saved);
    if (r == texpack::WriteResult::Saved) {
        dropThumb(t, packDirOf(t) + "/" + texpack::hashText(tile.hash) + ".png");
        t.pack = texpack::indexPack(packDirOf(t));
    }
}

void usePreview(TextureTool &t, const texpack::Tile &tile)
{
    // An empty previewPath means the dump holds no preview for this hash.
    const std::string preview = texpack::previewPath(dumpDirOf(t), tile.hash);
    std::vector<uint8_t> bytes;
    std::string problem;
    if (preview.empty()) {
        say(t, "the dump has no preview of " + texpack::hashText(tile.hash), true);
        return;
    }
    if (!texpack::readArtFile(preview, bytes, problem)) {
        say(t, problem, true);
        return;
    }
    writeChosenArt(t, tile, std::move(bytes), false);
}

// Takes the pick under the lock and works without it afterwards. The tile is found by importHash
// again because the manifest may have been reread while the dialog was open. The tile is copied by
// value.
void takePickedFile(TextureTool &t)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_pickMutex);
        if (!g_pickedReady)
            return;
        path = std::move(g_picked);
        g_pickedReady = false;
    }
    const auto it = t.manifest.index.find(t.importHash);
    if (it == t.manifest.index.end())
        return;
    const texpack::Tile tile = t.manifest.tiles[it->second];
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!texpack::readArtFile(path, bytes, problem)) {
        say(t, problem, true);
        return;
    }
    writeChosenArt(t, tile, std::move(bytes), false);
}

// askReplace opens the popup only once, and the modal stays up across frames until Replace or
// Cancel is pressed. Replace passes replace as true and writes nothing if the tile has left the
// manifest. Both buttons drop pendingArt.
void drawReplacePopup(TextureTool &t)
{
    const std::string hash = texpack::hashText(t.pendingHash);
    if (t.askReplace) {
        ImGui::OpenPopup("Replace art");
        t.askReplace = false;
    }
    if (!ImGui::BeginPopupModal("Replace art", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("Replace the art of %s?", hash.c_str());
    if (ImGui::Button("Replace")) {
        const auto it = t.manifest.index.find(t.pendingHash);
        if (it != t.manifest.index.end())
            writeChosenArt(t, t.manifest.tiles[it->second], std::move(t.pendingArt), true);
        t.pendingArt.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
        t.pendingArt.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void drawMessage(const TextureTool &t)
{
    if (t.message.empty())
        return;
    if (t.messageError)
        ui::wrappedIn(theme::pal().error, t.message.c_str());
    else
        ImGui::TextWrapped("%s", t.message.c_str());
}

// The option is read every frame, so changes made elsewhere show at once. Without a host no
// checkbox is drawn.
void drawOption(TextureTool &t, const char *label, const char *key)
{
    if (!t.host)
        return;
    bool on = t.host->optionValueFor(key, "disabled") == "enabled";
    if (ImGui::Checkbox(label, &on))
        t.host->setOptionValue(key, on ? "enabled" : "disabled");
}

// The tile's address serves as the ImGui ID, so rows with equal text do not collide. Spanning all
// columns lets a click anywhere in the row select the tile.
void drawTileRow(TextureTool &t, const texpack::Tile &tile, const std::string &dumpDir)
{
    ImGui::TableNextRow();
    ImGui::PushID((const void *)&tile);
    ImGui::TableNextColumn();
    const std::string preview = texpack::previewPath(dumpDir, tile.hash);
    if (!preview.empty())
        drawPicture(t, preview, 32.0f);
    else
        ImGui::TextDisabled("-");
    ImGui::TableNextColumn();
    const std::string hash = texpack::hashText(tile.hash);
    if (ImGui::Selectable(hash.c_str(), t.hasSelection && t.selected == tile.hash,
                          ImGuiSelectableFlags_SpanAllColumns)) {
        t.selected = tile.hash;
        t.hasSelection = true;
    }
    ImGui::TableNextColumn();
    ImGui::Text("%ux%u", tile.width, tile.height);
    ImGui::TableNextColumn();
    ImGui::Text("%u", tile.bits);
    ImGui::TableNextColumn();
    ImGui::Text("%u", tile.frame);
    ImGui::TableNextColumn();
    // The source prints as "$" followed by at least six uppercase hex digits.
    ImGui::Text("$%06X", tile.source);
    ImGui::TableNextColumn();
    ImGui::Text("%zu", tile.palettes);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(texpack::artStateText(texpack::artState(t.pack, tile)));
    ImGui::PopID();
}

// The art path is the pack folder plus the hash and ".png", the same name writeChosenArt drops
// from the thumbnail cache.
void drawSelection(TextureTool &t, const std::string &dumpDir)
{
    const texpack::Tile *tile = selectedTile(t);
    if (!tile)
        return;
    const std::string hash = texpack::hashText(tile->hash);
    const std::string preview = texpack::previewPath(dumpDir, tile->hash);
    const std::string art = packDirOf(t) + "/" + hash + ".png";
    ImGui::Text("%s: %ux%u, %u bits", hash.c_str(), tile->width, tile->height, tile->bits);
    ImGui::SameLine();
    if (ImGui::Button("Use preview as art"))
        usePreview(t, *tile);
    ImGui::SameLine();
    if (ImGui::Button("Import art...")) {
        // The tile is remembered because the dialog answers later, possibly after the selection
        // has changed. takePickedFile looks it up by this hash.
        t.importHash = tile->hash;
        SDL_Window *win = t.window ? t.window() : nullptr;
        if (t.dialog)
            t.dialog(artPicked, nullptr, win, kArtFilters, 1);
        else
            SDL_ShowOpenFileDialog(artPicked, nullptr, win, kArtFilters, 1, nullptr, false);
    }
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Preview");
    if (!preview.empty())
        drawPicture(t, preview, kPreviewSide);
    else
        ImGui::TextDisabled("none");
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Art");
    // The file is checked every frame, so art written elsewhere appears without a reread.
    if (fileExists(art))
        drawPicture(t, art, kPreviewSide);
    else
        ImGui::TextDisabled("none");
    ImGui::EndGroup();
}

void drawDumpTab(TextureTool &t)
{
    if (ImGui::Button("Read again"))
        readDump(t);
    const texpack::Manifest &m = t.manifest;
    if (!t.dumpError.empty())
        ui::hint("%s", t.dumpError.c_str());
    std::string counts;
    char line[160];
    // snprintf truncates anything past the 160-byte buffer.
    snprintf(line, sizeof line, "%zu tiles (%zu of 16 bits), %zu palette sightings", m.tiles.size(), m.sixteenBit,
             m.paletteRows);
    counts = line;
    if (m.notUnderstood) {
        snprintf(line, sizeof line, ", %zu lines not understood", m.notUnderstood);
        counts += line;
    }
    ImGui::TextUnformatted(counts.c_str());
    if (ImGui::Checkbox("16-bit tiles only", &t.only16))
        refreshRows(t);

    const std::string dumpDir = dumpDirOf(t);
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuter |
                                  ImGuiTableFlags_BordersV | ImGuiTableFlags_SizingFixedFit;
    // The table is ten font sizes tall. The clipper draws only the visible rows, so only their
    // previews get requested.
    const float height = ImGui::GetFontSize() * 10.0f;
    if (!t.rows.empty() && ImGui::BeginTable("##tiles", 8, flags, ImVec2(0, height))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        for (const char *name : {"Preview", "Tile", "Size", "Bits", "Frame", "Source", "Palettes", "Art"})
            ImGui::TableSetupColumn(name);
        ImGui::TableHeadersRow();
        ImGuiListClipper clipper;
        // ImGuiListClipper counts in int, so the row count is capped at INT_MAX.
        clipper.Begin((int)std::min<size_t>(t.rows.size(), INT_MAX));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                drawTileRow(t, m.tiles[t.rows[(size_t)i]], dumpDir);
        clipper.End();
        ImGui::EndTable();
    }
    drawSelection(t, dumpDir);
}

void drawPackTab(TextureTool &t)
{
    if (ImGui::Button("Check pack"))
        t.check.begin(packDirOf(t), t.dumpRead ? &t.manifest : nullptr);
    ImGui::SameLine();
    if (ImGui::Button("Reload pack")) {
        // A positive answer means replacement is on, zero means the pack was reread but
        // replacement is off, and a negative answer means the core has no reload. session is never
        // null here because textureToolDraw returns without one.
        const int answer = t.session->texReplaceReload();
        if (answer > 0)
            say(t, "Pack reloaded: replacement is on", false);
        else if (answer == 0)
            say(t, "Pack read again; replacement is off (Replace with pack art)", false);
        else
            say(t, "This core cannot reload packs", true);
        // The pack index is reread whatever the answer was.
        t.pack = texpack::indexPack(packDirOf(t));
    }
    // The stages in order: nothing before begin, then a listing error alone, then progress, then
    // the results table.
    if (!t.check.started())
        return;
    if (!t.check.listError().empty()) {
        ui::hint("%s", t.check.listError().c_str());
        return;
    }
    if (!t.check.done()) {
        ImGui::Text("Checking %zu of %zu...", t.check.checked(), t.check.total());
        return;
    }
    ImGui::Text("%zu ready, %zu with problems", t.check.ready(), t.check.problems());
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuter |
                                  ImGuiTableFlags_BordersV | ImGuiTableFlags_SizingFixedFit;
    if (t.check.total() == 0 || !ImGui::BeginTable("##pack", 3, flags, ImVec2(0, ImGui::GetFontSize() * 14.0f)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("File");
    ImGui::TableSetupColumn("Picture");
    ImGui::TableSetupColumn("Verdict", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin((int)std::min<size_t>(t.check.total(), INT_MAX));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const texpack::PackFile &f = t.check.files()[(size_t)i];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(f.name.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(f.picture.c_str());
            ImGui::TableNextColumn();
            // Problem gets the error colour, Warning and Ignored get the warning colour, and other
            // verdicts keep the default. The push and the pop test the same condition, so they
            // stay paired.
            const bool bad = f.kind == texpack::Verdict::Problem;
            const bool warn = f.kind == texpack::Verdict::Warning || f.kind == texpack::Verdict::Ignored;
            if (bad || warn)
                ImGui::PushStyleColor(ImGuiCol_Text,
                                      ui::colorVec((bad ? theme::pal().error : theme::pal().warning)));
            ImGui::TextUnformatted(f.verdict.c_str());
            if (bad || warn)
                ImGui::PopStyleColor();
        }
    clipper.End();
    ImGui::EndTable();
}

void followTitle(TextureTool &t)
{
    TitleInfo info;
    // A finished result is taken first. A new job goes out only while the title is wanted, a
    // session is set and no job is busy. The lambda captures a copy of titleReader so the job
    // never touches tool state. titleWanted clears only when submit accepts the job.
    if (t.titleJob.take(info)) {
        t.title = info;
        t.titleKnown = true;
    }
    if (!t.titleWanted || !t.session || t.titleJob.busy())
        return;
    std::function<std::pair<uint32_t, std::string>()> reader = t.titleReader;
    if (t.titleJob.submit(*t.session, [reader](const cx_debug_iface *) {
            TitleInfo i;
            if (reader) {
                const std::pair<uint32_t, std::string> r = reader();
                i.crc = r.first;
                i.name = r.second;
            } else {
                i.crc = TitleDBContentCRC();
                const char *name = TitleDBTitleName();
                i.name = name ? name : "";
            }
            return i;
        }))
        t.titleWanted = false;
    if (t.titleJob.take(info)) { // an inline job is ready at once
        t.title = info;
        t.titleKnown = true;
    }
}

}  // namespace texui

// The pointers are kept until texture_test::reset. Opening through the toggle asks for the title
// only when none is known yet.
void textureToolInit(DebugSession &session, CoreHost &host, Paths &paths, std::function<SDL_Window *()> window)
{
    using namespace texui;
    TextureTool &t = tool();
    t.session = &session;
    t.host = &host;
    t.paths = &paths;
    t.window = std::move(window);
    DebugTool entry;
    entry.id = "textures";
    entry.label = toolLabel(entry.id);
    entry.isOpen = [] { return tool().open; };
    entry.toggle = [] {
        TextureTool &w = tool();
        w.open = !w.open;
        if (w.open)
            w.titleWanted = w.titleWanted || !w.titleKnown;
    };
    session.registerTool(entry);
    session.closeListeners.push_back([](const std::string &reason) { onClose(reason); });
}

void textureToolDraw()
{
    using namespace texui;
    TextureTool &t = tool();
    if (!t.session)
        return;
    // The counter rises even while the window is closed. The title job, the dump read, the picked
    // file and the check step all run while the window is folded, because shown gates only
    // drawing. ImGui::End runs on every path after beginToolWindow, as ImGui requires.
    // serviceThumbs runs last, so pictures requested this frame are made before the next one.
    ++t.frame;
    if (!t.open)
        return;
    nextToolWindow(46, 36, 30, 20);
    const bool shown = beginToolWindow("Textures", &t.open);
    // While the session is unusable, only the warning shows; no title job goes out and no dump is
    // read.
    if (!t.session->usable()) {
        if (shown)
            ui::wrappedIn(theme::pal().warning, t.session->disabledReason().c_str());
        ImGui::End();
        return;
    }
    followTitle(t);
    if (t.titleKnown && !t.dumpRead)
        readDump(t);
    takePickedFile(t);
    if (t.check.started() && !t.check.done())
        t.check.step(kChecksPerFrame);
    if (shown) {
        if (t.titleKnown) {
            ImGui::Text("Title %08X", (unsigned)t.title.crc);
            ImGui::SameLine();
            ImGui::TextUnformatted(t.title.name.c_str());
        }
        ImGui::TextDisabled("Dump: %s", dumpDirOf(t).c_str());
        ImGui::TextDisabled("Pack: %s", packDirOf(t).c_str());
        drawOption(t, "Dump new tiles", kDumpOption);
        ImGui::SameLine();
        drawOption(t, "Replace with pack art", kReplaceOption);
        drawMessage(t);
        if (ImGui::BeginTabBar("##texture_tabs")) {
            // showTab is consumed at once, so the tab is forced for one frame only.
            const int want = t.showTab;
            t.showTab = -1;
            if (ImGui::BeginTabItem("Dump", nullptr, want == 0 ? ImGuiTabItemFlags_SetSelected : 0)) {
                drawDumpTab(t);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Pack", nullptr, want == 1 ? ImGuiTabItemFlags_SetSelected : 0)) {
                drawPackTab(t);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        drawReplacePopup(t);
    }
    ImGui::End();
    serviceThumbs(t);
}

void textureToolShutdown()
{
    using namespace texui;
    // Only the textures are freed; the rest of the state stays.
    freeThumbs(tool());
}

namespace texture_test {

void setDialog(OpenDialog dialog)
{
    using namespace texui;
    tool().dialog = std::move(dialog);
}

void setTitleReader(std::function<std::pair<uint32_t, std::string>()> reader)
{
    using namespace texui;
    tool().titleReader = std::move(reader);
}

bool open()
{
    using namespace texui;
    return tool().open;
}

void setOpen(bool open)
{
    using namespace texui;
    tool().open = open;
    // A title is requested only when none is known, the same as the toggle does.
    if (open && !tool().titleKnown)
        tool().titleWanted = true;
}

void showTab(int tab)
{
    using namespace texui;
    tool().showTab = tab;
}

std::string message()
{
    using namespace texui;
    return tool().message;
}

// Counts thumbnails with a texture; failed entries are left out.
size_t thumbnails()
{
    using namespace texui;
    size_t n = 0;
    for (const auto &entry : tool().thumbs)
        n += entry.second.texture != 0;
    return n;
}

SDL_Window *window()
{
    using namespace texui;
    return tool().window ? tool().window() : nullptr;
}

std::string dumpDir()
{
    using namespace texui;
    return dumpDirOf(tool());
}

std::string packDir()
{
    using namespace texui;
    return packDirOf(tool());
}

void reset()
{
    using namespace texui;
    TextureTool &t = tool();
    forget(t);
    t.open = false;
    t.titleKnown = false;
    t.titleWanted = true;
    t.title = TitleInfo();
    t.titleJob = CoreJob<TitleInfo>();
    t.only16 = false;
    t.dialog = nullptr;
    t.titleReader = nullptr;
    t.session = nullptr;
    t.host = nullptr;
    t.paths = nullptr;
    t.window = nullptr;
    // The lock also clears any path a dialog delivered but that was never taken.
    std::lock_guard<std::mutex> lock(g_pickMutex);
    g_picked.clear();
    g_pickedReady = false;
}

}  // namespace texture_test

}  // namespace cx
