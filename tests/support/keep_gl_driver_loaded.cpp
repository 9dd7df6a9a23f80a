// Linked into every executable of the sanitizer and thread builds
// (CMakeLists.txt).
//
// Mesa's GL driver (swrast_dri.so under the tests' virtual display) keeps
// blocks for the life of the process that only its own data points to, and
// it is unloaded when the X display closes. The leak checker runs after that:
// it then finds those blocks referenced by nothing and cannot even name the
// unloaded code that made them ("<unknown module>"), so no suppression can
// match. Keeping the driver loaded until exit lets the checker see them as
// the reachable blocks they are; every other library unloads as before.
// ThreadSanitizer ignores the driver's calls (tests/tsan.supp) and ends the
// process when a library it ignores is unloaded ("... is unloaded"): a
// windowed run of the program died so at exit whenever no other display
// connection (GTK's) still held the driver, as with two runs on one display.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int dlclose(void* handle) {
    using Dlclose = int (*)(void*);
    static const Dlclose next = reinterpret_cast<Dlclose>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        static const char kDriverSuffix[] = "_dri.so";
        const size_t length = std::strlen(map->l_name);
        const size_t suffix = sizeof kDriverSuffix - 1;
        if (length >= suffix && std::strcmp(map->l_name + length - suffix, kDriverSuffix) == 0) return 0;
    }
    return next(handle);
}
