// The debugger as the homebrew workflow sees it: the symbol table, the
// parsers of --break and --watch, the session's breakpoints and its per-frame
// synchronisation. The application reaches the debugger only through this
// seam, so that the workflow's rules can be checked against a scripted
// debugger; SessionDevDebugger forwards every call to the debug session.
#pragma once

#include "debug/debug_session.h"

#include <cstdint>
#include <string>

namespace cx {

class DevDebugger
{
public:
    virtual ~DevDebugger() = default;

    // The symbol table: points it at the content and marks it to be read
    // again; reads it when marked (true when any symbols exist); resolves an
    // address, NAME or NAME+OFFSET; says what it holds or why it is empty.
    virtual void symbolsSetContent(const std::string &path) = 0;
    virtual bool symbolsEnsure() = 0;
    virtual bool symbolsResolve(const std::string &text, uint32_t &address) = 0;
    virtual std::string symbolsStatus() = 0;

    virtual bool parseBreak(const std::string &text, BreakSpec &spec, std::string &error) = 0;
    virtual bool parseWatch(const std::string &text, WatchSpec &spec, std::string &error) = 0;

    // The session's breakpoints and watchpoint across loads.
    virtual DebugCarry carry() = 0;
    virtual int rebind(DebugCarry &carry) = 0;
    virtual void bindSymbol(uint32_t address, std::string &symbol, int32_t &offset) = 0;
    // Thread that owns the core.
    virtual bool armOnCore(const DebugCarry &carry, bool breakAtStart) = 0;
    virtual void adopt(const DebugCarry &carry, bool armed) = 0;
    virtual void rearmBreakpoints() = 0;
    virtual void releaseHalt() = 0;

    // Per-frame synchronisation.
    virtual void syncCore() = 0;
    virtual void frameEnded() = 0;
    virtual void syncHalt() = 0;
    virtual void setContentLoaded(bool loaded) = 0;
    virtual void setHardcore(bool on) = 0;
    virtual void tick(double seconds, bool live) = 0;
    virtual void wakeViews() = 0;

    // The core's debugger table (thread that owns the core): handed over,
    // the debugger core attached to it, and attaching.
    virtual bool tableGiven() = 0;
    virtual bool coreAttached() = 0;
    virtual bool attachCore() = 0;
};

class SessionDevDebugger : public DevDebugger
{
public:
    explicit SessionDevDebugger(DebugSession &session) : session_(session) {}

    void symbolsSetContent(const std::string &path) override;
    bool symbolsEnsure() override;
    bool symbolsResolve(const std::string &text, uint32_t &address) override;
    std::string symbolsStatus() override;
    bool parseBreak(const std::string &text, BreakSpec &spec, std::string &error) override;
    bool parseWatch(const std::string &text, WatchSpec &spec, std::string &error) override;
    DebugCarry carry() override;
    int rebind(DebugCarry &carry) override;
    void bindSymbol(uint32_t address, std::string &symbol, int32_t &offset) override;
    bool armOnCore(const DebugCarry &carry, bool breakAtStart) override;
    void adopt(const DebugCarry &carry, bool armed) override;
    void rearmBreakpoints() override;
    void releaseHalt() override;
    void syncCore() override;
    void frameEnded() override;
    void syncHalt() override;
    void setContentLoaded(bool loaded) override;
    void setHardcore(bool on) override;
    void tick(double seconds, bool live) override;
    void wakeViews() override;
    bool tableGiven() override;
    bool coreAttached() override;
    bool attachCore() override;

private:
    DebugSession &session_;
};

}  // namespace cx
