// The store's index format: manifests, their entries and sidecars, and the
// checks of a downloaded pack.
#include "cheats/cheat_store.h"
#include "host/neuro_json.h"

#include "tests/frontend/cheats/cheat_store_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using store_test::EntryFor;
using store_test::Manifest;
using store_test::PackText;

// 64 characters, the length of a SHA-256 digest written in hex, so the entry passes the sha256
// check.
const std::string kSha64(64, 'a');

// A complete entry for crc 0x0000ABCD with the given extra members.
std::string PackEntry(const std::string &extra = "", const std::string &crc = "0000abcd",
                      const std::string &file = "p.cht", const std::string &bytes = "10")
{
    // bytes is inserted without quotes, so callers can pass fractions, out-of-range numbers or
    // quoted text.
    std::string e = "{\"crc32\":\"" + crc + "\",\"file\":\"" + file + "\",\"sha256\":\"" + kSha64 + "\",\"bytes\":" +
                    bytes;
    return e + (extra.empty() ? "" : "," + extra) + "}";
}

// Lists the kept entries as "CRC:file ", so one comparison checks their count, order and the CRC's
// case.
std::string Crcs(const std::vector<cx::PackMeta> &packs)
{
    std::string out;
    for (const cx::PackMeta &p : packs)
        out += p.crc32 + ":" + p.file + " ";
    return out;
}

// A structural fault refuses the whole manifest: no object, a broken document, a format other than
// 1, a missing pack list, or an entry that is not an object or lacks a field or has one of the
// wrong type. The error names the format, and the packs are left alone. A bad value only skips its
// own entry. Fractional formats are refused and shown cut toward zero: 1.5 as 1, -2.5 as -2.
TEST(CheatPackManifest, DocumentsAreAcceptedOrRefusedWithTheirText)
{
    std::string parserText;
    cx::neuro::Json unused;
    // The parser's own message for the broken text is captured, so the expected error can quote
    // it.
    ASSERT_FALSE(cx::neuro::Json::parse("{\"format\":", unused, parserText));
    const std::string kIncomplete = "Store manifest not understood (format 1, a pack entry is incomplete).";
    const struct {
        const char *name;
        std::string text;
        std::string error;  // empty: accepted
        std::string crcs;
    } cases[] = {
        {"empty list", "{\"format\":1,\"packs\":[]}", "", ""},
        {"other members ignored", "{\"format\":1,\"packs\":[],\"x\":[1]}", "", ""},
        {"format 2", "{\"format\":2,\"packs\":[]}", "Store manifest not understood (format 2).", ""},
        {"no format", "{\"packs\":[]}", "Store manifest not understood (format ?).", ""},
        {"format text", "{\"format\":\"1\",\"packs\":[]}", "Store manifest not understood (format ?).", ""},
        {"format 1.5", "{\"format\":1.5,\"packs\":[]}", "Store manifest not understood (format 1).", ""},
        {"format -2.5", "{\"format\":-2.5,\"packs\":[]}", "Store manifest not understood (format -2).", ""},
        {"array", "[]", "Store manifest not understood: not a JSON object.", ""},
        {"broken", "{\"format\":", "Store manifest not understood: " + parserText + ".", ""},
        {"no pack list", "{\"format\":1}", "Store manifest not understood (format 1, no pack list).", ""},
        {"pack list object", "{\"format\":1,\"packs\":{}}", "Store manifest not understood (format 1, no pack list).",
         ""},
        {"bytes as text", Manifest({PackEntry(), PackEntry("", "00000001", "p.cht", "\"10\"")}), kIncomplete, ""},
        {"entry not an object", Manifest({PackEntry(), "3"}), kIncomplete, ""},
        {"no sha256", Manifest({"{\"crc32\":\"00000001\",\"file\":\"a\",\"bytes\":1}"}), kIncomplete, ""},
        {"bytes out of range skip only that entry",
         Manifest({PackEntry("", "00000001", "a", "0"), PackEntry("", "00000002", "b", "65537"),
                   PackEntry("", "00000003", "c", "1.5"), PackEntry("", "00000004", "d", "65536"),
                   PackEntry("", "00000005", "e", "1")}),
         "", "00000004:d 00000005:e "},
        {"bad crc and sha skip",
         Manifest({PackEntry("", "1234567"), PackEntry("", "1234567G"),
                   "{\"crc32\":\"00000001\",\"file\":\"a\",\"sha256\":\"" + std::string(63, 'a') + "\",\"bytes\":1}",
                   PackEntry("", "0000000f")}),
         "", "0000000F:p.cht "},
        {"file rule",
         Manifest({PackEntry("", "00000001", "/abs.cht"), PackEntry("", "00000002", "a/../b.cht"),
                   PackEntry("", "00000003", "a b.cht"), PackEntry("", "00000004", "a\\\\b.cht"),
                   PackEntry("", "00000005", std::string(129, 'x')), PackEntry("", "00000006", ""),
                   PackEntry("", "00000007", "a%2e.cht"), PackEntry("", "00000008", "Ab-9/x_y.z.cht"),
                   PackEntry("", "00000009", std::string(128, 'y'))}),
         "", "00000008:Ab-9/x_y.z.cht 00000009:" + std::string(128, 'y') + " "},
        {"repeated crc in other case keeps the first",
         Manifest({PackEntry("", "abcdef01", "first"), PackEntry("", "ABCDEF01", "second"),
                   PackEntry("", "abcdef02", "third")}),
         "", "ABCDEF01:first ABCDEF02:third "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilled so that a refusal can be shown to leave the list alone, and an acceptance to
        // replace it.
        std::vector<cx::PackMeta> packs(1);
        packs[0].crc32 = "old";
        std::string error = "old error";
        // The skipping cases show the value rules. bytes must be whole and between 1 and 65536.
        // crc32 must be eight hex digits, and sha256 exactly 64 of them. file must be relative, 1
        // to 128 characters of letters, digits, "-", "_", "." and "/", with no "..". A CRC
        // repeated in another case keeps its first entry.
        const bool ok = cx::parseManifest(c.text, packs, error);
        EXPECT_EQ(ok, c.error.empty());
        if (ok) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(Crcs(packs), c.crcs);
        } else {
            EXPECT_EQ(error, c.error);
            ASSERT_EQ(packs.size(), 1u);
            EXPECT_EQ(packs[0].crc32, "old");
        }
    }
}

