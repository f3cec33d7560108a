/*
 * Drives the culling debug component through simulated key presses and checks that F6 switches
 * both cullings together, while F4 shows lines and counts. The tests call LateUpdate and Cull by
 * hand, so each step runs exactly when the test wants it. Between two presses of a key they apply
 * a frame without keys, so that the second counts as a new press. What is visible is judged
 * through the fixture's Drawn.
 */
#include "culling/CullingDebug.h"

#include "CullingFixture.h"
#include "catalogue/Orientations.h"
#include "culling/OcclusionCulling.h"
#include "culling/RangeCulling.h"
#include "engine/core/DebugLines.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/UIText.h"

#include <gtest/gtest.h>

namespace
{
// Replaces the whole set of held keys for one frame; an empty list releases everything.
void press(std::vector<int> keys)
{
    InputFrame frame;
    frame.HeldKeys = std::move(keys);
    Input::Apply(frame, 0.05f);
}
} // namespace

TEST(CullingDebug, F6SwitchesTheCullingAndF4TheLinesWithTheirCounts)
{
    CullingFixture f({{"Room", true}, {"Street"}});
    f.Place({0, 0, 0}, "Room");
    f.Place({1, 0, 0}, "Street");
    auto* occlusion = f.mapObject->AddComponent<OcclusionCulling>();
    auto* range = f.mapObject->AddComponent<RangeCulling>();
    occlusion->Camera = range->Camera = f.camera;
    auto* debug = f.mapObject->AddComponent<CullingDebug>();
    auto* text = f.mapObject->AddComponent<UIText>();
    f.Look({0, 1, -8}, {0, 1, 0});
    occlusion->Cull();
    // Without this starting point, the room being drawn after F6 would prove nothing.
    ASSERT_FALSE(f.Drawn({0, 0, 0})) << "the room has no opening towards the camera";

    press({KeyCode::F6});
    debug->LateUpdate();
    EXPECT_FALSE(occlusion->Enabled() || range->Enabled());
    EXPECT_TRUE(f.Drawn({0, 0, 0})) << "with the culling off everything is drawn";
    EXPECT_NE(text->Text.find("culling off"), std::string::npos) << text->Text;
    press({});
    debug->LateUpdate();
    press({KeyCode::F6, KeyCode::F4});
    DebugLines::SetEnabled(true);
    // Emptied right before the update, so the count below covers the lines of this one LateUpdate.
    DebugLines::Clear();
    debug->LateUpdate();
    EXPECT_TRUE(occlusion->Enabled() && range->Enabled());
    EXPECT_TRUE(debug->DrawGeometry);
    // Chunk boxes, room slots and portals.
    EXPECT_GE(DebugLines::Lines().size(), 3u * 12u);
    for (const char* part : {"rooms 1", "portals 1", "chunks in range", "rooms drawn"})
        EXPECT_NE(text->Text.find(part), std::string::npos) << part << " in: " << text->Text;
    press({});
    DebugLines::Clear();
}

TEST(CullingDebug, RoomsBuiltWhileTheCullingIsOffAreDrawnAndOnAgainOnlyTheSeenOnesStay)
{
    // A room with a window towards the camera and a closed one, both built while the culling is off.
    CullingFixture f({{"Room", true}, {"Window", true, {Orientations::BACK}}});
    auto* occlusion = f.mapObject->AddComponent<OcclusionCulling>();
    auto* range = f.mapObject->AddComponent<RangeCulling>();
    occlusion->Camera = range->Camera = f.camera;
    auto* debug = f.mapObject->AddComponent<CullingDebug>();
    f.Look({0, 1, -8}, {0, 1, 0});
    press({KeyCode::F6});
    debug->LateUpdate();
    ASSERT_FALSE(debug->CullingOn);
    // Cells 1 to 3 stay open between the two blocks, so they form separate rooms and the window
    // cannot reveal the closed one.
    f.Place({0, 0, 0}, "Window");
    f.Place({4, 0, 0}, "Room");
    EXPECT_TRUE(f.Drawn({0, 0, 0}) && f.Drawn({4, 0, 0})) << "nothing would ever show them";

    press({});
    debug->LateUpdate();
    press({KeyCode::F6});
    debug->LateUpdate();
    // Switching on alone does not decide what is seen; the pass sorts the two rooms.
    occlusion->Cull();
    EXPECT_TRUE(f.Drawn({0, 0, 0})) << "seen through its window";
    EXPECT_FALSE(f.Drawn({4, 0, 0})) << "closed: hidden again";
    press({});
    // Rooms built from now on start hidden until a pass shows them.
    f.Place({8, 0, 0}, "Room");
    EXPECT_FALSE(f.Drawn({8, 0, 0}));
}
