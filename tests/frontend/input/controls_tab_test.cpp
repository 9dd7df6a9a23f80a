// The controls tab's decisions without drawing: the device fall-back and the
// edited layer, the device texts, the source column, the "Bound to" text,
// the Guide warning, the capture prompt, the family choice, the menu-button
// key tests and the widths; and the store operations behind Unbind and
// Default as the table shows them.
#include "input/remap_ui.h"

#include "host/config.h"
#include "input/binding_store.h"
#include "input/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::controlstab::TabPad;

// Two connected pads in port order; the third field says whether the pad has a Share button. The
// first has one and the second does not, which the Guide warning cases rely on. Device index 2
// names the first pad and 3 the second.
const std::vector<TabPad> kControlsTabTwoPads = {{"Xbox Controller", "guid-x", true},
                                                 {"DualSense", "guid-d", false}};

// Builds a Button binding from a code and a hold flag. Every other field keeps its default, so two
// calls with equal arguments give bindings with equal display() text.
cx::Binding ControlsTabButton(int32_t code, bool hold)
{
    cx::Binding b;
    b.kind = cx::Binding::Button;
    b.code = code;
    b.hold = hold;
    return b;
}

}  // namespace

TEST(ControlsTab, ADeviceWhosePadWentAwayFallsBackToEveryGamepad)
{
    // One clampDevice case: the stored device index, the number of connected pads, and the index
    // the tab must end up on.
    struct Case {
        int device;
        size_t pads;
        int want;
    };
    // The tab's devices are 0 keyboard, 1 every gamepad, then one per pad, so the last valid index
    // is pads + 1. For example {3, 2, 3} keeps index 3, while {4, 2, 1} and {3, 1, 1} fall back to
    // the all-pads entry. With no pads, {2, 0, 1} also falls back to all pads. A negative index,
    // as in {-2, 1, 0}, goes to the keyboard instead.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 2, 3}, {4, 2, 1}, {3, 1, 1}, {-2, 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(cx::controlstab::clampDevice(c.device, c.pads), c.want) << c.device << " with " << c.pads;
}

TEST(ControlsTab, TheEditedLayer)
{
    struct Case {
        int device;
        int scope;
        const char *content;
        const char *wantContent;
        cx::DeviceClass wantClass;
        const char *wantGuid;
    };
    // Scope 0 gives an empty content id and scope 1 carries the game's id. Device 0 is the
    // Keyboard class, device 1 is the Pad class with no guid, and device 2 or above is the Pad
    // class with the guid of pad device - 2.
    const Case cases[] = {
        {0, 0, "game1", "", cx::DeviceClass::Keyboard, ""},
        {0, 1, "game1", "game1", cx::DeviceClass::Keyboard, ""},
        {1, 1, "game1", "game1", cx::DeviceClass::Pad, ""},
        {1, 0, "", "", cx::DeviceClass::Pad, ""},
        {2, 0, "", "", cx::DeviceClass::Pad, "guid-x"},
        {3, 1, "game1", "game1", cx::DeviceClass::Pad, "guid-d"},
        // Without a game the scope is held at every game by the tab: no content id.
        {3, 1, "", "", cx::DeviceClass::Pad, "guid-d"},
    };
    for (const Case &c : cases) {
        // editedLayer reads the pad list only for a model device, so index 3 resolves to the
        // second entry, "guid-d".
        const cx::LayerId layer = cx::controlstab::editedLayer(c.device, c.scope, c.content, kControlsTabTwoPads);
        EXPECT_EQ(layer.contentId, c.wantContent) << c.device << "/" << c.scope;
        EXPECT_EQ(layer.deviceClass, c.wantClass) << c.device << "/" << c.scope;
        EXPECT_EQ(layer.padGuid, c.wantGuid) << c.device << "/" << c.scope;
    }
}

TEST(ControlsTab, DeviceTextsNumberThePadsByPort)
{
    // The list text numbers ports from 1 and adds the model note. Only pad entries carry a port.
    const std::vector<std::string> want = {"Keyboard", "Gamepads (every controller)",
                                           "Xbox Controller (this model, port 1)", "DualSense (this model, port 2)"};
    EXPECT_EQ(cx::controlstab::deviceItems(kControlsTabTwoPads), want);
    EXPECT_EQ(cx::controlstab::devicePreview(0, kControlsTabTwoPads), "Keyboard");
    EXPECT_EQ(cx::controlstab::devicePreview(1, kControlsTabTwoPads), "Gamepads (every controller)");
    // The closed-combo preview keeps the model note but drops the port. Device 3 therefore shows
    // "(this model)" and no port number.
    EXPECT_EQ(cx::controlstab::devicePreview(3, kControlsTabTwoPads), "DualSense (this model)");
}

