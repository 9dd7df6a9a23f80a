// Symbol files as the debugger reads them: any bytes, read as a COFF or DRI
// executable. Whatever the bytes, every kept name is printable ASCII and not
// empty, no more symbols are kept than the file has entries, and the status
// is never empty.
#include "debug/symbol_file.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const cx::SymbolFileResult r = cx::readSymbolFile(data, size, "fuzz/prog.cof");
    if (r.status.empty() || r.status.find('/') != std::string::npos)
        abort();
    if (r.symbols.size() > size / 14 || r.entriesRead > r.entriesNamed || (!r.ok && !r.symbols.empty()))
        abort();
    for (const cx::Symbol &symbol : r.symbols) {
        if (symbol.name.empty())
            abort();
        for (char c : symbol.name)
            if ((unsigned char)c < 0x20 || (unsigned char)c > 0x7E)
                abort();
    }
    return 0;
}
