/*
 * Keeps each control's binding list under a settings key made of a layer prefix and the control's
 * id. It resolves a device's effective profile by starting from the built-in profile and, for each
 * control, taking the first layer in precedence order whose key defines it. Every method goes
 * through the Config pointer, so with none it does nothing or returns an empty result.
 */
#include "input/binding_store.h"

#include "host/config.h"

#include <algorithm>

namespace cx {

const char kKeyboardPortKey[] = "input.kb.port";

namespace {

std::string ctlKey(const LayerId &layer, Ctl ctl)
{
    return BindingStore::prefix(layer) + ctlId(ctl);
}

// A binding made for the held Share button, on a pad that has none, falls to
// the held Guide button; duplicates that makes are dropped.
void shareHoldToGuide(std::vector<Binding> &list)
{
    // Order is kept and the first copy of each binding wins, so a list holding a held Share and
    // then a held Guide comes out as the single held Guide.
    const Binding share{Binding::Button, 15, 0, true};
    const Binding guide{Binding::Button, 5, 0, true};
    std::vector<Binding> kept;
    kept.reserve(list.size());
    for (Binding b : list) {
        if (b == share)
            b = guide;
        if (std::find(kept.begin(), kept.end(), b) == kept.end())
            kept.push_back(b);
    }
    list = std::move(kept);
}

}  // namespace

// The game part comes first, then the device part, and a keyboard layer ignores padGuid. For
// content id "x" and pad GUID "g" this gives "input.game.x.padguid.g.", and with neither it gives
// "input.pad.".
std::string BindingStore::prefix(const LayerId &layer)
{
    std::string p = "input.";
    if (!layer.contentId.empty())
        p += "game." + layer.contentId + ".";
    if (layer.deviceClass == DeviceClass::Keyboard)
        p += "kb.";
    else if (!layer.padGuid.empty())
        p += "padguid." + layer.padGuid + ".";
    else
        p += "pad.";
    return p;
}

void BindingStore::set(const LayerId &layer, Ctl ctl, const std::vector<Binding> &bindings)
{
    // The unsigned cast makes a negative control value fail the range test as well.
    if (config && (unsigned)ctl < (unsigned)kCtlCount)
        config->set(ctlKey(layer, ctl), serializeBindings(bindings));
}

void BindingStore::clear(const LayerId &layer, Ctl ctl)
{
    if (config && (unsigned)ctl < (unsigned)kCtlCount)
        config->erase(ctlKey(layer, ctl));
}

void BindingStore::clearLayer(const LayerId &layer)
{
    if (!config)
        return;
    const std::string p = prefix(layer);
    for (int c = 0; c < kCtlCount; c++)
        config->erase(p + ctlId((Ctl)c));
}

bool BindingStore::read(const std::string &key, std::vector<Binding> &out) const
{
    // Cleared first, so a false return always leaves the list empty.
    out.clear();
    if (!config)
        return false;
    if (!config->has(key))
        return false;
    const std::string value = config->get(key);
    // The unbinding marker defines the control with an empty list, so in resolve it still ends the
    // search before lower layers.
    if (value == "none")
        return true;
    out = parseBindings(value);
    // A value that parses to nothing counts as undefined, which lets lower layers show through.
    return !out.empty();
}

bool BindingStore::defined(const LayerId &layer, Ctl ctl) const
{
    if ((unsigned)ctl >= (unsigned)kCtlCount)
        return false;
    std::vector<Binding> unused;
    return read(ctlKey(layer, ctl), unused);
}

std::vector<Binding> BindingStore::get(const LayerId &layer, Ctl ctl) const
{
    if (!config || (unsigned)ctl >= (unsigned)kCtlCount)
        return {};
    return parseBindings(config->get(ctlKey(layer, ctl), ""));
}

int BindingStore::keyboardPort() const
{
    return config && config->getInt(kKeyboardPortKey, 0) == 1 ? 1 : 0;
}

void BindingStore::setKeyboardPort(int port)
{
    if (config)
        config->setInt(kKeyboardPortKey, port == 1 ? 1 : 0);
}

Profile BindingStore::resolve(DeviceClass deviceClass, const std::string &padGuid, const std::string &contentId,
                              PadCaps caps, bool pro) const
{
    Profile profile = Profile::builtin(deviceClass, caps, pro);

    struct Cand {
        LayerId layer;
        Source source;
    };
    // Highest precedence first: the game level always outranks the
    // pad-specific level.
    std::vector<Cand> cands;
    // Pad-specific layers exist only for a pad with a GUID. A keyboard with content id "x" gets
    // just two candidates: game, then global.
    const bool onePad = deviceClass == DeviceClass::Pad && !padGuid.empty();
    if (!contentId.empty() && onePad)
        cands.push_back({{contentId, DeviceClass::Pad, padGuid}, Source::GamePad});
    if (!contentId.empty())
        cands.push_back({{contentId, deviceClass, ""}, Source::Game});
    if (onePad)
        cands.push_back({{"", DeviceClass::Pad, padGuid}, Source::GlobalPad});
    cands.push_back({{"", deviceClass, ""}, Source::Global});

    // Built once here instead of once per control.
    std::vector<std::string> prefixes;
    prefixes.reserve(cands.size());
    for (const Cand &cand : cands)
        prefixes.push_back(prefix(cand.layer));

    // Per control, never per layer: a layer that defines one control
    // overrides only that one.
    std::vector<Binding> list;
    for (int c = 0; c < kCtlCount; c++) {
        const char *id = ctlId((Ctl)c);
        for (size_t i = 0; i < cands.size(); i++) {
            // The first layer whose read succeeds wins. Because read clears the list on failure,
            // reusing it across controls carries nothing over. A control that no layer defines
            // keeps its built-in list and source.
            if (read(prefixes[i] + id, list)) {
                profile.bindings[c] = list;
                profile.source[c] = cands[i].source;
                break;
            }
        }
    }

    // This runs after layering, so it also rewrites a held Share that came from a user layer.
    if (deviceClass == DeviceClass::Pad && !caps.hasShare)
        shareHoldToGuide(profile.bindings[(int)Ctl::TvMenu]);
    return profile;
}

}  // namespace cx
