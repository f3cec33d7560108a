#include "engine/input/SdlInputSource.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"

#include <SDL.h>
#include <algorithm>

SdlInputSource::SdlInputSource()
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        Log::Error(std::string("SDL input could not start: ") + SDL_GetError());
    else
        started = true;
}

SdlInputSource::~SdlInputSource()
{
    if (started)
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

void SdlInputSource::Poll(long, double, InputFrame& state)
{
    if (!started)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_QUIT:
            state.Quit = true;
            break;
        case SDL_KEYDOWN:
            if (std::find(state.HeldKeys.begin(), state.HeldKeys.end(), event.key.keysym.sym) ==
                state.HeldKeys.end())
                state.HeldKeys.push_back(event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            std::erase(state.HeldKeys, event.key.keysym.sym);
            break;
        case SDL_MOUSEMOTION:
            state.MouseDelta = state.MouseDelta + Vec2(static_cast<float>(event.motion.xrel),
                                                       static_cast<float>(event.motion.yrel));
            state.PointerPosition = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
            {
                state.PointerPosition = {static_cast<float>(event.button.x),
                                         static_cast<float>(event.button.y)};
                state.Clicks.push_back(state.PointerPosition);
                state.PointerHeld = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as the left button too (SDL's default), so this ends a touch as well.
            if (event.button.button == SDL_BUTTON_LEFT)
                state.PointerHeld = false;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!SDL_GameControllerOpen(event.cdevice.which))
                Log::Warning(std::string("A game controller could not be opened: ") + SDL_GetError());
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which))
                SDL_GameControllerClose(controller);
            // A controller pulled out mid-press must not leave the player running or turning.
            state.ControllerAxes.clear();
            state.ControllerButtons.clear();
            break;
        case SDL_CONTROLLERAXISMOTION:
            state.ControllerAxes[event.caxis.axis] = std::clamp(event.caxis.value / 32767.0f, -1.0f, 1.0f);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (std::find(state.ControllerButtons.begin(), state.ControllerButtons.end(),
                          event.cbutton.button) == state.ControllerButtons.end())
                state.ControllerButtons.push_back(event.cbutton.button);
            break;
        case SDL_CONTROLLERBUTTONUP:
            std::erase(state.ControllerButtons, static_cast<int>(event.cbutton.button));
            break;
        default:
            break;
        }
    }
    // The cursor follows what game code asked for, once there is a window to apply it to.
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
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
