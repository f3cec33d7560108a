#pragma once

#include "engine/render/Gl.h"

// A square depth texture with its framebuffer, sampled with depth comparison. Needs a current
// context; main thread only.
class ShadowMap
{
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Makes sure the map has the given side (clamped to 16 and the largest texture the driver
    // takes); reallocates only on a change. Throws
    // std::runtime_error when the driver refuses the framebuffer.
    void Resize(int side);
    // Binds the map's framebuffer and viewport for drawing depth.
    void BindForDrawing() const;
    GLuint Texture() const { return texture; }
    int Side() const { return side; }

private:
    void release();

    GLuint texture = 0;
    GLuint framebuffer = 0;
    int side = 0;
};
