/*
 * Default pad mappings: buttons take intentForButton's defaults, and trigger axes 4 and 5 page
 * back and forward.
 */
#include "tv/host.h"

namespace cx {
namespace tv {

Intent Host::padIntent(unsigned, int button) const
{
    return intentForButton(button);
}

Intent Host::padTriggerIntent(unsigned, int axis) const
{
    if (axis == 4)
        return Intent::PagePrev;
    if (axis == 5)
        return Intent::PageNext;
    return Intent::None;
}

}  // namespace tv
}  // namespace cx
