/*
 * Tests how a user's font file is checked and copied into the custom font folder. validateFontFile
 * is expected to check the path first, then the size before reading anything, then the bytes
 * themselves, and to leave the error string alone when it accepts. safeFileName must turn any name
 * into one that customPath accepts. importCustomFont checks the file, stores a copy under a safe
 * name, and on success writes only the name and on failure only the error. Every case works inside
 * the TempDirTest directory.
 */
#include "fonts/fonts.h"
#include "tests/frontend/fonts/font_outline_fixture.h"
#include "tests/support/no_permission_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_thread.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

// Wraps validateFontFile so each test compares a single string; the empty string stands for
// acceptance.
class FontValidateFile : public TempDirTest
{
protected:
    // The message for the path, or "" when the file is accepted.
    std::string Message(const std::string &path, int face = 0)
    {
        // The sentinel shows that an accepted file writes no message.
        std::string error = "untouched";
        if (cx::fonts::validateFontFile(path, face, error)) {
            EXPECT_EQ(error, "untouched");
            return "";
        }
        return error;
    }

    // A sparse file of the given size: no data blocks are written.
    std::string Sparse(const std::string &name, uintmax_t size)
    {
        // The file is created empty and then extended with resize_file, so multi-megabyte sizes
        // cost no written data.
        const std::string path = Path(name);
        WriteFile(path, "");
        std::filesystem::resize_file(path, size);
        return path;
    }
};

// A directory named like a font is reported the same way as a file that does not exist.
TEST_F(FontValidateFile, PathChecksComeFirst)
{
    EXPECT_EQ(Message(""), "No file chosen.");
    EXPECT_EQ(Message(Path("missing.ttf")), "That file does not exist.");
    std::filesystem::create_directory(Path("folder.ttf"));
    EXPECT_EQ(Message(Path("folder.ttf")), "That file does not exist.");
}

// 50331648 is 48 × 1024 × 1024. One byte more is refused on size alone, while exactly that size
// passes the size check and fails only on its zero bytes, so the limit is inclusive.
TEST_F(FontValidateFile, SizeIsCheckedBeforeReading)
{
    EXPECT_EQ(Message(Sparse("big.ttf", 50331649)), "The file is larger than 48 MB.");
    // Exactly 48 MiB is read and judged by its bytes: zeros are no font.
    EXPECT_EQ(Message(Sparse("limit.ttf", 50331648)), "This is not a TrueType / OpenType font file.");
}

// A single-face file asked for face 1 is refused as a collection without that face; the 4-byte
// "tiny" file fails the minimum-size check.
TEST_F(FontValidateFile, ContentsGoThroughTheDataChecks)
{
    WriteFile(Path("good.ttf"), fontfix::LatinFont());
    EXPECT_EQ(Message(Path("good.ttf")), "");
    EXPECT_EQ(Message(Path("good.ttf"), 1), "That font collection does not have such a face.");
    WriteFile(Path("small.ttf"), "tiny");
    EXPECT_EQ(Message(Path("small.ttf")), "The file is too small to be a font.");
}

TEST_F(FontValidateFile, UnreadableFile)
{
    // A file without read permission.
    const std::string path = Path("locked.ttf");
    WriteFile(path, fontfix::LatinFont());
    // Mode 0 removes every permission, so opening the file for reading must fail and give the
    // read-error message.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    std::string message;
    // The check runs through RunWithoutPermissionOverride; a non-empty reason means the run could
    // not be made and fails the test.
    const std::string why = RunWithoutPermissionOverride([&] { message = Message(path); }, SDL_CleanupTLS);
    ASSERT_EQ(why, "");
    EXPECT_EQ(message, "The file cannot be read.");
}

// Leading dots and spaces are dropped, and '?', '/', '\', control characters and each byte above
// ASCII become '_' (two bytes give "__"). Runs of dots shrink to one, trailing ". " is kept, a
// name with nothing left becomes "font.ttf", and a long name is cut to 120 characters.
TEST(FontSafeFileName, Cases)
{
    const struct {
        std::string name;
        std::string safe;
    } cases[] = {
        {".. a?b.ttf", "a_b.ttf"},
        {"My Font (Bold)-1_x.otf", "My Font (Bold)-1_x.otf"},
        {" . .. ", "font.ttf"},
        {"", "font.ttf"},
        {"a\tb\nc.ttf", "a_b_c.ttf"},
        {"\xd0\x96.ttf", "__.ttf"},
        {"x/y\\z.ttf", "x_y_z.ttf"},
        {"name. ", "name. "},
        {"a..b.ttf", "a.b.ttf"},
        {"x...ttf", "x.ttf"},
        {std::string(200, 'q'), std::string(120, 'q')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::safeFileName(c.name), c.safe) << c.name;
}

// Whatever the user's file is called, the stored name is one the custom
// font folder accepts.
TEST(FontSafeFileName, ResultIsAlwaysAValidCustomName)
{
    // customPath is expected to return folder + name only for a name it accepts, so equality shows
    // that every sanitized hostile name, from "../../etc/passwd" to a bare "/", is accepted.
    for (const std::string name : {"../../etc/passwd", "..", "a..ttf", "C:\\fonts\\x.ttf", "....", "/", "\\"}) {
        const std::string safe = cx::fonts::safeFileName(name);
        EXPECT_EQ(cx::fonts::customPath("/data/fonts/", safe), "/data/fonts/" + safe) << name;
    }
}

class FontImport : public TempDirTest
{
protected:
    // The fixture does not create this folder, so a successful import has to create it.
    std::string Folder() const { return dir + "/data/fonts/"; }

    bool Import(const std::string &source)
    {
        // Both outputs are reset to a sentinel so each test can see which one the import wrote.
        name = "untouched";
        error = "untouched";
        const bool ok = cx::fonts::importCustomFont(source, Folder(), name, error);
        // On success the error must stay untouched, and on failure the name must, so callers can
        // rely on one output per outcome.
        if (ok) {
            EXPECT_EQ(error, "untouched");
        } else {
            EXPECT_EQ(name, "untouched");
        }
        return ok;
    }

    std::string name, error;
};

// "?" becomes "_" in the stored name, the stored bytes equal the source, and exactly one regular
// file is left in the folder, so no temporary copy remains.
TEST_F(FontImport, StoresACopyUnderASafeName)
{
    const std::string font = fontfix::LatinFont();
    WriteFile(Path("My Font?.ttf"), font);
    ASSERT_TRUE(Import(Path("My Font?.ttf"))) << error;
    EXPECT_EQ(name, "My Font_.ttf");
    EXPECT_EQ(ReadFile(Folder() + name), font);
    // Nothing else (no temporary file) is left in the folder.
    size_t entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(Folder()))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1u);
}

