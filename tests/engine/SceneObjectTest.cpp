/*
 * Builds small trees of SceneObject and checks what callers rely on: who owns a node, how paths
 * and world transforms follow the chain of parents, what a clone copies and when a handle turns
 * null. Parents hold their children through shared_ptr while the tests work with the raw pointers
 * from CreateChild, so such a pointer is good for as long as its tree keeps the object. Marker
 * components carry a number that makes search order and copied state visible. The last test adds a
 * running Scene, which collects the moves of watched subtrees until TakeMovedObjects drains them.
 */
#include "engine/scene/SceneObject.h"

#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

namespace
{
// The number tells several markers apart, so a search result can be compared as a plain list of
// ints.
struct Marker : ComponentOf<Marker>
{
    explicit Marker(int value = 0) : Value(value) {}
    int Value;
};

// Carries no data; it is the component type that a search for Marker has to pass over.
struct Other : ComponentOf<Other>
{
};

// Compares axis by axis with a tolerance, because rotations go through sines and cosines and
// seldom give exact floats. A failure prints both whole vectors, not just the axis that is off.
void expectNear(Vec3 a, Vec3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.y, b.y, 1e-5f) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.z, b.z, 1e-5f) << a.ToString() << " vs " << b.ToString();
}

// Keeps the order in which the markers were found, so one comparison checks both which ones turned
// up and in what sequence.
std::vector<int> values(const std::vector<Marker*>& markers)
{
    std::vector<int> result;
    for (const Marker* m : markers)
        result.push_back(m->Value);
    return result;
}

