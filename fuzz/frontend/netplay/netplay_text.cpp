// The netplay controller's readers of outside text: the core's statistics
// line, the host option's labels (names chosen by LAN peers) and a typed
// Join host. The whole input is a statistics line and a host; its lines,
// split at a tab into value and label, are the host option's choices.
// Whatever happens, an accepted statistics line is kept from "link stats "
// on, a refused one leaves the record untouched, a host accepted once is
// accepted again in the form pushed to the core (plain decimal), and every
// listed LAN host is a choice of the option with its own value.
#include "netplay/netplay.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

namespace {

void checkStats(const std::string &text)
{
    cx::LinkStats s;
    s.line = "kept";
    s.hopsPerSec = 7;
    if (cx::Netplay::parseStatsLine(text, s)) {
        if (!s.valid || s.line.rfind("link stats ", 0) != 0 || text.find(s.line) == std::string::npos)
            abort();
    } else if (s.valid || s.line != "kept" || s.hopsPerSec != 7) {
        abort();
    }
}

void checkHost(const std::string &text)
{
    if (!cx::Netplay::joinHostProblem(text).empty())
        return;
    const std::string pushed = cx::Netplay::joinHostValue(text);
    if (!text.empty() && (pushed.empty() || !cx::Netplay::joinHostProblem(pushed).empty()))
        abort();
    if (pushed.find_first_not_of("0123456789.") == std::string::npos && !pushed.empty()) {
        size_t begin = 0;
        for (;;) {
            const size_t dot = pushed.find('.', begin);
            const std::string part = pushed.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
            if (part.empty() || (part.size() > 1 && part[0] == '0') || atoi(part.c_str()) > 255)
                abort();
            if (dot == std::string::npos)
                break;
            begin = dot + 1;
        }
    }
}

void checkHosts(const std::string &text)
{
    cx::OptionDef def;
    def.key = "corvane_netlink_host";
    size_t begin = 0;
    while (begin < text.size() && def.values.size() < 128) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        const size_t tab = line.find('\t');
        cx::OptionValue v;
        v.value = line.substr(0, tab);
        v.label = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        def.values.push_back(v);
        begin = end + 1;
    }
    for (const cx::DiscoveredHost &h : cx::Netplay::hostsFromOptions({def})) {
        bool found = false;
        for (const cx::OptionValue &v : def.values)
            found = found || (v.value == h.address && v.label == h.label);
        if (!found || (!h.name.empty() && h.name == h.address) ||
            (!h.device.empty() && h.device != "JagLink" && h.device != "Voice Modem"))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    checkStats(text);
    checkHost(text);
    checkHosts(text);
    return 0;
}
