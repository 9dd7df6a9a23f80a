// The two requests of the games dashboard that rcheevos' client does not
// offer: the games list of one console and the signed-in user's progress in
// that console's games. Each is built the way rcheevos builds its own (a POST
// of URL-encoded form fields to the service's "dorequest.php"), travels
// through the client's server-call bridge like every other request, and is
// read with the dashboard's reply readers.
#pragma once

#include "achievements/ra_dash.h"

#include <rc_client.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cx {
namespace ra {

// result: 0 (RC_OK) with the list, RC_ABORTED (-31) when the client's owner
// shut down or the user who asked signed out meanwhile, any other code with
// an error message. games or progress is null unless the result is 0; both
// live only during the call.
using GameListCallback = void(RC_CCONV *)(int result, const char *errorMessage, const std::vector<GameEntry> *games,
                                          rc_client_t *client, void *userdata);
using AllProgressCallback = void(RC_CCONV *)(int result, const char *errorMessage,
                                             const std::map<uint32_t, Progress> *progress, rc_client_t *client,
                                             void *userdata);

// "r=systemgames&c=<console>": the games of that console (entries carry
// consoleId = console, hashes lower-cased).
void beginFetchGameList(rc_client_t *client, uint32_t console, GameListCallback callback, void *userdata);
// "r=allprogress&c=<console>": the user's progress keyed by game id.
void beginFetchAllUserProgress(rc_client_t *client, uint32_t console, AllProgressCallback callback, void *userdata);

// The form body of a dashboard request: r, c, and u and t when given, each
// value URL-encoded.
std::string dashRequestForm(const char *api, uint32_t console, const std::string &user, const std::string &token);
// The service's request URL as rcheevos builds it for its own requests (its
// host, set with rc_client_set_host, + "/dorequest.php").
std::string dashRequestUrl();

// Frees the requests of client that are still waiting for a reply (at
// shutdown, after which no reply reaches the client).
void dropDashRequests(const rc_client_t *client);
// Requests of client waiting for a reply.
size_t dashRequestsInFlight(const rc_client_t *client);

}  // namespace ra
}  // namespace cx
