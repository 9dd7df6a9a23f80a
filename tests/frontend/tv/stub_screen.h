// A TV screen for the shell's tests: it counts its constructions and
// destructions in a record the test owns (which outlives the screens), keeps
// what it was given (intents, typed characters, draws) and answers from
// fields the test sets; hooks let a test act from inside the screen's own
// calls, as real screens push, pop and switch sections there.
#pragma once

#include "tv/screen.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tvtest {

struct StubLife {
    int made = 0;
    int destroyed = 0;
    std::vector<std::string> destroyedIds; // in destruction order
};

class StubScreen : public cx::tv::Screen
{
public:
    StubScreen(StubLife &life, std::string kind) : life(life), kind(std::move(kind)) { life.made++; }
    ~StubScreen() override
    {
        life.destroyed++;
        life.destroyedIds.push_back(kind);
    }

    const char *id() const override { return kind.c_str(); }
    void intent(cx::tv::Intent i) override
    {
        intents.push_back(i);
        if (onIntent)
            onIntent(i);
    }
    bool typed(char c) override
    {
        chars.push_back(c);
        return takesChars;
    }
    std::string focusLabel() override { return label; }
    std::string focusGroup() override { return group; }
    bool back() override
    {
        backs++;
        if (onBack)
            onBack();
        return handlesBack;
    }
    void draw(const cx::tv::DrawCtx &) override { draws++; }
    std::vector<cx::tv::widgets::Hint> hints() const override { return {}; }
    bool modal() const override { return isModal; }

    StubLife &life;
    std::string kind;
    std::vector<cx::tv::Intent> intents;
    std::string chars;
    int backs = 0;
    int draws = 0;
    bool takesChars = false;
    bool handlesBack = false;
    bool isModal = false;
    std::string label;
    std::string group;
    std::function<void(cx::tv::Intent)> onIntent;
    std::function<void()> onBack;
};

// A new stub and a pointer to it that stays valid while the shell owns it.
inline std::unique_ptr<StubScreen> MakeStub(StubLife &life, const std::string &kind, StubScreen *&seen)
{
    auto screen = std::make_unique<StubScreen>(life, kind);
    seen = screen.get();
    return screen;
}

}  // namespace tvtest
