// Where the symbol store takes its table from (a picked file, the content,
// a .cof beside the content), when it reads it (once per mark) and what its
// status says when there is none; files written by the test.
#include "debug/symbols.h"

#include "tests/frontend/debug/symbol_file_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test writes its files into its own temporary folder; `store` carries one table through the
// steps of a test, while the source test builds a fresh store per case.
class SymbolStoreFiles : public TempDirTest
{
protected:
    // The bytes go in as a string of the same length, replacing any earlier file of that name, so
    // a test can rebuild a file between two reads.
    void Put(const std::string &name, const symfix::Bytes &bytes)
    {
        WriteFile(Path(name), std::string(bytes.begin(), bytes.end()));
    }
    // A COFF executable whose one symbol has that name.
    void PutCoff(const std::string &name, const std::string &symbol)
    {
        // The one symbol sits at 0x4000, the load address given to coffFile, so files made here
        // differ only by that name.
        Put(name, symfix::coffFile(symfix::loopProgram(), 0x4000, {{symbol, 0x4000}}));
    }
    // The names of the table, in table order.
    static std::vector<std::string> Names(const cx::SymbolStore &store)
    {
        // Copying the names lets one EXPECT_EQ check both the table's contents and its order.
        std::vector<std::string> names;
        for (const cx::Symbol &symbol : store.list())
            names.push_back(symbol.name);
        return names;
    }

    cx::SymbolStore store;
};

} // namespace

TEST_F(SymbolStoreFiles, PickedBeforeContentBeforeTheCofBeside)
{
    using Source = cx::SymbolStore::Source;
    PutCoff("game.cof", "beside");
    PutCoff("prog.cof", "itself");
    PutCoff("other.COF", "upper");
    // A DRI file as the pick shows a picked file is read whatever its format, and that it wins
    // over prog.cof given as the content.
    Put("pick.abs", symfix::driFile(symfix::loopProgram(), 0x4000, symfix::driEntries({{"picked", 0xA200, 0x4000}})));
    // Sixty-four bytes of 0xFF are neither COFF nor DRI, so the content holds no table and the
    // store must look for a .cof of the same stem beside it.
    Put("game.j64", symfix::Bytes(64, 0xFF));
    Put("other.j64", symfix::Bytes(64, 0xFF));
    Put("lone.j64", symfix::Bytes(64, 0xFF));
    // A DRI executable with an empty table still counts as the source: its case expects
    // Source::Content with an empty list.
    Put("bare.abs", symfix::driFile(symfix::loopProgram(), 0x4000, {}));
    // A folder with a symbol file's name makes a pick that cannot be read as a file.
    std::filesystem::create_directories(Path("folder.cof"));
    {
        WriteFile(Path("big.cof"), "");
        // The file is zeros one byte past the limit; its expected status speaks of size, not
        // format, so the size is judged before the bytes.
        std::filesystem::resize_file(Path("big.cof"), cx::SymbolStore::kMaxFileBytes + 1);
    }

    struct Case {
        const char *what;
        std::string picked, content;
        std::vector<std::string> names;
        std::string status;
        Source source;
        std::string sourcePath;
    };
    const Case cases[] = {
        {"picked wins", Path("pick.abs"), Path("prog.cof"), {"picked"}, "1 symbols from pick.abs", Source::Picked,
         Path("pick.abs")},
        {"the content itself", "", Path("prog.cof"), {"itself"}, "1 symbols from prog.cof", Source::Content,
         Path("prog.cof")},
        {"beside the cartridge", "", Path("game.j64"), {"beside"}, "1 symbols from game.cof", Source::Beside,
         Path("game.cof")},
        {"beside in capitals", "", Path("other.j64"), {"upper"}, "1 symbols from other.COF", Source::Beside,
         Path("other.COF")},
        {"nothing beside", "", Path("lone.j64"), {}, "no symbol file (lone.j64 holds none and no lone.cof lies beside it)",
         Source::None, ""},
        {"no content", "", "", {}, "no content and no symbol file picked", Source::None, ""},
        {"missing pick", Path("missing.cof"), Path("prog.cof"), {}, "cannot read missing.cof", Source::Picked,
         Path("missing.cof")},
        {"a folder picked", Path("folder.cof"), "", {}, "cannot read folder.cof", Source::Picked, Path("folder.cof")},
        {"too big", Path("big.cof"), "", {}, "big.cof is over 64 MiB", Source::Picked, Path("big.cof")},
        {"content without a table", "", Path("bare.abs"), {}, "bare.abs has no symbol table", Source::Content,
         Path("bare.abs")},
        {"missing content", "", Path("gone.j64"), {}, "no symbol file (gone.j64 holds none and no gone.cof lies beside it)",
         Source::None, ""},
    };
    for (const Case &c : cases) {
        cx::SymbolStore fresh;
        // A fresh store per case keeps a pick or table from one case out of the next.
        fresh.setContent(c.content);
        if (!c.picked.empty())
            fresh.setPicked(c.picked, false);
        // The cases show ensure is true only when at least one symbol was read: bare.abs is read
        // yet gives false.
        EXPECT_EQ(fresh.ensure(), !c.names.empty()) << c.what;
        // The mark is cleared even when the read fails, so a failure is not retried each call.
        EXPECT_FALSE(fresh.stale) << c.what;
        EXPECT_EQ(Names(fresh), c.names) << c.what;
        EXPECT_EQ(fresh.status(), c.status) << c.what;
        EXPECT_EQ(fresh.sourceKind(), c.source) << c.what;
        EXPECT_EQ(fresh.source(), c.sourcePath) << c.what;
    }
}

