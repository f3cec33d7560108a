#pragma once

#include "engine/core/CreationOrder.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

// Named colour and texture properties read by the renderer when it draws. The lit shader uses
// "_Color" (multiplied with the vertex colours) and "_MainTex" with its offset and scale; other
// names are kept for game code. Surfaces are drawn opaque (alpha is ignored). Materials are shared through
// shared pointers: a change shows on every renderer that uses the material. Main thread only.
class Material
{
public:
    // A material with "_Color" opaque white and "_MainTex" without a texture.
    explicit Material(std::string name = "Material");

    // Name used in log messages and the overlay.
    std::string Name;

    // Whether a colour or texture property of that name exists.
    bool HasProperty(std::string_view name) const;
    // The colour property; opaque black when there is none.
    Color GetColor(std::string_view name) const;
    // Sets (or adds) a colour property.
    void SetColor(std::string_view name, Color value);
    // The texture of a texture property; null when there is none or it holds no texture.
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    // Sets (or adds) the texture of a texture property, keeping its offset and scale.
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    // Texture offset in texture widths and heights; (0, 0) when there is no such property.
    Vec2 GetTextureOffset(std::string_view name) const;
    // Sets (or adds) the offset of a texture property; not wrapped.
    void SetTextureOffset(std::string_view name, Vec2 offset);
    // Texture repeats per world unit; (1, 1) when there is no such property.
    Vec2 GetTextureScale(std::string_view name) const;
    // Sets (or adds) the scale of a texture property.
    void SetTextureScale(std::string_view name, Vec2 scale);

    // The colour the lit shader uses ("_Color").
    Color MainColor() const { return mainColor; }
    // The texture slot the lit shader uses ("_MainTex").
    const std::shared_ptr<Texture>& MainTexture() const { return mainTexture; }
    Vec2 MainTextureOffset() const { return mainOffset; }
    Vec2 MainTextureScale() const { return mainScale; }
    // Where the material (or this copy of one) comes in the order of creation; any thread.
    uint64_t Order() const { return order.Value(); }

private:
    struct TextureProperty
    {
        std::shared_ptr<::Texture> Image;
        Vec2 Offset;
        Vec2 Scale{1, 1};
    };
    TextureProperty* findTexture(std::string_view name);
    const TextureProperty* findTexture(std::string_view name) const;
    TextureProperty& textureProperty(std::string_view name);
    void refreshMain();

    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, TextureProperty, std::less<>> textures;
    // Copies of the two shader properties, so drawing looks nothing up by name.
    Color mainColor = Color::White();
    std::shared_ptr<Texture> mainTexture;
    Vec2 mainOffset;
    Vec2 mainScale{1, 1};
    CreationOrder order;
};
