// The yardstick for the game's frame: 60 lit cubes, one draw call each, in the game's window
// (720 x 1280, same GL context and driver), every frame cleared, drawn, finished and swapped
// the way `shunt --stats` times its frames: back to back, or with --fps N paced like the game
// (each frame starts 1/N s after the last one did). Prints one JSON line:
//   {"frames":N,"frame_us_median":x,"frame_us_p99":y}
// scripts/frame-ratios runs it next to the game and reports the ratios.
#include <epoxy/gl.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "devices/sdl/Screenshot.h"
#include "devices/sdl/SdlWindow.h"
#include "platform/FrameStats.h"

namespace {
// A textbook lit surface: per-pixel ambient, Lambert and Blinn-Phong from one sun, the shader a
// small 3D scene starts with. The cubes are the size of the game's blocks on screen.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vNormal;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vNormal = mat3(uModel) * aNormal;
    gl_Position = uViewProj * w;
}
)";

// uSunDir and uViewDir point away from the sun and the eye, hence the negations. One view
// direction serves every pixel because the projection is orthographic.
const char* const kFragment = R"(#version 330 core
in vec3 vNormal;
uniform vec3 uColor;
uniform vec3 uSunDir;
uniform vec3 uViewDir;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 l = -normalize(uSunDir);
    vec3 v = -normalize(uViewDir);
    vec3 color = uColor * (0.35 + 0.8 * max(dot(n, l), 0.0));
    color += 0.25 * pow(max(dot(n, normalize(l + v)), 0.0), 32.0);
    fragColor = vec4(color, 1.0);
}
)";

// A failed compile is printed but the shader is still returned. The link then fails too, and
// glUseProgram raises a GL error.
GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "cube_reference: shader: %s\n", log);
    }
    return s;
}

// 36 vertices, position and normal, counter-clockwise from outside.
std::vector<float> CubeVertices() {
    std::vector<float> out;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            // Each face is built from its normal: u and w are the two other axes, and the four
            // corners go round the square in order. For axis 0 and sign +1, u is y and w is z, and
            // the corners run (0.5, -0.5, -0.5), (0.5, 0.5, -0.5), (0.5, 0.5, 0.5), (0.5, -0.5,
            // 0.5).
            glm::vec3 n(0.0f);
            n[axis] = sign;
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            glm::vec3 c[4];
            for (int i = 0; i < 4; ++i) {
                c[i] = n * 0.5f;
                c[i][u] = (i == 1 || i == 2) ? 0.5f : -0.5f;
                c[i][w] = (i >= 2) ? 0.5f : -0.5f;
            }
            static constexpr int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& tri : kTriangles) {
                glm::vec3 a = c[tri[0]], b = c[tri[1]], d = c[tri[2]];
                // The corner order is the same for both signs, so on the negative faces the
                // triangle's cross product points inward. Swapping two corners turns it outward;
                // without this, face culling would drop the wrong side of those faces.
                if (glm::dot(glm::cross(b - a, d - a), n) < 0.0f) std::swap(b, d);
                for (const glm::vec3& p : {a, b, d}) out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
            }
        }
    return out;
}

