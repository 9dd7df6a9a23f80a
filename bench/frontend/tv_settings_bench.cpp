// The TV settings catalogue as the Settings screen asks for it before every
// frame and intent: 1,000 builds on a headless App over the real core's
// option table, and the time per build (aim: under 0.2 ms). After the first
// build nothing reads a file but the theme listing, once a second. Then the
// whole draw of the Settings screen at 1080 lines in a Dear ImGui context
// without a renderer, the group with the most rows shown with its rows
// focused (aim: under 1 ms): every frame rebuilds the catalogue and wraps
// every row of that group.
#include "bench/bench.h"
#include "bench/frontend/bench_imgui.h"

#include "host/core_host.h"
#include "shell/app.h"
#include "shell/cli.h"
#include "tv/app_host.h"
#include "tv/screens.h"
#include "tv/shell.h"
#include "tv/tv_settings_model.h"

#include <imgui.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

// Frames of the Settings screen over the App's host; returns ms per frame.
double settingsDrawMs(cx::App &app, size_t &shownRows)
{
    // The group with the most rows, its rows focused.
    std::map<std::string, size_t> counts;
    std::string biggest;
    for (const cx::tv::SettingRow &r : app.tvHost->settingRows())
        if (++counts[r.groupKey] > counts[biggest])
            biggest = r.groupKey;
    shownRows = counts[biggest];
    app.tvShell->focus.putItem("settings/rail", biggest);
    app.tvShell->focus.put("settings/list", 1);
    std::unique_ptr<cx::tv::Screen> screen = cx::tv::makeSettingsScreen(*app.tvHost, *app.tvShell);

    double now = 0.0;
    auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##tv", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        cx::tv::DrawCtx ctx;
        ctx.drawList = ImGui::GetWindowDrawList();
        ctx.metrics = cx::tv::metrics(1080.0f);
        ctx.origin = ImVec2(0.0f, 150.0f);
        ctx.size = ImVec2(1920.0f, 818.0f);
        ctx.now = now;
        now += 1.0 / 60.0;
        screen->draw(ctx);
        // A focus that moves keeps the scroll and the highlight busy.
        screen->intent(cx::tv::Intent::Down);
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    const int kFrames = 300;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i)
        frame();
    return benchSeconds(start) * 1e3 / kFrames;
}

void tv_settings_catalogue()
{
    const char *base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/corvane-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        printf("  no temporary folder\n");
        return;
    }
    {
        cx::App app;
        cx::CliArgs args;
        args.headless = true;
        std::string error;
        if (!app.initSdl(args) || !app.paths.resolve(dir, error)) {
            printf("  the headless App did not start: %s\n", error.c_str());
        } else {
            app.loadConfig();
            app.wireHost();
            cx::CoreHost::instance().probeOptions();
            const int kBuilds = 1000;
            const size_t rows = app.tvHost->settingRows().size();
            size_t total = 0;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBuilds; i++)
                total += app.tvHost->settingRows().size();
            const double ms = benchSeconds(start) * 1e3 / kBuilds;
            printf("  %zu rows: %.4f ms per build (aim: under 0.2 ms)%s\n", rows, ms,
                   total == rows * kBuilds ? "" : ", the row count changed");

            ImGuiContext *context = benchImGuiContext(1920.0f, 1080.0f);
            size_t shown = 0;
            const double drawMs = settingsDrawMs(app, shown);
            printf("  Settings screen at 1080 lines, %zu rows in the group: %.4f ms per draw (aim: under 1 ms)\n",
                   shown, drawMs);
            ImGui::DestroyContext(context);
            app.shutdown();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

CORVANE_BENCH(tv_settings_catalogue);
