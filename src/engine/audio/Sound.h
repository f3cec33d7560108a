#pragma once

#include "engine/audio/Audio.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <string>
#include <string_view>

class SceneObject;

// A sound of a scene object, as scene data sets it: which clip, when it plays ("Start": when the
// component starts; "Contact": when a collider, of tag Tag if one is given, touches or enters the
// object; "Event": when game code fires the event named Event on the object; "Call": only
// through the operation "Play"), whether it loops, its volume, and whether it sits at the object's
// place in the world (panned and quieter with distance) or plays everywhere alike, on the effects
// or the music bus. A positioned sound follows its object while it plays; a loop stops when the
// component stops being live. Main thread only.
class Sound : public ComponentOf<Sound>
{
public:
    // Name of the clip in the sound bank.
    std::string Clip;
    // "Start", "Contact", "Event" or "Call"; anything else is a configuration error logged once.
    std::string PlayOn = "Start";
    // PlayOn "Event": the event's name ("shot", "jump").
    std::string Event;
    // PlayOn "Contact": only colliders whose own object has this tag (empty: any).
    std::string Tag;
    // Repeats until stopped (or the component stops being live).
    bool Loop = false;
    // Gain of the clip (1: as synthesised).
    float Volume = 1.0f;
    // At the object's place in the world: panned and quieter with distance from the camera.
    bool Positioned = true;
    // Plays on the music bus (its volume setting) instead of the effects bus.
    bool Music = false;

    // Plays a "Start" sound; checks PlayOn.
    void Start() override;
    // A positioned sound follows its object.
    void Update() override;
    // Stops a loop.
    void OnDisable() override;
    // "Contact": plays when the other party's collider has the tag.
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    // Plays the clip now (the operation "Play").
    void Play();
    // Stops it (the operation "Stop").
    void Stop();

    // Game code's events: plays every live Sound on object listening for event; when none
    // listens, plays the bank's clip named after the event at the object's place (silently
    // nothing when the bank has no such clip). Returns the last sound started.
    static SoundHandle Fire(const SceneObject& object, std::string_view event, float volume = 1.0f);

    static void DeclareFields(FieldList<Sound>& fields);

private:
    void contact(const SceneObject* other);

    SoundHandle playing;
    bool warned = false;
};
