/*
 * Draws a frame into an offscreen colour texture with a depth and stencil buffer, then passes that
 * texture through a filter program onto the real target. A frame calls Bind before drawing and,
 * when that returned true, ApplyInto afterwards, which reads the size and texture Bind left in the
 * members. The GL objects are made on the first Bind and rebuilt when the size changes.
 */
#include "engine/render/EdgeSmoothing.h"

#include "engine/core/Log.h"
#include "engine/render/ShaderSources.h"

#include <fmt/format.h>

EdgeSmoothing::EdgeSmoothing()
    : program("edge smoothing", ShaderSources::SMOOTH_VERTEX, ShaderSources::SMOOTH_FRAGMENT)
{
    // glUniform1i writes to the program in use. The value stays with the program, so ApplyInto
    // just has to put the texture on unit 0.
    program.Use();
    glUniform1i(program.Uniform("uFrame"), 0);
}

EdgeSmoothing::~EdgeSmoothing()
{
    release();
}

bool EdgeSmoothing::Bind(int newWidth, int newHeight)
{
    // A refused size is remembered, so the same size is neither tried nor logged again each frame;
    // a different size gets a new attempt.
    if (failed && newWidth == width && newHeight == height)
        return false;
    if (newWidth != width || newHeight != height || !framebuffer)
    {
        release();
        failed = false;
        width = newWidth;
        height = newHeight;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; with level 0 alone the texture would count
        // as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            Log::Warning(fmt::format("Edge smoothing: the driver refuses a {} x {} frame texture; frames are "
                                     "drawn without anti-aliasing",
                                     width, height));
            release();
            width = newWidth;
            height = newHeight;
            failed = true;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

void EdgeSmoothing::ApplyInto(GLuint target, GLuint emptyVao) const
{
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    program.Use();
    // Size of one pixel in texture coordinates: an 800 x 600 frame gives 0.00125 and about
    // 0.00167.
    glUniform2f(program.Uniform("uTexel"), 1.0f / static_cast<float>(width),
                1.0f / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Culling and blending stay off on return.
    glEnable(GL_DEPTH_TEST);
}

void EdgeSmoothing::release()
{
    // GL ignores the name 0, so this also works before the first Bind; zeroing the names makes a
    // second call harmless.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    framebuffer = colour = depth = 0;
}
