// Stand-in: no paddle is read until the ADC is emulated.
#include "paddle.h"

void PaddleShutdown(void) {}
