// The preset-file reader: line grammar, quoting and comments, "#reference"
// chains with their precedence, loop and depth rules, relative paths, and
// files that are not presets at all (devices, FIFOs, huge files), which are
// refused at once with "cannot read".
#include "video/present_util_reader.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace pf = cx::presetfile;

// File contents with a special meaning when a row's folder is laid out.
const char kReaderFifo[] = "@fifo";      // a named pipe with no writer
// Filled to 2 MiB, twice the largest size the reader accepts, so it must be refused even though it
// begins with a valid line.
const char kReaderBigFile[] = "@2MiB";   // 2 MiB of a valid preset line and spaces
// Exactly 1 MiB, the boundary on the accepted side.
const char kReaderMaxFile[] = "@1MiB";   // exactly the largest size read
const char kReaderFolder[] = "@folder";  // a folder, not a file

// values lists only keys that must hold the given text, and absent lists keys that must be
// missing. Other keys a file sets never fail a row.
struct ReaderRow {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // relative name, bytes
    std::string top;                                        // the file read, relative
    bool ok;
    std::string error; // "$D" stands for the row's folder with its "/"
    std::map<std::string, std::string> values;           // expected keys (others may exist)
    std::vector<std::string> absent;                     // keys that must not be there
    std::vector<std::string> references;                 // "$D" as above; checked when ok
};

// The same "$D" substitution as in the other tests. The search resumes after the inserted folder,
// so that folder's own text is never rescanned.
std::string ReaderExpand(const std::string &text, const std::string &dir)
{
    std::string out = text;
    for (size_t at = out.find("$D"); at != std::string::npos; at = out.find("$D", at + dir.size()))
        out.replace(at, 2, dir);
    return out;
}

// f0 references f1, ... f(n-1) references fn; fn sets "deep".
std::vector<std::pair<std::string, std::string>> ReaderNested(int levels, bool lastMissing)
{
    // For levels 2 with lastMissing false: f0 references f1, f1 references f2, and f2 holds "deep
    // = yes". With lastMissing the chain ends in a reference to a file that does not exist, which
    // shows a depth error comes before any attempt to open it.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < levels; ++i)
        files.push_back({"f" + std::to_string(i) + ".slangp", "#reference f" + std::to_string(i + 1) + ".slangp\n"});
    if (!lastMissing)
        files.push_back({"f" + std::to_string(levels) + ".slangp", "deep = yes\n"});
    return files;
}

// The line n times over.
std::string ReaderRepeat(const std::string &line, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += line;
    return text;
}

// The references of ReaderNested: f1 to fn in order.
std::vector<std::string> ReaderNestedRefs(int levels)
{
    // In a straight chain the depth-first order is f1, f2, ... fn. The top file itself is not
    // listed.
    std::vector<std::string> refs;
    for (int i = 1; i <= levels; ++i)
        refs.push_back("$Df" + std::to_string(i) + ".slangp");
    return refs;
}

