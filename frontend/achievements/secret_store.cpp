#include "achievements/secret_store.h"

#include "host/config.h"
#include "host/text_util.h"

#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace cx::secret {

namespace {

const char kTokenKey[] = "ra.token";

// A process-local map; the key is service, one NUL byte and account, so two
// different pairs of names without NUL bytes never share a key.
class MemoryBackend final : public Backend
{
public:
    MemoryBackend(const char *name, bool lasting) : name_(name), lasting_(lasting) {}
    const char *name() const override { return name_; }
    bool available() override { return lasting_; }
    int get(const std::string &service, const std::string &account, std::string &value) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = entries_.find(key(service, account));
        if (it == entries_.end())
            return NotFound;
        value = it->second;
        return Done;
    }
    int set(const std::string &service, const std::string &account, const std::string &value) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_[key(service, account)] = value;
        return Done;
    }
    int erase(const std::string &service, const std::string &account) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(key(service, account));
        return Done;
    }

private:
    static std::string key(const std::string &service, const std::string &account)
    {
        std::string k = service;
        k.push_back('\0');
        k += account;
        return k;
    }

    const char *name_;
    // Stands in for a lasting store (headless and mock runs, tests): the
    // token functions treat it like the system's keyring.
    bool lasting_;
    std::mutex mutex_;
    std::map<std::string, std::string> entries_;
};

// D-Bus carries attribute values and labels as UTF-8 text. Valid UTF-8 stays
// as it is; "%" and the bytes of invalid sequences become "%XX", so every
// byte string still has a name of its own.
std::string attributeText(const std::string &bytes)
{
    std::string out;
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p < end) {
        const char *bad = nullptr;
        g_utf8_validate(p, end - p, &bad);
        const char *stop = bad ? bad : end;
        for (; p < stop; ++p) {
            if (*p == '%')
                out += "%25";
            else
                out += *p;
        }
        if (bad && p < end) {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", (unsigned char)*p);
            out += hex;
            ++p;
        }
    }
    return out;
}

const SecretSchema *tokenSchema()
{
    static const SecretSchema schema = {
        "io.github.corvane.Corvane.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// The desktop's Secret Service through libsecret. Stateless: libsecret keeps
// its own connection and locking.
class SecretServiceBackend final : public Backend
{
public:
    const char *name() const override { return "Secret Service"; }
    bool available() override { return true; }
    int get(const std::string &service, const std::string &account, std::string &value) override
    {
        if (account.empty())
            return Failed;
        const std::string s = attributeText(service), a = attributeText(account);
        GError *error = nullptr;
        SecretValue *found = secret_password_lookup_binary_sync(tokenSchema(), nullptr, &error, "service", s.c_str(),
                                                                "account", a.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            if (found)
                secret_value_unref(found);
            return Failed;
        }
        if (!found)
            return NotFound;
        gsize length = 0;
        const gchar *bytes = secret_value_get(found, &length);
        value.assign(bytes ? bytes : "", bytes ? length : 0);
        secret_value_unref(found);
        return Done;
    }
    int set(const std::string &service, const std::string &account, const std::string &value) override
    {
        if (account.empty())
            return Failed;
        const std::string s = attributeText(service), a = attributeText(account);
        const std::string label =
            service == kService ? "Corvane: RetroAchievements: " + a : "Corvane: " + s + ": " + a;
        SecretValue *secret = secret_value_new(value.data(), (gssize)value.size(), "application/octet-stream");
        GError *error = nullptr;
        const gboolean stored =
            secret_password_store_binary_sync(tokenSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr,
                                              &error, "service", s.c_str(), "account", a.c_str(), nullptr);
        secret_value_unref(secret);
        if (error)
            g_error_free(error);
        return stored && !error ? Done : Failed;
    }
    int erase(const std::string &service, const std::string &account) override
    {
        if (account.empty())
            return Failed;
        const std::string s = attributeText(service), a = attributeText(account);
        GError *error = nullptr;
        secret_password_clear_sync(tokenSchema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(),
                                   nullptr);
        if (error) {
            g_error_free(error);
            return Failed;
        }
        return Done;  // removed, or there was nothing to remove
    }
};

// A session bus is named by the environment or is the usual socket in the
// runtime folder. Without either, GLib would try to start a bus of its own.
bool sessionBusNamed()
{
    const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Whether the session bus has a Secret Service that opens a session.
bool secretServiceReachable()
{
    if (!sessionBusNamed())
        return false;
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error) {
        g_error_free(error);
        if (service)
            g_object_unref(service);
        return false;
    }
    if (!service)
        return false;
    g_object_unref(service);
    return true;
}

// The token of this run when no lasting store took it.
Backend &sessionStore()
{
    static MemoryBackend store("memory (no system keyring)", false);
    return store;
}

Backend *g_installed = nullptr;

bool sameIgnoringAsciiCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (text::asciiLower(a[i]) != text::asciiLower(b[i]))
            return false;
    return true;
}

// Keeps the token for this run and says so, naming only the store.
void keepForSession(Backend &store, const std::string &user, const std::string &token)
{
    sessionStore().set(kService, user, token);
    fprintf(stderr, "[ra] no system keyring available (%s); the login token is kept for this session only\n",
            store.name());
}

}  // namespace

