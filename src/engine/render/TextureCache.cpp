/*
 * Maps each texture's address to a GL copy and uploads again when its version or filter mode
 * differs from what was last sent. Get may leave the texture bound on the active unit, but only
 * when it uploads, so callers must bind the returned id themselves.
 */
#include "engine/render/TextureCache.h"

TextureCache::TextureCache()
{
    glGenTextures(1, &white);
    upload(white, Texture(1, 1, Color::White()));
}

TextureCache::~TextureCache()
{
    for (auto& [key, entry] : entries)
        glDeleteTextures(1, &entry.Id);
    glDeleteTextures(1, &white);
}

GLuint TextureCache::Get(const std::shared_ptr<Texture>& texture)
{
    if (!texture)
        return white;
    Entry& entry = entries[texture.get()];
    // A new texture can be allocated at a freed one's address. Comparing owners tells them apart,
    // since the weak pointer keeps the old control block from being reused.
    bool sameOwner = !entry.Source.owner_before(texture) && !texture.owner_before(entry.Source);
    if (!entry.Id || !sameOwner)
    {
        if (!entry.Id)
            glGenTextures(1, &entry.Id);
        entry.Source = texture;
        // Versions start at 1, so 0 forces the upload below, while the GL id is kept and refilled.
        entry.Version = 0;
    }
    // A filter change needs a full upload too, because nearest textures get no mipmaps.
    if (entry.Version != texture->Version() || entry.Nearest != texture->FilterNearest)
    {
        upload(entry.Id, *texture);
        entry.Version = texture->Version();
        entry.Nearest = texture->FilterNearest;
    }
    return entry.Id;
}

void TextureCache::ReleaseUnused()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        // Entries hold weak pointers, so the cache itself does not keep a texture alive.
        if (it->second.Source.expired())
        {
            glDeleteTextures(1, &it->second.Id);
            it = entries.erase(it);
        }
        else
            ++it;
    }
}

void TextureCache::upload(GLuint id, const Texture& texture)
{
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are stored from the top; texture coordinate v = 0 then samples the top row.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.Pixels().data());
    if (texture.FilterNearest)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    else
    {
        // Mipmaps keep distant walls from shimmering.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}