// A line splits at its first "=", both sides are trimmed, and lines with no "=" or with an empty
// key are skipped. A quoted value ends at the first matching quote, and the rest is dropped. An
// unclosed quote keeps everything after it. An unquoted value loses a note only where "#" follows
// a space, so "abc#x" and "abc\t#x" stay whole. A CR at a line end is trimmed, but a lone CR does
// not end a line. Zero bytes and a byte-order mark are kept as data.
const ReaderRow kReaderRows[] = {
    {"one pass", {{"p.slangp", "shaders = 1\nshader0 = \"a.slang\"\n"}, {"a.slang", "x"}}, "p.slangp", true, "",
     {{"shaders", "1"}, {"shader0", "a.slang"}}, {}, {}},
    {"quoted value with a note", {{"p.slangp", "k = \"x y\"   # note\n"}}, "p.slangp", true, "", {{"k", "x y"}}, {}, {}},
    {"plain value with a note", {{"p.slangp", "k = abc # note\n"}}, "p.slangp", true, "", {{"k", "abc"}}, {}, {}},
    {"hash right after the value", {{"p.slangp", "k = abc#x\n"}}, "p.slangp", true, "", {{"k", "abc#x"}}, {}, {}},
    {"hash after a tab", {{"p.slangp", "k = abc\t#x\n"}}, "p.slangp", true, "", {{"k", "abc\t#x"}}, {}, {}},
    {"unclosed quote", {{"p.slangp", "k = \"abc\n"}}, "p.slangp", true, "", {{"k", "abc"}}, {}, {}},
    {"single quotes", {{"p.slangp", "k = 'a'b'\n"}}, "p.slangp", true, "", {{"k", "a"}}, {}, {}},
    {"empty quotes are stored", {{"p.slangp", "k = \"\"\n"}}, "p.slangp", true, "", {{"k", ""}}, {}, {}},
    {"two equals split at the first", {{"p.slangp", "k = a=b\n"}}, "p.slangp", true, "", {{"k", "a=b"}}, {}, {}},
    {"inner spaces of a key are kept", {{"p.slangp", "  my key  =  v  \n"}}, "p.slangp", true, "", {{"my key", "v"}},
     {"mykey"}, {}},
    {"last line of a file wins", {{"p.slangp", "k = 1\nk = 2"}}, "p.slangp", true, "", {{"k", "2"}}, {}, {}},
    {"misfits are skipped", {{"p.slangp", "no equals here\n = nokey\n\n   \n# comment = x\nk = v\n"}}, "p.slangp", true,
     "", {{"k", "v"}}, {"no equals here", "", "# comment"}, {}},
    {"reference without a space", {{"p.slangp", "#referenceb.slangp\n"}, {"b.slangp", "fromb = 1\n"}}, "p.slangp",
     true, "", {{"fromb", "1"}}, {}, {"$Db.slangp"}},
    {"hash space reference is a comment", {{"p.slangp", "# reference b.slangp\n"}, {"b.slangp", "fromb = 1\n"}},
     "p.slangp", true, "", {}, {"fromb"}, {}},
    {"empty references do nothing", {{"p.slangp", "#reference\n#reference   \n#reference \"\"\nk = v\n"}},
     "p.slangp", true, "", {{"k", "v"}}, {}, {}},
    {"own key above the reference wins",
     {{"p.slangp", "k = top\n#reference b.slangp\n"}, {"b.slangp", "k = b\nonlyb = 1\n"}}, "p.slangp", true, "",
     {{"k", "top"}, {"onlyb", "1"}}, {}, {"$Db.slangp"}},
    {"later reference wins",
     {{"p.slangp", "#reference b.slangp\n#reference c.slangp\n"}, {"b.slangp", "k = b\n"}, {"c.slangp", "k = c\n"}},
     "p.slangp", true, "", {{"k", "c"}}, {}, {"$Db.slangp", "$Dc.slangp"}},
    {"referenced keys resolve against their own folder",
     {{"p.slangp", "#reference sub/base.slangp\n"}, {"sub/base.slangp", "shader0 = pass.slang\n"}}, "p.slangp", true,
     "", {{"shader0", "pass.slang"}}, {}, {"$Dsub/base.slangp"}},
    {"references are listed depth first",
     {{"p.slangp", "#reference b.slangp\n#reference d.slangp\n"},
      {"b.slangp", "#reference c.slangp\n"},
      {"c.slangp", "k = c\n"},
      {"d.slangp", "j = d\n"}},
     "p.slangp", true, "", {{"k", "c"}, {"j", "d"}}, {}, {"$Db.slangp", "$Dc.slangp", "$Dd.slangp"}},
    {"a loop names the file as resolved in the referencing file",
     {{"a.slangp", "#reference sub/b.slangp\n"}, {"sub/b.slangp", "#reference ../a.slangp\n"}}, "a.slangp", false,
     "#reference loop at $Dsub/../a.slangp", {}, {}, {}},
    {"a file referencing itself loops", {{"a.slangp", "#reference a.slangp\n"}}, "a.slangp", false,
     "#reference loop at $Da.slangp", {}, {}, {}},
    {"the same file twice is read twice",
     {{"a.slangp", "#reference c.slangp\n#reference c.slangp\n"}, {"c.slangp", "k = c\n"}}, "a.slangp", true, "",
     {{"k", "c"}}, {}, {"$Dc.slangp", "$Dc.slangp"}},
    {"references fanning out stop at the reference limit",
     {{"a.slangp", ReaderRepeat("#reference b.slangp\n", 20)},
      {"b.slangp", ReaderRepeat("#reference c.slangp\n", 20)},
      {"c.slangp", "k = c\n"}},
     "a.slangp", false, "#reference chain follows more than 256 references at $Dc.slangp", {}, {}, {}},
    {"eight nested levels read", ReaderNested(8, false), "f0.slangp", true, "", {{"deep", "yes"}}, {},
     ReaderNestedRefs(8)},
    {"nine nested levels are refused", ReaderNested(9, false), "f0.slangp", false,
     "#reference chain is nested more than 8 deep at $Df9.slangp", {}, {}, {}},
    {"nine levels are refused before the ninth file is opened", ReaderNested(9, true), "f0.slangp", false,
     "#reference chain is nested more than 8 deep at $Df9.slangp", {}, {}, {}},
    {"a byte-order mark stays in the first key", {{"p.slangp", "\xEF\xBB\xBFshaders = 1\nk = v\n"}}, "p.slangp", true,
     "", {{"\xEF\xBB\xBFshaders", "1"}, {"k", "v"}}, {"shaders"}, {}},
    {"CRLF reads like LF", {{"p.slangp", "a = 1\r\nb = \"2\"\r\n"}}, "p.slangp", true, "", {{"a", "1"}, {"b", "2"}},
     {}, {}},
    {"CR alone makes one line", {{"p.slangp", "a = 1\rb = 2\r"}}, "p.slangp", true, "", {{"a", "1\rb = 2"}}, {"b"},
     {}},
    {"zero bytes are kept", {{"p.slangp", std::string("k = a\0b\n", 8)}}, "p.slangp", true, "",
     {{"k", std::string("a\0b", 3)}}, {}, {}},
    {"an empty file reads", {{"p.slangp", ""}}, "p.slangp", true, "", {}, {"shaders"}, {}},
    {"a missing top file", {}, "none.slangp", false, "cannot read $Dnone.slangp", {}, {}, {}},
    {"a missing referenced file", {{"p.slangp", "k = 1\n#reference gone.slangp\n"}}, "p.slangp", false,
     "cannot read $Dgone.slangp", {}, {}, {}},
    {"a referenced folder", {{"p.slangp", "#reference dir.slangp\n"}, {"dir.slangp", kReaderFolder}}, "p.slangp", false,
     "cannot read $Ddir.slangp", {}, {}, {}},
    {"a referenced device", {{"p.slangp", "#reference /dev/zero\n"}}, "p.slangp", false, "cannot read /dev/zero", {},
     {}, {}},
    {"a reference with a zero byte in its name",
     {{"p.slangp", std::string("#reference b.slangp\0x\n", 22)}, {"b.slangp", "k = 1\n"}}, "p.slangp", false,
     std::string("cannot read $Db.slangp\0x", 24), {}, {}, {}},
    {"a referenced FIFO", {{"p.slangp", "#reference pipe\n"}, {"pipe", kReaderFifo}}, "p.slangp", false,
     "cannot read $Dpipe", {}, {}, {}},
    {"a referenced file of 2 MiB", {{"p.slangp", "#reference big.slangp\n"}, {"big.slangp", kReaderBigFile}},
     "p.slangp", false, "cannot read $Dbig.slangp", {}, {}, {}},
    {"a referenced file of exactly 1 MiB reads", {{"p.slangp", "#reference max.slangp\n"}, {"max.slangp", kReaderMaxFile}},
     "p.slangp", true, "", {{"shaders", "1"}}, {}, {"$Dmax.slangp"}},
};

