/*
 * Forwards each DevDebugger call to the DebugSession it holds by reference, so the session must
 * outlive this bridge and every call acts on that one session's state. Most calls go to the
 * session itself; the symbol calls go to its symbol table, and the frame-end, table and attach
 * calls go straight to its debugger core. Nothing is cached here, so a scripted DevDebugger can
 * stand in for this class without the application seeing any difference.
 */
#include "shell/dev_debugger.h"

namespace cx {

void SessionDevDebugger::symbolsSetContent(const std::string &path)
{
    session_.symbols.setContent(path);
    // Marking the table stale after pointing it at the new content makes the next symbolsEnsure
    // read it again, rather than keep the symbols of the previous content.
    session_.symbols.stale = true;
}

bool SessionDevDebugger::symbolsEnsure()
{
    return session_.symbols.ensure();
}

bool SessionDevDebugger::symbolsResolve(const std::string &text, uint32_t &address)
{
    return session_.symbols.resolve(text, address);
}

std::string SessionDevDebugger::symbolsStatus()
{
    return session_.symbols.status();
}

bool SessionDevDebugger::parseBreak(const std::string &text, BreakSpec &spec, std::string &error)
{
    return parseBreakSpec(text, spec, error);
}

bool SessionDevDebugger::parseWatch(const std::string &text, WatchSpec &spec, std::string &error)
{
    return parseWatchSpec(text, spec, error);
}

DebugCarry SessionDevDebugger::carry()
{
    return session_.carry();
}

int SessionDevDebugger::rebind(DebugCarry &carry)
{
    return session_.rebind(carry);
}

void SessionDevDebugger::bindSymbol(uint32_t address, std::string &symbol, int32_t &offset)
{
    session_.bindSymbol(address, symbol, offset);
}

bool SessionDevDebugger::armOnCore(const DebugCarry &carry, bool breakAtStart)
{
    return session_.armOnCore(carry, breakAtStart);
}

void SessionDevDebugger::adopt(const DebugCarry &carry, bool armed)
{
    session_.adopt(carry, armed);
}

void SessionDevDebugger::rearmBreakpoints()
{
    session_.rearmBreakpoints();
}

void SessionDevDebugger::releaseHalt()
{
    session_.releaseHalt();
}

void SessionDevDebugger::syncCore()
{
    session_.syncCore();
}

// This goes to the debugger core directly, not through the session's own synchronisation calls.
void SessionDevDebugger::frameEnded()
{
    session_.core.frameEnded();
}

void SessionDevDebugger::syncHalt()
{
    session_.syncHalt();
}

void SessionDevDebugger::setContentLoaded(bool loaded)
{
    session_.setContentLoaded(loaded);
}

void SessionDevDebugger::setHardcore(bool on)
{
    session_.setHardcore(on);
}

void SessionDevDebugger::tick(double seconds, bool live)
{
    session_.tick(seconds, live);
}

void SessionDevDebugger::wakeViews()
{
    session_.wakeViews();
}

bool SessionDevDebugger::tableGiven()
{
    // The bridge's own copy: it is set on this thread when the core hands
    // the table over, before the interface's next frame sees it, so a halt in
    // the load's first frame already reaches the interface.
    return session_.core.table() != nullptr;
}

bool SessionDevDebugger::coreAttached()
{
    // Asks the debugger core whether it is attached to the core's table, separately from whether
    // that table has been handed over (tableGiven).
    return session_.core.attached();
}

bool SessionDevDebugger::attachCore()
{
    // The result is the debugger core's own answer; this bridge keeps no record of it.
    return session_.core.attach();
}

}  // namespace cx
