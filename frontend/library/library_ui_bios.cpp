// The tile of a BIOS or system file in the library's "BIOS & system" tab: a
// coloured face with the kind of file, the title, a status line that tells
// whether the core reads the file, a tooltip that explains it, and the
// "##bios" popup with Use, Boot and Copy to the system folder.
#include "library/library_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "host/paths.h"
#include "input/desktop_nav_app.h"
#include "input/desktop_nav_ui.h"
#include "library/library_service.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace cx {

namespace {

// Corner radius shared by the card, the coloured face and the hover and focus rings, so their
// outlines line up.
constexpr float kBiosRounding = 4.0f;
// The face sits this far inside the card on every side, so a band of the card shows around it as a
// border.
constexpr float kBiosFaceInset = 6.0f;
constexpr float kBiosFaceSaturation = 0.3f;
// The kind label sits a little fainter over the face than a cover title.
constexpr float kBiosKindAlpha = 215.0f / 235.0f;

// What the tile knows of its file this frame.
struct BiosFacts {
    // Result of lib::biosUse for this file. Its read flag decides whether a copy is offered, and
    // its reason is the sentence the tooltip shows.
    lib::BiosUse use;
    std::string installName; // empty: no copy is offered
    // Stays bios::None unless bios::roleOf recognises the file. Only CartBoot and CdBios can be
    // chosen in the settings.
    int32_t role = bios::None;
    bool inUse = false;
    bios::BootInfo boot;
};

// True only for the two selectable roles, and only when the stored choice for that role equals
// this file's absolute path. An empty choice (Auto) matches no file, so nothing shows as in use
// while the role is on Auto.
bool chosenFor(const lib::Entry &entry, int32_t role, const bios::Selection &selection)
{
    if (role != bios::CartBoot && role != bios::CdBios)
        return false;
    const std::string &choice = role == bios::CartBoot ? selection.cart : selection.cd;
    return !choice.empty() && absolutePath(entry.file.path) == choice;
}

// Computed once per tile per frame by drawBiosCell. The same facts feed the popup and the tooltip,
// so what the tooltip promises under "Click for" matches the items the menu shows.
BiosFacts factsOf(const App &app, const LibraryService &service, const lib::Entry &entry)
{
    BiosFacts facts;
    facts.use = lib::biosUse(entry.bios, entry.file.path, entry.file.size, service.systemDir);
    // Copy is offered only when the core does not already read the file and a system folder is
    // known. Otherwise installName stays empty, which hides both the menu item and its mention in
    // the tooltip.
    if (!facts.use.read && !service.systemDir.empty())
        facts.installName = lib::biosInstallName(entry.bios, entry.file.size);
    facts.role = bios::roleOf(entry.bios, entry.file.size);
    facts.inUse = chosenFor(entry, facts.role, app.settings.bios);
    facts.boot = bios::bootInfo(entry.bios, entry.file.size);
    return facts;
}

// Applies to the item submitted just before the call. AllowWhenDisabled lets a disabled entry such
// as "Use this BIOS" on a file of no selectable role still explain why it is greyed out.
void hoverTooltip(const std::string &text)
{
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort | ImGuiHoveredFlags_AllowWhenDisabled))
        ui::wrappedTooltip(text.c_str());
}

void drawBiosMenu(App &app, LibraryService &service, const lib::Entry &entry, const BiosFacts &facts)
{
    ImGui::TextDisabled("%s", entry.title.c_str());
    ImGui::Separator();
    if (facts.role == bios::None) {
        ImGui::MenuItem("Use this BIOS", nullptr, false, false);
        hoverTooltip("Only a 128 KiB boot ROM or a 256 KiB CD BIOS can be chosen.");
    } else {
        const std::string label = bios::roleLabel(facts.role);
        const std::string item = (facts.inUse ? "In use as the " : "Use as the ") + label;
        // The selected flag puts a check on the item while the file is in use. Clicking it then
        // passes an empty path, which hands the role back to Auto; otherwise the click stores this
        // file's path.
        if (ImGui::MenuItem(item.c_str(), nullptr, facts.inUse)) {
            app.setBiosChoice(facts.role, facts.inUse ? std::string() : entry.file.path);
            ImGui::CloseCurrentPopup();
        }
        const char *when = facts.role == bios::CdBios
                               ? " It is used when CD games boot through the Real BIOS, for audio CDs, and when you "
                                 "Boot a BIOS."
                               : " It is used when cartridges boot through the Real boot ROM, for GPU-only demos, "
                                 "and when you Boot a BIOS.";
        hoverTooltip("The core runs exactly this file as the " + label +
                     ", whatever it is called and wherever it lives. Click again to go back to Auto." + when);
    }
    // Enabled only when bios::bootInfo returns a non-zero target. The tooltip below shows
    // boot.text in both cases, so a disabled Boot still says why.
    if (ImGui::MenuItem("Boot", nullptr, false, facts.boot.target != 0)) {
        // The Memory Track's manager runs like a cartridge.
        if (facts.boot.target == 3)
            app.openContent(entry.file.path);
        else
            app.bootBios(facts.role, entry.file.path);
        ImGui::CloseCurrentPopup();
    }
    hoverTooltip(facts.boot.text);
    // The MenuItem is only submitted when installName is non-empty, because && short-circuits, so
    // no blank copy item ever appears.
    if (!facts.installName.empty() &&
        ImGui::MenuItem(("Copy to the system folder as " + facts.installName).c_str())) {
        service.installBios(entry);
        ImGui::CloseCurrentPopup();
    }
}

