// Stand-in: the Object Processor draws nothing until it is emulated.
#include "chips/op.h"

void OPInit(void) {}
void OPReset(void) {}
void OPDone(void) {}
