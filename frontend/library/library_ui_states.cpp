// What the library shows of save states: the framed shot of one state, the
// short local time stamp beside states and in "Last played" lines, and the
// Save states tab handed to the desktop gamepad navigation.
#include "library/library_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "input/desktop_nav_app.h"
#include "input/desktop_nav_ui.h"
#include "library/library_service.h"
#include "shell/app.h"

#include <cstdint>
#include <limits>

namespace cx {

namespace {

constexpr float kShotRounding = 3.0f;
constexpr int64_t kNsPerSecond = 1000000000;
constexpr int32_t kShotReady = 2;
constexpr int32_t kShotLoading = 1;

// The screen key of the Save states tab: its tab number.
const char kStatesScreen[] = "5";

bool statesKeep(const std::string &displayName, const std::string &base, const std::string &filter)
{
    if (filter.empty())
        return true;
    return lib::lowerStr(displayName).find(filter) != std::string::npos ||
           lib::lowerStr(base).find(filter) != std::string::npos;
}

}  // namespace

std::string stamp(int64_t time)
{
    // A time whose nanoseconds do not fit converts to nothing.
    if (time <= 0 || time > std::numeric_limits<int64_t>::max() / kNsPerSecond)
        return std::string();
    return ui::stateTimeText(time * kNsPerSecond);
}

std::string stateKey(const std::string &gameKey, int32_t slot)
{
    return gameKey + "#" + std::to_string(slot);
}

void drawStateShot(ImDrawList *list, LibraryService &service, const lib::StateInfo &state, ImVec2 pos, ImVec2 size,
                   bool hovered, bool focused)
{
    const theme::Palette &pal = theme::pal();
    const ImVec2 end(pos.x + size.x, pos.y + size.y);
    if (focused)
        deskDrawFocusShadow(list, pos, end, kShotRounding);
    list->AddRectFilled(pos, end, hovered ? pal.cardHover : pal.imageWell, kShotRounding);
    const LibraryService::Art shot = service.stateThumb(state);
    if (shot.state == kShotReady && shot.texture != 0 && shot.width > 0 && shot.height > 0) {
        const CoverRect fit = coverFit((float)shot.width, (float)shot.height, size.x, size.y);
        const ImVec2 min(pos.x + fit.x, pos.y + fit.y);
        list->AddImage(ImTextureRef((ImTextureID)shot.texture), min, ImVec2(min.x + fit.w, min.y + fit.h),
                       ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), IM_COL32_WHITE);
    } else {
        const char *text = shot.state == kShotLoading ? "..." : "no screenshot";
        const ImVec2 textSize = ImGui::CalcTextSize(text);
        list->AddText(ImVec2(pos.x + (size.x - textSize.x) * 0.5f, pos.y + (size.y - textSize.y) * 0.5f), pal.muted,
                      text);
    }
    if (hovered)
        list->AddRect(pos, end, pal.accent, kShotRounding, 0, 2.0f);
    if (focused)
        deskDrawFocusRing(list, pos, end, kShotRounding);
}

void publishStates(App &app, const std::vector<lib::StateGame> &stateGames, LibraryService &service,
                   const std::string &filter)
{
    if (!deskPadShown(app))
        return;
    DeskLists lists;
    for (const lib::StateGame &game : stateGames) {
        const lib::Entry *entry = service.entryForState(game);
        const std::string &name = entry ? entry->title : game.base;
        if (!statesKeep(name, game.base, filter))
            continue;
        const std::string &gameKey = entry ? entry->file.path : game.base;
        for (const lib::StateInfo &state : game.states) {
            LibStateRow row;
            row.entry = entry;
            row.slot = state.slot;
            row.key = stateKey(gameKey, state.slot);
            lists.states.push_back(DeskItem{row.key, name});
            g_df.states.push_back(std::move(row));
        }
    }
    lists.cols = 1;
    app.deskPad.nav.setLists(kStatesScreen, std::move(lists));
    g_df.scroll = app.deskPad.nav.takeScroll();
    runDeskCommands(app, service);
}

}  // namespace cx
