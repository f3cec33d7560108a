#pragma once

#include "engine/render/Gl.h"

// A colour and depth framebuffer smaller than the frame, for drawing the world at a lower render
// scale on slow machines and phones: the world is drawn into it and then stretched (filtered)
// over the frame's real target, before the interface is drawn at full size. Needs a current
// context; main thread only.
class ScaledTarget
{
public:
    ScaledTarget() = default;
    ~ScaledTarget();
    ScaledTarget(const ScaledTarget&) = delete;
    ScaledTarget& operator=(const ScaledTarget&) = delete;

    // Makes sure the buffers are width x height and binds them, noting the framebuffer bound
    // before. Returns false, leaving the binding alone, when the driver refuses them (the frame is
    // then drawn at full size).
    bool Bind(int width, int height);
    // Stretches the drawn picture over the framebuffer bound before Bind, of targetWidth x
    // targetHeight, and binds that one again.
    void Stretch(int targetWidth, int targetHeight) const;

private:
    void release();

    GLuint framebuffer = 0;
    GLuint previous = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
};
