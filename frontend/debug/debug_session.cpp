#include "debug/debug_session.h"

namespace cx {

namespace {

const char kDebuggerNotBuilt[] = "the debugger is not available in this build";

}  // namespace

void DebugSession::onCoreIface(const cx_debug_iface *table)
{
    core.setIface(table);
    views.bumpEpoch();
}

void DebugSession::syncCore()
{
    ++syncCoreCalls;
}

void DebugSession::syncHalt() {}

void DebugSession::registerPlaceholderTools() {}

DebugTool *DebugSession::findTool(const std::string &id)
{
    for (DebugTool &tool : tools)
        if (tool.id == id)
            return &tool;
    return nullptr;
}

void DebugSession::step()
{
    ++stepCalls;
}

void DebugSession::resume()
{
    ++resumeCalls;
}

void DebugSession::breakNow(int)
{
    ++breakNowCalls;
}

void DebugSession::releaseHalt() {}

void DebugSession::detach()
{
    ++detachCalls;
}

void DebugSession::fillViews()
{
    views.fill(core.table(), viewSerial.load());
}

void DebugSession::rearmBreakpoints()
{
    rearmCalls.fetch_add(1);
}

void DebugSession::armBootHaltOnCore() {}

void DebugSession::setContentLoaded(bool loaded)
{
    contentLoaded = loaded;
}

void DebugSession::setHardcore(bool on)
{
    hardcore = on;
}

void DebugSession::tick(double, bool) {}

void DebugSession::wakeViews() {}

DebugCarry DebugSession::carry() const
{
    return {};
}

void DebugSession::bindSymbol(uint32_t, std::string &symbol, int32_t &offset)
{
    symbol.clear();
    offset = 0;
}

int DebugSession::rebind(DebugCarry &) const
{
    return 0;
}

bool DebugSession::armOnCore(const DebugCarry &, bool)
{
    return false;
}

void DebugSession::adopt(const DebugCarry &, bool) {}

std::string dbgReasonName(int32_t reason)
{
    switch (reason) {
    case 1:
        return "breakpoint";
    case 2:
        return "step";
    case 3:
        return "break";
    case 4:
        return "watchpoint";
    default:
        return {};
    }
}

std::string dbgTargetName(int32_t target)
{
    switch (target) {
    case 0:
        return "68000";
    case 1:
        return "GPU";
    case 2:
        return "DSP";
    default:
        return "?";
    }
}

bool openDebugWindow(DebugSession &, const std::string &)
{
    return false;
}

bool parseBreakSpec(const std::string &, BreakSpec &, std::string &error)
{
    error = kDebuggerNotBuilt;
    return false;
}

bool parseWatchSpec(const std::string &, WatchSpec &, std::string &error)
{
    error = kDebuggerNotBuilt;
    return false;
}

}  // namespace cx
