// Staged downloads into a temporary data folder, over a fake transport that
// streams through the write sink: publishing by content digest and reuse,
// launch names of their own, disc descriptor checks, verification failures,
// cancelling, and the folders left behind.
#include "content_server/content_server_helpers.h"

#include "cheats/sha256.h"
#include "tests/frontend/content_server/content_server_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using cstest::FakeTransport;
using cstest::ThrownText;
using cx::tks::File;

namespace {

namespace csfs = std::filesystem;

// Origin passed to every download and prefix of every reply key, so a file's request path maps to
// the URL the transport receives.
const char kCsOrigin[] = "http://srv";
// Identity of the game being downloaded. Its digest names the base folder, and the first 16 hex
// digits of that digest form the -tks- suffix of a launch name.
const char kCsIdentity[] = "tks\nlibrary-1\ngame-7";

std::string CsSha(const std::string &text)
{
    return cx::sha256Hex(text.data(), text.size());
}

// Fixture over a fresh temp dir. transport and served last for the whole test, so recorded URLs,
// options and limits accumulate across calls.
class ContentServerDownload : public TempDirTest
{
protected:
    // A file the fake serves at /f/<name>, with its digest unless told not to.
    File Serve(const std::string &relativePath, const std::string &body, bool withDigest = true)
    {
        // id and relativePath are the path given, while the request path is numbered by served.
        // Two files with the same relative path therefore still get separate URLs and replies.
        File file;
        file.id = relativePath;
        file.relativePath = relativePath;
        file.requestPath = "/f/" + std::to_string(served++);
        file.sha256 = withDigest ? CsSha(body) : "";
        file.size = body.size();
        // Every served file is marked as a boot candidate.
        file.bootCandidate = true;
        transport.replies[kCsOrigin + file.requestPath] = {200, body, ""};
        return file;
    }

    // total is the sum of the declared sizes, the figure progress reports against. files is taken
    // by reference because downloadFiles rewrites relative paths, sizes and digests.
    std::string Download(std::vector<File> &files, const std::string &launch, bool gameMode = true,
                         const std::atomic<bool> *cancel = nullptr)
    {
        uint64_t total = 0;
        for (const File &f : files)
            total += f.size;
        return cx::tks::downloadFiles(kCsOrigin, "T", transport.fetch(), files, launch, total, Root(), kCsIdentity,
                                      gameMode, cancel, cx::tks::Progress());
    }

    std::string Root() const { return dir + "/content-server"; }
    // Base folder of one identity: the root plus the identity's digest, holding one folder per
    // published set.
    std::string Base() const { return Root() + "/" + CsSha(kCsIdentity); }

