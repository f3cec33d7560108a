/*
 * Checks how scenes described in JSON become live objects and how failures on that path are
 * reported. A small component with one field of each supported kind is registered by name, scene
 * text is written to a temporary directory, and the loader turns it into objects whose fields,
 * references and templates are compared with the text. The engine then runs loaded scenes, so that
 * scene changes, button clicks and scripted input are exercised through its frames. Loading
 * directly or starting a scene throws a SceneError, while a requested scene change that fails logs
 * an error and leaves the current scene running.
 */
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneError.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/loop/SceneManager.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIButton.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
// An element of a list field: it declares its own fields, so each JSON object in "Keys" is read by
// the same kind of declaration as a component. A missing "Time" stays 0.
struct Key
{
    float Time = 0.0f;
    Vec3 Position;
    static void DeclareFields(FieldList<Key>& fields)
    {
        fields.Add("Time", &Key::Time).Add("Position", &Key::Position);
    }
};

// A component with one field of each kind scene data can set.
class Sample : public ComponentOf<Sample>
{
public:
    // Speed gets its value here and the scene text leaves it out, which lets the loading test show
    // that absent fields keep what the constructor set.
    Sample() : Speed(2.5f) {}
    // The defaults differ from the values in the test scene (7 against -3, false against true,
    // "default" against "hi"), so a field that was never read shows up as a failure.
    int Count = 7;
    float Speed;
    bool Flag = false;
    std::string Label = "default";
    Vec3 Offset{1, 1, 1};
    Color Tint = Color::White();
    ObjectHandle Target;
    ComponentHandle<Sample> Peer;
    std::vector<ObjectHandle> Items;
    std::vector<Key> Keys;
    // Not declared as a field, so scene data naming it would be rejected as unknown; it just
    // counts calls to Poke.
    int Pokes = 0;
    void Poke() { Pokes++; }

    static void DeclareFields(FieldList<Sample>& fields)
    {
        // The strings are the keys scene data must use, and they also appear in error messages and
        // in written output. Operation makes a method callable by name, which is how a button
        // reaches Poke.
        fields.Add("Count", &Sample::Count)
            .Add("Speed", &Sample::Speed)
            .Add("Flag", &Sample::Flag)
            .Add("Label", &Sample::Label)
            .Add("Offset", &Sample::Offset)
            .Add("Tint", &Sample::Tint)
            .Add("Target", &Sample::Target)
            .Add("Peer", &Sample::Peer)
            .Add("Items", &Sample::Items)
            .Add("Keys", &Sample::Keys)
            .Operation("Poke", &Sample::Poke);
    }
};

// Stand and Understudy need no fields, since the registry test looks only at which name belongs to
// which type.
class Stand : public ComponentOf<Stand>
{
};
class Understudy : public ComponentOf<Understudy>
{
};

// Registering again under a taken name or for a registered type replaces that registration: a
// copied component's type is then found as registered last, the replaced name or type no more.
TEST(ComponentRegistryTest, ARegistrationReplacedByNameOrTypeIsFoundAsRegisteredLast)
{
    ComponentRegistry::Register<Stand>("Stand");
    ASSERT_EQ(ComponentRegistry::Find(typeid(Stand)), ComponentRegistry::Find("Stand"));
    // The same name for another type: the first type is no longer registered.
    ComponentRegistry::Register<Understudy>("Stand");
    EXPECT_EQ(ComponentRegistry::Find(typeid(Understudy)), ComponentRegistry::Find("Stand"));
    EXPECT_EQ(ComponentRegistry::Find(typeid(Stand)), nullptr);
    // The same type under another name: the old name goes.
    ComponentRegistry::Register<Understudy>("Understudy");
    // An assertion that stops the test here keeps the next line from reading Name through a null
    // pointer.
    ASSERT_NE(ComponentRegistry::Find(typeid(Understudy)), nullptr);
    EXPECT_EQ(ComponentRegistry::Find(typeid(Understudy))->Name, "Understudy");
    EXPECT_EQ(ComponentRegistry::Find("Stand"), nullptr);
}

class SceneFileTest : public ::testing::Test
{
protected:
    // The process id in the directory name keeps test processes running at the same time from
    // overwriting each other's files. Sample is registered before any test body runs, because the
    // loader finds component types by name; registering it again for the next test just replaces
    // the earlier entry.
    SceneFileTest()
        : dir(std::filesystem::temp_directory_path() / ("ec-scenes-" + std::to_string(::getpid())))
    {
        ComponentRegistry::Register<Sample>("Sample");
        std::filesystem::create_directories(dir);
    }
    ~SceneFileTest() override { std::filesystem::remove_all(dir); }

