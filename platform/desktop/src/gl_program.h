#pragma once
// Shader programs of the desktop renderer and blitter: one way to build them and the shader pieces they
// share. Private to the desktop backend; needs a current GL context.

#include <epoxy/gl.h>

#include <string>

namespace platform::desktop::gl {

// The version line (and precision for GLES) every shader of the backend starts with.
const char* ShaderPrefix(bool gles);

// A triangle pair covering the viewport (aPos in -1..1), handing its texture coordinate on as vUv.
extern const char* const kFullScreenVs;

// Compiles both stages and links them; 0 with `error` naming the program, the stage and the driver's log.
GLuint LinkProgram(const char* prefix, const char* vs, const char* fs, const char* name, std::string& error);

}  // namespace platform::desktop::gl
