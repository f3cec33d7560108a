/*
 * Builds scenes and templates from JSON in two phases. The first creates the objects, their
 * hierarchy and their components, and queues the JSON of each component; the second reads the
 * component fields, when whatever a reference may name is in place. One Builder carries the queue
 * and the error prefix for one file, and serves as the context that resolves references in the
 * second phase. Bad data ends the load with a SceneError that names the file and the place in it.
 * A built scene is returned without being run.
 */
#include "engine/scene/SceneLoader.h"

#include "engine/core/JsonFile.h"
#include "engine/core/SceneError.h"
#include "engine/scene/ComponentRegistry.h"

namespace
{
// Components whose fields are read once every object exists, so references can point anywhere.
struct PendingFields
{
    // Not owned: the object the component was added to has to live until the fields are read.
    Component* Target;
    const ComponentType* Type;
    // Points into the parsed document, which must stay alive and unchanged until readPendingFields
    // is through.
    const nlohmann::json* Data;
    std::string Place;
};

class Builder : public FieldContext
{
public:
    Builder(std::string file, Scene* scene) : file(std::move(file)), scene(scene) {}

    // Being noreturn, it lets the code after a check rely on what was checked, such as a type
    // pointer that is not null.
    [[noreturn]] void fail(const std::string& place, const std::string& what) const
    {
        throw SceneError(file + ": " + place + what);
    }

    // One object with its fields and components, without its children.
    std::shared_ptr<SceneObject> buildOne(const nlohmann::json& data, const std::string& parentPath,
                                          std::string& path)
    {
        if (!data.is_object())
            fail(parentPath.empty() ? "" : "object '" + parentPath + "': ",
                 "expected an object, found " + std::string(data.type_name()));
        std::string name = "Object";
        if (data.contains("name"))
        {
            if (!data["name"].is_string())
                fail("object under '" + parentPath + "': ", "field 'name': expected a string");
            name = data["name"].get<std::string>();
        }
        // The path serves error messages only: "Camera" under "Player" gives "Player/Camera".
        // Siblings may share a name and thus a path.
        path = parentPath.empty() ? name : parentPath + "/" + name;
        std::string place = "object '" + path + "': ";
        auto object = SceneObject::Create(name);
        NullContext none;
        for (auto it = data.begin(); it != data.end(); ++it)
        {
            const std::string& key = it.key();
            const nlohmann::json& value = it.value();
            try
            {
                // These keys are handled elsewhere: the name above, the components after this
                // loop, the children in buildObject. Without the skip they would be reported as
                // unknown fields.
                if (key == "name" || key == "components" || key == "children")
                    continue;
                if (key == "tag")
                    FieldTraits<std::string>::Read(object->Tag, value, none);
                else if (key == "active")
                {
                    bool active = true;
                    FieldTraits<bool>::Read(active, value, none);
                    object->SetActive(active);
                }
                else if (key == "position")
                {
                    Vec3 v;
                    FieldTraits<Vec3>::Read(v, value, none);
                    object->SetLocalPosition(v);
                }
                else if (key == "rotation")
                {
                    Quat q;
                    FieldTraits<Quat>::Read(q, value, none);
                    object->SetLocalRotation(q);
                }
                else if (key == "scale")
                {
                    Vec3 v;
                    FieldTraits<Vec3>::Read(v, value, none);
                    object->SetLocalScale(v);
                }
                else
                    throw SceneError(
                        "no such field (an object has name, tag, active, position, rotation, scale, "
                        "components, children)");
            }
            catch (const SceneError& error)
            {
                fail(place, "field '" + key + "': " + error.what());
            }
        }
        if (data.contains("components"))
        {
            // Added after the loop, so the object already has its tag, active state and transform,
            // whatever the order of the keys.
            const auto& list = data["components"];
            if (!list.is_array())
                fail(place, "field 'components': expected an array");
            for (size_t i = 0; i < list.size(); i++)
                addComponent(*object, list[i], place + "component " + std::to_string(i));
        }
        return object;
    }

