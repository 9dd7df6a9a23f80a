// Run control of the CPU window: break, continue, step, step over and run
// to, with the temporary breakpoint the last two leave behind a call or at
// the chosen address. Interface thread; core work goes through synchronous
// session jobs, so every answer here is final.
#include "debug/cpu_view.h"

namespace cx::cpuview {

// Arms the single temporary breakpoint at (forTarget, at) and returns false if the session won't
// attach or the core refuses; on any failure the object is left disarmed.
bool TempBreak::arm(DebugSession &session, int32_t forTarget, uint32_t at)
{
    // Any earlier temporary breakpoint is dropped first, so this object holds at most one at a
    // time.
    disarm(session);
    if (!session.attach())
        return false;
    // An enabled breakpoint already at the spot is borrowed, not set: owned stays false, so a
    // later disarm leaves it in place.
    for (const DebugBreakpoint &bp : session.breakpoints) {
        if (bp.enabled && bp.target == forTarget && bp.address == at) {
            armed = true;
            owned = false;
            target = forTarget;
            addr = at;
            return true;
        }
    }
    bool set = false;
    DebugCore *core = &session.core;
    session.callCore([&] { set = core->breakSet(forTarget, at); });
    // A core refusal leaves the object disarmed, since disarm already ran above.
    if (!set)
        return false;
    armed = true;
    owned = true;
    target = forTarget;
    addr = at;
    return true;
}

void TempBreak::disarm(DebugSession &session)
{
    // The core is asked to clear only a breakpoint this object set, and only while both session
    // and core are attached; the flags are reset in every case.
    if (armed && owned && session.sessionAttached && session.core.attached()) {
        DebugCore *core = &session.core;
        const int32_t oldTarget = target;
        const uint32_t oldAddr = addr;
        // The old target and address are copied into the job, so the clear does not depend on the
        // object's fields after this call.
        session.callCore([core, oldTarget, oldAddr] { core->breakClear(oldTarget, oldAddr); });
    }
    armed = false;
    owned = false;
}

bool CpuControl::breakIn(int32_t target)
{
    status.clear();
    // Only targets 0 to 2 are accepted; a null session or any other target fails without a status
    // message.
    if (!session || target < 0 || target > 2)
        return false;
    if (!session->usable()) {
        status = session->disabledReason();
        return false;
    }
    if (haltedNow()) {
        status = "Already halted";
        return false;
    }
    session->breakNow(target);
    // Attachment is checked after breakNow, so a core that refused the debugger is reported
    // instead of leaving the target marked pending until onHalt.
    if (session->sessionAttached && session->core.attached()) {
        pending[target] = true;
        return true;
    }
    status = "The core refused the debugger";
    return false;
}

bool CpuControl::cont()
{
    status.clear();
    if (!haltedNow())
        return false;
    // The temporary breakpoint is cleared before resuming, so an unreached run-to or step-over
    // target does not stop the continued run.
    temp.disarm(*session);
    session->resume();
    return true;
}

bool CpuControl::stepIn(int32_t target)
{
    status.clear();
    if (!haltedNow()) {
        status = "Not halted";
        return false;
    }
    temp.disarm(*session);
    // The halted processor, or a target outside 0 to 2, gets a plain single step.
    if (target == haltedTarget() || target < 0 || target > 2) {
        session->step();
        return true;
    }
    // Another processor than the halted one: let the machine run until that
    // one reaches its next instruction. The halt counts as the session's own.
    bool armedHalt = false;
    DebugCore *core = &session->core;
    session->callCore([&] {
        // Without the core's table nothing is armed and the call returns false with the machine
        // still halted.
        if (!core->table())
            return;
        core->haltNextOwned(target);
        armedHalt = true;
    });
    if (armedHalt) {
        pending[target] = true;
        session->resume();
    }
    return armedHalt;
}

bool CpuControl::stepOver(int32_t target)
{
    status.clear();
    if (!haltedNow()) {
        status = "Not halted";
        return false;
    }
    // On a processor other than the halted one this behaves as stepIn, and it returns false even
    // when that step was armed.
    if (target != haltedTarget()) {
        stepIn(target);
        return false;
    }
    // Only the 68000 gets call detection; the other processors, an unreadable register set or a
    // non-call instruction fall through to a single step.
    if (target == 0) {
        bool read = false;
        CallSite site;
        DebugCore *core = &session->core;
        session->callCore([&] {
            cx_debug_regs regs = {};
            if (!core->getRegs(0, regs))
                return;
            read = true;
            site = stepOverTarget(core->table(), 0, regs.pc);
        });
        // A call at pc gets a temporary breakpoint at site.next and the machine runs to it; if
        // that breakpoint can't be set, it single-steps and says so.
        if (read && site.isCall) {
            if (temp.arm(*session, 0, site.next)) {
                session->resume();
                return true;
            }
            status = "Could not set the temporary breakpoint; stepping instead";
        }
    }
    temp.disarm(*session);
    session->step();
    return false;
}

bool CpuControl::runTo(int32_t target, uint32_t addr)
{
    status.clear();
    if (!haltedNow()) {
        status = "Not halted";
        return false;
    }
    if (target < 0 || target > 2)
        return false;
    // The address is cut to 24 bits first, e.g. 0x01802000 arms at 0x802000.
    if (!temp.arm(*session, target, addr & 0xFFFFFF)) {
        status = "Could not set the temporary breakpoint";
        return false;
    }
    session->resume();
    return true;
}

void CpuControl::onHalt(int32_t target, uint32_t pc, int32_t reason)
{
    (void)pc, (void)reason;
    // Any halt ends a pending run-to or step-over, wherever the machine stopped; pc and reason are
    // not used.
    if (session)
        temp.disarm(*session);
    if (target >= 0 && target <= 2)
        pending[target] = false;
    status.clear();
}

void CpuControl::forget()
{
    // Resets local flags only and sends nothing to the core: armed is cleared directly rather than
    // through disarm.
    for (bool &flag : pending)
        flag = false;
    temp.armed = false;
    status.clear();
}

}  // namespace cx::cpuview
