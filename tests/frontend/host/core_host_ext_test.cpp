// The private extension the core shares with this front-end (handshake,
// events, BIOS files, boot target, debugger table), the core's log lines and
// the on-screen messages and core events that carry news to the UI.
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Adds only start(). Its ASSERT returns from start() alone, so callers keep running after a failed
// start.
class CoreHostExtTest : public CoreHostTest
{
protected:
    void start()
    {
        std::string error;
        ASSERT_TRUE(host().startSession(error)) << error;
    }
};

TEST_F(CoreHostExtTest, TheHandshakeOffersWhatTheHostIsSetTo)
{
    // Per the table, an answered handshake always sets 1, adds 2 for BIOS services and adds 4 for
    // the debugger (7 for both). A version other than 1, or a disabled extension, goes unanswered
    // with flags 0.
    struct Case {
        bool bios, debugger, enabled;
        int32_t version;
        bool answered;
        uint32_t flags;
    } cases[] = {
        {true, true, true, 1, true, 7},   {false, true, true, 1, true, 5}, {true, false, true, 1, true, 3},
        {false, false, true, 1, true, 1}, {true, true, true, 2, false, 0}, {true, true, true, 0, false, 0},
        {true, true, false, 1, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "bios " << c.bios << " debugger " << c.debugger << " enabled "
                                        << c.enabled << " version " << c.version);
        // Resets the scripted core so that the record reflects only this case's start.
        scripted::reset();
        scripted::script().handshakeVersion = c.version;
        host().offerBiosServices = c.bios;
        host().offerDebugger = c.debugger;
        host().extEnabled = c.enabled;
        start();
        EXPECT_EQ(scripted::record().handshakeAnswered, c.answered);
        EXPECT_EQ(scripted::record().handshakeFlags, c.flags);
        EXPECT_EQ(host().extActive, c.answered);
        if (!c.answered) {
            // Every later private command is refused and stores nothing.
            host().biosPath[1] = Path("boot.rom");
            WriteFile(host().biosPath[1], "rom");
            CXExtBiosPathQuery q = {1, nullptr};
            int32_t target = 55;
            uint32_t table[64] = {256, 1};
            EXPECT_FALSE(scripted::emit(CX_EVENT_WATCHDOG, 0, 0, 0, 0, "x"));
            EXPECT_FALSE(scripted::env(CX_ENV_BIOS_PATH, &q));
            EXPECT_FALSE(scripted::env(CX_ENV_BOOT_TARGET, &target));
            EXPECT_FALSE(scripted::env(CX_ENV_DEBUG_IFACE, table));
            EXPECT_EQ(q.path, nullptr);
            EXPECT_EQ(target, 55);
            EXPECT_EQ(host().debugIface, nullptr);
            EXPECT_EQ(host().watchdogCount.load(), 0u);
            EXPECT_TRUE(host().takeMessages().empty());
        }
    }
    // Even outside a session, a handshake without data is refused.
    EXPECT_FALSE(host().env(CX_ENV_HANDSHAKE, nullptr));
}

