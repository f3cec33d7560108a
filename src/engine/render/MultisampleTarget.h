#pragma once

#include "engine/render/Gl.h"

// A multisampled colour and depth framebuffer the renderer draws a frame into, resolved onto the
// frame's real target at the end. The resolve goes through a single-sampled RGBA8 buffer of its
// own, since OpenGL ES 3.0 resolves only between equal formats and a window's format is unknown.
// Needs a current context; main thread only.
class MultisampleTarget
{
public:
    MultisampleTarget() = default;
    ~MultisampleTarget();
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;

    // Makes sure the buffers have this size and sample count (clamped to what the driver offers)
    // and binds the multisampled framebuffer. Returns false, leaving the binding alone, when the
    // driver offers no multisampling or refuses the buffers; the frame is then drawn directly.
    bool Bind(int width, int height, int samples);
    // Resolves the multisampled frame into the framebuffer `target` and binds that.
    void ResolveInto(GLuint target) const;
    // Samples per pixel of the buffers (0 before the first successful Bind).
    int Samples() const { return samples; }

private:
    void release();

    GLuint multisampled = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    GLuint resolved = 0;
    GLuint resolvedColour = 0;
    int width = 0;
    int height = 0;
    int samples = 0;
    int requested = 0;
    bool failed = false;
};
