// Walking back through code. 68000 instructions are 2 to 10 bytes long, so
// the start of the one before an address is a guess: every start whose
// decoded length ends exactly there is a candidate, and the walk follows the
// longest chain of such candidates. Among candidates that carry a chain long
// enough, it takes the one with the longest run of real instructions behind
// it: words that read only as data (dc.w, line-A and line-F words) and words
// of 0000 (padding reads as ori.b) are weak, and a guess that starts inside
// another instruction soon runs into them, while the instructions the
// assembler wrote form an unbroken run. Ties go to the nearest candidate.
#include "debug/cpu_view.h"

#include <algorithm>
#include <map>
#include <utility>

namespace cx::cpuview {

namespace {

// How many real instructions back a candidate's run is followed: enough for
// a guess from inside an instruction to break, few enough to stay cheap.
constexpr int32_t kRunHorizon = 5;

// One walk's caches; discarded with it.
class BackWalker
{
public:
    BackWalker(const cx_debug_iface *iface, int32_t target)
        : iface_(iface), target_(target), window_(target == 0 ? 10 : 6)
    {
    }

    // Starts of decodable instructions ending exactly at b: real
    // instructions first, then weak ones (data words, a leading 0000),
    // nearest first within each.
    std::vector<uint32_t> preds(uint32_t b)
    {
        std::vector<uint32_t> real, weak;
        if (window_ < 2)
            return real;
        for (uint32_t d = 2; d <= (uint32_t)window_ && d <= b; d += 2) {
            const uint32_t p = b - d;
            const CodeShape &at = decodedAt(p);
            if (at.length != d)
                continue;
            (at.weak ? weak : real).push_back(p);
        }
        real.insert(real.end(), weak.begin(), weak.end());
        return real;
    }

    // The longest chain of predecessors ending at a, capped at n.
    int32_t depth(uint32_t a, int32_t n)
    {
        if (n <= 0)
            return 0;
        const auto key = std::make_pair(a, n);
        const auto found = memo_.find(key);
        if (found != memo_.end())
            return found->second;
        int32_t best = 0;
        for (uint32_t p : preds(a)) {
            best = std::max(best, depth(p, n - 1) + 1);
            if (best >= n)
                break;
        }
        memo_[key] = best;
        return best;
    }

    // Of the candidates (in preds order) with a chain of at least need
    // instructions behind them, the one with the longest run of real
    // instructions ending at it, the earliest of equals; false when none
    // has the chain.
    bool pick(const std::vector<uint32_t> &candidates, int32_t need, uint32_t &out)
    {
        int32_t best = -1;
        for (uint32_t p : candidates) {
            if (depth(p, need) < need)
                continue;
            // The processors of fixed-size words have no data words to weigh.
            const int32_t run = target_ == 0 ? realRun(p, kRunHorizon) : 0;
            if (run > best) {
                best = run;
                out = p;
            }
            if (target_ != 0 || best >= kRunHorizon)
                break;
        }
        return best >= 0;
    }

private:
    // The instruction at p; each address is decoded once per walk.
    const CodeShape &decodedAt(uint32_t p)
    {
        const auto found = decoded_.find(p);
        if (found != decoded_.end())
            return found->second;
        return decoded_.emplace(p, codeShape(iface_, target_, p)).first->second;
    }

    // Real instructions in an unbroken chain ending at a, a included,
    // capped at cap; 0 when a itself is weak.
    int32_t realRun(uint32_t a, int32_t cap)
    {
        if (cap <= 0 || decodedAt(a).weak)
            return 0;
        const auto key = std::make_pair(a, cap);
        const auto found = runs_.find(key);
        if (found != runs_.end())
            return found->second;
        int32_t run = 1;
        for (uint32_t p : preds(a)) {
            if (run >= cap || decodedAt(p).weak)
                break; // the weak ones come last
            run = std::max(run, realRun(p, cap - 1) + 1);
        }
        runs_[key] = run;
        return run;
    }

    const cx_debug_iface *iface_;
    int32_t target_;
    int32_t window_; // the longest instruction considered, in bytes
    std::map<uint32_t, CodeShape> decoded_;
    std::map<std::pair<uint32_t, int32_t>, int32_t> memo_;
    std::map<std::pair<uint32_t, int32_t>, int32_t> runs_;
};

}  // namespace

uint32_t backStart(const cx_debug_iface *iface, int32_t target, uint32_t addr, int32_t n)
{
    addr &= 0xFFFFFE;
    if (n <= 0 || addr == 0)
        return addr;
    BackWalker walker(iface, target);
    const int32_t d = walker.depth(addr, n);
    uint32_t cur = addr;
    for (int32_t k = d; k >= 1; --k) {
        uint32_t next = cur;
        if (!walker.pick(walker.preds(cur), k - 1, next))
            return cur;
        cur = next;
    }
    return cur;
}

uint32_t prevAddr(const cx_debug_iface *iface, int32_t target, uint32_t addr)
{
    addr &= 0xFFFFFE;
    if (addr == 0)
        return 0;
    BackWalker walker(iface, target);
    uint32_t out = addr;
    walker.pick(walker.preds(addr), 0, out);
    return out;
}

template <typename Fn>
bool DisasmNav::post(DebugSession &session, int32_t forTarget, uint32_t tabGeneration, bool wheel, Fn fn)
{
    if (pending() || job.busy())
        return false;
    target = forTarget;
    generation = tabGeneration;
    fromWheel = wheel;
    epoch = session.views.epoch();
    if (!job.submit(session, fn)) {
        target = -1;
        return false;
    }
    return true;
}

bool DisasmNav::back(DebugSession &session, int32_t forTarget, uint32_t addr, int32_t n, uint32_t tabGeneration)
{
    return post(session, forTarget, tabGeneration, false,
                [forTarget, addr, n](const cx_debug_iface *iface) { return backStart(iface, forTarget, addr, n); });
}

bool DisasmNav::prev(DebugSession &session, int32_t forTarget, uint32_t addr, int32_t n, uint32_t tabGeneration)
{
    return post(session, forTarget, tabGeneration, true, [forTarget, addr, n](const cx_debug_iface *iface) {
        uint32_t at = addr;
        for (int32_t i = 0; i < n; ++i)
            at = prevAddr(iface, forTarget, at);
        return at;
    });
}

bool DisasmNav::poll(const DebugSession &session, const std::function<uint32_t(int32_t)> &generationOf,
                     Result &out)
{
    uint32_t value = 0;
    if (!pending() || !job.take(value))
        return false;
    out.target = target;
    out.addr = value;
    out.fromWheel = fromWheel;
    out.apply = session.views.epoch() == epoch && generationOf && generationOf(target) == generation;
    target = -1;
    return true;
}

}  // namespace cx::cpuview