TEST_F(SymbolStoreFiles, OneReadPerMark)
{
    PutCoff("prog.cof", "first");
    store.setContent(Path("prog.cof"));
    ASSERT_TRUE(store.ensure());
    const uint64_t generation = store.generation();
    // The file changes on disk, but without a mark ensure keeps the first table and the generation
    // stays the same.
    PutCoff("prog.cof", "second");
    EXPECT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"first"}) << "no read without a mark";
    EXPECT_EQ(store.generation(), generation);

    store.stale = true; // "Read again"
    EXPECT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"second"});
    EXPECT_GT(store.generation(), generation);

    // A failed read drops the old table and is not tried again by itself.
    store.setPicked(Path("later.cof"), false);
    EXPECT_FALSE(store.ensure());
    EXPECT_TRUE(store.list().empty());
    uint32_t value = 0;
    EXPECT_FALSE(store.find("second", value));
    PutCoff("later.cof", "late");
    // Writing the file afterwards changes nothing until the next mark; the old failure stays the
    // status.
    EXPECT_FALSE(store.ensure());
    EXPECT_EQ(store.status(), "cannot read later.cof");
    store.stale = true;
    EXPECT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"late"});
}

TEST_F(SymbolStoreFiles, APickStaysForAReloadOfTheSameProgramOnly)
{
    PutCoff("pick.cof", "picked");
    PutCoff("game.cof", "beside");
    PutCoff("other.cof", "other");
    Put("game.j64", symfix::Bytes(64, 0xFF));
    Put("other.j64", symfix::Bytes(64, 0xFF));
    store.setContent(Path("game.j64"));
    store.setPicked(Path("pick.cof"), false);
    ASSERT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"picked"});

    // Setting the same content again keeps a non-sticky pick and marks the table for a new read.
    store.setContent(Path("game.j64")); // the rebuild's reload
    EXPECT_TRUE(store.stale);
    EXPECT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"picked"});

    // Other content drops the non-sticky pick, so the table comes from other.cof beside other.j64.
    store.setContent(Path("other.j64"));
    EXPECT_TRUE(store.picked.empty());
    EXPECT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"other"});

    // A sticky file (--symbols) stays for any content; "Use the program's
    // own" forgets it.
    store.setPicked(Path("pick.cof"), true);
    store.setContent(Path("game.j64"));
    EXPECT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"picked"});
    // Forgetting a pick also clears its stickiness and marks a new read, so the table falls back
    // to game.cof beside game.j64.
    store.forgetPicked();
    EXPECT_TRUE(store.stale);
    EXPECT_TRUE(store.ensure());
    EXPECT_EQ(Names(store), std::vector<std::string>{"beside"});
    EXPECT_FALSE(store.pickedSticky);
}

TEST_F(SymbolStoreFiles, LookupsUseTheTableRead)
{
    // Two entries share the name "loop", and SIZE is absolute; the status below still counts all
    // 4.
    Put("prog.cof", symfix::coffFile(symfix::loopProgram(), 0x4000,
                                     {{"start", 0x4000}, {"loop", 0x4002}, {"loop", 0x5000}, {"SIZE", 0x20, -1}}));
    store.setPicked(Path("prog.cof"), false);
    ASSERT_TRUE(store.ensure());
    uint32_t value = 0;
    ASSERT_TRUE(store.find("loop", value));
    EXPECT_EQ(value, 0x4002u) << "the first of a name in table order";
    uint32_t address = 0;
    // "loop+2" is the first loop, 0x4002, plus 2, giving 0x4004.
    ASSERT_TRUE(store.resolve("loop+2", address));
    EXPECT_EQ(address, 0x4004u);
    // 0x4003 lies one byte past loop at 0x4002, so it reads as loop+$1 and not start+$3.
    EXPECT_EQ(store.describe(0x4003, 1024), "loop+$1");
    ASSERT_NE(store.at(0x20), nullptr);
    EXPECT_TRUE(store.at(0x20)->absolute);
    EXPECT_EQ(store.status(), "4 symbols from prog.cof");
}
