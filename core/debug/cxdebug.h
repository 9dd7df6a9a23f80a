// Records of the debugger table that the core hands to the front-end. Their
// layout is binding: the front-end may be built apart from the core.
#pragma once

#include <stdint.h>

// A front-end host attached to the debugger: while a processor is halted the
// halt loop calls pump(user, target, pc) about every 2 ms. The pump answers
// 0 to stay halted, 1 to resume, 2 to step, 3 to detach and resume.
struct cx_debug_host
{
    uint32_t size;      // at least 24
    uint32_t reserved;  // 0
    void *user;
    int (*pump)(void *user, int target, uint32_t pc);
};
