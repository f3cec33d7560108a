#pragma once

#include "engine/render/Gl.h"
#include "engine/render/ShaderProgram.h"

// Anti-aliasing after the fact, for drivers where multisampling is missing or costly (software
// rasterisers): the frame is drawn into a texture of its own, then copied onto the real target
// through a filter that finds edges by their contrast in brightness and blends each edge pixel
// along the edge with its neighbours. Needs a current context; main thread only.
class EdgeSmoothing
{
public:
    // Builds the filter program; throws std::runtime_error when it does not build.
    EdgeSmoothing();
    ~EdgeSmoothing();
    EdgeSmoothing(const EdgeSmoothing&) = delete;
    EdgeSmoothing& operator=(const EdgeSmoothing&) = delete;

    // Makes sure the texture and depth buffer have this size and binds their framebuffer. Returns
    // false, leaving the binding alone, when the driver refuses them (the frame is then drawn
    // directly).
    bool Bind(int width, int height);
    // Draws the smoothed frame into the framebuffer `target` (left bound), with emptyVao, a vertex
    // array without attributes, for the full-screen triangle.
    void ApplyInto(GLuint target, GLuint emptyVao) const;

private:
    void release();

    ShaderProgram program;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
    bool failed = false;
};