    // Returns the full path for the loader. The stream is a temporary, so it is flushed and closed
    // at the end of its statement, before anyone reads the file. An existing file is overwritten,
    // and a subdirectory in the name must already exist.
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name) << text;
        return dir / name;
    }

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    std::filesystem::path dir;
};

TEST_F(SceneFileTest, ObjectsComponentsFieldsReferencesAndTemplates)
{
    write("enemy.json", R"({"name": "Enemy", "tag": "Enemy", "children": [{"name": "Eye"}],
        "components": [{"type": "Sample", "Target": "template:Enemy/Eye"}]})");
    // Player refers to Spawner, which comes later in the list, so references can be resolved only
    // once the objects exist. "Target" takes an object path, "Peer" takes the path of an object
    // carrying a Sample, and the prefix "template:" looks among the templates instead of the
    // scene's objects.
    auto file = write("scene.json", R"({
      "templates": ["enemy.json"],
      "objects": [
        {"name": "Player", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "children": [{"name": "Camera", "active": false, "components": [{"type": "Camera", "FieldOfView": 75}]}],
         "components": [{"type": "Sample", "Count": -3, "Flag": true, "Label": "hi", "Offset": [0, 5, 0],
                         "Tint": [1, 0, 0], "Target": "Player/Camera", "Peer": "Spawner",
                         "Items": ["Spawner", "template:Enemy", null],
                         "Keys": [{"Time": 0}, {"Time": 1.5, "Position": [0, -2, 0]}]}]},
        {"name": "Spawner", "components": [{"type": "Sample", "enabled": false}]}
      ]})");
    auto scene = SceneLoader::LoadScene(file, "Test", 3);
    SceneObject* player = scene->Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Tag, "Player");
    EXPECT_EQ(player->LocalPosition(), (Vec3{1, 2, 3}));
    // A turn of 90 degrees about y carries +z onto +x, so the x part of the turned vector is 1
    // within rounding.
    EXPECT_NEAR((player->LocalRotation() * Vec3{0, 0, 1}).x, 1.0f, 1e-6f);
    EXPECT_EQ(player->LocalScale(), (Vec3{2, 2, 2}));
    SceneObject* camera = scene->Find("Player/Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->ActiveSelf());
    auto* s = player->GetComponent<Sample>();
    EXPECT_EQ(s->Count, -3);
    EXPECT_FLOAT_EQ(s->Speed, 2.5f) << "absent fields keep the constructor's value";
    EXPECT_TRUE(s->Flag);
    EXPECT_EQ(s->Label, "hi");
    EXPECT_EQ(s->Tint, Color::Red());
    EXPECT_EQ(s->Target.Get(), camera);
    SceneObject* spawner = scene->Find("Spawner");
    EXPECT_EQ(s->Peer.Get(), spawner->GetComponent<Sample>());
    EXPECT_FALSE(spawner->GetComponent<Sample>()->Enabled());
    ASSERT_EQ(s->Items.size(), 3u);
    EXPECT_EQ(s->Items[0].Get(), spawner);
    SceneObject* enemy = scene->FindTemplate("Enemy");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(s->Items[1].Get(), enemy);
    // A null entry keeps its place in the list as an empty handle, which is why the size above is
    // 3 and not 2.
    EXPECT_FALSE(s->Items[2]);
    ASSERT_EQ(s->Keys.size(), 2u);
    EXPECT_EQ(s->Keys[1].Position, (Vec3{0, -2, 0}));
    // The template's reference to its own child points into each copy.
    engine.SetScene(std::move(scene));
    // Handing the scene to the engine moves ownership, not the objects, so enemy and s still point
    // at live data. The copy's Target must be the copy's own Eye, not the template's.
    SceneObject* copy = SceneObject::Instantiate(*enemy, {}, Quat::Identity());
    EXPECT_EQ(copy->GetComponent<Sample>()->Target.Get(), copy->FindChild("Eye"));
    // The declaration serves writing as well as reading.
    const ComponentType* type = ComponentRegistry::Find("Sample");
    nlohmann::json written = type->WriteFields(*s);
    EXPECT_EQ(written["Target"], "Player/Camera");
    // 1.5 is exact in binary, so it survives the trip through float and JSON and can be compared
    // for equality.
    EXPECT_EQ(written["Keys"][1]["Time"], 1.5f);
    EXPECT_EQ(written["Items"][1], "template:Enemy");
}

