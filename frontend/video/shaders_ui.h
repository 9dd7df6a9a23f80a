// The user's side of the shader chain: the "Shader" section of the Settings
// window's Video page (runtime status, the "Use shader" switch, the preset
// with its file dialog, the built-in and user-folder preset lists and the
// preset's parameter sliders), the bookkeeping every interface frame does
// whether or not that section is shown (dialog results, the chain's notice,
// the one-time hint about the build's default preset), and what the TV
// settings rows use to offer and choose presets. UI thread only; the two
// dialog callbacks hand their results over through a mutex-guarded mailbox.
#pragma once

#include <string>
#include <vector>

namespace cx {

class App;

// Stored once the one-time hint about the build's default preset was given.
extern const char kShaderHintShownKey[];

// Draws the shader section into the current window.
void drawShaderSettings(App &app);
// Once per interface frame: applies a preset file or folder that a dialog
// picked, turns the chain's pending notice into an on-screen notice and
// gives the one-time hint when the build's default preset is drawing.
void shaderFrameHook(App &app);
// The "Use shader" switch: turns the chain on or off and lets it try its
// preset again.
void setShaderEnabled(App &app, bool on);
// Makes the preset the active one and switches shaders on. A refused preset
// leaves the previous one active, shows a notice and keeps the reason for
// the panel's error line.
void applyShaderPreset(App &app, const std::string &path);
// Full paths of every preset the user can choose: the built-in ones first,
// then the user folder's, without those the OpenGL in use cannot run.
std::vector<std::string> shaderPresetPaths(App &app);

// Tests: forgets both preset listings, the filter text, the preset error and
// any dialog result waiting in the mailbox, as at program start.
void forgetShaderPanelState();

}  // namespace cx
