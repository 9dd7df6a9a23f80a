#include "library/bios.h"

#include "host/config.h"

#include <stdio.h>

namespace cx {
namespace bios {

StandInAnswers &standInAnswers()
{
    static StandInAnswers answers;
    return answers;
}

Selection loadSelection(const Config &config)
{
    const StandInAnswers &answers = standInAnswers();
    return answers.loadSelection ? answers.loadSelection(config) : Selection{};
}

void storeSelection(Config &config, const Selection &selection)
{
    const StandInAnswers &answers = standInAnswers();
    if (answers.storeSelection)
        answers.storeSelection(config, selection);
}

int32_t importRole(const std::string &path)
{
    const StandInAnswers &answers = standInAnswers();
    return answers.importRole ? answers.importRole(path) : None;
}

ImportResult importFile(const std::string &source, const std::string &systemDir, bool acceptBySize)
{
    const StandInAnswers &answers = standInAnswers();
    if (answers.importFile)
        return answers.importFile(source, systemDir, acceptBySize);
    ImportResult result;
    result.message = "BIOS import is not available in this build";
    return result;
}

std::string roleLabel(int32_t role)
{
    switch (role) {
    case CartBoot:
        return "Cart boot ROM";
    case CdBios:
        return "CD BIOS";
    default:
        return {};
    }
}

std::string describeStaged(int32_t source, const std::string &name, uint32_t crc)
{
    const char *kind = source == 0 ? "built-in " : source == 1 ? "system-folder file " : "your file ";
    // The core reports a path for files; the description names the file.
    const size_t slash = name.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    char checksum[24];
    snprintf(checksum, sizeof checksum, " (CRC32 %08X)", (unsigned)crc);
    return kind + file + checksum;
}

}  // namespace bios
}  // namespace cx