Backend &systemBackend()
{
    static Backend *chosen = secretServiceReachable() ? static_cast<Backend *>(new SecretServiceBackend)
                                                       : &sessionStore();
    return *chosen;
}

Backend &active()
{
    return g_installed ? *g_installed : systemBackend();
}

void useBackend(Backend *backend)
{
    g_installed = backend;
}

Backend &useMemoryBackend()
{
    static MemoryBackend mem("memory", true);
    g_installed = &mem;
    return mem;
}

std::unique_ptr<Backend> makeMemoryBackend()
{
    return std::make_unique<MemoryBackend>("memory", true);
}

LoadedToken loadToken(Config &config, Backend &store, const std::string &user, bool allowMove)
{
    LoadedToken loaded;
    const std::string legacy = config.get(kTokenKey);
    if (legacy.empty()) {
        if (user.empty())
            return loaded;
        std::string value;
        if (store.available() && store.get(kService, user, value) == Done) {
            loaded.token = value;
        } else if (sessionStore().get(kService, user, value) == Done) {
            loaded.token = value;
            loaded.sessionOnly = true;
        }
        return loaded;
    }

    // A token an older version wrote into the settings file. A second
    // instance only uses it: it never saves that key, and moving it is the
    // primary instance's job.
    loaded.token = legacy;
    loaded.sessionOnly = true;
    if (!allowMove)
        return loaded;

    bool lasting = false;
    if (!user.empty() && store.available() && store.set(kService, user, legacy) == Done) {
        std::string back;
        lasting = store.get(kService, user, back) == Done && back == legacy;
    }
    if (!lasting && !user.empty())
        sessionStore().set(kService, user, legacy);
    config.erase(kTokenKey);
    const bool saved = config.save();
    loaded.sessionOnly = !lasting;
    if (lasting && saved)
        fputs("[ra] login token moved from the settings file to the system keychain\n", stderr);
    else if (lasting)
        fputs("[ra] login token stored in the keychain but the settings file could not be rewritten\n", stderr);
    else if (saved)
        fputs("[ra] login token removed from the settings file; it is kept for this session only\n", stderr);
    else
        fputs("[ra] login token kept for this session only, but the settings file could not be rewritten\n", stderr);
    return loaded;
}

bool saveToken(Config &config, Backend &store, const std::string &user, const std::string &previousUser,
               const std::string &token)
{
    if (!previousUser.empty() && !sameIgnoringAsciiCase(previousUser, user)) {
        store.erase(kService, previousUser);
        sessionStore().erase(kService, previousUser);
    }
    config.erase(kTokenKey);
    if (user.empty() || token.empty())
        return false;
    if (store.available() && store.set(kService, user, token) == Done) {
        if (&store != &sessionStore())
            sessionStore().erase(kService, user);
        return true;
    }
    keepForSession(store, user, token);
    return false;
}

void clearToken(Config &config, Backend &store, const std::string &user)
{
    if (!user.empty()) {
        store.erase(kService, user);
        sessionStore().erase(kService, user);
    }
    config.erase(kTokenKey);
}

}  // namespace cx::secret
