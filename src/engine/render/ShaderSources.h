#pragma once

// The GLSL ES 3.00 sources of the renderer's programs.
class ShaderSources
{
public:
    // Lit, fogged, shadow-receiving surfaces; INSTANCED takes the model matrix per instance.
    static const char* const LIT_VERTEX;
    static const char* const LIT_FRAGMENT;
    // Depth only, for the shadow map.
    static const char* const DEPTH_VERTEX;
    static const char* const DEPTH_FRAGMENT;
    // Full-screen sky gradient.
    static const char* const SKY_VERTEX;
    static const char* const SKY_FRAGMENT;
    // Full-screen copy of a frame that smooths its edges (EdgeSmoothing).
    static const char* const SMOOTH_VERTEX;
    static const char* const SMOOTH_FRAGMENT;
    // Coloured debug lines.
    static const char* const LINE_VERTEX;
    static const char* const LINE_FRAGMENT;
};
