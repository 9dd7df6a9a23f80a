// The settings store: file parsing, typed conversions, the dirty rules, the
// save filter and the refusal of values that would break the line format.
#include "host/config.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Entries = std::map<std::string, std::string>;

class ConfigTest : public TempDirTest
{
protected:
    // Writes the text as config.ini in the test's temporary directory and loads it, expecting load
    // to succeed whatever the text holds.
    cx::Config loadText(const std::string &text)
    {
        WriteFile(Path("config.ini"), text);
        cx::Config cfg;
        EXPECT_TRUE(cfg.load(Path("config.ini")));
        return cfg;
    }
};

TEST(ConfigTrim, StripsOnlyTabCarriageReturnAndSpace)
{
    // Only tab, carriage return and space count as blanks; a line feed, vertical tab and form feed
    // are kept, and the parse cases rely on this.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"\t a b \r", "a b"},
        {"\r\n", "\n"},                 // a line feed is not a blank
        {"\va\f", "\va\f"},             // nor are vertical tab and form feed
        {" x\t=\ty ", "x\t=\ty"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::trim(c.in), c.out) << "input [" << c.in << "]";
}

TEST_F(ConfigTest, ParsesLinesByTheFileRules)
{
    // The cases spell out the rules: split at the first =, trim both sides, # starts a comment
    // only as the first non-blank character of a line, lines without = are dropped, and the last
    // duplicate key wins.
    struct Case {
        const char *what;
        std::string text;
        Entries want;
    } cases[] = {
        {"plain lines", "a=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"CR LF ends", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"last line without line feed", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"blanks around key, = and value", " \tkey \t=  value one \r\n", {{"key", "value one"}}},
        {"split at the first =", "url=http://x/?a=b=c\n", {{"url", "http://x/?a=b=c"}}},
        {"line without = skipped", "junk line\nk=v\n", {{"k", "v"}}},
        {"comment line", "# k=v\n   #x=y\nk=w\n", {{"k", "w"}}},
        {"# after = belongs to the value", "k=a # b\n", {{"k", "a # b"}}},
        {"empty lines", "\n\n  \n\t\nk=v\n\n", {{"k", "v"}}},
        {"last duplicate wins", "k=1\nk=2\nk=3\n", {{"k", "3"}}},
        {"empty key", "=x\n", {{"", "x"}}},
        {"empty value", "k=\n", {{"k", ""}}},
        {"vertical tab and form feed stay", "\vk=v\f\n", {{"\vk", "v\f"}}},
        {"bytes stored as they are", "name=J\xc3\xa4gu\xc3\xa4r\n", {{"name", "J\xc3\xa4gu\xc3\xa4r"}}},
    };
    for (const Case &c : cases) {
        // Stderr is captured because malformed lines must be skipped with no message.
        testing::internal::CaptureStderr();
        cx::Config cfg = loadText(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what << ": malformed lines are skipped silently";
        EXPECT_EQ(cfg.entries, c.want) << c.what;
        EXPECT_FALSE(cfg.dirty) << c.what;
        EXPECT_EQ(cfg.path, Path("config.ini")) << c.what;
    }
}

TEST_F(ConfigTest, MissingFileGivesAnEmptyStoreAndKeepsThePath)
{
    cx::Config cfg;
    // The stale entry shows that load replaces the store instead of merging into it, while
    // savePrefixes, which is not part of the file, survives.
    cfg.set("stale", "1");
    cfg.savePrefixes = {"window."};
    EXPECT_TRUE(cfg.load(Path("missing.ini")));
    EXPECT_TRUE(cfg.entries.empty());
    EXPECT_FALSE(cfg.dirty);
    EXPECT_EQ(cfg.path, Path("missing.ini"));
    EXPECT_EQ(cfg.savePrefixes, std::vector<std::string>{"window."});
}

TEST_F(ConfigTest, TypedGettersConvertAtTheEdge)
{
    cx::Config cfg = loadText(
        "i.plain=42\ni.neg=-7\ni.tail=12ab\ni.letters=ab\ni.blank=  5\ni.big=99999999999\ni.small=-99999999999\n"
        "f.half=1.5\nf.empty=\nf.letters=x\nf.exp=1e3\n"
        "b.one=1\nb.true=true\nb.True=True\nb.yes=yes\nb.zero=0\n");
    // getInt reads the leading number and stops at the first non-digit. Text with no number gives
    // 0, not the default, and values are clamped to the int range, so 99999999999 becomes
    // 2147483647.
    struct IntCase {
        const char *key;
        int want;
    } ints[] = {{"i.plain", 42},         {"i.neg", -7},   {"i.tail", 12},
                {"i.letters", 0},        {"i.blank", 5},  {"i.big", 2147483647},
                {"i.small", -2147483647 - 1}, {"absent", -3}};
    for (const IntCase &c : ints)
        EXPECT_EQ(cfg.getInt(c.key, -3), c.want) << c.key;

    // A stored float that is empty or not a number reads as 0; only an absent key gives the
    // default. Exponents are accepted.
    struct FloatCase {
        const char *key;
        float want;
    } floats[] = {{"f.half", 1.5f}, {"f.empty", 0.0f}, {"f.letters", 0.0f}, {"f.exp", 1000.0f}, {"absent", 2.5f}};
    for (const FloatCase &c : floats)
        EXPECT_EQ(cfg.getFloat(c.key, 2.5f), c.want) << c.key;

    // Only "1" and "true", case-sensitive, read as true; any other stored text, such as True or
    // yes, is false even when the default is true.
    struct BoolCase {
        const char *key;
        bool def, want;
    } bools[] = {{"b.one", false, true},   {"b.true", false, true}, {"b.True", true, false},
                 {"b.yes", true, false},   {"b.zero", true, false}, {"absent", true, true},
                 {"absent", false, false}};
    for (const BoolCase &c : bools)
        EXPECT_EQ(cfg.getBool(c.key, c.def), c.want) << c.key;

    // get returns the raw text, so 12ab stays whole even though getInt reads 12 from it.
    EXPECT_EQ(cfg.get("i.tail", "d"), "12ab");
    EXPECT_EQ(cfg.get("absent", "d"), "d");
}

TEST(ConfigSet, TypedSettersStoreTheirText)
{
    cx::Config cfg;
    cfg.setInt("i", -120);
    cfg.setInt("z", 0);
    cfg.setFloat("f1", 0.1f);
    cfg.setFloat("f2", 1234567.0f);
    cfg.setFloat("f3", 1.5f);
    cfg.setFloat("f4", 100000000.0f);
    cfg.setBool("t", true);
    cfg.setBool("n", false);
    // Floats are written with six significant digits and switch to exponent form when large, so
    // 1234567 becomes 1.23457e+06 and 100000000 becomes 1e+08; bools are written as 1 and 0.
    const Entries want{{"i", "-120"}, {"z", "0"},     {"f1", "0.1"}, {"f2", "1.23457e+06"},
                       {"f3", "1.5"}, {"f4", "1e+08"}, {"t", "1"},    {"n", "0"}};
    EXPECT_EQ(cfg.entries, want);
}

TEST(ConfigSet, DirtyOnlyWhenTheMapChanges)
{
    cx::Config cfg;
    EXPECT_FALSE(cfg.dirty);
    cfg.set("k", "v");
    EXPECT_TRUE(cfg.dirty);

    // Clearing dirty by hand isolates each step: only a write that changes the map, or erasing a
    // key that exists, sets it again.
    cfg.dirty = false;
    cfg.set("k", "v");
    EXPECT_FALSE(cfg.dirty) << "the same value again";
    cfg.setBool("b", true);
    cfg.dirty = false;
    cfg.setBool("b", true);
    EXPECT_FALSE(cfg.dirty) << "the same bool again";

    cfg.set("k", "w");
    EXPECT_TRUE(cfg.dirty) << "a different value";

    cfg.dirty = false;
    cfg.erase("absent");
    EXPECT_FALSE(cfg.dirty) << "erasing a missing key";
    cfg.erase("k");
    EXPECT_TRUE(cfg.dirty);
    EXPECT_EQ(cfg.entries.count("k"), 0u);
}

TEST_F(ConfigTest, SaveWritesHeaderAndSortedLinesThenCleans)
{
    cx::Config cfg;
    cfg.path = Path("out.ini");
    cfg.set("video.scale", "3");
    cfg.set("audio.volume", "80");
    // The empty key is allowed and, because keys are written in byte order, comes first in the
    // file.
    cfg.set("", "empty key");
    cfg.set("padded", "  blanks  ");
    cfg.set("\xc3\xa4", "high byte");  // sorts after every ASCII key
    // save writes the header and then each key=value line in map order, with values exactly as
    // stored, and clears dirty on success.
    ASSERT_TRUE(cfg.save());
    EXPECT_FALSE(cfg.dirty);
    EXPECT_EQ(ReadFile(Path("out.ini")), "# Corvane settings\n=empty key\naudio.volume=80\npadded=  blanks  \n"
                                         "video.scale=3\n\xc3\xa4=high byte\n");

    // What save wrote comes back, trimmed.
    cx::Config back;
    back.load(Path("out.ini"));
    EXPECT_EQ(back.get("padded"), "blanks");
    EXPECT_EQ(back.get(""), "empty key");
    // All five keys, including the empty one, survive the round trip.
    EXPECT_EQ(back.entries.size(), 5u);
}

TEST_F(ConfigTest, SaveOfACleanStoreOrWithoutPathWritesNothing)
{
    // A clean store skips writing, so the changed file text proves save did nothing, yet save
    // still reports success.
    cx::Config clean = loadText("k=v\n");
    WriteFile(Path("config.ini"), "changed behind our back\n");
    EXPECT_TRUE(clean.save());
    EXPECT_EQ(ReadFile(Path("config.ini")), "changed behind our back\n");

    cx::Config noPath;
    // Without a path save reports success but leaves dirty set, so the change is still pending.
    noPath.set("k", "v");
    EXPECT_TRUE(noPath.save());
    EXPECT_TRUE(noPath.dirty);
}

TEST_F(ConfigTest, FailedSaveKeepsDirtyAndTriesAgainLater)
{
    cx::Config cfg;
    // save does not create the missing parent directory, so it fails and keeps dirty set for a
    // later try.
    cfg.path = Path("later/config.ini");
    cfg.set("k", "v");
    EXPECT_FALSE(cfg.save());
    EXPECT_TRUE(cfg.dirty);
    EXPECT_FALSE(Exists(Path("later")));

    // Once the directory exists, the same store saves and clears dirty.
    ASSERT_EQ(mkdir(Path("later").c_str(), 0755), 0);
    EXPECT_TRUE(cfg.save());
    EXPECT_FALSE(cfg.dirty);
    EXPECT_EQ(ReadFile(Path("later/config.ini")), "# Corvane settings\nk=v\n");
}

TEST_F(ConfigTest, SavePrefixesFilterTheWrittenKeys)
{
    cx::Config cfg;
    cfg.path = Path("window.ini");
    // A key is written only if it begins with one of the prefixes: "window" alone lacks the dot,
    // and input.keys.a matches neither prefix.
    cfg.savePrefixes = {"window.", "input.pads."};
    cfg.set("video.scale", "2");
    cfg.set("window.w", "640");
    cfg.set("input.pads.0", "pad");
    cfg.set("input.keys.a", "x");
    cfg.set("window", "no dot");
    ASSERT_TRUE(cfg.save());
    EXPECT_EQ(ReadFile(Path("window.ini")), "# Corvane settings\ninput.pads.0=pad\nwindow.w=640\n");
    EXPECT_EQ(cfg.entries.size(), 5u) << "the filter does not drop keys from the store";
}

TEST_F(ConfigTest, OverlayCopiesEntriesButKeepsPathAndDirty)
{
    cx::Config cfg = loadText("a=1\nb=2\n");
    WriteFile(Path("config-2.ini"), "b=20\nc=30\n");
    // The overlay file overrides values key by key, while path and dirty stay as the first load
    // left them.
    cfg.overlay(Path("config-2.ini"));
    EXPECT_EQ(cfg.entries, (Entries{{"a", "1"}, {"b", "20"}, {"c", "30"}}));
    EXPECT_EQ(cfg.path, Path("config.ini"));
    EXPECT_FALSE(cfg.dirty);

    // A missing overlay file changes nothing.
    cfg.overlay(Path("missing.ini"));
    EXPECT_EQ(cfg.entries, (Entries{{"a", "1"}, {"b", "20"}, {"c", "30"}}));
    EXPECT_FALSE(cfg.dirty);
}

TEST(ConfigWithPrefix, WalksKeysInByteOrder)
{
    cx::Config cfg;
    for (const char *k : {"recent.2", "recent.10", "recent.1", "recentx", "recent", "recent.", "rec", "video.x"})
        cfg.set(k, std::string("v") + k);
    cfg.dirty = false;
    // withPrefix strips the prefix and lists matches in byte order, so "10" comes before "2" and
    // the bare "recent." yields an empty suffix; "recent", "recentx" and "rec" do not match.
    const std::vector<std::pair<std::string, std::string>> want{
        {"", "vrecent."}, {"1", "vrecent.1"}, {"10", "vrecent.10"}, {"2", "vrecent.2"}};
    EXPECT_EQ(cfg.withPrefix("recent."), want);
    EXPECT_TRUE(cfg.withPrefix("zzz").empty());
    // An empty prefix matches every key, and walking the keys never marks the store dirty.
    EXPECT_EQ(cfg.withPrefix("").size(), cfg.entries.size());
    EXPECT_FALSE(cfg.dirty);
}

TEST_F(ConfigTest, RefusesLineBreaksAndNulSoTheyNeverReachTheFile)
{
    // shown is the key cut at its first refused character, or the whole key when the fault is in
    // the value. A line break in a value would turn into a second key=value line on the next load.
    struct Case {
        std::string key, value, shown;
    } cases[] = {
        {"rom.path", "x\nopt.corvane_gdb_stub=enabled", "rom.path"},
        {"rom.path", "x\r", "rom.path"},
        {"rom.path", std::string("x\0y", 3), "rom.path"},
        {"bad\nopt.corvane_gdb_stub", "enabled", "bad"},
        {"bad\rkey", "v", "bad"},
        {std::string("nul\0key", 7), "v", "nul"},
        {"a=b", "v", "a"},
        {"#comment", "v", ""},
    };
    for (const Case &c : cases) {
        cx::Config cfg;
        cfg.path = Path("refuse.ini");
        // Saving first makes the store clean, so dirty staying false proves that the refused set
        // changed nothing.
        cfg.set("rom.path", "old");
        ASSERT_TRUE(cfg.save());
        testing::internal::CaptureStderr();
        cfg.set(c.key, c.value);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[config] refused a line break or NUL in " + c.shown + "\n");
        EXPECT_FALSE(cfg.dirty);
        EXPECT_EQ(cfg.entries, (Entries{{"rom.path", "old"}}));
        // Even a later save for another reason keeps the refused text out.
        cfg.set("other", "1");
        ASSERT_TRUE(cfg.save());
        // Reading the file back shows that only the accepted keys reached it.
        cx::Config back;
        back.load(Path("refuse.ini"));
        EXPECT_EQ(back.entries, (Entries{{"other", "1"}, {"rom.path", "old"}}));
    }
}

TEST(ConfigHas, TellsAStoredKeyWhateverItsValue)
{
    cx::Config cfg;
    cfg.set("empty", "");
    cfg.set("zero", "0");
    testing::internal::CaptureStderr();
    cfg.set("bad\nkey", "1");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(cfg.has("empty"));
    EXPECT_TRUE(cfg.has("zero"));
    EXPECT_FALSE(cfg.has("missing"));
    // The refused key was never stored, and the empty key is storable but was never set here, so
    // has is false for both.
    EXPECT_FALSE(cfg.has("bad\nkey"));
    EXPECT_FALSE(cfg.has(""));
    cfg.erase("zero");
    EXPECT_FALSE(cfg.has("zero"));
    EXPECT_TRUE(cfg.has("empty"));
}

TEST(ConfigSet, KeysWithHashOrBlanksInsideAreAllowed)
{
    cx::Config cfg;
    cfg.set("a#b", "c#d");
    // Only the first = splits a line, so a value that contains = reads back whole, and # matters
    // only at the start of a line.
    cfg.set("with space", "a = b");
    EXPECT_EQ(cfg.get("a#b"), "c#d");
    EXPECT_EQ(cfg.get("with space"), "a = b");
}

TEST(ConfigKeyStorable, AnswersAsSetWouldForTheKey)
{
    // Keys with leading or trailing blanks are refused because load trims them, and so is a #
    // after leading blanks, since load would read the line as a comment. The empty key, and # or
    // blanks inside a key, are allowed.
    const struct {
        std::string key;
        bool storable;
    } rows[] = {
        {"input.padguid.0300abcd.", true}, {"a#b", true},     {"with space", true}, {"", true},
        {"a=b", false},                    {"#lead", false},  {"a\rb", false},       {"a\nb", false},
        {std::string("a\0b", 3), false},  {" #k", false},     {"\t#k", false},      {" k", false},
        {"k ", false},                     {"k\t", false},    {" ", false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(cx::Config::keyStorable(row.key), row.storable) << row.key;
        cx::Config cfg;
        testing::internal::CaptureStderr();
        // set must agree with keyStorable, so any key it refuses never appears in the store.
        cfg.set(row.key, "v");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(cfg.has(row.key), row.storable) << row.key;
    }
}

// Every key the store takes reads back from the saved file as itself.
TEST_F(ConfigTest, EveryStoredKeyReadsBackAfterASave)
{
    // Only the first three keys are storable and set refuses the rest, so both stores hold exactly
    // three keys, and each refused key reads back as absent.
    const std::string keys[] = {"input.padguid.0300abcd.", "a#b", "with space", " #k", " k", "k ", "\t#x", "#x"};
    cx::Config cfg;
    // load sets the path that save writes to, even when the file does not exist.
    cfg.load(Path("config.ini"));
    testing::internal::CaptureStderr();
    for (const std::string &key : keys)
        cfg.set(key, "v");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cfg.save());
    cx::Config back;
    back.load(Path("config.ini"));
    for (const std::string &key : keys) {
        EXPECT_EQ(back.has(key), cfg.has(key)) << "'" << key << "'";
        EXPECT_EQ(back.get(key), cfg.get(key)) << "'" << key << "'";
    }
    EXPECT_EQ(back.withPrefix("").size(), 3u);
}

}  // namespace
