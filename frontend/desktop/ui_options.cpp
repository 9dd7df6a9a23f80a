/*
 * Draws the core option rows of the Settings window and the combo plus free-text field used by
 * typed options. Each typed option key gets a TypedState in a function-local static map; the state
 * is made on first use and dropped only by forgetTypedOptionState. drawOption reads the current
 * value from the host. For a typed option it calls typedCombo, whose preview comes from
 * typedPreview and may switch custom mode on or off, and then typedInput under the label while
 * custom mode is on. Any other option gets a plain combo. An override disables the row, and every
 * change goes back through host.setOptionValue.
 */
#include "desktop/ui_options.h"

#include "desktop/ui.h"
#include "host/core_host.h"
#include "host/core_options.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace cx {
namespace ui {

namespace {

// Keyed by option key. The static local is built on the first call, and its entries outlive the
// rows that use them until forgetTypedOptionState drops them.
std::map<std::string, TypedState> &typedStateMap()
{
    static std::map<std::string, TypedState> m;
    return m;
}

const ImVec4 &typedRed()
{
    static const ImVec4 c(1.0f, 0.5f, 0.5f, 1.0f);
    return c;
}

void typedFill(TypedState &state, const std::string &text)
{
    // snprintf cuts text to 159 characters and always ends the 160-byte buffer with a terminator.
    snprintf(state.buffer, sizeof state.buffer, "%s", text.c_str());
}

const char *typedDisplay(const OptionValue &value)
{
    // Shows the value's label, or the raw value when the label is empty.
    return value.label.empty() ? value.value.c_str() : value.label.c_str();
}

// The returned pointer points into values, so it holds only while that vector is unchanged; null
// when nothing matches.
const OptionValue *typedMatch(const std::vector<OptionValue> &values, const std::string &current)
{
    for (const OptionValue &v : values)
        if (v.value == current)
            return &v;
    return nullptr;
}

}  // namespace

TypedState &typedState(const std::string &key)
{
    // operator[] makes a default state for a new key: every flag false and an empty buffer.
    return typedStateMap()[key];
}

std::string typedPreview(const std::vector<OptionValue> &values, const std::string &current, TypedState &state)
{
    const OptionValue *match = typedMatch(values, current);
    if (match) {
        // Not in custom mode and listed: the normal case, showing the listed entry.
        if (!state.custom)
            return typedDisplay(*match);
        // Example: current "2x" was typed while autoCustom was on, and "2x" is listed; custom mode
        // ends and the preview shows the "2x" entry.
        if (state.autoCustom) {
            // A value typed in custom mode that is a listed one goes back
            // to the list.
            state.custom = false;
            state.autoCustom = false;
            return typedDisplay(*match);
        }
        // Custom mode picked by hand stays open even when the value matches a listed one.
        return "Custom...";
    }
    // Example: values {"1x","2x"} and current "3x" with a fresh state; custom and autoCustom turn
    // on, the buffer gets "3x", and the preview is "Custom: 3x".
    if (!state.custom) {
        state.custom = true;
        state.autoCustom = true;
        typedFill(state, current);
    }
    return "Custom: " + current;
}

bool typedCombo(const char *id, float width, const TypedOption &option, const std::vector<OptionValue> &values,
                const std::string &current, TypedState &state, std::string &out)
{
    // The preview is computed before the combo opens, so its mode changes happen every frame, even
    // while the combo is closed.
    const std::string preview = typedPreview(values, current, state);
    bool changed = false;
    ImGui::SetNextItemWidth(width);
    if (!ui::beginCombo(id, preview.c_str()))
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        const OptionValue &v = values[i];
        // In custom mode no listed entry is marked selected, even one equal to current.
        const bool selected = !state.custom && v.value == current;
        // The index as ID keeps entries with the same label apart.
        ImGui::PushID((int)i);
        if (ImGui::Selectable(typedDisplay(v), selected)) {
            // Picking the entry that is already current still leaves custom mode, but it reports
            // no change.
            state.custom = false;
            if (v.value != current) {
                out = v.value;
                changed = true;
            }
        }
        if (selected)
            ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::Separator();
    if (ImGui::Selectable("Custom...", state.custom)) {
        state.custom = true;
        state.focus = true;
        state.autoCustom = false;
        // The field starts with current only when current validates, otherwise empty.
        typedFill(state, validTypedValue(option, current) ? current : std::string());
    }
    ImGui::EndCombo();
    return changed;
}

bool typedInput(const TypedOption &option, const std::string &current, TypedState &state, std::string &out)
{
    // Set by "Custom..." and cleared here, so the field takes focus just once.
    if (state.focus) {
        ImGui::SetKeyboardFocusHere(0);
        state.focus = false;
    }
    const float fs = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // 34% of the available width, held between 8 and 16 font sizes. Example: font 16 and avail 600
    // give 204.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(avail, std::min(16.0f * fs, std::max(8.0f * fs, 0.34f * avail)))));
    const bool enter = ImGui::InputTextWithHint("##custom", option.range, state.buffer, sizeof state.buffer,
                                                ImGuiInputTextFlags_EnterReturnsTrue |
                                                    ImGuiInputTextFlags_AutoSelectAll);
    const std::string text = state.buffer;
    std::string error;
    const bool valid = validTypedValue(option, text, &error);
    // Typing alone applies nothing; a value is applied only on Enter or when the field loses focus
    // after an edit.
    const bool committed = enter || ImGui::IsItemDeactivatedAfterEdit();
    std::string candidate = text;
    // Kind 2 gets "%" appended unless the text already ends in one: "50" becomes "50%". Validation
    // checks the text as typed, without the appended sign.
    if (option.kind == 2 && (candidate.empty() || candidate.back() != '%'))
        candidate += '%';
    bool result = false;
    if (committed && valid && candidate != current) {
        out = candidate;
        result = true;
    }
    if (option.unit && *option.unit) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", option.unit);
    }
    // The error shows on every frame while the text is invalid, whether or not it was committed.
    if (!valid) {
        ImGui::PushStyleColor(ImGuiCol_Text, typedRed());
        ImGui::TextWrapped("Not applied: %s", error.c_str());
        ImGui::PopStyleColor();
    } else if (candidate != current) {
        hint("Press Enter to apply.");
    }
    return result;
}

}  // namespace ui

