// A stock Debian gdb-multiarch debugging the console's 68000 through the
// program's GDB stub: halting at boot, attaching to a running game, the
// front-end's breakpoints outliving a client, and quitting while a halt
// waits for a client. Each run is bounded well under a minute.
#include "tests/support/content_helpers.h"
#include "tests/support/gdb_client.h"
#include "tests/support/homebrew.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const uint32_t kGdbCartBase = 0x802000;

std::string GdbE2eText(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

std::string GdbE2eFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The address of a symbol of the test program's object, or 0.
uint32_t GdbE2eSymbol(const std::string &object, const std::string &name)
{
    const toolrun::Output nm = toolrun::Run(testpaths::kM68kNm, {object});
    for (const std::string &line : nm.lines) {
        unsigned value = 0;
        char kind = 0;
        char symbol[64] = "";
        if (sscanf(line.c_str(), "%x %c %63s", &value, &kind, symbol) == 3 && name == symbol)
            return kGdbCartBase + value;
    }
    return 0;
}

std::string GdbE2eHex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%x", value);
    return text;
}

class CorvaneGdb : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        gdb = toolrun::FindOnPath("gdb-multiarch");
        if (gdb.empty())
            GTEST_SKIP() << "gdb-multiarch not installed: skipping the stock GDB test";
        object = std::string(testpaths::kM68kPrograms) + "/gdb_loop.o";
        const std::vector<uint8_t> program = content_test::M68kProgram("gdb_loop");
        if (program.empty())
            GTEST_SKIP() << "the 68000 cross assembler was missing at build time: no gdb_loop program";
        loop = GdbE2eSymbol(object, "loop");
        ASSERT_NE(loop, 0u) << "no symbol loop in " << object;
        std::vector<uint8_t> cart = content_test::CartImage();
        std::copy(program.begin(), program.end(), cart.begin() + 0x2000);
        cartPath = Path("gdb_loop.j64");
        std::ofstream(cartPath, std::ios::binary).write((const char *)cart.data(), (std::streamsize)cart.size());
        gdbclient::PortHolder probe;
        ASSERT_TRUE(probe.Hold(0));
        port = probe.port;
    }

    // The program headless with the stub on the chosen port.
    std::unique_ptr<toolrun::Background> Start(const std::vector<std::string> &extra, const std::string &frames)
    {
        // The program draws nothing: a blank last frame is expected.
        std::vector<std::string> args = {"--headless", "--verbose", "--allow-blank", "--data-dir", Path("data"),
                                         "--frames", frames, "--option", "corvane_gdb_stub=enabled", "--option",
                                         "corvane_gdb_port=" + std::to_string(port)};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(cartPath);
        auto run = std::make_unique<toolrun::Background>(testpaths::kCorvaneExe, args, Path("out.txt"), Path("err.txt"));
        listening = run->waitForErr("[core INFO] [GDB] stub listening on 127.0.0.1:" + std::to_string(port), 1);
        return run;
    }

    // gdb-multiarch in batch mode attached to the stub, running `commands`,
    // killed when it outlives its bound.
    toolrun::Output Gdb(const std::vector<std::string> &commands)
    {
        std::vector<std::string> args = {"-k", "5", "45", gdb, "-nx", "-batch"};
        const std::vector<std::string> head = {"set confirm off", "set pagination off", "set architecture m68k",
                                               // Without an executable gdb takes the host's byte order.
                                               "set endian big", "set remotetimeout 5",
                                               "add-symbol-file " + object + " " + GdbE2eHex(kGdbCartBase),
                                               "target remote 127.0.0.1:" + std::to_string(port)};
        for (const std::vector<std::string> *list : {&head, &commands})
            for (const std::string &c : *list) {
                args.push_back("-ex");
                args.push_back(c);
            }
        return toolrun::Run("timeout", args);
    }

    // gdb-multiarch in batch mode running exactly `commands` after the two
    // settings batch mode needs, killed when it outlives its bound.
    toolrun::Output GdbAlone(const std::vector<std::string> &commands)
    {
        std::vector<std::string> args = {"-k", "5", "45", gdb, "-nx", "-batch", "-ex", "set confirm off",
                                         "-ex", "set pagination off"};
        for (const std::string &c : commands) {
            args.push_back("-ex");
            args.push_back(c);
        }
        return toolrun::Run("timeout", args);
    }

    // GdbAlone with gdb's two streams as one, in the order gdb wrote them:
    // the monitor's replies come on standard error.
    toolrun::Output GdbAloneMerged(const std::vector<std::string> &commands)
    {
        std::vector<std::string> args = {"-c", "exec \"$@\" 2>&1", "sh", "timeout", "-k", "5", "45", gdb, "-nx",
                                         "-batch", "-ex", "set confirm off", "-ex", "set pagination off"};
        for (const std::string &c : commands) {
            args.push_back("-ex");
            args.push_back(c);
        }
        return toolrun::Run("sh", args);
    }

    std::string Log() { return GdbE2eFile(Path("out.txt")) + GdbE2eFile(Path("err.txt")); }

    // Halt at boot with a whole session of commands, then the run goes on
    // to its end.
    void HaltAtBoot(const std::string &emuThread)
    {
        std::vector<uint8_t> bytes(8192);
        std::mt19937 random(0x6db);
        for (uint8_t &b : bytes)
            b = (uint8_t)random();
        const std::string in = Path("random.bin"), out = Path("dump.bin");
        std::ofstream(in, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());

        auto run = Start({"--emu-thread", emuThread, "--option", "corvane_gdb_wait=enabled", "--option",
                          "corvane_gdb_halt_timeout=30"},
                         "30");
        ASSERT_TRUE(listening) << Log();
        const toolrun::Output g = Gdb({"info registers", "x/2xh $pc", "break *loop", "continue", "stepi",
                                       "print/x $pc", "set {short}0x1000 = 0x1234", "x/1xh 0x1000",
                                       "restore " + in + " binary 0x10000",
                                       "dump binary memory " + out + " 0x10000 0x12000", "delete",
                                       "watch *(short*)0x1000", "continue", "monitor regs", "monitor regs gpu",
                                       "monitor trace 4", "detach"});
        const std::string text = GdbE2eText(g.lines) + GdbE2eText(g.errLines);
        EXPECT_EQ(g.exitCode, 0) << text;
        for (const char *reg : {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "a0", "a1", "a2", "a3", "a4", "a5",
                                "fp", "sp", "ps"})
            EXPECT_FALSE(g.Starting(std::string(reg) + " ").empty()) << reg << "\n" << text;
        ASSERT_FALSE(g.Starting("pc ").empty()) << text;
        EXPECT_NE(g.Starting("pc ")[0].find("0x802000"), std::string::npos) << text;
        EXPECT_NE(text.find("0x46fc\t0x2700"), std::string::npos) << text;
        EXPECT_NE(text.find("Breakpoint 1, "), std::string::npos) << text;
        EXPECT_NE(text.find(" in loop ()"), std::string::npos) << text;
        EXPECT_NE(text.find("$1 = " + GdbE2eHex(loop + 2)), std::string::npos) << text;
        EXPECT_NE(text.find("0x1000:\t0x1234"), std::string::npos) << text;
        EXPECT_EQ(GdbE2eFile(out), std::string(bytes.begin(), bytes.end())) << "restore and dump give the bytes back";
        EXPECT_NE(text.find("Old value = 4660\nNew value = 4661"), std::string::npos) << text;
        EXPECT_NE(text.find("68K PC=$"), std::string::npos) << text;
        EXPECT_NE(text.find("GPU PC=$"), std::string::npos) << text;
        EXPECT_NE(text.find("last 4 of 1024 68K PCs"), std::string::npos) << text;
        EXPECT_NE(text.find("detached"), std::string::npos) << text;

        EXPECT_EQ(run->waitExit(30), 0) << Log();
        const std::string log = Log();
        bool hashed = false;
        for (const std::string &line : toolrun::SplitLines(GdbE2eFile(Path("out.txt"))))
            hashed |= line.rfind("HASH ", 0) == 0;
        EXPECT_TRUE(hashed) << log;
        EXPECT_NE(log.find("[GDB] client attached"), std::string::npos) << log;
        EXPECT_NE(log.find("[GDB] client detached"), std::string::npos) << log;
    }

    // Halt at boot with nobody attaching: quitting ends the run.
    void QuitWhileWaiting(const std::string &emuThread)
    {
        auto run = Start({"--emu-thread", emuThread, "--option", "corvane_gdb_wait=enabled"}, "600");
        ASSERT_TRUE(listening) << Log();
        ASSERT_TRUE(run->waitForErr("[core INFO] [GDB] halt: target=0 reason=3", 1)) << Log();
        EXPECT_EQ(run->signalAndWaitFor(SIGTERM, 30), 0) << Log();
        EXPECT_NE(GdbE2eFile(Path("out.txt")).find("headless: quit requested, exiting cleanly"), std::string::npos)
            << Log();
    }

    std::string gdb, object, cartPath;
    uint32_t loop = 0;
    int port = 0;
    bool listening = false;
};

}  // namespace

