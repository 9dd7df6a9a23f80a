// Cheat codes over arbitrary text: one code alone, then the text as a whole
// cheat (codes split by '+', blanks and new lines) put into the list and
// applied to a recording writer.
#include "machine/cheat.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

static void Check(uint32_t address, uint32_t value, uint32_t size, void *user)
{
    (void)value;
    if ((size != 1 && size != 2 && size != 4) || address > 0xFFFFFF)
        abort();
    ++*(uint32_t *)user;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const std::string text((const char *)data, size);  // stops at an inner NUL as the C API does
    uint32_t address = 0, value = 0, width = 0;
    if (cheat_parse_one(text.c_str(), &address, &value, &width) && width != 1 && width != 2 && width != 4)
        abort();

    static CheatList list;
    const int32_t index = size ? data[0] % 8 : 0;
    cheat_list_set(&list, index, 1, text.c_str());
    cheat_list_set(&list, index + 1, size & 1, text.c_str());
    if (list.count > CHEAT_LIST_MAX)
        abort();
    uint32_t writes = 0;
    cheat_list_apply(&list, Check, &writes);
    if (writes > list.count)
        abort();
    cheat_list_remove_index(&list, index);
    if (size % 16 == 0)
        cheat_list_reset(&list);
    return 0;
}
