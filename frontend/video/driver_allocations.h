// Marks the OpenGL driver's own allocations made in a scope as none of the
// leak checker's business. Mesa keeps state past the unloading of its
// libraries when the last window closes, and LeakSanitizer then reports
// those blocks (from code it can no longer name) as leaks of the program.
// Outside the sanitizer builds this is nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CX_LSAN_SCOPE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CX_LSAN_SCOPE 1
#endif
#endif

#if defined(CX_LSAN_SCOPE)
#include <sanitizer/lsan_interface.h>
#endif

namespace cx {

class DriverAllocations
{
public:
#if defined(CX_LSAN_SCOPE)
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#else
    // User-provided, so a scope object is not an unused variable.
    DriverAllocations() {}
    ~DriverAllocations() {}
#endif
    DriverAllocations(const DriverAllocations &) = delete;
    DriverAllocations &operator=(const DriverAllocations &) = delete;
};

}  // namespace cx
