/*
 * Draws the per-game cheats window with Dear ImGui. drawCheats is the entry point: with no game
 * loaded it shows only the library panel, and otherwise it tells the cheat store when the window
 * has just been reopened or the game has changed. It then stacks the set picker, database rows,
 * community pack section, manual codes and library panel inside one bordered child region.
 * Database and community rows share drawCheatRows, which sends every toggle, value edit and
 * one-shot write to CheatManager tagged with a CheatOrigin. Text buffers and reopen tracking live
 * in g_ui, which persists from frame to frame, while the cheatsui helpers are pure functions that
 * pick labels, tooltips, store state lines and line fitting.
 */
#include "cheats/cheats_ui.h"

#include "desktop/platform.h"
#include "desktop/platform_os.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "shell/app.h"

#include <SDL3/SDL_error.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace cx {

namespace {

// The core keeps this many RAM writes of its cheat list.
const uint32_t kCoreWriteLimit = 256;

// Gives the English plural suffix for a count, so 1 gives "" and 0 or 2 give "s", as in "0
// cheats".
const char *plural(uint64_t n)
{
    return n == 1 ? "" : "s";
}

}  // namespace

namespace cheatsui {

WindowState g_ui;

// Named choices always get a combo; a numeric range gets one only when it is explicit, has a
// nonzero step, has ordered bounds and spans at most 16 values. For example, min 0, max 15, step 1
// gives 15 and a 16-entry combo, while max 16 gives 16 and a text field instead.
bool useComboForValue(const CheatValue &value)
{
    if (!value.choices.empty())
        return true;
    // The step-zero check keeps the division below from dividing by zero, and the order check
    // keeps the unsigned subtraction from wrapping.
    if (!value.explicitRange || value.step == 0 || value.max < value.min)
        return false;
    return (value.max - value.min) / value.step <= 15;
}

// Builds the row text from the description; with named choices it drops the text from the last '('
// onward plus trailing blanks, so "Lives (1-9)" becomes "Lives", since the combo already lists the
// values.
std::string rowLabel(const ChtCheat &cheat)
{
    std::string label = cheat.desc;
    if (!cheat.value.choices.empty()) {
        const size_t open = label.rfind('(');
        if (open != std::string::npos) {
            label.erase(open);
            while (!label.empty() && (label.back() == ' ' || label.back() == '\t'))
                label.pop_back();
        }
    }
    // Multi-part cheats get a suffix, so 3 parts adds "  (3 parts)".
    if (cheat.parts > 1)
        label += "  (" + std::to_string(cheat.parts) + " parts)";
    return label;
}

std::string valueTooltip(const CheatValue &value)
{
    // The message goes into a fixed 256-byte buffer, and snprintf cuts anything longer rather than
    // overflowing.
    char text[256];
    snprintf(text, sizeof text, "%u to %u, step %u. Decimal or 0x hex; Enter to save. %s", value.min, value.max,
             value.step,
             value.explicitRange ? "Range supplied by the cheat file."
                                 : "Storage limits only; valid game values may be narrower.");
    return text;
}

// Maps a pack state to one status line and its tone; states not handled in this switch, such as
// Current and Available, fall to the default and return an empty line, which drawCommunity skips.
StateLine storeStateLine(CheatStore::PackState state, const PackMeta *offered, bool downloads, bool manifestKnown,
                         const std::string &crcText)
{
    using S = CheatStore::PackState;
    switch (state) {
    case S::DownloadsOff:
        return {"Downloads are off (Library: Download art and cheat packs). Turn it on to see community packs.",
                Tone::Normal};
    case S::Checking:
        return {"Checking the community store...", Tone::Disabled};
    case S::NotOffered:
        // Until the manifest is known, a missing pack may only mean the store has not answered, so
        // the CRC message is held back.
        return {manifestKnown ? "No community pack for this cartridge (CRC " + crcText + ")."
                              : std::string("Community store not reached yet."),
                Tone::Normal};
    case S::UpdateAvailable: {
        std::string text = offered && !offered->updated.empty()
                               ? "Update available (pack changed " + offered->updated + ")."
                               : std::string("Update available.");
        // An update can be reported while downloads are off, and this suffix explains why the
        // Update button is then disabled.
        if (!downloads)
            text += " (downloads are off)";
        return {text, Tone::Warning};
    }
    case S::Withdrawn:
        return {"No longer offered by the store; installed copy kept.", Tone::Disabled};
    case S::Edited:
        return {"This pack was edited on disk. Update replaces it with the store's copy.", Tone::Warning};
    default:
        return {};
    }
}

// Predicts the next button's right edge from the last item's right edge plus spacing, label width
// and both side paddings. For example, with right 400, previous 300, spacing 8, label 60 and
// padding 4, the edge is 376, so the button stays on the same line.
bool sameLineIfFits(float right, float previousRight, float spacing, float labelWidth, float framePaddingX)
{
    return right >= previousRight + spacing + labelWidth + 2.0f * framePaddingX;
}

}  // namespace cheatsui

