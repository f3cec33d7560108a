/*
 * Builds small families of prototypes and checks which neighbour, in which rotation, the editor
 * data suggests for a face of the edited prototype. Scene holds the hierarchy, and the order of
 * its Add calls is the order in which candidates are considered. A side face is matched by turning
 * the candidate, a vertical one by subtracting rotations. The editor data remembers what it found,
 * so tests that change meshes or exclusions ask a new object, while others keep the old one to
 * show what it retains.
 */
#include "catalogue/BoxMeshBuilder.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/ModulePrototypeEditorData.h"
#include "catalogue/Orientations.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
constexpr int L = Orientations::LEFT, D = Orientations::DOWN, B = Orientations::BACK, R = Orientations::RIGHT,
              U = Orientations::UP, F = Orientations::FORWARD;

using Hint = ModulePrototypeEditorData::ConnectorHint;

// An edited prototype and neighbours under one parent, each neighbour with a mesh of its own
// unless told otherwise.
struct Scene
{
    // This root keeps the hierarchy alive. The pointers handed out by Add do not own anything, so
    // they are usable only while the scene lives and their object has not been destroyed.
    std::shared_ptr<SceneObject> Root = SceneObject::Create("Prototypes");

    ModulePrototype* Add(const std::string& name, bool withMesh = true)
    {
        SceneObject* object = Root->CreateChild(name);
        if (withMesh)
        {
            // The boxes are identical, but each prototype gets a mesh object of its own, so
            // comparing mesh pointers tells which neighbour was chosen.
            BoxMeshBuilder builder;
            builder.AddBox({-1, -1, -1}, {1, 1, 1});
            object->AddComponent<MeshHolder>()->Mesh = builder.BuildShared();
        }
        return object->AddComponent<ModulePrototype>();
    }
    static std::shared_ptr<TriangleMesh> MeshOf(ModulePrototype* p) { return p->GetMesh(false); }
};

void setSide(HorizontalFaceDetails& face, int connector, bool symmetric, bool flipped)
{
    face.Connector = connector;
    face.Symmetric = symmetric;
    face.Flipped = flipped;
}

void setVertical(VerticalFaceDetails& face, int connector, int rotation, bool invariant = false)
{
    face.Connector = connector;
    face.Rotation = rotation;
    face.Invariant = invariant;
}

TEST(ConnectorHint, FaceWithoutAFittingNeighbourGetsTheEmptyHint)
{
    Scene s;
    ModulePrototype* edited = s.Add("Edited");
    ModulePrototype* other = s.Add("Other");
    // Left and Right have opposite flips and would fit if their connectors were equal; 7 against 8
    // alone rules them out. No Down face is given connector 9 either.
    setSide(edited->Right, 7, false, false);
    setSide(other->Left, 8, false, true);
    setVertical(edited->Up, 9, 0);
    ModulePrototypeEditorData data(*edited);
    for (int d : {R, U})
    {
        Hint hint = data.GetConnectorHint(d);
        EXPECT_EQ(hint.Mesh, nullptr) << d;
        EXPECT_EQ(hint.Rotation, 0) << d;
    }
    // 6 and -1 lie just outside the direction range 0 to 5. A bad direction throws, so it cannot
    // be mistaken for a face without neighbours.
    EXPECT_THROW(data.GetConnectorHint(6), std::out_of_range);
    EXPECT_THROW(data.GetConnectorHint(-1), std::out_of_range);
}

