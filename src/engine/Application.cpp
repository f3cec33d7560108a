/*
 * Hands the quit request to the current engine, if there is one.
 */
#include "engine/Application.h"

#include "engine/Engine.h"

void Application::Quit()
{
    if (Engine* engine = Engine::Current())
        engine->Quit();
}