TEST(CheatPackManifest, EntryFieldsFollowTheirRules)
{
    // The three-byte character sits at bytes 199 to 201. The message limit lands inside it, so the
    // cut falls back to 199 bytes rather than split the character.
    const std::string multi = std::string(199, 'm') + "\xE2\x82\xAC" + std::string(48, 'n');  // 250 bytes
    ASSERT_EQ(multi.size(), 250u);
    std::string messages = "\"messages\":[";
    for (int i = 0; i < 10; i++)
        messages += std::string(i ? "," : "") + (i == 0 ? "\"" + multi + "\"" : "\"m" + std::to_string(i) + "\"");
    messages += "]";
    const struct {
        const char *name;
        std::string extra;
        std::function<void(const cx::PackMeta &)> check;
    } cases[] = {
        {"title given", "\"title\":\"T\",\"name\":\"N\"",
         [](const cx::PackMeta &m) {
             EXPECT_EQ(m.title, "T");
             EXPECT_EQ(m.name, "N");
         }},
        {"empty title falls back to the name", "\"title\":\"\",\"name\":\"N\"",
         [](const cx::PackMeta &m) { EXPECT_EQ(m.title, "N"); }},
        {"empty title and name give the crc", "\"title\":\"\",\"name\":\"\"",
         [](const cx::PackMeta &m) {
             EXPECT_EQ(m.title, "0000ABCD");
             EXPECT_EQ(m.name, "");
         }},
        {"ten messages keep eight, the long one cut before a character", messages,
         [&](const cx::PackMeta &m) {
             // Of ten messages, eight are kept, the first eight in order.
             ASSERT_EQ(m.messages.size(), 8u);
             EXPECT_EQ(m.messages[0], std::string(199, 'm'));
             EXPECT_EQ(m.messages[7], "m7");
         }},
        {"empty and other messages skipped", "\"messages\":[\"\",3,\"a\",null,\"b\"]",
         [](const cx::PackMeta &m) { EXPECT_EQ(m.messages, (std::vector<std::string>{"a", "b"})); }},
        {"counts", "\"cheats\":-3,\"writes\":5000000000",
         [](const cx::PackMeta &m) {
             // Counts clamp to the 32-bit range: -3 becomes 0, and 5000000000 becomes 4294967295.
             EXPECT_EQ(m.cheats, 0u);
             EXPECT_EQ(m.writes, 4294967295u);
         }},
        {"counts lose their fraction", "\"cheats\":2.7,\"writes\":\"9\"",
         [](const cx::PackMeta &m) {
             EXPECT_EQ(m.cheats, 2u);
             // A count given as text is ignored and reads 0.
             EXPECT_EQ(m.writes, 0u);
         }},
        {"flags", "\"partial\":\"yes\",\"exceeds_core_limit\":true",
         [](const cx::PackMeta &m) {
             // Only a JSON boolean sets a flag; the text "yes" leaves it false.
             EXPECT_FALSE(m.partial);
             EXPECT_TRUE(m.exceeds_core_limit);
         }},
        {"notes", "\"notes\":[{\"setting\":\"s\",\"reason\":\"r\"},7,{\"reason\":5},{\"setting\":\"only\"}]",
         [](const cx::PackMeta &m) {
             // A note that is not an object is skipped. A missing or non-text member reads as
             // empty, so {"reason":5} gives an empty pair.
             const std::vector<std::pair<std::string, std::string>> want = {{"s", "r"}, {"", ""}, {"only", ""}};
             EXPECT_EQ(m.notes, want);
         }},
        {"texts", "\"updated\":\"2024-05-01\",\"credit\":\"someone\",\"name\":7",
         [](const cx::PackMeta &m) {
             EXPECT_EQ(m.updated, "2024-05-01");
             EXPECT_EQ(m.credit, "someone");
             // A name that is not text reads as empty.
             EXPECT_EQ(m.name, "");
         }},
        {"raw is the compact entry in key order", "\"zz\":[1, 2],\"aa\":{\"k\":true}",
         [](const cx::PackMeta &m) {
             // raw is the entry written again compactly with its keys sorted, so the space in [1,
             // 2] is dropped.
             EXPECT_EQ(m.raw, "{\"aa\":{\"k\":true},\"bytes\":10,\"crc32\":\"0000abcd\",\"file\":\"p.cht\",\"sha256\":\"" +
                                  std::string(64, 'a') + "\",\"zz\":[1,2]}");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cx::PackMeta> packs;
        std::string error;
        // Every case also has to keep the fields PackEntry supplies, checked before the case's own
        // check.
        ASSERT_TRUE(cx::parseManifest(Manifest({PackEntry(c.extra)}), packs, error)) << error;
        ASSERT_EQ(packs.size(), 1u);
        EXPECT_EQ(packs[0].crc32, "0000ABCD");
        EXPECT_EQ(packs[0].bytes, 10u);
        c.check(packs[0]);
    }
}

TEST(CheatPackManifest, ShaIsStoredInLowerCaseAndCrcInUpperCase)
{
    std::vector<cx::PackMeta> packs;
    std::string error;
    const std::string entry =
        "{\"crc32\":\"deadBEEF\",\"file\":\"f\",\"sha256\":\"" + std::string(64, 'F') + "\",\"bytes\":3}";
    // The CRC is given in mixed case and the digest in upper case, to show both are normalised.
    ASSERT_TRUE(cx::parseManifest(Manifest({entry}), packs, error));
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].crc32, "DEADBEEF");
    EXPECT_EQ(packs[0].sha256, std::string(64, 'f'));
}

