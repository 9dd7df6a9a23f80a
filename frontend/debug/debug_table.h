// Reading a slot of the core's debugger table. The table may come from a
// core built apart from this program: a slot counts only when it lies
// within the size the table states and is filled in.
#pragma once

#include "debug/cxdebug.h"

#include <cstddef>

namespace cx {

// Object records and disassembly text as the table passes them.
constexpr int kDebugOpRecords = 1024;
constexpr int kDebugDisasmText = 128;

template <typename Fn> Fn debugTableSlot(const cx_debug_iface *table, Fn cx_debug_iface::*member)
{
    if (!table)
        return nullptr;
    const size_t offset = (size_t)((const char *)&(table->*member) - (const char *)table);
    if ((size_t)table->size < offset + sizeof(Fn))
        return nullptr;
    return table->*member;
}

}  // namespace cx
