// A cheat manager in a temporary folder: one library folder ("lib"), the
// community folder ("community"), the state files' folder ("games/"), every
// batch and every message captured.
#pragma once

#include "cheats/cheats.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cheat_test {

const cx::CheatOrigin kSet = cx::CheatOrigin::Database;
const cx::CheatOrigin kPack = cx::CheatOrigin::Community;

struct Entry {
    std::string desc, code;
};

// A cheat file with one code entry per cheat and, when guard is not empty,
// the revision guard line.
inline std::string ChtText(const std::vector<Entry> &entries, const std::string &guard = "")
{
    std::string text = guard.empty() ? "" : "cx_rom_crc32 = " + guard + "\n";
    text += "cheats = " + std::to_string(entries.size()) + "\n";
    for (size_t i = 0; i < entries.size(); i++) {
        const std::string n = "cheat" + std::to_string(i);
        text += n + "_desc = " + entries[i].desc + "\n" + n + "_code = " + entries[i].code + "\n";
    }
    return text;
}

// The code that writes value (one byte) at address.
inline std::string ByteCode(uint32_t address, uint32_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%08X:%02X", address, value & 0xFF);
    return text;
}

// count one-byte cheats named prefix + i, cheat i writing i at 0x1000 + i.
inline std::vector<Entry> ByteCheats(uint32_t count, const std::string &prefix)
{
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count; i++)
        entries.push_back({prefix + std::to_string(i), ByteCode(0x1000 + i, i)});
    return entries;
}

// One line per step: "reset", "I CODE" or "once CODE".
inline std::string BatchText(const std::vector<cx::CheatOp> &batch)
{
    std::string out;
    for (const cx::CheatOp &op : batch) {
        if (op.reset)
            out += "reset";
        else
            out += (op.once ? "once" : std::to_string(op.index)) + (op.enabled ? " " : " off ") + op.code;
        out += "\n";
    }
    return out;
}

class ManagerTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Path("lib"));
        std::filesystem::create_directories(Path("community"));
        mgr.sink = [this](std::vector<cx::CheatOp> batch) { batches.push_back(std::move(batch)); };
        mgr.message = [this](const std::string &text) { messages.push_back(text); };
        mgr.blocked = [this] { return hardcore; };
        mgr.gamesDir = Path("games/");
        mgr.communityDir = Path("community");
        mgr.setLibraryDirs({Path("lib")});
    }

    // Writes a cheat file into the library and lists the library again.
    void Lib(const std::string &file, const std::string &text)
    {
        WriteFile(Path("lib/" + file), text);
        mgr.rescan();
    }

    void Pack(uint32_t crc, const std::string &text)
    {
        char name[32];
        snprintf(name, sizeof name, "community/%08X.cht", crc);
        WriteFile(Path(name), text);
    }

    void Load(const std::string &title, uint32_t crc = 0x12345678, const std::string &file = "")
    {
        cx::GameIdentity id;
        id.title = title;
        id.file = file;
        id.crc = crc;
        char key[16];
        snprintf(key, sizeof key, "crc-%08x", crc);
        id.key = crc ? key : "title-" + cx::slugify(title);
        mgr.gameLoaded(id);
    }

    std::string LastBatch() const { return batches.empty() ? "(none)" : BatchText(batches.back()); }

    // The state file as the settings store reads it.
    cx::Config StateFile() const
    {
        cx::Config file;
        file.load(mgr.statePath());
        return file;
    }

    cx::CheatManager mgr;
    std::vector<std::vector<cx::CheatOp>> batches;
    std::vector<std::string> messages;
    bool hardcore = false;
};

}  // namespace cheat_test