TEST_F(CoreHostExtTest, EventsFillTheBiosReportsCountWatchdogsAndReachTheListeners)
{
    std::vector<CXExtEvent> raw;
    std::vector<cx::CoreEvent> ui;
    host().extEventListener = [&](const CXExtEvent &e) { raw.push_back(e); };
    host().uiEventListener = [&](const cx::CoreEvent &e) { ui.push_back(e); };
    start();

    // Role CART lands in stagedBios(1) and role CD in stagedBios(2). An unknown role 3 is still
    // acknowledged and leaves biosReport[0] unused.
    EXPECT_TRUE(scripted::emit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CART, 0xCAFEF00D, CX_BIOS_SOURCE_SYSTEM_DIR, 0,
                               "/sys/boot.rom"));
    EXPECT_TRUE(scripted::emit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CD, 0x1234, CX_BIOS_SOURCE_BUILTIN, 0, nullptr));
    EXPECT_TRUE(scripted::emit(CX_EVENT_BIOS_IN_USE, 3, 0x9999, 2, 0, "other")) << "no such role: still true";
    const cx::CoreHost::BiosReport &cart = host().stagedBios(1);
    EXPECT_TRUE(cart.used);
    EXPECT_EQ(cart.crc, 0xCAFEF00Du);
    EXPECT_EQ(cart.source, CX_BIOS_SOURCE_SYSTEM_DIR);
    EXPECT_EQ(cart.name, "/sys/boot.rom");
    EXPECT_TRUE(host().stagedBios(2).used);
    // A null name is stored as an empty string.
    EXPECT_EQ(host().stagedBios(2).name, "");
    EXPECT_FALSE(host().biosReport[0].used);

    // Unusable without a path: the core found nothing anywhere, and no file
    // of ours was refused.
    EXPECT_TRUE(scripted::emit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CD, 0, 0, 0, nullptr));
    EXPECT_TRUE(scripted::emit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CD, 0, 0, 0, ""));
    EXPECT_FALSE(host().stagedBios(2).unusable);
    EXPECT_EQ(host().stagedBios(2).unusablePath, "");
    EXPECT_TRUE(scripted::emit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CD, 0, 0, 0, "/mine/cd.bin"));
    EXPECT_TRUE(host().stagedBios(2).unusable);
    EXPECT_EQ(host().stagedBios(2).unusablePath, "/mine/cd.bin");

    // Each watchdog raises the count and queues a 6000 ms level-2 message. Null text shows as "?".
    EXPECT_TRUE(scripted::emit(CX_EVENT_WATCHDOG, 120, 1, 2, 3, "68000 stuck at $802000"));
    EXPECT_TRUE(scripted::emit(CX_EVENT_WATCHDOG, 121, 0, 0, 0, nullptr));
    EXPECT_EQ(host().watchdogCount.load(), 2u);
    const std::vector<cx::OsdMessage> msgs = host().takeMessages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, "Core watchdog: 68000 stuck at $802000 - the game may be stuck (details in the log)");
    EXPECT_EQ(msgs[1].text, "Core watchdog: ? - the game may be stuck (details in the log)");
    EXPECT_EQ(msgs[0].durationMs, 6000u);
    EXPECT_EQ(msgs[0].level, 2);

    EXPECT_TRUE(scripted::emit(CX_EVENT_LINK_STATS, -4, 10, 20, -30, nullptr));
    // 9 = three BIOS-in-use, three unusable, two watchdog and one link stats event; both listeners
    // hear every one.
    ASSERT_EQ(raw.size(), 9u);
    ASSERT_EQ(ui.size(), 9u);
    const cx::CoreEvent &last = ui.back();
    // The four numbers of emit arrive as eventValue, eventA, eventB and eventC, and null text
    // becomes "".
    EXPECT_EQ(last.kind, 1);
    EXPECT_EQ(last.level, 1);
    EXPECT_EQ(last.eventKind, CX_EVENT_LINK_STATS);
    EXPECT_EQ(last.eventValue, -4);
    EXPECT_EQ(last.eventA, 10u);
    EXPECT_EQ(last.eventB, 20u);
    EXPECT_EQ(last.eventC, -30);
    EXPECT_EQ(last.text, "");
    EXPECT_EQ(ui[0].text, "/sys/boot.rom");
    // The third event was the role-3 report, so emit's second argument lands in value.
    EXPECT_EQ(raw[2].value, 3);
    EXPECT_FALSE(host().env(CX_ENV_EVENT, nullptr));

    // A new session forgets the reports.
    start();
    EXPECT_FALSE(host().stagedBios(1).used);
    EXPECT_FALSE(host().stagedBios(2).unusable);
}