TEST_F(CorvaneGdb, HaltAtBootInline) { HaltAtBoot("off"); }
TEST_F(CorvaneGdb, HaltAtBootOnTheEmulationThread) { HaltAtBoot("on"); }
TEST_F(CorvaneGdb, QuitWhileWaitingInline) { QuitWhileWaiting("off"); }
TEST_F(CorvaneGdb, QuitWhileWaitingOnTheEmulationThread) { QuitWhileWaiting("on"); }

// The lines of the first ```gdb block of the debugging guide.
std::vector<std::string> DocumentedGdbSession()
{
    std::vector<std::string> commands;
    bool inside = false;
    for (const std::string &line : toolrun::SplitLines(GdbE2eFile(std::string(testpaths::kSourceDir) + "/docs/app-debug-tools.md"))) {
        if (!inside) {
            inside = line == "```gdb";
            continue;
        }
        if (line.rfind("```", 0) == 0)
            break;
        if (!line.empty())
            commands.push_back(line);
    }
    return commands;
}

// The guide's session on a real game: jag_ball.j64 from the shared homebrew,
// not a program written to fit the guide's addresses. The stub and gdb are
// those of the other tests; only the cartridge differs.
class CorvaneGdbGuide : public CorvaneGdb
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        REQUIRE_HOMEBREW("jag_ball.j64");
        gdb = toolrun::FindOnPath("gdb-multiarch");
        if (gdb.empty())
            GTEST_SKIP() << "gdb-multiarch not installed: skipping the stock GDB test";
        cartPath = kHomebrew + "/jag_ball.j64";
        gdbclient::PortHolder probe;
        ASSERT_TRUE(probe.Hold(0));
        port = probe.port;
    }
};

