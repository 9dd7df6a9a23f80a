/*
 * Describes and runs the agent's actions: the four generic ones and a loaded profile's macros,
 * each offered to the server as a name, description and JSON schema, and run by turning its
 * parameters into Steps on queue_. names() and definitions() list the same actions in the same
 * order, generic first when offered, and both are empty while gameRunning is false. execute parses
 * the parameter text and dispatches by name; each action that queues frames first asks roomFor, so
 * a refused action queues nothing. Generic names are matched before macros, so a macro named like
 * a generic action runs only when its profile turns the generic actions off.
 */
#include "integrations/neuro_actions.h"

#include "integrations/neuro_step_json.h"

#include <algorithm>
#include <utility>

namespace cx {
namespace neuro {

namespace {

// This order is the order of names() and definitions(); isGenericActionName checks membership
// whatever the profile.
const char *const kGenericNames[] = {"press_buttons", "button_sequence", "hold_buttons", "release_all"};

// Bounds are inclusive: integerSchema(1, 5) allows 1, 2, 3, 4 and 5.
Json integerSchema(uint32_t lo, uint32_t hi)
{
    Json schema = Json::object();
    schema.set("type", Json::string("integer"));
    schema.set("minimum", Json::number(lo));
    schema.set("maximum", Json::number(hi));
    return schema;
}

// The enum holds ctlId of every Ctl value from 0 through Ctl::Hash in numeric order; minItems 1 is
// set only when at least one button is required.
Json buttonsSchema(bool atLeastOne)
{
    Json names = Json::array();
    for (unsigned n = 0; n <= (unsigned)Ctl::Hash; ++n)
        names.push(Json::string(ctlId((Ctl)n)));
    Json item = Json::object();
    item.set("type", Json::string("string"));
    item.set("enum", std::move(names));
    Json schema = Json::object();
    schema.set("type", Json::string("array"));
    schema.set("items", std::move(item));
    if (atLeastOne)
        schema.set("minItems", Json::number(1));
    return schema;
}

// The "required" list is left out when empty.
Json objectSchema(Json properties, std::vector<std::string> required)
{
    Json schema = Json::object();
    schema.set("type", Json::string("object"));
    schema.set("properties", std::move(properties));
    if (!required.empty()) {
        Json names = Json::array();
        for (const std::string &name : required)
            names.push(Json::string(name));
        schema.set("required", std::move(names));
    }
    return schema;
}

// Buttons are required only for press_buttons; button_sequence's steps may omit them to wait.
// Frames run from 1 to kMaxStepFrames.
Json stepSchema(bool buttonsRequired)
{
    Json properties = Json::object();
    properties.set("buttons", buttonsSchema(buttonsRequired));
    properties.set("frames", integerSchema(1, kMaxStepFrames));
    return objectSchema(std::move(properties), buttonsRequired ? std::vector<std::string>{"buttons"}
                                                               : std::vector<std::string>{});
}

// A null schema, as release_all's, leaves the "schema" key out.
Json definition(const std::string &name, const std::string &description, Json schema)
{
    Json d = Json::object();
    d.set("name", Json::string(name));
    d.set("description", Json::string(description));
    if (schema.type != Json::kNullType)
        d.set("schema", std::move(schema));
    return d;
}

// Any name other than the first three gets release_all's definition; callers pass only
// kGenericNames.
Json genericDefinition(const std::string &name)
{
    const std::string frames = std::to_string(kMaxStepFrames);
    if (name == "press_buttons")
        return definition(name,
                          "Press buttons together for a number of frames, 1 to " + frames +
                              " (60 frames are one second; 6 when not given). Buttons: up, down, left, "
                              "right, a, b, c, option, pause, k0 to k9 (keypad), star, hash.",
                          stepSchema(true));
    if (name == "button_sequence") {
        Json steps = Json::object();
        steps.set("type", Json::string("array"));
        steps.set("items", stepSchema(false));
        steps.set("minItems", Json::number(1));
        // The schema bounds the step count only; the kMaxSequenceFrames total appears in the
        // description text alone.
        steps.set("maxItems", Json::number((double)kMaxSequenceSteps));
        Json properties = Json::object();
        properties.set("steps", std::move(steps));
        return definition(name,
                          "Play steps one after another: each presses its buttons for its frames (no "
                          "buttons: wait). At most " + std::to_string(kMaxSequenceSteps) + " steps and " +
                              std::to_string(kMaxSequenceFrames) + " frames in all.",
                          objectSchema(std::move(properties), {"steps"}));
    }
    if (name == "hold_buttons") {
        Json properties = Json::object();
        properties.set("buttons", buttonsSchema(false));
        return definition(name,
                          "Keep these buttons held from now on, together with every other action, until the "
                          "next hold_buttons; an empty list releases them.",
                          objectSchema(std::move(properties), {"buttons"}));
    }
    return definition(name, "Release every button and drop the input still waiting to be played.", Json());
}

// "times" runs from 1 to the macro's maxTimes and is optional.
Json macroDefinition(const Macro &macro)
{
    Json properties = Json::object();
    properties.set("times", integerSchema(1, macro.maxTimes));
    return definition(macro.name, macro.description, objectSchema(std::move(properties), {}));
}

// Summed in 64 bits, so many uint32 step lengths cannot wrap.
uint64_t stepFrames(const std::vector<Step> &steps)
{
    uint64_t frames = 0;
    for (const Step &step : steps)
        frames += step.frames;
    return frames;
}

ActionResult refused(std::string message)
{
    return {false, std::move(message)};
}

}  // namespace

bool isGenericActionName(const std::string &name)
{
    return std::find(std::begin(kGenericNames), std::end(kGenericNames), name) != std::end(kGenericNames);
}

bool ActionSet::genericOffered() const
{
    // Without a profile the generic actions are offered.
    return !profile_ || profile_->genericActions;
}

std::vector<std::string> ActionSet::names() const
{
    std::vector<std::string> names;
    if (!gameRunning)
        return names;
    if (genericOffered())
        names.assign(std::begin(kGenericNames), std::end(kGenericNames));
    if (profile_)
        for (const Macro &macro : profile_->actions)
            names.push_back(macro.name);
    return names;
}

Json ActionSet::definitions() const
{
    Json list = Json::array();
    if (!gameRunning)
        return list;
    if (genericOffered())
        for (const char *name : kGenericNames)
            list.push(genericDefinition(name));
    if (profile_)
        for (const Macro &macro : profile_->actions)
            list.push(macroDefinition(macro));
    return list;
}

ActionResult ActionSet::execute(const std::string &name, const std::string &parameters)
{
    if (!gameRunning)
        return refused("no game is running");
    Json params = Json::object();
    std::string error;
    // Empty parameter text stays an empty object, so release_all or a macro can be called with
    // none; "3" or "[1]" parse but are refused below.
    if (!parameters.empty() && !Json::parse(parameters, params, error))
        return refused("the parameters are not JSON: " + error);
    if (params.type != Json::kObjectType)
        return refused("the parameters must be a JSON object");
    if (genericOffered()) {
        if (name == "press_buttons")
            return pressButtons(params);
        if (name == "button_sequence")
            return buttonSequence(params);
        if (name == "hold_buttons")
            return holdButtons(params);
        if (name == "release_all")
            return releaseAll();
    }
    if (profile_)
        for (const Macro &macro : profile_->actions)
            if (macro.name == name)
                return runMacro(macro, params);
    // Also reached for a generic name when the profile hides the generic actions.
    return refused("unknown action " + jsonQuote(name));
}

bool ActionSet::roomFor(uint64_t frames, ActionResult &refusal) const
{
    // Counts only the frames still queued, not the held buttons; e.g. with 100 queued a request
    // passes only if 100 plus its frames stays within kMaxQueuedFrames.
    uint64_t queued = 0;
    for (const Step &step : queue_.steps())
        queued += step.frames;
    if (queued + frames <= kMaxQueuedFrames)
        return true;
    refusal = refused(std::to_string(queued) + " frames of input are still waiting to be played; wait for them");
    return false;
}

ActionResult ActionSet::pressButtons(const Json &params)
{
    Step step;
    std::string error;
    if (!readStep(params, step, error))
        return refused(error);
    // A missing list or one naming no button is refused here even when readStep accepted it.
    if (params["buttons"].type == Json::kNullType || step.controls == 0)
        return refused("\"buttons\" must name at least one button");
    ActionResult result;
    if (!roomFor(step.frames, result))
        return result;
    queue_.push(step);
    return {true, "pressing " + describe(step.controls) + " for " + std::to_string(step.frames) + " frames"};
}

ActionResult ActionSet::buttonSequence(const Json &params)
{
    std::vector<Step> steps;
    std::string error;
    if (!readSteps(params["steps"], steps, error))
        return refused(error);
    // The total is checked before any step is pushed, so a refused sequence leaves the queue as it
    // was.
    const uint64_t frames = stepFrames(steps);
    ActionResult result;
    if (!roomFor(frames, result))
        return result;
    for (const Step &step : steps)
        queue_.push(step);
    return {true, "playing " + std::to_string(steps.size()) + " steps, " + std::to_string(frames) + " frames"};
}

ActionResult ActionSet::holdButtons(const Json &params)
{
    ControlSet controls = 0;
    std::string error;
    if (!readControls(params["buttons"], controls, error))
        return refused(error);
    // Replaces the held set rather than adding to it; no frames are queued, so roomFor is not
    // consulted.
    queue_.setHeld(controls);
    return {true, controls ? "holding " + describe(controls) : std::string("released the held buttons")};
}

ActionResult ActionSet::releaseAll()
{
    queue_.clear();
    return {true, "released every button and dropped the waiting input"};
}

ActionResult ActionSet::runMacro(const Macro &macro, const Json &params)
{
    // One repetition when "times" is absent.
    uint32_t times = 1;
    const Json &value = params["times"];
    if (value.type != Json::kNullType && !readWhole(value, 1, macro.maxTimes, times))
        return refused("\"times\" must be a whole number from 1 to " + std::to_string(macro.maxTimes));
    // Counted before anything is queued: a profile's limits are its author's.
    const uint64_t frames = stepFrames(macro.steps) * times + (uint64_t)macro.gap * (times - 1);
    ActionResult result;
    if (!roomFor(frames, result))
        return result;
    for (uint32_t n = 0; n < times; ++n) {
        // A gap step goes only between repetitions, never before the first or after the last,
        // matching the total above.
        if (n > 0)
            queue_.push({0, macro.gap});
        for (const Step &step : macro.steps)
            queue_.push(step);
    }
    return {true, "playing " + macro.name + " " + std::to_string(times) + (times == 1 ? " time, " : " times, ") +
                      std::to_string(frames) + " frames"};
}

}  // namespace neuro
}  // namespace cx
