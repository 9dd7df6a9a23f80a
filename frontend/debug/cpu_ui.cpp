// The CPU debugger window: banner, toolbar, tabs, register panes, watch row
// and status line. The listing and the breakpoint list are cpu_listing.cpp.
#include "debug/cpu_ui.h"

#include "debug/cpu_window.h"
#include "debug/tool_window.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace cx {

namespace {

const ImVec4 kRed(1.0f, 0.4f, 0.4f, 1.0f);
const ImVec4 kGreen(0.45f, 0.9f, 0.5f, 1.0f);
const ImVec4 kYellow(1.0f, 0.85f, 0.25f, 1.0f);
const ImVec4 kOrange(1.0f, 0.55f, 0.35f, 1.0f);

// Shows the tooltip even over a disabled item, so every toolbar button explains itself while
// greyed out.
void tooltipAlways(const char *text)
{
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ui::wrappedTooltip(text);
}

// Same line when the next button still fits, else a new line.
void flowButton(const char *label, bool first)
{
    // The first button of a row never moves; all calls in this window pass false, so each button
    // after Break runs the fit check.
    if (first)
        return;
    const ImGuiStyle &style = ImGui::GetStyle();
    // Measures the label the way Button sizes it: the text before any "##" plus frame padding on
    // both sides.
    const float width = ImGui::CalcTextSize(label, nullptr, true).x + style.FramePadding.x * 2.0f;
    // SameLine runs first so that the available width is the rest of the current line; NewLine
    // then undoes it when the button would not fit.
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width)
        ImGui::NewLine();
}

int hexDigitsOnly(ImGuiInputTextCallbackData *data)
{
    // The 256 bound keeps wide characters away from isxdigit, which takes only unsigned-char
    // values; accepted digits are shown upper-case, and returning 1 drops the character.
    if (data->EventChar < 256 && isxdigit((int)data->EventChar)) {
        data->EventChar = (ImWchar)toupper((int)data->EventChar);
        return 0;
    }
    return 1;
}

// One register value; digits 8 or 4. Writes on Enter while halted.
void regField(DebugSession &session, int target, const char *id, uint32_t value, uint32_t previous, int digits,
              int index, const std::string &name)
{
    CpuWindowState &w = cpuWindow();
    const bool halted = session.halted;
    char text[16];
    // Zero-padded to the field's digit count, so an SR of 0x700 shows as "0700".
    snprintf(text, sizeof text, "%0*X", digits, (unsigned)value);
    const ImGuiStyle &style = ImGui::GetStyle();
    // Sized for exactly `digits` characters plus frame padding, so an 8-digit field is about twice
    // as wide as a 4-digit one.
    ImGui::SetNextItemWidth(ImGui::CalcTextSize("0").x * (float)digits + style.FramePadding.x * 2.0f + 2.0f);
    // A value is marked as changed only while halted and only against a valid earlier snapshot;
    // while running, values refresh constantly and nothing is highlighted.
    const bool changed = halted && w.tabs[target].prevValid && value != previous;
    if (changed)
        ImGui::PushStyleColor(ImGuiCol_Text, kYellow);
    // While running the field is read-only and has no filter, so typing cannot reach the core.
    ImGuiInputTextFlags flags = halted ? ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_AutoSelectAll |
                                             ImGuiInputTextFlags_EnterReturnsTrue
                                       : ImGuiInputTextFlags_ReadOnly;
    // The buffer size of digits + 1 caps typing at the field's digit count. EnterReturnsTrue makes
    // this fire only on Enter, and text that parseHex rejects is dropped without a write.
    if (ImGui::InputText(id, text, (size_t)digits + 1, flags, halted ? hexDigitsOnly : nullptr) && halted) {
        uint32_t parsed = 0;
        if (cpuview::parseHex(text, parsed, false))
            cpuSetReg(session, target, index, parsed, name);
    }
    if (changed)
        ImGui::PopStyleColor();
}

// One checkbox: its label, its current state and the bit it toggles in the register.
struct FlagBox {
    const char *name;
    bool set;
    uint32_t mask;
};