TEST_F(SceneFileTest, BadSceneDataNamesFileObjectAndField)
{
    struct Case
    {
        std::string Text;
        std::vector<std::string> Expected;
    };
    // Each case pairs a scene text with fragments its error must contain. Some differ subtly:
    // "P/Q" fails because Q is a top-level object and not a child of P, while "P" exists but
    // carries no Sample. 1e309 is beyond even a double, so parsing itself fails; 1e39 fits a
    // double but exceeds the largest float, about 3.4e38, so the field is blamed instead.
    const Case cases[] = {
        {R"({"objects": [{"name": "P", "components": [{"type": "Nope"}]}]})", {"object 'P'", "'Nope'"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "Sample", "Bogus": 1}]}]})",
         {"object 'P'", "Sample", "field 'Bogus'", "no such field"}},
        {R"({"objects": [{"name": "P", "children": [{"name": "C", "components": [{"type": "Sample", "Count": "x"}]}]}]})",
         {"object 'P/C'", "field 'Count'", "expected an integer"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "Sample", "Count": 1.5}]}]})",
         {"field 'Count'", "expected an integer"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "Sample", "Target": "Missing/Thing"}]}]})",
         {"object 'P'", "field 'Target'", "'Missing/Thing' names no object"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "Sample", "Peer": "P/Q"}]}, {"name": "Q"}]})",
         {"field 'Peer'", "'P/Q' names no object"}},
        {R"({"objects": [{"name": "P"}, {"name": "Q", "components": [{"type": "Sample", "Peer": "P"}]}]})",
         {"object 'Q'", "field 'Peer'", "has no component"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "Sample", "Keys": [{"Time": 0}, {"Time": "late"}]}]}]})",
         {"field 'Keys'", "[1]", "field 'Time'", "expected a number"}},
        {R"({"objects": [{"name": "P", "position": [1, 2]}]})", {"object 'P'", "field 'position'"}},
        {R"({"objects": [{"name": "P", "colour": 1}]})", {"object 'P'", "field 'colour'", "no such field"}},
        {R"({"objects": [], "extra": 1})", {"unknown field 'extra'"}},
        {R"({"templates": ["missing.json"]})", {"missing.json", "cannot open the file"}},
        {R"({"templates": ["t.json", "again/t.json"]})", {"field 'templates' [1]", "'T' is already listed"}},
        {R"({"objects": [ {"name": "P",, } ]})", {"not valid JSON"}},
        // Values the JSON library or a field cannot hold.
        {R"({"objects": [1e309]})", {"not valid JSON", "1e309"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "Sample", "Count": 99999999999}]}]})",
         {"field 'Count'", "from -2147483648 to 2147483647"}},
        {R"({"objects": [{"name": "P", "position": [1e39, 0, 0]}]})",
         {"object 'P'", "field 'position'", "range of a 32-bit float"}},
        {"{\"objects\": [" + std::string(100000, '{') + "}]}", {"nested deeper than 64 levels at line 1"}},
        // Physics values that make no sense.
        {R"({"objects": [{"name": "P", "components": [{"type": "PhysicsBody", "Mass": -1}]}]})",
         {"object 'P'", "PhysicsBody", "field 'Mass'", "must be at least 0, found -1"}},
        {R"({"objects": [{"name": "P", "children": [{"name": "B", "components": [{"type": "SphereCollider", "Radius": -0.5}]}]}]})",
         {"object 'P/B'", "SphereCollider", "field 'Radius'", "must be at least 0"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "BoxCollider", "Size": [1, -1, 1]}]}]})",
         {"BoxCollider", "field 'Size'", "every side must be at least 0"}},
        {R"({"objects": [{"name": "P", "components": [{"type": "PhysicsBody", "Velocity": [0, 1e300, 0]}]}]})",
         {"PhysicsBody", "field 'Velocity'", "range of a 32-bit float"}},
    };
    // Two files in different directories both name their template "T", which is what the "already
    // listed" case needs. The directory is made first because write does not create it.
    write("t.json", R"({"name": "T"})");
    std::filesystem::create_directories(dir / "again");
    write("again/t.json", R"({"name": "T"})");
    for (const Case& c : cases)
    {
        auto file = write("bad.json", c.Text);
        try
        {
            // Reaching the next line means nothing was thrown, which is reported without ending
            // the loop. An exception of another type is not caught here and fails the whole test.
            SceneLoader::LoadScene(file);
            ADD_FAILURE() << "no error for " << c.Text;
        }
        catch (const SceneError& error)
        {
            std::string message = error.what();
            // The path of the scene being loaded must appear even when the fault lies in a
            // template it lists.
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            for (const std::string& part : c.Expected)
                EXPECT_NE(message.find(part), std::string::npos)
                    << "'" << part << "' missing in: " << message;
        }
    }
}

