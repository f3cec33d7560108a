#include "engine/render/Ui.h"

#include "engine/render/WindowSurface.h"

#include <SDL.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cassert>
#include <cmath>
#include <fmt/format.h>
#include <imgui.h>
#include <stdexcept>

namespace
{
constexpr ImGuiWindowFlags BUTTON_WINDOW =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoMove;

ImU32 packed(Color c)
{
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
} // namespace

Ui::Ui(WindowSurface* window) : window(window)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing is written next to the program.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (window && !ImGui_ImplSDL2_InitForOpenGL(window->Window(), window->Context()))
    {
        ImGui::DestroyContext();
        throw std::runtime_error("Cannot start the interface's SDL2 backend");
    }
    if (!ImGui_ImplOpenGL3_Init("#version 300 es"))
    {
        if (window)
            ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        throw std::runtime_error("Cannot start the interface's OpenGL ES 3 backend");
    }
    if (window)
    {
        auto previous = window->EventHook;
        window->EventHook = [this, previous](const SDL_Event& event)
        {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.sym == SDLK_F3)
                OverlayVisible = !OverlayVisible;
            if (previous)
                previous(event);
        };
    }
}

Ui::~Ui()
{
    if (window)
        window->EventHook = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    if (window)
        ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void Ui::BeginFrame(int width, int height, float deltaSeconds)
{
    assert(!inFrame);
    ImGui_ImplOpenGL3_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (window)
        ImGui_ImplSDL2_NewFrame();
    else
    {
        io.DisplaySize =
            ImVec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
        io.MousePos = ImVec2(pointer.x, pointer.y);
        io.MouseDown[0] = pointerPressed;
    }
    io.DeltaTime = deltaSeconds > 0.0f ? deltaSeconds : 1.0f / 60.0f;
    ImGui::NewFrame();
    clicksNow.swap(clicksNext);
    clicksNext.clear();
    inFrame = true;
}

void Ui::Text(Vec2 position, std::string_view text, Color color)
{
    assert(inFrame);
    ImGui::GetForegroundDrawList()->AddText(ImVec2(position.x, position.y), packed(color), text.data(),
                                            text.data() + text.size());
}

bool Ui::Button(std::string_view text, Vec2 position, Vec2 size)
{
    assert(inFrame);
    label.assign(text);
    // Each button sits in its own borderless window, so buttons anywhere on screen do not block
    // the pointer elsewhere.
    ImGui::SetNextWindowPos(ImVec2(position.x, position.y));
    // A window of known size shows in its first frame; one fitted to its label only from the
    // second.
    bool fitted = size.x <= 0.0f || size.y <= 0.0f;
    if (!fitted)
        ImGui::SetNextWindowSize(ImVec2(size.x, size.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    bool clicked = false;
    if (ImGui::Begin(label.c_str(), nullptr,
                     fitted ? BUTTON_WINDOW | ImGuiWindowFlags_AlwaysAutoResize : BUTTON_WINDOW))
        clicked = ImGui::Button(label.c_str(), ImVec2(size.x, size.y));
    ImGui::End();
    ImGui::PopStyleVar(3);
    auto scripted = std::find(clicksNow.begin(), clicksNow.end(), label);
    if (scripted != clicksNow.end())
    {
        clicksNow.erase(scripted);
        clicked = true;
    }
    return clicked;
}

void Ui::Click(std::string_view text)
{
    clicksNext.emplace_back(text);
}

void Ui::SetPointer(Vec2 position, bool pressed)
{
    pointer = position;
    pointerPressed = pressed;
}

void Ui::Joystick(Vec2 centre, float radius, Vec2 knob, bool grabbed)
{
    assert(inFrame);
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return;
    // The knob is smaller than the base, so the rim shows around it at full deflection too.
    constexpr float KNOB = 0.42f;
    constexpr int SEGMENTS = 48;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 at(centre.x, centre.y);
    list->AddCircleFilled(at, radius, IM_COL32(20, 20, 28, 90), SEGMENTS);
    list->AddCircle(at, radius, IM_COL32(235, 235, 240, 170), SEGMENTS, 2.0f);
    list->AddCircleFilled(ImVec2(knob.x, knob.y), radius * KNOB,
                          grabbed ? IM_COL32(250, 250, 255, 230) : IM_COL32(220, 220, 228, 150), SEGMENTS);
}

void Ui::Overlay(const RenderStats& stats, std::string_view more)
{
    if (!OverlayVisible)
        return;
    // A fixed buffer: the overlay is drawn every frame and should not allocate.
    char text[512];
    auto written = fmt::format_to_n(
        text, sizeof(text) - 1, "{:.1f} ms {:.0f} fps  objects {}  drawn {}/{}  shadows {}  calls {}{}{}",
        stats.FrameMilliseconds, stats.FrameMilliseconds > 0.0f ? 1000.0f / stats.FrameMilliseconds : 0.0f,
        stats.Objects, stats.DrawnRenderers, stats.Renderers, stats.ShadowCasters, stats.DrawCalls,
        more.empty() ? "" : "\n", more);
    *written.out = '\0';
    ImDrawList* list = ImGui::GetForegroundDrawList();
    ImVec2 extent = ImGui::CalcTextSize(text);
    list->AddRectFilled(ImVec2(4, 4), ImVec2(12 + extent.x, 12 + extent.y), IM_COL32(0, 0, 0, 150));
    list->AddText(ImVec2(8, 8), IM_COL32(255, 255, 255, 255), text);
}

bool Ui::PointerOverInterface() const
{
    return ImGui::GetIO().WantCaptureMouse;
}

void Ui::EndFrame()
{
    assert(inFrame);
    inFrame = false;
    clicksNow.clear();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}
