// BIOS images: the two roles, the user's choice per role and the import of
// image files into the system folder. The BIOS classification, the import and
// the stored choice are not in this build yet: until they are, those four
// operations answer from a record of stand-in answers (empty: every choice is
// automatic, no file is a BIOS image and no import is made), which tests fill.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cx {

class Config;

namespace bios {

enum Role : int32_t { None = 0, CartBoot = 1, CdBios = 2 };

// The chosen file per role; empty means automatic.
struct Selection {
    std::string cart;
    std::string cd;
};

struct ImportResult {
    bool ok = false;
    int32_t role = None;
    std::string storedPath;
    std::string message;
};

// Reads bios.cart and bios.cd.
Selection loadSelection(const Config &config);
void storeSelection(Config &config, const Selection &selection);
// The role of a BIOS image file, 0 when it is none (or unreadable).
int32_t importRole(const std::string &path);
ImportResult importFile(const std::string &source, const std::string &systemDir, bool acceptBySize);
// "Cart boot ROM", "CD BIOS", or empty for any other role.
std::string roleLabel(int32_t role);
// One line describing the BIOS image the core staged: "built-in " (source
// 0), "system-folder file " (1) or "your file " (any other), the file name
// without its folders, and " (CRC32 XXXXXXXX)".
std::string describeStaged(int32_t source, const std::string &name, uint32_t crc);

// The stand-in answers of loadSelection, storeSelection, importRole and
// importFile while those are not built; an empty entry keeps the standing
// answer.
struct StandInAnswers {
    std::function<Selection(const Config &config)> loadSelection;
    std::function<void(Config &config, const Selection &selection)> storeSelection;
    std::function<int32_t(const std::string &path)> importRole;
    std::function<ImportResult(const std::string &source, const std::string &systemDir, bool acceptBySize)> importFile;
};
StandInAnswers &standInAnswers();

}  // namespace bios
}  // namespace cx
