// Interim table build: tests fill cpuFunctionTable themselves. Replaced by the
// decoding tables and the generated handler table.
void read_table68k(void) {}
void do_merges(void) {}
void BuildCPUFunctionTable(void) {}
void free_table68k(void) {}
