// Headless checks of disc handling in a running session. Not in this build
// yet: a run that asks for one fails rather than passing unchecked.
#include "shell/app.h"

#include <stdio.h>

namespace cx {

bool App::discSwapHeadlessCheck(const std::string &)
{
    fputs("headless: FAIL --disc-swap: not available in this build\n", stderr);
    return false;
}

bool App::discInsertHeadlessCheck(const std::string &)
{
    fputs("headless: FAIL --disc-insert: not available in this build\n", stderr);
    return false;
}

bool App::discListHeadlessCheck(uint32_t)
{
    fputs("headless: FAIL --expect-discs: not available in this build\n", stderr);
    return false;
}

}  // namespace cx