TEST(ConnectorHint, SideFaceFlagsDecideTheFit)
{
    struct Case
    {
        bool editedSymmetric, editedFlipped, otherSymmetric, otherFlipped, expected;
    };
    // With equal connectors, two symmetric faces fit; otherwise the flipped flags must differ,
    // even when one of the faces is symmetric. So a symmetric unflipped face fits an asymmetric
    // flipped one, but not an asymmetric unflipped one.
    const Case cases[] = {
        {false, false, false, true, true},   {false, true, false, false, true},
        {false, false, false, false, false}, {true, false, true, false, true},
        {true, false, false, true, true},    {true, false, false, false, false},
        {false, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        Scene s;
        ModulePrototype* edited = s.Add("Edited");
        ModulePrototype* other = s.Add("Other");
        setSide(edited->Right, 5, c.editedSymmetric, c.editedFlipped);
        setSide(other->Left, 5, c.otherSymmetric, c.otherFlipped);
        Hint hint = ModulePrototypeEditorData(*edited).GetConnectorHint(R);
        EXPECT_EQ(hint.Mesh != nullptr, c.expected)
            << "edited s" << c.editedSymmetric << " f" << c.editedFlipped << ", other s" << c.otherSymmetric
            << " f" << c.otherFlipped;
    }
}

TEST(ConnectorHint, SideFaceHintTakesTheSmallestTurnThatShowsTheFittingFace)
{
    // Against the edited RIGHT face, the other prototype turned r shows Faces[Rotate(RIGHT, r + 2)]:
    // LEFT, BACK, RIGHT, FORWARD for r = 0..3.
    const int facing[4] = {L, B, R, F};
    // Just one face of the other prototype fits in each round, so the turn is unambiguous: with
    // FORWARD fitting, r is 3 and the hint must be 3.
    for (int r = 0; r < 4; r++)
    {
        Scene s;
        ModulePrototype* edited = s.Add("Edited");
        ModulePrototype* other = s.Add("Other");
        setSide(edited->Right, 5, false, false);
        // Faces() gives pointers to the common base. The downcast is valid because facing lists
        // side faces only.
        setSide(static_cast<HorizontalFaceDetails&>(*other->Faces()[facing[r]]), 5, false, true);
        Hint hint = ModulePrototypeEditorData(*edited).GetConnectorHint(R);
        EXPECT_EQ(hint.Rotation, r);
        EXPECT_EQ(hint.Mesh, Scene::MeshOf(other));
    }
}

TEST(ConnectorHint, VerticalHintIsThePlainRotationDifference)
{
    struct Case
    {
        int direction, editedRotation, otherRotation, expected;
    };
    // Expected is the edited rotation minus the other one, not wrapped into 0 to 3: 0 - 3 stays -3
    // and does not become 1. Code that uses the hint must accept negative turns.
    const Case cases[] = {{U, 0, 3, -3}, {U, 3, 0, 3}, {D, 2, 1, 1}, {D, 1, 1, 0}};
    for (const Case& c : cases)
    {
        Scene s;
        ModulePrototype* edited = s.Add("Edited");
        ModulePrototype* other = s.Add("Other");
        // Both casts rely on the cases naming only UP and DOWN, whose opposites are vertical faces
        // as well.
        auto& face = static_cast<VerticalFaceDetails&>(*edited->Faces()[c.direction]);
        auto& opposite =
            static_cast<VerticalFaceDetails&>(*other->Faces()[Orientations::Opposite(c.direction)]);
        setVertical(face, 4, c.editedRotation);
        // Invariance is not consulted.
        setVertical(opposite, 4, c.otherRotation, true);
        Hint hint = ModulePrototypeEditorData(*edited).GetConnectorHint(c.direction);
        EXPECT_EQ(hint.Rotation, c.expected)
            << c.direction << " " << c.editedRotation << " " << c.otherRotation;
        EXPECT_EQ(hint.Mesh, Scene::MeshOf(other));
    }
}

TEST(ConnectorHint, FittingNeighbourWithoutMeshGivesItsRotationAndNoMesh)
{
    Scene s;
    ModulePrototype* edited = s.Add("Edited");
    ModulePrototype* meshless = s.Add("Meshless", false);
    setSide(edited->Right, 5, false, false);
    setSide(meshless->Forward, 5, false, true);
    ModulePrototypeEditorData data(*edited);
    Hint hint = data.GetConnectorHint(R);
    EXPECT_EQ(hint.Mesh, nullptr);
    // FORWARD faces the edited RIGHT side after three turns. The rotation shows that a neighbour
    // was found, so a null mesh alone does not mean that nothing fits.
    EXPECT_EQ(hint.Rotation, 3);

    // The cache keeps "no mesh" too: a mesh added later is not seen by this object.
    meshless->Object()->AddComponent<MeshHolder>()->Mesh = std::make_shared<TriangleMesh>();
    EXPECT_EQ(data.GetConnectorHint(R).Mesh, nullptr);
    // A new object looks again. The added mesh has no triangles, yet the hint is not null, as only
    // the presence of a mesh counts.
    EXPECT_NE(ModulePrototypeEditorData(*edited).GetConnectorHint(R).Mesh, nullptr);
}

TEST(ConnectorHint, ExcludedNeighboursArePassedOver)
{
    Scene s;
    ModulePrototype* edited = s.Add("Edited");
    ModulePrototype* first = s.Add("First");
    ModulePrototype* second = s.Add("Second");
    // The first prototype fits with LEFT at turn 0 and with BACK at turn 1, the second with LEFT
    // at turn 0. Vertically the differences are 0 - 1 = -1 and 0 - 2 = -2, so the rotation alone
    // identifies the neighbour.
    setSide(edited->Right, 5, false, false);
    setSide(first->Left, 5, false, true);
    setSide(first->Back, 5, false, true);
    setSide(second->Left, 5, false, true);
    setVertical(edited->Up, 6, 0);
    setVertical(first->Down, 6, 1);
    setVertical(second->Down, 6, 2);

    // The facing face excludes the edited prototype: only that turn is skipped.
    first->Left.ExcludedNeighbours = {edited};
    Hint hint = ModulePrototypeEditorData(*edited).GetConnectorHint(R);
    EXPECT_EQ(hint.Mesh, Scene::MeshOf(first));
    EXPECT_EQ(hint.Rotation, 1);

    // The edited face excludes the first prototype: all its turns are skipped.
    edited->Right.ExcludedNeighbours = {first};
    hint = ModulePrototypeEditorData(*edited).GetConnectorHint(R);
    EXPECT_EQ(hint.Mesh, Scene::MeshOf(second));
    EXPECT_EQ(hint.Rotation, 0);

    // Vertical faces: either side's exclusion passes the prototype over.
    EXPECT_EQ(ModulePrototypeEditorData(*edited).GetConnectorHint(U).Rotation, -1);
    first->Down.ExcludedNeighbours = {edited};
    EXPECT_EQ(ModulePrototypeEditorData(*edited).GetConnectorHint(U).Rotation, -2);
    // Cleared so that the last check depends on the edited face's own list alone.
    first->Down.ExcludedNeighbours.clear();
    edited->Up.ExcludedNeighbours = {second, first};
    EXPECT_EQ(ModulePrototypeEditorData(*edited).GetConnectorHint(U).Mesh, nullptr);
}

TEST(ConnectorHint, EditedPrototypeNeverHintsItself)
{
    Scene s;
    ModulePrototype* edited = s.Add("Edited");
    // These faces would fit each other at turn 0, and so would the vertical pair below, so the
    // empty hints can come only from leaving the edited prototype out.
    setSide(edited->Right, 5, false, false);
    setSide(edited->Left, 5, false, true);
    setVertical(edited->Up, 6, 0);
    setVertical(edited->Down, 6, 0);
    ModulePrototypeEditorData data(*edited);
    for (int d : {R, L, U, D})
        EXPECT_EQ(data.GetConnectorHint(d).Mesh, nullptr) << d;

    // Without a parent the prototype is alone, so it has no hints at all.
    auto lone = SceneObject::Create("Lone");
    auto* loneEdited = lone->AddComponent<ModulePrototype>();
    setSide(loneEdited->Right, 5, false, false);
    setSide(loneEdited->Left, 5, false, true);
    EXPECT_EQ(ModulePrototypeEditorData(*loneEdited).GetConnectorHint(R).Mesh, nullptr);
}

TEST(ConnectorHint, FirstFittingPrototypeInHierarchyOrderWins)
{
    Scene s;
    ModulePrototype* edited = s.Add("Edited");
    ModulePrototype* first = s.Add("First");
    ModulePrototype* second = s.Add("Second");
    setSide(edited->Right, 5, false, false);
    // The first prototype needs three turns and the second none, yet the first wins: all turns of
    // one prototype are tried before the next is looked at.
    setSide(first->Forward, 5, false, true);
    setSide(second->Left, 5, false, true);
    Hint hint = ModulePrototypeEditorData(*edited).GetConnectorHint(R);
    EXPECT_EQ(hint.Mesh, Scene::MeshOf(first));
    EXPECT_EQ(hint.Rotation, 3);
}

TEST(ConnectorHint, PrototypeDestroyedAfterCaptureIsPassedOver)
{
    Scene s;
    ModulePrototype* edited = s.Add("Edited");
    ModulePrototype* doomed = s.Add("Doomed");
    ModulePrototype* kept = s.Add("Kept");
    setSide(edited->Right, 5, false, false);
    setSide(doomed->Left, 5, false, true);
    setSide(kept->Back, 5, false, true);
    ModulePrototypeEditorData data(*edited);
    // The doomed prototype comes first and fits at turn 0, so it would win if it were still
    // considered. The data object has already captured it and must notice that it is gone instead
    // of reading freed memory.
    doomed->Object()->DestroyImmediate(); // frees the object and its prototype
    Hint hint = data.GetConnectorHint(R);
    EXPECT_EQ(hint.Mesh, Scene::MeshOf(kept));
    EXPECT_EQ(hint.Rotation, 1);

    // The edited prototype can vanish as well while the data object lives on; the answer is then
    // the empty hint.
    edited->Object()->DestroyImmediate();
    EXPECT_EQ(data.GetConnectorHint(R).Mesh, nullptr);
}
} // namespace