void drawBiosTooltip(const lib::Entry &entry, const BiosFacts &facts)
{
    // When BeginTooltip returns false, nothing may be drawn and EndTooltip must not be called, so
    // the function returns at once.
    if (!ImGui::BeginTooltip())
        return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::tooltipWrap());
    ImGui::TextUnformatted(entry.title.c_str());
    // The role label, followed by a note when the file's checksum is not one the core knows.
    ImGui::TextDisabled("%s%s", lib::biosRoleLabel(entry.bios.role),
                        entry.bios.known ? "" : " (checksum not in the core's list)");
    ImGui::Separator();
    ImGui::TextDisabled("%s", entry.file.path.c_str());
    // A CRC of zero is treated as not computed and is left out.
    if (entry.file.crc != 0)
        ImGui::TextDisabled("CRC32 %08X", (unsigned)entry.file.crc);
    ImGui::Spacing();
    ImGui::TextUnformatted(facts.use.reason.c_str());
    // "Use this BIOS" is always listed. Boot and Copy are listed under the same conditions that
    // enable them in drawBiosMenu.
    ImGui::Text("Click for: Use this BIOS%s%s.", facts.boot.target != 0 ? ", Boot" : "",
                facts.installName.empty() ? "" : ", Copy to the system folder");
    const char *note = biosTileNote(entry.bios.role);
    if (*note)
        ImGui::TextUnformatted(note);
    // The unknown-dump warning is shown only for the two roles a user can choose as the core's
    // BIOS.
    if (!entry.bios.known && (entry.bios.role == lib::CartBootRom || entry.bios.role == lib::CdBios))
        ImGui::TextUnformatted(bios::kUnknownDumpNote);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// Success and Warning have their own palette colours. Muted and any other tone fall back to
// pal.muted.
ImU32 toneColour(BiosTone tone)
{
    const theme::Palette &pal = theme::pal();
    switch (tone) {
    case BiosTone::Success:
        return pal.success;
    case BiosTone::Warning:
        return pal.warning;
    default:
        return pal.muted;
    }
}

}  // namespace

// Defined outside the anonymous namespace, so other files can refer to this text.
const char kUnknownDumpInUse[] = "In use: not a known dump: the console may not start with it";

// Checks run in priority order: being chosen beats being read. For example, a known CD BIOS picked
// in the settings shows "In use" in the success colour, while an unknown dump picked the same way
// shows the long warning text. An unchosen, unread cartridge boot ROM shows "Click to use or
// boot"; an unread file of any other role shows "Not read".
BiosStatus biosTileStatus(const lib::Entry &entry, const bios::Selection &selection, const std::string &systemDir)
{
    if (chosenFor(entry, bios::roleOf(entry.bios, entry.file.size), selection)) {
        if (!entry.bios.known)
            return {kUnknownDumpInUse, BiosTone::Warning};
        return {"In use", BiosTone::Success};
    }
    if (lib::biosUse(entry.bios, entry.file.path, entry.file.size, systemDir).read)
        return {"Read by the core", BiosTone::Success};
    if (entry.bios.role == lib::CartBootRom || entry.bios.role == lib::CdBios)
        return {"Click to use or boot", BiosTone::Warning};
    return {"Not read", BiosTone::Muted};
}