namespace {

using cheatsui::g_ui;
using cheatsui::Tone;

ImU32 paletteColour(theme::Color colour)
{
    // Converts the theme colour by a plain cast so it can be passed to PushStyleColor.
    return (ImU32)colour;
}

void colouredWrapped(ImU32 colour, const char *text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Normal and any other tone draw in the current text colour; only Disabled and Warning change it.
void toneWrapped(Tone tone, const std::string &text)
{
    switch (tone) {
    case Tone::Disabled:
        colouredWrapped(ImGui::GetColorU32(ImGuiCol_TextDisabled), text.c_str());
        break;
    case Tone::Warning:
        colouredWrapped(paletteColour(theme::pal().warning), text.c_str());
        break;
    default:
        ImGui::TextWrapped("%s", text.c_str());
        break;
    }
}

void warningWrapped(const char *text)
{
    colouredWrapped(paletteColour(theme::pal().warning), text);
}

void disabledText(const char *text)
{
    colouredWrapped(ImGui::GetColorU32(ImGuiCol_TextDisabled), text);
}

// Puts the next item (a button with this label) on the line of the last
// one when it fits before right.
void placeIfFits(float right, const char *label)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    // The label width is measured with text after "##" hidden, matching what the button will draw;
    // when the button does not fit, SameLine is skipped and ImGui starts a new line.
    if (cheatsui::sameLineIfFits(right, ImGui::GetItemRectMax().x, style.ItemSpacing.x,
                                 ImGui::CalcTextSize(label, nullptr, true).x, style.FramePadding.x))
        ImGui::SameLine();
}

// The right edge of the content region, taken before a row starts.
float rowRight()
{
    return ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
}

void itemTooltip(const char *text, bool whenDisabled)
{
    // Disabled items report no hover unless AllowWhenDisabled is passed, so callers set
    // whenDisabled to explain why a button is greyed out.
    if (ImGui::IsItemHovered(whenDisabled ? ImGuiHoveredFlags_AllowWhenDisabled : ImGuiHoveredFlags_None))
        ImGui::SetTooltip("%s", text);
}

// Shows the cheat's current value from the manager as either a decimal text field committed on
// Enter or a combo of choices or range steps, and writes any change back through setValue for the
// given origin.
void drawValueEditor(CheatManager &manager, const ChtCheat &cheat, CheatOrigin origin)
{
    const float f = ImGui::GetFontSize();
    const CheatValue &value = cheat.value;
    const uint32_t v = manager.valueOf(cheat, origin);
    if (!cheatsui::useComboForValue(value)) {
        char buf[32];
        snprintf(buf, sizeof buf, "%u", v);
        ImGui::SetNextItemWidth(12.0f * f);
        if (ImGui::InputText("Value", buf, sizeof buf, ImGuiInputTextFlags_EnterReturnsTrue)) {
            uint32_t typed = 0;
            // parseCheatValue must succeed before setValue is even tried, and either failure
            // reports through the optional message callback.
            if (!(parseCheatValue(buf, typed) && manager.setValue(cheat, typed, origin)) && manager.message)
                manager.message("Value is outside the allowed range or step.");
        }
        itemTooltip(cheatsui::valueTooltip(value).c_str(), false);
        return;
    }
    // When no named choice matches the stored value, the combo preview falls back to the bare
    // number.
    std::string preview = std::to_string(v);
    for (const CheatChoice &choice : value.choices)
        if (choice.value == v) {
            preview = choice.label;
            break;
        }
    ImGui::SetNextItemWidth(18.0f * f);
    if (!ImGui::BeginCombo("Value", preview.c_str()))
        return;
    bool chosen = false;
    uint32_t pick = 0;
    if (!value.choices.empty()) {
        for (const CheatChoice &choice : value.choices) {
            // Keying each radio button by its value keeps the IDs distinct even when two choices
            // share a label.
            ImGui::PushID((int)choice.value);
            if (ImGui::RadioButton(choice.label.c_str(), choice.value == v)) {
                chosen = true;
                pick = choice.value;
            }
            ImGui::PopID();
        }
    } else {
        // A 64-bit counter keeps item += step from wrapping when max is near the 32-bit limit,
        // which would otherwise loop forever; useComboForValue limits this loop to at most 16
        // passes.
        for (uint64_t item = value.min; item <= value.max; item += value.step) {
            const std::string label = std::to_string(item);
            if (ImGui::RadioButton(label.c_str(), item == v)) {
                chosen = true;
                pick = (uint32_t)item;
            }
        }
    }
    // The pick is applied after the loop and the popup is closed, so a single click both saves the
    // value and dismisses the list.
    if (chosen) {
        manager.setValue(cheat, pick, origin);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndCombo();
}

// The rows of one cheat set.
void drawCheatRows(CheatManager &manager, const ChtSet &set, CheatOrigin origin)
{
    for (size_t i = 0; i < set.cheats.size(); i++) {
        const ChtCheat &cheat = set.cheats[i];
        // Every row reuses the same widget labels, so the row index gives each row its own ID
        // scope.
        ImGui::PushID((int)i);
        // Unsupported cheats are greyed out, but the label tooltip below still shows the reason
        // because it allows hover when disabled.
        ImGui::BeginDisabled(!cheat.supported);
        // Taken before the checkbox so that placeIfFits measures the Default and Apply once
        // buttons against the full row width.
        const float right = rowRight();
        const std::string label = cheatsui::rowLabel(cheat);
        const std::string code = manager.effectiveCode(cheat, origin);

        const bool on = manager.isEnabled(cheat, origin);
        bool keep = on;
        if (ImGui::Checkbox("Keep applied", &keep))
            manager.setEnabled(cheat, keep, origin);
        itemTooltip("Write every frame. Use Apply once to change the value without freezing it.", false);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextWrapped("%s", label.c_str());
        // Clicking the label toggles the cheat as well, using the state read before the checkbox
        // was drawn.
        if (ImGui::IsItemClicked())
            manager.setEnabled(cheat, !on, origin);
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            if (cheat.supported)
                ImGui::SetTooltip("%s\n%s", cheat.desc.c_str(), code.c_str());
            else
                ImGui::SetTooltip("Not supported: %s", cheat.reason.c_str());
        }

        // A value width of zero means the cheat has no editable value, so the editor and Default
        // are left out.
        const bool hasValue = cheat.value.width != 0;
        if (hasValue) {
            drawValueEditor(manager, cheat, origin);
            placeIfFits(right, "Default");
            if (ImGui::SmallButton("Default"))
                manager.setValue(cheat, cheat.value.defaultValue, origin);
            // Without a value editor no placement call is made, so Apply once goes on its own line
            // under the label.
            placeIfFits(right, "Apply once");
        }
        // Whether a one-shot write is possible is decided from the effective code, which can
        // include the chosen value.
        const bool once = canApplyCheatOnce(code);
        ImGui::BeginDisabled(!once);
        if (ImGui::SmallButton("Apply once"))
            manager.applyOnce(cheat, origin);
        ImGui::EndDisabled();
        itemTooltip(once ? "Write now and turn off this freeze. Other enabled cheats may overwrite it."
                     : "Apply once supports main RAM writes only.",
                true);
        // Closes the unsupported-cheat disabled block opened at the start of the row.
        ImGui::EndDisabled();
        ImGui::Spacing();
        ImGui::PopID();
    }
}

// The set picker: a combo of the library's sets, the matches first.
void drawSetPicker(CheatManager &manager)
{
    const float f = ImGui::GetFontSize();
    const float a = ImGui::GetContentRegionAvail().x;
    // The width is 62% of the available space, kept between 12 and 32 font sizes and never wider
    // than the space. At font 16, 500 px gives 310, while 100 px gives 192 capped down to 100.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(a, std::min(32.0f * f, std::max(12.0f * f, 0.62f * a)))));
    const char *preview = manager.chosenSet.empty() ? "(no cheat set)" : manager.chosenSet.c_str();
    if (!ImGui::BeginCombo("Cheat set", preview))
        return;
    // The filter lives in g_ui so the typed text survives between frames while the combo is open.
    ImGui::InputTextWithHint("##setfilter", "Filter", g_ui.setFilter, sizeof g_ui.setFilter);
    std::string filter = g_ui.setFilter;
    // Both the filter and each name are lowercased, so matching is a case-insensitive substring
    // search.
    for (char &c : filter)
        c = (char)tolower((unsigned char)c);
    auto passes = [&](const std::string &name) {
        if (filter.empty())
            return true;
        std::string lower = name;
        for (char &c : lower)
            c = (char)tolower((unsigned char)c);
        return lower.find(filter) != std::string::npos;
    };

    bool picked = false;
    std::string pick;
    // Picking this entry leaves pick empty, so selectSet receives an empty name and clears the
    // choice.
    if (ImGui::Selectable("(no cheat set)", manager.chosenSet.empty()))
        picked = true;
    auto group = [&](const char *title, const std::vector<size_t> &indices) {
        if (indices.empty())
            return;
        ImGui::SeparatorText(title);
        // The group title scopes the IDs, and the "##all" suffix below does the same for the full
        // list, so a set listed in several groups stays one distinct item in each.
        ImGui::PushID(title);
        for (size_t index : indices) {
            // Indices that fall outside refs are skipped rather than read.
            if (index >= manager.refs.size())
                continue;
            const std::string &name = manager.refs[index].name;
            if (passes(name) && ImGui::Selectable(name.c_str(), name == manager.chosenSet)) {
                picked = true;
                pick = name;
            }
        }
        ImGui::PopID();
    };
    group("Matches this game", manager.exactMatches);
    group("Similar names", manager.similarMatches);
    ImGui::SeparatorText("All sets");
    for (const ChtRef &ref : manager.refs)
        if (passes(ref.name) && ImGui::Selectable((ref.name + "##all").c_str(), ref.name == manager.chosenSet)) {
            picked = true;
            pick = ref.name;
        }
    ImGui::EndCombo();
    // selectSet runs only after EndCombo, so the lists drawn above are not changed while they are
    // being iterated.
    if (picked)
        manager.selectSet(pick);
}

void drawPackDescription(const PackMeta &meta)
{
    // The pack title is preferred, and the name is used when the title is empty.
    ImGui::TextWrapped("%s", (meta.title.empty() ? meta.name : meta.title).c_str());
    ui::hint("%u cheat%s, %u write%s, updated %s", meta.cheats, plural(meta.cheats), meta.writes, plural(meta.writes),
             meta.updated.c_str());
    if (!meta.credit.empty())
        disabledText(meta.credit.c_str());
    if (meta.partial)
        warningWrapped("Partial pack: some of the source script's cheats could not be converted.");
    if (meta.exceeds_core_limit)
        warningWrapped("Enabling every cheat here exceeds the core's 256-write limit; the first 256 writes win.");
    if (!meta.notes.empty()) {
        char title[64];
        snprintf(title, sizeof title, "%zu setting%s could not be converted", meta.notes.size(),
                 plural(meta.notes.size()));
        // The "##notes" ID keeps the node's open state stable while its visible count text
        // changes.
        if (ImGui::TreeNode("##notes", "%s", title)) {
            for (const auto &note : meta.notes) {
                ImGui::Bullet();
                // A note with an empty key is shown as its text alone, without the "key: " prefix.
                const std::string line = note.first.empty() ? note.second : note.first + ": " + note.second;
                ImGui::TextWrapped("%s", line.c_str());
            }
            ImGui::TreePop();
        }
    }
}

void drawCommunity(App &app, bool blocked)
{
    CheatManager &manager = app.cheats;
    CheatStore &store = app.cheatStore;
    using S = CheatStore::PackState;
    ImGui::SeparatorText("Community cheats");
    const uint32_t crc = manager.game.crc;
    // A CRC of zero is treated as no cartridge, and the section ends before any buttons are drawn.
    if (crc == 0) {
        disabledText("Community packs cover cartridges only.");
        return;
    }
    char crcText[16];
    snprintf(crcText, sizeof crcText, "%08X", crc);
    const S st = store.state(crc);
    const PackMeta *off = store.offered(crc);
    const PackMeta *inst = store.installed(crc);
    // Details come from the installed pack when there is one, and from the store's offer
    // otherwise.
    const PackMeta *meta = inst ? inst : off;
    // downloadsAllowed is an optional callback, and an unset callback counts as downloads being
    // off.
    const bool downloads = store.downloadsAllowed && store.downloadsAllowed();
    const bool busy = store.busy;
    const bool hasPack = st == S::Current || st == S::UpdateAvailable || st == S::Withdrawn || st == S::Edited;
    // An edited pack can be replaced only while the store still offers a copy to download.
    const bool canUpdate = st == S::UpdateAvailable || (st == S::Edited && off);
    // Rows need both an installed pack and a successful load, so an unreadable pack shows only its
    // warning and buttons.
    const bool showRows = manager.communityLoaded && hasPack;

    if (meta)
        drawPackDescription(*meta);
    else if (hasPack)
        disabledText("Credits unavailable (no record of where this pack came from).");
    const cheatsui::StateLine line = cheatsui::storeStateLine(st, off, downloads, store.manifestKnown, crcText);
    if (!line.text.empty())
        toneWrapped(line.tone, line.text);
    if (hasPack) {
        if (!manager.communityLoaded)
            warningWrapped("This pack could not be read; Remove it, or Update if offered.");
        else if (!manager.community.error.empty())
            warningWrapped(manager.community.error.c_str());
    }
    if (showRows) {
        if (store.turnedOff != 0) {
            char text[96];
            snprintf(text, sizeof text, "%u cheat%s changed in the update and %s turned off.", store.turnedOff,
                     plural(store.turnedOff), store.turnedOff == 1 ? "was" : "were");
            warningWrapped(text);
        }
        if (blocked)
            warningWrapped("Installed; cheats cannot be enabled in hardcore mode.");
    }
    if (!store.message.empty())
        ImGui::TextWrapped("%s", store.message.c_str());

    const float right = rowRight();
    bool first = true;
    // The first button starts its own line, and each later one joins that line only when
    // placeIfFits finds room before right.
    auto place = [&](const char *label) {
        if (!first)
            placeIfFits(right, label);
        first = false;
    };
    // Install and Update both need an offer, downloads allowed and no store job already running.
    const bool canDownload = off && downloads && !busy;
    if (st == S::Available) {
        place("Install");
        ImGui::BeginDisabled(!canDownload);
        if (ImGui::Button("Install"))
            store.install(crc);
        ImGui::EndDisabled();
        itemTooltip("Downloads this pack from the project's website.", true);
    }
    if (canUpdate) {
        place("Update");
        ImGui::BeginDisabled(!canDownload);
        if (ImGui::Button("Update"))
            store.install(crc);
        ImGui::EndDisabled();
        itemTooltip(downloads ? "Replaces the installed pack. Cheats that changed come back off."
                          : "Downloads are off (Library: Download art and cheat packs).",
                true);
    }
    if (hasPack) {
        place("Remove");
        ImGui::BeginDisabled(busy);
        if (ImGui::Button("Remove"))
            store.remove(crc, manager);
        ImGui::EndDisabled();
        itemTooltip("Deletes the pack and forgets which of its cheats were on.", true);
    }
    place("Check for updates");
    // A check is also refused while one is already in progress.
    ImGui::BeginDisabled(!downloads || busy || st == S::Checking);
    if (ImGui::Button("Check for updates"))
        store.checkNow();
    ImGui::EndDisabled();
    itemTooltip("Asks the project's website for its current list of packs.", true);

    // Community rows come after the buttons and are disabled as a group in hardcore mode.
    if (showRows) {
        ImGui::BeginDisabled(blocked);
        ImGui::PushID("community");
        drawCheatRows(manager, manager.community, CheatOrigin::Community);
        ImGui::PopID();
        ImGui::EndDisabled();
    }
}

void drawManualCodes(CheatManager &manager, bool blocked)
{
    const float f = ImGui::GetFontSize();
    const ImGuiStyle &style = ImGui::GetStyle();
    ImGui::BeginDisabled(blocked);
    ImGui::SeparatorText("Manual codes");
    bool removing = false;
    size_t removeIndex = 0;
    for (size_t i = 0; i < manager.users.size(); i++) {
        const UserCheat &user = manager.users[i];
        // Manual rows are keyed by index offset by 10000.
        ImGui::PushID((int)(10000 + i));
        bool on = user.on;
        if (ImGui::Checkbox("##on", &on))
            manager.setUserEnabled(i, on);
        ImGui::SameLine();
        if (ImGui::SmallButton("remove")) {
            // Removal is deferred until after the loop so that users is not shrunk while it is
            // still being indexed.
            removing = true;
            removeIndex = i;
        }
        ImGui::SameLine();
        ImGui::BeginDisabled(!canApplyCheatOnce(user.code));
        if (ImGui::SmallButton("Apply once"))
            manager.applyUserOnce(i);
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextWrapped("%s  %s", user.desc.c_str(), user.code.c_str());
        itemTooltip(user.code.c_str(), false);
        ImGui::PopID();
    }
    if (removing)
        manager.removeUser(removeIndex);

    const float a = ImGui::GetContentRegionAvail().x;
    const float sp = style.ItemSpacing.x;
    const float addWidth = ImGui::CalcTextSize("Add").x + 2.0f * style.FramePadding.x;
    // When the area is wider than 30 font sizes, the name, code and Add button share one line and
    // the rest is split 34/66. For example, 600 px with a 40 px button and 8 px spacing gives a
    // 185 px name field and a 359 px code field. Otherwise the name field takes 40%, the code
    // field takes the rest and Add moves to the next line.
    const bool wide = a > 30.0f * f;
    float nameWidth, codeWidth;
    if (wide) {
        const float rest = a - addWidth - 2.0f * sp;
        nameWidth = std::max(1.0f, 0.34f * rest);
        codeWidth = std::max(1.0f, rest - nameWidth);
    } else {
        nameWidth = std::max(1.0f, 0.4f * a);
        codeWidth = std::max(1.0f, a - nameWidth - sp);
    }
    ImGui::SetNextItemWidth(nameWidth);
    ImGui::InputTextWithHint("##udesc", "Name", g_ui.nameBuf, sizeof g_ui.nameBuf);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(codeWidth);
    bool add = ImGui::InputTextWithHint("##ucode", "Code, e.g. 00007D3D:05", g_ui.codeBuf, sizeof g_ui.codeBuf,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    if (wide)
        ImGui::SameLine();
    // The button is evaluated first so that it is still drawn on a frame where Enter already set
    // add.
    add = ImGui::Button("Add") || add;
    if (add) {
        std::string error;
        // On success the fields and the old error are cleared; on failure the typed text is kept
        // and the manager's error is shown under it.
        if (manager.addUser(g_ui.nameBuf, g_ui.codeBuf, error)) {
            g_ui.nameBuf[0] = 0;
            g_ui.codeBuf[0] = 0;
            g_ui.addError.clear();
        } else {
            g_ui.addError = error;
        }
    }
    if (!g_ui.addError.empty())
        colouredWrapped(paletteColour(theme::pal().error), g_ui.addError.c_str());
    disabledText("Hex ADDRESS:VALUE; 2, 4 or 8 value digits write a byte, word or long. Join several with '+'. "
                 "Addresses are Jaguar bus addresses (RAM is 000000-1FFFFF).");
    ImGui::EndDisabled();
}

// Opens the data folder's cheats folder, made first so that a fresh install
// has one to show.
void openCheatsFolder(App &app)
{
    const std::string dir = app.paths.dataDir + "cheats/";
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        app.toast("Could not open the cheats folder: " + ec.message(), 5.0, 3);
        return;
    }
    // The SDL error is cleared first so that a stale message is not reported as the reason this
    // open failed.
    SDL_ClearError();
    if (!platform::openUrl(platform::os::folderUrl(dir).c_str())) {
        const std::string why = SDL_GetError();
        app.toast("Could not open the cheats folder: " + (why.empty() ? std::string("no program took it") : why), 5.0,
                  3);
    }
}

// The collapsible panel of the cheat library's folders.
void drawCheatLibrary(App &app)
{
    if (!ImGui::CollapsingHeader("Cheat library"))
        return;
    CheatManager &manager = app.cheats;
    // The folder field is filled from the cheats.dir setting only once, so the user's edits are
    // not overwritten on later frames.
    if (!g_ui.folderLoaded) {
        snprintf(g_ui.folderBuf, sizeof g_ui.folderBuf, "%s", app.config.get("cheats.dir").c_str());
        g_ui.folderLoaded = true;
    }
    ImGui::Text("%zu cheat file%s found in:", manager.refs.size(), plural(manager.refs.size()));
    for (const std::string &dir : manager.libraryDirs) {
        ImGui::Bullet();
        ImGui::TextWrapped("%s", dir.c_str());
    }
    const ImGuiStyle &style = ImGui::GetStyle();
    const float f = ImGui::GetFontSize();
    const float useWidth = ImGui::CalcTextSize("Use folder").x + 2.0f * style.FramePadding.x;
    // The field leaves room for the Use folder button but never shrinks below 8 font sizes.
    ImGui::SetNextItemWidth(std::max(8.0f * f, ImGui::GetContentRegionAvail().x - useWidth - style.ItemSpacing.x));
    ImGui::InputTextWithHint("##cdir", "Extra folder with .cht files", g_ui.folderBuf, sizeof g_ui.folderBuf);
    ImGui::SameLine();
    if (ImGui::Button("Use folder"))
        cheatsSetUserDir(app, g_ui.folderBuf);
    if (ImGui::Button("Rescan"))
        manager.rescan();
    ImGui::SameLine();
    if (ImGui::Button("Open cheats folder"))
        openCheatsFolder(app);
    ImGui::TextWrapped(
        "Cheat sets are the .cht files of the libretro cheat database (libretro-database, folder cht/Atari - "
        "Jaguar). Builds bundle them in a 'cheats' folder next to the program; you can add your own to the "
        "cheats folder above or to any folder you point this at.");
    disabledText("Database: libretro-database, CC BY-SA 4.0. Jaguar cheat sets by the libretro-database "
                 "contributors (see the folder's history).");
}

}  // namespace