TEST_F(CoreHostExtTest, ABiosPathIsGivenOnlyForAnExistingFile)
{
    // folder.rom is a folder, not a file, so it must be refused.
    std::filesystem::create_directories(Path("folder.rom"));
    WriteFile(Path("boot.rom"), "rom");
    start();
    struct Case {
        const char *what;
        int32_t role;
        std::string path;
        bool offer;
        bool answered;
    } cases[] = {
        {"a file for the cartridge role", 1, Path("boot.rom"), true, true},
        {"a file for the CD role", 2, Path("boot.rom"), true, true},
        {"a folder", 1, Path("folder.rom"), true, false},
        {"a missing file", 2, Path("none.bin"), true, false},
        {"no path", 1, "", true, false},
        {"no such role", 0, Path("boot.rom"), true, false},
        {"services not offered", 1, Path("boot.rom"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All roles get the same path, so refusals for role 0 or a missing offer come from those
        // alone.
        for (std::string &p : host().biosPath)
            p = c.path;
        host().offerBiosServices = c.offer;
        // A refusal must leave this exact pointer in place, which is checked by address.
        const char *untouched = "untouched";
        CXExtBiosPathQuery q = {c.role, untouched};
        EXPECT_EQ(host().env(CX_ENV_BIOS_PATH, &q), c.answered);
        if (c.answered)
            EXPECT_STREQ(q.path, c.path.c_str());
        else
            EXPECT_EQ(q.path, untouched);
    }

    // The boot target is written only when BIOS services are offered and data is given; otherwise
    // target keeps its 9.
    host().offerBiosServices = true;
    host().bootTarget = 1;
    int32_t target = 0;
    EXPECT_TRUE(host().env(CX_ENV_BOOT_TARGET, &target));
    EXPECT_EQ(target, 1);
    EXPECT_FALSE(host().env(CX_ENV_BOOT_TARGET, nullptr));
    host().offerBiosServices = false;
    target = 9;
    EXPECT_FALSE(host().env(CX_ENV_BOOT_TARGET, &target));
    EXPECT_EQ(target, 9);
}

TEST_F(CoreHostExtTest, TheDebuggerTableNeedsVersionOneAndItsFullSize)
{
    std::vector<const void *> heard;
    host().debugIfaceListener = [&](const cx_debug_iface *t) { heard.push_back(t); };
    start();
    // The table's first word is its size and the second its version. 167 is too short, and
    // versions 0 and 2 are refused. 192 is refused only because the debugger is not offered. Only
    // 168 with version 1 is taken.
    struct Case {
        uint32_t size, version;
        bool offer;
        bool taken;
    } cases[] = {
        {167, 1, true, false}, {168, 0, true, false}, {168, 2, true, false},
        {192, 1, false, false}, {8, 0, true, false}, {168, 1, true, true},
    };
    // 48 words, 192 bytes, holds the largest size claimed in the cases.
    alignas(8) uint32_t table[48] = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " version " << c.version);
        table[0] = c.size;
        table[1] = c.version;
        host().offerDebugger = c.offer;
        EXPECT_EQ(host().env(CX_ENV_DEBUG_IFACE, table), c.taken);
        // The accepted case comes last, so every earlier case sees null and the listener hears
        // exactly one table.
        EXPECT_EQ(host().debugIface, c.taken ? (const void *)table : nullptr);
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (const void *)table);
    // The session's end takes it back.
    host().stopSession();
    EXPECT_EQ(host().debugIface, nullptr);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], nullptr);
}

TEST_F(CoreHostExtTest, LogLinesArePrintedByLevelAndHeardWithoutLineBreaks)
{
    // Without verbose, only WARN and ERROR reach stderr. A text already ending in a line break
    // keeps it, others get "\n", and an unknown level prints as "?".
    struct Case {
        int level;
        bool verbose;
        const char *text;
        const char *printed; // nullptr: nothing
    } cases[] = {
        {RETRO_LOG_WARN, false, "disc tray open", "[core WARN] disc tray open\n"},
        {RETRO_LOG_ERROR, false, "bad header\n", "[core ERROR] bad header\n"},
        {RETRO_LOG_DEBUG, false, "blit", nullptr},
        {RETRO_LOG_INFO, false, "loaded", nullptr},
        {RETRO_LOG_DEBUG, true, "blit", "[core DEBUG] blit\n"},
        {RETRO_LOG_INFO, true, "loaded\r\n", "[core INFO] loaded\r\n"},
        {7, false, "odd", "[core ?] odd\n"},
        {RETRO_LOG_WARN, false, "", "[core WARN] \n"},
    };
    std::vector<std::pair<int, std::string>> heard;
    host().logListener = [&](int level, const std::string &text) { heard.push_back({level, text}); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        heard.clear();
        // A global switch, so each case sets it explicitly.
        cx::g_logVerbose = c.verbose;
        testing::internal::CaptureStderr();
        cx::logCb((retro_log_level)c.level, "%s", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed ? c.printed : "");
        ASSERT_EQ(heard.size(), 1u) << "a listener hears every level";
        EXPECT_EQ(heard[0].first, c.level);
        // The listener gets the text with every trailing \r and \n removed, so expected text is
        // trimmed the same way.
        std::string bare = c.text;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r'))
            bare.pop_back();
        EXPECT_EQ(heard[0].second, bare);
    }

    // The session copies its verbose switch into the log.
    host().verbose = true;
    start();
    EXPECT_TRUE(cx::g_logVerbose.load());
    host().verbose = false;
    start();
    EXPECT_FALSE(cx::g_logVerbose.load());
}

