// Object Processor: walks TOM's object list once per half-line.
#pragma once

void OPInit(void);
void OPReset(void);
void OPDone(void);
