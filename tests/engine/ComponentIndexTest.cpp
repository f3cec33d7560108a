/*
 * Checks the scene's list of live components of one type: which ones a walk visits, in what order,
 * and how changes made during a walk affect it. Objects have one-letter names, so a whole walk
 * becomes a string such as "ABCG" and one comparison covers both membership and order.
 */
#include "engine/scene/Scene.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A component the scene lists by type, and a subclass listed with it.
class Marker : public ComponentOf<Marker>
{
public:
    using IndexedAs = Marker;
};
// Declares no IndexedAs of its own, so it is listed under Marker; G stands for it below.
class SpecialMarker : public ComponentOf<SpecialMarker, Marker>
{
};
// A component the scene does not list.
class Plain : public ComponentOf<Plain>
{
};

std::string listed(const Scene& scene)
{
    std::string names;
    scene.ForEachLive<Marker>([&](Marker& marker) { names += marker.Object()->Name; });
    return names;
}

TEST(ComponentIndex, LiveComponentsAreListedInTheOrderTheyFirstBecameLive)
{
    Scene scene("Index");
    SceneObject* a = scene.CreateObject("A");
    Marker* markerA = a->AddComponent<Marker>();
    a->CreateChild("B")->AddComponent<Marker>();
    SceneObject* c = scene.CreateObject("C");
    c->AddComponent<Marker>();
    SceneObject* d = scene.CreateObject("D");
    d->AddComponent<Marker>();
    // D is created before E but goes live after it in the steps below, which tells order of going
    // live from order of creation.
    d->SetActive(false);
    Marker* markerE = scene.CreateObject("E")->AddComponent<Marker>();
    markerE->SetEnabled(false);
    scene.CreateObject("F")->AddComponent<Plain>();
    scene.CreateObject("G")->AddComponent<SpecialMarker>();
    EXPECT_EQ(listed(scene), "") << "nothing is live before the scene runs";

    scene.Run();
    EXPECT_EQ(listed(scene), "ABCG") << "scene order; inactive, disabled and other types left out";
    EXPECT_EQ(scene.FirstLive<Marker>(), markerA);

    struct Step
    {
        const char* What;
        std::function<void()> Change;
        const char* Expected;
    };
    // The steps build on one another: each starts from the state the previous one left, so they
    // cannot be reordered or dropped without changing the expected strings after them.
    const std::vector<Step> steps = {
        {"parent deactivated", [&] { a->SetActive(false); }, "CG"},
        {"parent back: both keep their places", [&] { a->SetActive(true); }, "ABCG"},
        {"enabled at last: after the others", [&] { markerE->SetEnabled(true); }, "ABCGE"},
        {"activated at last", [&] { d->SetActive(true); }, "ABCGED"},
        {"destroyed", [&] { c->DestroyImmediate(); }, "ABGED"},
        {"removed", [&] { a->RemoveComponent(markerA); }, "BGED"},
        {"disabled and enabled again",
         [&]
         {
             markerE->SetEnabled(false);
             markerE->SetEnabled(true);
         },
         "BGED"},
    };
    for (const Step& step : steps)
    {
        step.Change();
        EXPECT_EQ(listed(scene), step.Expected) << step.What;
        // One letter per object makes the string's length the expected count: "BGED" gives 4.
        EXPECT_EQ(scene.CountLive<Marker>(), std::string(step.Expected).size()) << step.What;
    }
}

TEST(ComponentIndex, AWalkSkipsWhatLeavesAndKeepsWhatJoinsForTheNext)
{
    Scene scene("Walk");
    std::vector<Marker*> markers;
    for (const char* name : {"A", "B", "C"})
        markers.push_back(scene.CreateObject(name)->AddComponent<Marker>());
    scene.Run();
    std::string seen;
    scene.ForEachLive<Marker>(
        [&](Marker& marker)
        {
            seen += marker.Object()->Name;
            // Acts on the visit to A alone, while B and C are still ahead of the outer walk;
            // without the condition, C's visit would create a second D.
            if (&marker == markers[0])
            {
                markers[1]->SetEnabled(false);
                scene.CreateObject("D")->AddComponent<Marker>();
                // A walk inside the walk already sees D, and closes no hole under the outer one.
                EXPECT_EQ(listed(scene), "ACD");
            }
        });
    // The outer walk passes over B, disabled before its turn, and does not reach D, which joined
    // after the walk began.
    EXPECT_EQ(seen, "AC");
    EXPECT_EQ(listed(scene), "ACD");
}
} // namespace
