/*
 * Owns a depth texture and the framebuffer that draws into it, created together by Resize and
 * freed together by release. Resize must succeed before BindForDrawing, since until then the
 * framebuffer is 0, the default one, and the viewport is empty.
 */
#include "engine/render/ShadowMap.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

ShadowMap::~ShadowMap()
{
    release();
}

void ShadowMap::Resize(int newSide)
{
    GLint largest = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    newSide = std::clamp(newSide, 16, static_cast<int>(largest));
    // Compared after clamping, so repeating an oversized request does not reallocate: 8192 under a
    // limit of 4096 matches a side of 4096.
    if (newSide == side)
        return;
    release();
    side = newSide;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Linear filtering with comparison gives 2 x 2 percentage-closer filtering per tap.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup yields 1 where the reference is no farther than the stored depth, meaning lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // Only depth is attached, so colour writes and reads are switched off.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        // This also resets side to 0, so a later call with the same size tries again.
        release();
        throw std::runtime_error(fmt::format("Shadow map framebuffer incomplete (status 0x{:x})", status));
    }
}

void ShadowMap::BindForDrawing() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, side, side);
}

void ShadowMap::release()
{
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    if (texture)
        glDeleteTextures(1, &texture);
    framebuffer = 0;
    texture = 0;
    side = 0;
}
