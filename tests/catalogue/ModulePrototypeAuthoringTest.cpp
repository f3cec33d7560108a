/*
 * Checks how prototypes get connector numbers from their meshes and when two rotations of one
 * count as the same. Small meshes with known symmetries are hung under a Collection,
 * GuessConnectors is run on the prototypes one after another, and the resulting face texts are
 * compared. The order of the calls matters, since each guess reuses or avoids the numbers that
 * earlier ones in the collection have set. Prototypes that have no connectors yet do not take
 * part.
 */
#include "catalogue/BoxMeshBuilder.h"
#include "catalogue/Fingerprint.h"
#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Reaches the private connector numbering.
struct ModulePrototypeTestAccess
{
    // Forwards to the private function. Access depends on ModulePrototype naming this struct as a
    // friend, so it has to keep its name and stay outside the unnamed namespace.
    static int GetNewConnector(const ModulePrototype::ConnectorTable& table)
    {
        return ModulePrototype::getNewConnector(table);
    }
};

namespace
{
constexpr int L = Orientations::LEFT, D = Orientations::DOWN, B = Orientations::BACK, R = Orientations::RIGHT,
              U = Orientations::UP, F = Orientations::FORWARD;

using Texts = std::vector<std::string>;

// The order is that of Faces(): left, down, back, right, up, forward. In the texts F marks a
// flipped side, s a symmetric one and i an invariant top or bottom, so "0F" is the mirror image of
// connector 0.
Texts faceTexts(const ModulePrototype& prototype)
{
    Texts texts;
    for (const FaceDetails* face : prototype.Faces())
        texts.push_back(face->ToString());
    return texts;
}

// A core with one arm out to each face, every arm of its own size and off the face's centre, so
// that no face matches another, its own mirror image or itself turned.
std::shared_ptr<TriangleMesh> uniqueBlock()
{
    BoxMeshBuilder builder;
    builder.AddBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    for (int d = 0; d < 6; d++)
    {
        // The arm's width grows from 0.10 for face 0 to 0.40 for face 5, so no two arms leave the
        // same outline.
        const float size = 0.1f + 0.06f * static_cast<float>(d);
        float min[3], max[3];
        // Faces 0 to 2 are the negative ends of x, y and z and faces 3 to 5 the positive ends, so
        // d % 3 gives the axis. Face 4, for example, lies on y and its arm runs from 0.5 to 1.
        const int axis = d % 3;
        min[axis] = d < 3 ? -1.0f : 0.5f;
        max[axis] = d < 3 ? -0.5f : 1.0f;
        const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        // The two offsets differ, so the square lies off the centre and off the diagonals. With
        // equal offsets it would match its own mirror image across a diagonal.
        min[a1] = 0.05f, max[a1] = 0.05f + size;
        min[a2] = 0.15f, max[a2] = 0.15f + size;
        builder.AddBox({min[0], min[1], min[2]}, {max[0], max[1], max[2]});
    }
    return builder.BuildShared();
}

// The back half of a full block: mirror-symmetric across x = 0, its left face is not symmetric in
// itself, top and bottom alike, nothing in the forward plane.
std::shared_ptr<TriangleMesh> halfBlock()
{
    BoxMeshBuilder builder;
    builder.AddBox({-1, -1, -1}, {1, 1, 0});
    return builder.BuildShared();
}

// A slab with a chimney in one corner, turned `turns` quarter turns about +y (+z onto +x).
std::shared_ptr<TriangleMesh> chimneyBlock(int turns)
{
    BoxMeshBuilder builder;
    builder.AddBox({-1, -1, -1}, {1, 0, 1});
    builder.AddBox({0.2f, 0, 0.2f}, {0.8f, 1, 0.8f});
    auto mesh = builder.BuildShared();
    // One turn sends (x, y, z) to (z, y, -x). The chimney, at x and z from 0.2 to 0.8, then stands
    // at z from -0.8 to -0.2. The braces build the new vector before it is assigned, so the old x
    // is still there to be read.
    for (Vec3& v : mesh->Vertices)
        for (int t = 0; t < turns; t++)
            v = {v.z, v.y, -v.x};
    return mesh;
}

// A collection object with prototypes as children.
struct Collection
{
    // Owns the whole tree, so the raw pointers returned by Add are valid only as long as the
    // Collection lives.
    std::shared_ptr<SceneObject> Root = SceneObject::Create("Prototypes");

