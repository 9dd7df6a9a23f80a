// A scripted debugger for the homebrew workflow's tests, in place of the
// debugger the workflow reaches through cx::DevDebugger: a symbol table held
// in a map, the program's parsers of --break and --watch, and a session whose
// breakpoints, arming, adoption and per-frame calls are recorded in order.
#pragma once

#include "shell/dev_debugger.h"

#include <stdlib.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

// Every recorded call goes through Note under mutex_, so Calls and Count read a consistent copy
// even while another thread notes calls. The public fields are the answers tests script beforehand
// and the values the session methods captured.
class StandInDebugger : public cx::DevDebugger
{
public:
    // The symbol table: name to address; ensure() finds symbols when it is
    // readable and not empty.
    std::map<std::string, uint32_t> table;
    // readable false makes symbolsEnsure fail even with a filled table. statusText is what
    // symbolsStatus returns, and the workflow's notes quote it, as in "(3 symbols from game.cof)".
    // content holds the last path given to symbolsSetContent, the empty path included.
    bool readable = true;
    std::string statusText = "3 symbols from game.cof";
    std::string content;
    // The session.
    cx::DebugCarry session;
    bool accepts = true;  // armOnCore's answer
    bool given = false;   // the core handed over its debugger table
    bool attached = false;
    bool attachWorks = true;
    // armOnCore and adopt store their arguments here so tests can check what was handed over.
    cx::DebugCarry armedCarry;
    bool armedAtStart = false;
    cx::DebugCarry adoptedCarry;
    bool adoptedArmed = false;

    // Returns a copy taken under the lock, so the caller may iterate it freely.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Counts exact matches only: "setContent" alone never matches "setContent game.j64". Each call
    // copies the log once through Calls.
    size_t Count(const std::string &call)
    {
        size_t n = 0;
        for (const std::string &c : Calls())
            n += c == call;
        return n;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

    void symbolsSetContent(const std::string &path) override
    {
        content = path;
        Note("setContent " + path);
    }
    bool symbolsEnsure() override
    {
        Note("ensure");
        return readable && !table.empty();
    }
    // A leading '$' gives an absolute hex address, refused above 0xFFFFFF. Otherwise the text is a
    // table name with an optional hex offset after '+', and the sum wraps to 24 bits. With no '+',
    // substr(0, npos) takes the whole text as the name. Example: "loop+10" gives 0x4100 + 0x10 =
    // 0x4110, while "nosuch" and "main+zz" fail.
    bool symbolsResolve(const std::string &text, uint32_t &address) override
    {
        if (!text.empty() && text[0] == '$')
            return Hex(text.substr(1), address) && address <= 0xFFFFFF;
        const size_t plus = text.find('+');
        uint32_t offset = 0;
        if (plus != std::string::npos && !Hex(text.substr(plus + 1), offset))
            return false;
        const auto found = table.find(text.substr(0, plus));
        if (found == table.end())
            return false;
        address = (found->second + offset) & 0xFFFFFF;
        return true;
    }
    std::string symbolsStatus() override { return statusText; }

    // The program's own grammars of --break and --watch.
    bool parseBreak(const std::string &text, cx::BreakSpec &spec, std::string &error) override
    {
        return cx::parseBreakSpec(text, spec, error);
    }
    bool parseWatch(const std::string &text, cx::WatchSpec &spec, std::string &error) override
    {
        return cx::parseWatchSpec(text, spec, error);
    }

    cx::DebugCarry carry() override
    {
        Note("carry");
        return session;
    }
    // Moves each breakpoint whose symbol is in the table to symbol plus offset, masked to 24 bits
    // with bit 0 cleared, and counts those whose address changed. Breakpoints without a known
    // symbol keep their address. A later breakpoint with the same target and address as one
    // already kept is dropped, so the first stays. Example: with main moved to 0x4200, a
    // breakpoint at main+4 goes from 0x4004 to 0x4204 and counts 1. The watchpoint also follows
    // its symbol but is not counted.
    int rebind(cx::DebugCarry &carry) override
    {
        Note("rebind");
        int moved = 0;
        std::vector<cx::DebugBreakpoint> kept;
        for (cx::DebugBreakpoint bp : carry.breakpoints) {
            const auto found = bp.symbol.empty() ? table.end() : table.find(bp.symbol);
            if (found != table.end()) {
                const uint32_t address = (found->second + (uint32_t)bp.offset) & 0xFFFFFEu;
                moved += address != bp.address;
                bp.address = address;
            }
            bool duplicate = false;
            for (const cx::DebugBreakpoint &k : kept)
                duplicate |= k.target == bp.target && k.address == bp.address;
            if (!duplicate)
                kept.push_back(bp);
        }
        carry.breakpoints = kept;
        if (carry.watchOn && !carry.watchSymbol.empty()) {
            const auto found = table.find(carry.watchSymbol);
            if (found != table.end())
                carry.watchAddress = (found->second + carry.watchOffset) & 0xFFFFFF;
        }
        return moved;
    }
    // Picks the highest table address at or below the given one and no more than 1024 bytes under
    // it. With none, symbol is empty and offset is 0. Example: 0x4110 binds to loop with offset
    // 0x10, while 0xF1B020 lies far above gpu_loop at 0xF03010 and binds to nothing.
    void bindSymbol(uint32_t address, std::string &symbol, int32_t &offset) override
    {
        symbol.clear();
        offset = 0;
        uint32_t best = 0;
        for (const auto &entry : table)
            if (entry.second <= address && address - entry.second <= 1024 && (symbol.empty() || entry.second > best)) {
                symbol = entry.first;
                best = entry.second;
            }
        if (!symbol.empty())
            offset = (int32_t)(address - best);
    }
    // Records what would be armed whatever accepts says, so a refusal still shows the carry and
    // start flag that were offered.
    bool armOnCore(const cx::DebugCarry &carry, bool breakAtStart) override
    {
        Note("armOnCore");
        armedCarry = carry;
        armedAtStart = breakAtStart;
        return accepts;
    }
    void adopt(const cx::DebugCarry &carry, bool armed) override
    {
        Note("adopt");
        adoptedCarry = carry;
        adoptedArmed = armed;
    }
    void rearmBreakpoints() override { Note("rearm"); }
    void releaseHalt() override { Note("releaseHalt"); }
    void syncCore() override { Note("syncCore"); }
    void frameEnded() override { Note("frameEnded"); }
    void syncHalt() override { Note("syncHalt"); }
    void setContentLoaded(bool loaded) override { Note(std::string("contentLoaded ") + (loaded ? "1" : "0")); }
    void setHardcore(bool on) override { Note(std::string("hardcore ") + (on ? "1" : "0")); }
    void tick(double, bool live) override { Note(std::string("tick ") + (live ? "live" : "still")); }
    void wakeViews() override { Note("wakeViews"); }
    bool tableGiven() override { return given; }
    bool coreAttached() override { return attached; }
    // attached turns true only on success, so after a failing attach coreAttached still answers
    // false.
    bool attachCore() override
    {
        Note("attach");
        if (attachWorks)
            attached = true;
        return attachWorks;
    }

private:
    // The whole text must be hex. An empty string fails, and so does any character strtoul stops
    // at, as in "10x". The result is cast to 32 bits.
    static bool Hex(const std::string &text, uint32_t &value)
    {
        if (text.empty())
            return false;
        char *end = nullptr;
        value = (uint32_t)strtoul(text.c_str(), &end, 16);
        return *end == 0;
    }
    void Note(const std::string &call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
};
