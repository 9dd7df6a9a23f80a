// Reader of the 68000 single-instruction test vectors (binary form of the
// SingleStepTests m68000 set). Each file holds many tests; each test gives the
// processor and memory state before and after one instruction and its bus
// transactions.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace vectors {

struct State {
    uint32_t d[8];
    uint32_t a[7];
    uint32_t usp, ssp, sr, pc;
    uint16_t prefetch[2];                            // IR (opcode) and IRC
    std::vector<std::pair<uint32_t, uint16_t>> ram;  // words at even addresses
};

struct Transaction {
    uint8_t kind;    // 0 idle, 1 write, 2 read, 3 read-modify-write, 4/5 read/write with address error
    uint32_t cycles;
    uint32_t fc, address, data, uds, lds;
};

struct Test {
    std::string name;
    State initial, final;
    uint32_t totalCycles;
    std::vector<Transaction> transactions;

    bool hasAddressError() const;
};

// Reads a whole file. On a malformed file, returns the tests read before the
// fault and sets error to a message naming the test index.
std::vector<Test> readFile(const std::string &path, std::string &error);

// The folder of the vector files: CORVANE_M68K_VECTORS when set, else the
// shared test data's m68000 folder.
std::string directory();

// Parses a file already in memory (same contract as readFile).
std::vector<Test> parse(const uint8_t *data, size_t size, std::string &error);

} // namespace vectors