// Returns an HSV hue in [0, 1]. The CD BIOS and the cartridge boot ROM each get a hue of their
// own, and every other role shares the third.
float biosFaceHue(lib::BiosRole role)
{
    switch (role) {
    case lib::CdBios:
        return 0.58f;
    case lib::CartBootRom:
        return 0.08f;
    default:
        return 0.33f;
    }
}

// Returns an empty string for roles without a note; callers test the first character before
// drawing.
const char *biosTileNote(lib::BiosRole role)
{
    switch (role) {
    case lib::CartBootRom:
        return "Cartridges boot through HLE without a boot ROM. The Real boot ROM setting, GPU-only cartridges, "
               "empty-slot boots and the real-BIOS CD boot need one.";
    case lib::CdBios:
        return "CD games boot through HLE without a CD BIOS. Audio-only discs, the real-BIOS CD boot and booting "
               "the CD BIOS with no disc need one, together with a cartridge boot ROM.";
    default:
        return "";
    }
}

// Draws in layers. beginTile first submits the invisible button and the popup, which opens on a
// plain click here rather than a right click. Then come the card, the face, the kind label, the
// rings above them, and finally the title and status lines in the caption.
void drawBiosCell(App &app, LibraryService &service, const lib::Entry &entry, float width, float coverHeight,
                  float captionHeight, bool focused)
{
    const theme::Palette &pal = theme::pal();
    const float fs = ImGui::GetFontSize();
    const BiosFacts facts = factsOf(app, service, entry);
    TileFrame tile = beginTile(app, entry, width, coverHeight, captionHeight, focused, "##bios", TileMenuOn::Click,
                               [&] { drawBiosMenu(app, service, entry, facts); });
    drawTileCard(app, tile, kBiosRounding);
    ImDrawList *list = tile.list;
    const ImVec2 pos = tile.pos, coverMax = tile.coverMax;
    const float height = tile.height;

    float r = 0.0f, g = 0.0f, b = 0.0f;
    // The face colour takes its hue from the file's role, a fixed low saturation and the palette's
    // brightness.
    ImGui::ColorConvertHSVtoRGB(biosFaceHue(entry.bios.role), kBiosFaceSaturation, pal.biosValue, r, g, b);
    list->AddRectFilled(ImVec2(pos.x + kBiosFaceInset, pos.y + kBiosFaceInset),
                        ImVec2(coverMax.x - kBiosFaceInset, coverMax.y - kBiosFaceInset),
                        ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, 1.0f)), kBiosRounding);

    const char *kind = lib::biosRoleLabel(entry.bios.role);
    if (*kind) {
        ImFont *font = ImGui::GetFont();
        const float kindSize = 1.2f * fs;
        // Keeps the wrap width positive on very narrow tiles. At a width of 100 the label wraps at
        // 80.
        const float wrap = std::max(1.0f, width - 20.0f);
        const ImVec2 size = font->CalcTextSizeA(kindSize, FLT_MAX, wrap, kind);
        // Centred horizontally in the tile and vertically over the whole cover height, not just
        // over the inset face.
        list->AddText(font, kindSize,
                      ImVec2(pos.x + (width - size.x) * 0.5f, pos.y + (coverHeight - size.y) * 0.5f),
                      ui::colorWithAlpha(pal.coverTitle, kBiosKindAlpha), kind, nullptr, wrap);
    }

    // Drawn after the face, so the hover and focus outlines are not covered by it.
    drawTileRings(tile, kBiosRounding);

    // The title's clip rectangle ends one line (font size plus 2) above the tile's bottom, so a
    // long title can never run into the status line drawn there.
    const ImVec4 titleClip(pos.x, coverMax.y, pos.x + width, pos.y + height - fs - 2.0f);
    list->AddText(ImGui::GetFont(), fs, ImVec2(pos.x + 2.0f, coverMax.y + 3.0f), pal.text, entry.title.c_str(),
                  nullptr, width - 4.0f, &titleClip);
    const BiosStatus status = biosTileStatus(entry, app.settings.bios, service.systemDir);
    const ImVec4 captionClip(pos.x, coverMax.y, pos.x + width, pos.y + height);
    // The status sits on the tile's last line, coloured by its tone.
    list->AddText(ImGui::GetFont(), fs, ImVec2(pos.x + 2.0f, pos.y + height - fs - 2.0f), toneColour(status.tone),
                  status.text, nullptr, width - 4.0f, &captionClip);

    // No tooltip while the popup is open, so the two never overlap.
    if (tile.hovered && !tile.menuOpen)
        drawBiosTooltip(entry, facts);
}

}  // namespace cx
