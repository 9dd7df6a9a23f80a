// The C library's allocator is wrapped: the replacements count and forward
// to glibc's own entry points.
#include "tests/support/alloc_counter.h"

#include <stdlib.h>

#include <atomic>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<size_t> g_count{0};
thread_local int t_suspended = 0;

inline void Note()
{
    if (g_counting.load(std::memory_order_relaxed) && t_suspended == 0)
        g_count.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_ASAN 1
#endif

#if defined(CORVANE_ASAN)
// AddressSanitizer owns malloc and friends; replacing them breaks it. Its
// allocator reports every allocation (new included) to these hooks instead.
// (Declared here: GCC ships the runtime but not its header.)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));

namespace {
void MallocHook(const volatile void *, size_t) { Note(); }
void FreeHook(const volatile void *) {}
const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
}  // namespace
#elif defined(__GLIBC__)
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t n, size_t size);
void *__libc_realloc(void *p, size_t size);
void __libc_free(void *p);

void *malloc(size_t size) __THROW
{
    Note();
    return __libc_malloc(size);
}

void *calloc(size_t n, size_t size) __THROW
{
    Note();
    return __libc_calloc(n, size);
}

void *realloc(void *p, size_t size) __THROW
{
    Note();
    return __libc_realloc(p, size);
}

void free(void *p) __THROW { __libc_free(p); }
}
#endif

namespace alloccount {

bool Available()
{
#if defined(CORVANE_ASAN)
    return g_hooksInstalled != 0;
#elif defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

void Start()
{
    g_count.store(0);
    g_counting.store(true);
}

size_t Stop()
{
    g_counting.store(false);
    return g_count.load();
}

void Suspend() { t_suspended++; }
void Resume() { t_suspended--; }

}  // namespace alloccount
