// The binding store over an in-memory settings store: layer keys, writing,
// clearing and reading controls, the keyboard's port, resolution of the
// layers over the built-in profile, and damaged or unstorable values.
#include "input/binding_store.h"

#include "host/config.h"

#include "tests/frontend/input/profile_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using cx::BindingStore;
using cx::Ctl;
using cx::DeviceClass;
using cx::LayerId;
using cx::Profile;
using cx::Source;

namespace {

using StoreEntries = std::map<std::string, std::string>;

// A layer is content id, device class and pad GUID. An empty content id is the global layer, and
// an empty GUID is the all-pads layer, as the prefixes in OneKeyPrefixPerLayer show.
const LayerId kStoreKbGlobal{"", DeviceClass::Keyboard, ""};
const LayerId kStorePadGlobal{"", DeviceClass::Pad, ""};
const LayerId kStorePadG{"", DeviceClass::Pad, "G"};
const LayerId kStoreKbGame{"cid", DeviceClass::Keyboard, ""};
const LayerId kStorePadGame{"cid", DeviceClass::Pad, ""};
const LayerId kStorePadGGame{"cid", DeviceClass::Pad, "G"};

}  // namespace

// A settings store in memory with a binding store over it; the settings
// start clean so a test can see whether a call changed them.
class BindingStoreTest : public testing::Test
{
protected:
    // The store reads and writes only through this pointer; BindingStoreDetached shows that
    // without it every call does nothing.
    void SetUp() override { store.config = &config; }

    // Clears dirty after seeding, so a later dirty flag can only come from a call on the store.
    void put(const std::string &key, const std::string &value)
    {
        config.set(key, value);
        config.dirty = false;
    }

    // Serializes one control's list; an empty list comes out as "none", which the rows compare
    // against.
    std::string text(const Profile &p, Ctl c) const { return cx::serializeBindings(p.bindings[(int)c]); }

    cx::Config config;
    BindingStore store;
};

// A keyboard layer ignores the GUID. A pad with a GUID gets padguid.<G>., and a game layer inserts
// game.<cid>. ahead of the class part.
TEST(BindingStorePrefix, OneKeyPrefixPerLayer)
{
    const struct {
        LayerId layer;
        const char *prefix;
    } rows[] = {
        {{"", DeviceClass::Keyboard, ""}, "input.kb."},
        {{"", DeviceClass::Keyboard, "G"}, "input.kb."},
        {{"", DeviceClass::Pad, ""}, "input.pad."},
        {{"", DeviceClass::Pad, "G"}, "input.padguid.G."},
        {{"cid", DeviceClass::Keyboard, ""}, "input.game.cid.kb."},
        {{"cid", DeviceClass::Keyboard, "G"}, "input.game.cid.kb."},
        {{"cid", DeviceClass::Pad, ""}, "input.game.cid.pad."},
        {{"cid", DeviceClass::Pad, "G"}, "input.game.cid.padguid.G."},
        // Any other class is a pad class when keys are built.
        {{"", (DeviceClass)7, ""}, "input.pad."},
        {{"cid", (DeviceClass)7, "G"}, "input.game.cid.padguid.G."},
    };
    for (const auto &row : rows)
        EXPECT_EQ(BindingStore::prefix(row.layer), row.prefix)
            << row.layer.contentId << "/" << (int)row.layer.deviceClass << "/" << row.layer.padGuid;
}

