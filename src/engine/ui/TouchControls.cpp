/*
 * Runs the three trackers in order of precedence, since each skips touches already claimed.
 */
#include "engine/ui/TouchControls.h"

#include "engine/ui/UIJoystick.h"
#include "engine/ui/UITouchButton.h"
#include "engine/ui/UITouchLook.h"

void TouchControls::Track(const Scene& scene)
{
    UITouchButton::TrackFingers(scene);
    UIJoystick::TrackPointer(scene);
    UITouchLook::TrackFingers(scene);
}
