/*
 * Connects a scene object's settings to the Audio calls. Start, contacts, fired events and the
 * named operation all lead to Play, which builds the options from the fields and keeps the
 * returned handle. Update and Stop then act on that handle, so they reach the sound started last.
 */
#include "engine/audio/Sound.h"

#include "engine/audio/SoundBank.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/SceneObject.h"

void Sound::DeclareFields(FieldList<Sound>& fields)
{
    fields.Add("Clip", &Sound::Clip)
        .Add("PlayOn", &Sound::PlayOn)
        .Add("Event", &Sound::Event)
        .Add("Tag", &Sound::Tag)
        .Add("Loop", &Sound::Loop)
        .Add("Volume", &Sound::Volume)
        .Add("Positioned", &Sound::Positioned)
        .Add("Music", &Sound::Music)
        .Operation("Play", &Sound::Play)
        .Operation("Stop", &Sound::Stop);
}

void Sound::Start()
{
    // A wrong value is only reported: the component stays in use and can still be played through
    // the operation.
    if (PlayOn != "Start" && PlayOn != "Contact" && PlayOn != "Event" && PlayOn != "Call" && !warned)
    {
        warned = true;
        Log::Error("Sound: PlayOn must be \"Start\", \"Contact\", \"Event\" or \"Call\", not \"" + PlayOn +
                       "\"",
                   Object());
    }
    if (PlayOn == "Start")
        Play();
}

void Sound::Update()
{
    if (Positioned && Audio::IsPlaying(playing))
        Audio::Move(playing, Object()->WorldPosition());
}

void Sound::OnDisable()
{
    // One-shots are left to ring out; a loop would otherwise go on with no component to end it.
    if (Loop)
        Stop();
}

void Sound::contact(const SceneObject* other)
{
    // The tag is compared with that of the collider's own object; an empty Tag accepts any object,
    // but a missing one never plays.
    if (PlayOn == "Contact" && other && (Tag.empty() || other->Tag == Tag))
        Play();
}

void Sound::OnCollisionEnter(const Collision& collision)
{
    contact(collision.OtherCollider ? collision.OtherCollider->Object() : nullptr);
}

void Sound::OnTriggerEnter(Collider& other)
{
    contact(other.Object());
}

void Sound::Play()
{
    // A loop already playing goes on; a one-shot starts again over itself.
    if (Loop && Audio::IsPlaying(playing))
        return;
    PlayOptions options;
    options.Volume = Volume;
    options.Loop = Loop;
    options.Positioned = Positioned;
    options.Position = Object()->WorldPosition();
    options.Bus = Music ? SoundBus::Music : SoundBus::Effects;
    playing = Audio::Play(Clip, options);
}

void Sound::Stop()
{
    Audio::Stop(playing, 0.05f);
    playing = {};
}

SoundHandle Sound::Fire(const SceneObject& object, std::string_view event, float volume)
{
    SoundHandle last;
    bool heard = false;
    // Matching components play with their own Volume; the volume argument counts only for the
    // fallback below.
    for (const auto& component : object.GetAllComponents())
        if (auto* sound = dynamic_cast<Sound*>(component.get());
            sound && sound->IsLive() && sound->PlayOn == "Event" && sound->Event == event)
        {
            sound->Play();
            last = sound->playing;
            heard = true;
        }
    // Without a match, a bank or a clip of that name, the handle returned is a default one.
    if (heard || !Audio::Bank() || !Audio::Bank()->Find(event))
        return last;
    PlayOptions options;
    options.Volume = volume;
    options.Positioned = true;
    options.Position = object.WorldPosition();
    return Audio::Play(event, options);
}