class PresetReaderTest : public TempDirTest
{
protected:
    // Lays out a row's files in a folder of its own; returns it with a "/".
    std::string LayOut(const ReaderRow &row, size_t index)
    {
        const std::string folder = dir + "/row" + std::to_string(index) + "/";
        std::filesystem::create_directories(folder);
        for (const auto &[name, bytes] : row.files) {
            const std::string path = folder + name;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // A FIFO with no writer makes a blocking open for reading wait for ever. This row
            // therefore checks that the reader refuses it without reading.
            if (bytes == kReaderFifo) {
                EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
            } else if (bytes == kReaderFolder) {
                std::filesystem::create_directory(path);
            } else if (bytes == kReaderBigFile || bytes == kReaderMaxFile) {
                // Both sizes are the valid first line padded with spaces, so only the size decides
                // whether the file is read.
                const size_t size = bytes == kReaderBigFile ? 2u * 1024u * 1024u : 1024u * 1024u;
                std::string text = "shaders = 1\n";
                text.resize(size, ' ');
                WriteFile(path, text);
            } else {
                WriteFile(path, bytes);
            }
        }
        return folder;
    }
};

// "#reference" needs no space before its path, while "# reference" is a comment and an empty path
// is ignored. Keys set in the referencing file beat those from referenced files wherever they sit,
// and a later reference beats an earlier one. A file already open on the chain is a loop, but the
// same file read twice in turn is not. More than 256 references in all, or a chain deeper than 8,
// fails, and the error names the file reached.
TEST_F(PresetReaderTest, ReadsEachFixtureAsExpected)
{
    size_t index = 0;
    for (const ReaderRow &row : kReaderRows) {
        SCOPED_TRACE(row.name);
        const std::string folder = LayOut(row, index++);
        pf::Parse parse;
        // The last argument is the nesting level of the top file. Starting at 0 lets eight
        // referenced levels below it read and the ninth fail.
        const bool ok = pf::parseFile(folder + row.top, parse, 0);
        // A wrong verdict ends the test at this row, with the reader's message shown.
        ASSERT_EQ(ok, row.ok) << parse.error;
        if (!ok) {
            EXPECT_EQ(parse.error, ReaderExpand(row.error, folder));
            continue;
        }
        EXPECT_TRUE(parse.error.empty());
        // After a good read, the chain of open files has been unwound to empty.
        EXPECT_TRUE(parse.openFiles.empty());
        for (const auto &[key, value] : row.values) {
            const auto it = parse.values.find(key);
            ASSERT_NE(it, parse.values.end()) << key;
            EXPECT_EQ(it->second.value, value) << key;
        }
        for (const std::string &key : row.absent)
            EXPECT_EQ(parse.values.count(key), 0u) << key;
        std::vector<std::string> references;
        for (const std::string &r : row.references)
            references.push_back(ReaderExpand(r, folder));
        // References are compared whole, so order and repeats count. For example, c.slangp appears
        // twice when it is referenced twice.
        EXPECT_EQ(parse.references, references);
    }
}

