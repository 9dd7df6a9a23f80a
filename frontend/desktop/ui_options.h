// Core option rows of the Settings window and the two controls of options
// that take free values beside their listed ones (ports, a host name, clock
// scales, sensitivities...): a combo with "Custom..." and the free-text field
// under it. The Netplay window uses the same two controls. UI thread only.
#pragma once

#include <string>
#include <vector>

namespace cx {

class App;
class CoreHost;
struct OptionDef;
struct OptionValue;
struct TypedOption;

namespace ui {

// The edit state of one typed option's row.
struct TypedState {
    bool custom = false;     // "Custom..." or "Custom: <value>" shown, the field open
    bool focus = false;      // the field takes keyboard focus on its next draw
    bool autoCustom = false; // custom mode came on because the value is not listed
    char buffer[160] = {};   // the text being edited
};

// The row state of an option key, made on first use.
TypedState &typedState(const std::string &key);

// The combo's preview text for current, switching custom mode on when the
// value is not a listed one and off again when a value that was typed turns
// out to be listed.
std::string typedPreview(const std::vector<OptionValue> &values, const std::string &current, TypedState &state);

// The listed values plus "Custom...": true when the user picked a listed
// value other than current (then in out).
bool typedCombo(const char *id, float width, const TypedOption &option, const std::vector<OptionValue> &values,
                const std::string &current, TypedState &state, std::string &out);
// The free-text field of custom mode: true when the user committed (Enter,
// or leaving the field after an edit) a valid value other than current
// (then in out). Percentages get their "%" appended.
bool typedInput(const TypedOption &option, const std::string &current, TypedState &state, std::string &out);

}  // namespace ui

// Forgets the typed row state of a key, or of every key for null.
void forgetTypedOptionState(const std::string *key);

// The Settings window's filter: an empty needle matches; the text is
// lower-cased byte by byte (ASCII) and the needle is expected lower-case.
bool contains(const std::string &text, const std::string &needle);

// Whether the core host holds a run-time override (overrideMap) or a user
// value for the key, read from the maps the calling thread may read. An
// overridden option is locked for the session.
bool optionRowHas(const CoreHost &host, const std::string &key, bool overrideMap);

// One core option row: chooser, "reset" and the label with its information
// text as a tooltip. categorised: drawn inside a category group.
void drawOption(App &app, const OptionDef &def, bool categorised);

}  // namespace cx
