// Service tokens kept out of the settings file. A store is addressed by a
// service and an account name and holds opaque bytes: the desktop's Secret
// Service where a session bus offers one, otherwise process memory for this
// session only. Headless and mock runs install a memory store of their own,
// so they never touch the user's real credentials.
#pragma once

#include <memory>
#include <string>

namespace cx {

class Config;

namespace secret {

// The program's identifier: the service of the RetroAchievements login token
// and the application id announced to the desktop.
inline constexpr char kService[] = "io.github.corvane.Corvane";

// What get, set and erase return. NotFound comes only from get; erasing an
// entry that does not exist is Done.
enum Status : int { Done = 0, NotFound = 1, Failed = 2 };

class Backend
{
public:
    virtual ~Backend() = default;
    // For log lines; never a secret or a name it holds.
    virtual const char *name() const = 0;
    // Whether the store keeps secrets beyond this run.
    virtual bool available() = 0;
    // Fills value only when found.
    virtual int get(const std::string &service, const std::string &account, std::string &value) = 0;
    virtual int set(const std::string &service, const std::string &account, const std::string &value) = 0;
    virtual int erase(const std::string &service, const std::string &account) = 0;
};

// The installed store, else the system store.
Backend &active();
// Installs a store the caller keeps alive while it is installed; null goes
// back to the system store. Done at start-up, before other threads use it.
void useBackend(Backend *backend);
// Installs the process's memory store (named "memory") and returns it.
Backend &useMemoryBackend();
// A new, empty memory store owned by the caller.
std::unique_ptr<Backend> makeMemoryBackend();
// The system store: the Secret Service when the session bus offers one on
// the first call, else a memory store named "memory (no system keyring)"
// that keeps secrets for this run only. Chosen once.
Backend &systemBackend();

struct LoadedToken {
    std::string token;         // empty when there is none
    bool sessionOnly = false;  // kept for this run only, not in a lasting store
};

// The RetroAchievements login token of user. A token left in the settings
// file ("ra.token") by an older version is used; the primary instance
// (allowMove) puts it into the store and removes it from the file, which it
// saves.
LoadedToken loadToken(Config &config, Backend &store, const std::string &user, bool allowMove);
// Keeps the token of a successful sign-in: in the store when it takes it
// (true), else in memory for this run (false). The previous user's entry is
// erased when the names differ beyond ASCII letter case. Never writes the
// token into the settings; the caller saves them.
bool saveToken(Config &config, Backend &store, const std::string &user, const std::string &previousUser,
               const std::string &token);
// Forgets the token of user everywhere; the caller saves the settings.
void clearToken(Config &config, Backend &store, const std::string &user);

}  // namespace secret
}  // namespace cx
