// The decisions of the Settings window that need no drawing: which tab a
// request brings to the front, and how the core's options fall into the
// groups of the "Core options" tab under a filter.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cx {

struct OptionDef;
struct OptionCategory;

namespace ui {

// True when the requested page names this tab; the request is then used up
// (emptied). "Core options" never asks.
bool takeRequestedPage(std::string &requested, const char *tabLabel);

// The filter as used: the typed text in lower case (ASCII).
std::string optionFilterText(const char *typed);

// The option is shown under the filter (lower case; empty matches all):
// its key, label, categorised label or information text holds it.
bool optionMatchesFilter(const OptionDef &def, const std::string &filter);

// One group of the "Core options" tab: a title (empty: no header), the
// category key (empty for "General" and for the leftovers) and the options
// shown, as indexes into the option table, in table order.
struct CoreOptionGroup {
    std::string title;
    std::string key;
    std::vector<size_t> rows;
};

// The groups with at least one option shown: "General" (no category), each
// category in the core's order, then the options whose category is unknown,
// without a title. visible says whether the core shows an option at all.
std::vector<CoreOptionGroup> groupCoreOptions(const std::vector<OptionDef> &defs,
                                              const std::vector<OptionCategory> &categories,
                                              const std::string &filter,
                                              const std::function<bool(const std::string &)> &visible);

}  // namespace ui
}  // namespace cx