// What each line of the guide's session prints on jag_ball (the guide
// quotes the same), in the guide's order; an empty text: the line prints
// nothing.
struct GuideLine {
    const char *command;
    std::vector<std::string> prints;
};

const std::vector<GuideLine> &GuideLines()
{
    static const std::vector<GuideLine> lines = {
        {"set architecture m68k", {"The target architecture is set to \"m68k\"."}},
        {"set endian big", {"The target is set to big endian."}},
        {"target remote 127.0.0.1:2345", {"0x00802000 in ?? ()"}},
        {"info registers", {"d0 ", "d7 ", "a0 ", "a5 ", "fp ", "sp ", "ps ", "pc             0x802000"}},
        {"x/3i $pc",
         {"=> 0x802000:\tmovew #9984,%sr\n   0x802004:\tlea 0x1000,%sp\n   0x802008:\tlea 0xf00000,%a0"}},
        {"break *$_", {"Breakpoint 1 at 0x802008"}},
        {"continue", {"Breakpoint 1, 0x00802008 in ?? ()"}},
        {"stepi", {"0x0080200e in ?? ()"}},
        {"print/x $pc", {"$1 = 0x80200e"}},
        {"monitor regs", {"68K PC=$80200E SR=$2700"}},
        {"monitor trace 4",
         {"last 4 of 1024 68K PCs, oldest first (newest is the last line)\n$802000\n$802004\n$802008\n$80200E"}},
        {"delete", {}},
        {"detach", {"[Inferior 1 (Remote target) detached]"}},
    };
    return lines;
}

