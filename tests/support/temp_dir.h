// A fresh temporary directory per test, removed with everything in it.
// TempDirFixture<Base> adds it to another fixture; TempDirTest is the plain
// one.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Each test gets a new directory made by mkdtemp under TMPDIR (or /tmp when that is unset or
// empty), created after the base fixture's set-up and removed with its contents before the base's
// tear-down; Path, WriteFile, ReadFile and Exists work on files in it.
template <class Base = testing::Test>
class TempDirFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        const char *base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/corvane-fs-XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl in place, so tmpl then holds the name it made.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }

    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload makes a failed removal quiet instead of throwing.
        std::filesystem::remove_all(dir, ec);
        Base::TearDown();
    }

    std::string Path(const std::string &name) const { return dir + "/" + name; }

    void WriteFile(const std::string &path, const std::string &bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out.good()) << path;
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }

    static std::string ReadFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // A missing or unreadable file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::string &path) { return std::filesystem::exists(path); }

    std::string dir;
};

using TempDirTest = TempDirFixture<>;
