#include "library/library_tabs.h"

namespace cx {
namespace lib {

int effectiveTab(int tab, int, int)
{
    return tab;
}

}  // namespace lib
}  // namespace cx
