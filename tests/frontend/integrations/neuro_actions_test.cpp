// The Neuro action set: what it offers with and without a game and a profile,
// the definitions the AI sees, the input its actions queue, and the refusals
// that leave the queue untouched.
#include "integrations/neuro_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the test files are compiled together in batches.
namespace neuroactionstest {

using cx::Ctl;
using cx::ctlBit;
using cx::neuro::ActionResult;
using cx::neuro::ActionSet;
using cx::neuro::InputQueue;
using cx::neuro::Json;
using cx::neuro::Macro;
using cx::neuro::Profile;
using cx::neuro::Step;

namespace {

// The generic action names, in the order names() and definitions() list them whenever no profile
// is set or the profile keeps them.
const std::vector<std::string> kGeneric = {"press_buttons", "button_sequence", "hold_buttons", "release_all"};

// The fourth value of an action is the blank gap between repeats and the fifth the most times
// allowed. Fire at times 3 plays 3+2+3+2+3 = 13 frames, while dash allows only 1.
Profile twoActionProfile(bool generic)
{
    Profile p;
    p.gameName = "Game";
    p.titles = {"Game"};
    p.genericActions = generic;
    p.actions.push_back({"fire", "Fire (B).", {{ctlBit(Ctl::B), 3}}, 2, 5});
    // Dash holds Right for 4 frames, then Right with A for 1 frame: 5 frames in all. Its
    // most-times value of 1 makes times 2 a refusal further down.
    p.actions.push_back({"dash", "Dash.", {{ctlBit(Ctl::Right), 4}, {ctlBit(Ctl::Right) | ctlBit(Ctl::A), 1}}, 0, 1});
    return p;
}

// Copies the queue's steps into a vector, so they can be compared with EXPECT_EQ and kept as a
// "before" snapshot while the queue changes.
std::vector<Step> queued(const InputQueue &queue)
{
    return {queue.steps().begin(), queue.steps().end()};
}

// Reads each definition's "name" member in order, so the definitions can be checked against
// names() entry for entry.
std::vector<std::string> definitionNames(const Json &definitions)
{
    std::vector<std::string> names;
    for (const Json &d : definitions.items)
        names.push_back(d["name"].stringValue);
    return names;
}

// The queue is declared before the action set, so it is built first and already exists when the
// set is constructed from it. Each test gets a fresh pair.
struct NeuroActionSet : ::testing::Test {
    InputQueue queue;
    ActionSet actions{queue};
};

}  // namespace

TEST_F(NeuroActionSet, OffersGenericActionsThenTheProfilesOnlyWhileAGameRuns)
{
    const Profile keeps = twoActionProfile(true), own = twoActionProfile(false);
    struct Case {
        bool running;
        const Profile *profile;
        std::vector<std::string> names;
    };
    std::vector<std::string> both = kGeneric;
    both.insert(both.end(), {"fire", "dash"});
    // A profile that keeps the generic actions lists them first and its own after. A profile
    // without them lists only its own. A stopped game offers nothing, even with a profile.
    const Case cases[] = {
        {true, nullptr, kGeneric},
        {true, &keeps, both},
        {true, &own, {"fire", "dash"}},
        {false, nullptr, {}},
        {false, &keeps, {}},
    };
    // The same fixture objects are reused across cases, so each case sets both the running flag
    // and the profile rather than relying on the previous one.
    for (const Case &c : cases) {
        actions.gameRunning = c.running;
        actions.setProfile(c.profile);
        EXPECT_EQ(actions.names(), c.names);
        const Json definitions = actions.definitions();
        EXPECT_EQ(definitions.type, Json::kArrayType);
        EXPECT_EQ(definitionNames(definitions), c.names) << "definitions in the order of the names";
    }
}

TEST_F(NeuroActionSet, DefinitionsDescribeEveryActionAndItsParameters)
{
    const Profile profile = twoActionProfile(true);
    actions.setProfile(&profile);
    const Json definitions = actions.definitions();
    // Six definitions: the four generic actions followed by fire and dash.
    ASSERT_EQ(definitions.items.size(), 6u);
    for (const Json &d : definitions.items) {
        SCOPED_TRACE(d.dump());
        // release_all takes no parameters, so its definition has no schema member.
        EXPECT_EQ(d.members.size(), d["name"].stringValue == "release_all" ? 2u : 3u)
            << "name, description and, with parameters, schema";
        EXPECT_FALSE(d["description"].stringValue.empty());
    }
    // Item 0 is press_buttons, by the order of kGeneric.
    const Json &press = definitions.items[0]["schema"];
    EXPECT_EQ(press["type"].stringValue, "object");
    EXPECT_EQ(press["required"].dump(), R"(["buttons"])");
    EXPECT_EQ(press["properties"]["frames"].dump(), R"({"maximum":600,"minimum":1,"type":"integer"})");
    EXPECT_EQ(press["properties"]["buttons"]["items"]["enum"].dump(),
              R"(["up","down","left","right","a","b","c","option","pause","k0","k1","k2","k3","k4","k5",)"
              R"("k6","k7","k8","k9","star","hash"])");
    // Item 1 is button_sequence: up to 64 steps, each step again limited to 600 frames.
    const Json &sequence = definitions.items[1]["schema"]["properties"]["steps"];
    EXPECT_EQ(sequence["maxItems"].dump(), "64");
    EXPECT_EQ(sequence["items"]["properties"]["frames"]["maximum"].dump(), "600");
    EXPECT_EQ(definitions.items[2]["schema"]["required"].dump(), R"(["buttons"])");
    // Item 4 is fire. Its "times" maximum of 5 comes from the profile, and there is no "required"
    // list, because times may be left out.
    EXPECT_EQ(definitions.items[4].dump(),
              R"({"description":"Fire (B).","name":"fire","schema":{"properties":{"times":)"
              R"({"maximum":5,"minimum":1,"type":"integer"}},"type":"object"}})");
}

TEST_F(NeuroActionSet, GenericActionsQueueStepsAndHeldControls)
{
    ActionResult r = actions.execute("press_buttons", R"({"buttons":["b","left"]})");
    EXPECT_TRUE(r.success);
    // Without "frames" a press lasts 6 frames. Buttons are named in a fixed order (left before b),
    // not in the order they were given.
    EXPECT_EQ(r.message, "pressing left+b for 6 frames");
    // A repeated button folds into a single bit, and 600 is the largest frame count accepted.
    r = actions.execute("press_buttons", R"({"buttons":["k7","k7"],"frames":600})");
    EXPECT_TRUE(r.success) << r.message;
    r = actions.execute("button_sequence",
                        R"({"steps":[{"buttons":["up"],"frames":2},{"frames":10},{"buttons":["c","a"]}]})");
    EXPECT_TRUE(r.success);
    // 2 + 10 + 6 = 18 frames. A step without buttons becomes a pause {0, 10}, and a step without
    // frames gets the default 6.
    EXPECT_EQ(r.message, "playing 3 steps, 18 frames");
    EXPECT_EQ(queued(queue), (std::vector<Step>{{ctlBit(Ctl::Left) | ctlBit(Ctl::B), 6},
                                                 {ctlBit(Ctl::K7), 600},
                                                 {ctlBit(Ctl::Up), 2},
                                                 {0, 10},
                                                 {ctlBit(Ctl::A) | ctlBit(Ctl::C), 6}}));

    r = actions.execute("hold_buttons", R"({"buttons":["up","hash"]})");
    EXPECT_EQ(r.message, "holding up+hash");
    EXPECT_EQ(queue.held(), ctlBit(Ctl::Up) | ctlBit(Ctl::Hash));
    r = actions.execute("hold_buttons", R"({"buttons":["down"]})");
    EXPECT_EQ(queue.held(), ctlBit(Ctl::Down)) << "a hold replaces the held controls";
    // An empty list releases the held buttons here, while press_buttons refuses an empty list.
    r = actions.execute("hold_buttons", R"({"buttons":[]})");
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "released the held buttons");
    EXPECT_EQ(queue.held(), 0u);
    EXPECT_EQ(queue.steps().size(), 5u) << "holding leaves the queued steps alone";

