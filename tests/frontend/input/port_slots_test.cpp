// Port device and player slot settings over an in-memory settings store:
// keys, scopes and fallbacks, the older port key, slot names and text forms,
// damaged or unstorable values, active slots and the assignment of pads and
// the keyboard to slots.
#include "input/devices.h"

#include "host/config.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using cx::SlotAssignment;
using cx::SlotSource;

namespace {

using SlotSources = std::array<SlotSource, cx::kPlayerSlotCount>;

// A full-length GUID with no '#' in it, used to check that a long GUID parses, serializes and is
// stored unchanged.
const std::string kSlotsGuid = "0300abcd000000000000000000000000";

// Pads of the assignment as "p0 p1 ..." with "-" for none, and the
// keyboard's slots as a string of 0 and 1.
std::string slotsPads(const SlotAssignment &a)
{
    // Each entry is followed by a space, so every expected pad string in the assignment table ends
    // with a trailing space.
    std::string out;
    // A negative pad index means the slot got no pad; any other value is an index into the list of
    // connected pads passed to assignSlots.
    for (int32_t p : a.pad)
        out += (p < 0 ? std::string("-") : std::to_string(p)) + " ";
    return out;
}

// One character per slot, in slot order, so "01000000" means the keyboard plays only slot 1.
std::string slotsKeyboard(const SlotAssignment &a)
{
    std::string out;
    for (bool k : a.keyboard)
        out += k ? '1' : '0';
    return out;
}

// Builds a pad source from a GUID and an index counted among the connected pads that share that
// GUID.
SlotSource slotsPad(const std::string &guid, int32_t index)
{
    return SlotSource{SlotSource::Pad, guid, index};
}

}  // namespace

// A settings store that starts clean, so a test can see whether a call
// changed it.
class PortSlotSettings : public testing::Test
{
protected:
    // Stores a value and then clears dirty, so a later check of dirty sees only changes made by
    // the call under test.
    void put(const std::string &key, const std::string &value)
    {
        config.set(key, value);
        config.dirty = false;
    }

    cx::Config config;
};

// Global keys are "input.<kind>.<n>", while per-game keys put "game.<id>." after "input."; an
// empty game id selects the global scope.
TEST(PortSlotKeys, EachScopeHasItsKeys)
{
    EXPECT_EQ(cx::portKey("", 0), "input.port.0");
    EXPECT_EQ(cx::portKey("crc32-0badf00d", 1), "input.game.crc32-0badf00d.port.1");
    EXPECT_EQ(cx::slotKey("", 7), "input.slot.7");
    EXPECT_EQ(cx::slotKey("disc-game", 3), "input.game.disc-game.slot.3");
    EXPECT_EQ(cx::devKey("", "deadzone"), "input.dev.deadzone");
    EXPECT_EQ(cx::devKey("disc-game", "deadzone"), "input.game.disc-game.dev.deadzone");
}

// With an empty store, both scopes resolve to -1 and neither counts as defined.
TEST_F(PortSlotSettings, NothingStoredResolvesToMinusOne)
{
    for (unsigned port : {0u, 1u}) {
        EXPECT_EQ(cx::resolvePortDevice(config, port, ""), -1);
        EXPECT_EQ(cx::resolvePortDevice(config, port, "g"), -1);
        EXPECT_FALSE(cx::portDeviceDefined(config, port, ""));
        EXPECT_FALSE(cx::portDeviceDefined(config, port, "g"));
    }
}

