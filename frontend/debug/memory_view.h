// The window-free logic of the memory, palette and bitmap tools, in
// cx::memview: typed text and dump lines, regions and go-to, the write
// policy and writes, change highlighting, search and colour words.
#pragma once

#include "debug/memory_view_changes.h"
#include "debug/memory_view_colors.h"
#include "debug/memory_view_policy.h"
#include "debug/memory_view_regions.h"
#include "debug/memory_view_search.h"
#include "debug/memory_view_text.h"
#include "debug/memory_view_write.h"