TEST_F(PresetReaderTest, EachValueCarriesTheFolderOfTheFileThatSetIt)
{
    const std::string sub = dir + "/sub";
    std::filesystem::create_directory(sub);
    WriteFile(dir + "/p.slangp", "#reference sub/base.slangp\nmine = 1\n");
    WriteFile(sub + "/base.slangp", "theirs = 2\nmine = 0\n");
    pf::Parse parse;
    ASSERT_TRUE(pf::parseFile(dir + "/p.slangp", parse, 0)) << parse.error;
    // "mine" from the top file wins over base.slangp's "mine = 0", even though base is read
    // through a reference above it. The value carries the top file's folder.
    EXPECT_EQ(parse.values["mine"].value, "1");
    EXPECT_EQ(parse.values["mine"].dir, dir + "/");
    EXPECT_EQ(parse.values["theirs"].dir, dir + "/sub/");

    // A path without a folder part gives values without one.
    pf::Parse bare;
    // The working folder is changed so a bare name can be read. It is restored before the ASSERT,
    // so a failure cannot leave later tests in the wrong folder.
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    const bool ok = pf::parseFile("p.slangp", bare, 0);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(ok) << bare.error;
    EXPECT_EQ(bare.values["mine"].dir, "");
    // The referenced file's folder stays relative too, giving "sub/" with nothing before it.
    EXPECT_EQ(bare.values["theirs"].dir, "sub/");
}

