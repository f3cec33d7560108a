/*
 * The key test holds on each frame of a press; change reduces that to one request.
 */
#include "gameplay/RestartLevelWithButton.h"

#include "engine/input/Input.h"

void RestartLevelWithButton::Update()
{
    if (Input::GetKey(keyRestart))
        change.Restart();
}