TEST_F(CoreHostExtTest, ALongLineIsCutAndAnUnheardQuietLineIsNeverFormatted)
{
    start();
    const std::string longText(3000, 'x');
    testing::internal::CaptureStderr();
    ASSERT_TRUE(scripted::log(RETRO_LOG_ERROR, "%s", longText.c_str()));
    // 3000 characters are cut to 1023 before the newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[core ERROR] " + std::string(1023, 'x') + "\n");

    // This counter shows whether a line was formatted at all. Quiet lines nobody hears must leave
    // it unchanged.
    const uint64_t before = cx::g_logLinesFormatted.load();
    testing::internal::CaptureStderr();
    scripted::log(RETRO_LOG_DEBUG, "quiet %d", 1);
    scripted::log(RETRO_LOG_INFO, "quiet %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cx::g_logLinesFormatted.load(), before);

    // A listener hears it, so it is formatted, though not printed.
    std::vector<std::string> heard;
    host().logListener = [&](int, const std::string &text) { heard.push_back(text); };
    testing::internal::CaptureStderr();
    scripted::log(RETRO_LOG_DEBUG, "heard %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cx::g_logLinesFormatted.load(), before + 1);
    EXPECT_EQ(heard, std::vector<std::string>{"heard 3"});
}

TEST_F(CoreHostExtTest, CoreMessagesGoToTheLogTheScreenOrBoth)
{
    start();
    struct Case {
        int target;
        unsigned duration;
        int level;
        bool logged, shown;
        uint32_t shownMs;
    } cases[] = {
        {RETRO_MESSAGE_TARGET_ALL, 0, RETRO_LOG_WARN, true, true, 3000},
        {RETRO_MESSAGE_TARGET_OSD, 1500, RETRO_LOG_ERROR, false, true, 1500},
        {RETRO_MESSAGE_TARGET_LOG, 2000, RETRO_LOG_WARN, true, false, 0},
        {RETRO_MESSAGE_TARGET_LOG, 2000, RETRO_LOG_INFO, false, false, 0}, // info without --verbose
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " level " << c.level);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(scripted::message("Disc 2 inserted", c.duration, c.level, c.target));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("Disc 2 inserted") != std::string::npos, c.logged) << log;
        const std::vector<cx::OsdMessage> msgs = host().takeMessages();
        ASSERT_EQ(msgs.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(msgs[0].text, "Disc 2 inserted");
            EXPECT_EQ(msgs[0].durationMs, c.shownMs);
            EXPECT_EQ(msgs[0].level, c.level);
        }
    }
    // A zeroed message is refused and queues nothing.
    retro_message_ext empty{};
    EXPECT_FALSE(host().env(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &empty));
    EXPECT_TRUE(host().takeMessages().empty());
}

TEST_F(CoreHostExtTest, MessagesArriveInOrderAndEqualOnesAreBothKept)
{
    // The queue keeps arrival order and duplicates, and takeMessages empties it.
    host().pushMessage("Saved", 2000, 1);
    host().pushMessage("Saved", 2000, 1);
    host().pushMessage("Failed", 5000, 3);
    const std::vector<cx::OsdMessage> msgs = host().takeMessages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].text, "Saved");
    EXPECT_EQ(msgs[1].text, "Saved");
    EXPECT_EQ(msgs[2].text, "Failed");
    EXPECT_EQ(msgs[2].level, 3);
    EXPECT_TRUE(host().takeMessages().empty());
}

// Puts the option key in text, next to value and the erased flag.
cx::CoreEvent optionEvent(uint8_t kind, const std::string &key, const std::string &value, bool erased = false)
{
    cx::CoreEvent e;
    e.kind = kind;
    e.text = key;
    e.value = value;
    e.erased = erased;
    return e;
}

