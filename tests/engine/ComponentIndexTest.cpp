/*
 * Tests the lists a scene keeps of its components: the index by type, which lists live components
 * in the order they first became live, and the update list. The first tests change the scene
 * through its ordinary calls and compare the walked names with the expected order, including
 * changes made during a walk and long churn without one. The last test damages the stored lists
 * directly through a probe, and expects validation to name the fault and the end of the frame to
 * report it when the self-checks are on.
 */
#include "engine/core/DebugChecks.h"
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
// IndexedAs is inherited from Marker, so these are walked and counted as Markers, in the same
// list.
class SpecialMarker : public ComponentOf<SpecialMarker, Marker>
{
};
// A component the scene does not list.
class Plain : public ComponentOf<Plain>
{
};

// Joins the names in walk order with nothing between them. The tests use one-letter names, so the
// length of the text is also the number of live markers.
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
    // D's object and E's component are switched off before the scene runs, so neither has yet been
    // live and neither has a place in the order.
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
    // Each step starts from the state the one before it left. E and D take their places when they
    // first become live, not when they were created: E follows G although it was made earlier, and
    // D follows E.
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
             // E already has a place, so it returns before D; treating it as new would give BGDE.
             markerE->SetEnabled(false);
             markerE->SetEnabled(true);
         },
         "BGED"},
    };
    for (const Step& step : steps)
    {
        step.Change();
        EXPECT_EQ(listed(scene), step.Expected) << step.What;
        EXPECT_EQ(scene.CountLive<Marker>(), std::string(step.Expected).size()) << step.What;
        EXPECT_EQ(scene.Validate(), "") << step.What;
    }
}

// Traced: at A the walk disables B and creates D. It then passes over B, visits C and stops before
// D, so it has seen "AC", while any walk begun after the change gives "ACD".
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
            if (&marker == markers[0])
            {
                // B has not been reached yet, so the outer walk must notice that it left.
                markers[1]->SetEnabled(false);
                // The scene is already running, so D becomes live at once, while the outer walk is
                // still under way.
                scene.CreateObject("D")->AddComponent<Marker>();
                // A walk inside the walk already sees D, and closes no hole under the outer one.
                EXPECT_EQ(listed(scene), "ACD");
            }
        });
    EXPECT_EQ(seen, "AC");
    EXPECT_EQ(listed(scene), "ACD");
}

// Blocks built and released far away while nothing walks the list (no renderer draws): the
// list keeps to its live members instead of a hole for every component that ever left it, and
// still walks them in the order they first became live.
TEST(ComponentIndex, AListNobodyWalksDoesNotGrowWithWhatLeftIt)
{
    Scene scene("Churn");
    std::vector<Marker*> kept;
    for (const char* name : {"A", "B", "C", "D"})
        kept.push_back(scene.CreateObject(name)->AddComponent<Marker>());
    scene.Run();
    // B goes to the end and comes back to its place with the next tidying.
    kept[1]->SetEnabled(false);
    kept[1]->SetEnabled(true);
    // Every block adds one marker and every third a second, so 6667 entries come and go while four
    // stay live.
    for (int i = 0; i < 5000; i++)
    {
        SceneObject* block = scene.CreateObject("x");
        block->AddComponent<Marker>();
        if (i % 3 == 0)
            block->AddComponent<SpecialMarker>();
        block->DestroyImmediate();
    }
    // The counts are taken before the test's first walk, since they are about a list that nobody
    // walks; the order is read last.
    EXPECT_EQ(scene.CountLive<Marker>(), 4u);
    EXPECT_LT(scene.ListedEntries<Marker>(), 200u) << "entries for what left long ago";
    EXPECT_EQ(scene.Validate(), "");
    EXPECT_EQ(listed(scene), "ABCD");
}
} // namespace