// The extensions .ttf, .otf, .ttc and .otc are kept in any letter case; any other name gets ".ttf"
// appended, even when an inner part looks like a font extension, as in "x.otf.bak".
TEST_F(FontImport, ExtensionsAreKeptOrAdded)
{
    const struct {
        const char *source;
        const char *stored;
    } cases[] = {
        {"x.otf.bak", "x.otf.bak.ttf"},
        {"plain", "plain.ttf"},
        {"pair.TTC", "pair.TTC"},
        {"set.otc", "set.otc"},
        {"face.OTF", "face.OTF"},
    };
    for (const auto &c : cases) {
        WriteFile(Path(c.source), fontfix::LatinFont());
        ASSERT_TRUE(Import(Path(c.source))) << c.source << ": " << error;
        EXPECT_EQ(name, c.stored) << c.source;
        EXPECT_TRUE(cx::fileExists(Folder() + c.stored)) << c.source;
    }
}

// Two sources with the same file name in different folders map to one stored name, and the later
// import overwrites the earlier one. ASSERT_NE makes sure the contents differ, so the final
// comparison can tell which file won.
TEST_F(FontImport, SecondFileOfTheSameNameReplacesTheFirst)
{
    std::filesystem::create_directories(Path("a"));
    std::filesystem::create_directories(Path("b"));
    const std::string first = fontfix::LatinFont(), second = fontfix::LatinFont({'x', 'y'});
    ASSERT_NE(first, second);
    WriteFile(Path("a/same.ttf"), first);
    WriteFile(Path("b/same.ttf"), second);
    ASSERT_TRUE(Import(Path("a/same.ttf"))) << error;
    ASSERT_TRUE(Import(Path("b/same.ttf"))) << error;
    EXPECT_EQ(ReadFile(Folder() + "same.ttf"), second);
}

// Each refusal carries the message of the check that failed. A "wOFF" header gets its own web-font
// message, and a font whose outlines cover no Latin letters is refused without leaving a copy in
// the folder.
TEST_F(FontImport, RefusalsCarryTheCheckMessages)
{
    EXPECT_FALSE(Import(""));
    EXPECT_EQ(error, "No file chosen.");
    EXPECT_FALSE(Import(Path("missing.ttf")));
    EXPECT_EQ(error, "That file does not exist.");
    WriteFile(Path("web.ttf"), "wOFF" + std::string(400, '\0'));
    EXPECT_FALSE(Import(Path("web.ttf")));
    EXPECT_EQ(error, "Web fonts (.woff / .woff2) are not supported; use a .ttf or .otf file.");
    WriteFile(Path("symbols.ttf"), fontfix::SingleFont(fontfix::OutlineTables({'B', 'f'})));
    EXPECT_FALSE(Import(Path("symbols.ttf")));
    EXPECT_EQ(error, "The font has no Latin letters, so the interface could not be drawn with it.");
    EXPECT_FALSE(Exists(Folder() + "symbols.ttf"));
}

// "blocker" is a regular file, so "blocker/fonts/" can be neither created nor written. The copy
// step then fails after the source file passed every check.
TEST_F(FontImport, UnwritableFolderIsReported)
{
    WriteFile(Path("good.ttf"), fontfix::LatinFont());
    // A folder below a regular file can be neither created nor written.
    WriteFile(Path("blocker"), "x");
    name = "untouched";
    // The error starts empty instead of with the sentinel; only the name is checked for staying
    // untouched.
    error.clear();
    EXPECT_FALSE(cx::fonts::importCustomFont(Path("good.ttf"), Path("blocker") + "/fonts/", name, error));
    EXPECT_EQ(error, "Could not copy the font into the app's data folder.");
    EXPECT_EQ(name, "untouched");
}

}  // namespace
