// Signing in and out: the password sign-in, the end of any sign-in, the
// token kept in the credential store, and sign-out.
#include "achievements/achievements.h"

#include "achievements/secret_store.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <openssl/crypto.h>

#include <memory>
#include <string>

namespace cx {

namespace {

// A secret text zero-filled (with a write the compiler keeps) when asked
// and when it goes.
struct WipedText {
    std::string text;
    void wipe() { OPENSSL_cleanse(text.data(), text.size()); }
    ~WipedText() { wipe(); }
};

}  // namespace

void Achievements::login(const std::string &user, const std::string &password)
{
    if (!clientExists() || signingIn)
        return;
    if (!AchHttp::available() && mockDir.empty()) {
        statusText = "This build has no HTTP support, so RetroAchievements is unavailable.";
        return;
    }
    signingIn = true;
    statusText = "Signing in...";
    // Every copy of the call shares this one text: wiped once rcheevos has
    // built its request from it, or by its last owner when the call never
    // runs.
    auto secret = std::make_shared<WipedText>();
    secret->text = password;
    coreCall([this, user, secret] {
        if (client)
            rc_client_begin_login_with_password(client, user.c_str(), secret->text.c_str(), AchCallbacks::loginDone,
                                                nullptr);
        secret->wipe();
    });
}

void Achievements::wipePassword()
{
    OPENSSL_cleanse(passwordField, sizeof passwordField);
}

void RC_CCONV AchCallbacks::loginDone(int result, const char *errorMessage, rc_client_t *client, void *userdata)
{
    Achievements *ach = Achievements::ofClient(client);
    if (!ach)
        return;
    ach->signingIn = false;
    if (result != RC_OK) {
        const std::string text = errorMessage && *errorMessage ? errorMessage : "login failed";
        ach->statusText = "Sign-in failed: " + text;
        // A token the server refuses will never work again; a second
        // instance leaves the shared store to the primary one.
        if (userdata && result == RC_INVALID_CREDENTIALS && ach->mockDir.empty()) {
            if (ach->app && ach->app->paths.instance <= 1) {
                secret::clearToken(ach->app->config, secret::active(), ach->app->config.get("ra.user"));
                ach->app->saveConfig();
            }
            ach->tokenSessionOnly = false;
        }
        ach->toast("RetroAchievements", "Sign-in failed: " + text, 2, 7.0);
        return;
    }

    if (!userdata)
        ach->persistLogin();
    const rc_client_user_t *user = rc_client_get_user_info(client);
    const std::string name = user && user->display_name ? user->display_name : "?";
    ach->toast("RetroAchievements", "Signed in as " + name, 1, 4.0);
    ach->statusText = "Signed in as " + name;
    ach->signInWindowOpen = false;
    ach->wipePassword();
    ach->progressRequested = false;
    ach->applyHardcore();
    if (!ach->app)
        return;
    CoreHost &host = ach->app->host;
    if (hostGameLoaded(host) && !ach->gameLoading && !rc_client_get_game_info(client))
        ach->beginLoad();
}

void Achievements::persistLogin()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    const rc_client_user_t *user = client ? rc_client_get_user_info(client) : nullptr;
    if (!user || !app || !mockDir.empty())
        return;
    const std::string account = user->username ? user->username : "";
    const std::string token = user->token ? user->token : "";
    Config &config = app->config;
    const std::string previous = config.get("ra.user");
    tokenSessionOnly = !secret::saveToken(config, secret::active(), account, previous, token);
    config.set("ra.user", account);
    raUser = account;
    app->saveConfig();
}

void Achievements::logout()
{
    if (!clientExists())
        return;
    coreCall([this] {
        if (client)
            rc_client_logout(client);
    });
    gameLoading = false;
    gameLoaded = false;
    signingIn = false;
    trackers.clear();
    challenges.clear();
    dashSignedOut();
    if (mockDir.empty() && app) {
        secret::clearToken(app->config, secret::active(), app->config.get("ra.user"));
        app->saveConfig();
    }
    tokenSessionOnly = false;
    statusText = "Signed out.";
    toast("RetroAchievements", "Signed out.", 1, 3.0);
    checkHardcoreTransition();
}

}  // namespace cx
