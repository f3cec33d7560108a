/*
 * Draws the program's interface with Dear ImGui and reports which buttons were clicked. A frame
 * runs from BeginFrame through the drawing calls to EndFrame, which renders it all; asserts guard
 * that order. Shade, touch buttons and the joystick go into the background list, Button makes real
 * ImGui windows above it, and Text and Overlay go into the foreground list on top. Input comes
 * from the window's SDL events or, without a window, from SetPointer, and Click can press buttons
 * by their text either way. With ListDrawn set, what is drawn is also recorded for inspection.
 */
#include "engine/render/Ui.h"

#include "engine/render/WindowSurface.h"

#include <SDL.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cassert>
#include <cfloat>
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

// The conversion clamps each channel to 0 to 1 and rounds, so 0.5 becomes 128.
ImU32 packed(Color c)
{
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// The font is made at twice its design height, so text drawn large stays sharp enough; unsized
// text is drawn at the design height.
constexpr float FONT_PIXELS = 26.0f;
constexpr float DESIGN_PIXELS = 13.0f;

// Zero, negative and NaN sizes all mean the design height.
float letters(float pixels)
{
    return pixels > 0.0f ? pixels : DESIGN_PIXELS;
}
} // namespace

// The window may be null; then no SDL2 backend is started and BeginFrame supplies the size and
// pointer itself.
Ui::Ui(WindowSurface* window) : window(window)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing is written next to the program.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImFontConfig font;
    font.SizePixels = FONT_PIXELS;
    io.Fonts->AddFontDefault(&font);
    ImGui::StyleColorsDark();
    // A constructor that throws never reaches its destructor, so each failure below undoes by hand
    // what was started before it, in reverse order.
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
        // The earlier hook is kept by value and called after ImGui has seen the event, so both
        // receive every event. The new hook holds this, so it must not outlive the object.
        auto previous = window->EventHook;
        window->EventHook = [this, previous](const SDL_Event& event)
        {
            ImGui_ImplSDL2_ProcessEvent(&event);
            // Repeats are skipped, or holding the key down would flicker the overlay.
            if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.sym == SDLK_F3)
                OverlayVisible = !OverlayVisible;
            if (previous)
                previous(event);
        };
    }
}

// The hook goes first because it uses this object and the SDL2 backend. The backends shut down
// while the ImGui context they rely on still exists.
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
    // Set after the SDL2 backend, which writes its own value, so the caller's time wins. ImGui
    // requires a positive step, hence a sixtieth of a second for zero or less.
    io.DeltaTime = deltaSeconds > 0.0f ? deltaSeconds : 1.0f / 60.0f;
    ImGui::NewFrame();
    // Clicks queued since the last BeginFrame become this frame's, and later ones wait for the
    // next. The drawn list is emptied here rather than in EndFrame, so it can still be read
    // between frames.
    clicksNow.swap(clicksNext);
    clicksNext.clear();
    drawn.clear();
    inFrame = true;
}

// Components must lie within 0 to 1: they are packed into bytes without clamping. Fade does not
// apply here.
void Ui::Shade(Color colour)
{
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::GetBackgroundDrawList()->AddRectFilled(
        ImVec2(0, 0), size,
        IM_COL32(static_cast<int>(colour.r * 255.0f), static_cast<int>(colour.g * 255.0f),
                 static_cast<int>(colour.b * 255.0f), static_cast<int>(colour.a * 255.0f)));
}

void Ui::Text(Vec2 position, std::string_view text, Color color, float pixels, float wrap)
{
    assert(inFrame);
    // Fade scales the colour's own alpha: 0.8 at a Fade of 0.5 draws at 0.4.
    color.a *= std::clamp(Fade, 0.0f, 1.0f);
    ImGui::GetForegroundDrawList()->AddText(ImGui::GetFont(), letters(pixels), ImVec2(position.x, position.y),
                                            packed(color), text.data(), text.data() + text.size(),
                                            wrap > 0.0f ? wrap : 0.0f);
    // Checked here as well as in note, to save measuring the text when nothing is recorded.
    if (ListDrawn)
        note("text", text, {position, MeasureText(text, pixels, wrap)});
}

// Uses the same size and wrap rules as Text, so the result matches what is drawn. Empty text has
// no size at all, not even a line's height.
Vec2 Ui::MeasureText(std::string_view text, float pixels, float wrap) const
{
    if (text.empty())
        return {};
    ImVec2 size = ImGui::GetFont()->CalcTextSizeA(letters(pixels), FLT_MAX, wrap > 0.0f ? wrap : 0.0f,
                                                  text.data(), text.data() + text.size());
    return {size.x, size.y};
}

