// The core's option table as the host keeps it: plain copies of what the
// core registered through its version-2 option structures, so the host never
// depends on the core's storage after the registration call returns. Also the
// rules that decide whether a text is a value an option accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cx {

// One allowed value of an option.
struct OptionValue {
    std::string value; // as stored and as handed to the core
    std::string label; // as shown; empty when the core gave none
};

// One option as captured. A text the core left absent is stored empty.
struct OptionDef {
    std::string key;
    std::string desc;
    std::string descCategorized;
    std::string info;
    std::string infoCategorized;
    std::string category; // key of its OptionCategory; empty for none
    std::string defaultValue;
    std::vector<OptionValue> values; // the core's order, at most 128
};

struct OptionCategory {
    std::string key;
    std::string desc;
    std::string info;
};

// The option state the owner thread publishes for the UI thread. Never
// changed once published: readers share it by reference counting.
struct OptionTable {
    std::vector<OptionCategory> categories;
    std::vector<OptionDef> defs;
    std::map<std::string, bool> visible; // the core's show/hide flags
    std::map<std::string, std::string> locks;
};

// A free-text option the core also accepts outside its listed presets.
struct TypedOption {
    const char *key;
    int32_t kind; // 0 whole number, 1 host name or IPv4 address, 2 percentage
    int32_t min;  // inclusive range, not used for kind 1
    int32_t max;
    const char *unit;  // shown beside the value; may be empty
    const char *range; // as shown to the user and in messages
};

namespace typed_detail {
// The fixed table of typed options and its row count.
const TypedOption *table(size_t &count);
}  // namespace typed_detail

// The typed row of key, or null.
const TypedOption *typedOption(const std::string &key);

// True when text passes the row's check; otherwise false and, when reason is
// given, the message for the user.
bool validTypedValue(const TypedOption &row, const std::string &text, std::string *reason = nullptr);

// True when text is a value the option accepts: one of its listed values
// (exact, case-sensitive) or, for a typed option, a text its check passes.
bool validFor(const OptionDef &def, const std::string &text);

}  // namespace cx
