/*
 * Drains SDL's event queue once per frame and writes what happened into an InputFrame. The
 * constructor starts SDL's event and controller subsystems, and Poll does nothing if that failed.
 * Events update the held state and also note new presses, so a press shorter than a frame still
 * shows. Controllers are known by instance ids collected as they are opened, and slot turns such
 * an id into the first or second controller. After the events, Poll passes the cursor state
 * requested through Input on to SDL.
 */
#include "engine/input/SdlInputSource.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"

#include <SDL.h>
#include <algorithm>

// A failed start is logged and not thrown, so the application can go on without input from this
// source.
SdlInputSource::SdlInputSource()
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        Log::Error(std::string("SDL input could not start: ") + SDL_GetError());
    else
        started = true;
}

SdlInputSource::~SdlInputSource()
{
    // SDL counts the starts of a subsystem, so this call must pair with a successful one in the
    // constructor. Without the check, a failed start could shut the subsystem down for another
    // user.
    if (started)
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

namespace
{
void addOnce(std::vector<int>& list, int value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}
} // namespace

// Maps an SDL instance id to 0 or 1 by the order in which controllers were opened; an unknown id
// counts as 0. Later controllers share slot 1, because KeyCode reserves 64 codes, 32 for each of
// two controllers.
int SdlInputSource::slot(int instance) const
{
    for (size_t i = 0; i < controllers.size(); i++)
        if (controllers[i] == instance)
            return std::min(static_cast<int>(i), 1);
    return 0;
}

void SdlInputSource::Poll(long, double, InputFrame& state)
{
    if (!started)
        return;
    SDL_Event event;
    // Empties the queue, so several events of one kind can fall into the same frame.
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_QUIT:
            state.Quit = true;
            break;
        case SDL_KEYDOWN:
            // Kept even when the key comes up again before the frame is read.
            if (!event.key.repeat)
                addOnce(state.KeysWentDown, event.key.keysym.sym);
            // Key repeats reach this point too, and the search stops them from adding the key
            // again.
            if (std::find(state.HeldKeys.begin(), state.HeldKeys.end(), event.key.keysym.sym) ==
                state.HeldKeys.end())
                state.HeldKeys.push_back(event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            std::erase(state.HeldKeys, event.key.keysym.sym);
            break;
        case SDL_MOUSEMOTION:
            // Fingers arrive as finger events; SDL's mouse made from them would be a second pointer.
            if (event.motion.which == SDL_TOUCH_MOUSEID)
                break;
            // Motion is summed over the events of the frame, while the position simply takes the
            // latest one.
            state.MouseDelta = state.MouseDelta + Vec2(static_cast<float>(event.motion.xrel),
                                                       static_cast<float>(event.motion.yrel));
            state.PointerPosition = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
            {
                state.PointerPosition = {static_cast<float>(event.button.x),
                                         static_cast<float>(event.button.y)};
                state.Clicks.push_back(state.PointerPosition);
                state.PointerHeld = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                state.PointerHeld = false;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // In an added event, which is a device index, but in a removed event and in axis and
            // button events it is an instance id. That is why the instance id is what gets stored.
            if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
                controllers.push_back(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
            else
                Log::Warning(std::string("A game controller could not be opened: ") + SDL_GetError());
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which))
                SDL_GameControllerClose(controller);
            // A controller pulled out mid-press must not leave the player running or turning.
            state.ControllerAxes.clear();
            state.ControllerButtons.clear();
            std::erase_if(state.HeldKeys, [](int code) { return KeyCode::IsControllerButton(code); });
            break;
        case SDL_CONTROLLERAXISMOTION:
            // The second controller's axes follow the first's: index + 8.
            state.ControllerAxes[event.caxis.axis + 8 * slot(event.caxis.which)] =
                std::clamp(event.caxis.value / 32767.0f, -1.0f, 1.0f);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        {
            // A button is a key of its own ("pad a", "pad2 a") and, for axis bindings and
            // button keys, a controller button: the first controller's as they are, the
            // second's + 32.
            const int pad = slot(event.cbutton.which);
            // Button 3 on the second controller gives the key code 0x50000023 and the button
            // number 35.
            const int code = KeyCode::ControllerButton(pad, event.cbutton.button);
            const int button = event.cbutton.button + 32 * pad;
            // Erasing first serves both cases: a release is then complete, and a press cannot
            // enter the button twice.
            std::erase(state.HeldKeys, code);
            std::erase(state.ControllerButtons, button);
            if (event.type == SDL_CONTROLLERBUTTONDOWN)
            {
                addOnce(state.KeysWentDown, code);
                addOnce(state.ButtonsWentDown, button);
                state.HeldKeys.push_back(code);
                state.ControllerButtons.push_back(button);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            // SDL gives finger positions as fractions of the window.
            const Vec2 screen = Input::ScreenSize();
            // On a screen of 1920 by 1080, a touch at (0.25, 0.5) lands at pixel (480, 540).
            const Vec2 at{event.tfinger.x * screen.x, event.tfinger.y * screen.y};
            const long long id = static_cast<long long>(event.tfinger.fingerId);
            // Entries lifted earlier in this frame are passed over, so an id that SDL uses again
            // starts a new finger and the finished tap stays visible.
            auto finger = std::find_if(state.Fingers.begin(), state.Fingers.end(),
                                       [&](const Finger& f) { return f.Id == id && !f.Lifted; });
            if (finger == state.Fingers.end())
            {
                // A lift without a known finger has nothing to end. A motion without one is
                // treated as a landing, so the finger is tracked from there.
                if (event.type == SDL_FINGERUP)
                    break;
                state.Fingers.push_back(Finger{id, at, false});
                // push_back may move the elements, so the iterator is taken again before it is
                // used.
                finger = state.Fingers.end() - 1;
            }
            finger->Position = at;
            finger->Lifted = event.type == SDL_FINGERUP;
            break;
        }
        default:
            break;
        }
    }
    // The cursor follows what game code asked for, once there is a window to apply it to.
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        // SDL is told only when the request differs from the last state applied. Until video is
        // running nothing is recorded, so an early request is still pending when the window
        // appears.
        if (Input::CursorLocked() != cursorLocked)
        {
            cursorLocked = Input::CursorLocked();
            SDL_SetRelativeMouseMode(cursorLocked ? SDL_TRUE : SDL_FALSE);
        }
        if (Input::CursorVisible() != cursorVisible)
        {
            cursorVisible = Input::CursorVisible();
            SDL_ShowCursor(cursorVisible ? SDL_ENABLE : SDL_DISABLE);
        }
    }
}