// The guide's gdb session, as printed, against jag_ball waiting at its first
// instruction, checked line by line: gdb echoes a marker before each line,
// and what follows it up to the next marker is that line's output. A line
// the guide drops or changes, an address that lands inside an instruction
// (continue never comes back) or a stub that stops answering fails here.
TEST_F(CorvaneGdbGuide, TheGuidesSessionRunsLineByLineOnJagBall)
{
    std::vector<std::string> commands = DocumentedGdbSession();
    ASSERT_FALSE(commands.empty()) << "docs/app-debug-tools.md has no ```gdb block";
    ASSERT_EQ(commands.size(), GuideLines().size()) << "the guide's session has other lines than this test knows";
    for (size_t i = 0; i < commands.size(); ++i)
        ASSERT_EQ(commands[i], GuideLines()[i].command) << "line " << i + 1 << " of the guide's session";

    std::vector<std::string> marked;
    for (size_t i = 0; i < commands.size(); ++i) {
        marked.push_back("echo @@line " + std::to_string(i) + "\\n");
        // The port this test could hold, for the guide's 2345.
        marked.push_back(i == 2 ? "target remote 127.0.0.1:" + std::to_string(port) : commands[i]);
    }
    marked.push_back("echo @@end\\n");

    auto run = Start({"--option", "corvane_gdb_wait=enabled", "--option", "corvane_gdb_halt_timeout=30"}, "30");
    ASSERT_TRUE(listening) << Log();
    const toolrun::Output g = GdbAloneMerged(marked);
    const std::string out = GdbE2eText(g.lines);
    const std::string all = out + GdbE2eText(g.errLines);
    EXPECT_EQ(g.exitCode, 0) << all;
    for (const char *complaint : {"Cannot access memory", "Error", "error", "not supported", "unknown"})
        EXPECT_EQ(out.find(complaint), std::string::npos) << complaint << "\n" << all;

    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string begin = "@@line " + std::to_string(i) + "\n";
        const std::string next = i + 1 < commands.size() ? "@@line " + std::to_string(i + 1) + "\n" : "@@end\n";
        const size_t from = out.find(begin);
        const size_t to = out.find(next);
        ASSERT_NE(from, std::string::npos) << commands[i] << " never ran\n" << all;
        ASSERT_NE(to, std::string::npos) << commands[i] << " never came back\n" << all;
        const std::string printed = out.substr(from + begin.size(), to - from - begin.size());
        if (GuideLines()[i].prints.empty()) {
            EXPECT_EQ(printed, "") << commands[i];
        }
        for (const std::string &part : GuideLines()[i].prints)
            EXPECT_NE(printed.find(part), std::string::npos) << commands[i] << " printed:\n" << printed;
    }
    EXPECT_EQ(run->waitExit(30), 0) << Log();
    EXPECT_NE(Log().find("[GDB] client detached"), std::string::npos) << Log();
}

TEST_F(CorvaneGdb, AttachWhileRunning)
{
    auto run = Start({}, "1000000");
    ASSERT_TRUE(listening) << Log();
    const toolrun::Output g = Gdb({"print/x $pc", "stepi", "print/x $pc", "detach"});
    const std::string text = GdbE2eText(g.lines) + GdbE2eText(g.errLines);
    EXPECT_EQ(g.exitCode, 0) << text;
    unsigned first = 0, second = 0;
    for (const std::string &l : g.lines) {
        sscanf(l.c_str(), "$1 = %x", &first);
        sscanf(l.c_str(), "$2 = %x", &second);
    }
    EXPECT_GE(first, loop) << text;
    EXPECT_LE(first, loop + 4) << text;
    EXPECT_GE(second, loop) << text;
    EXPECT_LE(second, loop + 4) << text;
    EXPECT_NE(first, second) << "stepi advances\n" << text;
    EXPECT_EQ(text.find("unexpected"), std::string::npos) << text;
    EXPECT_EQ(text.find("acket error"), std::string::npos) << text;
    EXPECT_EQ(run->signalAndWaitFor(SIGTERM, 30), 0) << Log();
}

TEST_F(CorvaneGdb, BreakpointsSurviveAClient)
{
    auto run = Start({"--break", GdbE2eHex(loop + 2), "--option", "corvane_gdb_wait=enabled"}, "600");
    ASSERT_TRUE(listening) << Log();
    // The load's notes come before its halt at boot.
    ASSERT_TRUE(run->waitForErr("[core INFO] [GDB] halt: target=0 reason=3", 1)) << Log();
    for (const std::string &line : toolrun::SplitLines(GdbE2eFile(Path("err.txt"))))
        if (line.rfind("[debug] --break ", 0) == 0)
            ADD_FAILURE() << "--break was not taken: " << line;
    const toolrun::Output g = Gdb({"break *loop", "continue", "detach"});
    const std::string text = GdbE2eText(g.lines) + GdbE2eText(g.errLines);
    EXPECT_EQ(g.exitCode, 0) << text;
    EXPECT_NE(text.find("Breakpoint 1, "), std::string::npos) << text;
    char halt[64];
    snprintf(halt, sizeof halt, "[debug] halt: 68000 at $%06X (breakpoint)", loop + 2);
    EXPECT_TRUE(run->waitForErr(halt, 1)) << Log();
    EXPECT_EQ(run->signalAndWaitFor(SIGTERM, 30), 0) << Log();
}

// poly_engine from the shared homebrew sleeps in STOP #$2700 at $80203A
// while the GPU and DSP run the game; it runs with the stub and no wait at
// start.
class CorvaneGdbSleeping : public CorvaneGdb
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        REQUIRE_HOMEBREW("poly_engine.j64");
        gdb = toolrun::FindOnPath("gdb-multiarch");
        if (gdb.empty())
            GTEST_SKIP() << "gdb-multiarch not installed: skipping the stock GDB test";
        cartPath = kHomebrew + "/poly_engine.j64";
        gdbclient::PortHolder probe;
        ASSERT_TRUE(probe.Hold(0));
        port = probe.port;
    }

    // What the raw client got once `want` arrived, or all it got in 20 s.
    static std::string ReadUntil(gdbclient::Client &client, const std::string &want)
    {
        std::string got;
        for (int i = 0; i < 2000 && got.find(want) == std::string::npos; i++) {
            got += client.ReadAvailable();
            gdbclient::SleepMs(10);
        }
        return got;
    }
};

