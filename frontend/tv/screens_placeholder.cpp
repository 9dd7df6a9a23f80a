// Stand-ins for TV mode's screens until each screen of its own is built: a
// screen with the real id that ignores intents, draws nothing and shows no
// hints, so the shell's sections and stacks work end to end.
#include "tv/screens.h"

namespace cx {
namespace tv {

namespace {

class PlaceholderScreen : public Screen
{
public:
    explicit PlaceholderScreen(const char *kind) : kind(kind) {}
    const char *id() const override { return kind; }
    void intent(Intent) override {}
    void draw(const DrawCtx &) override {}
    std::vector<widgets::Hint> hints() const override { return {}; }

private:
    const char *kind;
};

}  // namespace

std::unique_ptr<Screen> makeLibraryScreen(Host &, Shell &)
{
    return std::make_unique<PlaceholderScreen>("library");
}

}  // namespace tv
}  // namespace cx
