#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/render/RenderStats.h"
#include "engine/ui/ScreenRect.h"

#include <string>
#include <string_view>
#include <vector>

class WindowSurface;

// Interface text, buttons, on-screen buttons and sticks drawn with Dear ImGui over the scene. A
// frame runs BeginFrame, any number of Text, Button, TouchButton and Joystick calls, then EndFrame
// after the scene is drawn. Positions and sizes are pixels from the top-left corner (the caller
// lays them out); each drawn element is listed for the frame (Drawn). Needs the surface's context
// to be current; main thread only; one Ui at a time.
class Ui
{
public:
    // Sets up ImGui for a window (mouse and keys come from its events) or, with null, for a
    // headless surface (pointer input comes from SetPointer). Throws std::runtime_error when the
    // ImGui backends cannot start.
    explicit Ui(WindowSurface* window = nullptr);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // Starts an interface frame for a width x height surface, deltaSeconds after the last one.
    void BeginFrame(int width, int height, float deltaSeconds);
    // What one call drew this frame: its kind ("text", "button", "touch button", "stick",
    // "overlay"), its text and where it lies.
    struct DrawnElement
    {
        std::string Kind;
        std::string Label;
        ScreenRect Rect;
    };

    // Covers the game's picture with colour, under every interface element (a menu's backdrop).
    void Shade(Color colour);
    // Opacity of the texts and buttons drawn from now on, 0 to 1 (1: as given).
    float Fade = 1.0f;
    // Draws text with its top-left corner at position, letters pixels high (0: the font's own
    // height, 13), lines wrapped at wrap pixels (0: no wrapping).
    void Text(Vec2 position, std::string_view text, Color color = Color::White(), float pixels = 0.0f,
              float wrap = 0.0f);
    // The size in pixels that Text would cover.
    Vec2 MeasureText(std::string_view text, float pixels = 0.0f, float wrap = 0.0f) const;
    // Draws a button with the label (its identity too) at position, its label pixels high (0: 13);
    // size (0, 0) fits the label, and such a button shows from its second
    // frame on. Returns true in the frame it was clicked, by pointer or through Click().
    bool Button(std::string_view label, Vec2 position, Vec2 size = {}, float pixels = 0.0f);
    // Draws an on-screen button for fingers: a translucent rounded square with its label centred,
    // brighter while pressed, beneath buttons and text.
    void TouchButton(const ScreenRect& rect, std::string_view label, bool pressed, float pixels);
    // Clicks the button with this label from script: its Button() call in the next frame that
    // begins returns true once. A click for a button not drawn in that frame is dropped.
    void Click(std::string_view label);
    // Headless pointer input: position in pixels and whether the primary button is held, used
    // from the next BeginFrame on. Ignored with a window.
    void SetPointer(Vec2 position, bool pressed);
    // Draws an on-screen stick: a translucent base disc with a rim, radius pixels around centre,
    // and a knob at knob (brighter while grabbed), beneath buttons and text. A radius that is not
    // above 0 draws nothing.
    void Joystick(Vec2 centre, float radius, Vec2 knob, bool grabbed);
    // Draws the statistics overlay when shown: one small panel with its top-left corner at
    // position, letters pixels high (0: 13), the frame time, objects, renderers and draw calls on
    // one line and the lines of more below. Returns where it lies (empty when hidden).
    ScreenRect Overlay(const RenderStats& stats, std::string_view more = {}, Vec2 position = {4, 4},
                       float pixels = 0.0f);
    // What was drawn since BeginFrame, in call order, while ListDrawn is set (else nothing).
    const std::vector<DrawnElement>& Drawn() const { return drawn; }
    // Whether Drawn lists the frame's elements (for tests of the layout; it costs allocations).
    bool ListDrawn = false;
    // Whether the pointer is over a button (game code should then ignore its clicks).
    bool PointerOverInterface() const;
    // Renders the frame's interface into the bound framebuffer.
    void EndFrame();

    // Whether Overlay() draws anything (toggle with F3 in a window).
    bool OverlayVisible = false;

private:
    void note(const char* kind, std::string_view text, const ScreenRect& rect);

    WindowSurface* window;
    bool inFrame = false;
    std::vector<std::string> clicksNext;
    std::vector<std::string> clicksNow;
    std::string label;
    Vec2 pointer{-1, -1};
    std::vector<DrawnElement> drawn;
    bool pointerPressed = false;
};