TEST(ControlsTab, SourceColumn)
{
    // Each Source maps to a fixed short label; a value outside the enum (9 here) yields an empty
    // string rather than failing.
    const std::pair<cx::Source, const char *> cases[] = {{cx::Source::Default, "default"},
                                                         {cx::Source::Global, "global"},
                                                         {cx::Source::GlobalPad, "controller"},
                                                         {cx::Source::Game, "this game"},
                                                         {cx::Source::GamePad, "game+pad"},
                                                         {(cx::Source)9, ""}};
    for (const auto &[source, want] : cases)
        EXPECT_STREQ(cx::controlstab::sourceShort(source), want) << (int)source;
}

TEST(ControlsTab, BoundText)
{
    // Code 15 held is the binding that boundText describes as "Share (hold)".
    const cx::Binding share = ControlsTabButton(15, true);
    const cx::Binding a = ControlsTabButton(0, false);
    // An empty row always reads "(unbound)", whatever the flag and device.
    EXPECT_EQ(cx::controlstab::boundText({}, false, 0), "(unbound)");
    // Several bindings are joined with ", " in row order, each by its own display() text.
    EXPECT_EQ(cx::controlstab::boundText({a, share}, false, 1), a.display() + ", " + share.display());
    // With the flag set on device 1 (every gamepad), a single held Share binding also names the
    // held Guide used on pads that have no Share.
    EXPECT_EQ(cx::controlstab::boundText({share}, true, 1), "Share (hold); Guide (hold) on pads without Share");
    // The same row on a model device (index 2) shows only its own binding, even with the flag set.
    EXPECT_EQ(cx::controlstab::boundText({share}, true, 2), share.display()) << "one model shows its own binding";
    // An unheld Share binding never gains the Guide note.
    EXPECT_EQ(cx::controlstab::boundText({ControlsTabButton(15, false)}, true, 1), ControlsTabButton(15, false).display());
}

TEST(ControlsTab, GuideWarning)
{
    // A single pad that reports a Share button, so no connected pad lacks one.
    const std::vector<TabPad> withShare = {{"Xbox Controller", "guid-x", true}};
    const std::vector<cx::Binding> heldShare = {ControlsTabButton(15, true)};
    // Code 5 held is the Guide binding whose hold triggers the warning on any device.
    const std::vector<cx::Binding> heldGuide = {ControlsTabButton(5, true)};
    const std::vector<cx::Binding> pressedGuide = {ControlsTabButton(5, false)};
    struct Case {
        int device;
        std::vector<TabPad> pads;
        std::vector<cx::Binding> row;
        bool want;
    };
    // The warning is raised on device 1 when a held Share is bound and some connected pad lacks
    // Share, or on any device when the row holds a held Guide. A pressed Guide alone gives no
    // warning.
    const Case cases[] = {
        {1, kControlsTabTwoPads, heldShare, true},  // a connected pad lacks Share
        {1, withShare, heldShare, false},           // every pad has Share, no held Guide
        {2, kControlsTabTwoPads, heldShare, false}, // one model: the pads do not count
        {0, {}, heldGuide, true},                   // any device with a held Guide
        {2, withShare, heldGuide, true},
        {0, {}, pressedGuide, false},
    };
    // Indexed by position so that a failing case reports its number.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(cx::controlstab::guideWarning(cases[i].device, cases[i].pads, cases[i].row), cases[i].want) << i;
}

