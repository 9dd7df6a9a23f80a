// The Neuro game-API link: every outgoing message byte for byte, the handling
// of the server's messages, the timing of forces, and the registrations that
// follow the action set. Sends and log lines are captured in vectors.
#include "integrations/neuro_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the test files are compiled together in batches.
namespace neurolinktest {

using cx::Ctl;
using cx::ctlBit;
using cx::neuro::ActionSet;
using cx::neuro::InputQueue;
using cx::neuro::Json;
using cx::neuro::Link;
using cx::neuro::Macro;
using cx::neuro::Profile;
using cx::neuro::Step;

namespace {

// The link's default force query; forceWith builds every expected force around it, so changing the
// default breaks each force expectation here along with the check in the first test.
const std::string kQuery = "The game is running in real time. Choose your next move.";

// One step that presses A for 2 frames, followed by 0 and 1. The trailing 1 matches the "times"
// schema of exactly 1 that macroDefinition writes out for these macros.
Macro macro(const char *name, const char *description)
{
    return {name, description, {{ctlBit(Ctl::A), 2}}, 0, 1};
}

// A profile of its own actions only, named by `names`.
Profile ownActions(std::vector<const char *> names, const char *about = "")
{
    // With genericActions off, the action set offers only the named macros. Each macro's
    // description is its name followed by a period, which is the text macroDefinition expects.
    Profile p;
    p.gameName = "Game";
    p.titles = {"Game"};
    p.about = about;
    p.genericActions = false;
    for (const char *name : names)
        p.actions.push_back(macro(name, (std::string(name) + ".").c_str()));
    return p;
}

// The definition a one-time macro gets, written out.
std::string macroDefinition(const char *name)
{
    // The members appear in key order (description, name, schema) because the link's JSON output
    // sorts object keys. The action test shows the same thing: "frames" sent before "buttons"
    // comes back after it.
    return std::string(R"({"description":")") + name + R"(.","name":")" + name +
           R"(","schema":{"properties":{"times":{"maximum":1,"minimum":1,"type":"integer"}},"type":"object"}})";
}

std::string envelope(const std::string &command, const std::string &data)
{
    // The members are command, data, game, which is again key order. "Atari Jaguar" is the game
    // name the link starts with.
    return R"({"command":")" + command + R"(","data":)" + data + R"(,"game":"Atari Jaguar"})";
}

// The members are constructed in declaration order, and each one takes a reference to the one
// before it: the action set to the queue, the link to the action set. Reordering them would hand
// over references to objects not yet built.
struct NeuroLink : ::testing::Test {
    InputQueue queue;
    ActionSet actions{queue};
    Link link{actions};
    std::vector<std::string> sent, logged;

    NeuroLink()
    {
        // Installed in the constructor so that every test sees all sends and log lines, including
        // those from onConnected.
        link.send = [this](const std::string &text) { sent.push_back(text); };
        link.log = [this](const std::string &line) { logged.push_back(line); };
    }
    void connect()
    {
        // Clears the start-up traffic so that a test's expectations cover only what comes after
        // the connection.
        link.onConnected();
        sent.clear();
        logged.clear();
    }
    std::string forceWith(const std::string &names, const std::string &state = "")
    {
        // The "state" member is added only for a non-empty state text, matching the link, which
        // leaves it out in that case.
        return envelope("actions/force", R"({"action_names":)" + names +
                                             R"(,"ephemeral_context":true,"priority":"low","query":")" + kQuery +
                                             "\"" + (state.empty() ? "" : R"(,"state":")" + state + "\"") + "}");
    }
};

}  // namespace

TEST_F(NeuroLink, StartsWithTheInitialFieldValues)
{
    EXPECT_TRUE(link.autoForce);
    EXPECT_EQ(link.forceInterval, 1.0);
    EXPECT_EQ(link.forceTimeout, 60.0);
    EXPECT_EQ(link.forceQuery, kQuery);
    EXPECT_EQ(&link.actionSet, &actions);
    EXPECT_EQ(link.game, "Atari Jaguar");
    EXPECT_FALSE(link.connected);
    EXPECT_TRUE(link.registered.empty());
    EXPECT_FALSE(link.forcePending);
    EXPECT_EQ(link.forceSentAt, 0.0);
    // A value of -1 means no forceable interval is being counted.
    EXPECT_EQ(link.idleSince, -1.0);
    EXPECT_EQ(link.actionsReceived, 0u);
    EXPECT_EQ(link.forcesSent, 0u);
    EXPECT_EQ(link.lastAction, "");
}

