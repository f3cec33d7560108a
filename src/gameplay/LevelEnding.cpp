/*
 * Holds back a level's scene change while the game is paused and a result text shows. Show stores
 * the request and starts the pause, Update counts down and makes the request, and OnDisable
 * abandons it. A non-empty pending is what marks an ending as showing, so the methods test it
 * first and clear it when done.
 */
#include "gameplay/LevelEnding.h"

#include "engine/core/Time.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <fmt/format.h>

void LevelEnding::Start()
{
    startTime = Time::TimeSinceStart();
}

void LevelEnding::Update()
{
    if (!pending)
        return;
    // Game time stands still while the ending shows: count real time.
    left -= Time::UnscaledDeltaTime();
    if (left > 0.0f)
        return;
    // Moved out and cleared before the call, so while the request runs no ending counts as
    // showing, and an OnDisable it sets off finds nothing to abandon.
    std::function<bool()> request = std::move(pending);
    pending = nullptr;
    // A refused change (logged by the engine) leaves the level running rather than frozen.
    if (!request())
        setPaused(false);
}

void LevelEnding::OnDisable()
{
    // Once disabled, this component can no longer count down, so the pause must be lifted here or
    // the game would stay frozen.
    if (pending)
    {
        pending = nullptr;
        setPaused(false);
    }
}

bool LevelEnding::Show(Outcome outcome, const SceneObject* who, std::function<bool()> request)
{
    if (pending)
        return false;
    if (UIText* banner = Banner.Get())
        banner->Text = Describe(outcome, who);
    // The request must hold a function: with an empty one the game would pause with nothing
    // pending to end it.
    pending = std::move(request);
    left = Seconds;
    setPaused(true);
    return true;
}

std::string LevelEnding::Describe(Outcome outcome, const SceneObject* who) const
{
    const double seconds = Time::TimeSinceStart() - startTime;
    // Won is left to the switch even in a survival mode. A countdown that ends after 60 seconds
    // with 12 enemies gone gives "You survived 60.0 s  -  12 enemies destroyed".
    if (Survival && (outcome == Outcome::TimeUp || outcome == Outcome::Died || outcome == Outcome::Fell))
        return fmt::format("{} {:.1f} s  -  {} {} destroyed",
                           outcome == Outcome::TimeUp ? "You survived" : "You lasted", seconds,
                           EnemiesDestroyed, EnemiesName);
    switch (outcome)
    {
    case Outcome::Won:
        if (Race && who)
            return who->Name + " wins";
        return fmt::format("Level complete  -  {:.1f} s", seconds);
    case Outcome::Died:
        return "You died  -  starting again";
    case Outcome::Fell:
        return "You fell  -  starting again";
    case Outcome::TimeUp:
        return TimeUpText + "  -  starting again";
    case Outcome::None:
        break;
    }
    return "";
}

void LevelEnding::CountEnemyRemoved(const SceneObject& enemy)
{
    // A scene being torn down removes everything; that is no enemy destroyed.
    Scene* scene = enemy.GetScene();
    if (!scene || !scene->IsRunning())
        return;
    // Without a live LevelEnding the removal goes uncounted.
    if (LevelEnding* ending = scene->FirstLive<LevelEnding>())
        ending->EnemiesDestroyed++;
}

void LevelEnding::setPaused(bool paused)
{
    if (Engine* engine = Engine::Current())
        engine->SetPaused(PauseReason::Ending, paused);
}

void LevelEnding::DeclareFields(FieldList<LevelEnding>& fields)
{
    fields.Add("Banner", &LevelEnding::Banner)
        .Add("Seconds", &LevelEnding::Seconds)
        .Add("Survival", &LevelEnding::Survival)
        .Add("Race", &LevelEnding::Race)
        .Add("TimeUpText", &LevelEnding::TimeUpText)
        .Add("EnemiesName", &LevelEnding::EnemiesName)
        .Add("EnemiesDestroyed", &LevelEnding::EnemiesDestroyed);
}
