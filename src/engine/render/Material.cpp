/*
 * Stores colours and textures in two maps keyed by name and keeps copies of the two properties the
 * lit shader reads. Each setter changes its map and then calls refreshMain, which brings the
 * copies up to date; new code that changes the maps must do the same or drawing will use old
 * values. Getters never add a property and answer with a default for unknown names.
 */
#include "engine/render/Material.h"

namespace
{
constexpr std::string_view COLOR = "_Color";
constexpr std::string_view MAIN_TEX = "_MainTex";
} // namespace

Material::Material(std::string name) : Name(std::move(name))
{
    // refreshMain is not needed here: the copies' initial values in the class already match these
    // two properties.
    colors.emplace(COLOR, Color::White());
    textures.emplace(MAIN_TEX, TextureProperty{});
}

bool Material::HasProperty(std::string_view name) const
{
    // The maps are separate, so one name can stand for both a colour and a texture.
    return colors.find(name) != colors.end() || textures.find(name) != textures.end();
}

Color Material::GetColor(std::string_view name) const
{
    auto it = colors.find(name);
    return it != colors.end() ? it->second : Color::Black();
}

void Material::SetColor(std::string_view name, Color value)
{
    auto it = colors.find(name);
    if (it == colors.end())
        colors.emplace(std::string(name), value);
    else
        it->second = value;
    refreshMain();
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const
{
    const TextureProperty* property = findTexture(name);
    // A missing property and one without a texture both give null; HasProperty tells them apart.
    return property ? property->Image : nullptr;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture)
{
    textureProperty(name).Image = std::move(texture);
    refreshMain();
}

Vec2 Material::GetTextureOffset(std::string_view name) const
{
    const TextureProperty* property = findTexture(name);
    return property ? property->Offset : Vec2{};
}

void Material::SetTextureOffset(std::string_view name, Vec2 offset)
{
    // For a new name this adds a property with no texture and a scale of (1, 1).
    textureProperty(name).Offset = offset;
    refreshMain();
}

Vec2 Material::GetTextureScale(std::string_view name) const
{
    const TextureProperty* property = findTexture(name);
    return property ? property->Scale : Vec2{1, 1};
}

void Material::SetTextureScale(std::string_view name, Vec2 scale)
{
    textureProperty(name).Scale = scale;
    refreshMain();
}

Material::TextureProperty* Material::findTexture(std::string_view name)
{
    auto it = textures.find(name);
    return it != textures.end() ? &it->second : nullptr;
}

const Material::TextureProperty* Material::findTexture(std::string_view name) const
{
    auto it = textures.find(name);
    return it != textures.end() ? &it->second : nullptr;
}

Material::TextureProperty& Material::textureProperty(std::string_view name)
{
    // Looks up by view first, so a string is built just for a name that has to be added.
    if (TextureProperty* property = findTexture(name))
        return *property;
    return textures.emplace(std::string(name), TextureProperty{}).first->second;
}

// Runs after a change to any name, so the setters need not check whether a shader property was
// meant.
void Material::refreshMain()
{
    mainColor = GetColor(COLOR);
    const TextureProperty* main = findTexture(MAIN_TEX);
    mainTexture = main ? main->Image : nullptr;
    mainOffset = main ? main->Offset : Vec2{};
    mainScale = main ? main->Scale : Vec2{1, 1};
}
