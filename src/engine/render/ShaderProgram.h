#pragma once

#include "engine/render/Gl.h"

#include <string>
#include <string_view>

// A linked OpenGL ES program from vertex and fragment source. Needs a current context; main
// thread only.
class ShaderProgram
{
public:
    // Compiles both stages with the given #define lines put after the version line and links them.
    // Throws std::runtime_error naming the program and carrying the driver's log on failure.
    ShaderProgram(std::string name, std::string_view vertexSource, std::string_view fragmentSource,
                  std::string_view defines = {});
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Makes the program current.
    void Use() const { glUseProgram(program); }
    // Location of a uniform; -1 (which GL ignores) when the linker removed or never had it.
    GLint Uniform(const char* name) const { return glGetUniformLocation(program, name); }
    GLuint Id() const { return program; }

private:
    GLuint compile(GLenum stage, std::string_view source, std::string_view defines);

    std::string name;
    GLuint program = 0;
};