TEST_F(BindingStoreTest, SetWritesTheListAndAnEmptyListUnbinds)
{
    // set writes the serialized list under prefix plus the control id and marks the settings
    // changed.
    store.set(kStorePadGame, Ctl::TvMenu, cx::parseBindings("bmisc1~hold,bpaddle1"));
    EXPECT_EQ(config.get("input.game.cid.pad.tvmenu"), "bmisc1~hold,bpaddle1");
    EXPECT_TRUE(config.dirty);

    store.set(kStoreKbGlobal, Ctl::A, {});
    // An empty list is stored as "none", which counts as defined even though get returns nothing.
    EXPECT_EQ(config.get("input.kb.a", "absent"), "none");
    EXPECT_TRUE(store.defined(kStoreKbGlobal, Ctl::A));
    EXPECT_TRUE(store.get(kStoreKbGlobal, Ctl::A).empty());
    // "none" is an override: the built-in X key is gone.
    Profile p = store.resolve(DeviceClass::Keyboard, "", "", {true}, false);
    // A stored "none" overrides instead of falling through, so the built-in k27 for A is replaced.
    EXPECT_EQ(text(p, Ctl::A), "none");
    EXPECT_EQ(p.source[(int)Ctl::A], Source::Global);

    // Clearing makes the layer transparent again.
    store.clear(kStoreKbGlobal, Ctl::A);
    // clear erases the key itself, so resolve reaches the built-in again.
    EXPECT_FALSE(config.has("input.kb.a"));
    EXPECT_FALSE(store.defined(kStoreKbGlobal, Ctl::A));
    p = store.resolve(DeviceClass::Keyboard, "", "", {true}, false);
    EXPECT_EQ(text(p, Ctl::A), "k27");
    EXPECT_EQ(p.source[(int)Ctl::A], Source::Default);
}

TEST_F(BindingStoreTest, ClearLayerErasesOnlyThatLayersControls)
{
    // Fills four layers with every control, then adds a port key and an unknown key. Only the
    // control keys of the cleared layer may vanish.
    for (int c = 0; c < cx::kCtlCount; c++) {
        const std::string id = cx::ctlId((Ctl)c);
        put("input.game.cid.kb." + id, "k4");
        put("input.kb." + id, "k5");
        put("input.game.cid.pad." + id, "ba");
        put("input.game.other.kb." + id, "k6");
    }
    put("input.kb.port", "1");
    put("input.game.cid.kb.unknown", "k7");
    const size_t before = config.entries.size();

    store.clearLayer(kStoreKbGame);
    EXPECT_TRUE(config.dirty);
    // Exactly kCtlCount entries go: the unknown key under the same prefix survives, so clearLayer
    // erases only keys named after controls.
    EXPECT_EQ(config.entries.size(), before - cx::kCtlCount);
    EXPECT_TRUE(config.withPrefix("input.game.cid.kb.") == (std::vector<std::pair<std::string, std::string>>{{"unknown", "k7"}}));
    EXPECT_EQ(config.withPrefix("input.kb.").size(), (size_t)cx::kCtlCount + 1);
    EXPECT_EQ(config.get("input.kb.port"), "1");
    EXPECT_EQ(config.withPrefix("input.game.cid.pad.").size(), (size_t)cx::kCtlCount);
    EXPECT_EQ(config.withPrefix("input.game.other.kb.").size(), (size_t)cx::kCtlCount);

    // An empty layer clears without marking anything changed.
    config.dirty = false;
    store.clearLayer(kStorePadGGame);
    EXPECT_FALSE(config.dirty);
}

