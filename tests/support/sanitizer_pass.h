// Whether this process runs in the sanitizer pass of make test, and what a
// test leaves out there.
//
// That pass exists to find memory errors, leaks and undefined behaviour in
// every program path; a second run of a path it already runs finds nothing
// the first did not, and under AddressSanitizer each run costs many times
// what it costs in the normal pass. So there a test leaves out the runs that
// only repeat paths the pass takes anyway: a second identical run whose
// result must repeat, a plain picture or the core's own frame that its own
// run's result is held against, a row of a table that takes another row's
// paths with other data (another size, theme or font). Comparisons that need
// such a run go with it; the test's own run and the checks that need nothing
// else stay. The normal pass makes every run and every comparison.
#pragma once

#include <dlfcn.h>

namespace sanpass {

// True when AddressSanitizer's runtime is in this process. The test sources
// are compiled without the sanitizer even in the sanitizer build (the code
// under test is instrumented, the tests are not), so they cannot tell at
// compile time: they ask whether the runtime's entry point is loaded.
inline bool Active()
{
    static const bool active = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
    return active;
}

// Whether to make the runs that only repeat paths (see above): false in the
// sanitizer pass.
inline bool RunsRepeats()
{
    return !Active();
}

} // namespace sanpass
