// A disc image opened through CDIntfOpenImage. FUZZ_EXT picks the parser by
// the file's extension. Beside a CUE sheet lies "track.bin" (four sectors)
// for the sheet to name. After a successful open, the table of contents is
// read and a few sectors are read back.
#include "cd/cdintf.h"
#include "fuzz/fuzz_util.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &dir = fuzzutil::ScratchDir();
    static bool binWritten = false;
    if (!binWritten) {
        std::vector<uint8_t> bin(4 * 2352);
        for (size_t i = 0; i < bin.size(); i++)
            bin[i] = (uint8_t)(i * 7 + 3);
        fuzzutil::WriteFile(dir + "/track.bin", bin.data(), bin.size());
        binWritten = true;
    }
    const std::string path = dir + "/image" FUZZ_EXT;
    fuzzutil::WriteFile(path, data, size);
    if (CDIntfOpenImage(path.c_str()) == 1) {
        const uint32_t tracks = CDIntfGetNumTracks(), sessions = CDIntfGetNumSessions();
        for (uint32_t s = 0; s <= sessions + 1; s++)
            for (uint32_t w = 0; w < 6; w++)
                (void)CDIntfGetSessionInfo(s, w);
        for (uint32_t t = 0; t <= tracks + 1 && t < 200; t++) {
            for (uint32_t w = 0; w < 3; w++) {
                (void)CDIntfGetTrackInfo(t, w);
                (void)CDIntfGetTrackDuration(t, w);
            }
            (void)CDIntfGetTrackSession(t);
        }
        (void)CDIntfGetDiscTotalSectors();
        (void)CDIntfGetSession2FirstTrackLBA();
        uint8_t sector[2352 + 64];
        const uint32_t lbas[] = {0, 1, 150, 151, 16, 1000};
        for (uint32_t lba : lbas)
            (void)CDIntfReadBlock(lba, sector);
        uint8_t stub[0x10000];
        uint32_t load, length;
        (void)CDIntfExtractBootStub(stub, sizeof stub, &load, &length);
    }
    CDIntfCloseImage();
    return 0;
}
