// The target descriptions a GDB client reads with qXfer:features:read, in
// the register order of the g and G packets. Built once and kept.
#include "debug/gdbstub.h"

#include <stdarg.h>
#include <stdio.h>

namespace {

const int kDocCapacity = 2048;

struct XmlDoc
{
    char text[kDocCapacity];
    int length = 0;

    void line(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (length >= kDocCapacity - 1)
            return;
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(text + length, (size_t)(kDocCapacity - length), fmt, ap);
        va_end(ap);
        if (n > 0)
            length += n < kDocCapacity - 1 - length ? n : kDocCapacity - 1 - length;
    }
};

const char kXmlHeader[] = "<?xml version=\"1.0\"?>\n<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n";

XmlDoc Build68K()
{
    XmlDoc d;
    d.line("%s<target version=\"1.0\">\n", kXmlHeader);
    d.line("  <architecture>m68k</architecture>\n");
    d.line("  <feature name=\"org.gnu.gdb.m68k.core\">\n");
    for (int n = 0; n < 8; n++)
        d.line("    <reg name=\"d%d\" bitsize=\"32\" type=\"int\"/>\n", n);
    static const char *const kAddressRegs[] = {"a0", "a1", "a2", "a3", "a4", "a5", "fp", "sp"};
    for (const char *name : kAddressRegs)
        d.line("    <reg name=\"%s\" bitsize=\"32\" type=\"data_ptr\"/>\n", name);
    d.line("    <reg name=\"ps\" bitsize=\"32\" type=\"int\"/>\n");
    d.line("    <reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n");
    d.line("  </feature>\n</target>\n");
    return d;
}

XmlDoc BuildRisc(const char *feature)
{
    XmlDoc d;
    d.line("%s<target>\n  <feature name=\"%s\">\n", kXmlHeader, feature);
    for (int n = 0; n < 32; n++)
        d.line("    <reg name=\"r%d\" bitsize=\"32\" type=\"uint32\"/>\n", n);
    d.line("    <reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n");
    d.line("    <reg name=\"flags\" bitsize=\"32\" type=\"uint32\"/>\n");
    d.line("  </feature>\n</target>\n");
    return d;
}

const char *Give(const XmlDoc &doc, int *length)
{
    if (length)
        *length = doc.length;
    return doc.text;
}

}  // namespace

const char *GDBTarget68KXML(int *length)
{
    static const XmlDoc doc = Build68K();
    return Give(doc, length);
}

const char *GDBGpuTargetXML(void *user, int *length)
{
    (void)user;
    static const XmlDoc doc = BuildRisc("org.atari.jaguar.gpu");
    return Give(doc, length);
}

const char *GDBDspTargetXML(void *user, int *length)
{
    (void)user;
    static const XmlDoc doc = BuildRisc("org.atari.jaguar.dsp");
    return Give(doc, length);
}
