/*
 * Splits a hit over time: HurtPlayer lowers the health and whitens the material at once, while
 * Update later restores the colour and notices death. Both reach the material through renderer(),
 * which saves the original colour before handing the renderer out.
 */
#include "gameplay/PlayerHealthManager.h"

#include "engine/audio/Sound.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/Health.h"

RenderHandle* PlayerHealthManager::renderer()
{
    if (!Rend)
        Rend = ComponentHandle<RenderHandle>(Object()->GetComponent<RenderHandle>());
    // Read once only: a second read during a flash would store white, and the flash would then
    // never end.
    if (Rend && !colorStored)
    {
        StoredColor = Rend->GetMaterial().GetColor("_Color");
        colorStored = true;
    }
    return Rend.Get();
}

void PlayerHealthManager::Start()
{
    // Overwrites whatever CurrentHealth held before the start.
    CurrentHealth = StartingHealth;
    renderer();
}

void PlayerHealthManager::HurtPlayer(int DamageAmount)
{
    FlashCounter = FlathLength;
    CurrentHealth = Health::Subtract(CurrentHealth, DamageAmount);
    Sound::Fire(*Object(), "player-hit");
    if (RenderHandle* rend = renderer())
        rend->GetMaterial().SetColor("_Color", Color{1, 1, 1, 1});
    else
        missingRenderer.Warn(Object(),
                             "PlayerHealthManager finds no renderer on the player, so hits do not flash");
}

void PlayerHealthManager::Update()
{
    // Health stays at or below zero after death, so Requested() keeps the sound and restart from
    // repeating.
    if (CurrentHealth <= 0 && !restart.Requested())
    {
        Audio::Play("death");
        Object()->SetActive(false);
        restart.Restart(Object());
    }
    if (FlashCounter > 0.0f)
    {
        FlashCounter -= Time::DeltaTime();
        // Reached only in the frame that crosses zero: from 0.05 with 0.02 s frames, the third
        // leaves -0.01 and restores the colour.
        if (FlashCounter <= 0.0f)
            if (RenderHandle* rend = renderer())
                rend->GetMaterial().SetColor("_Color", StoredColor);
    }
}

void PlayerHealthManager::DeclareFields(FieldList<PlayerHealthManager>& fields)
{
    fields.Add("StartingHealth", &PlayerHealthManager::StartingHealth)
        .Add("CurrentHealth", &PlayerHealthManager::CurrentHealth)
        .Add("FlathLength", &PlayerHealthManager::FlathLength)
        .Add("FlashCounter", &PlayerHealthManager::FlashCounter)
        .Add("Rend", &PlayerHealthManager::Rend)
        .Add("StoredColor", &PlayerHealthManager::StoredColor);
}
