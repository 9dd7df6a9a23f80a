// The achievements client's notices over the game picture: toasts at the top
// right, leaderboard trackers at the bottom right, challenge indicators
// along the bottom left and the progress indicator at the bottom centre.
#include "achievements/achievements_ui.h"

#include "desktop/ui.h"
#include "shell/app.h"

#include <stdio.h>

#include <algorithm>

namespace cx {
namespace achui {

// The top edge moves down by one frame height when the menu bar is drawn inside the window.
// Example: a viewport at y 0 with height 720 and a 24-pixel frame gives top 24 and bottom 720.
OverlayArea overlayArea(ImVec2 viewportPos, ImVec2 viewportSize, float frameHeight, bool menuBarInWindow,
                        float fontSize)
{
    OverlayArea area;
    area.left = viewportPos.x;
    area.top = viewportPos.y + (menuBarInWindow ? frameHeight : 0.0f);
    area.width = viewportSize.x;
    area.bottom = viewportPos.y + viewportSize.y;
    area.fontSize = fontSize;
    return area;
}

// Fades in from 0.2 to full over 0.12 s and fades out over the last 0.5 s, clamped to 0..1.
// Example, a 6 s toast: age 0 gives 0.2, age 0.06 gives 0.6, age 5.8 gives 0.4, and age past 6
// gives 0.
float toastAlpha(double age, double duration)
{
    const double a = std::min(std::min(age / 0.15 + 0.2, 2.0 * (duration - age)), 1.0);
    return (float)std::max(a, 0.0);
}

namespace {

// Gap of 0.6 of the font size: 12 pixels at a 20-pixel font.
float toastGap(const OverlayArea &area)
{
    return 0.6f * area.fontSize;
}

// 26 font sizes wide, capped so a gap remains on both sides. Example: font 20 in a 400-pixel area
// gives min(520, 376) = 376.
float toastWidth(const OverlayArea &area)
{
    return std::min(26.0f * area.fontSize, area.width - 2.0f * toastGap(area));
}

float toastIconSize(const OverlayArea &area)
{
    return 3.0f * area.fontSize;
}

// With an icon the text starts after gap, icon and another gap; without one, after a single gap.
float toastTextOffset(const OverlayArea &area, bool icon)
{
    const float g = toastGap(area);
    return icon ? 2.0f * g + toastIconSize(area) : g;
}

}  // namespace

// Example: font 20, icon shown, width 520: 520 - (24 + 60) - 12 = 424 pixels of wrap.
float toastWrapWidth(const OverlayArea &area, bool icon)
{
    return toastWidth(area) - toastTextOffset(area, icon) - toastGap(area);
}

// Stacks one box per toast, in order, down from the top-right corner, 0.5 gap apart. Each is 2
// gaps taller than the larger of icon and text. Example at font 20: title 20, body 40 and an icon
// give text 63.6 and height 87.6, and the next box starts 93.6 lower.
std::vector<ToastBox> toastBoxes(const OverlayArea &area, const std::vector<ToastSize> &toasts)
{
    const float g = toastGap(area);
    const float w = toastWidth(area);
    const float iconSize = toastIconSize(area);
    const float x = area.left + area.width - w - g;
    float y = area.top + g;
    std::vector<ToastBox> boxes;
    for (const ToastSize &toast : toasts) {
        const float text = toast.titleHeight + (toast.hasBody ? 0.3f * g + toast.bodyHeight : 0.0f);
        const float height = 2.0f * g + std::max(toast.icon ? iconSize : 0.0f, text);
        const float offset = toastTextOffset(area, toast.icon);
        ToastBox box;
        box.box = {ImVec2(x, y), ImVec2(x + w, y + height)};
        if (toast.icon)
            box.icon = {ImVec2(x + g, y + g), ImVec2(x + g + iconSize, y + g + iconSize)};
        else
            box.icon = {ImVec2(x + g, y + g), ImVec2(x + g, y + g)};
        box.title = ImVec2(x + offset, y + g);
        box.body = ImVec2(x + offset, y + g + toast.titleHeight + 0.3f * g);
        boxes.push_back(box);
        y += height + 0.5f * g;
    }
    return boxes;
}

// Stacks tracker boxes upward from 2.6 font sizes above the bottom, their right edges 0.4 font
// sizes from the right. Each box is its text plus 1 font size wide and plus 0.5 tall, and the next
// rises by its text height plus 0.8, leaving 0.3 between boxes.
std::vector<OverlayRect> trackerBoxes(const OverlayArea &area, const std::vector<ImVec2> &textSizes)
{
    const float f = area.fontSize;
    float y = area.bottom - 2.6f * f;
    std::vector<OverlayRect> boxes;
    for (const ImVec2 &text : textSizes) {
        const float x = area.left + area.width - text.x - 1.4f * f;
        boxes.push_back({ImVec2(x, y), ImVec2(x + text.x + f, y + text.y + 0.5f * f)});
        y -= 0.8f * f + text.y;
    }
    return boxes;
}

// Lays challenge boxes left to right along the tracker row's top line. The box that pushes the
// next start past 60% of the width is still kept; every later one is left out, and drawBoxedTexts
// then skips their texts.
std::vector<OverlayRect> challengeBoxes(const OverlayArea &area, const std::vector<ImVec2> &labelSizes)
{
    const float f = area.fontSize;
    float x = area.left + f;
    const float y = area.bottom - 2.6f * f;
    std::vector<OverlayRect> boxes;
    for (const ImVec2 &label : labelSizes) {
        boxes.push_back({ImVec2(x, y), ImVec2(x + label.x + f, y + label.y + 0.5f * f)});
        x += label.x + 1.4f * f;
        if (x > area.left + 0.6f * area.width)
            break;
    }
    return boxes;
}

// Centred horizontally, 4.4 font sizes above the bottom so it sits above the tracker and challenge
// row, with 0.5 font sizes of padding on each side.
OverlayRect progressBox(const OverlayArea &area, ImVec2 textSize)
{
    const float f = area.fontSize;
    const float x = area.left + (area.width - textSize.x) * 0.5f;
    const float top = area.bottom - 4.4f * f;
    return {ImVec2(x - 0.5f * f, top), ImVec2(x + textSize.x + 0.5f * f, top + textSize.y + 0.5f * f)};
}

// Kind 0 is gold and kind 2 red; every other kind is blue.
theme::Color toastAccent(const theme::OverlayColors &overlay, int kind)
{
    if (kind == 0)
        return overlay.popupGold;
    if (kind == 2)
        return overlay.popupRed;
    return overlay.popupBlue;
}

// A toast is removed once its age exceeds its seconds, the same point where toastAlpha reaches 0.
void expireToasts(std::vector<AchToast> &toasts, double now)
{
    toasts.erase(std::remove_if(toasts.begin(), toasts.end(),
                                [now](const AchToast &t) { return now - t.shownAt > t.seconds; }),
                 toasts.end());
}

// Clears the text once it is older than kProgressSeconds, so an empty text means no indicator;
// returns whether it is still shown.
bool keepProgress(std::string &text, double updatedAt, double now)
{
    if (text.empty())
        return false;
    if (now - updatedAt > kProgressSeconds) {
        text.clear();
        return false;
    }
    return true;
}

namespace {

// Measures every toast, lays out all boxes, then draws them; pictures, sizes and boxes share the
// index of ach.toasts. Space for an icon is kept while its image is still pending, so the box
// keeps its size when the image becomes ready.
void drawToasts(Achievements &ach, const OverlayArea &area, double now, ImDrawList *list)
{
    const theme::OverlayColors &colours = theme::overlay();
    const float fs = area.fontSize;
    std::vector<ra::ImageCache::Image> pictures;
    std::vector<ToastSize> sizes;
    for (const AchToast &toast : ach.toasts) {
        ra::ImageCache::Image image;
        if (!toast.image.empty())
            image = ach.images.get(toast.image, "");
        ToastSize size;
        size.icon = image.state == ra::ImageCache::State::Pending || image.state == ra::ImageCache::State::Ready;
        const float wrap = toastWrapWidth(area, size.icon);
        size.titleHeight = ImGui::CalcTextSize(toast.title.c_str(), nullptr, false, wrap).y;
        size.hasBody = !toast.text.empty();
        if (size.hasBody)
            size.bodyHeight = ImGui::CalcTextSize(toast.text.c_str(), nullptr, false, wrap).y;
        pictures.push_back(image);
        sizes.push_back(size);
    }
    const std::vector<ToastBox> boxes = toastBoxes(area, sizes);
    ImFont *font = ImGui::GetFont();
    for (size_t i = 0; i < boxes.size(); ++i) {
        AchToast &toast = ach.toasts[i];
        const ToastBox &box = boxes[i];
        const float a = toastAlpha(now - toast.shownAt, toast.seconds);
        // Logged once it has faded in: what a screenshot of the unlock, and
        // a test reading the log, wait for.
        if (a >= 1.0f && toast.unlock) {
            // Set for any fully faded-in unlock toast this frame; shownFully limits the log line
            // to once per toast.
            ach.unlockShownNow = true;
            if (!toast.shownFully)
                fprintf(stderr, "[ra] unlock notice shown: %s\n", toast.title.c_str());
            toast.shownFully = true;
        }
        const float wrap = toastWrapWidth(area, sizes[i].icon);
        const theme::Color accent = toastAccent(colours, toast.kind);
        list->AddRectFilled(box.box.min, box.box.max, ui::colorWithAlpha(colours.popupBg, a), 6.0f);
        list->AddRect(box.box.min, box.box.max, ui::colorWithAlpha(accent, a), 6.0f, 0, 2.0f);
        if (pictures[i].state == ra::ImageCache::State::Ready)
            list->AddImage(ImTextureRef((ImTextureID)pictures[i].texture), box.icon.min, box.icon.max,
                           ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), ui::colorWithAlpha(theme::rgba(255, 255, 255), a));
        else if (sizes[i].icon)
            list->AddRectFilled(box.icon.min, box.icon.max, ui::colorWithAlpha(colours.popupPicture, a), 4.0f);
        const char *title = toast.title.c_str();
        list->AddText(font, fs, box.title, ui::colorWithAlpha(accent, a), title, title + toast.title.size(), wrap);
        if (sizes[i].hasBody) {
            const char *body = toast.text.c_str();
            list->AddText(font, fs, box.body, ui::colorWithAlpha(colours.popupText, a), body, body + toast.text.size(),
                          wrap);
        }
    }
}

// Boxed one-line texts: trackers, challenges and the progress indicator.
void drawBoxedTexts(const std::vector<std::string> &texts, const std::vector<OverlayRect> &boxes, float fs,
                    theme::Color box, theme::Color text, ImDrawList *list)
{
    // Draws only as many entries as both lists hold.
    for (size_t i = 0; i < boxes.size() && i < texts.size(); ++i) {
        list->AddRectFilled(boxes[i].min, boxes[i].max, (ImU32)box, 4.0f);
        const ImVec2 at(boxes[i].min.x + 0.5f * fs, boxes[i].min.y + 0.25f * fs);
        list->AddText(at, (ImU32)text, texts[i].c_str(), texts[i].c_str() + texts[i].size());
    }
}

// Sizes are unwrapped single-line measurements.
std::vector<ImVec2> textSizes(const std::vector<std::string> &texts)
{
    std::vector<ImVec2> sizes;
    for (const std::string &text : texts)
        sizes.push_back(ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()));
    return sizes;
}

}  // namespace

