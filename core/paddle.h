// The motherboard's paddle ADC behind $F17C00.
#pragma once

void PaddleShutdown(void);