    actions.execute("hold_buttons", R"({"buttons":["a"]})");
    const uint64_t epoch = queue.epoch();
    // Empty parameter text is accepted for release_all, as is "{}" below.
    r = actions.execute("release_all", "");
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(queue.steps().empty());
    EXPECT_EQ(queue.held(), 0u);
    EXPECT_EQ(queue.epoch(), epoch + 1) << "release_all starts a new epoch, so the player drops its copy";
    EXPECT_TRUE(actions.execute("release_all", "{}").success);
}

TEST_F(NeuroActionSet, ProfileActionsRepeatTheirStepsWithGaps)
{
    const Profile profile = twoActionProfile(true);
    actions.setProfile(&profile);
    ActionResult r = actions.execute("fire", R"({"times":3})");
    EXPECT_TRUE(r.success);
    // Three presses of 3 frames with two gaps of 2 frames between them: 13 frames.
    EXPECT_EQ(r.message, "playing fire 3 times, 13 frames");
    const Step b{ctlBit(Ctl::B), 3}, gap{0, 2};
    EXPECT_EQ(queued(queue), (std::vector<Step>{b, gap, b, gap, b}));
    queue.clear();
    // With no parameters at all, times defaults to 1.
    r = actions.execute("dash", "");
    EXPECT_EQ(r.message, "playing dash 1 time, 5 frames");
    EXPECT_EQ(queued(queue), profile.actions[1].steps) << "once when times is not given";
    EXPECT_TRUE(actions.execute("press_buttons", R"({"buttons":["a"]})").success)
        << "the profile keeps the generic actions";
}

