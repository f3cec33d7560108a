/*
 * Passes the quit request on to the current engine, if any.
 */
#include "engine/core/Application.h"

#include "engine/core/Engine.h"

void Application::Quit()
{
    if (Engine* engine = Engine::Current())
        engine->Quit();
}
