// The content-server client's address and path rules over arbitrary bytes:
// an origin that is accepted must come out unchanged when normalised again
// and hold no path, credentials or blank; an accepted relative path must hold
// no component that could leave the download folder.
#include "content_server/content_server.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    try {
        const std::string origin = cx::tks::normalizeOrigin(text);
        const size_t rest = origin.find("://") + 3;
        if (cx::tks::normalizeOrigin(origin) != origin || origin.find_first_of("/@?#% ", rest) != std::string::npos)
            abort();
        (void)cx::tks::tokenOverPlainHttp(origin, "token");
    } catch (const std::runtime_error &) {
    }
    if (cx::tks::safeRelativePath(text)) {
        const std::string wrapped = "/" + text + "/";
        if (text[0] == '/' || wrapped.find("/../") != std::string::npos || wrapped.find("/./") != std::string::npos ||
            wrapped.find("//") != std::string::npos || text.find('\\') != std::string::npos ||
            text.find('\0') != std::string::npos)
            abort();
    }
    return 0;
}