void drawCheats(App &app)
{
    ui::nextWindow(40.0f, 32.0f, 24.0f, 14.0f, ui::WinFit::Fit);
    const bool expanded = ui::beginWindow(desktopWindowTitle(DesktopWindowId::Cheats), &app.cheatsOpen, 0);
    // ImGui::End is still called on the collapsed path to match the window begin.
    if (!expanded) {
        ImGui::End();
        return;
    }
    CheatManager &manager = app.cheats;
    // An empty game key means no game is loaded, so only the library panel is offered.
    if (manager.game.key.empty()) {
        ImGui::TextWrapped("Cheats are kept per game. Load a cartridge or disc to use them.");
        drawCheatLibrary(app);
        ImGui::End();
        return;
    }

    const bool blocked = manager.blocked ? manager.blocked() : false;
    const int32_t frame = ImGui::GetFrameCount();
    // A gap of more than one frame since the last draw, or a different game key, counts as a fresh
    // opening. For example, lastFrame 100 and now 101 does nothing, while now 250 calls
    // windowOpened once.
    if (frame - g_ui.lastFrame > 1 || manager.game.key != g_ui.lastKey) {
        app.cheatStore.windowOpened(manager.game.crc, app.config);
        g_ui.lastKey = manager.game.key;
    }
    g_ui.lastFrame = frame;

    ImGui::TextWrapped("%s", (manager.game.title.empty() ? manager.game.file : manager.game.title).c_str());
    ui::hint("%s    %u on", manager.game.key.c_str(), manager.enabledCount());
    ImGui::SameLine();
    ImGui::BeginDisabled(blocked);
    if (ImGui::SmallButton("Turn all off"))
        manager.disableAll();
    ImGui::EndDisabled();
    if (blocked)
        warningWrapped("Disabled in hardcore mode (saved cheats are kept).");
    // When the manager's last write count exceeds the limit, the extra writes are flagged as
    // dropped by the core.
    if (manager.lastWrites > kCoreWriteLimit) {
        char text[96];
        snprintf(text, sizeof text, "%u writes: the core keeps only the first %u.", manager.lastWrites,
                 kCoreWriteLimit);
        colouredWrapped(paletteColour(theme::pal().error), text);
    }
    ImGui::Separator();

    ImGui::BeginDisabled(blocked);
    drawSetPicker(manager);
    const std::string status = manager.setStatus();
    if (!status.empty()) {
        // The set status is dimmed instead of shown as a warning when a working community pack
        // with cheats is loaded, no database set is chosen or matched, and the library does have
        // sets.
        const bool packInstead = manager.communityLoaded && manager.community.error.empty() &&
                                 !manager.community.cheats.empty() && manager.chosenSet.empty() &&
                                 manager.exactMatches.empty() && !manager.refs.empty();
        toneWrapped(packInstead ? Tone::Disabled : Tone::Warning, status);
    }
    ImGui::EndDisabled();

    // A zero size makes the child fill the rest of the window, so the lists below scroll inside
    // it.
    ImGui::BeginChild("##cheatlist", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders);
    if (manager.setLoaded) {
        ImGui::SeparatorText("Database cheats");
        if (manager.set.cheats.empty())
            disabledText("This file has no cheats.");
        ImGui::BeginDisabled(blocked);
        ImGui::PushID("db");
        drawCheatRows(manager, manager.set, CheatOrigin::Database);
        ImGui::PopID();
        ImGui::EndDisabled();
    }
    drawCommunity(app, blocked);
    drawManualCodes(manager, blocked);
    ImGui::Spacing();
    drawCheatLibrary(app);
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace cx