TEST_F(SceneFileTest, BadRequestsKeepTheCurrentScene)
{
    engine.Scenes().Add("Good", write("good.json", R"({"objects": [{"name": "Here"}]})"));
    engine.Scenes().Add(
        "Broken", write("broken.json", R"({"objects": [{"name": "P", "components": [{"type": "Nope"}]}]})"));
    // A number the JSON library cannot hold once aborted the game instead of failing the change.
    engine.Scenes().Add("Overflow", write("overflow.json", R"({"objects": [{"position": [1e309, 0, 0]}]})"));
    engine.StartScene("Good");
    // Capturing starts after the good scene is running, so the counts below cover just the
    // requests that follow.
    LogCapture log;
    // True means the request was accepted, since the name is known; the file is read during the
    // next frame, and that is where the failure is logged.
    EXPECT_TRUE(SceneManager::LoadScene("Overflow"));
    engine.Frame();
    EXPECT_EQ(engine.ActiveScene()->Name, "Good");
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    log.Clear();
    // Three scenes were added, so 5 and -1 are both out of range. These and the unknown name are
    // refused at once, each with its own error.
    EXPECT_FALSE(SceneManager::LoadScene(5));
    EXPECT_FALSE(SceneManager::LoadScene(-1));
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_TRUE(SceneManager::LoadScene("Broken"));
    engine.Frame();
    EXPECT_EQ(engine.ActiveScene()->Name, "Good");
    EXPECT_NE(engine.ActiveScene()->Find("Here"), nullptr);
    auto errors = log.Messages(LogLevel::Error);
    // In order: index 5, index -1, "Nowhere", then the broken file, which is logged by the frame
    // and not by the request.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("no scene 5"), std::string::npos);
    EXPECT_NE(errors[2].find("'Nowhere'"), std::string::npos);
    EXPECT_NE(errors[3].find("broken.json"), std::string::npos);
    EXPECT_NE(errors[3].find("keeps running"), std::string::npos);
    // Unlike a requested change, starting a scene directly throws to the caller, yet the running
    // scene stays in place.
    EXPECT_THROW(engine.StartScene("Broken"), SceneError);
    EXPECT_EQ(engine.ActiveScene()->Name, "Good");
}

TEST_F(SceneFileTest, ButtonsCallNamedOperations)
{
    // Both buttons aim at the Sample on Menu. The second names an operation that Sample does not
    // declare, and its Position keeps it away from the scripted click at 10, 10.
    auto file = write("menu.json", R"({"objects": [
        {"name": "Menu", "components": [{"type": "Sample"}]},
        {"name": "Play", "components": [{"type": "UIButton", "Label": "Play", "Target": "Menu",
                                          "Component": "Sample", "Operation": "Poke"}]},
        {"name": "Broken", "components": [{"type": "UIButton", "Target": "Menu", "Component": "Sample",
                                            "Operation": "Missing", "Position": [300, 300]}]}]})");
    engine.SetScene(SceneLoader::LoadScene(file));
    Scene& scene = *engine.ActiveScene();
    auto* play = UIButton::FindByName(scene, "Play");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->Click());
    EXPECT_EQ(scene.Find("Menu")->GetComponent<Sample>()->Pokes, 1);
    // Input scripts click buttons by name, and pointer clicks inside a button's rectangle click it.
    engine.SetInputSource(std::make_unique<InputScript>(InputScript::Parse(
        R"({"events": [{"frame": 0, "clickButton": "Play"}, {"frame": 1, "click": [10, 10]},
                                              {"frame": 2, "click": [500, 400]}]})",
        "clicks.json")));
    // The count was 1 after the direct click. Frame 0 clicks Play by name, making 2; frame 1
    // clicks inside its rectangle, making 3; frame 2 clicks at 500, 400 and adds nothing.
    engine.Run(3);
    EXPECT_EQ(scene.Find("Menu")->GetComponent<Sample>()->Pokes, 3) << "the broken button lies elsewhere";
    LogCapture log;
    // An operation that cannot be found makes Click return false and log one error naming it,
    // without throwing.
    EXPECT_FALSE(UIButton::FindByName(scene, "Broken")->Click());
    ASSERT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Messages(LogLevel::Error)[0].find("'Missing'"), std::string::npos);
}
} // namespace
