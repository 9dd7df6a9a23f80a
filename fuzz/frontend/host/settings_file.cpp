// The settings file over arbitrary bytes, then what the input layers read
// from it: every value as a binding list, and the per-device and per-game
// settings. What loads must save to a text that loads the same settings, and
// a binding list must write back to a text that reads the same list.
#include "host/config.h"
#include "input/devices.h"
#include "input/remap.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzutil::ScratchDir() + "/config.ini";
    fuzzutil::WriteFile(path, data, size);
    cx::Config config;
    if (!config.load(path))
        abort();
    const auto entries = config.withPrefix("");
    for (const auto &[key, value] : entries) {
        bool ok = false;
        const std::vector<cx::Binding> list = cx::parseBindings(value, &ok);
        if (cx::parseBindings(cx::serializeBindings(list), nullptr) != list)
            abort();
    }
    (void)cx::DeviceSettings::load(config, "");
    (void)cx::DeviceSettings::load(config, "game");

    const std::string saved = config.serialize();
    fuzzutil::WriteFile(path, reinterpret_cast<const uint8_t *>(saved.data()), saved.size());
    cx::Config again;
    if (!again.load(path) || again.withPrefix("") != entries)
        abort();
    return 0;
}
