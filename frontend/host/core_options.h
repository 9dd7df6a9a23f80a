// The core's option table as the host keeps it: plain copies of what the
// core registered through its version-2 option structures, so the host never
// depends on the core's storage after the registration call returns.
#pragma once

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

}  // namespace cx
