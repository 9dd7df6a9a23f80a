#include "debug/bitmap_ui.h"

#include "debug/tool_placeholders.h"

namespace cx {

void releaseBitmap() { debug_tools_test::note("releaseBitmap"); }

}  // namespace cx
