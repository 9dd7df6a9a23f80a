// The BIOS page: per role, the file the core runs (or Auto) and the two core
// options that decide how that role boots and what Auto looks for; which
// BIOS the running game got, a refused file, importing a file and booting a
// BIOS on its own. It is a tab of the Settings window and the top of the
// library's "BIOS & system" tab. The texts are pure functions beside the
// drawing. UI thread only.
#pragma once

#include "library/bios.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class App;

// The whole panel.
void drawBiosPanel(App &app);

// What Auto means for the role, from the option value that steers it
// (corvane_bios_type for the boot ROM, corvane_cd_bios_type for the CD
// BIOS): the file the core then looks for. Empty for any other role.
std::string autoDescription(int32_t role, const std::string &optionValue);

// The text naming the current choice: "Auto: " and the Auto description
// when it is empty, else the label of the pick with the same identity, else
// the file's name, with "  (file is gone: Auto is used)" when it does not
// exist.
std::string choiceLabel(const std::string &current, const std::string &identity,
                        const std::vector<bios::Pick> &picks, const std::string &autoText);

}  // namespace cx
