// The core's option table: copied when the core registers it, published to
// the UI thread as a snapshot.
#include "host/core_host.h"

namespace cx {

namespace {

std::string text(const char *s)
{
    return s ? s : "";
}

}  // namespace

void CoreHost::captureOptions(const retro_core_options_v2 *table)
{
    if (!table)
        return;
    categories.clear();
    defs.clear();
    visibility.clear();
    if (table->categories)
        for (const retro_core_option_v2_category *c = table->categories; c->key; c++)
            categories.push_back({c->key, text(c->desc), text(c->info)});
    if (table->definitions) {
        for (const retro_core_option_v2_definition *d = table->definitions; d->key; d++) {
            OptionDef def;
            def.key = d->key;
            def.desc = text(d->desc);
            def.descCategorized = text(d->desc_categorized);
            def.info = text(d->info);
            def.infoCategorized = text(d->info_categorized);
            def.category = text(d->category_key);
            def.defaultValue = text(d->default_value);
            for (const retro_core_option_value &v : d->values) {
                if (!v.value)
                    break;
                def.values.push_back({v.value, text(v.label)});
            }
            if (def.defaultValue.empty() && !def.values.empty())
                def.defaultValue = def.values.front().value;
            defs.push_back(std::move(def));
        }
    }
    captureCount++;
    tableVersion++;
}

std::string CoreHost::optionValue(const OptionDef &def) const
{
    // Locks, overrides and the user's values come with the option layer;
    // until then every option has its default.
    return def.defaultValue;
}

bool validFor(const OptionDef &def, const std::string &text)
{
    for (const OptionValue &v : def.values)
        if (v.value == text)
            return true;
    return false;
}

void CoreHost::publishSnapshot()
{
}

}  // namespace cx
