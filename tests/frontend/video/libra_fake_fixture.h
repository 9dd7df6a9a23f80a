// What the shader runtime's tests share: copies of the fake runtime
// (libra_fake/) in the test's own folders, their control blocks, and
// environment variables set for one test.
#pragma once

#include "tests/frontend/video/libra_fake/libra_fake.h"
#include "tests/support/temp_dir.h"
#include "video/shaders.h"
#include "video/shaders_impl.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_loadso.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

// Sets (or, without a value, removes) an environment variable until the end
// of the scope, then puts the old value back.
class LibraEnvVar
{
public:
    LibraEnvVar(const char *name, const std::optional<std::string> &value) : name_(name)
    {
        if (const char *old = getenv(name))
            old_ = old;
        set(value);
    }
    ~LibraEnvVar() { set(old_); }
    LibraEnvVar(const LibraEnvVar &) = delete;
    LibraEnvVar &operator=(const LibraEnvVar &) = delete;

    void set(const std::optional<std::string> &value)
    {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

// Base is a fixture with a temporary folder (TempDirTest or one built on
// it).
template <class Base = TempDirTest>
class LibraFakeFixture : public Base
{
protected:
    void TearDown() override
    {
        for (SDL_SharedObject *handle : handles_)
            SDL_UnloadObject(handle);
        handles_.clear();
        Base::TearDown();
    }

    // Where the build put a variant: "abi2", "abi1", "no_api_version" or
    // "no_set_param".
    static std::string FakeFolder(const std::string &variant) { return std::string(testpaths::kLibraFakes) + "/" + variant; }

    // Copies a variant into folder (made when missing); the copy's path.
    std::string Install(const std::string &variant, const std::string &folder)
    {
        namespace fs = std::filesystem;
        const std::string from = FakeFolder(variant) + "/librashader.so";
        const std::string to = folder + "/librashader.so";
        fs::create_directories(folder);
        std::error_code ec;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << from << ": " << ec.message();
        fs::permissions(folder, fs::perms(0755), ec);
        fs::permissions(to, fs::perms(0755), ec);
        return to;
    }

    // The control block of the copy at path, loaded here first so that a
    // test can script it before a chain loads the same file.
    LibraFakeControl *Control(const std::string &path)
    {
        SDL_SharedObject *handle = SDL_LoadObject(path.c_str());
        EXPECT_NE(handle, nullptr) << path;
        if (!handle)
            return nullptr;
        handles_.push_back(handle);
        const auto control = reinterpret_cast<LibraFakeControlFn>(SDL_LoadFunction(handle, "libra_fake_control"));
        EXPECT_NE(control, nullptr);
        return control ? control() : nullptr;
    }

    // No runtime named by the environment unless a test says so.
    LibraEnvVar runtimeVar{"CX_LIBRASHADER", std::nullopt};

private:
    std::vector<SDL_SharedObject *> handles_;
};

using LibraFakeTest = LibraFakeFixture<>;
