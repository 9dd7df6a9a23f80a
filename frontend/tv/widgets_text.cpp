// The kit's text: measuring, fitting with "...", word wrap, blocks of lines,
// dates, and the probes that tests read every drawn text from. Cuts fall
// only between UTF-8 characters, and malformed text is never read past its
// end: Dear ImGui is always given both ends of a text.
#include "tv/widgets.h"

#include "host/text_util.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace cx {
namespace tv {
namespace widgets {

namespace {

std::vector<std::string> *g_probe = nullptr;
std::vector<TextAt> *g_posProbe = nullptr;

const char kEllipsis[] = "...";

// Dear ImGui bakes a font at the size rounded to whole pixels: a size that
// rounds to 0 (a tiny window's text) would be baked at zero size and measure
// as infinitely wide, so such text measures 0 and is not drawn. Text larger
// than kMaxDrawnSize is measured at that size scaled up, never baked, and
// not drawn: only a window tens of thousands of lines high asks for it.
constexpr float kMinDrawnSize = 0.5f;
constexpr float kMaxDrawnSize = 2048.0f;

bool drawable(float size)
{
    return size >= kMinDrawnSize && size <= kMaxDrawnSize;
}

// The size of [begin, end) as Dear ImGui lays it out, for any size.
ImVec2 measure(float size, const char *begin, const char *end, float wrapWidth)
{
    if (begin == end || !(size >= kMinDrawnSize))
        return ImVec2(0.0f, 0.0f);
    if (size <= kMaxDrawnSize)
        return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, wrapWidth, begin, end);
    if (!std::isfinite(size))
        return ImVec2(0.0f, 0.0f);
    const float k = size / kMaxDrawnSize;
    const ImVec2 at = ImGui::GetFont()->CalcTextSizeA(kMaxDrawnSize, FLT_MAX, wrapWidth > 0.0f ? wrapWidth / k : 0.0f,
                                                      begin, end);
    return ImVec2(at.x * k, at.y * k);
}

float spanWidth(float size, const char *begin, const char *end)
{
    return measure(size, begin, end, 0.0f).x;
}

float widthWith(float size, const std::string &s, size_t begin, size_t end, const char *suffix)
{
    if (!*suffix)
        return spanWidth(size, s.data() + begin, s.data() + end);
    return textWidth(size, s.substr(begin, end - begin) + suffix);
}

// The end of the longest run of whole characters of s[begin, end) that,
// followed by suffix, is at most maxWidth wide; begin when not even one
// character fits. A longer run is never narrower, so the search gallops over
// run lengths and then halves, and a long text costs few measurements.
size_t fitEnd(float size, const std::string &s, size_t begin, size_t end, float maxWidth, const char *suffix)
{
    std::vector<size_t> stops; // stops[k - 1]: the end of the first k characters
    const auto stopAfter = [&](size_t chars) -> bool {
        while (stops.size() < chars) {
            const size_t last = stops.empty() ? begin : stops.back();
            if (last >= end)
                return false;
            stops.push_back(std::min(text::nextCharEnd(s, last), end));
        }
        return true;
    };
    const auto fits = [&](size_t chars) { return widthWith(size, s, begin, stops[chars - 1], suffix) <= maxWidth; };

    size_t good = 0; // characters known to fit
    size_t bad = 0;  // characters known not to fit or not there; 0 for unknown
    for (size_t chars = 1;; chars *= 2) {
        if (!stopAfter(chars)) {
            bad = stops.size() + 1;
            break;
        }
        if (!fits(chars)) {
            bad = chars;
            break;
        }
        good = chars;
    }
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
    return good ? stops[good - 1] : begin;
}

void record(const std::string &shown, ImVec2 pos, float size)
{
    if (g_probe)
        g_probe->push_back(shown);
    if (g_posProbe)
        g_posProbe->push_back(TextAt{shown, pos, size});
}

void drawLine(ImDrawList *list, float size, ImVec2 pos, ImU32 colour, const std::string &s, float wrapWidth)
{
    if (list && !s.empty() && drawable(size))
        list->AddText(ImGui::GetFont(), size, pos, colour, s.data(), s.data() + s.size(), wrapWidth);
}

// s cut back to whole characters and "..." so that it fits maxWidth;
// "..." alone when not one character does.
std::string shortened(float size, const std::string &s, float maxWidth)
{
    const size_t lastStart = text::prevCharStart(s, s.size());
    const size_t cut = fitEnd(size, s, 0, lastStart, maxWidth, kEllipsis);
    return s.substr(0, cut) + kEllipsis;
}

// The last kept line of a wrap cut short: whole words, else whole
// characters, dropped from its end until "..." fits after it.
std::string withEllipsis(float size, std::string line, float maxWidth)
{
    while (!line.empty() && textWidth(size, line + kEllipsis) > maxWidth) {
        const size_t space = line.rfind(' ');
        line.resize(space != std::string::npos ? space : text::prevCharStart(line, line.size()));
    }
    return line + kEllipsis;
}

}  // namespace

void setTextProbe(std::vector<std::string> *probe)
{
    g_probe = probe;
}

void setTextPosProbe(std::vector<TextAt> *probe)
{
    g_posProbe = probe;
}

ImVec2 textSize(float size, const std::string &s, float wrapWidth)
{
    return measure(size, s.data(), s.data() + s.size(), wrapWidth);
}

float textWidth(float size, const std::string &s)
{
    return textSize(size, s, 0.0f).x;
}

ImVec2 text(ImDrawList *list, float size, ImVec2 pos, ImU32 colour, const std::string &s, float maxWidth,
            float wrapWidth)
{
    const bool shorten = wrapWidth <= 0.0f && maxWidth > 0.0f && textWidth(size, s) > maxWidth;
    const std::string shown = shorten ? shortened(size, s, maxWidth) : s;
    record(shown, pos, size);
    drawLine(list, size, pos, colour, shown, wrapWidth);
    return textSize(size, shown, wrapWidth);
}

std::vector<std::string> wrapLines(float size, const std::string &s, float maxWidth, int maxLines)
{
    std::vector<std::string> lines;
    std::string current;
    size_t pos = 0;
    while (pos < s.size()) {
        if (s[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t wordEnd = s.find(' ', pos);
        if (wordEnd == std::string::npos)
            wordEnd = s.size();
        if (!(maxWidth > 0.0f)) {
            if (!current.empty())
                current += ' ';
            current.append(s, pos, wordEnd - pos);
            pos = wordEnd;
            continue;
        }
        std::string candidate = current;
        if (!candidate.empty())
            candidate += ' ';
        candidate.append(s, pos, wordEnd - pos);
        if (textWidth(size, candidate) <= maxWidth) {
            current = std::move(candidate);
            pos = wordEnd;
            continue;
        }
        if (!current.empty())
            lines.push_back(std::move(current));
        // A word wider than the line is broken between characters; a single
        // character too wide for the line still makes a line of its own.
        for (;;) {
            size_t cut = fitEnd(size, s, pos, wordEnd, maxWidth, "");
            if (cut == wordEnd)
                break;
            if (cut == pos)
                cut = text::nextCharEnd(s, pos);
            if (cut >= wordEnd)
                break;
            lines.push_back(s.substr(pos, cut - pos));
            pos = cut;
        }
        current = s.substr(pos, wordEnd - pos);
        pos = wordEnd;
    }
    if (!current.empty())
        lines.push_back(std::move(current));
    if (maxWidth > 0.0f && maxLines >= 1 && (int)lines.size() > maxLines) {
        lines.resize((size_t)maxLines);
        lines.back() = withEllipsis(size, std::move(lines.back()), maxWidth);
    }
    return lines;
}

ImVec2 textLines(ImDrawList *list, float size, ImVec2 pos, ImU32 colour, const std::vector<std::string> &lines,
                 float gap, bool rightAligned)
{
    if (g_probe) {
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i)
                joined += ' ';
            joined += lines[i];
        }
        g_probe->push_back(std::move(joined));
    }
    if (lines.empty())
        return ImVec2(0.0f, 0.0f);
    float widest = 0.0f;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float width = textWidth(size, lines[i]);
        widest = std::max(widest, width);
        const ImVec2 at(rightAligned ? pos.x - width : pos.x, pos.y + (float)i * (size + gap));
        if (g_posProbe)
            g_posProbe->push_back(TextAt{lines[i], at, size});
        drawLine(list, size, at, colour, lines[i], 0.0f);
    }
    const float n = (float)lines.size();
    return ImVec2(widest, n * size + (n - 1.0f) * gap);
}

std::string formatDate(int64_t unixSeconds)
{
    static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t t = (time_t)unixSeconds;
    struct tm local = {};
    if (!localtime_r(&t, &local) || local.tm_mon < 0 || local.tm_mon > 11)
        return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d %s %lld", local.tm_mday, kMonths[local.tm_mon], (long long)local.tm_year + 1900);
    return buf;
}

}  // namespace widgets
}  // namespace tv
}  // namespace cx
