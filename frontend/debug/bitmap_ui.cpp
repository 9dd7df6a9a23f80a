/*
 * Draws a debugger window that shows a range of emulated memory as a picture at a chosen start,
 * width, height, depth and colour mode, and can save it as PNG or open it as an OP object. All of
 * its state lives in one function-static BitmapWindowState, shared by the drawing helpers, the
 * public entry points and the bitmap_test accessors. Each frame drawBitmap draws the controls,
 * marks the model changed and drops the texture when a setting moved, lets the model update from
 * the session, then draws the guess row and, when the model is ok, the picture. The texture is
 * rebuilt only when the model's imageVersion differs from the serial it was made for.
 */
#include "debug/bitmap_ui.h"

#include "debug/bitmap_view.h"
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/memory_view_regions.h"
#include "debug/memory_view_text.h"
#include "debug/nearest_image.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace cx {

namespace {

struct BitmapWindowState {
    BitmapViewModel vm;
    // Six hex digits of the start, rewritten by setBitmapAddress after every accepted move.
    char address[16] = "000000";
    // Read only when Enter is pressed; a value the check refuses leaves vm.clut unchanged.
    char palette[16] = "F00400";
    char exportPath[512] = "";
    int zoom = 1;
    uint32_t tex = 0;
    std::function<void(uint32_t)> destroyTex; // the one paired with tex's maker, kept past a replace
    // ~0ull marks "no texture"; resetting to it makes the next drawBitmapPicture see a mismatch
    // with imageVersion and build a fresh texture.
    uint64_t textureSerial = ~0ull;
    std::string status;
};

BitmapWindowState &bitmapWin()
{
    static BitmapWindowState w;
    return w;
}

const char *const kBitmapDepthNames[] = {"1 bpp", "2 bpp", "4 bpp", "8 bpp", "16 bpp", "24 bpp (32-bit storage)"};
const char *const kBitmapColourNames[] = {"Auto (VMODE)", "CRY", "RGB16", "Mixed"};
// End of the 24-bit bus: region ends and CLUT ranges are clipped or checked against it.
constexpr uint32_t kBitmapUiBusEnd = 0x1000000;

void releaseBitmapTexture()
{
    BitmapWindowState &w = bitmapWin();
    if (w.tex != 0 && w.destroyTex)
        w.destroyTex(w.tex);
    // Reset even when there was no texture or destroyer, so the serial always forces a rebuild.
    w.tex = 0;
    w.textureSerial = ~0ull;
}

void setBitmapAddress(DebugSession &session, uint32_t a)
{
    BitmapWindowState &w = bitmapWin();
    const std::vector<cx_debug_region> &regions = session.regions();
    int index = memview::regionIndexAt(regions, a);
    // regionIndexAt gives a negative index for an address in no mapped region; the start then
    // stays where it was.
    if (index < 0) {
        w.status = "Address is outside the mapped regions";
        return;
    }
    const cx_debug_region &region = regions[(size_t)index];
    w.vm.start = a;
    // The range runs from the start to the end of its region, cut at the bus end. Example: base
    // 0xF00000, size 0x200000 gives min(0x200000, 0x100000), so end is 0x1000000.
    w.vm.end = region.base + std::min<uint32_t>(region.size, kBitmapUiBusEnd - region.base);
    snprintf(w.address, sizeof w.address, "%06X", a);
    // The model is marked changed and the old texture dropped so the next frame shows the new
    // range.
    w.vm.changed();
    releaseBitmapTexture();
    w.status.clear();
}

// Moves the start within its region, never past end - 1.
void moveBitmapStart(DebugSession &session, int64_t delta)
{
    BitmapWindowState &w = bitmapWin();
    const std::vector<cx_debug_region> &regions = session.regions();
    int index = memview::regionIndexAt(regions, w.vm.start);
    if (index < 0)
        return;
    const int64_t base = regions[(size_t)index].base;
    // Clamped below to the region base and above to end - 1. Example: start 0x4010, base 0x4000,
    // delta -0x40 gives max(0x3FD0, 0x4000) = 0x4000.
    int64_t to = std::max<int64_t>((int64_t)w.vm.start + delta, base);
    to = std::min<int64_t>(to, (int64_t)w.vm.end - 1);
    setBitmapAddress(session, (uint32_t)to);
}

// Keeps widths in 1..4096: 0 becomes 1, 5000 becomes 4096.
uint32_t clampBitmapWidth(int64_t value) { return (uint32_t)std::clamp<int64_t>(value, 1, 4096); }

// Whether the range is an object the Object list can draw as the console would.
bool bitmapOpValid(const BitmapUiContext &context, const OpObject &object)
{
    const BitmapViewModel &vm = bitmapWin().vm;
    const uint32_t rowBytes = bitmapRowBytes(vm.width, vm.depth);
    // Needs an openObject callback, a phrase-aligned (8-byte) start and row, a width that is a
    // whole number of phrases of the object, and iwidth and height of at most 1023.
    return context.openObject && vm.start % 8 == 0 && rowBytes % 8 == 0 &&
           vm.width == object.iwidth * object.pixelsPerPhrase && object.iwidth <= 1023 && object.height <= 1023;
}

// The controls above the picture; true when a setting changed.
bool drawBitmapControls(DebugSession &session)
{
    BitmapWindowState &w = bitmapWin();
    BitmapViewModel &vm = w.vm;
    const float font = ImGui::GetFontSize();
    bool change = false;

    ImGui::SetNextItemWidth(9 * font);
    // EnterReturnsTrue keeps the view from jumping on each typed digit; only Enter or Go applies
    // the address.
    bool go = ImGui::InputText("Start (hex)", w.address, sizeof w.address,
                               ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CharsHexadecimal);
    ImGui::SameLine();
    go |= ImGui::Button("Go##bitmap");
    if (go) {
        uint32_t a = 0;
        if (memview::parseAddress(w.address, a))
            setBitmapAddress(session, a);
        else
            w.status = "Enter a 24-bit hex address";
    }
    ImGui::TextWrapped("Range ends at $%06X (exclusive)", vm.end);

    int width = (int)vm.width;
    ImGui::SetNextItemWidth(10 * font);
    if (ImGui::InputInt("Width (pixels)", &width, 1, 8)) {
        vm.width = clampBitmapWidth(width);
        change = true;
    }
    // Capped before the cast to int so a large uint32 height cannot turn negative in the field.
    int height = (int)std::min<uint32_t>(vm.height, 0x1000000);
    ImGui::SetNextItemWidth(10 * font);
    if (ImGui::InputInt("Height (0 = to range end)", &height, 1, 100)) {
        vm.height = (uint32_t)std::clamp(height, 0, 0x1000000);
        change = true;
    }
    // Indexes into the six depth names; a model value above 5 shows as the last entry.
    int depth = (int)std::min<uint32_t>(vm.depth, 5);
    ImGui::SetNextItemWidth(18 * font);
    if (ImGui::Combo("Depth", &depth, kBitmapDepthNames, 6)) {
        vm.depth = (uint32_t)depth;
        change = true;
    }
    int mode = (int)std::min<uint32_t>(vm.mode, 3);
    ImGui::SetNextItemWidth(18 * font);
    if (ImGui::Combo("Colour", &mode, kBitmapColourNames, 4)) {
        vm.mode = (uint32_t)mode;
        change = true;
    }
    // Depths past index 3 (16 and 24 bpp) take no palette, so the CLUT field is greyed out.
    ImGui::BeginDisabled(vm.depth > 3);
    ImGui::SetNextItemWidth(9 * font);
    if (ImGui::InputText("CLUT (hex, live = F00400)", w.palette, sizeof w.palette,
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CharsHexadecimal)) {
        uint32_t clut = 0;
        // 512 bytes must fit below the bus end: 0xFFFE00 + 0x200 = 0x1000000.
        if (memview::parseHex(w.palette, clut) && clut <= 0xFFFE00) {
            vm.clut = clut;
            change = true;
        } else {
            w.status = "CLUT must hold 512 bytes inside the bus";
        }
    }
    ImGui::EndDisabled();
    const uint32_t rowBytes = bitmapRowBytes(vm.width, vm.depth);
    ImGui::Text("%u bytes per row", rowBytes);

    if (ImGui::Button("- row"))
        moveBitmapStart(session, -(int64_t)rowBytes);
    ImGui::SameLine();
    if (ImGui::Button("+ row"))
        moveBitmapStart(session, rowBytes);
    ImGui::SameLine();
    if (ImGui::Button("- phrase"))
        moveBitmapStart(session, -8);
    ImGui::SameLine();
    if (ImGui::Button("+ phrase"))
        moveBitmapStart(session, 8);

    const ImGuiIO &io = ImGui::GetIO();
    // Arrow keys act only while this window has focus and no text field or other item is active,
    // so editing a field never moves the view.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !io.WantTextInput &&
        !ImGui::IsAnyItemActive()) {
        const bool shift = io.KeyShift;
        const int step = shift ? 8 : 1;
        int64_t widthStep = 0;
        if (ImGui::IsKeyPressed(ImGuiKey_LeftArrow, true))
            widthStep = -step;
        // Checked after Left, so Right wins when both repeat in the same frame.
        if (ImGui::IsKeyPressed(ImGuiKey_RightArrow, true))
            widthStep = step;
        if (widthStep != 0) {
            vm.width = clampBitmapWidth((int64_t)vm.width + widthStep);
            change = true;
        }
        // Taken after the width step, so Up/Down move by the row size of the width just set.
        const int64_t move = shift ? 8 : bitmapRowBytes(vm.width, vm.depth);
        if (ImGui::IsKeyPressed(ImGuiKey_UpArrow, true))
            moveBitmapStart(session, -move);
        if (ImGui::IsKeyPressed(ImGuiKey_DownArrow, true))
            moveBitmapStart(session, move);
    }
    ui::hint("Left/Right: width +/-1 (Shift: 8). Up/Down: address +/-row (Shift: phrase).");
    return change;
}

