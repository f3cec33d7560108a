#include "gameplay/Countdown.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/UIText.h"

#include <cmath>
#include <fmt/format.h>

namespace
{
// Seconds left from which each second ticks.
constexpr float LAST_SECONDS = 5.0f;
} // namespace

namespace Countdown
{
namespace
{
// The whole seconds a player reads off the display.
long shownSeconds(float seconds)
{
    double whole = std::isfinite(seconds) ? std::ceil(std::max(0.0, static_cast<double>(seconds))) : 0.0;
    return whole > 3.6e6 ? 3600000L : static_cast<long>(whole);
}
} // namespace

bool Tick(float& currentTime, UIText* text)
{
    const float before = currentTime;
    const long shownBefore = shownSeconds(currentTime);
    currentTime -= Time::DeltaTime();
    // The last seconds tick as the shown second changes.
    if (currentTime > 0.0f && std::ceil(currentTime) < std::ceil(before) && std::ceil(before) <= LAST_SECONDS)
        Audio::Play("tick");
    Log::Write(shownSeconds(currentTime) != shownBefore ? LogLevel::Info : LogLevel::Debug,
               fmt::format("{}", currentTime));
    if (text)
        text->Text = Format(currentTime);
    return currentTime <= 0.0f;
}

std::string Format(float seconds)
{
    // Rounded up, so the display reaches 0:00 exactly when the countdown acts.
    long total = shownSeconds(seconds);
    return fmt::format("Time left {}:{:02}", total / 60, total % 60);
}
} // namespace Countdown