// gdb's `target remote` comes back at once with the game halted after the
// STOP; registers, the listing there and the monitor answer; stepi returns
// after a field with the 68000 still asleep; detach lets the game run on.
// Then a raw client continues and interrupts it (the byte Ctrl-C sends),
// which halts it again, and leaves.
TEST_F(CorvaneGdbSleeping, TargetRemoteHaltsTheSleeping68000AndInterruptsStopItAgain)
{
    auto run = Start({}, "1000000");
    ASSERT_TRUE(listening) << Log();
    const toolrun::Output g = GdbAloneMerged(
        {"set architecture m68k", "set endian big", "set remotetimeout 5", "echo @@attach\\n",
         "target remote 127.0.0.1:" + std::to_string(port), "echo @@regs\\n", "info registers", "echo @@list\\n",
         "x/3i $pc", "echo @@monitor\\n", "monitor regs", "echo @@step\\n", "stepi", "print/x $pc", "echo @@end\\n",
         "detach"});
    const std::string out = GdbE2eText(g.lines) + GdbE2eText(g.errLines);
    EXPECT_EQ(g.exitCode, 0) << out;
    for (const char *complaint : {"Ignoring packet error", "unexpected", "Remote connection closed", "timed out"})
        EXPECT_EQ(out.find(complaint), std::string::npos) << complaint << "\n" << out;
    const auto part = [&](const std::string &from, const std::string &to) {
        const size_t a = out.find(from), b = out.find(to);
        return a == std::string::npos || b == std::string::npos || b < a ? std::string() : out.substr(a, b - a);
    };
    EXPECT_NE(part("@@attach", "@@regs").find("0x0080203e in ?? ()"), std::string::npos) << out;
    const std::string regs = part("@@regs", "@@list");
    EXPECT_NE(regs.find("pc             0x80203e"), std::string::npos) << out;
    EXPECT_NE(regs.find("ps             0x2700"), std::string::npos) << out;
    EXPECT_NE(part("@@list", "@@monitor").find("=> 0x80203e:"), std::string::npos) << out;
    EXPECT_NE(part("@@monitor", "@@step").find("68K PC=$80203E SR=$2700 sleeping after STOP"), std::string::npos)
        << out;
    const std::string step = part("@@step", "@@end");
    EXPECT_NE(step.find("68000 still sleeps after STOP: no interrupt woke it in a field"), std::string::npos) << out;
    EXPECT_NE(step.find("$1 = 0x80203e"), std::string::npos) << out;
    EXPECT_NE(out.find("detached"), std::string::npos) << out;
    EXPECT_TRUE(run->waitForErr("[core INFO] [GDB] client detached", 1)) << Log();

    // The game runs on without gdb: a raw client halts it again with "?",
    // continues it and interrupts it.
    gdbclient::Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Send(gdbclient::Frame("?")));
    std::string got = ReadUntil(client, "#");
    EXPECT_EQ(got, "+" + gdbclient::Frame("T05thread:1;")) << "the query halts it after the STOP";
    ASSERT_TRUE(client.Send(gdbclient::Frame("c")));
    EXPECT_EQ(ReadUntil(client, "+"), "+");
    ASSERT_TRUE(client.Send("\x03"));
    got = ReadUntil(client, "T02");
    EXPECT_NE(got.find(gdbclient::Frame("T02thread:1;")), std::string::npos) << got;
    ASSERT_TRUE(client.Send(gdbclient::Frame("D")));
    EXPECT_EQ(ReadUntil(client, "#"), "+" + gdbclient::Frame("OK"));
    client.Close();
    EXPECT_TRUE(run->waitForErr("[core INFO] [GDB] client detached", 2)) << Log();
    size_t halts = 0;
    for (const std::string &line : toolrun::SplitLines(GdbE2eFile(Path("err.txt"))))
        halts += line.find("[GDB] halt: target=0") != std::string::npos &&
                 line.find("pc=$80203E (the 68000 sleeps after STOP)") != std::string::npos;
    EXPECT_EQ(halts, 4u) << "gdb's attach and its step, the query and the interrupt\n" << Log();
    EXPECT_EQ(run->signalAndWaitFor(SIGTERM, 30), 0) << Log();
}