TEST_F(NeuroLink, ConnectingSendsStartupTheActionsAndTheProfilesAbout)
{
    const Profile profile = ownActions({"fire", "jump"}, "About \"the\" game.");
    actions.setProfile(&profile);
    // Both are set before connecting to show that onConnected clears a pending force and stops the
    // idle count.
    link.forcePending = true;
    link.idleSince = 3.0;
    link.onConnected();
    // The order is start-up, then registration of the current actions, then the profile's about
    // text as a silent context. The quotes inside the about text come out JSON-escaped.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        R"({"command":"startup","game":"Atari Jaguar"})",
                        envelope("actions/register",
                                 R"({"actions":[)" + macroDefinition("fire") + "," + macroDefinition("jump") + "]}"),
                        envelope("context", R"({"message":"About \"the\" game.","silent":true})"),
                    }));
    EXPECT_EQ(logged, (std::vector<std::string>{"neuro: connected as \"Atari Jaguar\", 2 actions"}));
    EXPECT_TRUE(link.connected);
    EXPECT_FALSE(link.forcePending);
    EXPECT_EQ(link.idleSince, -1.0);
    EXPECT_EQ(link.registered, (std::vector<std::string>{"fire", "jump"}));

    // Without a game: the start-up alone; without an about text: no context.
    for (bool running : {false, true}) {
        const Profile silent = ownActions({"fire"});
        actions.setProfile(&silent);
        actions.gameRunning = running;
        // Disconnecting first resets the connection and the registrations, so the reconnect sends
        // everything again.
        link.onDisconnected();
        sent.clear();
        logged.clear();
        link.onConnected();
        ASSERT_EQ(sent.size(), running ? 2u : 1u);
        EXPECT_EQ(sent[0], R"({"command":"startup","game":"Atari Jaguar"})");
        EXPECT_EQ(logged, (std::vector<std::string>{running ? "neuro: connected as \"Atari Jaguar\", 1 actions"
                                                            : "neuro: connected as \"Atari Jaguar\", 0 actions"}));
    }
}

