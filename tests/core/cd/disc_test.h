// Fixture of the disc-image tests: a temporary folder, the core's log lines
// captured, and the disc closed before and after every test.
#pragma once

#include "cd/cdintf.h"
#include "tests/support/content_helpers.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

class DiscTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        CDIntfCloseImage();
        content_test::CapturedLog().clear();
    }

    void TearDown() override
    {
        CDIntfCloseImage();
        TempDirTest::TearDown();
    }

    // A whole sector as CDIntfReadBlock gives it; `ok` gets its result.
    static std::vector<uint8_t> Read(uint32_t lba, int *ok = nullptr)
    {
        std::vector<uint8_t> b(disc_fixture::kSector, 0xCC);
        int r = CDIntfReadBlock(lba, b.data());
        if (ok)
            *ok = r;
        return b;
    }

    // Sector `s` of a fixture track as the reader must return it (a sector of
    // a smaller size is followed by the next sector's bytes).
    static std::vector<uint8_t> Expected(const disc_fixture::Track &t, uint32_t s)
    {
        size_t at = (size_t)s * t.sectorSize;
        std::vector<uint8_t> b(disc_fixture::kSector, 0);
        size_t n = t.bytes.size() - at < disc_fixture::kSector ? t.bytes.size() - at : disc_fixture::kSector;
        memcpy(b.data(), t.bytes.data() + at, n);
        return b;
    }

    // A logged line at the level, given without its newline.
    static bool Logged(int level, const std::string &text) { return content_test::Logged(level, text + "\n"); }

    static int CountLogged(const std::string &prefix)
    {
        int n = 0;
        for (const content_test::LogLine &l : content_test::CapturedLog())
            n += l.text.rfind(prefix, 0) == 0;
        return n;
    }

    static std::string Log() { return content_test::DumpLog(); }

    content_test::LogCapture capture;
};
