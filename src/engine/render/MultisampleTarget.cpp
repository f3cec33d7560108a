/*
 * Draws go into multisampled renderbuffers, which are resolved into a single-sampled texture-less
 * copy and then copied to the caller's framebuffer. Bind runs first in a frame and rebuilds the
 * buffers when size or sample request changes; ResolveInto follows a Bind that returned true. A
 * failed attempt is remembered, so later calls return at once until another sample count is
 * requested.
 */
#include "engine/render/MultisampleTarget.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <fmt/format.h>

MultisampleTarget::~MultisampleTarget()
{
    release();
}

bool MultisampleTarget::Bind(int newWidth, int newHeight, int newSamples)
{
    // A new size alone does not clear the failure; a different sample count does.
    if (newSamples != requested)
        failed = false;
    if (failed)
        return false;
    if (newWidth != width || newHeight != height || newSamples != requested || !multisampled)
    {
        release();
        // Kept as asked, not as clamped: with 16 requested and a maximum of 8, comparing against 8
        // would rebuild the buffers at each call.
        requested = newSamples;
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        int count = std::min(newSamples, static_cast<int>(most));
        // One sample gives no smoothing, so the caller is told to draw directly.
        if (count < 2)
        {
            failed = true;
            return false;
        }
        width = newWidth;
        height = newHeight;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &multisampled);
        glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glGenRenderbuffers(1, &resolvedColour);
        glBindRenderbuffer(GL_RENDERBUFFER, resolvedColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &resolved);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColour);
        // Both framebuffers must be complete, since drawing needs the first and resolving needs
        // the second.
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete)
        {
            Log::Warning(fmt::format("Multisampling: the driver refuses {} x {} buffers with {} samples; "
                                     "frames are drawn without anti-aliasing",
                                     width, height, count));
            release();
            failed = true;
            return false;
        }
        // The driver may allocate more samples than asked for, so the real number is read back.
        // The colour buffer is bound again because resolvedColour was bound last.
        GLint actual = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &actual);
        samples = static_cast<int>(actual);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
    return true;
}

void MultisampleTarget::ResolveInto(GLuint target) const
{
    // This blit merges the samples; its rectangles must be equal, as a multisampled source cannot
    // be scaled. The second blit is single-sampled and may convert to the target's format.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

void MultisampleTarget::release()
{
    // Deleting name 0 does nothing, so this also works before the first Bind or after an earlier
    // release. requested and failed are left for Bind to manage.
    glDeleteFramebuffers(1, &multisampled);
    glDeleteFramebuffers(1, &resolved);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &resolvedColour);
    multisampled = resolved = colour = depth = resolvedColour = 0;
    width = height = samples = 0;
}