    // The object and its subtree. Iterative, so the depth of a tree never reaches the call stack.
    std::shared_ptr<SceneObject> buildObject(const nlohmann::json& data, const std::string& parentPath)
    {
        struct Pending
        {
            const nlohmann::json* Data;
            // A plain pointer, null for the root; it relies on the tree under root keeping
            // attached objects alive after the local shared_ptr is gone.
            SceneObject* Parent;
            std::string ParentPath;
        };
        std::shared_ptr<SceneObject> root;
        std::vector<Pending> stack{{&data, nullptr, parentPath}};
        // Depth first, parent before child. For a root with children A and B, where A has a child
        // A1, the stack goes [root], [B, A], [B, A1], [B], so the build order is root, A, A1, B.
        while (!stack.empty())
        {
            // Moved out before the pop, which destroys the entry; the pushes below may also
            // reallocate the stack.
            Pending next = std::move(stack.back());
            stack.pop_back();
            std::string path;
            std::shared_ptr<SceneObject> object = buildOne(*next.Data, next.ParentPath, path);
            if (next.Parent)
                object->SetParent(next.Parent, false);
            else
                root = object;
            if (!next.Data->contains("children"))
                continue;
            const auto& list = (*next.Data)["children"];
            if (!list.is_array())
                fail("object '" + path + "': ", "field 'children': expected an array");
            // Pushed last child first, so children are built and attached in file order.
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                stack.push_back({&*it, object.get(), path});
        }
        return root;
    }