// A value is defined when at least one piece parses. "none" is defined and empty, while "",
// "None", ",," and all-bad values are not. Bad pieces are dropped, including " ba" with its space
// and a held axis, and repeats keep their first occurrence, so "k4,k4,k5" reads as "k4,k5".
TEST_F(BindingStoreTest, DefinedAndGetOfStoredValues)
{
    const struct {
        const char *value; // nullptr: the key is absent
        bool defined;
        const char *got;
    } rows[] = {
        {nullptr, false, "none"},
        {"none", true, "none"},
        {"", false, "none"},
        {"k99x", false, "none"},
        {"None", false, "none"},
        {",,", false, "none"},
        {"k4", true, "k4"},
        {"k4~hold", true, "k4~hold"},
        {"k4,k99x", true, "k4"},
        {"k99x,bguide, ba", true, "bguide"},
        {"a+leftx~hold,a-righty", true, "a-righty"},
        {"k4,k4,k5", true, "k4,k5"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(absent)");
        // Cleared per row so one row's key cannot leak into the next.
        config.entries.clear();
        if (row.value)
            put("input.pad.c", row.value);
        EXPECT_EQ(store.defined(kStorePadGlobal, Ctl::C), row.defined);
        EXPECT_EQ(cx::serializeBindings(store.get(kStorePadGlobal, Ctl::C)), row.got);
        // Reading never changes the settings.
        EXPECT_FALSE(config.dirty);
        EXPECT_EQ(config.has("input.pad.c"), row.value != nullptr);
    }
}

TEST_F(BindingStoreTest, KeyboardPortIsZeroOrOne)
{
    // With no key stored the port is 0.
    EXPECT_EQ(store.keyboardPort(), 0);
    const struct {
        const char *stored;
        int port;
    } reads[] = {{"0", 0}, {"1", 1}, {"2", 0}, {"-1", 0}, {"abc", 0}, {"", 0}, {"1x", 1}, {" 1", 1}};
    for (const auto &row : reads) {
        put("input.kb.port", row.stored);
        EXPECT_EQ(store.keyboardPort(), row.port) << row.stored;
    }

    const struct {
        int given;
        const char *stored;
    } writes[] = {{1, "1"}, {0, "0"}, {5, "0"}, {-1, "0"}, {2, "0"}};
    for (const auto &row : writes) {
        store.setKeyboardPort(row.given);
        EXPECT_EQ(config.get("input.kb.port"), row.stored) << row.given;
    }
}

namespace {

// One resolve case: settings seeded before the call, the class, GUID, content id and Share flag
// passed to resolve, and the control whose list and source are checked.
struct StoreResolveRow {
    const char *name;
    std::vector<std::pair<const char *, const char *>> settings;
    DeviceClass deviceClass;
    const char *guid;
    const char *content;
    bool hasShare;
    Ctl ctl;
    const char *bindings;
    Source source;
};

}  // namespace

// Per control, the first defined layer wins in this order: this game and this pad (GamePad), this
// game and all pads (Game), all games and this pad (GlobalPad), all games and all pads or the
// keyboard (Global), then the built-in (Default). An undefined value falls through; a partly valid
// one is used with only its valid pieces.
TEST_F(BindingStoreTest, ResolveTakesTheHighestLayerPerControl)
{
    const auto Kb = DeviceClass::Keyboard;
    const auto Pad = DeviceClass::Pad;
    // The game's "none" is an override for cid only; another game or no game reads the global k4.
    const std::vector<std::pair<const char *, const char *>> gameUnbindsA = {
        {"input.kb.a", "k4"}, {"input.game.cid.kb.a", "none"}};
    const std::vector<std::pair<const char *, const char *>> padAndAllPads = {
        {"input.padguid.G.b", "bx"}, {"input.pad.b", "by"}};
    const std::vector<std::pair<const char *, const char *>> everyLayerC = {
        {"input.game.cid.padguid.G.c", "ba"},
        {"input.game.cid.pad.c", "bb"},
        {"input.padguid.G.c", "bx"},
        {"input.pad.c", "by"}};
    // The Share rows: without Share, a held bmisc1 on a pad's TvMenu becomes a held bguide, and
    // duplicates collapse in first-occurrence order. "bpaddle1,bmisc1~hold,bmisc1,bguide~hold,ba"
    // gives bpaddle1, bguide~hold, bmisc1 (unheld, unchanged), drops the second bguide~hold, then
    // ba.
    const StoreResolveRow rows[] = {
        {"nothing stored: built-in", {}, Kb, "", "", true, Ctl::A, "k27", Source::Default},
        {"the game unbinds a", gameUnbindsA, Kb, "", "cid", true, Ctl::A, "none", Source::Game},
        {"another game keeps the global a", gameUnbindsA, Kb, "", "other", true, Ctl::A, "k4", Source::Global},
        {"no game keeps the global a", gameUnbindsA, Kb, "", "", true, Ctl::A, "k4", Source::Global},
        {"the game layer overrides only its control", gameUnbindsA, Kb, "", "cid", true, Ctl::B, "k29", Source::Default},
        {"pad G's own layer", padAndAllPads, Pad, "G", "", true, Ctl::B, "bx", Source::GlobalPad},
        {"another pad takes all pads", padAndAllPads, Pad, "H", "", true, Ctl::B, "by", Source::Global},
        {"a pad without GUID takes all pads", padAndAllPads, Pad, "", "", true, Ctl::B, "by", Source::Global},
        {"per-game all pads beats pad G's global",
         {{"input.game.cid.pad.c", "bb"}, {"input.padguid.G.c", "bx"}}, Pad, "G", "cid", true, Ctl::C, "bb", Source::Game},
        {"this game and this pad first", everyLayerC, Pad, "G", "cid", true, Ctl::C, "ba", Source::GamePad},
        {"this game, another pad", everyLayerC, Pad, "H", "cid", true, Ctl::C, "bb", Source::Game},
        {"no game, pad G", everyLayerC, Pad, "G", "", true, Ctl::C, "bx", Source::GlobalPad},
        {"no game, another pad", everyLayerC, Pad, "H", "", true, Ctl::C, "by", Source::Global},
        {"an invalid value is not defined", {{"input.pad.option", "k99x"}}, Pad, "G", "", true, Ctl::Option, "bstart",
         Source::Default},
        {"a damaged game value falls through to the global one",
         {{"input.game.cid.kb.a", "k99x"}, {"input.kb.a", "k5"}}, Kb, "", "cid", true, Ctl::A, "k5", Source::Global},
        {"an empty game value falls through", {{"input.game.cid.kb.a", ""}, {"input.kb.a", "k5"}}, Kb, "", "cid", true,
         Ctl::A, "k5", Source::Global},
        {"the valid pieces of a damaged value are used",
         {{"input.game.cid.kb.a", "k99x,k6,,k600"}, {"input.kb.a", "k5"}}, Kb, "", "cid", true, Ctl::A, "k6", Source::Game},
        {"the keyboard ignores a GUID",
         {{"input.padguid.G.a", "ba"}, {"input.game.cid.padguid.G.a", "bb"}, {"input.kb.a", "k9"}}, Kb, "G", "cid", true,
         Ctl::A, "k9", Source::Global},
        {"the keyboard reads no pad layer", {{"input.pad.a", "ba"}}, Kb, "", "", true, Ctl::A, "k27", Source::Default},
        {"a pad reads no keyboard layer", {{"input.kb.a", "k4"}}, Pad, "G", "", true, Ctl::A, "bb", Source::Default},
        {"no Share: held Share becomes held Guide", {{"input.pad.tvmenu", "bmisc1~hold,bguide~hold"}}, Pad, "G", "", false,
         Ctl::TvMenu, "bguide~hold", Source::Global},
        {"Share: the list stays", {{"input.pad.tvmenu", "bmisc1~hold,bguide~hold"}}, Pad, "G", "", true, Ctl::TvMenu,
         "bmisc1~hold,bguide~hold", Source::Global},
        {"no Share: order of first occurrence",
         {{"input.pad.tvmenu", "bpaddle1,bmisc1~hold,bmisc1,bguide~hold,ba"}}, Pad, "G", "", false, Ctl::TvMenu,
         "bpaddle1,bguide~hold,bmisc1,ba", Source::Global},
        {"no Share: only TV-menu bindings change", {{"input.pad.help", "bmisc1~hold"}}, Pad, "G", "", false, Ctl::Help,
         "bmisc1~hold", Source::Global},
        {"no Share on the keyboard changes nothing", {{"input.kb.tvmenu", "bmisc1~hold"}}, Kb, "", "", false, Ctl::TvMenu,
         "bmisc1~hold", Source::Global},
        {"another class: no pad-specific layers", {{"input.padguid.G.b", "bx"}, {"input.pad.b", "by"}}, (DeviceClass)7,
         "G", "", false, Ctl::B, "by", Source::Global},
        {"another class: the pad profile, not rewritten", {}, (DeviceClass)7, "G", "", false, Ctl::A, "bb", Source::Default},
    };
    for (const StoreResolveRow &row : rows) {
        SCOPED_TRACE(row.name);
        config.entries.clear();
        for (const auto &[key, value] : row.settings)
            put(key, value);
        // The braced fourth argument carries only the Share flag, and the last one picks the pro
        // profile (see ResolveLeavesUndefinedControlsBuiltIn).
        const Profile p = store.resolve(row.deviceClass, row.guid, row.content, {row.hasShare}, false);
        EXPECT_EQ(text(p, row.ctl), row.bindings);
        EXPECT_EQ(p.source[(int)row.ctl], row.source);
        EXPECT_TRUE(p.stickDpad);
        // Resolving only reads: a damaged value is left stored and nothing is marked changed.
        EXPECT_FALSE(config.dirty);
    }
}

TEST_F(BindingStoreTest, ResolveLeavesUndefinedControlsBuiltIn)
{
    put("input.game.cid.pad.a", "bx");
    // A damaged value on K0 must leave it built-in in both profiles, while the per-game A still
    // wins.
    put("input.pad.k0", "k99x");
    for (bool pro : {false, true}) {
        SCOPED_TRACE(pro ? "pro" : "standard");
        const Profile builtin = Profile::builtin(DeviceClass::Pad, {true}, pro);
        const Profile p = store.resolve(DeviceClass::Pad, "G", "cid", {true}, pro);
        for (int c = 0; c < cx::kCtlCount; c++) {
            if (c == (int)Ctl::A)
                continue;
            EXPECT_EQ(p.bindings[c], builtin.bindings[c]) << cx::ctlId((Ctl)c);
            EXPECT_EQ(p.source[c], Source::Default) << cx::ctlId((Ctl)c);
        }
        EXPECT_EQ(text(p, Ctl::A), "bx");
        EXPECT_EQ(p.source[(int)Ctl::A], Source::Game);
    }
}

TEST_F(BindingStoreTest, TheSameLayersServeAProControllerPort)
{
    // The all-pads layer holds K0 too, so a pro port reads its controls from the same keys.
    put("input.pad.k0", "ba");
    const Profile p = store.resolve(DeviceClass::Pad, "", "", {true}, true);
    EXPECT_EQ(text(p, Ctl::K0), "ba");
    EXPECT_EQ(p.source[(int)Ctl::K0], Source::Global);
    // K1 has no stored value, and its built-in in the pro profile is empty.
    EXPECT_EQ(text(p, Ctl::K1), "none");
    EXPECT_EQ(p.source[(int)Ctl::K1], Source::Default);
}

TEST_F(BindingStoreTest, DamagedValuesLoseNothingElse)
{
    // Every control of the global keyboard layer damaged in another way,
    // and a per-game layer that defines a few of them properly.
    const char *damage[] = {"k99x", "", " k4", "bnosuch", "a*leftx", "a+leftx~hold", "~hold", "k0", "k512", ",",
                            "None", "b", "k4\t"};
    // The damaged values are spread over every control by c % 13. Since each control still expects
    // Default, every one of them, such as " k4", "k4\t", "b", "k0" or "k512", is undefined on its
    // own.
    const size_t nDamage = sizeof damage / sizeof damage[0];
    for (int c = 0; c < cx::kCtlCount; c++)
        put(std::string("input.kb.") + cx::ctlId((Ctl)c), damage[c % nDamage]);
    put("input.game.cid.kb.up", "k26");
    // Only k19 survives here, and it is enough to make the game layer defined.
    put("input.game.cid.kb.pause", "k99x,k19");

    const Profile builtin = Profile::builtin(DeviceClass::Keyboard, {true}, false);
    const Profile p = store.resolve(DeviceClass::Keyboard, "", "cid", {true}, false);
    for (int c = 0; c < cx::kCtlCount; c++) {
        if (c == (int)Ctl::Up || c == (int)Ctl::Pause)
            continue;
        EXPECT_EQ(p.bindings[c], builtin.bindings[c]) << cx::ctlId((Ctl)c);
        EXPECT_EQ(p.source[c], Source::Default) << cx::ctlId((Ctl)c);
    }
    EXPECT_EQ(text(p, Ctl::Up), "k26");
    EXPECT_EQ(p.source[(int)Ctl::Up], Source::Game);
    EXPECT_EQ(text(p, Ctl::Pause), "k19");
    EXPECT_EQ(p.source[(int)Ctl::Pause], Source::Game);
    // The damaged values stay as they were for the user to fix.
    EXPECT_EQ(config.get("input.kb.up"), "k99x");
    EXPECT_FALSE(config.dirty);
}

TEST_F(BindingStoreTest, KeysTheSettingsRefuseAreNotStored)
{
    put("input.kb.a", "k4");
    const StoreEntries before = config.entries;
    // Content ids or GUIDs holding '=', a line feed, a carriage return or a NUL cannot form a
    // settings key. Every write with them is refused, and reads with them return nothing.
    const LayerId refused[] = {
        {"", DeviceClass::Pad, "G=x"},
        {"", DeviceClass::Pad, "G\nx"},
        {"", DeviceClass::Pad, std::string("G\0x", 3)},
        {"c=id", DeviceClass::Keyboard, ""},
        {"c\rid", DeviceClass::Pad, "G"},
        {std::string("c\0id", 4), DeviceClass::Pad, ""},
    };
    for (const LayerId &layer : refused) {
        // Swallows whatever the refused calls write to stderr, so the test output stays quiet.
        testing::internal::CaptureStderr();
        store.set(layer, Ctl::A, cx::parseBindings("k5"));
        store.set(layer, Ctl::B, {});
        store.clear(layer, Ctl::A);
        store.clearLayer(layer);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(store.defined(layer, Ctl::A));
        EXPECT_TRUE(store.get(layer, Ctl::A).empty());
        EXPECT_EQ(config.entries, before);
        EXPECT_FALSE(config.dirty);
    }
    // Resolving with such names reads the layers that exist.
    const Profile kb = store.resolve(DeviceClass::Keyboard, "", "c=id", {true}, false);
    EXPECT_EQ(text(kb, Ctl::A), "k4");
    // No layer is stored for a pad, so A falls to the built-in pad binding bb.
    const Profile pad = store.resolve(DeviceClass::Pad, "G\nx", "c\rid", {false}, false);
    EXPECT_EQ(text(pad, Ctl::A), "bb");
}

// Gives each test a fresh temporary directory, with Path and Exists resolving names inside it.
class BindingStoreFileTest : public TempDirTest
{
};

TEST_F(BindingStoreFileTest, WritesNeverSaveTheFile)
{
    cx::Config config;
    // Loading a file that does not exist yet succeeds, with empty settings.
    ASSERT_TRUE(config.load(Path("config.ini")));
    BindingStore store;
    store.config = &config;
    store.set(kStoreKbGame, Ctl::A, cx::parseBindings("k4"));
    store.set(kStorePadG, Ctl::B, {});
    store.setKeyboardPort(1);
    store.clear(kStorePadG, Ctl::B);
    store.clearLayer(kStorePadGame);
    EXPECT_TRUE(config.dirty);
    EXPECT_FALSE(Exists(Path("config.ini")));
    // Saving is the caller's step; the values are then in the file.
    ASSERT_TRUE(config.save());
    cx::Config back;
    back.load(Path("config.ini"));
    // pad G's B was written as "none" and then cleared, and the cleared game pad layer held
    // nothing, so only these two keys reach the file.
    EXPECT_EQ(back.entries, (StoreEntries{{"input.game.cid.kb.a", "k4"}, {"input.kb.port", "1"}}));
}

TEST(BindingStoreDetached, WithoutSettingsReadsNothingAndWritesNothing)
{
    // config is left unset, so no call has settings to touch.
    BindingStore store;
    store.set(kStoreKbGlobal, Ctl::A, cx::parseBindings("k4"));
    store.clear(kStoreKbGlobal, Ctl::A);
    store.clearLayer(kStoreKbGlobal);
    store.setKeyboardPort(1);
    EXPECT_FALSE(store.defined(kStoreKbGlobal, Ctl::A));
    EXPECT_TRUE(store.get(kStoreKbGlobal, Ctl::A).empty());
    EXPECT_EQ(store.keyboardPort(), 0);
    const Profile p = store.resolve(DeviceClass::Pad, "G", "cid", {false}, false);
    const Profile builtin = Profile::builtin(DeviceClass::Pad, {false}, false);
    for (int c = 0; c < cx::kCtlCount; c++) {
        EXPECT_EQ(p.bindings[c], builtin.bindings[c]);
        EXPECT_EQ(p.source[c], Source::Default);
    }
}

TEST_F(BindingStoreTest, ControlsOutOfRangeAreIgnored)
{
    // 51 and 200 lie beyond the controls, so neither set nor clear writes a key or marks a change.
    store.set(kStoreKbGlobal, (Ctl)51, cx::parseBindings("k4"));
    store.set(kStoreKbGlobal, (Ctl)200, {});
    store.clear(kStoreKbGlobal, (Ctl)51);
    EXPECT_TRUE(config.entries.empty());
    EXPECT_FALSE(config.dirty);
    // A key with no control id after the prefix is not read for an out-of-range control.
    put("input.kb.", "k4");
    EXPECT_FALSE(store.defined(kStoreKbGlobal, (Ctl)51));
    EXPECT_TRUE(store.get(kStoreKbGlobal, (Ctl)51).empty());
}
