// The BIOS page: the file combo of each role with its Auto item, the four
// core options of booting, what runs now or at the next start, the core's
// refusal of a chosen file, importing and booting.
#include "library/bios_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_options.h"
#include "host/core_host.h"
#include "host/paths.h"
#include "library/library_service.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <algorithm>

namespace cx {

namespace {

// One core option of the page: its values with their labels, the value the
// core takes without a setting, and the tooltip.
struct BiosOption {
    const char *label;
    const char *key;
    // Parallel arrays: the label at i names the value at i, and only the first count entries are
    // read, so a two-value option leaves its third slots null.
    const char *values[3];
    const char *labels[3];
    // Must be 2 or 3, since it bounds every loop over values and labels.
    int count;
    const char *fallback;
    const char *tooltip;
};

// The value of this key steers autoDescription for the boot ROM role; its label matches kCdType's,
// which is why drawRole pushes the role as an ID.
const BiosOption kBootType = {
    "Auto picks",
    "corvane_bios_type",
    {"k", "m", "custom"},
    {"Series K", "Model M", "Custom: a jagboot file in the system folder"},
    3,
    "k",
    "Which boot ROM file Auto looks for. Applied when the game starts.",
};
// drawRole compares this key's value with "disabled" to add the hint that ordinary cartridges skip
// a chosen boot ROM.
const BiosOption kCartBoot = {
    "Cartridges boot through",
    "corvane_bios",
    {"disabled", "enabled"},
    {"HLE (no boot ROM; fast)", "Real boot ROM"},
    2,
    "disabled",
    "HLE skips the boot animation and starts the game directly; Real runs the boot ROM above first. GPU-only demos "
    "and 'Boot' below always run the boot ROM.",
};
const BiosOption kCdType = {
    "Auto picks",
    "corvane_cd_bios_type",
    {"retail", "dev"},
    {"Retail", "Developer (less strict disc checks)"},
    2,
    "retail",
    "Which CD BIOS file names Auto tries first. Applied when the game starts.",
};
// drawRole compares this key's value with "hle" to add the hint that ordinary CD games skip a
// chosen CD BIOS.
const BiosOption kCdBoot = {
    "CD games boot through",
    "corvane_cd_boot_mode",
    {"hle", "bios", "auto"},
    {"HLE (recommended)", "Real BIOS", "Auto (Real BIOS when one is available)"},
    3,
    "hle",
    "HLE emulates the CD BIOS services and never runs a BIOS; Real BIOS runs the CD BIOS above first (its logo, "
    "disc check and menus) and needs a cartridge boot ROM as well. Without a usable CD BIOS file both Real BIOS and "
    "Auto boot the disc through HLE (Real BIOS with a warning). Audio CDs and 'Boot' below always run the CD BIOS. "
    "Applied when the game starts.",
};

const char kPanelHint[] =
    "Cartridges and CD games boot through HLE without any BIOS file. Your own file is needed for the real boot ROM, "
    "GPU-only cartridges, empty-slot boots, audio-only discs and the real-BIOS CD boot; the real-BIOS CD boot and "
    "Boot the CD BIOS (no disc) also need a cartridge boot ROM, since the core enters the CD BIOS through it. Choose "
    "a file to run exactly that one, or boot a BIOS on its own.";

// Replaces an option's own tooltip whenever optionCombo finds the option locked.
const char kLockedTip[] = "Set for this run on the command line (--option); it cannot be changed here.";

void tooltipWhenHovered(const char *text)
{
    // AllowWhenDisabled keeps the tooltip working on a locked, disabled combo, so the locked tip
    // can still be read.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort | ImGuiHoveredFlags_AllowWhenDisabled))
        ui::wrappedTooltip(text);
}

// The width left for a combo whose label follows it on the line, so that
// the label is never cut at the window's edge.
float roomBesideLabel(const char *label)
{
    // Passing true hides any "##" suffix from the measure; a label with no visible text reserves
    // no inner spacing either.
    const float text = ImGui::CalcTextSize(label, nullptr, true).x;
    return ImGui::GetContentRegionAvail().x - (text > 0.0f ? text + ImGui::GetStyle().ItemInnerSpacing.x : 0.0f);
}

void optionCombo(App &app, const BiosOption &option)
{
    CoreHost &host = app.host;
    // The fallback stands in when the core has no setting; index stays -1 when the value matches
    // none of the listed values.
    const std::string current = host.optionValueFor(option.key, option.fallback);
    int index = -1;
    for (int i = 0; i < option.count; ++i)
        if (current == option.values[i])
            index = i;
    // A locked option is drawn disabled and gets kLockedTip instead of its own tooltip.
    const bool locked = optionRowHas(host, option.key, true);

    const float fs = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // Half the row, kept between 14 and 26 font heights, then cut to the room beside the label,
    // never below 1. At font 16 and 600 free: 300, within 224..416, so 300 unless the label leaves
    // less.
    ImGui::SetNextItemWidth(
        std::max(1.0f, std::min(roomBesideLabel(option.label), std::min(26.0f * fs, std::max(14.0f * fs, 0.5f * avail)))));
    ImGui::BeginDisabled(locked);
    // A stored value outside the list shows as it is, with nothing selected.
    const char *preview = index >= 0 ? option.labels[index] : current.c_str();
    if (ui::beginCombo(option.label, preview)) {
        for (int i = 0; i < option.count; ++i) {
            // Clicking any entry, including the one already selected, writes its value through
            // setOptionValue.
            if (ImGui::Selectable(option.labels[i], i == index))
                host.setOptionValue(option.key, option.values[i]);
            // Keyboard navigation opens on the current entry.
            if (i == index)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    // The tooltip is checked after EndDisabled and still applies to the combo, the last item
    // drawn.
    ImGui::EndDisabled();
    tooltipWhenHovered(locked ? kLockedTip : option.tooltip);
}

const std::string &choiceOf(const App &app, int32_t role)
{
    // Every role other than CartBoot reads the CD choice.
    return role == bios::CartBoot ? app.settings.bios.cart : app.settings.bios.cd;
}

void drawFileCombo(App &app, int32_t role, const std::vector<bios::Pick> &picks, const std::string &current,
                   const std::string &identity, const std::string &autoText)
{
    const float fs = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    const char *label = role == bios::CartBoot ? "Boot ROM" : "CD BIOS";
    ImGui::SetNextItemWidth(
        std::max(1.0f, std::min(roomBesideLabel(label), std::min(40.0f * fs, std::max(18.0f * fs, 0.7f * avail)))));
    const std::string preview = choiceLabel(current, identity, picks, autoText);
    if (ui::beginCombo(label, preview.c_str())) {
        // The Auto item and each pick get their own ID scope (picks by path), so equal labels
        // never clash.
        ImGui::PushID("auto");
        // Auto is the selected item exactly when the stored choice is empty; choosing it stores an
        // empty path.
        if (ImGui::Selectable(("Auto: " + autoText).c_str(), current.empty()))
            app.setBiosChoice(role, std::string());
        ImGui::PopID();
        for (const bios::Pick &pick : picks) {
            ImGui::PushID(pick.path.c_str());
            // Matching by identity rather than path marks the pick even when the stored path is
            // spelled differently.
            const bool selected = !current.empty() && pick.identity == identity;
            if (ImGui::Selectable(pick.label.c_str(), selected))
                app.setBiosChoice(role, pick.path);
            ImGui::PopID();
        }
        if (picks.empty())
            ImGui::TextDisabled("No usable files found yet: Import BIOS file... or add a folder.");
        ImGui::EndCombo();
    }
    tooltipWhenHovered(role == bios::CartBoot
                           ? "Auto lets the core search the system folder (jagboot.rom, boot.rom, ..., or "
                             "jagboot_m.rom with Auto picks = Model M). Picking a file runs exactly that 128 KiB "
                             "boot ROM, whatever it is called and wherever it lives."
                           : "Auto lets the core search the system folder for a CD BIOS file (retail or developer "
                             "names first, as Auto picks says). Picking a file runs exactly that 256 KiB CD BIOS, "
                             "whatever it is called and wherever it lives.");
}

void drawRole(App &app, int32_t role)
{
    const bool cart = role == bios::CartBoot;
    CoreHost &host = app.host;
    // Both roles draw widgets with the same labels ("Auto picks"), so the role ID keeps their
    // ImGui IDs apart.
    ImGui::PushID(role);
    ImGui::SeparatorText(cart ? "Console boot ROM (cartridges)" : "Jaguar CD BIOS");

    const std::vector<bios::Pick> picks = bios::picksFor(app.library.entries, role);
    const std::string &current = choiceOf(app, role);
    // Identity is only worked out for a chosen file; Auto has none.
    const std::string identity = current.empty() ? std::string() : bios::fileIdentity(current);
    const BiosOption &typeOption = cart ? kBootType : kCdType;
    // The Auto text follows the role's type option as it is now, so changing that combo changes
    // the Auto item next frame.
    const std::string autoText = autoDescription(role, host.optionValueFor(typeOption.key, typeOption.fallback));

    drawFileCombo(app, role, picks, current, identity, autoText);
    optionCombo(app, typeOption);
    optionCombo(app, cart ? kCartBoot : kCdBoot);

    host.noteWaitingRead("stagedBios");
    const CoreHost::BiosReport &report = host.stagedBios(role);
    // "Running now" needs both a used report and a loaded game; otherwise the stored choice is
    // shown, plain "Auto" when empty.
    if (report.used && hostGameLoaded(host))
        ui::hint("Running now: %s", bios::describeStaged(report.source, report.name, report.crc).c_str());
    else
        ui::hint("In use at the next start: %s",
                 current.empty() ? "Auto" : choiceLabel(current, identity, picks, autoText).c_str());

    // Shown whenever the core flagged the chosen file, naming only its base name.
    if (report.unusable) {
        const std::string line = "The core refused " + lib::baseName(report.unusablePath) +
                                 " (missing, the wrong size or not a " + (cart ? "boot ROM" : "CD BIOS") +
                                 "), so it used its own choice.";
        ImGui::PushStyleColor(ImGuiCol_Text, theme::pal().warning);
        ImGui::TextWrapped("%s", line.c_str());
        ImGui::PopStyleColor();
    }

    // These hints apply only to a chosen file, when the boot option means ordinary games never run
    // it.
    if (!current.empty()) {
        if (cart && host.optionValueFor(kCartBoot.key, kCartBoot.fallback) == "disabled")
            ui::hint("Cartridges currently boot through HLE, so this file is used only by GPU-only demos and when "
                     "you Boot the boot ROM.");
        if (!cart && host.optionValueFor(kCdBoot.key, kCdBoot.fallback) == "hle")
            ui::hint("CD games currently boot through HLE, so this file is used only for audio CDs and when you "
                     "Boot the CD BIOS.");
    }

    if (ImGui::Button(cart ? "Boot this ROM (empty slot)" : "Boot the CD BIOS (no disc)"))
        app.bootBios(role, std::string());
    tooltipWhenHovered(cart ? "Starts the console through the boot ROM above with nothing in the cartridge slot: "
                              "the Jaguar logo, then it waits for a cartridge."
                            : "Starts the Jaguar CD player through the CD BIOS above with no disc: its logo and the "
                              "screen that asks for a disc, with the Memory Track plugged in. It needs a cartridge "
                              "boot ROM as well, since the core enters the CD BIOS through it.");
    ImGui::PopID();
}

}  // namespace

std::string autoDescription(int32_t role, const std::string &optionValue)
{
    if (role == bios::CartBoot) {
        // Exact comparisons: the fallback "k" and any unknown value get the last, generic text.
        if (optionValue == "m")
            return "jagboot_m.rom in the system folder; cartridges do not start without it";
        if (optionValue == "custom")
            return "a boot ROM file in the system folder (jagboot.rom, boot.rom, ...); cartridges do not start "
                   "without one";
        return "a boot ROM file in the system folder (jagboot.rom, boot.rom, ...) when one is needed";
    }
    // Any CD value other than "dev", unknown ones included, gets the retail text.
    if (role == bios::CdBios) {
        if (optionValue == "dev")
            return "a CD BIOS file in the system folder, developer names first";
        return "a CD BIOS file in the system folder, retail names first";
    }
    return std::string();
}

std::string choiceLabel(const std::string &current, const std::string &identity,
                        const std::vector<bios::Pick> &picks, const std::string &autoText)
{
    // Matches the text of the combo's Auto item, so preview and item agree.
    if (current.empty())
        return "Auto: " + autoText;
    // A pick with the same identity wins over the stored path's own name.
    for (const bios::Pick &pick : picks)
        if (pick.identity == identity)
            return pick.label;
    const std::string name = lib::baseName(current);
    // A chosen file that is neither a pick nor on disk is marked as gone.
    return fileExists(current) ? name : name + "  (file is gone: Auto is used)";
}

void drawBiosPanel(App &app)
{
    // Cartridge role first, then CD, then the import row.
    ui::hint("%s", kPanelHint);
    drawRole(app, bios::CartBoot);
    drawRole(app, bios::CdBios);

    ImGui::SeparatorText("Files");
    if (ImGui::Button("Import BIOS file..."))
        app.showImportBiosDialog();
    ImGui::SameLine();
    // systemDir is joined to "bios/" with no separator added.
    ui::hint("Or drop a BIOS file on the window. It is copied to %sbios/ and chosen.", app.paths.systemDir.c_str());

    // The restart button appears only while a game runs, since BIOS choices take effect at start.
    if (hostGameLoaded(app.host)) {
        if (ImGui::Button("Restart game to apply"))
            app.reloadContent();
        ImGui::SameLine();
        ui::hint("BIOS choices apply when the game starts.");
    }
}

}  // namespace cx
