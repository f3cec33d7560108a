/*
 * Passes a quit request to the current engine, or drops it when there is none.
 */
#include "engine/loop/Application.h"

#include "engine/loop/Engine.h"

void Application::Quit()
{
    if (Engine* engine = Engine::Current())
        engine->Quit();
}
