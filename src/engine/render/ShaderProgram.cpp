/*
 * Compiles a vertex and a fragment source with the same defines and links them into one GL
 * program, deleted by the destructor. A failed compile or link throws std::runtime_error with the
 * driver's log, after deleting the GL objects made so far.
 */
#include "engine/render/ShaderProgram.h"

#include <fmt/format.h>
#include <stdexcept>
#include <vector>

namespace
{
std::string infoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminating zero and is 0 without a log, so one zeroed char keeps
    // data() a valid empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}
} // namespace

ShaderProgram::ShaderProgram(std::string name, std::string_view vertexSource, std::string_view fragmentSource,
                             std::string_view defines)
    : name(std::move(name))
{
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, defines);
    GLuint fragment = 0;
    try
    {
        fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, defines);
    }
    catch (...)
    {
        // A constructor that throws gets no destructor call, so the vertex shader is freed here.
        glDeleteShader(vertex);
        throw;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        std::string log = infoLog(program, true);
        glDeleteProgram(program);
        // The parameter name was moved from; the member holds the text.
        throw std::runtime_error(fmt::format("Shader program \"{}\" failed to link: {}", this->name, log));
    }
}

ShaderProgram::~ShaderProgram()
{
    glDeleteProgram(program);
}

GLuint ShaderProgram::compile(GLenum stage, std::string_view source, std::string_view defines)
{
    // The version line must stay first; defines go right after it.
    std::string text(source);
    size_t lineEnd = text.find('\n');
    // After "#version 300 es" the newline is at 15, so the defines start at 16; they must end in a
    // newline of their own.
    text.insert(lineEnd == std::string::npos ? text.size() : lineEnd + 1, defines);
    GLuint shader = glCreateShader(stage);
    const char* data = text.c_str();
    glShaderSource(shader, 1, &data, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        std::string log = infoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error(fmt::format("Shader program \"{}\": {} stage failed to compile: {}", name,
                                             stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log));
    }
    return shader;
}