// Lookup order is the game key, then the global key, then the older "port.N" key, and a negative
// value at any level counts as absent; for example, in the row 1026/-1/absent the global -1 is
// skipped, so both scopes reach the older 1026.
TEST_F(PortSlotSettings, APortDeviceResolvesGameThenGlobalThenTheOlderKey)
{
    const struct {
        const char *older;  // "port.0", or null for absent
        const char *global; // "input.port.0"
        const char *game;   // "input.game.g.port.0"
        int forGame;
        int forGlobal;
    } rows[] = {
        {nullptr, nullptr, "258", 258, -1},
        {nullptr, "257", "258", 258, 257},
        {nullptr, "257", "-1", 257, 257},   // a per-game -1 does not override
        {nullptr, "257", "-40", 257, 257},
        {"1026", nullptr, "-1", 1026, 1026}, // the older key is the last fallback
        {"1026", "-1", nullptr, 1026, 1026},
        {"1026", "0", nullptr, 0, 0},       // 0 is a stored device
        {"-3", nullptr, nullptr, -1, -1},   // a negative older value is none
        {nullptr, "65537", "0", 0, 65537},
    };
    // A fresh Config for each row keeps one row's keys from leaking into the next.
    for (const auto &row : rows) {
        cx::Config c;
        if (row.older)
            c.set("port.0", row.older);
        if (row.global)
            c.set("input.port.0", row.global);
        if (row.game)
            c.set("input.game.g.port.0", row.game);
        // Labels a failure with the three stored values, using "-" for an absent one.
        SCOPED_TRACE(std::string(row.older ? row.older : "-") + " / " + (row.global ? row.global : "-") + " / " +
                     (row.game ? row.game : "-"));
        EXPECT_EQ(cx::resolvePortDevice(c, 0, "g"), row.forGame);
        EXPECT_EQ(cx::resolvePortDevice(c, 0, ""), row.forGlobal);
        // Port 1 has no keys in any row, so this shows port 0's keys are never read for another
        // port.
        EXPECT_EQ(cx::resolvePortDevice(c, 1, "g"), -1) << "the other port has nothing";
    }
}

// Defined looks only at the named scope with no fallback: "other" stays undefined even though the
// global key holds a valid device, and any negative value, down to the smallest int32, is not
// defined.
TEST_F(PortSlotSettings, DefinedMeansPresentAndNotNegative)
{
    const struct {
        const char *value;
        bool defined;
    } rows[] = {{"0", true}, {"1", true}, {"65537", true}, {"-1", false}, {"-2147483648", false}};
    for (const auto &row : rows) {
        cx::Config c;
        c.set("input.port.1", row.value);
        c.set("input.game.g.port.1", row.value);
        EXPECT_EQ(cx::portDeviceDefined(c, 1, ""), row.defined) << row.value;
        EXPECT_EQ(cx::portDeviceDefined(c, 1, "g"), row.defined) << row.value;
        EXPECT_FALSE(cx::portDeviceDefined(c, 1, "other")) << row.value;
    }
}

// A global set or clear also deletes that port's older key, so after clearing port 1 the resolve
// gives -1 instead of falling back to 258.
TEST_F(PortSlotSettings, SettingAndClearingTheGlobalPortDeviceRemovesTheOlderKey)
{
    put("port.0", "4");
    put("port.1", "258");
    cx::setPortDevice(config, 0, "", 1026);
    EXPECT_EQ(config.get("input.port.0"), "1026");
    EXPECT_FALSE(config.has("port.0"));
    EXPECT_TRUE(config.has("port.1")) << "only the port's own older key goes";
    EXPECT_TRUE(config.dirty);

    cx::clearPortDevice(config, 1, "");
    EXPECT_FALSE(config.has("port.1"));
    EXPECT_EQ(cx::resolvePortDevice(config, 1, ""), -1);
}

// Per-game writes leave the older key in place; once the game key is cleared, the resolve falls
// through the absent global key to the older value 4.
TEST_F(PortSlotSettings, PerGameWritesLeaveTheOlderKeyAlone)
{
    put("port.0", "4");
    cx::setPortDevice(config, 0, "g", 65537);
    EXPECT_EQ(config.get("input.game.g.port.0"), "65537");
    EXPECT_EQ(config.get("port.0"), "4");
    EXPECT_EQ(cx::resolvePortDevice(config, 0, "g"), 65537);

    cx::clearPortDevice(config, 0, "g");
    EXPECT_FALSE(config.has("input.game.g.port.0"));
    EXPECT_EQ(config.get("port.0"), "4");
    EXPECT_EQ(cx::resolvePortDevice(config, 0, "g"), 4);
}

