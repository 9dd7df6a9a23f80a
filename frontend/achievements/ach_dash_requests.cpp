/*
 * Sends the dashboard's games-list and all-progress requests through the client's server-call
 * bridge and routes each reply to the caller's callback. Each request is a heap record that is
 * listed in a mutex-guarded vector before the call goes out. The reply handler and
 * dropDashRequests both unlist records, and only the one that unlists a record frees it, so a
 * record is freed once. The signed-in user is recorded when the request starts and checked again
 * when the reply arrives.
 */
#include "achievements/ach_dash_requests.h"

#include "achievements/achievements.h"
#include "library/dat.h"

#include <rc_api_runtime.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cx {
namespace ra {

namespace {

// One request waiting for its reply.
struct DashRequest {
    rc_client_t *client = nullptr;
    bool progress = false;  // allprogress, else systemgames
    uint32_t console = 0;
    GameListCallback games = nullptr;
    AllProgressCallback all = nullptr;
    void *userdata = nullptr;
    std::string user;  // who asked; empty without a signed-in user
};

// The requests in flight, so that a reply finds its record only while it is
// alive and shutdown can free those whose reply never comes.
std::mutex g_dashMutex;
// Owned raw pointers: a record's presence here is what entitles a reply or a drop to free it.
std::vector<DashRequest *> g_dashRequests;

std::string dashSignedInUser(rc_client_t *client, std::string *token)
{
    const rc_client_user_t *user = client ? rc_client_get_user_info(client) : nullptr;
    // The token and the name fall back to empty when there is no client, no user, or a null field.
    if (token)
        *token = user && user->token ? user->token : "";
    return user && user->username ? user->username : "";
}

bool takeDashRequest(DashRequest *request)
{
    std::lock_guard<std::mutex> lock(g_dashMutex);
    const auto at = std::find(g_dashRequests.begin(), g_dashRequests.end(), request);
    if (at == g_dashRequests.end())
        return false;
    g_dashRequests.erase(at);
    return true;
}

void RC_CCONV dashReply(const rc_api_server_response_t *response, void *callbackData)
{
    DashRequest *request = static_cast<DashRequest *>(callbackData);
    // A record that was already dropped, or already answered, is no longer listed and is left
    // untouched.
    if (!takeDashRequest(request))
        return;
    // From here this reply owns the record and frees it on return, after the callback has run.
    std::unique_ptr<DashRequest> owned(request);
    rc_client_t *client = request->client;
    const Achievements *ach = Achievements::ofClient(client);
    int result = RC_OK;
    std::string error;
    std::vector<GameEntry> games;
    std::map<uint32_t, Progress> progress;
    // Aborted when the owner is gone or shutting down, or when a user asked and now another user,
    // or none, is signed in. A request made while signed out is not checked.
    if (!ach || ach->shuttingDown.load() || (!request->user.empty() && dashSignedInUser(client, nullptr) != request->user)) {
        result = RC_ABORTED;
    } else if (!response || response->http_status_code < 0) {
        // No reply came: the bridge hands over the reason as the body.
        result = RC_NO_RESPONSE;
        error = response && response->body && response->body_length
                    ? std::string(response->body, response->body_length)
                    : "no reply from the server";
    } else {
        const std::string body = response->body ? std::string(response->body, response->body_length) : "";
        const bool ok = request->progress ? parseProgressJson(body, progress, error)
                                          : parseGamesJson(body, request->console, games, error);
        if (!ok)
            result = RC_API_FAILURE;
    }
    // Only a failure that has text passes a message. An abort, or a parse failure without text,
    // passes null.
    const char *message = result == RC_OK || error.empty() ? nullptr : error.c_str();
    // The kind set at start picks the callback. The data pointers point to locals that live only
    // during the call.
    if (request->progress)
        request->all(result, message, result == RC_OK ? &progress : nullptr, client, request->userdata);
    else
        request->games(result, message, result == RC_OK ? &games : nullptr, client, request->userdata);
}

void beginDashRequest(DashRequest *request, const char *api)
{
    std::string token;
    // Recorded before sending so that the reply can detect a sign-out or a switch of user.
    request->user = dashSignedInUser(request->client, &token);
    const std::string url = dashRequestUrl();
    const std::string form = dashRequestForm(api, request->console, request->user, token);
    rc_api_request_t call{};
    call.url = url.c_str();
    call.post_data = form.c_str();
    call.content_type = "application/x-www-form-urlencoded";
    {
        std::lock_guard<std::mutex> lock(g_dashMutex);
        g_dashRequests.push_back(request);
    }
    AchCallbacks::serverCall(&call, dashReply, request, request->client);
}

}  // namespace

std::string dashRequestForm(const char *api, uint32_t console, const std::string &user, const std::string &token)
{
    // With api "systemgames", console 4 and no user, the result is "r=systemgames&c=4".
    std::string form = std::string("r=") + lib::urlEncode(api) + "&c=" + std::to_string(console);
    // Credentials are added only when both the name and the token are present.
    if (!user.empty() && !token.empty())
        form += "&u=" + lib::urlEncode(user) + "&t=" + lib::urlEncode(token);
    return form;
}

std::string dashRequestUrl()
{
    // rcheevos keeps its host to itself; any of its own dorequest requests
    // carries the URL built from it.
    rc_api_resolve_hash_request_t params{};
    // A placeholder hash only makes rcheevos build a request. Its URL is kept and the request is
    // destroyed; any failure gives an empty URL.
    params.game_hash = "0";
    rc_api_request_t request{};
    std::string url;
    if (rc_api_init_resolve_hash_request(&request, &params) == RC_OK && request.url)
        url = request.url;
    rc_api_destroy_request(&request);
    return url;
}

void beginFetchGameList(rc_client_t *client, uint32_t console, GameListCallback callback, void *userdata)
{
    // Without a client or a callback nothing is sent and no callback ever runs.
    if (!client || !callback)
        return;
    DashRequest *request = new DashRequest;
    request->client = client;
    request->console = console;
    request->games = callback;
    request->userdata = userdata;
    beginDashRequest(request, "systemgames");
}

void beginFetchAllUserProgress(rc_client_t *client, uint32_t console, AllProgressCallback callback, void *userdata)
{
    if (!client || !callback)
        return;
    DashRequest *request = new DashRequest;
    request->client = client;
    request->progress = true;
    request->console = console;
    request->all = callback;
    request->userdata = userdata;
    beginDashRequest(request, "allprogress");
}

void dropDashRequests(const rc_client_t *client)
{
    // Records are collected under the lock and deleted after it is released. Each deleted record
    // is already unlisted, so a later reply for it returns early.
    std::vector<DashRequest *> dropped;
    {
        std::lock_guard<std::mutex> lock(g_dashMutex);
        for (auto it = g_dashRequests.begin(); it != g_dashRequests.end();) {
            if ((*it)->client == client) {
                dropped.push_back(*it);
                it = g_dashRequests.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (DashRequest *request : dropped)
        delete request;
}

size_t dashRequestsInFlight(const rc_client_t *client)
{
    std::lock_guard<std::mutex> lock(g_dashMutex);
    return (size_t)std::count_if(g_dashRequests.begin(), g_dashRequests.end(),
                                 [client](const DashRequest *r) { return r->client == client; });
}

}  // namespace ra
}  // namespace cx
