// The user's binding layers in the settings store, and their resolution with
// the built-in profiles into the effective profile of one device.
//
// A layer is one level of rebinding: for every game or for one game, and for
// the keyboard, all pads or one pad named by its SDL joystick GUID. Each layer
// holds one settings key per control, the layer's prefix followed by the
// control's id, whose value is a binding list text ("k27,k29", "ba") or
// "none" for a control the layer leaves unbound:
//
//   keyboard, all games     input.kb.
//   all pads, all games     input.pad.
//   one pad, all games      input.padguid.<GUID>.
//   keyboard, one game      input.game.<content id>.kb.
//   all pads, one game      input.game.<content id>.pad.
//   one pad, one game       input.game.<content id>.padguid.<GUID>.
//
// kKeyboardPortKey holds the console port (0 or 1) the keyboard plays.
#pragma once

#include "input/profile.h"
#include "input/remap.h"

#include <string>
#include <vector>

namespace cx {

// The key of the console port the keyboard plays.
extern const char kKeyboardPortKey[];

class Config;

struct LayerId {
    std::string contentId;                        // empty: every game
    DeviceClass deviceClass = DeviceClass::Keyboard;
    std::string padGuid;                          // empty: the whole class; ignored for the keyboard
};

// Reads and writes the layers straight in the settings store; it caches
// nothing, so every write shows in the next read. Writes mark the store
// changed but never save the file: the caller that edits saves. A key the
// settings store refuses (a content id or GUID holding "=", a line break or
// NUL) is simply not stored. With no settings store every read is empty and
// every write does nothing.
class BindingStore
{
public:
    Config *config = nullptr; // not owned

    static std::string prefix(const LayerId &layer);

    // Writes the list; an empty one writes "none", which unbinds the control
    // in this layer (it does not make the layer transparent: clear does).
    void set(const LayerId &layer, Ctl ctl, const std::vector<Binding> &bindings);
    // Erases the control's key so lower layers show through.
    void clear(const LayerId &layer, Ctl ctl);
    // Erases the 51 control keys of the layer and nothing else.
    void clearLayer(const LayerId &layer);
    // True when the key is stored and holds "none" or at least one valid
    // binding; an empty or wholly damaged value does not count.
    bool defined(const LayerId &layer, Ctl ctl) const;
    // The valid bindings of the key; empty for an absent key, "none" or a
    // damaged value.
    std::vector<Binding> get(const LayerId &layer, Ctl ctl) const;

    // 1 when kKeyboardPortKey holds 1, else 0.
    int keyboardPort() const;
    // Stores 1 for 1, 0 for anything else.
    void setKeyboardPort(int port);

    // The effective profile of one device: the built-in profile, overridden
    // control by control by the highest layer that defines the control, in
    // the order this game and this pad, this game and the device class, all
    // games and this pad, all games and the device class. A winning list
    // replaces the lower ones whole. On a pad without a Share button a held
    // Share for the TV menu becomes a held Guide.
    Profile resolve(DeviceClass deviceClass, const std::string &padGuid, const std::string &contentId,
                    PadCaps caps, bool pro) const;

private:
    // Looks the key up once: true when it defines the control, with its
    // bindings in `out`.
    bool read(const std::string &key, std::vector<Binding> &out) const;
};

}  // namespace cx