// Lays the flag checkboxes out in flowing rows and writes the whole register when any of them is
// clicked.
void flagBoxes(DebugSession &session, int target, int index, uint32_t value, const char *regName,
               const std::vector<FlagBox> &flags)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    ImGui::BeginDisabled(!session.halted);
    bool first = true;
    for (const FlagBox &flag : flags) {
        // Checkbox width is the square (one frame height), the inner gap and the label.
        const float width = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(flag.name).x;
        if (!first) {
            ImGui::SameLine();
            if (ImGui::GetContentRegionAvail().x < width)
                ImGui::NewLine();
        }
        first = false;
        char id[48];
        // Appending the register name keeps the IDs of same-named flags in different registers
        // apart.
        snprintf(id, sizeof id, "%s##f%s", flag.name, regName);
        bool on = flag.set;
        // Clicking flips just that bit of the register value shown this frame, then writes the
        // register; e.g. FLAGS 0x5 with Z (0x1) unchecked becomes 0x4.
        if (ImGui::Checkbox(id, &on))
            cpuSetReg(session, target, index, value ^ flag.mask, regName);
    }
    ImGui::EndDisabled();
}

// The 68000 pane. Register indices sent to cpuSetReg are 0–7 for D0–D7, 8–15 for A0–A7, then 16
// PC, 17 SR, 18 USP and 19 SSP, the same numbering reg68kName uses.
void pane68k(DebugSession &session, const cx_debug_regs &r, const cx_debug_regs &p)
{
    if (ImGui::BeginTable("##r68", 4, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings)) {
        for (int n = 0; n < 8; ++n) {
            // Each row gets its own ID scope, so the "##d" and "##a" fields stay distinct across
            // the eight rows.
            ImGui::PushID(n);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("D%d", n);
            ImGui::TableNextColumn();
            regField(session, 0, "##d", r.d[n], p.d[n], 8, n, cpuview::reg68kName(n));
            ImGui::TableNextColumn();
            ImGui::Text("A%d", n);
            ImGui::TableNextColumn();
            regField(session, 0, "##a", r.a[n], p.a[n], 8, 8 + n, cpuview::reg68kName(8 + n));
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::Separator();
    ImGui::TextUnformatted("PC ");
    ImGui::SameLine();
    regField(session, 0, "##pc", r.pc, p.pc, 8, 16, "PC");
    ImGui::SameLine();
    ImGui::TextUnformatted("SR ");
    ImGui::SameLine();
    regField(session, 0, "##sr", r.sr, p.sr, 4, 17, "SR");
    std::vector<FlagBox> boxes;
    for (const cpuview::Flag &f : cpuview::decodeSr(r.sr))
        boxes.push_back({f.name, f.set, f.mask});
    flagBoxes(session, 0, 17, r.sr, "SR", boxes);
    // Bit 13 of the 68000 status register is the supervisor bit and bits 8–10 are the interrupt
    // mask; an SR of 0x2700 reads "Supervisor mode, interrupt mask 7".
    const bool super = (r.sr & 0x2000u) != 0;
    ImGui::Text("%s mode, interrupt mask %u", super ? "Supervisor" : "User", (unsigned)((r.sr >> 8) & 7u));
    ImGui::TextUnformatted("USP");
    ImGui::SameLine();
    regField(session, 0, "##usp", r.usp, p.usp, 8, 18, "USP");
    ImGui::SameLine();
    ImGui::TextUnformatted("SSP");
    ImGui::SameLine();
    regField(session, 0, "##ssp", r.ssp, p.ssp, 8, 19, "SSP");
    ui::hint("A7 is %s.", super ? "SSP" : "USP");
}

// The GPU or DSP pane; target 2 is the DSP. Register indices are 0–63 for the two banks (r0–r31 of
// bank 0, then bank 1), 64 for PC and 65 for FLAGS.
void paneRisc(DebugSession &session, int target, const cx_debug_regs &r, const cx_debug_regs &p)
{
    const bool dsp = target == 2;
    ImGui::TextUnformatted("PC   ");
    ImGui::SameLine();
    regField(session, target, "##rpc", r.riscPc, p.riscPc, 8, 64, "PC");
    ImGui::TextUnformatted("FLAGS");
    ImGui::SameLine();
    regField(session, target, "##rflags", r.riscFlags, p.riscFlags, 8, 65, "FLAGS");
    const cpuview::RiscFlags f = cpuview::decodeRiscFlags(r.riscFlags, dsp);
    flagBoxes(session, target, 65, r.riscFlags, "FLAGS",
              {{"Z", f.zero, 0x1}, {"C", f.carry, 0x2}, {"N", f.negative, 0x4}, {"IMASK", f.imask, 0x8},
               {"REGPAGE", f.regPage, 0x4000}});
    // The bank in use is 0 whenever IMASK is set, otherwise the REGPAGE bit picks it.
    const unsigned bank = f.imask ? 0u : (f.regPage ? 1u : 0u);
    ImGui::TextWrapped("Interrupt enables: %s.  Register bank in use: %u%s.", cpuview::intList(f.intEnable, dsp).c_str(),
                       bank, f.imask ? " (IMASK forces bank 0)" : "");
    if (f.dmaEn)
        ImGui::TextColored(kRed, "%s", "DMAEN is set: LOAD/STORE at DMA priority (JTRM warns against it).");
    ImGui::Separator();
    const cpuview::RiscCtrl c = cpuview::decodeRiscCtrl(r.riscCtrl, dsp);
    ImGui::TextUnformatted(dsp ? "D_CTRL" : "G_CTRL");
    ImGui::SameLine();
    if (c.go)
        ImGui::TextColored(kGreen, "%s", dsp ? "DSPGO: running" : "GPUGO: running");
    else
        ImGui::TextColored(kRed, "%s", "stopped");
    ImGui::TextWrapped("$%08X  %s%s%sinterrupt latches: %s", (unsigned)r.riscCtrl, c.singleStep ? "SINGLE_STEP " : "",
                       c.singleGo ? "SINGLE_GO " : "", c.busHog ? "BUS_HOG " : "",
                       cpuview::intList(c.intLatch, dsp).c_str());
    ImGui::Separator();
    if (ImGui::BeginTable("##rrisc", 3, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // The header row leaves the first column empty and stars the bank in use.
        for (unsigned b = 0; b < 2; ++b) {
            ImGui::TableNextColumn();
            if (b == bank)
                ImGui::TextColored(kGreen, "bank %u *", b);
            else
                ImGui::Text("bank %u", b);
        }
        for (int n = 0; n < 32; ++n) {
            ImGui::PushID(n);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("r%d", n);
            for (unsigned b = 0; b < 2; ++b) {
                ImGui::TableNextColumn();
                if (b == bank)
                    ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, 0x5A325A28u);
                char name[32];
                snprintf(name, sizeof name, "r%d (bank %u)", n, b);
                ImGui::PushID((int)b);
                const uint32_t value = b ? r.bank1[n] : r.bank0[n];
                const uint32_t previous = b ? p.bank1[n] : p.bank0[n];
                // The index n + 32 * b matches the bank layout above, so r5 of bank 1 is index 37;
                // the name gives cpuSetReg a readable label.
                regField(session, target, "##v", value, previous, 8, n + 32 * (int)b, name);
                ImGui::PopID();
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
}

// Shows either the halt (processor, address, symbol, reason, sleep note) or, while running, the
// break requests still waiting for their processor.
void drawBanner(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    if (session.halted) {
        const DebugHalt &h = session.shown;
        ImGui::TextColored(kOrange, "%s", "HALTED");
        ImGui::SameLine();
        // Reason 4 is described as an access ("touched") and not as an execution address.
        ImGui::Text(h.reason == 4 ? "%s touched $%06X" : "%s at $%06X", cpuview::targetName(h.target).c_str(),
                    (unsigned)h.pc);
        // Symbol text is looked up within 1024 bytes of the halt address; an empty result shows
        // nothing.
        const std::string where = session.symbols.describe(h.pc, 1024);
        if (!where.empty()) {
            ImGui::SameLine();
            ImGui::TextColored(kGreen, "%s", where.c_str());
        }
        const std::string reason = cpuview::stopReasonName(h.reason);
        if (!reason.empty()) {
            ImGui::SameLine();
            ImGui::TextDisabled("(%s)", reason.c_str());
        }
        // Notes when the visible tab is not the processor that stopped.
        if (w.activeTab != h.target) {
            ImGui::SameLine();
            ImGui::TextDisabled("- looking at the %s", cpuview::targetName(w.activeTab).c_str());
        }
        const std::string sleep = dbgSleepText(h);
        if (!sleep.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kYellow);
            ImGui::TextWrapped("%s", sleep.c_str());
            ImGui::PopStyleColor();
        }
        return;
    }
    ImGui::TextColored(kGreen, "%s", "Running");
    ui::hint("Registers refresh 10 times a second.  Break (F9) to inspect and edit.");
    for (int t = 0; t < 3; ++t) {
        // Lines are shown only for processors with a break request that has not yet been answered
        // by a halt.
        if (!w.control || !w.control->pending[t])
            continue;
        const CpuTabState &tab = w.tabs[t];
        // A GPU or DSP with valid registers and bit 0 of its control register clear is reported as
        // stopped to cpuBreakArmedText; the 68000 is never treated as stopped here.
        const bool stopped = t != 0 && tab.regsValid && (tab.regs.riscCtrl & 1u) == 0;
        ImGui::PushStyleColor(ImGuiCol_Text, kYellow);
        ImGui::TextWrapped("%s", cpuBreakArmedText(t, stopped).c_str());
        ImGui::PopStyleColor();
    }
}

// The run-control buttons act on the processor of the visible tab. Break is usable only while
// running, and the other buttons only while halted.
void drawToolbar(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    cpuview::CpuControl &control = cpuControl(session);
    const int t = w.activeTab;
    const bool halted = session.halted;
    // The halted processor, or -1 while running, shapes the step label and tooltip.
    const int h = halted ? session.shown.target : -1;

    ImGui::BeginDisabled(halted);
    if (ImGui::Button("Break  F9"))
        control.breakIn(t);
    ImGui::EndDisabled();
    tooltipAlways("Stop the machine at the next instruction of the processor on this tab.");

    flowButton("Continue  F9", false);
    ImGui::BeginDisabled(!halted);
    if (ImGui::Button("Continue  F9"))
        control.cont();
    ImGui::EndDisabled();
    tooltipAlways("Resume everything.");

    const std::string step = cpuStepLabel(t, h);
    flowButton(step.c_str(), false);
    ImGui::BeginDisabled(!halted);
    if (ImGui::Button(step.c_str()))
        control.stepIn(t);
    ImGui::EndDisabled();
    // The step tooltip changes when the halted processor is reported asleep.
    const bool asleep = halted && (session.shown.sleep & CX_DEBUG_DETAIL_ASLEEP) != 0;
    tooltipAlways(cpuStepTooltip(t, h, asleep).c_str());

    flowButton("Step over", false);
    ImGui::BeginDisabled(!halted);
    if (ImGui::Button("Step over"))
        control.stepOver(t);
    ImGui::EndDisabled();
    tooltipAlways(t == 0 ? "Like Step, but a JSR, BSR or TRAP runs to the instruction after it (a temporary "
                           "breakpoint; a breakpoint inside the call still stops)."
                         : "The GPU and DSP have no call instruction (a call is MOVE PC,Rn + JUMP), and a taken "
                           "JUMP/JR runs its delay slot as part of the jump, so this is the same as Step.");

    CpuTabState &tab = w.tabs[t];
    flowButton("Run to cursor", false);
    // Run to cursor also needs a line to have been selected in this tab's listing.
    ImGui::BeginDisabled(!halted || !tab.hasCursor);
    if (ImGui::Button("Run to cursor"))
        control.runTo(t, tab.cursor);
    ImGui::EndDisabled();
    std::string runTip = "Resume until the selected line is reached (click a line first).";
    if (t != 0)
        runTip += "  The delay slot of a taken JUMP/JR is never reached as a stop, so a cursor there will not trigger.";
    tooltipAlways(runTip.c_str());
}

// The Follow PC checkbox, the Go to field, the PC button and the run-control status line.
void drawNavigation(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    CpuTabState &tab = w.tabs[w.activeTab];
    ImGui::Checkbox("Follow PC", &tab.followPc);
    tooltipAlways("Keep the instruction about to run in view.  Scrolling or Go to turns it off.");
    ImGui::SameLine();
    ImGui::TextUnformatted("Go to");
    ImGui::SameLine();
    const float font = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // The Go to field takes 30% of the rest of the line, at least 8 and at most 16 font heights,
    // and never more than is left or less than 1. With a 13-pixel font and 400 pixels free that is
    // 120.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min({avail, 16.0f * font, std::max(8.0f * font, 0.3f * avail)})));
    // The hint mentions symbols only when the session has any loaded.
    const char *hintText = session.symbols.list().empty() ? "$address" : "$address or symbol";
    if (ImGui::InputTextWithHint("##goto", hintText, tab.gotoText, sizeof tab.gotoText,
                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll))
        cpuGoTo(session, tab, tab.gotoText);
    ImGui::SameLine();
    if (ImGui::Button("PC")) {
        // Clearing the last placed PC and the known top, and bumping the navigation generation,
        // make the listing place the PC again from scratch.
        tab.lastPlacedPc = 0xFFFFFFFFu;
        tab.topKnown = false;
        tab.followPc = true;
        tab.navGen++;
    }
    tooltipAlways("Back to the program counter, and follow it.");
    if (w.control && !w.control->status.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kYellow);
        ImGui::TextWrapped("%s", w.control->status.c_str());
        ImGui::PopStyleColor();
    }
}

const char kWatchHint[] = "$address or symbol";
const char kWatchAbout[] =
    "One watchpoint: halts when the 68000 touches the range. GPU, DSP and blitter accesses do not trigger it.";
const char kWatchMissing[] = "This core has no memory watchpoint.";

// Where the watch row breaks in a pane `avail` wide: the address field (at
// least as wide as its hint where the pane allows), then the length and kind
// combos and the Set and Clear buttons, each on a new line when the rest of
// the line is too short for it.
struct WatchRowLayout {
    float addressWidth = 1.0f;
    float widths[4] = {};
    bool breakBefore[4] = {};
    int lines = 1;
};

// Computes where the watch row wraps. Both drawWatchRow and watchBlockHeight call it, so the
// height reserved for the row and the row that is drawn agree.
WatchRowLayout watchRowLayout(float avail)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    const float font = ImGui::GetFontSize();
    const float spacing = style.ItemSpacing.x;
    WatchRowLayout layout;
    const float label = ImGui::CalcTextSize("Watch").x + spacing;
    const float rest = avail - label;
    const float hint = ImGui::CalcTextSize(kWatchHint).x + 2.0f * style.FramePadding.x;
    // The address field takes 26% of the space after the label, clamped to 8–14 font heights, then
    // widened to fit its hint, and never wider than that space or narrower than 1.
    layout.addressWidth =
        std::max(1.0f, std::min(rest, std::max(hint, std::min(14.0f * font, std::max(8.0f * font, 0.26f * rest)))));
    layout.widths[0] = 7.0f * font;
    layout.widths[1] = 10.0f * font;
    layout.widths[2] = ImGui::CalcTextSize("Set").x + 2.0f * style.FramePadding.x;
    layout.widths[3] = ImGui::CalcTextSize("Clear").x + 2.0f * style.FramePadding.x;
    // x tracks the right edge of the current line, starting after the label and the address field.
    float x = label + layout.addressWidth;
    for (int i = 0; i < 4; ++i) {
        // A part that does not fit after one item gap starts a new line; x then becomes just its
        // own width. If a 500-pixel row already reaches 450, the 91-pixel length combo at a
        // 13-pixel font wraps.
        if (avail - (x + spacing) < layout.widths[i]) {
            layout.breakBefore[i] = true;
            layout.lines++;
            x = layout.widths[i];
        } else {
            x += spacing + layout.widths[i];
        }
    }
    return layout;
}

// The line under the watch row.
std::string watchHelpText(DebugSession &session)
{
    // A core without watchpoints gets only the notice; otherwise the text is the active watch's
    // summary, or the general description when none is set.
    if (!session.core.watchSupported())
        return kWatchMissing;
    return session.watch.on ? cpuWatchSummary(session.watch) : kWatchAbout;
}

// The height the watch row and the line under it take in a pane `avail`
// wide, so that the listing leaves room for all of it.
float watchBlockHeight(DebugSession &session, float avail)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    const int lines = watchRowLayout(avail).lines;
    // `lines` frame-height rows with item spacing between them, then one more gap and the help
    // text wrapped at the same width.
    const float row = (float)lines * ImGui::GetFrameHeight() + (float)(lines - 1) * style.ItemSpacing.y;
    const float help = ImGui::CalcTextSize(watchHelpText(session).c_str(), nullptr, false, avail).y;
    return row + style.ItemSpacing.y + help;
}

// The watchpoint controls. Everything is disabled when the core has no watchpoint, and the help
// line below it is shown in either case.
void drawWatchRow(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    const bool supported = session.core.watchSupported();
    const WatchRowLayout layout = watchRowLayout(ImGui::GetContentRegionAvail().x);
    ImGui::BeginDisabled(!supported);
    ImGui::TextUnformatted("Watch");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(layout.addressWidth);
    // Enter in the address field sets the watch just like the Set button.
    bool set = ImGui::InputTextWithHint("##watchaddr", kWatchHint, w.watchText, sizeof w.watchText,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    // Moves to the next part on the same line, or onto a new line where watchRowLayout decided to
    // break.
    const auto next = [&layout](int part) {
        ImGui::SameLine();
        if (layout.breakBefore[part])
            ImGui::NewLine();
    };
    next(0);
    ImGui::SetNextItemWidth(layout.widths[0]);
    if (ImGui::BeginCombo("##watchlen", kCpuWatchLengths[w.watchLenIndex].label)) {
        // The length and kind combos offer 7 and 3 entries of kCpuWatchLengths and kCpuWatchKinds;
        // the chosen indices stay in the window state for cpuSetWatch.
        for (int i = 0; i < 7; ++i)
            if (ImGui::Selectable(kCpuWatchLengths[i].label, i == w.watchLenIndex))
                w.watchLenIndex = i;
        ImGui::EndCombo();
    }
    next(1);
    ImGui::SetNextItemWidth(layout.widths[1]);
    if (ImGui::BeginCombo("##watchkind", kCpuWatchKinds[w.watchKindIndex].label)) {
        for (int i = 0; i < 3; ++i)
            if (ImGui::Selectable(kCpuWatchKinds[i].label, i == w.watchKindIndex))
                w.watchKindIndex = i;
        ImGui::EndCombo();
    }
    next(2);
    set |= ImGui::Button("Set##watch");
    if (set)
        cpuSetWatch(session);
    next(3);
    // Clear is usable only while a watch is set; its result goes to the window's status line and
    // not to run control.
    ImGui::BeginDisabled(!session.watch.on);
    if (ImGui::Button("Clear##watch")) {
        session.clearWatch();
        w.status = "Watchpoint cleared";
        w.statusIsError = false;
    }
    ImGui::EndDisabled();
    // Closes the outer disabled scope opened for cores without watchpoints; the two EndDisabled
    // calls pair with the two BeginDisabled calls in reverse order.
    ImGui::EndDisabled();
    const std::string help = watchHelpText(session);
    // An active watch is shown in yellow, while the general description or the missing-feature
    // notice is shown as a hint.
    if (supported && session.watch.on) {
        ImGui::PushStyleColor(ImGuiCol_Text, kYellow);
        ImGui::TextWrapped("%s", help.c_str());
        ImGui::PopStyleColor();
    } else {
        ui::hint("%s", help.c_str());
    }
}

void drawTabBar(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    if (!ImGui::BeginTabBar("##cputabs"))
        return;
    for (int t = 0; t < 3; ++t) {
        const bool haltedHere = session.halted && session.shown.target == t;
        const std::string label = cpuTabLabel(t, haltedHere);
        // A tab asked for by showCpuAt is forced selected on this frame.
        const ImGuiTabItemFlags flags = w.requestTab == t ? ImGuiTabItemFlags_SetSelected : 0;
        if (ImGui::BeginTabItem(label.c_str(), nullptr, flags)) {
            // A requested tab shows from the next frame on: keep it meanwhile.
            if (w.requestTab < 0)
                w.activeTab = t;
            ImGui::EndTabItem();
        }
    }
    ImGui::EndTabBar();
    // The request lasts a single frame. If BeginTabBar returned false the function returned above,
    // and the request stays for a later frame.
    w.requestTab = -1;
}

// Chooses the registers to show; false when only a message is shown.
bool registersReady(CpuTabState &tab, int target, CpuWindowState &w)
{
    const cpuview::CpuFeed &feed = w.feed;
    if (feed.haveRegs && feed.regsTarget == target) {
        tab.regsValid = feed.regsValid;
        if (!feed.regsValid) {
            ImGui::TextDisabled("The core did not return the %s registers.", cpuview::targetName(target).c_str());
            return false;
        }
        tab.regs = feed.regs;
        return true;
    }
    // Switching to a tab whose registers were read before shows those cached values until the feed
    // catches up.
    if (!feed.haveRegs || !tab.regsValid) {
        ui::hint("Reading registers...");
        return false;
    }
    return true;
}

void drawBody(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    const int t = w.activeTab;
    CpuTabState &tab = w.tabs[t];
    const float font = ImGui::GetFontSize();
    const ImGuiStyle &style = ImGui::GetStyle();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // Leaves about 1.4 lines below the table for the status line, but never less than 10 font
    // heights of panes.
    const float childHeight = std::max(ImGui::GetContentRegionAvail().y - 1.4f * line, 10.0f * font);
    if (!ImGui::BeginTable("##cpubody", 2,
                           ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_NoSavedSettings))
        return;
    // The registers column is 26 font heights wide on the 68000 tab and 25 on the RISC tabs; the
    // listing takes the rest.
    ImGui::TableSetupColumn("regs", ImGuiTableColumnFlags_WidthFixed, (t == 0 ? 26.0f : 25.0f) * font);
    ImGui::TableSetupColumn("code", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    if (ImGui::BeginChild("##regs", ImVec2(0.0f, childHeight))) {
        if (t == 0)
            pane68k(session, tab.regs, tab.prevRegs);
        else
            paneRisc(session, t, tab.regs, tab.prevRegs);
    }
    ImGui::EndChild();
    ImGui::TableNextColumn();
    if (ImGui::BeginChild("##code", ImVec2(0.0f, childHeight))) {
        // The breakpoint list gets five text lines plus window padding.
        const float bpsHeight = 5.0f * line + 2.0f * style.WindowPadding.y;
        // Under the listing: the breakpoints' title line and list, then the
        // watch row and its line, as tall as they come out at this width.
        const float under = style.ItemSpacing.y + ImGui::GetTextLineHeightWithSpacing() + bpsHeight +
                            style.ItemSpacing.y + watchBlockHeight(session, ImGui::GetContentRegionAvail().x);
        // The listing gets what is left after everything under it, but at least 8 font heights.
        const float listing = std::max(childHeight - under, 8.0f * font);
        // The order is the listing, then the breakpoints, then the watch row, matching the heights
        // reserved above.
        drawDisasm(session, t, tab, listing);
        drawBreakpoints(session, bpsHeight);
        drawWatchRow(session);
    }
    ImGui::EndChild();
    ImGui::EndTable();
}

}  // namespace

void registerCpuTools(DebugSession &session)
{
    // One session per program; a process that makes another (tests) starts
    // the window afresh for it.
    if (cpuWindow().session != &session)
        cpuWindowReset();
    // Tool registration and the disassembler hook happen on every call; the filter and listeners
    // below are added only once per window state.
    CpuWindowState &w = cpuWindow();
    DebugTool tool;
    tool.id = "cpu";
    tool.label = toolLabel(tool.id);
    tool.shortcut = "F9 / F10";
    tool.isOpen = [] { return cpuWindow().open; };
    tool.toggle = [] { cpuWindow().open = !cpuWindow().open; };
    session.registerTool(tool);
    session.views.setDisasm(&cpuview::disasmRows);
    if (w.registered)
        return;
    w.registered = true;
    w.session = &session;
    cpuControl(session);
    // Reports whether a stop at (target, pc) is this window's armed temporary breakpoint.
    session.breakpointFilter = [](int32_t target, uint32_t pc) {
        const CpuWindowState &state = cpuWindow();
        return state.control && state.control->temp.armed && state.control->temp.target == target &&
               state.control->temp.addr == pc;
    };
    // The listeners capture the session by pointer, so they rely on it living as long as its
    // listener lists.
    DebugSession *s = &session;
    session.haltListeners.push_back(
        [s](int32_t target, uint32_t address, int32_t reason) { cpuOnHalt(*s, target, address, reason); });
    session.closeListeners.push_back([s](const std::string &reason) { cpuOnClose(*s, reason); });
}

void drawCpuTools(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    // The environment variable is read once, on the first frame.
    static const char *devValue = getenv("CX_CPU_DEV");
    cpuDevFrame(session, devValue);
    // While the window is closed, collapsed or unusable, the feed gives back its view slots so the
    // core stops filling them.
    if (!w.open) {
        w.feed.release(session);
        return;
    }
    nextToolWindow(74, 46, 54, 30);
    const bool visible = beginToolWindow("CPU debugger", &w.open);
    // ImGui::End must follow beginToolWindow on every path, including this one where nothing is
    // drawn.
    if (!visible) {
        w.feed.release(session);
        ImGui::End();
        return;
    }
    if (!session.usable()) {
        w.feed.release(session);
        ui::hint("%s", session.disabledReason().c_str());
        ImGui::End();
        return;
    }
    // When the session or core is detached, run control drops its state without sending anything
    // to the core.
    if (!session.sessionAttached || !session.core.attached())
        cpuControl(session).forget();
    session.symbols.ensure();
    drawBanner(session);
    drawToolbar(session);
    drawNavigation(session);
    drawTabBar(session);

    // The epoch is checked before the feed asks for data, so stale tab state is handled first.
    // Until the listing's top is known, the request asks for 0 rows and only the registers are
    // read.
    cpuEpochCheck(session);
    CpuTabState &tab = w.tabs[w.activeTab];
    w.feed.want(session, w.activeTab, tab.top, tab.topKnown ? (uint32_t)tab.rows : 0u);
    // Views are woken before update, so the requests posted by want can be filled.
    session.wakeViews();
    w.feed.update(session);

    // Without registers to show, the body and the status line are skipped for this frame.
    if (!registersReady(tab, w.activeTab, w)) {
        ImGui::End();
        return;
    }
    drawBody(session);

    if (!w.status.empty()) {
        if (w.statusIsError) {
            ImGui::PushStyleColor(ImGuiCol_Text, kRed);
            ImGui::TextWrapped("%s", w.status.c_str());
            ImGui::PopStyleColor();
        } else {
            ui::hint("%s", w.status.c_str());
        }
    } else if (!session.halted) {
        ui::hint("Edits and stepping are available while the machine is halted.");
    }
    ImGui::End();
}

void showCpuAt(DebugSession &session, int target, uint32_t address)
{
    // Only targets 0 (68000), 1 (GPU) and 2 (DSP) are accepted; anything else is ignored.
    if (target < 0 || target > 2)
        return;
    CpuWindowState &w = cpuWindow();
    cpuEpochCheck(session);
    // Raised when open already: another window may cover it.
    ui::showWindow(w.open);
    // Setting both fields makes the tab show at once in this window's state, and makes drawTabBar
    // select it on the next frame.
    w.activeTab = w.requestTab = target;
    cpuJumpTab(w.tabs[target], address);
}

}  // namespace cx
