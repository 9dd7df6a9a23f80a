/*
 * Speaks the Neuro game API. Each message is an envelope with command, game and optional data. On
 * connect, the link sends startup, registers the ActionSet's names and gives the profile's
 * description as context. An incoming "action" runs on the ActionSet and is answered with
 * action/result. tick sends an actions/force after forceInterval seconds of unbroken forceable
 * time, with one force outstanding until a successful action or the timeout. registered holds the
 * names the server currently knows, and actionsChanged sends only the difference.
 */
#include "integrations/neuro_link.h"

#include "host/text_util.h"

#include <algorithm>
#include <utility>

namespace cx {
namespace neuro {

namespace {

std::string message(const std::string &command, const std::string &game, const Json &data)
{
    Json envelope = Json::object();
    envelope.set("command", Json::string(command));
    envelope.set("game", Json::string(game));
    // A null data value leaves the field out, so startup carries none.
    if (data.type != Json::kNullType)
        envelope.set("data", data);
    return envelope.dump();
}

Json stringArray(const std::vector<std::string> &texts)
{
    Json list = Json::array();
    for (const std::string &text : texts)
        list.push(Json::string(text));
    return list;
}

bool contains(const std::vector<std::string> &list, const std::string &name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

void Link::say(const std::string &line) const
{
    if (log)
        log(line);
}

void Link::transmit(const std::string &text) const
{
    if (send)
        send(text);
}

std::string Link::startupMessage() const
{
    return message("startup", game, Json());
}

std::string Link::registerMessage(const std::vector<std::string> &names) const
{
    Json actions = Json::array();
    // Definitions keep the ActionSet's order and are filtered down to the requested names.
    for (const Json &d : actionSet.definitions().items)
        if (d["name"].type == Json::kStringType && contains(names, d["name"].stringValue))
            actions.push(d);
    Json data = Json::object();
    data.set("actions", std::move(actions));
    return message("actions/register", game, data);
}

std::string Link::unregisterMessage(const std::vector<std::string> &names) const
{
    Json data = Json::object();
    data.set("action_names", stringArray(names));
    return message("actions/unregister", game, data);
}

std::string Link::forceMessage(const std::string &state) const
{
    Json data = Json::object();
    data.set("action_names", stringArray(actionSet.names()));
    data.set("ephemeral_context", Json::boolean(true));
    data.set("priority", Json::string("low"));
    data.set("query", Json::string(forceQuery));
    if (!state.empty())
        data.set("state", Json::string(state));
    return message("actions/force", game, data);
}

std::string Link::resultMessage(const std::string &id, bool success, const std::string &text) const
{
    Json data = Json::object();
    data.set("id", Json::string(id));
    if (!text.empty())
        data.set("message", Json::string(text));
    data.set("success", Json::boolean(success));
    return message("action/result", game, data);
}

void Link::onConnected()
{
    connected = true;
    forcePending = false;
    idleSince = -1.0;
    transmit(startupMessage());
    // registered is set here, so later actionsChanged calls diff against what this connection
    // registered.
    registered = actionSet.names();
    if (!registered.empty())
        transmit(registerMessage(registered));
    const Profile *profile = actionSet.profile();
    if (profile && !profile->about.empty())
        context(profile->about, true);
    say("neuro: connected as " + jsonQuote(game) + ", " + std::to_string(registered.size()) + " actions");
}

void Link::onDisconnected()
{
    connected = false;
    forcePending = false;
    registered.clear();
}

void Link::onMessage(const std::string &text)
{
    Json root;
    std::string error;
    if (!Json::parse(text, root, error) || root.type != Json::kObjectType) {
        say("neuro: ignored a message that is not a JSON object (" + cx::text::forLog(error) + ")");
        return;
    }
    const std::string &command = root["command"].stringValue;
    if (command == "action") {
        handleAction(root["data"]);
    } else if (command == "actions/reregister_all") {
        registered = actionSet.names();
        if (send && !registered.empty())
            transmit(registerMessage(registered));
    } else {
        say("neuro: ignored command " + cx::text::forLog(jsonQuote(command)));
    }
}

void Link::handleAction(const Json &data)
{
    const Json &idValue = data["id"];
    // A string id is used as is; any other id, such as the number 7, is sent back as its JSON text
    // "7".
    const std::string id = idValue.type == Json::kStringType ? idValue.stringValue : idValue.dump();
    const std::string &name = data["name"].stringValue;
    const Json &params = data["data"];
    // A string parameter is taken as JSON text already; null means no parameters; an object is
    // dumped to text for execute.
    const std::string parameters = params.type == Json::kStringType ? params.stringValue
                                   : params.type == Json::kNullType ? std::string()
                                                                    : params.dump();
    ++actionsReceived;
    const ActionResult result = actionSet.execute(name, parameters);
    lastAction = name;
    if (!parameters.empty())
        lastAction += " " + parameters;
    if (!result.success)
        lastAction += "  -> refused: " + result.message;
    // Every part of it comes from the server or the action it names.
    say("neuro: action " + cx::text::forLog(lastAction));
    if (connected)
        transmit(resultMessage(id, result.success, result.message));
    // Only a success ends an outstanding force; a refusal leaves it waiting for another action or
    // the timeout.
    if (result.success)
        forcePending = false;
    idleSince = -1.0;
}

void Link::tick(double now, bool canForce, const std::string &state)
{
    // A force that gets no successful action within forceTimeout no longer blocks the next one.
    if (forcePending && now - forceSentAt > forceTimeout)
        forcePending = false;
    if (!connected || !autoForce || forcePending || !canForce) {
        // Idle time restarts whenever forcing is impossible, so only unbroken forceable time
        // counts.
        if (!canForce)
            idleSince = -1.0;
        return;
    }
    if (actionSet.names().empty())
        return;
    if (idleSince < 0)
        idleSince = now;
    // With forceInterval 1.0 and idleSince 10.0, a tick at 10.6 waits and a tick at 11.0 sends.
    if (forceInterval > now - idleSince)
        return;
    transmit(forceMessage(state));
    ++forcesSent;
    forcePending = true;
    forceSentAt = now;
    idleSince = -1.0;
}

void Link::actionsChanged()
{
    std::vector<std::string> current = actionSet.names();
    std::vector<std::string> gone, added;
    for (const std::string &name : registered)
        if (!contains(current, name))
            gone.push_back(name);
    for (const std::string &name : current)
        if (!contains(registered, name))
            added.push_back(name);
    registered = std::move(current);
    // registered is updated even while disconnected, so the next diff starts from the current
    // names.
    if (!connected || !send)
        return;
    if (!gone.empty())
        transmit(unregisterMessage(gone));
    if (!added.empty())
        transmit(registerMessage(added));
}

void Link::context(const std::string &text, bool silent)
{
    Json data = Json::object();
    data.set("message", Json::string(text));
    data.set("silent", Json::boolean(silent));
    out("context", data);
}

void Link::out(const std::string &command, const Json &data)
{
    // Messages are dropped, not queued, while disconnected.
    if (connected)
        transmit(message(command, game, data));
}

}  // namespace neuro
}  // namespace cx