void forgetTypedOptionState(const std::string *key)
{
    std::map<std::string, ui::TypedState> &m = ui::typedStateMap();
    // A null key clears every row's state.
    if (!key)
        m.clear();
    else
        m.erase(*key);
}

bool contains(const std::string &text, const std::string &needle)
{
    // An empty needle matches everything. Only the text is lower-cased, so an upper-case needle
    // never matches.
    if (needle.empty())
        return true;
    std::string lower = text;
    for (char &c : lower)
        c = (char)std::tolower((unsigned char)c);
    return lower.find(needle) != std::string::npos;
}

namespace {

}  // namespace

// The core host's maps as the calling thread may read them: live on the
// owner thread (or with no owner at all), the UI copies elsewhere.
bool optionRowHas(const CoreHost &host, const std::string &key, bool overrideMap)
{
    // The live maps are read on the owner thread or when no owner is set; the UI copies are read
    // otherwise.
    const bool live = host.onOwner() || !host.ownerSet();
    const std::map<std::string, std::string> &map =
        overrideMap ? (live ? host.overrides : host.uiOverrides) : (live ? host.userValues : host.uiUserValues);
    return map.count(key) != 0;
}

void drawOption(App &app, const OptionDef &def, bool categorised)
{
    CoreHost &host = app.host;
    const std::string current = host.optionValue(def);
    // In a category group, the categorised label is used when it is not empty.
    const std::string &label = categorised && !def.descCategorized.empty() ? def.descCategorized : def.desc;
    const std::string &info = categorised && !def.infoCategorized.empty() ? def.infoCategorized : def.info;
    // The key as ID makes "##v", "reset" and "##custom" unique for each row.
    ImGui::PushID(def.key.c_str());
    const bool overridden = optionRowHas(host, def.key, true);
    const TypedOption *typed = typedOption(def.key);
    // State exists only for typed options; every later use checks for typed first.
    ui::TypedState *state = typed ? &ui::typedState(def.key) : nullptr;

    const float fs = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // The same formula as typedInput's width, but capped at 14 font sizes.
    const float width = std::max(1.0f, std::min(avail, std::min(14.0f * fs, std::max(8.0f * fs, 0.34f * avail))));
    ImGui::BeginDisabled(overridden);
    if (typed) {
        std::string out;
        if (ui::typedCombo("##v", width, *typed, def.values, current, *state, out))
            host.setOptionValue(def.key, out);
    } else {
        const OptionValue *match = ui::typedMatch(def.values, current);
        // A value that is not listed shows as its raw text.
        const std::string preview = match ? ui::typedDisplay(*match) : current;
        ImGui::SetNextItemWidth(width);
        if (ui::beginCombo("##v", preview.c_str())) {
            for (size_t i = 0; i < def.values.size(); ++i) {
                const OptionValue &v = def.values[i];
                const bool selected = v.value == current;
                ImGui::PushID((int)i);
                if (ImGui::Selectable(ui::typedDisplay(v), selected))
                    host.setOptionValue(def.key, v.value);
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }

    ImGui::SameLine();
    // "reset" appears only when the user set a value. Clearing custom lets the next typedPreview
    // decide the mode again from the default.
    if (optionRowHas(host, def.key, false)) {
        if (ImGui::SmallButton("reset")) {
            host.resetOptionToDefault(def.key);
            if (state)
                state->custom = false;
        }
    } else {
        // As wide as the button, so that the labels of all rows line up.
        const float w = ImGui::CalcTextSize("reset").x + 2.0f * ImGui::GetStyle().FramePadding.x;
        // An invisible placeholder takes the button's width.
        ImGui::Dummy(ImVec2(w, 1.0f));
    }
    ImGui::EndDisabled();

    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextWrapped("%s", label.c_str());
    if (!info.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort) && ImGui::BeginTooltip()) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::tooltipWrap());
        ImGui::TextUnformatted(info.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }

    // state is non-null here because typed is set.
    if (typed && state->custom) {
        ImGui::Indent();
        ImGui::BeginDisabled(overridden);
        std::string out;
        if (ui::typedInput(*typed, current, *state, out))
            host.setOptionValue(def.key, out);
        ImGui::EndDisabled();
        ImGui::Unindent();
    }
    if (overridden)
        ui::hint("Set by the Netplay window (or --option) for this session. Disconnect in the Netplay menu to "
                 "change it here.");
    ImGui::PopID();
}

}  // namespace cx
