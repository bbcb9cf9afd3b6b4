#pragma once
// The one GL the renderer is written against: desktop OpenGL 3.3 core through libepoxy, or
// OpenGL ES 3.0 (WebGL 2) in the browser. The shaders are written once; only this prelude and
// a sampling mode differ between the two.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace gl {
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslPrelude = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
// ES 3.0 has no border colour: text pictures carry a transparent margin and clamp to it.
inline constexpr GLint kClampTransparent = GL_CLAMP_TO_EDGE;
#else
inline constexpr const char* kGlslPrelude = "#version 330 core\n";
// Transparent past the edges (the default border colour is transparent black).
inline constexpr GLint kClampTransparent = GL_CLAMP_TO_BORDER;
#endif

inline void ClearDepth(float depth) {
#ifdef __EMSCRIPTEN__
    glClearDepthf(depth);
#else
    glClearDepth(static_cast<double>(depth));  // core since 1.0; the float form only since 4.1
#endif
}
inline void DepthRange(float nearValue, float farValue) {
#ifdef __EMSCRIPTEN__
    glDepthRangef(nearValue, farValue);
#else
    glDepthRange(static_cast<double>(nearValue), static_cast<double>(farValue));
#endif
}
// Frees what the shader compiler keeps between compiles; the next compile builds it again.
inline void ReleaseCompiler() {
#ifndef __EMSCRIPTEN__
    glReleaseShaderCompiler();  // WebGL has no such call: the browser compiles in its own process
#endif
}
}  // namespace gl