void drawBitmapGuess(DebugSession &session)
{
    BitmapWindowState &w = bitmapWin();
    BitmapViewModel &vm = w.vm;
    if (ImGui::Button("Guess width / depth"))
        vm.guess(session);
    const ImGuiStyle &style = ImGui::GetStyle();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // A copy, so the loop does not depend on vm.candidates staying the same after a click calls
    // vm.changed().
    const std::vector<BitmapCandidate> candidates = vm.candidates;
    for (size_t i = 0; i < candidates.size(); ++i) {
        char label[64];
        snprintf(label, sizeof label, "%u px (%u bytes)", candidates[i].width, candidates[i].rowBytes);
        const float buttonWidth = ImGui::CalcTextSize(label, nullptr, true).x + style.FramePadding.x * 2;
        // A button goes on the same line only while it still fits before the right edge; otherwise
        // it wraps.
        if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + buttonWidth <= right)
            ImGui::SameLine();
        if (ImGui::Button(label)) {
            vm.width = candidates[i].width;
            vm.changed();
            releaseBitmapTexture();
        }
    }
    // hint 1 favours 8 bpp, 2 favours 16 bpp or CRY, any other value is inconclusive.
    const char *hint = vm.hint == 1   ? "8 bpp likely: similar even/odd byte distributions"
                       : vm.hint == 2 ? "16 bpp / CRY likely: distinct chroma/intensity distributions"
                                      : "8 vs 16 bpp: inconclusive";
    ImGui::TextWrapped("%s", hint);
    if (!vm.note.empty())
        ui::hint("%s", vm.note.c_str());
    if (!vm.error.empty())
        ImGui::TextWrapped("%s", vm.error.c_str());
}