// Returns the exit code for bad arguments, so main can return the call directly.
int Usage(const char* why) {
    std::fprintf(stderr, "cube_reference: %s\nusage: shunt_cube_reference [--frames N] [--fps N] [--screenshot FILE]\n", why);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    int fps = 0;  // 0: back to back
    const char* shot = nullptr;  // --screenshot FILE: the last frame as a PNG, to look at
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so the check below rejects that as well.
            // A flag that comes last, without its value, falls through to the unknown-argument
            // branch.
            frames = std::atoi(argv[++i]);
            if (frames <= 0) return Usage("--frames needs a positive count");
        } else if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) {
            fps = std::atoi(argv[++i]);
            if (fps <= 0 || fps > 1000) return Usage("--fps needs a rate from 1 to 1000");
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            shot = argv[++i];
        } else {
            return Usage((std::string("unknown argument ") + argv[i]).c_str());
        }
    }
    std::string why;
    if (!SdlWindow::StartVideo(std::cerr, &why)) {
        std::fprintf(stderr, "cube_reference: %s\n", why.c_str());
        return 1;
    }
    int code = 0;
    {
        // The window lives in this inner block so that it is destroyed before SDL_Quit runs.
        SdlWindow::Config config;
        config.width = 720;
        config.height = 1280;
        config.title = "Shunt cube reference";
        const auto window = SdlWindow::Create(config, &why);
        if (!window) {
            std::fprintf(stderr, "cube_reference: %s\n", why.c_str());
            SDL_Quit();
            return 1;
        }
        int dw = 0, dh = 0;
        window->DrawableSize(dw, dh);

        const GLuint program = glCreateProgram();
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // An attached shader is only marked for deletion here; GL frees it once the program is
        // deleted.
        glDeleteShader(vs);
        glDeleteShader(fs);
        const std::vector<float> cube = CubeVertices();
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(float)), cube.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Each vertex is six floats, 24 bytes: the position at offset 0 and the normal at offset
        // 12.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

        glUseProgram(program);
        const GLint uModel = glGetUniformLocation(program, "uModel");
        const GLint uColor = glGetUniformLocation(program, "uColor");
        // An isometric orthographic view of a 6 x 10 field of cubes that fills the portrait canvas.
        const glm::vec3 forward = glm::normalize(glm::vec3(1.0f, -1.0f, 1.0f));
        const glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f) - forward * 30.0f, glm::vec3(0.0f), glm::vec3(0, 1, 0));
        // World up with its part along forward removed, so up and right span the screen plane. The
        // result is (1, 2, 1) normalized, and cubes placed along the two vectors form an upright
        // grid on screen.
        const glm::vec3 up = glm::normalize(glm::vec3(0, 1, 0) - forward * glm::dot(glm::vec3(0, 1, 0), forward));
        const glm::vec3 right = glm::cross(up, forward);
        // h and w are half extents: 6.5 up and down, about 3.66 to each side, in the window's
        // 720:1280 shape. The outermost cube centres lie at 3.0 sideways and at most 6.05
        // vertically, bobbing included.
        const float h = 6.5f, w = h * 720.0f / 1280.0f;
        const glm::mat4 viewProj = glm::orthoLH_NO(-w, w, -h, h, -100.0f, 100.0f) * view;
        // The camera and light stay fixed, so their uniforms are set once. glUniform calls write
        // to the program in use, so glUseProgram has to come first.
        glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3f(glGetUniformLocation(program, "uSunDir"), -0.4f, -1.0f, 0.7f);
        glUniform3fv(glGetUniformLocation(program, "uViewDir"), 1, glm::value_ptr(forward));

        // The viewport takes the drawable's pixels, which can differ from the window size on a
        // high-density display.
        glViewport(0, 0, dw, dh);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);  // the left-handed view mirrors the winding, as in the game

        FrameStats stats(static_cast<std::size_t>(frames));
        using Clock = std::chrono::steady_clock;
        // These first frames are drawn like the rest but kept out of the statistics.
        const int warmup = 30;
        for (int f = 0; f < warmup + frames; ++f) {
            const auto t0 = Clock::now();
            glClearColor(0.35f, 0.55f, 0.75f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // Animation follows the frame number, not the clock, so every run draws the same
            // pictures whatever its speed.
            const float t = static_cast<float>(f) / 60.0f;
            for (int i = 0; i < 60; ++i) {
                const int col = i % 6, row = i / 6;
                const glm::vec3 at = right * ((static_cast<float>(col) - 2.5f) * 1.2f) +
                                     up * ((static_cast<float>(row) - 4.5f) * 1.3f + 0.2f * std::sin(t + static_cast<float>(i)));
                // The scale applies to the vertices first, then the turn, then the move, so each
                // cube spins about its own centre. The scale must stay uniform, because the vertex
                // shader turns normals with this same matrix.
                glm::mat4 model = glm::translate(glm::mat4(1.0f), at);
                model = glm::rotate(model, t * 0.5f + static_cast<float>(i), glm::vec3(0, 1, 0));
                model = glm::scale(model, glm::vec3(0.8f));
                glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(model));
                glUniform3f(uColor, 0.5f + 0.08f * static_cast<float>(col), 0.45f + 0.05f * static_cast<float>(row), 0.7f);
                glDrawArrays(GL_TRIANGLES, 0, 36);
            }
            // Waits until the GPU is done, so the measured time covers the drawing and not just
            // the queuing of commands.
            glFinish();
            // The picture is read before the swap, because the back buffer's contents are
            // undefined afterwards.
            if (shot && f == warmup + frames - 1) {
                std::vector<std::uint8_t> rgba(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
                glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                std::vector<std::uint8_t> rows(rgba.size());
                const std::size_t stride = static_cast<std::size_t>(dw) * 4;
                // GL returns the bottom row first, so the rows are copied in reverse order to put
                // the top row first.
                for (int y = 0; y < dh; ++y)
                    std::memcpy(rows.data() + static_cast<std::size_t>(y) * stride,
                                rgba.data() + static_cast<std::size_t>(dh - 1 - y) * stride, stride);
                if (!Screenshot::SavePng(shot, rows, dw, dh, &why)) std::fprintf(stderr, "cube_reference: %s\n", why.c_str());
            }
            window->Swap();
            SDL_Event e;
            while (SDL_PollEvent(&e))
                if (e.type == SDL_QUIT) f = warmup + frames;
            // Taken after the swap and the event poll but before the pacing sleep, so waiting for
            // the next frame is not counted.
            if (f >= warmup) stats.Add(std::chrono::duration<double, std::micro>(Clock::now() - t0).count(), 0);
            // A frame that overran finds this moment already past and does not wait. The next one
            // is paced from its own start, so lost time is not made up by a burst of short frames.
            if (fps > 0) std::this_thread::sleep_until(t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps)));
        }
        std::printf("{\"frames\":%zu,\"frame_us_median\":%.2f,\"frame_us_p99\":%.2f}\n", stats.Count(),
                    stats.MedianMicros(), stats.P99Micros());
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        // GL keeps an error flag until it is read, so this one check can catch an error raised by
        // a much earlier call.
        if (glGetError() != GL_NO_ERROR) code = 1;
    }
    SDL_Quit();
    return code;
}
