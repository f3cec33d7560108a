/*
 * Rewrites the text in LateUpdate, after the Update calls, so that damage dealt there shows in the
 * same frame.
 */
#include "gameplay/HealthDisplay.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"

void HealthDisplay::LateUpdate()
{
    auto* text = Object()->GetComponent<UIText>();
    if (!text)
        return;
    PlayerHealthManager* health = Player.Get();
    text->Text = Label + " " + (health ? std::to_string(health->CurrentHealth) : std::string("-"));
}