void exportBitmapPng()
{
    BitmapWindowState &w = bitmapWin();
    const std::string path = w.exportPath;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Parent folders are made first; their failure is ignored and surfaces as opSavePng's error.
    if (!parent.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(parent, ignored);
    }
    std::string error;
    if (opSavePng(w.vm.image, path, error))
        w.status = "Saved " + path;
    else
        w.status = "Export failed: " + error;
}

void drawBitmapPicture(DebugSession &session, const BitmapUiContext &context)
{
    (void)session;
    BitmapWindowState &w = bitmapWin();
    BitmapViewModel &vm = w.vm;
    const float font = ImGui::GetFontSize();
    if (!vm.image.note.empty())
        ui::hint("%s", vm.image.note.c_str());
    // Filled once with exportDir/bitmap.png; a path the user typed is kept afterwards.
    if (w.exportPath[0] == 0) {
        const std::string path = (std::filesystem::path(context.exportDir) / "bitmap.png").string();
        snprintf(w.exportPath, sizeof w.exportPath, "%s", path.c_str());
    }
    const float avail = ImGui::GetContentRegionAvail().x;
    // About 60% of the free width, kept between 12 and 36 font sizes and never wider than the
    // space. Example: free 1000, font 16 gives 600, cut to 576.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(avail, std::min(36 * font, std::max(12 * font, avail * 0.6f)))));
    ImGui::InputText("PNG path", w.exportPath, sizeof w.exportPath);
    if (ImGui::Button("Export PNG"))
        exportBitmapPng();
    ImGui::SameLine();
    const OpObject object = bitmapObject(vm);
    const bool valid = bitmapOpValid(context, object);
    ImGui::BeginDisabled(!valid);
    if (ImGui::Button("Open as OP object")) {
        OpRenderOptions options;
        options.colorMode = vm.mode;
        options.rowBytes = 0;
        options.readLimit = 0;
        options.clut = vm.clut;
        options.transparent = true;
        options.honourReflect = true;
        options.maxWidth = 4096;
        options.maxHeight = 1024;
        options.maxPixels = 0x400000;
        context.openObject(object, options);
    }
    ImGui::EndDisabled();
    // Placed after EndDisabled it refers to the button; AllowWhenDisabled lets the reason show
    // while it is greyed out.
    if (!valid && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("OP objects require phrase-aligned data/rows, a whole number of phrases and height <= 1023");
    ImGui::SetNextItemWidth(8 * font);
    ImGui::SliderInt("Zoom", &w.zoom, 1, 8, "%d");
    // The slider can be typed past its range, so the zoom is clamped again to 1..8.
    w.zoom = std::clamp(w.zoom, 1, 8);

    // The destroyer is saved with each new texture so the next release uses the one matching its
    // maker.
    if (w.textureSerial != vm.imageVersion) {
        releaseBitmapTexture();
        const DebugTextures &textures = debugTextures();
        w.tex = textures.create(vm.image.rgba.data(), vm.image.width, vm.image.height);
        w.destroyTex = textures.destroy;
        w.textureSerial = vm.imageVersion;
    }
    if (!w.status.empty())
        ImGui::TextWrapped("%s", w.status.c_str());
    ImGui::BeginChild("##bitmapimage", ImVec2(0, 0), ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
    if (w.tex != 0) {
        drawNearestImage(w.tex, (float)vm.image.width * w.zoom, (float)vm.image.height * w.zoom);
    } else {
        // Without a texture only the image size is shown.
        ImGui::Text("%d x %d pixels", vm.image.width, vm.image.height);
    }
    ImGui::EndChild();
}

}  // namespace

void drawBitmap(DebugSession &session, const BitmapUiContext &context)
{
    BitmapWindowState &w = bitmapWin();
    // Settings apply before update, so the same frame already renders them.
    if (drawBitmapControls(session)) {
        w.vm.changed();
        releaseBitmapTexture();
    }
    w.vm.update(session);
    drawBitmapGuess(session);
    // With no valid image the picture and export controls are hidden, but a status such as a bad
    // address still shows.
    if (!w.vm.ok) {
        if (!w.status.empty())
            ImGui::TextWrapped("%s", w.status.c_str());
        return;
    }
    drawBitmapPicture(session, context);
}

void showBitmapAt(DebugSession &session, uint32_t address) { setBitmapAddress(session, address); }

void releaseBitmap()
{
    // The texture and model are cleared; the text fields and zoom keep their values for the next
    // use.
    releaseBitmapTexture();
    bitmapWin().vm.clear();
}

namespace bitmap_test {
// Test hooks that reach the same static window state the UI uses.
BitmapViewModel &model() { return bitmapWin().vm; }
char *addressField() { return bitmapWin().address; }
char *paletteField() { return bitmapWin().palette; }
char *exportField() { return bitmapWin().exportPath; }
std::string &status() { return bitmapWin().status; }
int &zoom() { return bitmapWin().zoom; }
}  // namespace bitmap_test

}  // namespace cx
