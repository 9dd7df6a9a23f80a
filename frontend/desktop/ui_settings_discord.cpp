// The Settings window's Discord tab: what the presence shows, its status and
// the application id it is published under. The switches are written to the
// settings directly and saved at the end of the tab's frame.
#include "desktop/settings_reset_ui.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_settings.h"
#include "integrations/discord.h"
#include "shell/app.h"

#include <imgui.h>

#include <cstdio>
#include <string>

namespace cx {
namespace {

// Application ids are decimal numbers: every other character is refused,
// also in pasted text (Dear ImGui's decimal filter would let "." "+" "-"
// "*" "/" through).
int discordIdDigitsOnly(ImGuiInputTextCallbackData *data)
{
    return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1;
}

}  // namespace

namespace ui {

void drawDiscordTab(App &app)
{
    Config &config = app.config;
    drawAppGroupReset(app, AppGroup::Discord);
    // Only the first window publishes, and only under an application id.
    const bool canPublish = !app.discord.appId.empty() && app.paths.instance <= 1;
    bool enabled = discordSwitchOn(config, DiscordSwitch::Enabled);
    bool art = discordSwitchOn(config, DiscordSwitch::Art);
    bool buttons = discordSwitchOn(config, DiscordSwitch::Buttons);

    ImGui::TextWrapped("Show on your Discord profile which game you are playing, how long, and (for RetroAchievements "
                       "games) your progress. Discord has to be running on this computer.");
    ImGui::Spacing();
    ImGui::BeginDisabled(!canPublish);
    if (ImGui::Checkbox("Show what I'm playing on Discord", &enabled))
        setDiscordSwitch(config, DiscordSwitch::Enabled, enabled);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Checkbox("Show game artwork", &art))
        setDiscordSwitch(config, DiscordSwitch::Art, art);
    hint("The game's box art (the same picture the library shows) is sent to Discord as a public web address. Off: a "
         "generic Jaguar picture. Only art already downloaded by the library is used.");
    if (ImGui::Checkbox("Show buttons", &buttons))
        setDiscordSwitch(config, DiscordSwitch::Buttons, buttons);
    hint("\"Get Corvane\" (the download page), and for a RetroAchievements game a link to its page. Discord shows "
         "buttons to other people only, never on your own profile.");
    ImGui::EndDisabled();
    ImGui::EndDisabled();

    ImGui::Separator();
    ImGui::TextUnformatted("Status:");
    ImGui::SameLine();
    const std::string status = app.discord.statusText();
    bool coloured = false;
    if (app.discord.client && app.discord.client->running()) {
        const theme::Palette &palette = theme::pal();
        const int code = app.discord.client->status();
        if (code == 1 || code == 2 || code == 3) {
            const theme::Color colour = code == 2 ? palette.success : code == 1 ? palette.warning : palette.error;
            ImGui::PushStyleColor(ImGuiCol_Text, (ImU32)colour);
            coloured = true;
        }
    }
    ImGui::TextWrapped("%s", status.c_str());
    if (coloured)
        ImGui::PopStyleColor();
    if (app.paths.instance > 1)
        hint("Several copies of the app can run at once; only the first one publishes, so two windows never fight "
             "over your status.");
    hint("Shared with Discord: the game title, the platform, whether it is paused, hardcore / netplay mode (never an "
         "address), achievement counts, and when you started. Nothing else.");

    if (ImGui::CollapsingHeader("Application ID (advanced)")) {
        // The box shows the setting except while it is typed in, so a
        // reset of the section shows at once.
        char *idBuf = app.discordIdText;
        if (!app.discordIdEditing)
            std::snprintf(idBuf, sizeof(app.discordIdText), "%s", config.get(kDiscordAppIdKey).c_str());
        ImGui::SetNextItemWidth(16.0f * ImGui::GetFontSize());
        if (ImGui::InputText("##discordid", idBuf, sizeof(app.discordIdText), ImGuiInputTextFlags_CallbackCharFilter,
                             discordIdDigitsOnly)) {
            if (idBuf[0])
                config.set(kDiscordAppIdKey, idBuf);
            else
                config.erase(kDiscordAppIdKey);
        }
        app.discordIdEditing = ImGui::IsItemActive();
        hint("The Discord application this status is published under. Builds that ship an ID fill it in; leave this "
             "empty to use that one. Forks can use their own application from the Discord developer portal.");
    }
    config.save();
}

}  // namespace ui
}  // namespace cx
