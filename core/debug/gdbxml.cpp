// The target descriptions a GDB client reads with qXfer:features:read, in
// the register order of the g and G packets. Built once and kept.
#include "debug/gdbstub.h"

#include "debug/gdbtext.h"

namespace {

// Size of each document's static buffer. GDBTextOut cuts whatever does not fit, so a returned
// length is at most 2047.
const int kDocCapacity = 2048;

const char kXmlHeader[] = "<?xml version=\"1.0\"?>\n<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n";

// Each document into a buffer of kDocCapacity bytes: its length.
int Build68K(char *text)
{
    GDBTextOut d = {text, kDocCapacity, 0};
    d.add("%s<target version=\"1.0\">\n", kXmlHeader);
    d.add("  <architecture>m68k</architecture>\n");
    d.add("  <feature name=\"org.gnu.gdb.m68k.core\">\n");
    for (int n = 0; n < 8; n++)
        d.add("    <reg name=\"d%d\" bitsize=\"32\" type=\"int\"/>\n", n);
    // The last two address registers go by GDB's frame and stack pointer names, not a6 and a7, in
    // the same packet order.
    static const char *const kAddressRegs[] = {"a0", "a1", "a2", "a3", "a4", "a5", "fp", "sp"};
    for (const char *name : kAddressRegs)
        d.add("    <reg name=\"%s\" bitsize=\"32\" type=\"data_ptr\"/>\n", name);
    // SR is described as 32 bits wide so that every register takes the eight hex digits the
    // register packets use.
    d.add("    <reg name=\"ps\" bitsize=\"32\" type=\"int\"/>\n");
    d.add("    <reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n");
    d.add("  </feature>\n</target>\n");
    return d.len;
}

int BuildRisc(char *text, const char *feature)
{
    GDBTextOut d = {text, kDocCapacity, 0};
    // The GPU and DSP documents have no architecture element and no version attribute; the feature
    // name is what sets them apart.
    d.add("%s<target>\n  <feature name=\"%s\">\n", kXmlHeader, feature);
    for (int n = 0; n < 32; n++)
        d.add("    <reg name=\"r%d\" bitsize=\"32\" type=\"uint32\"/>\n", n);
    d.add("    <reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n");
    d.add("    <reg name=\"flags\" bitsize=\"32\" type=\"uint32\"/>\n");
    d.add("  </feature>\n</target>\n");
    return d.len;
}

// Returns the kept text and stores its length only when the caller passed somewhere to put it.
const char *Give(const char *text, int n, int *length)
{
    if (length)
        *length = n;
    return text;
}

}  // namespace

const char *GDBTarget68KXML(int *length)
{
    static char text[kDocCapacity];
    // A function-local static is initialised once, on the first call. The document is built then,
    // and later calls return the same text and length.
    static const int n = Build68K(text);
    return Give(text, n, length);
}

const char *GDBGpuTargetXML(void *user, int *length)
{
    (void)user;
    static char text[kDocCapacity];
    // The same one-time build; only the feature name separates this document from the DSP's.
    static const int n = BuildRisc(text, "org.atari.jaguar.gpu");
    return Give(text, n, length);
}

const char *GDBDspTargetXML(void *user, int *length)
{
    (void)user;
    static char text[kDocCapacity];
    static const int n = BuildRisc(text, "org.atari.jaguar.dsp");
    return Give(text, n, length);
}