// Reaches into a scene's component lists to break them the way a bug would.
class SceneProbe
{
public:
    // Hands out the stored entries themselves. A change made through this reference leaves the
    // hole count and the position each component remembers as they were, and that mismatch is what
    // validation finds.
    static std::vector<Component*>& UpdateList(Scene& scene)
    {
        return scene.moments.lists[static_cast<size_t>(Moment::Update)].Items;
    }
    static std::vector<Component*>& IndexList(Scene& scene, uint32_t typeId)
    {
        return scene.index.lists[typeId].Items;
    }
};

namespace
{
// Stands in both the update list and the type index, so one scene offers both to break.
class Ticking : public ComponentOf<Ticking>
{
public:
    using IndexedAs = Ticking;
    void Update() override {}
};

// Kept outside the test so that the failure handler, which captures nothing, can reach it.
std::vector<std::string> reported;

TEST(ComponentLists, ValidationFindsListsBrokenOnPurposeAndTheFrameEndReportsThem)
{
    struct Breakage
    {
        const char* What;
        std::function<void(Scene&)> Break;
        const char* Fault;
    };
    // With A, B and C at entries 0 to 2, a swap puts B, which remembers 1, at entry 0. Appending A
    // again makes an entry 3 that remembers 0. Swapping the last two index entries puts C, which
    // remembers 2, at entry 1.
    const std::vector<Breakage> breakages = {
        {"two update entries swapped",
         [](Scene& scene) { std::swap(SceneProbe::UpdateList(scene)[0], SceneProbe::UpdateList(scene)[1]); },
         "the update list entry 0 believes it is at 1"},
        {"an entry cleared without counting the hole",
         [](Scene& scene) { SceneProbe::UpdateList(scene)[2] = nullptr; },
         "the update list has 1 holes but counts 0"},
        {"a component listed twice",
         [](Scene& scene) { SceneProbe::UpdateList(scene).push_back(SceneProbe::UpdateList(scene)[0]); },
         "the update list entry 3 believes it is at 0"},
        {"two index entries swapped",
         [](Scene& scene)
         {
             auto& list = SceneProbe::IndexList(scene, ComponentIndex::TypeId<Ticking>());
             std::swap(list[1], list[2]);
         },
         "entry 1 believes it is at 2"},
    };
    DebugChecks::Handler previous =
        DebugChecks::SetFailureHandler([](const std::string& message) { reported.push_back(message); });
    for (const Breakage& breakage : breakages)
    {
        reported.clear();
        Scene scene("Broken");
        for (const char* name : {"A", "B", "C"})
            scene.CreateObject(name)->AddComponent<Ticking>();
        scene.Run();
        // A frame end on the sound scene must report nothing, so a later report can come only from
        // the breakage.
        scene.EndFrame();
        EXPECT_EQ(scene.Validate(), "") << breakage.What;
        EXPECT_TRUE(reported.empty()) << breakage.What;

        // These are copies, not references, so they still hold the sound order after the break.
        const std::vector<Component*> updates = SceneProbe::UpdateList(scene);
        const std::vector<Component*> indexed =
            SceneProbe::IndexList(scene, ComponentIndex::TypeId<Ticking>());
        breakage.Break(scene);
        EXPECT_NE(scene.Validate().find(breakage.Fault), std::string::npos)
            << breakage.What << ": " << scene.Validate();
        scene.EndFrame();
        // The test leaves the self-checks as it finds them, so both settings have an expected
        // result.
        if (DebugChecks::Enabled())
        {
            ASSERT_EQ(reported.size(), 1u) << breakage.What;
            EXPECT_NE(reported[0].find("the component lists of scene 'Broken': "), std::string::npos)
                << reported[0];
        }
        else
            EXPECT_TRUE(reported.empty()) << "with the self-checks off nothing is validated at a frame's end";
        // Mend what was broken, so that the scene ends soundly.
        SceneProbe::UpdateList(scene) = updates;
        // The breakages touched only the entries, so putting these back makes them agree again
        // with the untouched positions and hole count.
        SceneProbe::IndexList(scene, ComponentIndex::TypeId<Ticking>()) = indexed;
        EXPECT_EQ(scene.Validate(), "") << breakage.What;
    }
    DebugChecks::SetFailureHandler(previous);
}
} // namespace