    // Creates and attaches the component at once but only queues its fields, because an object
    // they refer to may not be built yet.
    void addComponent(SceneObject& object, const nlohmann::json& data, const std::string& place)
    {
        if (!data.is_object() || !data.contains("type") || !data["type"].is_string())
            fail(place + ": ", "expected an object with a string \"type\"");
        std::string typeName = data["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::Find(typeName);
        if (!type)
            fail(place + " (" + typeName + "): ", "unknown component type '" + typeName + "'");
        std::unique_ptr<Component> component = type->Create();
        if (data.contains("enabled"))
        {
            if (!data["enabled"].is_boolean())
                fail(place + " (" + typeName + "): ", "field 'enabled': expected true or false");
            // Set before the component is attached, so the object receives it with its enabled
            // state already decided.
            component->SetEnabled(data["enabled"].get<bool>());
        }
        Component* added = object.AddComponent(std::move(component));
        pending.push_back({added, type, &data, place + " (" + typeName + ")"});
    }

    // Call it once, after the last buildObject of the file and after the templates are in place; a
    // reference to anything added later would fail.
    void readPendingFields()
    {
        for (const PendingFields& p : pending)
        {
            try
            {
                // "type" and "enabled" were already consumed by addComponent. Passing *this sends
                // references in the fields to ResolveObject.
                p.Type->ReadFields(*p.Target, *p.Data, *this, {"type", "enabled"});
            }
            catch (const SceneError& error)
            {
                fail(p.Place + ": ", error.what());
            }
        }
        pending.clear();
    }

    // Never returns null: a reference that matches nothing throws, and readPendingFields adds the
    // component's place to the message. Without a scene, a reference lacking the prefix always
    // ends that way.
    SceneObject* ResolveObject(const std::string& reference) const override
    {
        static constexpr std::string_view PREFIX = "template:";
        SceneObject* found = nullptr;
        if (reference.starts_with(PREFIX))
        {
            std::string rest = reference.substr(PREFIX.size());
            size_t slash = rest.find('/');
            found = templateOf(rest.substr(0, slash));
            // Takes one name per round. "template:Enemy/Gun/Muzzle" looks up the template "Enemy",
            // then its child "Gun", then "Muzzle", where no slash is left and the loop ends. A
            // missing level makes found null and stops the walk.
            while (found && slash != std::string::npos)
            {
                rest = rest.substr(slash + 1);
                slash = rest.find('/');
                found = found->FindChild(rest.substr(0, slash));
            }
        }
        else if (scene)
            found = scene->Find(reference);
        if (!found)
            throw SceneError("the reference '" + reference + "' names no object");
        return found;
    }

    // In a scene file this searches the templates added to the scene. In a template file only the
    // file's own root can match, so one template cannot refer to another.
    SceneObject* templateOf(const std::string& name) const
    {
        if (scene)
            return scene->FindTemplate(name);
        return loneTemplate && loneTemplate->Name == name ? loneTemplate : nullptr;
    }

    // Not owned. LoadTemplate sets it between building the tree and reading the fields; it stays
    // null when building a scene.
    SceneObject* loneTemplate = nullptr;

private:
    // Context for an object's own fields, which are read while the tree is still being built, so a
    // reference there is an error.
    class NullContext : public FieldContext
    {
    public:
        SceneObject* ResolveObject(const std::string& reference) const override
        {
            throw SceneError("no reference is allowed here ('" + reference + "')");
        }
    };

    std::string file;
    // Null while a template file is built.
    Scene* scene;
    std::vector<PendingFields> pending;
};
} // namespace

std::unique_ptr<Scene> SceneLoader::LoadScene(const std::filesystem::path& file, std::string name, int index)
{
    // The parsed document is a temporary that lives until BuildScene returns, which is long enough
    // for the queued pointers into it.
    return BuildScene(ReadJsonFile(file), file, std::move(name), index);
}

// The file is not read here: it prefixes error messages, and its folder is the base for template
// paths.
std::unique_ptr<Scene> SceneLoader::BuildScene(const nlohmann::json& data, const std::filesystem::path& file,
                                               std::string name, int index)
{
    auto scene = std::make_unique<Scene>(std::move(name), index);
    Builder builder(file.string(), scene.get());
    if (!data.is_object())
        builder.fail("", "expected an object with \"objects\" (and optionally \"templates\")");
    // Rejecting unknown keys turns a misspelt "object" into an error instead of a scene that is
    // silently empty.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it.key() != "objects" && it.key() != "templates")
            builder.fail("", "unknown field '" + it.key() + "' (a scene has objects and templates)");
    if (data.contains("templates"))
    {
        const auto& list = data["templates"];
        if (!list.is_array())
            builder.fail("", "field 'templates': expected an array of template file paths");
        for (size_t i = 0; i < list.size(); i++)
        {
            if (!list[i].is_string())
                builder.fail("", "field 'templates' [" + std::to_string(i) + "]: expected a file path");
            std::string place = "field 'templates' [" + std::to_string(i) + "]: ";
            std::shared_ptr<SceneObject> loaded;
            try
            {
                // LoadTemplate uses a Builder of its own, so the template's references are
                // resolved within its file before it joins the scene.
                loaded = LoadTemplate(file.parent_path() / list[i].get<std::string>());
            }
            catch (const SceneError& error)
            {
                // The inner message already starts with the template's file, so the result names
                // both files, the scene's first.
                builder.fail("", place + error.what());
            }
            // References name templates by their object's name, so two of one name would be ambiguous.
            if (scene->FindTemplate(loaded->Name))
                builder.fail("", place + "a template named '" + loaded->Name + "' is already listed");
            scene->AddTemplate(std::move(loaded));
        }
    }
    if (data.contains("objects"))
    {
        const auto& list = data["objects"];
        if (!list.is_array())
            builder.fail("", "field 'objects': expected an array");
        // The scene is not running yet, so AddRoot makes nothing live here. The empty parent path
        // makes each root's name the start of its path.
        for (const auto& objectData : list)
            scene->AddRoot(builder.buildObject(objectData, ""));
    }
    // Comes after the last root, so a component in the first root can refer to an object in the
    // last one.
    builder.readPendingFields();
    return scene;
}

std::shared_ptr<SceneObject> SceneLoader::LoadTemplate(const std::filesystem::path& file)
{
    nlohmann::json data = ReadJsonFile(file);
    Builder builder(file.string(), nullptr);
    auto object = builder.buildObject(data, "");
    // Must come before the fields are read, or "template:" references to this template's own
    // objects would find nothing.
    builder.loneTemplate = object.get();
    builder.readPendingFields();
    return object;
}
