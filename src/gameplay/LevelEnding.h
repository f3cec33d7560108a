#pragma once

#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/ui/UIText.h"

#include <functional>
#include <string>

class SceneObject;

// How a level's scene change came about.
enum class Outcome
{
    // Not an ending (a menu button, the restart key): the change happens at once.
    None,
    // A goal was reached.
    Won,
    // The player's health ran out.
    Died,
    // The player fell into a pit, lava or water.
    Fell,
    // A countdown ran out.
    TimeUp,
};

// Says how a level ended before its scene changes: the game stands still for Seconds of real time
// with the ending's text in Banner ("Level complete - 12.3 s", "You died - starting again", in a
// survival mode the time survived and the enemies destroyed, in a race the winner's name), then
// the change asked for is made. The first ending of a scene wins; later ones are ignored. Scene
// changes that are no ending (menu buttons, the restart key) and scenes without a LevelEnding
// change at once. Main thread only.
class LevelEnding : public ComponentOf<LevelEnding>
{
public:
    // The scene lists its live endings (Scene::ForEachLive), so scene changes find theirs.
    using IndexedAs = LevelEnding;
    // Where the ending is shown (optional: without one the pause still happens).
    ComponentHandle<UIText> Banner;
    // How long the ending is shown, in real seconds.
    float Seconds = 2.0f;
    // A survival mode: a countdown running out means the player lasted; the text gives the time
    // and the enemies destroyed.
    bool Survival = false;
    // A race: a goal reached names the player who reached it ("Blue wins").
    bool Race = false;
    // What a countdown running out says outside a survival mode.
    std::string TimeUpText = "Out of time";
    // What the enemies are called in a survival mode's result ("zombies").
    std::string EnemiesName = "enemies";
    // Enemies removed from the scene so far (EnemyHealthManager counts them).
    int EnemiesDestroyed = 0;

    void Start() override;
    void Update() override;
    void OnDisable() override;
    // Shows the ending of outcome (who: the object that reached a goal, may be null) and makes
    // request once Seconds have passed; game time stands still meanwhile. Returns false, and
    // forgets request, when an ending is already showing.
    bool Show(Outcome outcome, const SceneObject* who, std::function<bool()> request);
    // Whether an ending is showing.
    bool Showing() const { return static_cast<bool>(pending); }
    // The text an ending of outcome shows now.
    std::string Describe(Outcome outcome, const SceneObject* who) const;
    // Counts an enemy removed from scene when it has a live LevelEnding.
    static void CountEnemyRemoved(const SceneObject& enemy);

    static void DeclareFields(FieldList<LevelEnding>& fields);

private:
    void setPaused(bool paused);

    double startTime = 0.0;
    float left = 0.0f;
    std::function<bool()> pending;
};
