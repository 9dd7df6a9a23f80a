// Option explanations: notices and help-text sentences for per-title presets.
#include "libretro_options.h"

ExplainEntry explain_cur[EXPLAIN_MAX];
uint32_t explain_cur_n = 0;
uint32_t explain_pushed = 0;

void explain_unload(void) {}
void explain_update(void) { explainUpdateCalls++; }
