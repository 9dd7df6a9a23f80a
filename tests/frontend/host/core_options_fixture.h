// A small option table for the scripted core: two typed options (a port
// with presets and a host name), a switch the tests lock, an option without
// a default and one with neither default nor values.
#pragma once

#include "tests/frontend/host/core_host_fixture.h"

#include <string>
#include <vector>

inline void scriptOptionTable()
{
    scripted::Script &s = scripted::script();
    s.options = scripted::Script::Options::V2;
    s.categories = {"net", "video"};
    s.table = {
        {"corvane_gdb_port", "1234", {"1234", "2345", "default"}, "net"},
        {"corvane_netlink_host", "127.0.0.1", {"127.0.0.1"}, "net"},
        {"corvane_gdb_stub", "disabled", {"disabled", "enabled"}, "net"},
        {"scripted_region", "", {"ntsc", "pal"}, "video"},
        {"scripted_free", "", {}, ""},
    };
    s.displayCallback = true;
}

// The captured definition of key; a failure when there is none.
inline const cx::OptionDef &optionDef(const std::string &key)
{
    for (const cx::OptionDef &d : host().defs)
        if (d.key == key)
            return d;
    ADD_FAILURE() << "no option " << key;
    static const cx::OptionDef none;
    return none;
}

// Every valueListener call as "key=value" or "key erased".
struct ListenerLog {
    std::vector<std::string> calls;
    void install()
    {
        host().valueListener = [this](const std::string &k, const std::string &v, bool erased) {
            calls.push_back(erased ? k + " erased" : k + "=" + v);
        };
    }
};