TEST_F(CoreHostExtTest, OnTheOwnerLogLinesQueueOnlyForAListenerAndOptionEventsAlways)
{
    // With this thread as owner, events queue in host().events instead of reaching listeners.
    host().setOwner(std::this_thread::get_id());
    // Without a listener, the log line is dropped while the option event is queued.
    host().emitLogLine(2, "nobody hears this");
    host().emitUi(optionEvent(2, "k", "v"));
    std::vector<cx::CoreEvent> got = host().events.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 2);

    // With a listener: 600 lines leave the newest 512 in order, and the
    // option events among them all stay.
    int direct = 0;
    host().uiEventListener = [&](const cx::CoreEvent &) { direct++; };
    // 600 log lines, plus an option event at i = 50, 150 ... 550. Those at 50, 250 and 450 have
    // kind 2, the rest kind 3.
    for (int i = 0; i < 600; i++) {
        host().emitLogLine(1, "line " + std::to_string(i));
        if (i % 100 == 50)
            host().emitUi(optionEvent(i % 200 == 50 ? 2 : 3, "key" + std::to_string(i), "v"));
    }
    EXPECT_EQ(direct, 0) << "on the owner events wait for the UI thread";
    got = host().events.take();
    // Log lines are capped at the newest 512, while all 6 option events stay.
    ASSERT_EQ(got.size(), 512u + 6u);
    std::vector<std::string> options;
    // 600 - 512 = 88 is the first log line still kept.
    int expectLine = 600 - 512;
    for (const cx::CoreEvent &e : got) {
        // Log lines carry kind 0; the option events here are kinds 2 and 3.
        if (e.kind == 0) {
            ASSERT_EQ(e.text, "line " + std::to_string(expectLine)) << "in order";
            expectLine++;
        } else {
            options.push_back(e.text);
        }
    }
    EXPECT_EQ(expectLine, 600);
    EXPECT_EQ(options, (std::vector<std::string>{"key50", "key150", "key250", "key350", "key450", "key550"}));
    EXPECT_TRUE(host().events.take().empty());

    // A new session keeps only the option events.
    host().emitLogLine(1, "old session");
    host().emitUi(optionEvent(3, "kept", "1"));
    std::string error;
    // startSession drops queued log lines but keeps option events.
    ASSERT_TRUE(host().startSession(error)) << error;
    got = host().events.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "kept");
}

TEST_F(CoreHostExtTest, WithoutAnOwnerEventsGoStraightToTheListenerAndOptionEventsAreDropped)
{
    std::vector<cx::CoreEvent> heard;
    host().uiEventListener = [&](const cx::CoreEvent &e) { heard.push_back(e); };
    // With no owner, the line reaches the listener at once with its level. Both option kinds are
    // dropped and nothing is queued.
    host().emitLogLine(3, "straight");
    host().emitUi(optionEvent(2, "k", "v"));
    host().emitUi(optionEvent(3, "k", "v"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, "straight");
    EXPECT_EQ(heard[0].level, 3);
    EXPECT_TRUE(host().events.take().empty());
}

TEST_F(CoreHostExtTest, AppliedOptionEventsUpdateTheUiCopiesAndTellTheSettings)
{
    std::vector<std::string> told;
    host().valueListener = [&](const std::string &k, const std::string &v, bool erased) {
        told.push_back(k + "=" + v + (erased ? " erased" : ""));
    };
    std::vector<std::string> other;
    host().uiEventListener = [&](const cx::CoreEvent &e) { other.push_back(e.text); };

    // Kind 2 goes to uiUserValues and tells valueListener. Kind 3 goes to uiOverrides silently.
    // Erasing removes the key, and erasing a never-set key still tells the listener.
    host().applyUiEvent(optionEvent(2, "speed", "fast"));
    host().applyUiEvent(optionEvent(3, "region", "pal"));
    EXPECT_EQ(host().uiUserValues.at("speed"), "fast");
    EXPECT_EQ(host().uiOverrides.at("region"), "pal");
    host().applyUiEvent(optionEvent(2, "never_set", "", true));
    host().applyUiEvent(optionEvent(3, "region", "", true));
    EXPECT_EQ(host().uiUserValues.size(), 1u);
    EXPECT_TRUE(host().uiOverrides.empty());
    EXPECT_EQ(told, (std::vector<std::string>{"speed=fast", "never_set= erased"})) << "overrides tell nobody";

    cx::CoreEvent line;
    line.text = "a log line";
    // An event of neither option kind is passed on to uiEventListener.
    host().applyUiEvent(line);
    EXPECT_EQ(other, std::vector<std::string>{"a log line"});
}

TEST_F(CoreHostExtTest, AnEpochBumpWithoutAnOwnerTakesEffectAtOnce)
{
    const uint32_t before = host().uiEpoch.load();
    // The bump returns the new value. With no owner, ownerEpoch takes it at once, and the next
    // emitted line carries it.
    EXPECT_EQ(host().eventEpochBump(), before + 1);
    EXPECT_EQ(host().ownerEpoch.load(), before + 1);
    uint32_t seen = 0;
    host().uiEventListener = [&](const cx::CoreEvent &e) { seen = e.epoch; };
    host().emitLogLine(1, "x");
    EXPECT_EQ(seen, before + 1);
}

}  // namespace
