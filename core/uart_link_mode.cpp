// The link switch of the serial port. The UART's own definition takes
// precedence over this default.
#include "jlink.h"

__attribute__((weak)) void UARTSetLinkMode(int mode)
{
    if (mode == JLinkMode())
        return;
    JLinkClose();
    if (mode != JLINK_MODE_OFF)
        JLinkOpen(mode);
}
