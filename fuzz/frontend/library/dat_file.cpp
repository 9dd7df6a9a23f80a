// A clrmamepro DAT over arbitrary bytes, then the library's lookups by every
// checksum and name it kept: each must find a game of the DAT.
#include "library/dat.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cx::lib::Dat dat;
    const bool any = dat.parse(std::string_view(reinterpret_cast<const char *>(data), size));
    if (any != !dat.games.empty())
        abort();
    const auto inDat = [&dat](const cx::lib::DatGame *game) {
        return !game || (game >= dat.games.data() && game < dat.games.data() + dat.games.size());
    };
    for (const cx::lib::DatGame &game : dat.games) {
        for (const cx::lib::DatRom &rom : game.roms)
            if (rom.crc && !dat.byCrc(rom.crc))
                abort();
        int level = 0;
        if (!inDat(dat.byName(game.name)) || !inDat(dat.byLooseName(game.name, game.serial, &level)))
            abort();
        (void)cx::lib::urlEncode(game.name);
    }
    (void)dat.header("name");
    return 0;
}
