#pragma once

#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

// GPU copies of textures, uploaded on first use and again when a texture's pixels changed, plus a
// 1 x 1 white texture for materials without one. Needs a current context; main thread only.
class TextureCache
{
public:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture for texture; the white texture for null.
    GLuint Get(const std::shared_ptr<Texture>& texture);
    // Frees the copies of textures nobody holds any more.
    void ReleaseUnused();

private:
    struct Entry
    {
        std::weak_ptr<Texture> Source;
        GLuint Id = 0;
        std::uint64_t Version = 0;
        bool Nearest = false;
    };
    static void upload(GLuint id, const Texture& texture);

    GLuint white = 0;
    std::unordered_map<const Texture*, Entry> entries;
};
