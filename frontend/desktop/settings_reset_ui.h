// The reset controls of the Settings window and what they carry out: the
// "Reset group" button of a settings tab, the "Reset group" button of a core
// option category, and "Reset all settings..." with its confirmation window.
// A tab reset and the reset of everything save first, erase by class,
// re-apply the settings to the running application and its services and
// save again; a category reset drops saved core option values. Every reset
// ends with a notice. UI thread only.
#pragma once

#include "desktop/settings_reset.h"

#include <string>
#include <vector>

namespace cx {

class App;

// The right-aligned "Reset group" button of a tab, with its tooltip.
void drawAppGroupReset(App &app, AppGroup group);
// The "Reset group" button of one core option category, with its tooltip;
// disabled while no option of the category has a value to drop.
// filterActive: the Settings window's text filter hides some rows now.
void drawCoreGroupReset(App &app, const std::string &category, bool filterActive);
// The right-aligned "Reset all settings..." button and its modal window.
void drawResetAllSettings(App &app);
// The modal window's title; a request for this page opens it.
extern const char kResetAllTitle[];

// A tab reset.
void resetAppGroup(App &app, AppGroup group);
// A core option reset for one category (null: every option): the values
// dropped, their typed rows forgotten, the settings saved. The plan carried out.
OptionResetPlan resetCoreOptionGroup(App &app, const std::string *category);
// "Reset all settings"; nothing unless the request is confirmed.
void resetEverything(App &app, const ResetAllRequest &request);

namespace reset_ui {

// The tab's line of its tooltip ("" for an unknown group).
const char *groupLine(AppGroup group);
// The tooltip lines of a tab's button; secondary: not the first running copy.
std::vector<std::string> appGroupTooltip(AppGroup group, bool secondary);
// The tooltip lines of a category's button for its plan.
std::vector<std::string> coreGroupTooltip(const OptionResetPlan &plan, bool filterActive, bool secondary);
// The notice after a category reset: "Reset N option(s)[, kept M set for
// this session].", plus the restart sentence while content is loaded and a
// reset option needs a restart.
std::string coreResetNotice(const OptionResetPlan &plan, bool contentLoaded);
// The notice after "Reset all settings", with the same restart sentence.
std::string resetAllNotice(const OptionResetPlan &plan, bool contentLoaded);

}  // namespace reset_ui
}  // namespace cx
