/*
 * Checks the text form and reset of face details, then how a module made from a prototype and a
 * rotation presents its faces and fits a neighbour. Faces are set on the prototype and read
 * through the module, so the turn decides which one is seen: side faces move along LEFT, BACK,
 * RIGHT, FORWARD, while up and down stay in place. A fit test compares the first module's face in
 * a direction with the neighbour's opposite face.
 */
#include "catalogue/Module.h"

#include "catalogue/Orientations.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>

namespace
{
constexpr int L = Orientations::LEFT, D = Orientations::DOWN, B = Orientations::BACK, R = Orientations::RIGHT,
              U = Orientations::UP, F = Orientations::FORWARD;

TEST(FaceDetails, TextForms)
{
    struct SideCase
    {
        int connector;
        bool symmetric, flipped;
        const char* text;
    };
    // The connector comes first, then s for symmetric, else F for flipped; with both flags set, as
    // in the last case, symmetric wins.
    for (SideCase c :
         {SideCase{0, false, false, "0"}, SideCase{3, true, false, "3s"}, SideCase{7, false, true, "7F"},
          SideCase{7, false, false, "7"}, SideCase{2, true, true, "2s"}})
    {
        HorizontalFaceDetails face;
        face.Connector = c.connector;
        face.Symmetric = c.symmetric;
        face.Flipped = c.flipped;
        EXPECT_EQ(face.ToString(), c.text);
    }
    struct VerticalCase
    {
        int connector;
        bool invariant;
        int rotation;
        const char* text;
    };
    // Invariant adds i and hides the rotation, so 5 with rotation 3 gives 5i. Otherwise rotations
    // 1 to 3 add b, c and d, and 0 adds nothing.
    for (VerticalCase c :
         {VerticalCase{4, true, 0, "4i"}, VerticalCase{4, false, 0, "4"}, VerticalCase{4, false, 1, "4b"},
          VerticalCase{4, false, 2, "4c"}, VerticalCase{12, false, 3, "12d"}, VerticalCase{5, true, 3, "5i"}})
    {
        VerticalFaceDetails face;
        face.Connector = c.connector;
        face.Invariant = c.invariant;
        face.Rotation = c.rotation;
        EXPECT_EQ(face.ToString(), c.text);
    }
}

TEST(FaceDetails, ResetConnectorClearsTheConnectorFields)
{
    HorizontalFaceDetails side;
    side.Connector = 4;
    side.Symmetric = side.Flipped = side.Walkable = true;
    side.ResetConnector();
    EXPECT_EQ(side.ToString(), "0");
    EXPECT_FALSE(side.Symmetric || side.Flipped);
    EXPECT_TRUE(side.Walkable);
    VerticalFaceDetails top;
    top.Connector = 4;
    top.Invariant = true;
    top.Rotation = 2;
    top.ResetConnector();
    // The bare 0 shows that the other two fields were cleared: a kept Invariant would add i, a
    // kept Rotation c.
    EXPECT_EQ(top.ToString(), "0");
}

// Prototypes on their own template objects; modules made from them directly.
class ModuleFaces : public ::testing::Test
{
protected:
    // Loops call this anew for each case, so that connectors and flags set for one case do not
    // carry into the next.
    ModulePrototype& Add(const std::string& name)
    {
        return *root->CreateChild(name)->AddComponent<ModulePrototype>();
    }
    Module Make(const ModulePrototype& p, int rotation) const { return Module(p.Object(), rotation, 0); }