TEST_F(NeuroLink, BuildsEveryOutgoingMessageByteForByte)
{
    const Profile profile = ownActions({"a", "b", "c"});
    actions.setProfile(&profile);
    struct Case {
        std::string built, expected;
    };
    const Case cases[] = {
        {link.registerMessage({"c", "missing", "a"}),
         envelope("actions/register", R"({"actions":[)" + macroDefinition("a") + "," + macroDefinition("c") + "]}")},
        {link.registerMessage({}), envelope("actions/register", R"({"actions":[]})")},
        {link.unregisterMessage({"b", "a"}), envelope("actions/unregister", R"({"action_names":["b","a"]})")},
        {link.unregisterMessage({}), envelope("actions/unregister", R"({"action_names":[]})")},
        {link.forceMessage(""), forceWith(R"(["a","b","c"])")},
        {link.forceMessage("# Game\n- Status: running\n"),
         forceWith(R"(["a","b","c"])", R"(# Game\n- Status: running\n)")},
        {link.resultMessage("7", true, ""), envelope("action/result", R"({"id":"7","success":true})")},
        {link.resultMessage("null", false, "no game is running"),
         envelope("action/result", R"({"id":"null","message":"no game is running","success":false})")},
        {link.startupMessage(), R"({"command":"startup","game":"Atari Jaguar"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built, c.expected);

    // The game name is JSON-escaped inside the start-up message.
    link.game = "Tempest \"2000\"";
    EXPECT_EQ(link.startupMessage(), R"({"command":"startup","game":"Tempest \"2000\""})");
    EXPECT_TRUE(sent.empty()) << "builders send nothing";
}

TEST_F(NeuroLink, ContextsAndOtherMessagesGoOutOnlyWhileConnected)
{
    // Before onConnected, contexts and raw messages are dropped rather than queued; connect()
    // clears nothing here, so sent stays empty.
    link.context("The game is paused.", true);
    link.out("x", Json::object());
    EXPECT_TRUE(sent.empty());
    connect();
    link.context("A new game was loaded: Tempest 2000.", false);
    // An empty context is still sent; only the connection state decides whether it goes out.
    link.context("", true);
    link.out("x", Json::object());
    // A default Json as data leaves the "data" member out entirely, whereas an empty object is
    // written as {}.
    link.out("y", Json());
    EXPECT_EQ(sent, (std::vector<std::string>{
                        envelope("context", R"({"message":"A new game was loaded: Tempest 2000.","silent":false})"),
                        envelope("context", R"({"message":"","silent":true})"),
                        R"({"command":"x","data":{},"game":"Atari Jaguar"})",
                        R"({"command":"y","game":"Atari Jaguar"})",
                    }));
    // With no send callback, onConnected and even a tick that would force still run without
    // sending anything and without crashing.
    link.send = nullptr;
    link.context("dropped", true);
    link.onConnected();
    link.tick(0, true, "");
    link.tick(5, true, "");
    EXPECT_EQ(sent.size(), 4u) << "an empty send callback sends nothing";
}

TEST_F(NeuroLink, AnActionRunsWithItsParametersAndIsAnswered)
{
    connect();
    // The numeric id 7 is answered as the string "7". The parameter object is re-serialised with
    // sorted keys, so lastAction is the name, a space, then that text.
    link.onMessage(R"({"command":"action","game":"x","data":{"id":7,"name":"press_buttons",)"
                   R"("data":{"frames":2,"buttons":["a"]}}})");
    EXPECT_EQ(link.lastAction, R"(press_buttons {"buttons":["a"],"frames":2})");
    EXPECT_EQ(logged, (std::vector<std::string>{R"(neuro: action press_buttons {"buttons":["a"],"frames":2})"}));
    EXPECT_EQ(sent, (std::vector<std::string>{envelope(
                        "action/result", R"({"id":"7","message":"pressing a for 2 frames","success":true})")}));
    EXPECT_EQ(std::vector<Step>(queue.steps().begin(), queue.steps().end()),
              (std::vector<Step>{{ctlBit(Ctl::A), 2}}));

    sent.clear();
    // When "data" is a string, it is taken as parameter text and kept verbatim, spaces included.
    // With no id, the result carries "null".
    link.onMessage(R"({"command":"action","data":{"name":"hold_buttons","data":"{\"buttons\": [\"b\"]}"}})");
    EXPECT_EQ(link.lastAction, R"(hold_buttons {"buttons": ["b"]})") << "a string is the parameter text as sent";
    EXPECT_EQ(sent, (std::vector<std::string>{
                        envelope("action/result", R"({"id":"null","message":"holding b","success":true})")}));
    EXPECT_EQ(queue.held(), ctlBit(Ctl::B));

    sent.clear();
    // Null data means no parameters, so lastAction is the bare name.
    link.onMessage(R"({"command":"action","data":{"id":"abc","name":"release_all","data":null}})");
    EXPECT_EQ(link.lastAction, "release_all") << "no parameters, no space";
    EXPECT_EQ(sent[0], envelope("action/result", R"({"id":"abc","message":"released every button and dropped the )"
                                                 R"(waiting input","success":true})"));
    // Every action counts, whatever its outcome.
    EXPECT_EQ(link.actionsReceived, 3u);
}