TEST(ControlsTab, CapturePrompt)
{
    // The arguments are (menu button, label, keyboard device). A keyboard asks for a key; a pad
    // outside the menu asks for a button, stick or trigger.
    EXPECT_EQ(cx::controlstab::capturePrompt(false, "A", true), "Press a key for \"A\"  (Esc cancels)");
    EXPECT_EQ(cx::controlstab::capturePrompt(false, "A", false),
              "Press a gamepad button or push a stick/trigger for \"A\"  (Esc cancels)");
    // For a menu button the prompt asks for a gamepad button only and says it is the menu's,
    // whatever the device flag.
    EXPECT_EQ(cx::controlstab::capturePrompt(true, "Confirm", false),
              "Press a gamepad button for the menu's \"Confirm\"  (Esc cancels)");
    // A label too long for the buffer is cut, never overruns it.
    EXPECT_EQ(cx::controlstab::capturePrompt(false, std::string(400, 'x').c_str(), true).size(), 191u);
}

TEST(ControlsTab, FamilyChoiceChangesOnlyWhatIsNotInForce)
{
    // Left with the familySet value familyNavProfile gives; the cases treat this profile as being
    // on Auto with PlayStation in force.
    cx::NavProfile automatic = cx::familyNavProfile(cx::PadFamily::PlayStation);
    cx::NavProfile chosen = cx::familyNavProfile(cx::PadFamily::Switch);
    // Marks Switch as the user's own choice, so item 0 (Auto) becomes a change.
    chosen.familySet = true;
    const cx::PadFamily detected = cx::PadFamily::PlayStation;
    struct Case {
        const cx::NavProfile *profile;
        int item;
        std::string want;
    };
    // Items are 0 Auto, 1 Xbox, 2 PlayStation, 3 Switch and 4 Generic, as these cases bear out. An
    // item outside the list (7) changes nothing.
    const Case cases[] = {
        {&automatic, 0, ""},                                            // Auto while on Auto
        {&automatic, 2, ""},                                            // the detected family keeps Auto
        {&automatic, 1, cx::familyKey(cx::PadFamily::Xbox)},
        {&chosen, 0, "auto"},
        {&chosen, 3, ""},                                               // the chosen family
        {&chosen, 2, cx::familyKey(cx::PadFamily::PlayStation)},
        {&chosen, 4, cx::familyKey(cx::PadFamily::Generic)},
        {&chosen, 7, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cx::controlstab::familyChoice(*c.profile, detected, c.item), c.want) << c.item;
        // familyChoiceChanges must be true exactly when familyChoice returns a key to store, and
        // false for every empty result.
        EXPECT_EQ(cx::controlstab::familyChoiceChanges(*c.profile, detected, c.item), !c.want.empty()) << c.item;
    }
}

TEST(ControlsTab, MenuButtonKeysEnableTheResetButtons)
{
    cx::Config config;
    // A sample guid; every key of its model goes under navKeyPrefix(guid).
    const std::string guid = "030000005e040000ea02000000007801";
    EXPECT_FALSE(cx::controlstab::navKeysStored(config, guid));
    EXPECT_FALSE(cx::controlstab::navKeyStored(config, guid, cx::tv::Intent::Confirm));
    // Storing a single intent's key is enough for navKeysStored to report the model, which enables
    // the tab's reset-all button.
    config.set(cx::navKeyPrefix(guid) + cx::navIntentKey(cx::tv::Intent::Back), "b1");
    EXPECT_TRUE(cx::controlstab::navKeysStored(config, guid));
    EXPECT_TRUE(cx::controlstab::navKeyStored(config, guid, cx::tv::Intent::Back));
    EXPECT_FALSE(cx::controlstab::navKeyStored(config, guid, cx::tv::Intent::Confirm));
    // An empty guid never reports stored keys, even with keys stored for other models.
    EXPECT_FALSE(cx::controlstab::navKeysStored(config, "")) << "no model, no keys";
    // clearNavProfile removes the model's keys, so the reset buttons go back to disabled.
    cx::clearNavProfile(config, guid);
    EXPECT_FALSE(cx::controlstab::navKeysStored(config, guid));
}

