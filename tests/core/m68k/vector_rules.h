// The expected-differences rules of the 68000 vector runner (format described
// at the top of vector_rules.txt).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/core/m68k/vectors.h"

namespace vectors {

struct Rule {
    std::string name, why;
    std::vector<std::string> files;  // empty = every file

    // Conditions (all must hold).
    bool addressError = false, exception = false, trace = false, supervisor = false;
    std::vector<std::pair<uint16_t, uint16_t>> opcodeMasks;  // (mask, value) on the opcode word
    std::vector<std::pair<uint16_t, uint16_t>> ircMasks;     // on the word after it
    std::vector<std::pair<uint16_t, uint16_t>> finalSrMasks; // on the recorded final SR

    // Actions.
    bool exclude = false, vector3Only = false, noCycles = false, reportOnly = false, note = false;
    bool stoppedPc = false;
    int cyclesDelta = 0;
    uint16_t ignoreSr = 0;

    size_t applied = 0;  // vectors it applied to in this run

    bool coversFile(const std::string &file) const;
    bool matches(const std::string &file, const Test &t) const;
};

// Parses the rules text; on a malformed line returns false with a message
// naming the line.
bool parseRules(const std::string &text, std::vector<Rule> &rules, std::string &error);

// True when the test, as the vector records it, ends in the handler of one
// of the exception vectors an instruction can raise (4-11, 32-47).
bool endsInException(const Test &t);

} // namespace vectors