TEST_F(NeuroLink, ARefusedActionIsAnsweredAndLeavesAPendingForcePending)
{
    connect();
    // Ticks at 0 and 1 are one full forceInterval (1.0) apart, so the second tick sends a force
    // and leaves it pending.
    link.tick(0, true, "");
    link.tick(1, true, "");
    ASSERT_TRUE(link.forcePending);
    sent.clear();
    logged.clear();
    // A refusal is answered with success false. The log and lastAction append two spaces, "->
    // refused:" and the reason. The queue is left untouched.
    link.onMessage(R"({"command":"action","data":{"id":"1","name":"jump","data":"{}"}})");
    EXPECT_EQ(sent, (std::vector<std::string>{envelope(
                        "action/result", R"({"id":"1","message":"unknown action \"jump\"","success":false})")}));
    EXPECT_EQ(logged, (std::vector<std::string>{"neuro: action jump {}  -> refused: unknown action \"jump\""}));
    EXPECT_EQ(link.lastAction, "jump {}  -> refused: unknown action \"jump\"");
    EXPECT_TRUE(link.forcePending);
    EXPECT_EQ(link.actionsReceived, 1u);
    EXPECT_TRUE(queue.steps().empty());

    // Only a successful action clears the pending force.
    link.onMessage(R"({"command":"action","data":{"name":"press_buttons","data":{"buttons":["c"]}}})");
    EXPECT_FALSE(link.forcePending) << "a successful action ends the wait";
}

TEST_F(NeuroLink, ActionsRunWithoutAConnectionButAreAnsweredOnlyOnOne)
{
    // A null data value has no name, so lastAction begins with the empty name and goes straight to
    // the refusal text.
    link.handleAction(Json());
    EXPECT_EQ(link.lastAction, "  -> refused: unknown action \"\"");
    // Without a connection, the tick starts no count and sends nothing.
    link.tick(0, true, "");
    link.idleSince = 4.0;
    Json data = Json::object();
    data.set("name", Json::string("press_buttons"));
    data.set("data", Json::string(R"({"buttons":["up"]})"));
    // The action still queues its step and resets idleSince without a connection; only the answer
    // is withheld.
    link.handleAction(data);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(queue.steps().size(), 1u);
    EXPECT_EQ(link.idleSince, -1.0);
    EXPECT_EQ(link.actionsReceived, 2u);
}

TEST_F(NeuroLink, OtherIncomingTextsAreLoggedAndIgnored)
{
    connect();
    std::string deep;
    for (int n = 0; n < 40; ++n)
        deep += R"({"a":)";
    // Each level "{"a": takes five bytes, so the reported byte 165 is where the 34th object opens.
    deep += "1" + std::string(40, '}');
    struct Case {
        std::string text;
        std::string log;
    };
    // A message that parses but is not an object gets an empty reason, while a parse failure
    // reports the parser's reason. In the trailing-characters case, the 20-byte object and a
    // skipped space put the "x" at byte 21.
    const Case cases[] = {
        {"[1,2]", "neuro: ignored a message that is not a JSON object ()"},
        {"\"action\"", "neuro: ignored a message that is not a JSON object ()"},
        {"hello", "neuro: ignored a message that is not a JSON object (unexpected character at byte 0)"},
        {"", "neuro: ignored a message that is not a JSON object (unexpected end at byte 0)"},
        {R"({"command":"action"} x)", "neuro: ignored a message that is not a JSON object (trailing characters at byte 21)"},
        {deep, "neuro: ignored a message that is not a JSON object (nested too deeply at byte 165)"},
        {R"({"command":"x"})", "neuro: ignored command \"x\""},
        {R"({"command":"actions/force","data":{}})", "neuro: ignored command \"actions/force\""},
        {R"({"command":5})", "neuro: ignored command \"\""},
        {R"({"data":{}})", "neuro: ignored command \"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        logged.clear();
        link.onMessage(c.text);
        EXPECT_EQ(logged, (std::vector<std::string>{c.log}));
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(link.actionsReceived, 0u);
}

TEST_F(NeuroLink, TextsTheServerChoseReachTheLogWithTheirControlCharactersEscaped)
{
    connect();
    struct Case {
        std::string text, log, lastAction;
    };
    const Case cases[] = {
        {R"({"command":"action","data":{"id":"1","name":"\u001b]0;X\u0007"}})",
         R"(neuro: action \x1B]0;X\x07  -> refused: unknown action "\u001b]0;X\u0007")",
         "\x1b]0;X\x07  -> refused: unknown action \"\\u001b]0;X\\u0007\""},
        {R"({"command":"action","data":{"name":"press_buttons","data":"{\"buttons\":[\"\u009b31m\"]}"}})",
         R"(neuro: action press_buttons {"buttons":["\xC2\x9B31m"]}  -> refused: unknown button "\xC2\x9B31m")",
         ""},
        {R"({"command":"\u001b[2J\u007f"})", R"(neuro: ignored command "\u001b[2J\x7F")", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        logged.clear();
        link.onMessage(c.text);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], c.log);
        if (!c.lastAction.empty()) {
            EXPECT_EQ(link.lastAction, c.lastAction) << "the text itself is kept as it came";
        }
    }
}

TEST_F(NeuroLink, ReregisterAllRegistersEveryCurrentActionOnce)
{
    const Profile before = ownActions({"a", "b"}), after = ownActions({"c"});
    actions.setProfile(&before);
    connect();
    // The set is changed without calling actionsChanged. reregister_all then sends only the
    // current actions, without unregistering "a" and "b", and logs nothing.
    actions.setProfile(&after);
    link.onMessage(R"({"command":"actions/reregister_all"})");
    EXPECT_EQ(sent, (std::vector<std::string>{
                        envelope("actions/register", R"({"actions":[)" + macroDefinition("c") + "]}")}));
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(link.registered, (std::vector<std::string>{"c"}));
    sent.clear();
    // With no game running, the set is empty, so nothing is sent and the registered list is
    // emptied.
    actions.gameRunning = false;
    link.onMessage(R"({"command":"actions/reregister_all"})");
    EXPECT_TRUE(sent.empty()) << "nothing to register";
    EXPECT_TRUE(link.registered.empty());
}

TEST_F(NeuroLink, ForcesFollowAFullIntervalOfForceableTime)
{
    connect();
    // These times are exact in binary, so differences such as 11.0 minus 10.0 come out exactly
    // 1.0. The count starts at the first forceable tick, 10.0.
    link.tick(10.0, true, "S");
    link.tick(10.5, true, "S");
    link.tick(10.9375, true, "S");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(link.idleSince, 10.0);
    // Exactly one forceInterval after 10.0 is enough to force. With no profile set, the force
    // lists the generic controller actions.
    link.tick(11.0, true, "S");
    EXPECT_EQ(sent, (std::vector<std::string>{forceWith(
                        R"(["press_buttons","button_sequence","hold_buttons","release_all"])", "S")}));
    EXPECT_EQ(link.forcesSent, 1u);
    EXPECT_TRUE(link.forcePending);
    EXPECT_EQ(link.forceSentAt, 11.0);
    EXPECT_EQ(link.idleSince, -1.0);

    // Pending: nothing more until it is given up, strictly after 60 s.
    link.tick(30.0, true, "S");
    // 71.0 is exactly forceSentAt plus forceTimeout (11 + 60), which is not yet past the limit.
    link.tick(71.0, true, "S");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(link.forcePending);
    link.tick(71.5, true, "S");
    EXPECT_FALSE(link.forcePending);
    EXPECT_EQ(link.idleSince, 71.5) << "the count starts at the tick that gave it up";
    link.tick(72.25, true, "");
    EXPECT_EQ(sent.size(), 1u);
    // 72.5 is exactly one interval after 71.5, so this tick forces without a state member.
    link.tick(72.5, true, "");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], forceWith(R"(["press_buttons","button_sequence","hold_buttons","release_all"])"))
        << "no \"state\" for an empty state text";

    // A successful action: the next force needs a full interval again.
    link.onMessage(R"({"command":"action","data":{"name":"press_buttons","data":{"buttons":["a"]}}})");
    EXPECT_FALSE(link.forcePending);
    // The successful action reset the count, so it restarts here at 80.0. At 80.75 only 0.75 has
    // passed, and the force comes at 81.0.
    link.tick(80.0, true, "");
    link.tick(80.75, true, "");
    EXPECT_EQ(sent.size(), 3u) << "the result only";
    link.tick(81.0, true, "");
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(link.forcesSent, 3u);
}