TEST(ControlsTab, Widths)
{
    // The unit passed to every width helper; each expected value below is for 10.
    const float f = 10.0f;
    // deviceWidth caps at 280 on a wide row and shrinks through 180 and 120, but never exceeds the
    // available width (60 stays 60).
    EXPECT_FLOAT_EQ(cx::controlstab::deviceWidth(1000.0f, f), 280.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::deviceWidth(300.0f, f), 180.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::deviceWidth(150.0f, f), 120.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::deviceWidth(60.0f, f), 60.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::keyboardPortWidth(1000.0f, f), 140.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::keyboardPortWidth(300.0f, f), 120.0f);
    // keyboardPortWidth never goes below 1, even with no space at all.
    EXPECT_FLOAT_EQ(cx::controlstab::keyboardPortWidth(0.0f, f), 1.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::familyWidth(1000.0f, f), 180.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::familyWidth(200.0f, f), 100.0f);
    // bindsHeight gives 400 at 1000, 230 at 300 and 80 at 100.
    EXPECT_FLOAT_EQ(cx::controlstab::bindsHeight(1000.0f, f), 400.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::bindsHeight(300.0f, f), 230.0f);
    EXPECT_FLOAT_EQ(cx::controlstab::bindsHeight(100.0f, f), 80.0f);
}

TEST(ControlsTab, UnbindAndDefaultOnTheKeyboardsGlobalLayer)
{
    cx::Config config;
    cx::BindingStore store;
    store.config = &config;
    // Keyboard, every game, no content id; the pad list is empty because only a model device reads
    // it.
    const cx::LayerId layer = cx::controlstab::editedLayer(0, 0, "", {});
    // The same caps and flag are passed to every resolve below, so only the store changes between
    // them.
    const cx::PadCaps caps{true};
    const cx::Profile before = store.resolve(layer.deviceClass, layer.padGuid, layer.contentId, caps, false);
    const size_t a = (size_t)cx::Ctl::A;
    // ASSERT, not EXPECT: the later checks compare against this default and mean nothing without
    // one.
    ASSERT_FALSE(before.bindings[a].empty());
    EXPECT_EQ(before.source[a], cx::Source::Default);
    // defined() reports whether the layer itself holds an entry for the control, and the Default
    // button follows it.
    EXPECT_FALSE(store.defined(layer, cx::Ctl::A)) << "Default starts disabled";

    // An empty list is stored as an entry of its own. It hides the default rather than falling
    // through to it.
    store.set(layer, cx::Ctl::A, {}); // Unbind
    const cx::Profile unbound = store.resolve(layer.deviceClass, layer.padGuid, layer.contentId, caps, false);
    // The stored empty list reads as unbound and is reported as coming from the global layer.
    EXPECT_EQ(cx::controlstab::boundText(unbound.bindings[a], false, 0), "(unbound)");
    EXPECT_STREQ(cx::controlstab::sourceShort(unbound.source[a]), "global");
    EXPECT_TRUE(store.defined(layer, cx::Ctl::A)) << "Default is enabled";

    // clear() removes the layer's entry, so resolve falls through to the built-in binding again.
    store.clear(layer, cx::Ctl::A); // Default
    const cx::Profile back = store.resolve(layer.deviceClass, layer.padGuid, layer.contentId, caps, false);
    EXPECT_EQ(cx::controlstab::boundText(back.bindings[a], false, 0), cx::controlstab::boundText(before.bindings[a], false, 0));
    EXPECT_STREQ(cx::controlstab::sourceShort(back.source[a]), "default");
}

TEST(ControlsTab, OnAPadModelLayerAControlOfTheAllPadsLayerIsGlobalAndNotDefined)
{
    cx::Config config;
    cx::BindingStore store;
    store.config = &config;
    // Device 1 gives the all-pads layer and device 2 the first pad's model layer, both for every
    // game.
    const cx::LayerId allPads = cx::controlstab::editedLayer(1, 0, "", kControlsTabTwoPads);
    const cx::LayerId model = cx::controlstab::editedLayer(2, 0, "", kControlsTabTwoPads);
    store.set(allPads, cx::Ctl::B, {ControlsTabButton(3, false)});
    // Resolving for the model still sees the all-pads entry, labelled "global" rather than
    // "controller".
    const cx::Profile shown = store.resolve(model.deviceClass, model.padGuid, model.contentId, cx::PadCaps{true}, false);
    EXPECT_STREQ(cx::controlstab::sourceShort(shown.source[(size_t)cx::Ctl::B]), "global");
    // defined() looks only at the layer asked for. The model's Default button therefore stays off
    // even though the row shows a non-default binding.
    EXPECT_FALSE(store.defined(model, cx::Ctl::B)) << "its Default stays disabled";
    EXPECT_TRUE(store.defined(allPads, cx::Ctl::B));
}
