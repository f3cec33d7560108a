#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/render/RenderStats.h"

#include <string>
#include <string_view>
#include <vector>

class WindowSurface;

// Interface text, buttons and on-screen sticks drawn with Dear ImGui over the scene. A frame runs
// BeginFrame, any number of Text, Button and Joystick calls (from game code during its update), then EndFrame
// after the scene is drawn. Positions are pixels from the top-left corner. Needs the surface's context to be
// current; main thread only; one Ui at a time.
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
    // Draws text with its top-left corner at position.
    void Text(Vec2 position, std::string_view text, Color color = Color::White());
    // Draws a button with the label (its identity too) at position; size (0, 0) fits the label,
    // and such a button shows from its second frame on. Returns true in the frame it was clicked,
    // by pointer or through Click().
    bool Button(std::string_view label, Vec2 position, Vec2 size = {});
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
    // Draws the statistics overlay when shown: one small panel in the top-left corner with the
    // frame time, objects, renderers and draw calls on one line and the lines of more below.
    void Overlay(const RenderStats& stats, std::string_view more = {});
    // Whether the pointer is over a button (game code should then ignore its clicks).
    bool PointerOverInterface() const;
    // Renders the frame's interface into the bound framebuffer.
    void EndFrame();

    // Whether Overlay() draws anything (toggle with F3 in a window).
    bool OverlayVisible = false;

private:
    WindowSurface* window;
    bool inFrame = false;
    std::vector<std::string> clicksNext;
    std::vector<std::string> clicksNow;
    std::string label;
    Vec2 pointer{-1, -1};
    bool pointerPressed = false;
};
