// The JSON parser over arbitrary bytes; whatever it accepts must write back
// to a text that parses to the same value.
#include "host/neuro_json.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    cx::neuro::Json value;
    std::string error;
    if (!cx::neuro::Json::parse(text, value, error)) {
        if (error.empty() || value.type != cx::neuro::Json::kNullType)
            abort();
        return 0;
    }
    const std::string dumped = value.dump();
    cx::neuro::Json again;
    if (!cx::neuro::Json::parse(dumped, again, error) || again.dump() != dumped)
        abort();
    return 0;
}
