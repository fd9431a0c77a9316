/*
 * Builds GL programs from a shared prefix plus one body per stage. LinkProgram compiles the vertex
 * stage, then the fragment stage, and links them; it returns the program's name, or 0 with the
 * driver's log in the caller's string. The failure paths delete what was made before them, so a
 * caller owns something only when the result is not 0.
 */
#include "gl_program.h"

#include <array>

namespace platform::desktop::gl {

namespace {

GLuint Compile(GLenum type, const char* prefix, const char* body, const std::string& name,
               std::string& error) {
    GLuint shader = glCreateShader(type);
    // GL joins the strings in order, so the prefix's #version line stays in front of the body, as
    // GLSL demands.
    const char* sources[] = {prefix, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        // Zero-filled, so the text appended below ends properly even if the driver writes no log.
        std::array<char, 2048> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = "shader " + name + " does not compile: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

const char* ShaderPrefix(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

const char* const kFullScreenVs = R"(
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
    vUv = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

GLuint LinkProgram(const char* prefix, const char* vs, const char* fs, const char* name, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, prefix, vs, std::string(name) + ".vert", error);
    if (v == 0) {
        return 0;
    }
    GLuint f = Compile(GL_FRAGMENT_SHADER, prefix, fs, std::string(name) + ".frag", error);
    if (f == 0) {
        glDeleteShader(v);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // An attached shader is only marked here; GL drops it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        std::array<char, 2048> log{};
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader program ") + name + " does not link: " + log.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace platform::desktop::gl
