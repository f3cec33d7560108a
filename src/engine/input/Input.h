#pragma once

#include "engine/input/InputFrame.h"
#include "engine/input/InputSettings.h"
#include "engine/input/Touch.h"
#include "engine/math/Vec2.h"

#include <initializer_list>
#include <string_view>

// The input of the current frame: named axes read smoothed or raw, keys held or pressed this
// frame, the pointer, the fingers on a touch screen, and the cursor state. The frame loop feeds it
// once per frame from an input source. No press is lost to a long frame: a key, mouse button,
// controller button or finger pressed and released within one frame counts as held and pressed
// in that frame and as released in the next. Main thread only.
class Input
{
public:
    // The smoothed value of a named axis ("Move X", "Look Y", ...), in [-1, 1] for key axes.
    // An unknown name reads 0 (with one warning per name).
    static float GetAxis(std::string_view name);
    // The raw value of a named axis: -1, 0 or 1 for keys, the dead-zoned reading for devices.
    static float GetAxisRaw(std::string_view name);
    // Whether the key is held now (or was pressed during this frame and released again).
    static bool GetKey(int keyCode);
    // Whether the key went down this frame.
    static bool GetKeyDown(int keyCode);
    // Whether any of the keys went down this frame.
    static bool GetAnyKeyDown(std::initializer_list<int> keyCodes);
    // Whether the key went up this frame.
    static bool GetKeyUp(int keyCode);
    // Whether the pointer button went down this frame (anywhere).
    static bool GetPointerDown();
    // Whether the pointer (the mouse button) is held down now or went down during this frame.
    static bool GetPointer();
    // Whether the pointer was held in the previous frame and is not now.
    static bool GetPointerUp();
    // The number of fingers of this frame, ended ones included.
    static int TouchCount();
    // A finger of this frame, 0 <= index < TouchCount(), in the order they landed.
    static const Touch& GetTouch(int index);
    // The finger of this frame with that id, or null.
    static const Touch* FindTouch(long long id);
    // Marks a finger as taken by an on-screen control for the rest of its life, so that nothing
    // else (other controls, clicks on the world) acts on it.
    static void ClaimTouch(long long id);
    // Whether an on-screen control took that finger.
    static bool TouchClaimed(long long id);
    // Whether the player is using the touch screen: set when a finger lands, cleared when a key,
    // a controller button or a controller stick is used. On-screen controls show only then.
    static bool TouchActive();
    // Pointer position in pixels from the top left of the screen.
    static Vec2 PointerPosition();
    // The screen (or headless view) size in pixels; 640 x 480 by default.
    static Vec2 ScreenSize();
    static void SetScreenSize(Vec2 size);
    // Locks the cursor to the window (relative mouse motion) or frees it.
    static void SetCursorLocked(bool locked);
    static bool CursorLocked();
    // Shows or hides the cursor.
    static void SetCursorVisible(bool visible);
    static bool CursorVisible();

    // Frame loop only: replaces the axis bindings and clears all state.
    static void Configure(InputSettings settings);
    // Frame loop only: takes the frame's device state and advances smoothing by dt real seconds.
    static void Apply(const InputFrame& frame, float dt);
    // Frame loop only, after Apply: an on-screen control's reading of a named axis for this frame.
    // It counts like one more binding (the reading of largest magnitude wins) until the next Apply.
    static void FeedAxis(std::string_view name, float value);
    // Frame loop only, after Apply: an on-screen control holds a key for this frame. The key reads
    // as held, as pressed when it was not held in the previous frame, and as released in the
    // first frame in which nothing holds it.
    static void FeedKey(int keyCode);
    // Frame loop only: the state of the current frame as the source reported it.
    static const InputFrame& Frame();
};
