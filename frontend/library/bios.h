// BIOS images: the two roles, the user's choice per role and the import of
// image files into the system folder. The BIOS classification and import are
// not in this build yet: every choice is automatic and no file is imported.
#pragma once

#include <cstdint>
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
// One line describing the BIOS image the core staged.
std::string describeStaged(int32_t source, const std::string &name, uint32_t crc);

}  // namespace bios
}  // namespace cx