// Only ports 0 and 1 are read or written, and 0xFFFFFFFF does not wrap to a valid port; the single
// entry from put is all that remains, and dirty stays false.
TEST_F(PortSlotSettings, PortsAboveOneHaveNoSetting)
{
    put("input.port.2", "257");
    EXPECT_EQ(cx::resolvePortDevice(config, 2, ""), -1);
    EXPECT_FALSE(cx::portDeviceDefined(config, 2, ""));
    cx::setPortDevice(config, 3, "", 257);
    cx::clearPortDevice(config, 2, "");
    cx::setPortDevice(config, 0xFFFFFFFFu, "g", 1);
    EXPECT_FALSE(config.dirty);
    EXPECT_EQ(config.entries.size(), 1u);
}

// A game id that would make a key the store refuses leaves the store empty and unmarked.
TEST_F(PortSlotSettings, AGameIdTheStoreRefusesInAKeyStoresNothing)
{
    cx::setPortDevice(config, 0, "a=b", 257);
    cx::setSlot(config, 0, "a\nb", SlotSource{SlotSource::Keyboard, "", 0});
    EXPECT_TRUE(config.entries.empty());
    EXPECT_FALSE(config.dirty);
}

// Slots 0 and 1 are the two players; slots 2 to 4 are sockets 2 to 4 of port 1 and slots 5 to 7
// the same sockets of port 2, and any other slot has an empty name.
TEST(PortSlotNames, EverySlotHasItsName)
{
    const char *const names[] = {"Player 1",         "Player 2",         "Port 1, socket 2", "Port 1, socket 3",
                                 "Port 1, socket 4", "Port 2, socket 2", "Port 2, socket 3", "Port 2, socket 4"};
    for (unsigned s = 0; s < 8; s++)
        EXPECT_EQ(cx::slotName(s), names[s]) << s;
    for (unsigned s : {8u, 9u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(cx::slotName(s), "") << s;
}

// Words must match exactly, in lower case. A pad splits at its last '#': "a#b#2" gives the GUID
// "a#b". The index must be a plain decimal from 0 to 7, and leading zeros are allowed. An empty
// GUID, trailing characters, an overflowing number or an embedded NUL (the 9-byte row) makes the
// parse fail.
TEST(PortSlotText, TextFormsParseToTheirSources)
{
    const struct {
        std::string text;
        bool ok;
        SlotSource source;
    } rows[] = {
        {"auto", true, {SlotSource::Auto, "", 0}},
        {"none", true, {SlotSource::Nobody, "", 0}},
        {"kb", true, {SlotSource::Keyboard, "", 0}},
        {"pad:" + kSlotsGuid + "#1", true, slotsPad(kSlotsGuid, 1)},
        {"pad:G#0", true, slotsPad("G", 0)},
        {"pad:G#7", true, slotsPad("G", 7)},
        {"pad:G#01", true, slotsPad("G", 1)},
        {"pad:a#b#2", true, slotsPad("a#b", 2)},
        {"pad:##3", true, slotsPad("#", 3)},
        {"pad:#0", false, {}},
        {"pad:G#8", false, {}},
        {"pad:G#-1", false, {}},
        {"pad:G#x", false, {}},
        {"pad:G#1x", false, {}},
        {"pad:G#", false, {}},
        {"pad:G", false, {}},
        {"pad:G#99999999999999999999", false, {}},
        {"pad:", false, {}},
        {"Auto", false, {}},
        {"KB", false, {}},
        {"auto ", false, {}},
        {"", false, {}},
        {"Pad:G#1", false, {}},
        {std::string("pad:G#1\0" "2", 9), false, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("'" + row.text + "'");
        // The output starts as a pad that no row produces, so a failed parse that wrote even part
        // of it would show.
        const SlotSource untouched = slotsPad("before", 5);
        SlotSource got = untouched;
        EXPECT_EQ(cx::parseSlot(row.text, got), row.ok);
        EXPECT_EQ(got, row.ok ? row.source : untouched);
    }
}

// Rows with a null text only check the round trip, because their text depends on kSlotsGuid;
// "pad:##1" shows that a '#' in a GUID is written without escaping.
TEST(PortSlotText, EverySourceWritesTheTextThatReadsItBack)
{
    const SlotSource sources[] = {
        {SlotSource::Auto, "", 0},   {SlotSource::Nobody, "", 0}, {SlotSource::Keyboard, "", 0},
        slotsPad(kSlotsGuid, 0),     slotsPad(kSlotsGuid, 7),     slotsPad("a#b", 2),
        slotsPad("#", 1),
    };
    const char *const texts[] = {"auto", "none", "kb", nullptr, nullptr, "pad:a#b#2", "pad:##1"};
    for (size_t i = 0; i < std::size(sources); i++) {
        const std::string text = cx::serializeSlot(sources[i]);
        if (texts[i]) {
            EXPECT_EQ(text, texts[i]);
        }
        SlotSource back;
        ASSERT_TRUE(cx::parseSlot(text, back)) << text;
        EXPECT_EQ(back, sources[i]) << text;
    }
    EXPECT_EQ(cx::serializeSlot(slotsPad(kSlotsGuid, 3)), "pad:" + kSlotsGuid + "#3");
}

// resolveSlot tries the game value, then the global value, then the default SlotSource{}, while
// slotDefined looks at the named scope alone.
TEST_F(PortSlotSettings, SlotsStoreTheirTextPerScope)
{
    cx::setSlot(config, 0, "", SlotSource{SlotSource::Keyboard, "", 0});
    cx::setSlot(config, 6, "g", slotsPad(kSlotsGuid, 1));
    EXPECT_EQ(config.get("input.slot.0"), "kb");
    EXPECT_EQ(config.get("input.game.g.slot.6"), "pad:" + kSlotsGuid + "#1");
    EXPECT_TRUE(cx::slotDefined(config, 0, ""));
    EXPECT_FALSE(cx::slotDefined(config, 0, "g"));
    EXPECT_TRUE(cx::slotDefined(config, 6, "g"));
    EXPECT_EQ(cx::resolveSlot(config, 0, "g").kind, SlotSource::Keyboard) << "the global value shows through";
    EXPECT_EQ(cx::resolveSlot(config, 6, "g"), slotsPad(kSlotsGuid, 1));
    EXPECT_EQ(cx::resolveSlot(config, 6, ""), SlotSource{});

    cx::clearSlot(config, 6, "g");
    EXPECT_FALSE(config.has("input.game.g.slot.6"));
    cx::clearSlot(config, 0, "");
    // Clearing both stored slots leaves no entries, so setSlot added nothing besides the two keys.
    EXPECT_TRUE(config.entries.empty());
}

// Slot 2's game value fails to parse because its GUID is empty, so the global "none" is used; slot
// 3's "Auto" fails because of its capital letter and resolves to the default; slot 4 has only a
// game value, so its global scope resolves to Auto.
TEST_F(PortSlotSettings, AnUnparsableValueBehavesAsAbsent)
{
    put("input.slot.2", "none");
    put("input.game.g.slot.2", "pad:#0");
    put("input.slot.3", "Auto");
    put("input.game.g.slot.4", "kb");
    EXPECT_FALSE(cx::slotDefined(config, 2, "g"));
    EXPECT_EQ(cx::resolveSlot(config, 2, "g").kind, SlotSource::Nobody) << "falls back to the global value";
    EXPECT_FALSE(cx::slotDefined(config, 3, ""));
    EXPECT_EQ(cx::resolveSlot(config, 3, ""), SlotSource{}) << "and finally to automatic";
    EXPECT_EQ(cx::resolveSlot(config, 3, "g"), SlotSource{});
    EXPECT_EQ(cx::resolveSlot(config, 4, "g").kind, SlotSource::Keyboard);
    EXPECT_EQ(cx::resolveSlot(config, 4, "").kind, SlotSource::Auto);
}

// Slots from 8 up are neither read nor written; only the key stored by put remains.
TEST_F(PortSlotSettings, SlotsAboveSevenHaveNoSetting)
{
    put("input.slot.8", "kb");
    EXPECT_FALSE(cx::slotDefined(config, 8, ""));
    EXPECT_EQ(cx::resolveSlot(config, 8, ""), SlotSource{});
    cx::setSlot(config, 9, "", SlotSource{SlotSource::Keyboard, "", 0});
    cx::clearSlot(config, 8, "");
    EXPECT_FALSE(config.dirty);
    EXPECT_EQ(config.entries.size(), 1u);
}

// setSlot refuses in both scopes any source whose text would not parse back or could not be
// stored, including a cast kind value outside those named here; the global "none" and the absent
// game key stay as they were.
TEST_F(PortSlotSettings, SourcesThatWouldNotReadBackAreNotStored)
{
    put("input.slot.1", "none");
    const SlotSource refused[] = {
        slotsPad("", 0),           // empty GUID
        slotsPad("G", 8),          // index out of range
        slotsPad("G", -1),
        slotsPad("a=b", 0),        // a GUID the store refuses inside a key
        slotsPad("G\n", 0),
        slotsPad(std::string("G\0H", 3), 0),
        SlotSource{(SlotSource::Kind)4, "", 0},
    };
    for (const SlotSource &s : refused) {
        cx::setSlot(config, 1, "", s);
        cx::setSlot(config, 1, "g", s);
    }
    EXPECT_FALSE(config.dirty);
    EXPECT_EQ(config.get("input.slot.1"), "none");
    EXPECT_FALSE(config.has("input.game.g.slot.1"));

    // A GUID with "#" reads back whole, so it is stored.
    cx::setSlot(config, 1, "", slotsPad("a#b", 2));
    EXPECT_EQ(config.get("input.slot.1"), "pad:a#b#2");
}

// Slots 0 and 1 are always active; tap1 adds slots 2 to 4 and tap2 adds slots 5 to 7.
TEST(PortSlotActive, TeamTapsActivateTheirSockets)
{
    const struct {
        bool tap1;
        bool tap2;
        const char *active;
    } rows[] = {
        {false, false, "11000000"},
        {true, false, "11111000"},
        {false, true, "11000111"},
        {true, true, "11111111"},
    };
    for (const auto &row : rows) {
        std::string got;
        for (bool a : cx::activeSlots(row.tap1, row.tap2))
            got += a ? '1' : '0';
        EXPECT_EQ(got, row.active) << row.tap1 << row.tap2;
    }
}

// Sources listed shorter than eight leave the remaining slots as SlotSource{}, which is Auto. An
// explicit pad on an active slot takes that pad, or nothing if no such pad is connected, and the
// same pad may go to several slots. Active Auto slots then take the unclaimed pads in order.
// Nobody and keyboard slots get no pad.
TEST(PortSlotAssign, PadsAndTheKeyboardGoToTheActiveSlots)
{
    const SlotSource kb{SlotSource::Keyboard, "", 0};
    const SlotSource none{SlotSource::Nobody, "", 0};
    // In the Team Tap rows, the pad G is reserved only when the slot naming it is active. With
    // tap1 off, slot 2 is inactive, so G, at index 2, falls to the Auto slots in order.
    const struct {
        const char *what;
        SlotSources sources;
        bool tap1;
        bool tap2;
        std::vector<std::string> pads;
        // The keyboard goes to every active slot set to kb. If no active slot is, it goes to
        // keyboardSlot while that slot is active, even when the slot is set to Nobody; otherwise
        // it plays nowhere.
        unsigned keyboardSlot;
        const char *padsOut;
        const char *keyboardOut;
    } rows[] = {
        {"no settings, no pads", {}, false, false, {}, 0, "- - - - - - - - ", "10000000"},
        {"no settings, pads fill slot 0 then 1", {}, false, false, {"A", "B", "C"}, 0, "0 1 - - - - - - ",
         "10000000"},
        {"keyboard slot 1", {}, false, false, {"A"}, 1, "0 - - - - - - - ", "01000000"},
        {"slot 0 kb moves the keyboard off keyboardSlot and takes no pad", {kb}, false, false, {"A", "B"}, 1,
         "- 0 - - - - - - ", "10000000"},
        {"keyboardSlot 1 with slot 1 none still plays slot 1", {SlotSource{}, none}, false, false, {"A", "B"}, 1,
         "0 - - - - - - - ", "01000000"},
        {"an explicit second pad with one connected", {slotsPad("G", 1)}, false, false, {"G"}, 0,
         "- 0 - - - - - - ", "10000000"},
        {"two pads of a GUID, slot 0 on the second", {slotsPad("G", 1)}, false, false, {"G", "G"}, 0,
         "1 0 - - - - - - ", "10000000"},
        {"the GUID is compared exactly", {slotsPad("g", 0)}, false, false, {"G", "g"}, 0, "1 0 - - - - - - ",
         "10000000"},
        {"two slots naming one pad both get it", {slotsPad("G", 0), slotsPad("G", 0)}, false, false, {"H", "G"}, 0,
         "1 1 - - - - - - ", "10000000"},
        {"a Team Tap on port 2 activates slots 5 to 7 only",
         {SlotSource{}, SlotSource{}, slotsPad("G", 0)}, false, true, {"A", "B", "G", "C", "D"}, 0,
         "0 1 - - - 2 3 4 ", "10000000"},
        {"the same choice with a Team Tap on port 1", {SlotSource{}, SlotSource{}, slotsPad("G", 0)}, true, true,
         {"A", "B", "G", "C", "D"}, 0, "0 1 2 3 4 - - - ", "10000000"},
        {"the keyboard on an inactive slot plays nowhere", {SlotSource{}, SlotSource{}, kb}, false, false, {}, 5,
         "- - - - - - - - ", "00000000"},
        {"a keyboard choice on an inactive slot does not move the default",
         {SlotSource{}, SlotSource{}, SlotSource{}, SlotSource{}, SlotSource{}, kb}, false, false, {"A"}, 1,
         "0 - - - - - - - ", "01000000"},
        {"keyboard named twice", {kb, SlotSource{}, SlotSource{}, kb}, true, false, {}, 1, "- - - - - - - - ",
         "10010000"},
        {"keyboardSlot beyond 7", {}, true, true, {}, 8, "- - - - - - - - ", "00000000"},
        {"nobody gets nothing", {none, none}, false, false, {"A", "B"}, 0, "- - - - - - - - ", "10000000"},
        {"the keyboard's default slot may also have a pad", {SlotSource{}, slotsPad("A", 0)}, false, false,
         {"A", "B"}, 1, "1 0 - - - - - - ", "01000000"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The active mask comes from activeSlots, so these rows also depend on that function's
        // mapping of taps to slots.
        const SlotAssignment a = cx::assignSlots(row.sources, cx::activeSlots(row.tap1, row.tap2), row.pads,
                                                 row.keyboardSlot);
        EXPECT_EQ(slotsPads(a), row.padsOut);
        EXPECT_EQ(slotsKeyboard(a), row.keyboardOut);
    }
}
