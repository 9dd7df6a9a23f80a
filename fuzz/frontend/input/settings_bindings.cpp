// The binding side of the settings layers over a settings file of arbitrary
// bytes: every value read as one binding, the layers of every game and pad
// the file names resolved into effective profiles, the player slots' sources
// and their hand-out to pads, and the port devices. Whatever a layer or a
// slot reads writes back to a text that reads the same, a list never holds a
// binding twice, and every pad handed out is one of the pads given, once.
#include "host/config.h"
#include "input/binding_store.h"
#include "input/devices.h"
#include "input/remap.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

// The text between prefix and the next "." of every key holding prefix, at
// most three different ones, after the empty one.
std::vector<std::string> namesAfter(const cx::Config &config, const std::string &prefix)
{
    std::vector<std::string> names = {""};
    for (const auto &[key, value] : config.entries) {
        (void)value;
        const size_t at = key.find(prefix);
        if (at == std::string::npos)
            continue;
        const size_t start = at + prefix.size();
        const std::string name = key.substr(start, key.find('.', start) - start);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end() && names.size() < 4)
            names.push_back(name);
    }
    return names;
}

void checkList(const std::vector<cx::Binding> &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (std::count(list.begin(), list.end(), list[i]) != 1)
            abort();
        cx::Binding again;
        const std::string text = list[i].serialize();
        if (!text.empty() && (!cx::Binding::parse(text, again) || !(again == list[i])))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzutil::ScratchDir() + "/config.ini";
    fuzzutil::WriteFile(path, data, size);
    cx::Config config;
    config.load(path);

    for (const auto &[key, value] : config.entries) {
        (void)key;
        cx::Binding binding;
        if (cx::Binding::parse(value, binding)) {
            cx::Binding again;
            const std::string text = binding.serialize();
            if (!text.empty() && (!cx::Binding::parse(text, again) || !(again == binding)))
                abort();
        }
    }

    cx::BindingStore store;
    store.config = &config;
    const std::vector<std::string> games = namesAfter(config, "input.game.");
    const std::vector<std::string> pads = namesAfter(config, ".padguid.");
    for (const std::string &game : games) {
        for (const std::string &pad : pads) {
            for (const cx::DeviceClass deviceClass : {cx::DeviceClass::Keyboard, cx::DeviceClass::Pad}) {
                const cx::LayerId layer{game, deviceClass, pad};
                for (int c = 0; c < cx::kCtlCount; ++c) {
                    const std::vector<cx::Binding> list = store.get(layer, (cx::Ctl)c);
                    checkList(list);
                    if (!list.empty() && !store.defined(layer, (cx::Ctl)c))
                        abort();
                }
                for (const bool pro : {false, true}) {
                    cx::PadCaps caps;
                    caps.hasShare = pro;
                    const cx::Profile profile = store.resolve(deviceClass, pad, game, caps, pro);
                    for (const std::vector<cx::Binding> &list : profile.bindings)
                        checkList(list);
                }
            }
        }
    }
    const int port = store.keyboardPort();
    if (port != 0 && port != 1)
        abort();

    std::vector<std::string> connected;
    for (const std::string &pad : pads)
        if (!pad.empty())
            connected.push_back(pad);
    for (const std::string &game : games) {
        std::array<cx::SlotSource, cx::kPlayerSlotCount> sources;
        for (unsigned slot = 0; slot <= cx::kPlayerSlotCount; ++slot) {
            const cx::SlotSource source = cx::resolveSlot(config, slot, game);
            if (source.kind == cx::SlotSource::Pad && (source.guid.empty() || source.index < 0 || source.index > 7))
                abort();
            cx::SlotSource again;
            if (!cx::parseSlot(cx::serializeSlot(source), again) || !(again == source))
                abort();
            if (slot < cx::kPlayerSlotCount)
                sources[slot] = source;
        }
        const cx::SlotAssignment assigned =
            cx::assignSlots(sources, cx::activeSlots(true, true), connected, (unsigned)port);
        std::set<int32_t> handed;
        for (const int32_t pad : assigned.pad)
            if (pad < -1 || pad >= (int32_t)connected.size() || (pad >= 0 && !handed.insert(pad).second))
                abort();
        for (unsigned p = 0; p < 3; ++p) {
            const int device = cx::resolvePortDevice(config, p, game);
            if (p > 1 && device != -1)
                abort();
        }
    }
    return 0;
}