TEST(SceneObject, HierarchyAndReparenting)
{
    auto root = SceneObject::Create("City");
    SceneObject* a = root->CreateChild("A");
    SceneObject* b = root->CreateChild("B");
    SceneObject* a1 = a->CreateChild("A1");
    EXPECT_EQ(a1->GetParent(), a);
    EXPECT_EQ(a1->GetRoot(), root.get());
    EXPECT_EQ(a1->GetPath(), "City/A/A1");
    EXPECT_EQ(root->FindChild("B"), b);
    // The lookup covers direct children: A1 is a grandchild of root and is not found from there.
    EXPECT_EQ(root->FindChild("A1"), nullptr);

    // Moving under another parent appends at the end of its children.
    EXPECT_NE(a->SetParent(b), nullptr);
    EXPECT_EQ(root->GetChildren().size(), 1u);
    EXPECT_EQ(b->GetChildren().back().get(), a);
    EXPECT_EQ(a1->GetPath(), "City/B/A/A1");

    // Under itself or a descendant: refused, nothing changes.
    EXPECT_EQ(b->SetParent(a1), nullptr);
    EXPECT_EQ(b->SetParent(b), nullptr);
    // By now a1 sits below b (City/B/A/A1), so accepting the first request would have closed a
    // cycle and cut b off from root.
    EXPECT_EQ(b->GetParent(), root.get());

    // Becoming a root hands ownership to the caller.
    std::shared_ptr<SceneObject> detached = a->SetParent(nullptr);
    // From here on detached owns the subtree; a and a1 stay readable because it lives to the end
    // of the test.
    ASSERT_EQ(detached.get(), a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_TRUE(b->GetChildren().empty());
    // A path starts at the topmost node, so City and B drop out once a has no parent.
    EXPECT_EQ(a1->GetPath(), "A/A1");
}

TEST(SceneObject, WorldTransformsComposeThroughParents)
{
    auto parent = SceneObject::Create("Parent");
    parent->SetLocalPosition({1, 2, 3});
    parent->SetLocalRotation(Quat::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    SceneObject* child = parent->CreateChild("Child");
    // Scale applies first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), turns to
    // (0, 0, -2) and lands at (1, 2, 1) after adding the parent's position.
    child->SetLocalPosition({1, 0, 0});
    // A quarter turn about +y carries +x onto -z; the parent's scale doubles the offset.
    expectNear(child->WorldPosition(), {1, 2, 1});
    expectNear(child->WorldScale(), {2, 2, 2});
    expectNear(child->WorldRotation() * Vec3{0, 0, 1}, {1, 0, 0});
    // The inverse undoes the same steps backwards, so the child's world position comes back as its
    // local one.
    expectNear(parent->InverseTransformPoint(child->WorldPosition()), {1, 0, 0});

    child->SetWorldPosition({5, 2, 3});
    expectNear(child->WorldPosition(), {5, 2, 3});
    // The offset from the parent is (5, 2, 3) - (1, 2, 3) = (4, 0, 0). Turning it back gives (0,
    // 0, 4), and dividing by the scale of 2 leaves (0, 0, 2).
    expectNear(child->LocalPosition(), {0, 0, 2});

    // Reparenting keeps the world transform unless told otherwise.
    auto other = SceneObject::Create("Other");
    other->SetLocalPosition({10, 0, 0});
    child->SetParent(other.get());
    expectNear(child->WorldPosition(), {5, 2, 3});
    expectNear(child->WorldScale(), {2, 2, 2});
    // With false the local values stay and the world position changes. Under other, which sits at
    // (10, 0, 0) unrotated, the local position was (5, 2, 3) - (10, 0, 0) = (-5, 2, 3), and that
    // is what remains.
    child->SetParent(parent.get(), false);
    expectNear(child->LocalPosition(), {-5, 2, 3});
}

TEST(SceneObject, CloneIsIndependent)
{
    auto original = SceneObject::Create("Template");
    original->Tag = "Enemy";
    original->SetLocalPosition({1, 2, 3});
    original->AddComponent<Marker>(1);
    SceneObject* child = original->CreateChild("Child");
    child->AddComponent<Marker>(2);
    child->SetActive(false);

    auto copy = original->Clone();
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->Name, "Template");
    EXPECT_EQ(copy->Tag, "Enemy");
    EXPECT_EQ(copy->LocalPosition(), (Vec3{1, 2, 3}));
    // A fatal check, since the next line indexes the first child.
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    SceneObject* childCopy = copy->GetChildren()[0].get();
    EXPECT_FALSE(childCopy->ActiveSelf());
    EXPECT_EQ(childCopy->GetParent(), copy.get());
    Marker* markerCopy = childCopy->GetComponent<Marker>();
    ASSERT_NE(markerCopy, nullptr);
    // The copied component has to name the copied object as its owner; a plain member copy would
    // still point at the template's child.
    EXPECT_EQ(markerCopy->Object(), childCopy);
    EXPECT_NE(markerCopy, child->GetComponent<Marker>());

    // Changes a value, a name and the child list on the copy, then reads the originals: anything
    // shared between the two trees would show up here.
    markerCopy->Value = 20;
    childCopy->Name = "Renamed";
    copy->CreateChild("Extra");
    copy->GetComponent<Marker>()->Value = 10;
    EXPECT_EQ(child->GetComponent<Marker>()->Value, 2);
    EXPECT_EQ(original->GetComponent<Marker>()->Value, 1);
    EXPECT_EQ(child->Name, "Child");
    EXPECT_EQ(original->GetChildren().size(), 1u);
}

TEST(SceneObject, DestroyedObjectsReadAsNone)
{
    auto root = SceneObject::Create("Root");
    SceneObject* doomed = root->CreateChild("Doomed");
    SceneObject* below = doomed->CreateChild("Below");
    SceneObject* sibling = root->CreateChild("Sibling");
    ObjectHandle doomedHandle(doomed), belowHandle(below), siblingHandle(sibling);
    ASSERT_TRUE(doomedHandle);
    EXPECT_EQ(belowHandle.Get(), below);

    // Afterwards doomed and below are not dereferenced any more; their fate is read through the
    // handles, while sibling is still in the tree and can be used directly.
    doomed->DestroyImmediate();
    EXPECT_FALSE(doomedHandle);
    EXPECT_EQ(belowHandle.Get(), nullptr);
    EXPECT_EQ(siblingHandle.Get(), sibling);
    ASSERT_EQ(root->GetChildren().size(), 1u);
    EXPECT_EQ(root->GetChildren()[0].get(), sibling);

    // A root kept alive by its owner still reads as none once destroyed; a released one too.
    auto lone = SceneObject::Create("Lone");
    ObjectHandle loneHandle(lone.get());
    lone->DestroyImmediate();
    // The shared_ptr still holds the memory, so the object can be asked directly, yet its handle
    // already gives null.
    EXPECT_TRUE(lone->IsDestroyed());
    EXPECT_EQ(loneHandle.Get(), nullptr);
    auto released = SceneObject::Create("Released");
    ObjectHandle releasedHandle(released.get());
    // Drops the last owner without any destroy call; the handle must notice that as well.
    released.reset();
    EXPECT_EQ(releasedHandle.Get(), nullptr);
    EXPECT_EQ(ObjectHandle().Get(), nullptr);
}

TEST(SceneObject, ComponentsInChildrenDepthFirstSkippingInactive)
{
    auto root = SceneObject::Create("Root");
    root->AddComponent<Marker>(1);
    SceneObject* a = root->CreateChild("A");
    a->AddComponent<Marker>(2);
    // Sits between two markers of the same object, to show that the type filter keeps the order 2,
    // 3.
    a->AddComponent<Other>();
    a->AddComponent<Marker>(3);
    SceneObject* a1 = a->CreateChild("A1");
    a1->AddComponent<Marker>(4);
    SceneObject* hidden = root->CreateChild("Hidden");
    hidden->AddComponent<Marker>(5);
    hidden->CreateChild("UnderHidden")->AddComponent<Marker>(6);
    root->CreateChild("C")->AddComponent<Marker>(7);
    hidden->SetActive(false);

    // 5 is missing because its object is inactive, 6 because an ancestor is. 4 comes before 7
    // since the subtree of A is finished before the next child of root.
    EXPECT_EQ(values(root->GetComponentsInChildren<Marker>()), (std::vector<int>{1, 2, 3, 4, 7}));
    EXPECT_EQ(values(root->GetComponentsInChildren<Marker>(true)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(root->GetComponentsInChildren<Other>().size(), 1u);
    EXPECT_EQ(values(a->GetComponents<Marker>()), (std::vector<int>{2, 3}));
    EXPECT_FALSE(hidden->FindChild("UnderHidden")->ActiveInHierarchy());
    // Switching off the parent leaves the child's own flag alone; what changes is the answer that
    // takes the ancestors into account.
    EXPECT_TRUE(hidden->FindChild("UnderHidden")->ActiveSelf());
    // The object on which the search starts counts too: once it is inactive, nothing below it is
    // found.
    root->SetActive(false);
    EXPECT_TRUE(root->GetComponentsInChildren<Marker>().empty());
}
} // namespace

namespace
{
std::vector<std::string> names(const std::vector<std::shared_ptr<SceneObject>>& objects)
{
    std::vector<std::string> result;
    for (const auto& o : objects)
        result.push_back(o->Name);
    return result;
}

TEST(SceneObject, TransformWatchersFollowTheirSubtreeAndReportMoves)
{
    Scene scene("Watch");
    scene.Run();
    SceneObject* map = scene.CreateObject("Map");
    SceneObject* chunk = map->CreateChild("Chunk");
    SceneObject* block = chunk->CreateChild("Block");
    SceneObject* other = scene.CreateObject("Other");
    block->AddTransformWatcher();
    // Map has no watcher itself; the 1 comes from its grandchild Block, so the count runs up the
    // whole chain of parents.
    EXPECT_EQ(map->TransformWatchersBelow(), 1);
    std::vector<std::shared_ptr<SceneObject>> moved;

    // Only moves of watched objects or their ancestors are reported, each object once.
    other->SetLocalPosition({1, 0, 0});
    map->SetLocalPosition({1, 0, 0});
    map->SetLocalPosition({2, 0, 0});
    block->SetLocalPosition({0, 1, 0});
    scene.TakeMovedObjects(moved);
    // Other has no watcher below it and is left out. Map moved twice but appears once, and the
    // result follows the order of first moves.
    EXPECT_EQ(names(moved), (std::vector<std::string>{"Map", "Block"}));
    // Cleared first, so that anything found afterwards can come from the second take alone, which
    // shows that the first one emptied the scene's list.
    moved.clear();
    scene.TakeMovedObjects(moved);
    EXPECT_TRUE(moved.empty());

    // The count goes with the subtree to its new ancestors.
    chunk->SetParent(other);
    EXPECT_EQ(map->TransformWatchersBelow(), 0);
    EXPECT_EQ(other->TransformWatchersBelow(), 1);
    // Discards whatever the change of parent itself recorded, so the next check sees nothing but
    // the move of Map, which no longer has a watcher below it.
    scene.TakeMovedObjects(moved);
    moved.clear();
    map->SetLocalPosition({3, 0, 0});
    scene.TakeMovedObjects(moved);
    EXPECT_TRUE(moved.empty());

    // A destroyed subtree takes its watchers along, and is not reported.
    block->SetLocalPosition({0, 2, 0});
    // Block has a move pending at this point; destroying its parent must remove that entry as well
    // as the count.
    chunk->DestroyImmediate();
    EXPECT_EQ(other->TransformWatchersBelow(), 0);
    scene.TakeMovedObjects(moved);
    EXPECT_TRUE(moved.empty());
}
} // namespace
