// On-screen notices: the one list every part of the application adds to.
#include "shell/app.h"

#include "host/text_util.h"

#include <stdio.h>

namespace cx {

void App::toast(const std::string &text, double seconds, int kind)
{
    ++toastCount;
    notices.push_back(Notice{text, now(), seconds, kind});
    while (notices.size() > kMaxNotices)
        notices.pop_front();
    if (headless)
        fprintf(stderr, "[osd] %s\n", cx::text::forLog(text).c_str());
}

void App::dropNotice(const std::string &text)
{
    for (auto it = notices.begin(); it != notices.end();)
        it = it->text == text ? notices.erase(it) : it + 1;
}

void App::toastHalted()
{
    toast("The debugger has the game halted - resume it first (F9)", 2.5, 2);
}

}  // namespace cx