TEST_F(NeuroLink, ATickThatCannotForceRestartsTheCount)
{
    connect();
    link.tick(10.0, true, "");
    // A tick that cannot force drops the count to -1, so the time already counted from 10.0 is
    // lost.
    link.tick(10.5, false, "");
    EXPECT_EQ(link.idleSince, -1.0);
    link.tick(11.0, true, "");
    link.tick(11.5, true, "");
    EXPECT_TRUE(sent.empty()) << "counting from 11.0";
    link.tick(12.0, true, "");
    EXPECT_EQ(sent.size(), 1u);

    // An action that arrives with no force pending also restarts the count.
    link.onMessage(R"({"command":"action","data":{"name":"release_all"}})");
    link.tick(20.0, true, "");
    // The refused action arrives with no force pending and still drops the count, so counting
    // restarts at 20.5 and the force comes at 21.5.
    link.onMessage(R"({"command":"action","data":{"name":"nothing"}})");
    link.tick(20.5, true, "");
    link.tick(21.25, true, "");
    EXPECT_EQ(sent.size(), 3u) << "two results, no force";
    link.tick(21.5, true, "");
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(NeuroLink, NoForceWithoutAutoForceActionsOrAConnection)
{
    // While disconnected, ticks start no count.
    link.tick(0, true, "");
    link.tick(5, true, "");
    EXPECT_TRUE(sent.empty()) << "not connected";
    EXPECT_EQ(link.idleSince, -1.0);

    connect();
    link.autoForce = false;
    // autoForce off stops all forces over 400 forceable ticks but not action handling.
    for (double t = 0; t < 200; t += 0.5)
        link.tick(t, true, "");
    EXPECT_TRUE(sent.empty());
    link.onMessage(R"({"command":"action","data":{"name":"press_buttons","data":{"buttons":["a"]}}})");
    EXPECT_EQ(sent.size(), 1u) << "actions are still handled";
    EXPECT_EQ(queue.steps().size(), 1u);

    sent.clear();
    link.autoForce = true;
    link.tick(300.0, true, "");
    actions.gameRunning = false;
    // With nothing to offer, the force is skipped but idleSince stays at 300. The next forceable
    // tick, 5.5 s later, forces at once.
    link.tick(305.0, true, "");
    EXPECT_TRUE(sent.empty()) << "nothing to offer";
    EXPECT_EQ(link.idleSince, 300.0) << "and the count is kept";
    actions.gameRunning = true;
    link.tick(305.5, true, "");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(link.forcesSent, 1u);
}

TEST_F(NeuroLink, AChangedActionSetUnregistersFirstThenRegistersTheNewOnes)
{
    const Profile ab = ownActions({"a", "b"}), bc = ownActions({"b", "c"});
    actions.setProfile(&ab);
    connect();
    actions.setProfile(&bc);
    // Only the differences are sent: "a" is unregistered and then "c" registered, while "b",
    // present in both sets, is left alone.
    link.actionsChanged();
    EXPECT_EQ(sent, (std::vector<std::string>{
                        envelope("actions/unregister", R"({"action_names":["a"]})"),
                        envelope("actions/register", R"({"actions":[)" + macroDefinition("c") + "]}"),
                    }));
    EXPECT_EQ(link.registered, (std::vector<std::string>{"b", "c"}));
    sent.clear();
    link.actionsChanged();
    EXPECT_TRUE(sent.empty()) << "an unchanged set sends nothing";

    actions.gameRunning = false;
    // With no game running, the set is empty, so every registered name is unregistered.
    link.actionsChanged();
    EXPECT_EQ(sent, (std::vector<std::string>{envelope("actions/unregister", R"({"action_names":["b","c"]})")}));

    sent.clear();
    link.onDisconnected();
    actions.gameRunning = true;
    actions.setProfile(&ab);
    // While disconnected, registered still tracks the set, so the next connection's comparison
    // starts from it; nothing is sent.
    link.actionsChanged();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(link.registered, (std::vector<std::string>{"a", "b"})) << "followed while disconnected";
}

TEST_F(NeuroLink, ADisconnectForgetsRegistrationsAndTheForceButKeepsTheCounters)
{
    connect();
    link.tick(0, true, "");
    link.tick(1, true, "");
    // The unknown action is refused, so the force sent at tick 1 stays pending.
    link.onMessage(R"({"command":"action","data":{"name":"jump"}})");
    ASSERT_TRUE(link.forcePending);
    link.idleSince = 2.0;  // as a counting tick leaves it
    sent.clear();
    // A disconnect clears the connection, the pending force and the registrations. The idle count,
    // the counters and lastAction survive.
    link.onDisconnected();
    EXPECT_FALSE(link.connected);
    EXPECT_FALSE(link.forcePending);
    EXPECT_TRUE(link.registered.empty());
    EXPECT_EQ(link.idleSince, 2.0);
    EXPECT_EQ(link.forcesSent, 1u);
    EXPECT_EQ(link.actionsReceived, 1u);
    EXPECT_EQ(link.lastAction, "jump  -> refused: unknown action \"jump\"");
    // After the disconnect, neither a context nor a tick sends anything.
    link.context("gone", true);
    link.tick(10, true, "");
    EXPECT_TRUE(sent.empty());
}

}  // namespace neurolinktest
