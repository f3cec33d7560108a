/*
 * Steps the active entry of a weapon list through two request flags. Update serves the flags first
 * and reads the keys afterwards, so a press waits for the next frame. Both flags can be served in
 * one frame, the forward step first.
 */
#include "gameplay/Demo_switch.h"

#include "engine/audio/Sound.h"
#include "engine/input/Input.h"

#include <string>

void Demo_switch::select(int step)
{
    const int count = static_cast<int>(Sword.size());
    // The current index is checked first: an index from scene data may lie anywhere in the int range.
    const bool inside = sword_numd >= 0 && sword_numd < count;
    // Only a checked index is added to, so a huge index from scene data cannot overflow the sum.
    const int next = inside ? sword_numd + step : sword_numd;
    if (!inside || next < 0 || next >= count)
    {
        outOfRange.Warn(Object(), "Demo_switch cannot step from weapon " + std::to_string(sword_numd) +
                                      " to " + std::to_string(next) + ": Sword holds " +
                                      std::to_string(count));
        return;
    }
    // An empty handle is passed over, but the index still moves, so stepping onto one leaves no
    // weapon active.
    if (SceneObject* current = Sword[static_cast<size_t>(sword_numd)].Get())
        current->SetActive(false);
    sword_numd = next;
    if (SceneObject* chosen = Sword[static_cast<size_t>(sword_numd)].Get())
        chosen->SetActive(true);
}

void Demo_switch::Update()
{
    if (act)
    {
        select(+1);
        act = false;
        Sound::Fire(*Object(), "switch");
    }
    if (act1)
    {
        select(-1);
        act1 = false;
        Sound::Fire(*Object(), "switch");
    }
    // A press at index 0 sets act here; the next Update makes the index 1.
    if (Input::GetKeyDown(KEY_NEXT) && sword_numd <= 8)
        act = true;
    if (Input::GetKeyDown(KEY_PREVIOUS) && sword_numd >= 1)
        act1 = true;
}

void Demo_switch::DeclareFields(FieldList<Demo_switch>& fields)
{
    fields.Add("Sword", &Demo_switch::Sword)
        .Add("act", &Demo_switch::act)
        .Add("sword_numd", &Demo_switch::sword_numd)
        .Add("act1", &Demo_switch::act1);
}