TEST_F(NeuroActionSet, RefusalsExplainAndChangeNothing)
{
    const Profile profile = twoActionProfile(false);
    std::string manySteps, longSteps;
    // Builds 65 empty steps, one more than the 64 a sequence may hold.
    for (int n = 0; n < 65; ++n)
        manySteps += std::string(n ? "," : "") + "{}";
    // Seven steps of 600 frames each: every step is valid on its own, but together they last 4200
    // frames, over the 3600 allowed.
    for (int n = 0; n < 7; ++n)
        longSteps += std::string(n ? "," : "") + R"({"frames":600})";
    struct Case {
        const Profile *profile;
        const char *name;
        std::string params;
        std::string message;
    };
    // The name is checked before the parameters, so an unknown name with empty text is refused as
    // unknown. A profile without generic actions also makes the generic names unknown.
    // "{\"buttons\":" is 11 bytes long, hence the end at byte 11.
    const Case cases[] = {
        {nullptr, "jump", "{}", "unknown action \"jump\""},
        {nullptr, "", "", "unknown action \"\""},
        {nullptr, "fire", "{}", "unknown action \"fire\""},
        {&profile, "press_buttons", R"({"buttons":["a"]})", "unknown action \"press_buttons\""},
        {nullptr, "press_buttons", "{\"buttons\":", "the parameters are not JSON: unexpected end at byte 11"},
        {nullptr, "press_buttons", "[\"a\"]", "the parameters must be a JSON object"},
        {nullptr, "release_all", "7", "the parameters must be a JSON object"},
        {nullptr, "press_buttons", "{}", "\"buttons\" must name at least one button"},
        {nullptr, "press_buttons", R"({"buttons":[]})", "\"buttons\" must name at least one button"},
        {nullptr, "press_buttons", R"({"buttons":"a"})", "\"buttons\" must be an array of button names"},
        {nullptr, "press_buttons", R"({"buttons":["a","start"]})", "unknown button \"start\""},
        {nullptr, "press_buttons", R"({"buttons":["overlay"]})", "unknown button \"overlay\""},
        {nullptr, "press_buttons", R"({"buttons":[5]})", "unknown button 5"},
        {nullptr, "press_buttons", R"({"buttons":["a"],"frames":0})", "\"frames\" must be a whole number from 1 to 600"},
        {nullptr, "press_buttons", R"({"buttons":["a"],"frames":601})", "\"frames\" must be a whole number from 1 to 600"},
        {nullptr, "press_buttons", R"({"buttons":["a"],"frames":2.5})", "\"frames\" must be a whole number from 1 to 600"},
        {nullptr, "press_buttons", R"({"buttons":["a"],"frames":"6"})", "\"frames\" must be a whole number from 1 to 600"},
        {nullptr, "press_buttons", R"({"buttons":["a"],"frames":1e300})", "\"frames\" must be a whole number from 1 to 600"},
        {nullptr, "button_sequence", "{}", "\"steps\" must be a list of 1 to 64 steps"},
        {nullptr, "button_sequence", R"({"steps":[]})", "\"steps\" must be a list of 1 to 64 steps"},
        {nullptr, "button_sequence", "{\"steps\":[" + manySteps + "]}", "\"steps\" must be a list of 1 to 64 steps"},
        {nullptr, "button_sequence", "{\"steps\":[" + longSteps + "]}", "the steps last 4200 frames, more than 3600"},
        {nullptr, "button_sequence", R"({"steps":[{"frames":1},5]})", "a step is an object with \"buttons\" and \"frames\""},
        {nullptr, "button_sequence", R"({"steps":[{"buttons":["x"]}]})", "unknown button \"x\""},
        {nullptr, "hold_buttons", "{}", "\"buttons\" must be an array of button names"},
        {nullptr, "hold_buttons", R"({"buttons":["up","b "]})", "unknown button \"b \""},
        {&profile, "fire", R"({"times":0})", "\"times\" must be a whole number from 1 to 5"},
        {&profile, "fire", R"({"times":6})", "\"times\" must be a whole number from 1 to 5"},
        {&profile, "dash", R"({"times":2})", "\"times\" must be a whole number from 1 to 1"},
        {&profile, "fire", R"({"times":true})", "\"times\" must be a whole number from 1 to 5"},
    };
    // Each case seeds one Pause step and a held Option, then checks that the refusal left the
    // steps, the held controls, the change counter and the epoch all as they were.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.params);
        actions.setProfile(c.profile);
        queue.push({ctlBit(Ctl::Pause), 1});
        queue.setHeld(ctlBit(Ctl::Option));
        const std::vector<Step> before = queued(queue);
        const uint64_t changes = queue.changes(), epoch = queue.epoch();
        const ActionResult r = actions.execute(c.name, c.params);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(queued(queue), before);
        EXPECT_EQ(queue.held(), ctlBit(Ctl::Option));
        EXPECT_EQ(queue.changes(), changes);
        EXPECT_EQ(queue.epoch(), epoch);
        // Clearing keeps the next case's "before" at one seeded step instead of letting steps pile
        // up from case to case.
        queue.clear();
    }
}