    // Without a parent the object goes directly under Root. A null mesh means that no MeshHolder
    // is added at all, which differs from a holder whose mesh is null.
    ModulePrototype* Add(const std::string& name, std::shared_ptr<TriangleMesh> mesh,
                         SceneObject* parent = nullptr)
    {
        SceneObject* object = (parent ? parent : Root.get())->CreateChild(name);
        if (mesh)
            object->AddComponent<MeshHolder>()->Mesh = std::move(mesh);
        return object->AddComponent<ModulePrototype>();
    }
};

TEST(ModulePrototypeAuthoring, GetMeshReturnsTheSharedMeshOrAFallback)
{
    Collection c;
    auto mesh = halfBlock();
    ModulePrototype* withMesh = c.Add("With", mesh);
    ModulePrototype* without = c.Add("Without", nullptr);
    // Child 1 is "Without", so the two prototypes tested below cover an empty holder and a
    // prototype with no scene object.
    c.Root->GetChildren()[1]->AddComponent<MeshHolder>(); // a holder with no mesh assigned
    ModulePrototype loose;

    EXPECT_EQ(withMesh->GetMesh(false), mesh);
    EXPECT_EQ(withMesh->GetMesh(true), mesh);
    for (const ModulePrototype* p :
         {static_cast<const ModulePrototype*>(without), static_cast<const ModulePrototype*>(&loose)})
    {
        EXPECT_EQ(p->GetMesh(false), nullptr);
        auto fallback = p->GetMesh(true);
        ASSERT_NE(fallback, nullptr);
        EXPECT_TRUE(fallback->Vertices.empty() && fallback->Triangles.empty());
        // The first fallback is still held here, so its address cannot be reused and unequal
        // pointers do prove a second mesh.
        EXPECT_NE(p->GetMesh(true), fallback) << "each fallback is a new mesh";
    }
}

TEST(ModulePrototypeAuthoring, EnsureFingerprintsFillsMissingFacesOnlyOnce)
{
    Collection c;
    ModulePrototype* p = c.Add("Half", halfBlock());
    p->EnsureFingerprints();
    // Keeping shared pointers stops the old fingerprints from being freed. A recomputed one could
    // otherwise land on the same address and pass for the original.
    std::vector<std::shared_ptr<Fingerprint>> first;
    for (const FaceDetails* face : p->Faces())
    {
        ASSERT_NE(face->Fingerprint, nullptr);
        first.push_back(face->Fingerprint);
    }
    EXPECT_TRUE(p->Up.Fingerprint->Base.empty() == false);
    EXPECT_TRUE(p->Forward.Fingerprint->Base.empty()) << "nothing lies in the forward plane";

    p->EnsureFingerprints();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(p->Faces()[i]->Fingerprint, first[i]) << "kept, not recomputed";

    // A face replaced on its own must not be left without a fingerprint.
    p->Up = VerticalFaceDetails();
    // Only the top face lost its fingerprint above, so a shortcut that looked at one other face
    // would miss it.
    p->EnsureFingerprints();
    for (const FaceDetails* face : p->Faces())
        EXPECT_NE(face->Fingerprint, nullptr);
    // GuessConnectors compares the fingerprints of all faces, so a single missing one would show
    // here.
    EXPECT_NO_THROW(p->GuessConnectors());

    p->Reset();
    for (const FaceDetails* face : p->Faces())
        EXPECT_EQ(face->Fingerprint, nullptr);
}

TEST(ModulePrototypeAuthoring, GuessConnectorsOnFixtureCollections)
{
    struct Case
    {
        std::string name;
        // Prototypes in hierarchy order; the last one is guessed, after every earlier one was.
        std::vector<std::shared_ptr<TriangleMesh>> meshes;
        Texts expected;
    };
    const auto unique = uniqueBlock();
    // In the half block case Left, Down and Back take 0, 1 and 2. Right mirrors Left and becomes
    // 0F, Up matches Down and takes 1, and the empty forward face gets 3. Behind the unique block,
    // which uses 0 to 5, the same pattern starts at 6. A mesh-less prototype has six empty faces,
    // so they all share number 0.
    const Case cases[] = {
        {"first prototype numbers its faces in order", {unique}, {"0", "1", "2", "3", "4", "5"}},
        {"same shapes reuse the earlier numbers", {unique, unique}, {"0", "1", "2", "3", "4", "5"}},
        // Right is Left mirrored, Up repeats Down, so the later fresh numbers move down.
        {"mirror-symmetric block", {halfBlock()}, {"0", "1", "2", "0F", "1", "3s"}},
        {"fresh numbers continue after the table", {unique, halfBlock()}, {"6", "7", "8", "6F", "7", "9s"}},
        {"mesh-less prototype ends on the empty connector", {nullptr}, {"0s", "0i", "0s", "0s", "0i", "0s"}},
    };
    for (const Case& c : cases)
    {
        Collection collection;
        ModulePrototype* last = nullptr;
        for (std::size_t i = 0; i < c.meshes.size(); i++)
        {
            last = collection.Add("P" + std::to_string(i), c.meshes[i]);
            // Guessed as soon as it is added, so its numbers are in the table before the next
            // prototype looks for matches.
            last->GuessConnectors();
        }
        EXPECT_EQ(faceTexts(*last), c.expected) << c.name;
    }
}

TEST(ModulePrototypeAuthoring, MirroredRightFaceLetsTwoBlocksStandSideBySide)
{
    Collection c;
    ModulePrototype* half = c.Add("Half", halfBlock());
    half->GuessConnectors();
    // These two checks keep the test meaningful: a symmetric left face would fit without any
    // flipping.
    ASSERT_TRUE(half->Right.Flipped);
    ASSERT_FALSE(half->Left.Symmetric);
    // Both modules use the same object unturned and differ only in their index, so they stand for
    // two copies side by side.
    Module a(half->Object(), 0, 0), b(half->Object(), 0, 1);
    EXPECT_TRUE(a.Fits(R, b));
    EXPECT_TRUE(b.Fits(L, a));
}

TEST(ModulePrototypeAuthoring, TurnedTopFaceGetsItsRotation)
{
    // Zero turns is left out because it would only repeat the reference. After one turn the left
    // side, at -x, faces +z, which is the forward side and equals Rotate(LEFT, 3).
    for (int turns = 1; turns < 4; turns++)
    {
        Collection c;
        ModulePrototype* reference = c.Add("Chimney", chimneyBlock(0));
        ModulePrototype* turned = c.Add("Turned", chimneyBlock(turns));
        reference->GuessConnectors();
        turned->GuessConnectors();
        // An invariant top looks the same in every turn, so there would be no rotation to find.
        EXPECT_FALSE(reference->Up.Invariant);
        EXPECT_EQ(turned->Up.Connector, reference->Up.Connector) << turns;
        EXPECT_EQ(turned->Up.Rotation, turns);
        // Turning carries the reference's left face onto the side Rotate(LEFT, 4 - turns), which
        // therefore reuses the reference's number.
        EXPECT_EQ(turned->Faces()[Orientations::Rotate(L, 4 - turns)]->Connector, reference->Left.Connector)
            << turns;
    }
}

TEST(ModulePrototypeAuthoring, PrototypesWithoutConnectorsAreIgnored)
{
    Collection c;
    ModulePrototype* unset = c.Add("Unset", halfBlock()); // never guessed: all faces 0
    // Guessed alone, a mesh-less prototype puts every face on connector 0 and so stays unset.
    ModulePrototype* meshless = c.Add("Meshless", nullptr);
    meshless->GuessConnectors();
    EXPECT_FALSE(meshless->ConnectorsSet());

    // Were either counted, 0 would be taken and the numbering would start at 1.
    ModulePrototype* guessed = c.Add("Unique", uniqueBlock());
    guessed->GuessConnectors();
    EXPECT_EQ(faceTexts(*guessed), (Texts{"0", "1", "2", "3", "4", "5"}));
    EXPECT_FALSE(unset->ConnectorsSet());
    EXPECT_EQ(unset->Left.Fingerprint, nullptr) << "an ignored prototype is not even fingerprinted";

    // The numbers start at 6 because the unique block holds 0 to 5. The unset prototype has this
    // very mesh, yet offers nothing to match, since it was never guessed.
    ModulePrototype* another = c.Add("Another", halfBlock());
    another->GuessConnectors();
    EXPECT_EQ(faceTexts(*another), (Texts{"6", "7", "8", "6F", "7", "9s"}));
}

TEST(ModulePrototypeAuthoring, GuessingTwiceGivesTheSameAndTouchesOnlyConnectors)
{
    Collection c;
    ModulePrototype* first = c.Add("Unique", uniqueBlock());
    first->GuessConnectors();
    const Texts firstTexts = faceTexts(*first);
    ModulePrototype* half = c.Add("Half", halfBlock());
    // These fields are set by hand rather than derived from the mesh, so guessing again must not
    // clear them.
    half->Left.Walkable = true;
    half->Up.IsOcclusionPortal = true;
    half->Back.EnforceWalkableNeighbor = true;
    half->Right.ExcludedNeighbours = {first};

    half->GuessConnectors();
    const Texts once = faceTexts(*half);
    half->GuessConnectors();
    // Had the second run treated the prototype's own earlier numbers as taken by another, it would
    // have moved on to higher ones.
    EXPECT_EQ(faceTexts(*half), once);
    EXPECT_EQ(faceTexts(*first), firstTexts);
    EXPECT_TRUE(half->Left.Walkable);
    EXPECT_TRUE(half->Up.IsOcclusionPortal);
    EXPECT_TRUE(half->Back.EnforceWalkableNeighbor);
    EXPECT_EQ(half->Right.ExcludedNeighbours, std::vector<ModulePrototype*>{first});
}

TEST(ModulePrototypeAuthoring, PrototypeWithoutParentIsACollectionOfItsOwn)
{
    auto lone = SceneObject::Create("Lone");
    lone->AddComponent<MeshHolder>()->Mesh = halfBlock();
    auto* prototype = lone->AddComponent<ModulePrototype>();
    EXPECT_EQ(prototype->GetCollection(), std::vector<ModulePrototype*>{prototype});
    prototype->GuessConnectors();
    EXPECT_EQ(faceTexts(*prototype), (Texts{"0", "1", "2", "0F", "1", "3s"}));

    // This one has no scene object at all, so the lookup must cope with that as well as with a
    // missing parent.
    ModulePrototype detached;
    EXPECT_EQ(detached.GetCollection(), std::vector<ModulePrototype*>{&detached});
}

TEST(ModulePrototypeAuthoring, CollectionIsTheParentAndItsActiveDescendantsInHierarchyOrder)
{
    Collection c;
    c.Root->SetActive(false); // the parent itself counts whatever its flag
    auto* onRoot = c.Root->AddComponent<ModulePrototype>();
    ModulePrototype* a = c.Add("A", nullptr);
    ModulePrototype* a1 = c.Add("A1", nullptr, a->Object());
    ModulePrototype* b = c.Add("B", nullptr);
    ModulePrototype* b1 = c.Add("B1", nullptr, b->Object());
    ModulePrototype* cc = c.Add("C", nullptr);
    b->Object()->SetActive(false);
    // The component on Root comes first although Root is inactive. B is left out for its own flag
    // and B1 because its parent is inactive; A1 follows A directly because children come before
    // the next sibling.
    EXPECT_EQ(a->GetCollection(), (std::vector<ModulePrototype*>{onRoot, a, a1, cc}));
    EXPECT_EQ(a1->GetCollection(), (std::vector<ModulePrototype*>{a, a1})) << "the parent of A1 is A";
    (void)b1;
}

TEST(ModulePrototypeAuthoring, GetNewConnectorTakesTheSmallestFreeNumber)
{
    auto table = [](std::vector<int> keys)
    {
        // The fingerprints can stay null, since only the numbers matter for finding a gap.
        ModulePrototype::ConnectorTable t;
        for (int k : keys)
            t.emplace_back(k, nullptr);
        return t;
    };
    EXPECT_EQ(ModulePrototypeTestAccess::GetNewConnector(table({})), 0);
    // The gap at 2 must be found in either order, so the function may not rely on a sorted table.
    // Starting above the largest number would give 4.
    EXPECT_EQ(ModulePrototypeTestAccess::GetNewConnector(table({0, 1, 3})), 2);
    EXPECT_EQ(ModulePrototypeTestAccess::GetNewConnector(table({3, 1, 0})), 2);
    EXPECT_EQ(ModulePrototypeTestAccess::GetNewConnector(table({1, 2})), 0);
}

// Sides in Faces order LEFT, BACK, RIGHT, FORWARD.
void setSides(ModulePrototype& p, std::vector<int> connectors, std::vector<bool> symmetric,
              std::vector<bool> flipped)
{
    // The sides are listed in turning order rather than in Faces() order, so one quarter turn
    // moves every entry by one place.
    HorizontalFaceDetails* sides[4] = {&p.Left, &p.Back, &p.Right, &p.Forward};
    for (int i = 0; i < 4; i++)
    {
        sides[i]->Connector = connectors[i];
        sides[i]->Symmetric = symmetric[i];
        sides[i]->Flipped = flipped[i];
    }
}

TEST(ModulePrototypeAuthoring, CompareRotatedVariants)
{
    struct Case
    {
        std::string name;
        std::vector<int> connectors;
        std::vector<bool> symmetric, flipped;
        bool upInvariant, downInvariant;
        // same[r1][r2] for every pair of turns.
        bool same[4][4];
    };
    const bool all[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // All false, including the diagonal: when the top or bottom is not invariant, even a rotation
    // compared with itself does not count as the same.
    const bool none[4][4] = {};
    // Two rotations match when they differ by an even number of quarter turns.
    const bool halfTurn[4][4] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}};
    const bool identityOnly[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    auto make = [](std::string name, std::vector<int> c, std::vector<bool> s, std::vector<bool> f, bool up,
                   bool down, const bool(&same)[4][4])
    {
        // An array cannot be initialised from another array, so the table starts out zeroed and is
        // filled element by element.
        Case result{std::move(name), std::move(c), std::move(s), std::move(f), up, down, {}};
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                result.same[i][j] = same[i][j];
        return result;
    };
    // In the last case one turn sets Back, flipped, against Right, not flipped. Neither is
    // symmetric, so the variants differ. After two turns the flags agree on every side, and Left
    // being symmetric while Right is not does not matter.
    const Case cases[] = {
        make("four equal symmetric sides", {3, 3, 3, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}, true, true, all),
        make("top not invariant", {3, 3, 3, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}, false, true, none),
        make("bottom not invariant", {3, 3, 3, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}, true, false, none),
        make("opposite sides alike", {1, 2, 1, 2}, {1, 1, 1, 1}, {0, 0, 0, 0}, true, true, halfTurn),
        make("flipped forms alternate", {4, 4, 4, 4}, {0, 0, 0, 0}, {0, 1, 0, 1}, true, true, halfTurn),
        make("all different", {1, 2, 3, 4}, {1, 1, 1, 1}, {0, 0, 0, 0}, true, true, identityOnly),
        make("one symmetric side excuses the flag", {4, 4, 4, 4}, {1, 0, 0, 0}, {0, 1, 0, 1}, true, true,
             halfTurn),
    };
    for (const Case& c : cases)
    {
        // The prototype has no scene object or mesh, so the comparison has to work from the face
        // fields alone.
        ModulePrototype p;
        setSides(p, c.connectors, c.symmetric, c.flipped);
        p.Up.Invariant = c.upInvariant;
        p.Down.Invariant = c.downInvariant;
        for (int r1 = 0; r1 < 4; r1++)
            for (int r2 = 0; r2 < 4; r2++)
                EXPECT_EQ(p.CompareRotatedVariants(r1, r2), c.same[r1][r2])
                    << c.name << " (" << r1 << ", " << r2 << ")";
    }
}
} // namespace
