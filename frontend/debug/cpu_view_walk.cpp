// Walking back through code. 68000 instructions are 2 to 10 bytes long, so
// the start of the one before an address is a guess: every start whose
// decoded length ends exactly there is a candidate, and the walk follows the
// longest chain of such candidates, preferring at each step instructions
// that do not begin with the word 0000 (padding decodes as ori.b) and then
// the shortest one.
#include "debug/cpu_view.h"

#include <algorithm>
#include <map>
#include <utility>

namespace cx::cpuview {

namespace {

// One walk's caches; discarded with it.
class BackWalker
{
public:
    BackWalker(const cx_debug_iface *iface, int32_t target)
        : iface_(iface), target_(target), window_(target == 0 ? 10 : 6)
    {
    }

    // Starts of decodable instructions ending exactly at b: those not
    // beginning with 0000 first, nearest first.
    std::vector<uint32_t> preds(uint32_t b)
    {
        std::vector<uint32_t> plain, zero;
        if (window_ < 2)
            return plain;
        for (uint32_t d = 2; d <= (uint32_t)window_ && d <= b; d += 2) {
            const uint32_t p = b - d;
            if (lengthAt(p) != d)
                continue;
            (zeroLead_[p] ? zero : plain).push_back(p);
        }
        plain.insert(plain.end(), zero.begin(), zero.end());
        return plain;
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

private:
    // The decoded length at p, 0 when it does not decode; each address is
    // disassembled once per walk.
    uint32_t lengthAt(uint32_t p)
    {
        const auto found = lenAt_.find(p);
        if (found != lenAt_.end())
            return found->second;
        const Line line = disasmOne(iface_, target_, p);
        const uint32_t length = line.ok ? (uint32_t)line.len : 0;
        lenAt_[p] = length;
        zeroLead_[p] = target_ == 0 && line.bytes.compare(0, 4, "0000") == 0;
        return length;
    }

    const cx_debug_iface *iface_;
    int32_t target_;
    int32_t window_; // the longest instruction considered, in bytes
    std::map<uint32_t, uint32_t> lenAt_;
    std::map<uint32_t, bool> zeroLead_;
    std::map<std::pair<uint32_t, int32_t>, int32_t> memo_;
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
        const std::vector<uint32_t> candidates = walker.preds(cur);
        if (candidates.empty())
            return cur;
        if (k == 1) {
            cur = candidates.front();
            break;
        }
        bool moved = false;
        for (uint32_t p : candidates) {
            if (walker.depth(p, k - 1) >= k - 1) {
                cur = p;
                moved = true;
                break;
            }
        }
        if (!moved)
            return cur;
    }
    return cur;
}

uint32_t prevAddr(const cx_debug_iface *iface, int32_t target, uint32_t addr)
{
    addr &= 0xFFFFFE;
    if (addr == 0)
        return 0;
    BackWalker walker(iface, target);
    const std::vector<uint32_t> candidates = walker.preds(addr);
    return candidates.empty() ? addr : candidates.front();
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
