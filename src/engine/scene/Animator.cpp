/*
 * Poses an object from keyed clips. A trigger picks the first clip with its name, rewinds the
 * clock and applies the pose at time zero at once; each later Update adds the frame's time and
 * applies the pose again until the clock reaches the largest key time. The clip index and clock
 * carry the state between frames, while apply works only from the clip and time it is given.
 */
#include "engine/scene/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

void Animator::SetTrigger(std::string_view trigger)
{
    for (size_t i = 0; i < Clips.size(); i++)
        if (Clips[i].Trigger == trigger)
        {
            playing = static_cast<int>(i);
            clipTime = 0.0f;
            lastTrigger = std::string(trigger);
            apply(Clips[i], 0.0f);
            return;
        }
    Log::Warning("Animator on '" + (Object() ? Object()->GetPath() : std::string()) +
                 "' has no clip for trigger '" + std::string(trigger) + "'.");
}

void Animator::Update()
{
    // Clips is a public field and may have shrunk since the trigger, so the index is checked again
    // before use.
    if (playing < 0 || playing >= static_cast<int>(Clips.size()))
    {
        playing = -1;
        return;
    }
    clipTime += Time::DeltaTime();
    const AnimationClip& clip = Clips[static_cast<size_t>(playing)];
    apply(clip, clipTime);
    float end = 0.0f;
    for (const AnimationKey& key : clip.Keys)
        end = std::max(end, key.Time);
    // Tested after the pose is applied, so a frame that overshoots the end still leaves the object
    // on the last key.
    if (clipTime >= end)
        playing = -1;
}

void Animator::apply(const AnimationClip& clip, float time)
{
    SceneObject* target = clip.Target ? clip.Target.Get() : Object();
    if (!target || clip.Keys.empty())
        return;
    // Keys are taken in time order whatever their order in the data.
    const AnimationKey* before = nullptr;
    const AnimationKey* after = nullptr;
    for (const AnimationKey& key : clip.Keys)
    {
        // Of keys with equal times the last listed wins here and the first listed wins below, so
        // such a pair makes a jump at that time.
        if (key.Time <= time && (!before || key.Time >= before->Time))
            before = &key;
        if (key.Time > time && (!after || key.Time < after->Time))
            after = &key;
    }
    if (!before)
        before = after;
    if (!after)
        after = before;
    float span = after->Time - before->Time;
    // With keys at 1 and 3 seconds, time 1.5 gives span 2 and t 0.25. Outside the keys both ends
    // are the same key, so span is 0.
    float t = span > 0.0f ? std::clamp((time - before->Time) / span, 0.0f, 1.0f) : 1.0f;
    target->SetLocalPosition(before->Position + (after->Position - before->Position) * t);
    Quat a = Quat::Euler(before->Rotation.x, before->Rotation.y, before->Rotation.z);
    Quat b = Quat::Euler(after->Rotation.x, after->Rotation.y, after->Rotation.z);
    // Normalised linear blend along the shorter arc: close enough to a slerp for keyed motion.
    if (Quat::Dot(a, b) < 0.0f)
        b = {-b.x, -b.y, -b.z, -b.w};
    Quat blended{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    target->SetLocalRotation(blended.Normalized());
}
