/*
 * Makes the Settings window's decisions that need no drawing: using up a tab request, turning the
 * typed filter into lower case, and sorting the core's options into titled groups.
 * optionFilterText prepares the filter once, and groupCoreOptions checks each option against it
 * with optionMatchesFilter. It returns only groups that hold rows, in the order General, the
 * core's categories, then the untitled leftovers.
 */
#include "desktop/ui_settings_model.h"

#include "desktop/ui_options.h"
#include "host/core_options.h"

#include <cctype>

namespace cx {
namespace ui {

bool takeRequestedPage(std::string &requested, const char *tabLabel)
{
    // A null label never matches; a match empties the request, so the tab is brought forward only
    // on the frame that asked for it.
    if (!tabLabel || requested != tabLabel)
        return false;
    requested.clear();
    return true;
}

std::string optionFilterText(const char *typed)
{
    std::string text = typed ? typed : "";
    // Each char is cast through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    for (char &c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

bool optionMatchesFilter(const OptionDef &def, const std::string &filter)
{
    // An option shows when any one of the four fields holds the filter.
    return contains(def.key, filter) || contains(def.desc, filter) || contains(def.descCategorized, filter) ||
           contains(def.info, filter);
}

std::vector<CoreOptionGroup> groupCoreOptions(const std::vector<OptionDef> &defs,
                                              const std::vector<OptionCategory> &categories,
                                              const std::string &filter,
                                              const std::function<bool(const std::string &)> &visible)
{
    // Slot 0 is "General", then one per category, last the leftovers.
    std::vector<CoreOptionGroup> slots(categories.size() + 2);
    slots[0].title = "General";
    for (size_t c = 0; c < categories.size(); ++c) {
        // A category with no description is titled by its key.
        slots[c + 1].title = categories[c].desc.empty() ? categories[c].key : categories[c].desc;
        slots[c + 1].key = categories[c].key;
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        const OptionDef &def = defs[i];
        // A null visible function lets every option through; the filter is checked only for
        // options the core shows.
        if ((visible && !visible(def.key)) || !optionMatchesFilter(def, filter))
            continue;
        // The last slot, the untitled leftovers, is the default, kept when the option's category
        // matches none of the listed categories.
        size_t slot = slots.size() - 1;
        if (def.category.empty()) {
            slot = 0;
        } else {
            for (size_t c = 0; c < categories.size(); ++c)
                if (categories[c].key == def.category) {
                    slot = c + 1;
                    break;
                }
        }
        slots[slot].rows.push_back(i);
    }
    std::vector<CoreOptionGroup> groups;
    // Empty slots are dropped, so a category with no option shown gets no header; the slots are
    // moved from and not used afterwards.
    for (CoreOptionGroup &group : slots)
        if (!group.rows.empty())
            groups.push_back(std::move(group));
    return groups;
}

}  // namespace ui
}  // namespace cx