    std::shared_ptr<SceneObject> root = SceneObject::Create("Prototypes");
};

TEST_F(ModuleFaces, NameAndPLogP)
{
    ModulePrototype& tower = Add("Tower");
    // Set before the module is built, so that its PLogP is p ln p of this weight: 0.5 * ln 0.5 =
    // -0.347.
    tower.Probability = 0.5f;
    Module module(tower.Object(), 2, 7);
    EXPECT_EQ(module.Name, "Tower R2");
    EXPECT_EQ(module.ToString(), "Tower R2");
    EXPECT_EQ(module.Index, 7);
    EXPECT_EQ(module.Template, tower.Object());
    EXPECT_EQ(module.Prototype, &tower);
    EXPECT_FLOAT_EQ(module.PLogP, 0.5f * std::log(0.5f));
}

TEST_F(ModuleFaces, RotatedModuleShowsTurnedFaces)
{
    ModulePrototype& p = Add("Block");
    auto faces = p.Faces();
    struct Case
    {
        int rotation, direction, shows;
    };
    // Each row names the prototype face seen in a direction after the turn. A quarter turn moves
    // one place along the side cycle, so at rotation 3 LEFT shows FORWARD.
    const Case cases[] = {
        {0, L, L}, {0, D, D}, {0, B, B}, {0, R, R}, {0, U, U}, {0, F, F}, //
        {1, L, B}, {1, B, R}, {1, R, F}, {1, F, L}, {1, U, U},            //
        {2, L, R}, {2, U, U}, {2, D, D}, {2, F, B}, {3, L, F}, {3, B, L},
    };
    // Addresses are compared, so the module has to hand out the prototype's own faces and not
    // copies.
    for (const Case& c : cases)
        EXPECT_EQ(&Make(p, c.rotation).GetFace(c.direction), faces[c.shows])
            << "rotation " << c.rotation << ", direction " << c.direction;
}

TEST_F(ModuleFaces, SideFacesFitByConnectorAndFlags)
{
    struct Case
    {
        const char* name;
        int ca;
        bool symmetricA, flippedA;
        int cb;
        bool symmetricB, flippedB;
        bool fits;
    };
    // Side faces fit when the connectors are equal and either the asking face is symmetric or
    // exactly one of the two is flipped. Symmetry on b alone does not help, and no flag makes up
    // for different connectors.
    const Case cases[] = {
        {"equal, neither flipped", 5, false, false, 5, false, false, false},
        {"equal, one flipped", 5, false, true, 5, false, false, true},
        {"equal, both flipped", 5, false, true, 5, false, true, false},
        {"a symmetric, b not", 5, true, false, 5, false, false, true},
        {"b symmetric only", 5, false, false, 5, true, false, false},
        {"different connectors", 5, true, false, 6, true, false, false},
        {"different, flipped", 5, false, true, 6, false, false, false},
    };
    for (const Case& c : cases)
    {
        ModulePrototype& a = Add("A");
        ModulePrototype& b = Add("B");
        a.Right.Connector = c.ca;
        a.Right.Symmetric = c.symmetricA;
        a.Right.Flipped = c.flippedA;
        b.Left.Connector = c.cb;
        b.Left.Symmetric = c.symmetricB;
        b.Left.Flipped = c.flippedB;
        EXPECT_EQ(Make(a, 0).Fits(R, Make(b, 0)), c.fits) << c.name;
    }
}

// Fit is not mutual: a's symmetric Right face accepts b, while b's Left face is not symmetric and
// neither is flipped, so b refuses a. The order of the two modules matters.
TEST_F(ModuleFaces, FitsConsultsOnlyTheFirstModulesFlags)
{
    ModulePrototype& a = Add("A");
    ModulePrototype& b = Add("B");
    a.Right.Connector = 3;
    a.Right.Symmetric = true;
    b.Left.Connector = 3;
    EXPECT_TRUE(Make(a, 0).Fits(R, Make(b, 0)));
    EXPECT_FALSE(Make(b, 0).Fits(L, Make(a, 0)));
}

TEST_F(ModuleFaces, SideFacesFitAfterTurning)
{
    // b's Back face, turned by one quarter, faces LEFT and so meets a's Right face.
    ModulePrototype& a = Add("A");
    ModulePrototype& b = Add("B");
    a.Right.Connector = 9;
    a.Right.Flipped = true;
    b.Back.Connector = 9;
    EXPECT_TRUE(Make(a, 0).Fits(R, Make(b, 1)));
    EXPECT_FALSE(Make(a, 0).Fits(R, Make(b, 0)));
    EXPECT_TRUE(Make(b, 1).Fits(L, Make(a, 0)));
}

TEST_F(ModuleFaces, VerticalFacesFitByTurnedRotation)
{
    struct Case
    {
        bool invariantA;
        int rotationB;
        bool fits;
    };
    // a's Up face has Rotation 1 on a module of rotation 0; b's Down face has Rotation 0.
    for (Case c : {Case{false, 1, true}, Case{false, 2, false}, Case{true, 2, true}, Case{false, 0, false}})
    {
        ModulePrototype& a = Add("A");
        ModulePrototype& b = Add("B");
        a.Up.Connector = 4;
        a.Up.Rotation = 1;
        a.Up.Invariant = c.invariantA;
        b.Down.Connector = 4;
        // Without Invariant, the face's rotation plus its module's must agree: a has 1 + 0, so b
        // needs 0 + 1, and b turned by 0 or 2 is refused. An invariant asking face skips that
        // comparison.
        EXPECT_EQ(Make(a, 0).Fits(U, Make(b, c.rotationB)), c.fits)
            << "invariant " << c.invariantA << ", b rotation " << c.rotationB;
    }
    ModulePrototype& a = Add("A");
    ModulePrototype& b = Add("B");
    a.Down.Connector = 4;
    a.Down.Invariant = true;
    b.Up.Connector = 5;
    b.Up.Invariant = true;
    EXPECT_FALSE(Make(a, 0).Fits(D, Make(b, 0)));
}

TEST_F(ModuleFaces, FitsConnectorLooksAtTheTurnedFace)
{
    ModulePrototype& p = Add("P");
    p.Back.Connector = 6;
    p.Up.Connector = 2;
    // One quarter turn brings the Back face to LEFT; unturned, LEFT still shows the Left face with
    // its default connector 0.
    EXPECT_TRUE(Make(p, 1).Fits(L, 6));
    EXPECT_FALSE(Make(p, 0).Fits(L, 6));
    EXPECT_TRUE(Make(p, 3).Fits(U, 2));
    EXPECT_TRUE(Make(p, 0).Fits(R, 0));
}
} // namespace
