#pragma once

#include "engine/scene/FieldList.h"

// The menu's actions, bound to buttons in scene data: each loads one scene of the list by index
// after this frame; QuitGame logs "Quit" and ends the application. Main thread only.
class MenuScript : public ComponentOf<MenuScript>
{
public:
    void MainMenu();
    void Level_1();
    void Tutorial();
    void level_2();
    void Zombies();
    void level_3();
    void level_4();
    void TwoPlayer();
    void level5();
    void mape2levelfive();
    // The generated city (scene 11).
    void EndlessCity();
    void QuitGame();

    static void DeclareFields(FieldList<MenuScript>& fields);
};
