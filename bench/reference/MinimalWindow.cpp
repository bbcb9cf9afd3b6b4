// The yardstick for the game's start: the least an SDL + GL program with shaders and text does
// before its first picture, in the game's window (720 x 1280, same driver): open the window and
// its context, build one shader pair, render one line of text with SDL_ttf and upload it,
// then clear, draw the text, finish and swap. Prints one JSON line:
//   {"first_frame_ms":x,"peak_rss_mb":y}
// first_frame_ms counts from the program's start (before main), as `shunt --stats` does.
#include <epoxy/gl.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "devices/sdl/SdlWindow.h"

namespace {
// A namespace-scope object is initialized before main's body runs, which puts the SDL start-up
// inside the measured time.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// Shrinks the full-clip-space quad to the middle 60% of the width and 10% of the height, about 432
// x 128 pixels in a 720 x 1280 window.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
    vUv = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos * vec2(0.6, 0.1), 0.0, 1.0);
}
)";

// Only the texture's alpha is used, as the coverage of white text. v is flipped because SDL stores
// the top row first while GL puts v = 0 at the first row uploaded.
const char* const kFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0, 1.0, 1.0, texture(uTex, vec2(vUv.x, 1.0 - vUv.y)).a);
}
)";

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}
}  // namespace

int main() {
    std::string why;
    if (!SdlWindow::StartVideo(std::cerr, &why)) {
        std::fprintf(stderr, "minimal_window: %s\n", why.c_str());
        return 1;
    }
    // Declared outside the block because it is printed after the window is gone.
    double firstFrameMs = 0.0;
    {
        SdlWindow::Config config;
        config.width = 720;
        config.height = 1280;
        config.title = "Shunt minimal window";
        const auto window = SdlWindow::Create(config, &why);
        if (!window) {
            std::fprintf(stderr, "minimal_window: %s\n", why.c_str());
            SDL_Quit();
            return 1;
        }
        const GLuint program = glCreateProgram();
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);

        if (TTF_Init() != 0) {
            std::fprintf(stderr, "minimal_window: %s\n", TTF_GetError());
            return 1;
        }
        TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 48);
        if (!font) {
            std::fprintf(stderr, "minimal_window: %s\n", TTF_GetError());
            return 1;
        }
        SDL_Surface* text = TTF_RenderUTF8_Blended(font, "Shunt", SDL_Color{255, 255, 255, 255});
        // On a little-endian machine ABGR8888 lies in memory as R, G, B, A bytes, the layout the
        // GL_RGBA upload below reads.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_ABGR8888, 0);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter needs mipmaps. Only level 0 is uploaded, so without this
        // line the texture would be incomplete and the text would not show.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // SDL may pad its rows, so GL is told the real row length in pixels: the pitch in bytes
        // over 4. It goes back to 0 after the upload so later uploads are not affected.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

        const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

        int dw = 0, dh = 0;
        window->DrawableSize(dw, dh);
        glViewport(0, 0, dw, dh);
        glClearColor(0.11f, 0.12f, 0.16f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        // Blends the soft glyph edges over the clear colour; without blending the quad would be
        // solid white.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        // Blocks until the GPU has drawn the text, so the time below includes the rendering.
        glFinish();
        window->Swap();
        // The clock stops right after the swap, so the cleanup does not count.
        firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart).count();

        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(text);
        // The font has to be closed while SDL_ttf is still initialized, so before TTF_Quit.
        TTF_CloseFont(font);
        TTF_Quit();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence the 1024. It is a peak, so releasing the window first
    // does not lower it.
    std::printf("{\"first_frame_ms\":%.2f,\"peak_rss_mb\":%.2f}\n", firstFrameMs, static_cast<double>(usage.ru_maxrss) / 1024.0);
    SDL_Quit();
    return 0;
}
