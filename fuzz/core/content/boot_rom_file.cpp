// The cartridge boot ROM file check over an arbitrary file.
#include "content/boot_config.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzutil::ScratchDir() + "/jagboot.rom";
    fuzzutil::WriteFile(path, data, size);
    (void)try_load_cart_boot_rom_file(path.c_str());
    return 0;
}
