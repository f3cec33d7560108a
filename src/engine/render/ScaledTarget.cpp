/*
 * Keeps an off-screen framebuffer of a chosen size to draw into, and copies its colour picture
 * over whichever framebuffer was bound before. Bind builds or reuses the buffers and remembers
 * that earlier framebuffer; Stretch uses it as the destination, so it must follow a Bind that
 * returned true. A failed build ends with no buffers held and the earlier binding restored.
 */
#include "engine/render/ScaledTarget.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

ScaledTarget::~ScaledTarget()
{
    release();
}

bool ScaledTarget::Bind(int newWidth, int newHeight)
{
    // Read before any rebuilding, because the setup below changes the binding and both the failure
    // path and Stretch need the earlier one.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (newWidth != width || newHeight != height || !framebuffer)
    {
        release();
        width = newWidth;
        height = newHeight;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            Log::Warning(
                fmt::format("Render scale: the driver refuses {} x {} buffers; the world is drawn at "
                            "full size",
                            width, height));
            release();
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
            return false;
        }
    }
    previous = static_cast<GLuint>(bound);
    // When the buffers are reused, nothing above has bound them yet.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

void ScaledTarget::Stretch(int targetWidth, int targetHeight) const
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous);
    // Depth and stencil stay behind: GL allows linear filtering for colour only.
    glBlitFramebuffer(0, 0, width, height, 0, 0, targetWidth, targetHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
}

void ScaledTarget::release()
{
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    if (colour)
        glDeleteRenderbuffers(1, &colour);
    if (depth)
        glDeleteRenderbuffers(1, &depth);
    // Zeroed names make a second release do nothing and force the next Bind to rebuild.
    framebuffer = colour = depth = 0;
    width = height = 0;
}
