/*
 * Turns menu buttons into scene loads. Apart from quitting, the actions hold nothing but a fixed
 * position in the scene list, so that list and the numbers here must change together.
 * DeclareFields publishes the actions under text names, through which scene data reaches them.
 */
#include "gameplay/MenuScript.h"

#include "engine/core/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/SceneManager.h"

void MenuScript::MainMenu()
{
    SceneManager::LoadScene(0);
}
void MenuScript::Level_1()
{
    SceneManager::LoadScene(1);
}
void MenuScript::Tutorial()
{
    SceneManager::LoadScene(2);
}
void MenuScript::level_2()
{
    SceneManager::LoadScene(3);
}
void MenuScript::Zombies()
{
    SceneManager::LoadScene(4);
}
void MenuScript::level_3()
{
    SceneManager::LoadScene(5);
}
// The numbers do not follow the level names: level_3 loads 5 and this loads 7, and no action here
// loads 6.
void MenuScript::level_4()
{
    SceneManager::LoadScene(7);
}
void MenuScript::TwoPlayer()
{
    SceneManager::LoadScene(8);
}
void MenuScript::level5()
{
    SceneManager::LoadScene(9);
}
void MenuScript::mape2levelfive()
{
    SceneManager::LoadScene(10);
}
void MenuScript::EndlessCity()
{
    SceneManager::LoadScene(11);
}
void MenuScript::QuitGame()
{
    Log::Info("Quit");
    Application::Quit();
}

void MenuScript::DeclareFields(FieldList<MenuScript>& fields)
{
    // The strings are separate from the C++ names, so renaming a method must leave its string
    // alone or existing button bindings lose it.
    fields.Operation("MainMenu", &MenuScript::MainMenu)
        .Operation("Level_1", &MenuScript::Level_1)
        .Operation("Tutorial", &MenuScript::Tutorial)
        .Operation("level_2", &MenuScript::level_2)
        .Operation("Zombies", &MenuScript::Zombies)
        .Operation("level_3", &MenuScript::level_3)
        .Operation("level_4", &MenuScript::level_4)
        .Operation("TwoPlayer", &MenuScript::TwoPlayer)
        .Operation("level5", &MenuScript::level5)
        .Operation("mape2levelfive", &MenuScript::mape2levelfive)
        .Operation("EndlessCity", &MenuScript::EndlessCity)
        .Operation("QuitGame", &MenuScript::QuitGame);
}