// unlockShownNow is cleared each frame before drawToasts may set it, and expired toasts go before
// layout. Toasts draw first, then trackers, challenges and progress.
void drawOverlays(App &app)
{
    Achievements &ach = app.achievements;
    const double now = app.now();
    ach.unlockShownNow = false;
    expireToasts(ach.toasts, now);
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    const OverlayArea area = overlayArea(viewport->Pos, viewport->Size, ImGui::GetFrameHeight(), app.inWindowMenuBar(),
                                         ImGui::GetFontSize());
    ImDrawList *list = ImGui::GetForegroundDrawList();
    const theme::OverlayColors &colours = theme::overlay();
    drawToasts(ach, area, now, list);

    std::vector<std::string> trackers;
    for (const auto &tracker : ach.trackers)
        trackers.push_back(tracker.second);
    drawBoxedTexts(trackers, trackerBoxes(area, textSizes(trackers)), area.fontSize, colours.indicatorBg,
                   colours.indicatorText, list);

    std::vector<std::string> challenges;
    for (const auto &challenge : ach.challenges)
        challenges.push_back("! " + challenge.second);
    drawBoxedTexts(challenges, challengeBoxes(area, textSizes(challenges)), area.fontSize, colours.alertBg,
                   colours.alertText, list);

    // keepProgress may clear an outdated progress text here.
    if (keepProgress(ach.progressText, ach.progressTime, now)) {
        const std::vector<std::string> progress{ach.progressText};
        drawBoxedTexts(progress, {progressBox(area, textSizes(progress)[0])}, area.fontSize, colours.bannerBg,
                       colours.bannerText, list);
    }
}

}  // namespace achui
}  // namespace cx
