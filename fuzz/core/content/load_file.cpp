// JaguarLoadFile over arbitrary bytes. Built once per format: FUZZ_MAGIC
// (when defined) overwrites the first bytes so that the bytes reach that
// format's loader (ABS, COFF, JAG, PRG); without it the bytes are taken as
// they come (cartridges, headerless and raw programs).
#include "content/file.h"
#include "machine/jaguar.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8u * 1024 * 1024)
        return 0;
    std::vector<uint8_t> buf(data, data + size);
#ifdef FUZZ_MAGIC
    static const uint8_t magic[] = {FUZZ_MAGIC};
    if (buf.size() < sizeof magic)
        buf.resize(sizeof magic);
    memcpy(buf.data(), magic, sizeof magic);
#endif
#ifdef FUZZ_JAG_TAG
    if (buf.size() < 0x1F)
        buf.resize(0x1F);
    memcpy(buf.data() + 0x1C, "JAG", 3);
#endif
    (void)JaguarLoadFile(buf.data(), (uint32_t)buf.size());
    return 0;
}