    // The names in the base folder, sorted.
    std::vector<std::string> BaseEntries() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (csfs::directory_iterator it(Base(), ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Takes files by value so the caller's list is left as it was; yields the thrown text or '(no
    // exception)'.
    std::string ExpectThrown(std::vector<File> files, const std::string &launch, bool gameMode = true)
    {
        return ThrownText([&] { Download(files, launch, gameMode); });
    }

    FakeTransport transport;
    int served = 0;
};

// One relativePath line and one sha256 line per file, in list order. The published folder is named
// by this text's digest, so tests build it after the download has rewritten names and digests.
std::string CsManifest(const std::vector<File> &files)
{
    std::string text;
    for (const File &f : files)
        text += f.relativePath + "\n" + f.sha256 + "\n";
    return text;
}

}  // namespace

TEST_F(ContentServerDownload, ACartridgeIsPublishedUnderItsDigestsWithANameOfItsOwnAndReused)
{
    const std::string rom(1000, '\x5A');
    std::vector<File> files = {Serve("Game.J64", rom)};
    const std::string path = Download(files, "Game.J64");

    // 'Game.J64' becomes 'Game-tks-' + 16 hex digits + '.j64': the stem is kept and the extension
    // lowercased.
    const std::string name = "Game-tks-" + CsSha(kCsIdentity).substr(0, 16) + ".j64";
    ASSERT_EQ(files[0].relativePath, name);
    // The folder name is the digest of a one-file manifest: the new name, a newline, the rom's
    // digest, a newline.
    const std::string folder = Base() + "/" + CsSha(name + "\n" + CsSha(rom) + "\n");
    EXPECT_EQ(path, folder + "/" + name);
    EXPECT_EQ(ReadFile(path), rom);
    EXPECT_EQ(transport.options[0].token, "T");
    EXPECT_FALSE(transport.options[0].followRedirects);
    // The transport's size limit for a file is its declared size, 1000 here.
    EXPECT_EQ(transport.limits[0], rom.size());

    std::vector<File> again = {Serve("Game.J64", rom)};
    // A second set with the same content comes from another URL yet returns the same path, and no
    // second folder appears.
    EXPECT_EQ(Download(again, "Game.J64"), path);
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{CsSha(name + "\n" + CsSha(rom) + "\n")});
}

TEST_F(ContentServerDownload, ProgressCountsEveryByteOfTheWholeSet)
{
    // 12 + 8 = 20 bytes in all, the total passed below.
    std::vector<File> files = {Serve("a.bin", std::string(12, 'a')), Serve("Game.j64", std::string(8, 'b'))};
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    cx::tks::downloadFiles(kCsOrigin, "", transport.fetch(), files, "Game.j64", 20, Root(), kCsIdentity, true, nullptr,
                           [&](uint64_t done, uint64_t all) { seen.emplace_back(done, all); });
    ASSERT_FALSE(seen.empty());
    // The last report covers both files, (20, 20), and done rises strictly from one report to the
    // next.
    EXPECT_EQ(seen.back(), std::make_pair(uint64_t(20), uint64_t(20)));
    for (size_t i = 1; i < seen.size(); i++)
        EXPECT_GT(seen[i].first, seen[i - 1].first);
}

TEST_F(ContentServerDownload, APlaylistGameRenamesItsDiscsAndRewritesThePlaylist)
{
    // The playlist carries a UTF-8 BOM, a comment, a blank line, CRLF endings and a '|label'
    // suffix. Disc 2's sheet uses lowercase 'file' and a track name that differs only in case.
    std::vector<File> files = {
        Serve("Game.m3u", "\xEF\xBB\xBF# discs\r\nDisc 1.cue\r\n\r\nDisc 2.cue|label\r\n"),
        Serve("Disc 1.cue", "FILE \"Disc 1 Track 01.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"),
        Serve("Disc 1 Track 01.bin", std::string(2352, '\1')),
        Serve("Disc 2.cue", "file \"disc 2 track 01.BIN\" BINARY\n  TRACK 01 MODE1/2352\n"),
        Serve("Disc 2 Track 01.bin", std::string(2352, '\2')),
    };
    const std::string path = Download(files, "Game.m3u");

    const std::string hex = CsSha(kCsIdentity).substr(0, 16);
    // A disc's suffix hashes the identity together with the disc's own path, so each disc gets its
    // own suffix; the playlist's suffix uses the identity alone.
    const std::string disc1 = "Disc 1-tks-" + CsSha(std::string(kCsIdentity) + "\nDisc 1.cue").substr(0, 16) + ".cue";
    const std::string disc2 = "Disc 2-tks-" + CsSha(std::string(kCsIdentity) + "\nDisc 2.cue").substr(0, 16) + ".cue";
    // 'Disc 1-tks-' is 11 bytes, so this compares only the hex and extension parts.
    EXPECT_NE(disc1.substr(11), disc2.substr(11));
    const std::string playlist = "Game-tks-" + hex + ".m3u";
    EXPECT_EQ(files[0].relativePath, playlist);
    EXPECT_EQ(files[1].relativePath, disc1);
    // The track files keep their names.
    EXPECT_EQ(files[2].relativePath, "Disc 1 Track 01.bin");
    EXPECT_EQ(files[3].relativePath, disc2);
    EXPECT_EQ(files[4].relativePath, "Disc 2 Track 01.bin");

    const std::string folder = Base() + "/" + CsSha(CsManifest(files));
    EXPECT_EQ(path, folder + "/" + playlist);
    // The rewrite keeps only the renamed disc entries with LF endings: no BOM, comment, blank line
    // or label.
    const std::string rewritten = disc1 + "\n" + disc2 + "\n";
    EXPECT_EQ(ReadFile(path), rewritten);
    // The playlist's size and digest are updated to the rewritten text, so the manifest digest
    // covers what was written.
    EXPECT_EQ(files[0].size, rewritten.size());
    EXPECT_EQ(files[0].sha256, CsSha(rewritten));
    EXPECT_TRUE(Exists(folder + "/" + disc1));
    EXPECT_EQ(ReadFile(folder + "/Disc 2 Track 01.bin"), std::string(2352, '\2'));
    // One published folder and no staging folder left.
    EXPECT_EQ(BaseEntries().size(), 1u);
}

TEST_F(ContentServerDownload, APlaylistInAFolderNamesRenamedDiscsRelativeToItself)
{
    std::vector<File> files = {
        Serve("Game/Game.m3u", "../Discs/A.cue\n"),
        Serve("Discs/A.cue", "FILE \"A.bin\" BINARY\n"),
        Serve("Discs/A.bin", "data"),
    };
    const std::string path = Download(files, "Game/Game.m3u");
    // The disc's suffix hashes its path from the set root, Discs/A.cue, not the '../' form the
    // playlist uses.
    const std::string discName = "A-tks-" + CsSha(std::string(kCsIdentity) + "\nDiscs/A.cue").substr(0, 16) + ".cue";
    EXPECT_EQ(files[1].relativePath, "Discs/" + discName);
    // The rewritten entry keeps the ../Discs/ prefix, so it still resolves from the playlist's
    // folder.
    EXPECT_EQ(ReadFile(path), "../Discs/" + discName + "\n");
}

TEST_F(ContentServerDownload, LongStemsAreCutOnACharacterBoundary)
{
    std::string twoByte;
    for (int i = 0; i < 100; i++)
        twoByte += "\xC3\xA9";
    struct Case {
        std::string stem;
        size_t kept;
    };
    // Stems are cut to at most 120 bytes on a character boundary. 100 two-byte chars keep 120
    // bytes (60 chars). With a one-byte prefix, byte 120 would split a char, so 119 are kept. 120
    // ASCII bytes are kept whole.
    for (const Case &c : {Case{twoByte, 120}, Case{"a" + twoByte, 119}, Case{std::string(120, 'x'), 120}}) {
        // Each case stages in a folder of its own, named by its numbers, so the cases do not meet.
        const std::string staging = Path("stage" + std::to_string(c.kept) + std::to_string(c.stem.size()));
        csfs::create_directories(staging);
        WriteFile(staging + "/" + c.stem + ".J64", "rom");
        // A 3-byte file already in the staging folder; namespaceGameFiles renames it there and
        // returns the new name.
        std::vector<File> files = {File{"1", c.stem + ".J64", "/x", CsSha("rom"), 3, true}};
        const std::string name = cx::tks::namespaceGameFiles(files, c.stem + ".J64", staging, kCsIdentity);
        EXPECT_EQ(name, c.stem.substr(0, c.kept) + "-tks-" + CsSha(kCsIdentity).substr(0, 16) + ".j64");
        EXPECT_EQ(ReadFile(staging + "/" + name), "rom");
    }
}

TEST_F(ContentServerDownload, AnAddonKeepsItsNameAndItsDescriptorsAreNotChecked)
{
    std::vector<File> files = {Serve("Pack/Extra.cue", "FILE unquoted.bin BINARY\n")};
    // With gameMode false nothing is renamed, and the unquoted FILE line is not checked.
    const std::string path = Download(files, "Pack/Extra.cue", false);
    EXPECT_EQ(files[0].relativePath, "Pack/Extra.cue");
    EXPECT_EQ(path, Base() + "/" + CsSha(CsManifest(files)) + "/Pack/Extra.cue");
    EXPECT_EQ(path.find("-tks-"), std::string::npos);
}

TEST_F(ContentServerDownload, ShortOrWrongBodiesFailAndLeaveNoStagingFolder)
{
    // Six bytes against a declared ten; with the digest cleared, only the size check can catch it.
    File shortFile = Serve("Game.j64", "123456");
    shortFile.size = 10;
    shortFile.sha256.clear();
    EXPECT_EQ(ExpectThrown({shortFile}, "Game.j64"), "The download was incomplete. Refresh and try again.");
    EXPECT_TRUE(BaseEntries().empty());

    File wrong = Serve("Game.j64", "abcdef");
    // The expected digest is of a body one byte different.
    wrong.sha256 = CsSha("abcdeg");
    EXPECT_EQ(ExpectThrown({wrong}, "Game.j64"), "The downloaded file failed SHA-256 verification.");
    EXPECT_TRUE(BaseEntries().empty());

    File longer = Serve("Game.j64", "abcdefgh");
    longer.size = 4;
    // Eight bytes against a limit of the declared four, so the transport's own error text passes
    // on.
    EXPECT_EQ(ExpectThrown({longer}, "Game.j64"), "response too large");
    EXPECT_TRUE(BaseEntries().empty());
}

TEST_F(ContentServerDownload, ARefusedDownloadLeavesNoFolderOfItsOwnBehind)
{
    File wrong = Serve("Game.j64", "abcdef");
    wrong.sha256 = CsSha("abcdeg");
    File denied = Serve("Game.j64", "x");
    transport.replies[std::string(kCsOrigin) + denied.requestPath] = {401, "x", ""};
    // Both a failed verification and a 401 must clean up after themselves.
    for (const File &file : {wrong, denied}) {
        SCOPED_TRACE(file.requestPath);
        // With nothing downloaded before, not even the store's folder stays.
        ASSERT_FALSE(ExpectThrown({file}, "Game.j64").empty());
        EXPECT_FALSE(Exists(Base()));
        EXPECT_FALSE(Exists(Root()));

        // Another game's folder is left as it was.
        csfs::create_directories(Root() + "/other");
        ASSERT_FALSE(ExpectThrown({file}, "Game.j64").empty());
        EXPECT_FALSE(Exists(Base()));
        EXPECT_TRUE(Exists(Root() + "/other"));
        // Clears the root so the next file starts from nothing.
        csfs::remove_all(Root());
    }
}

TEST_F(ContentServerDownload, AFileWithoutADigestIsAcceptedAndItsDigestEntersTheManifest)
{
    std::vector<File> files = {Serve("Game.j64", "rom bytes", false)};
    const std::string path = Download(files, "Game.j64");
    // The digest computed during the download is written back into the list, and the folder name
    // uses it.
    EXPECT_EQ(files[0].sha256, CsSha("rom bytes"));
    EXPECT_EQ(path, Base() + "/" + CsSha(CsManifest(files)) + "/" + files[0].relativePath);
}

TEST_F(ContentServerDownload, RequestFailuresPassTheirSentencesOn)
{
    File denied = Serve("Game.j64", "x");
    transport.replies[std::string(kCsOrigin) + denied.requestPath] = {401, "x", ""};
    // The access sentence passes through unchanged, and so does the transport text for status 0
    // below.
    EXPECT_EQ(ExpectThrown({denied}, "Game.j64"), "Access token required or expired. Check the server token.");
    File unreachable = Serve("Game.j64", "x");
    transport.replies[std::string(kCsOrigin) + unreachable.requestPath] = {0, "", "request failed (error 7)"};
    EXPECT_EQ(ExpectThrown({unreachable}, "Game.j64"), "request failed (error 7)");
    EXPECT_TRUE(BaseEntries().empty());
}

TEST_F(ContentServerDownload, DiscDescriptorsMayNameOnlyFilesOfTheSet)
{
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;  // path, body; the first is launched
        std::string expected;
    };
    // Over 1 MiB of padding after one valid FILE line, refused as too large.
    const std::string bigCue = "FILE \"t.bin\" BINARY\n" + std::string(1048576, ' ');
    // Companion names resolve against the descriptor's folder and match in any case: 'SUB/T.BIN'
    // in D/ finds d/sub/t.bin, and './x/../t.bin' finds D/t.bin. '../x.bin' from the root leaves
    // the set, REM and TRACK lines name no companion, and a playlist may not name another
    // playlist.
    const std::vector<Case> cases = {
        {"unquoted", {{"G.cue", "FILE t.bin BINARY\n"}, {"t.bin", "d"}},
         "Disc FILE entries must use quoted companion names."},
        {"one quote", {{"G.cue", "  File \"t.bin BINARY\n"}, {"t.bin", "d"}},
         "Disc FILE entries must use quoted companion names."},
        {"outside the set", {{"G.cue", "FILE \"../x.bin\" BINARY\n"}, {"x.bin", "d"}},
         "A disc companion is missing from the downloaded set."},
        {"not downloaded", {{"G.cue", "FILE \"other.bin\" BINARY\n"}, {"t.bin", "d"}},
         "A disc companion is missing from the downloaded set."},
        {"drive letter", {{"G.cue", "FILE \"C:/x.bin\" BINARY\n"}, {"t.bin", "d"}},
         "A disc descriptor names an unsafe companion path."},
        {"absolute", {{"G.cue", "FILE \"/t.bin\" BINARY\n"}, {"t.bin", "d"}},
         "A disc descriptor names an unsafe companion path."},
        {"empty name", {{"G.cue", "FILE \"\" BINARY\n"}, {"t.bin", "d"}},
         "A disc descriptor names an unsafe companion path."},
        {"nested playlist", {{"G.m3u", "Other.m3u\n"}, {"Other.m3u", "a.cue\n"}, {"a.cue", "FILE \"t\" B\n"}},
         "Nested disc playlists are unsupported."},
        {"comments only", {{"G.m3u", "# nothing\n\n"}, {"t.bin", "d"}}, "The disc descriptor has no companion files."},
        {"cue without FILE", {{"G.cue", "TRACK 01 MODE1/2352\nREM FILE \"t.bin\"\n"}, {"t.bin", "d"}},
         "The disc descriptor has no companion files."},
        {"too large", {{"G.cue", bigCue}, {"t.bin", "d"}}, "A disc descriptor is too large."},
        {"any case, in a folder", {{"D/G.cue", "\tfIlE \"SUB/T.BIN\" BINARY\n"}, {"d/sub/t.bin", "d"}}, ""},
        {"dot segments", {{"D/G.cue", "FILE \"./x/../t.bin\" BINARY\n"}, {"D/t.bin", "d"}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<File> files;
        for (const auto &[path, body] : c.files)
            files.push_back(Serve(path, body));
        // The first pair is the launch file, and the successful cases publish and stay.
        EXPECT_EQ(ExpectThrown(files, c.files[0].first), c.expected.empty() ? "(no exception)" : c.expected);
    }
    // Only the successful cases' folders remain: no staging folder.
    for (const std::string &name : BaseEntries())
        EXPECT_NE(name[0], '.') << name;
}

TEST_F(ContentServerDownload, UnsafeOrDuplicatePathsCreateNothing)
{
    // An unsafe path is refused before anything is created, not even the root, and nothing is
    // written outside it.
    EXPECT_EQ(ExpectThrown({Serve("../evil.j64", "x")}, "../evil.j64"), "The game contains unsafe file names.");
    EXPECT_FALSE(Exists(Root()));
    EXPECT_FALSE(Exists(dir + "/evil.j64"));

    // Two files with the same relative path, served from distinct URLs, are refused before
    // publishing.
    EXPECT_EQ(ExpectThrown({Serve("Game.j64", "a"), Serve("Game.j64", "b")}, "Game.j64"),
              "The game contains duplicate file paths on this filesystem.");
    EXPECT_TRUE(BaseEntries().empty());
}

TEST_F(ContentServerDownload, CancellingMidTransferLeavesOnlyEarlierPublishedFolders)
{
    // A first set is published so the test can check that a cancel leaves it alone.
    std::vector<File> first = {Serve("Game.j64", std::string(40, 'r'))};
    const std::string published = Download(first, "Game.j64");
    const std::vector<std::string> before = BaseEntries();
    ASSERT_EQ(before.size(), 1u);

    std::atomic<bool> cancel{false};
    size_t chunksAfterCancel = 0;
    // Runs after each chunk: the first chunk sets cancel, and any later chunk would be counted.
    transport.afterChunk = [&](size_t) {
        if (cancel.load())
            chunksAfterCancel++;
        cancel = true;
    };
    std::vector<File> files = {Serve("Game.j64", std::string(40, 'r')), Serve("Extra.bin", "more")};
    // The cancel arrives mid-transfer, so the failure surfaces as the write error rather than
    // Cancelled.
    EXPECT_EQ(ThrownText([&] { Download(files, "Game.j64", true, &cancel); }), "could not write download");
    EXPECT_EQ(chunksAfterCancel, 0u);  // the sink refused the chunk after the cancel
    // The count includes the earlier download's request: one before the cancel and one for the
    // interrupted file.
    EXPECT_EQ(transport.urls.size(), 2u);  // the second file was never asked for
    EXPECT_EQ(BaseEntries(), before);
    EXPECT_EQ(ReadFile(published), std::string(40, 'r'));

    transport.afterChunk = nullptr;
    // With the flag still set, a retry throws Cancelled. and again publishes nothing.
    EXPECT_EQ(ThrownText([&] { Download(files, "Game.j64", true, &cancel); }), "Cancelled.");
    EXPECT_EQ(BaseEntries(), before);
}

TEST_F(ContentServerDownload, AChangedPublishedCopyIsReplacedOnceAndThatCopyIsReused)
{
    std::vector<File> files = {Serve("Game.j64", "original")};
    const std::string first = Download(files, "Game.j64");
    // 'changed!' is 8 bytes like 'original', so only a content check can tell the published copy
    // was altered.
    WriteFile(first, "changed!");
    const std::string digest = CsSha(CsManifest(files));

    std::vector<File> second = {Serve("Game.j64", "original")};
    const std::string path2 = Download(second, "Game.j64");
    std::vector<File> third = {Serve("Game.j64", "original")};
    const std::string path3 = Download(third, "Game.j64");

    // The second download publishes a fresh copy; the third reuses that copy, not the altered one.
    EXPECT_EQ(path3, path2);
    EXPECT_EQ(ReadFile(path2), "original");
    EXPECT_EQ(ReadFile(first), "changed!");
    const std::vector<std::string> entries = BaseEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], digest);
    // '-download-' is 10 bytes: the second folder's name is the manifest digest followed by it and
    // a suffix.
    EXPECT_EQ(entries[1].compare(0, digest.size() + 10, digest + "-download-"), 0) << entries[1];
    EXPECT_EQ(path2, Base() + "/" + entries[1] + "/" + files[0].relativePath);
}

TEST_F(ContentServerDownload, APublishedCopyReachedThroughASymbolicLinkIsNotReused)
{
    std::vector<File> files = {Serve("Sub/Game.j64", "rom")};
    const std::string folder = Base() + "/" + "published";
    csfs::create_directories(folder + "/Sub");
    WriteFile(Path("outside.j64"), "rom");
    files[0].sha256 = CsSha("rom");

    // A published file that is a symlink is refused, even though its target's bytes match.
    csfs::create_symlink(Path("outside.j64"), folder + "/Sub/Game.j64");
    EXPECT_FALSE(cx::tks::cachedFilesMatch(folder, Base(), files));
    csfs::remove(folder + "/Sub/Game.j64");

    csfs::create_directories(Path("elsewhere"));
    WriteFile(Path("elsewhere/Game.j64"), "rom");
    csfs::remove(folder + "/Sub");
    // A directory symlink on the way to the file is refused too.
    csfs::create_directory_symlink(Path("elsewhere"), folder + "/Sub");
    EXPECT_FALSE(cx::tks::cachedFilesMatch(folder, Base(), files));
    csfs::remove(folder + "/Sub");

    csfs::create_directories(folder + "/Sub");
    WriteFile(folder + "/Sub/Game.j64", "rom");
    EXPECT_TRUE(cx::tks::cachedFilesMatch(folder, Base(), files));
    csfs::create_directory_symlink(folder, Base() + "/linked");
    // The same real folder reached through a symlink is refused.
    EXPECT_FALSE(cx::tks::cachedFilesMatch(Base() + "/linked", Base(), files));

    // A changed file of the same size fails, and so does one of a different size below.
    WriteFile(folder + "/Sub/Game.j64", "ROM");
    EXPECT_FALSE(cx::tks::cachedFilesMatch(folder, Base(), files));
    WriteFile(folder + "/Sub/Game.j64", "rom!");
    EXPECT_FALSE(cx::tks::cachedFilesMatch(folder, Base(), files));
}

TEST_F(ContentServerDownload, FileHashReadsWholeFilesAndRefusesWhatItCannotRead)
{
    WriteFile(Path("abc"), "abc");
    // Digest of the three bytes 'abc', read from disk.
    EXPECT_EQ(cx::tks::fileHash(Path("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 200000 bytes varied by i*31 + i/2048, so a read that stopped early or repeated a block would
    // change the digest.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)(i * 31 + (i >> 11));
    WriteFile(Path("big"), big);
    EXPECT_EQ(cx::tks::fileHash(Path("big")), CsSha(big));
    EXPECT_EQ(ThrownText([&] { cx::tks::fileHash(Path("missing")); }), "Could not read a downloaded file.");
    // A directory is refused with the same sentence as a missing file.
    EXPECT_EQ(ThrownText([&] { cx::tks::fileHash(dir); }), "Could not read a downloaded file.");
}