TEST_F(NeuroActionSet, NothingRunsWhileNoGameRuns)
{
    const Profile profile = twoActionProfile(true);
    actions.setProfile(&profile);
    actions.gameRunning = false;
    // "nonsense" gets the same message, so the running check comes before the name lookup.
    for (const char *name : {"press_buttons", "release_all", "fire", "nonsense"}) {
        const ActionResult r = actions.execute(name, R"({"buttons":["a"]})");
        EXPECT_FALSE(r.success) << name;
        EXPECT_EQ(r.message, "no game is running");
    }
    queue.setHeld(ctlBit(Ctl::A));
    actions.execute("release_all", "");
    EXPECT_EQ(queue.held(), ctlBit(Ctl::A));
    // The fixture's queue starts fresh, so the count of 1 is the setHeld above; the refused
    // release_all added nothing.
    EXPECT_EQ(queue.changes(), 1u) << "only the test's own hold changed the queue";
}

TEST_F(NeuroActionSet, TheQueueStopsGrowingAtTenMinutesOfInput)
{
    const Profile profile = twoActionProfile(true);
    actions.setProfile(&profile);
    // 59 × 600 = 35400 frames queued.
    for (int n = 0; n < 59; ++n)
        ASSERT_TRUE(actions.execute("press_buttons", R"({"buttons":["a"],"frames":600})").success);
    // 35400 + 597 = 35997, leaving 3 frames of room under the 36000-frame limit.
    EXPECT_TRUE(actions.execute("press_buttons", R"({"buttons":["a"],"frames":597})").success);
    ActionResult r = actions.execute("dash", "");
    EXPECT_FALSE(r.success) << "3 more frames fit, dash's 5 do not";
    // Still 60 steps: the refused dash queued none of its two steps, not just the ones that would
    // have fit.
    EXPECT_EQ(queue.steps().size(), 60u);
    // Exactly 3 frames fills the queue to 36000, which is still accepted.
    r = actions.execute("press_buttons", R"({"buttons":["b"],"frames":3})");
    EXPECT_TRUE(r.success) << r.message;
    r = actions.execute("press_buttons", R"({"buttons":["b"],"frames":1})");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "36000 frames of input are still waiting to be played; wait for them");
    EXPECT_FALSE(actions.execute("button_sequence", R"({"steps":[{}]})").success);
    EXPECT_TRUE(actions.execute("hold_buttons", R"({"buttons":["c"]})").success) << "holding queues nothing";
    // Playing 600 frames frees room; fire at times 5 needs 5×3 + 4×2 = 23 frames.
    queue.trim(600);
    EXPECT_TRUE(actions.execute("fire", R"({"times":5})").success) << "room again once frames were played";
}

TEST_F(NeuroActionSet, TheProfileIsReferredToNotCopied)
{
    Profile profile = twoActionProfile(false);
    actions.setProfile(&profile);
    EXPECT_EQ(actions.profile(), &profile);
    // The profile is changed after it was set. Because the set keeps a pointer, the changes show
    // at once: dash disappears and fire now accepts up to 9.
    profile.actions.pop_back();
    profile.actions[0].maxTimes = 9;
    EXPECT_EQ(actions.names(), (std::vector<std::string>{"fire"}));
    EXPECT_TRUE(actions.execute("fire", R"({"times":9})").success);
    EXPECT_FALSE(actions.execute("dash", "").success) << "an action of a stale profile is refused";
    // Setting no profile brings back exactly the generic actions.
    actions.setProfile(nullptr);
    EXPECT_EQ(actions.names(), kGeneric);
    EXPECT_FALSE(actions.execute("fire", "").success);
}

}  // namespace neuroactionstest