// The text names the ImGui window as well as the button, so it must not be empty and should differ
// between buttons of one frame. If either side of size is zero or less, the window is fitted to
// its content.
bool Ui::Button(std::string_view text, Vec2 position, Vec2 size, float pixels)
{
    assert(inFrame);
    // ImGui needs a terminated string, which a string_view does not promise.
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
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::clamp(Fade, 0.0f, 1.0f));
    bool clicked = false;
    if (ImGui::Begin(label.c_str(), nullptr,
                     fitted ? BUTTON_WINDOW | ImGuiWindowFlags_AlwaysAutoResize : BUTTON_WINDOW))
    {
        // The scale is relative to the font's built size of 26: unsized text gets 13 / 26 = 0.5.
        ImGui::SetWindowFontScale(letters(pixels) / ImGui::GetFont()->FontSize);
        clicked = ImGui::Button(label.c_str(), ImVec2(size.x, size.y));
        ImVec2 shown = ImGui::GetItemRectSize();
        note("button", label, {position, {shown.x, shown.y}});
    }
    // ImGui wants End after every Begin, even one that returned false, and the pop must match the
    // four pushes above.
    ImGui::End();
    ImGui::PopStyleVar(4);
    // Looked up outside the window block, so a scripted click works even when ImGui skips the
    // window's content. One queued click is used up by one Button call.
    auto scripted = std::find(clicksNow.begin(), clicksNow.end(), label);
    if (scripted != clicksNow.end())
    {
        clicksNow.erase(scripted);
        clicked = true;
    }
    return clicked;
}

// Only draws; the caller decides whether it is pressed. Half the leftover space goes on each side
// of the label: 40 wide in a rect of 100 starts 30 in.
void Ui::TouchButton(const ScreenRect& rect, std::string_view text, bool pressed, float pixels)
{
    assert(inFrame);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 min(rect.Min.x, rect.Min.y), max(rect.Max().x, rect.Max().y);
    const float rounding = std::min(rect.Size.x, rect.Size.y) * 0.3f;
    list->AddRectFilled(min, max, pressed ? IM_COL32(235, 235, 245, 150) : IM_COL32(20, 20, 28, 110),
                        rounding);
    list->AddRect(min, max, IM_COL32(235, 235, 240, 190), rounding, 0, 2.0f);
    const Vec2 extent = MeasureText(text, pixels);
    list->AddText(
        ImGui::GetFont(), letters(pixels),
        ImVec2(rect.Min.x + (rect.Size.x - extent.x) * 0.5f, rect.Min.y + (rect.Size.y - extent.y) * 0.5f),
        pressed ? IM_COL32(20, 20, 28, 255) : IM_COL32(250, 250, 255, 235), text.data(),
        text.data() + text.size());
    note("touch button", text, rect);
}

void Ui::Click(std::string_view text)
{
    clicksNext.emplace_back(text);
}

// Kept until the next BeginFrame, which passes it to ImGui only when there is no window.
void Ui::SetPointer(Vec2 position, bool pressed)
{
    pointer = position;
    pointerPressed = pressed;
}

void Ui::Joystick(Vec2 centre, float radius, Vec2 knob, bool grabbed)
{
    assert(inFrame);
    // Written as a negated comparison so that NaN is turned away too.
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
    // Records the base's bounding square: centre (100, 200) with radius 50 gives corner (50, 150)
    // and size 100 x 100.
    note("stick", "", {{centre.x - radius, centre.y - radius}, {2 * radius, 2 * radius}});
}

// Returns the box it covered, padding included, or an empty one while hidden.
ScreenRect Ui::Overlay(const RenderStats& stats, std::string_view more, Vec2 position, float pixels)
{
    if (!OverlayVisible)
        return {};
    // A fixed buffer: the overlay is drawn every frame and should not allocate.
    char text[512];
    // Output is cut at 511 characters, which leaves room for the terminator, so a long addition
    // loses its end. A frame time of zero shows 0 fps instead of dividing by it.
    auto written = fmt::format_to_n(
        text, sizeof(text) - 1, "{:.1f} ms {:.0f} fps  objects {}  drawn {}/{}  shadows {}  calls {}{}{}",
        stats.FrameMilliseconds, stats.FrameMilliseconds > 0.0f ? 1000.0f / stats.FrameMilliseconds : 0.0f,
        stats.Objects, stats.DrawnRenderers, stats.Renderers, stats.ShadowCasters, stats.DrawCalls,
        more.empty() ? "" : "\n", more);
    *written.out = '\0';
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const Vec2 extent = MeasureText(text, pixels);
    const float pad = letters(pixels) * 0.3f;
    const ImVec2 min(position.x, position.y),
        max(position.x + extent.x + 2 * pad, position.y + extent.y + 2 * pad);
    list->AddRectFilled(min, max, IM_COL32(0, 0, 0, 160));
    list->AddText(ImGui::GetFont(), letters(pixels), ImVec2(position.x + pad, position.y + pad),
                  IM_COL32(255, 255, 255, 255), text);
    const ScreenRect box{position, {max.x - min.x, max.y - min.y}};
    note("overlay", text, box);
    return box;
}

// Copies the text, since the caller's may be gone when the list is read; with ListDrawn off it
// costs no allocation.
void Ui::note(const char* kind, std::string_view text, const ScreenRect& rect)
{
    if (ListDrawn)
        drawn.push_back({kind, std::string(text), rect});
}

// ImGui settles this flag in NewFrame from the windows it knows. Shapes in the background and
// foreground lists are not windows, so a touch button or joystick does not count.
bool Ui::PointerOverInterface() const
{
    return ImGui::GetIO().WantCaptureMouse;
}

void Ui::EndFrame()
{
    assert(inFrame);
    inFrame = false;
    // Clicks that matched no button are dropped here and do not carry over to a later frame.
    clicksNow.clear();
    ImGui::Render();
    // Draws into whichever framebuffer is bound now, so the caller binds the target first.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}
