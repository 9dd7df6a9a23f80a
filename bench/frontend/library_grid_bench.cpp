// Host time of one frame of the library's grid body in a Dear ImGui context
// without a renderer, for a library of 100 and of 10,000 cartridges. The
// grid is virtualised, so both cost about the same: only the rows in view
// call the tile code.
#include "bench/bench.h"
#include "bench/frontend/bench_imgui.h"

#include "library/library_service.h"
#include "library/library_ui.h"
#include "shell/app.h"

#include <imgui.h>

#include <stdio.h>

#include <string>

namespace {

constexpr int kFrames = 300;

double gridFrameMs(cx::App &app, int count)
{
    cx::LibraryService &service = app.library;
    service.entries.clear();
    service.entries.reserve((size_t)count);
    for (int i = 0; i < count; ++i) {
        cx::lib::Entry entry;
        entry.file.path = "/games/cart" + std::to_string(100000 + i) + ".j64";
        entry.title = "Some Jaguar Game " + std::to_string(i);
        entry.match = 2;
        service.entries.push_back(std::move(entry));
    }
    ++service.entriesVersion;
    service.folders = {"/games"};
    service.favoritesShow = 0;
    service.recentsShow = 0;

    auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("Library", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::BeginChild("##body", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, cx::gridWindowFlags());
        cx::drawGridBody(app, service, std::string(), 0);
        ImGui::EndChild();
        ImGui::End();
        ImGui::Render();
    };
    // The first frames lay the window out and make the art slots.
    for (int i = 0; i < 3; ++i)
        frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i)
        frame();
    return benchSeconds(start) * 1e3 / kFrames;
}

void library_grid_frame()
{
    ImGuiContext *context = benchImGuiContext(1280.0f, 720.0f);
    {
        cx::App app;
        const double small = gridFrameMs(app, 100);
        const double large = gridFrameMs(app, 10000);
        printf("  grid body:    100 entries %.3f ms per frame\n", small);
        printf("  grid body: 10,000 entries %.3f ms per frame (%.2f times the 100-entry frame)\n", large,
               small > 0.0 ? large / small : 0.0);
    }
    ImGui::DestroyContext(context);
}

}  // namespace

CORVANE_BENCH(library_grid_frame);