// parsePackMeta reads one entry object under the manifest's entry rules. Each refused input,
// including a bad file path or missing fields, leaves the target untouched, here its title "kept".
TEST(CheatPackManifest, SidecarsAreReadByTheEntryRules)
{
    cx::PackMeta meta;
    meta.title = "kept";
    for (const std::string &bad : {std::string("not json"), std::string("[]"), PackEntry("", "0000abcd", "/x"),
                                   std::string("{\"crc32\":\"0000abcd\"}")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cx::parsePackMeta(bad, meta));
        EXPECT_EQ(meta.title, "kept");
    }
    ASSERT_TRUE(cx::parsePackMeta(PackEntry("\"title\":\"Read\""), meta));
    EXPECT_EQ(meta.title, "Read");
    EXPECT_EQ(meta.crc32, "0000ABCD");
    // raw survives a copy of the struct.
    EXPECT_EQ(meta.raw, cx::PackMeta(meta).raw);
    EXPECT_NE(meta.raw.find("\"title\":\"Read\""), std::string::npos);
}

// verifyPack checks in this order: the byte size against the index, then the SHA-256, then that
// the text holds cheats, then exactly one guard naming the expected CRC. It writes error only on
// failure.
TEST(CheatPackVerify, ChecksSizeChecksumCheatsAndGuardInOrder)
{
    const uint32_t crc = 0x1234ABCD;
    const std::string good = PackText(crc);
    const std::string otherGuard = PackText(0x1234ABCE);
    const std::string noGuard = cheat_test::ChtText(cheat_test::ByteCheats(2, "C"));
    const std::string noCheats = "cx_rom_crc32 = 1234ABCD\ncheats = 0\n";
    const std::string notBound = "Pack rejected: it is not bound to this cartridge (CRC32 1234ABCD).";
    // Builds index data that matches the text, so only the check under test can fail.
    auto metaFor = [](const std::string &text) {
        cx::PackMeta m;
        m.bytes = (uint32_t)text.size();
        m.sha256 = store_test::Sha(text);
        return m;
    };
    cx::PackMeta longer = metaFor(good);
    longer.sha256 = store_test::Sha(good + "x");  // whatever the hash, the size comes first
    cx::PackMeta otherHash = metaFor(good);
    // The size still matches, so the checksum check is the one that fails.
    otherHash.sha256 = store_test::Sha("other");
    const struct {
        const char *name;
        cx::PackMeta meta;
        std::string text;
        std::string error;
    } cases[] = {
        {"one byte longer", longer, good + "x",
         "Pack changed on the server (size differs from the index): check for updates again."},
        {"checksum differs", otherHash, good,
         "Pack changed on the server (checksum differs from the index): check for updates again."},
        {"not a cheat file", metaFor("hello"), "hello", "Pack rejected: it contains no cheats."},
        {"no cheats", metaFor(noCheats), noCheats, "Pack rejected: it contains no cheats."},
        {"guard of another cartridge", metaFor(otherGuard), otherGuard, notBound},
        {"no guard", metaFor(noGuard), noGuard, notBound},
        {"two guards", metaFor("cx_rom_crc32 = 1234ABCD\n" + good), "cx_rom_crc32 = 1234ABCD\n" + good, notBound},
        {"good", metaFor(good), good, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilled to show that a passing pack leaves error untouched.
        std::string error = "untouched";
        EXPECT_EQ(cx::verifyPack(c.meta, crc, c.text, error), c.error.empty());
        EXPECT_EQ(error, c.error.empty() ? "untouched" : c.error);
    }
}

}  // namespace