TEST_F(PresetReaderTest, ALoopIsSeenThroughADetourOfDotDot)
{
    std::filesystem::create_directory(dir + "/sub");
    // The reference spells the path differently from the file's own name, yet the loop is still
    // caught. The message keeps the spelling as joined.
    WriteFile(dir + "/a.slangp", "#reference sub/../a.slangp\n");
    pf::Parse parse;
    EXPECT_FALSE(pf::parseFile(dir + "/a.slangp", parse, 0));
    EXPECT_EQ(parse.error, "#reference loop at " + dir + "/sub/../a.slangp");
    // The chain being read when it failed is still recorded.
    EXPECT_EQ(parse.openFiles.size(), 1u);
}

TEST(PresetReaderText, ResolveRelKeepsAbsolutePathsOnly)
{
    struct Case {
        const char *path;
        const char *expected;
    };
    // A path is kept as is when it starts with "/" or "\\", or with a letter and ":" followed by
    // more text. "C:" alone, and a digit before ":", are joined to the base like any relative
    // path. An empty path gives the base itself.
    const Case cases[] = {
        {"/x", "/x"},       {"\\x", "\\x"},     {"C:x", "C:x"},       {"c:\\x\\y", "c:\\x\\y"},
        {"C:", "D/C:"},     {"1:x", "D/1:x"},   {"a/b", "D/a/b"},     {"../up", "D/../up"},
        {"", "D/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pf::resolveRel("D/", c.path), c.expected) << c.path;
    EXPECT_EQ(pf::resolveRel("", "a.slang"), "a.slang");
}

TEST(PresetReaderText, UnquoteAndTrim)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // unquote trims first. It then either takes the text inside a pair of matching quotes or
    // strips a note that starts at " #". A backslash does not escape, so "a\"b" ends at the second
    // quote and gives a\. A double quote is not closed by a single one. " #only a note" is trimmed
    // first, so its "#" has no space before it and stays.
    const Case cases[] = {
        {"  plain  ", "plain"},
        {"\"x y\" # note", "x y"},
        {"abc # note", "abc"},
        {"abc  # note", "abc"},
        {"abc#x", "abc#x"},
        {"abc\t#x", "abc\t#x"},
        {"\"abc", "abc"},
        {"'a'b'", "a"},
        {"\"\"", ""},
        {"'  in side  '", "  in side  "},
        {"\"a\\\"b\"", "a\\"},
        {"\"mixed'", "mixed'"},
        {"", ""},
        {" #only a note", "#only a note"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pf::unquote(c.in), c.out) << c.in;

    // trim removes only space, tab, newline, vertical tab, form feed and carriage return, from
    // both ends.
    EXPECT_EQ(pf::trim(" \t\n\v\f\rx y\r\f\v\n\t "), "x y");
    // Bytes from 0x80 up are never white space (0xA0 is a no-break space in Latin-1).
    EXPECT_EQ(pf::trim("\xA0x\x85"), "\xA0x\x85");
    EXPECT_EQ(pf::trim("   "), "");
}

}  // namespace
