#include "devices/gl/GlRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "devices/gl/GlMeshes.h"
#include "devices/gl/Mipmaps.h"
#include "devices/gl/TextCache.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/Material.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/Text.h"
#include "platform/UIRect.h"

namespace {
// Text cache versions of the overlay line count down from the top, far from the scene texts'.
constexpr std::uint64_t kOverlayKey = ~std::uint64_t{0} - 1;
constexpr float kOverlaySize = 30.0f;
constexpr float kCanvasAspect = UIRect::kWidth / UIRect::kHeight;

// Both lit shaders are compiled once per look (SURFACE, FLAT, TEXTURED defined in front), so
// each runs only its own branch: a software rasteriser pays for every branch it cannot skip.
// FLAT: every triangle of the mesh has one normal (cubes, quads, diamonds) and the view is
// orthographic, so the sun's light, the highlight and the rim are the same all over a face:
// they are worked out per vertex, which gives each face the very colour the per-pixel sum
// would, and the pixels only add what varies across a face (grain, bevel, point lights).
// Looks that differ in little share a program, as each program costs the driver memory for
// the whole run: cubes and the other flat meshes (uBevel), skin with and without a face
// (a clear texture), and gems, whose few pixels take the per-pixel sum even on flat faces.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Per instance: a draw sends every object of one look and mesh at once.
layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMat;
layout(location = 10) in vec4 aColor;
layout(location = 11) in vec3 aEmission;
uniform mat4 uViewProj;
// Unit vectors: towards the sun, towards the viewer, and halfway between (worked out once a
// frame, not once a vertex or pixel).
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uToViewer;
uniform vec3 uHalf;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec4 uVeil;
out vec3 vWorld;
#if FLAT
flat out vec3 vNormal;  // one normal a face: unit length already, and not interpolated
#else
out vec3 vNormal;
#endif
out vec3 vLocal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec3 vEmission;
#if FLAT
// The same at every corner of a face, so nothing is interpolated: the pixel takes them as they
// are. A face of one colour gets its whole colour so; a grainy or painted one what multiplies
// its colour and what is added to it.
#if SOLID
flat out vec3 vFaceColor;
// Without point lights the pixel's colour is vFaceKeep * bevel + vFaceAdd: the emission and an
// open panel's veil taken in here, once a corner instead of once a pixel.
flat out vec3 vFaceKeep;
flat out vec3 vFaceAdd;
#else
flat out vec3 vLight;
flat out vec3 vHighlight;
#endif
out vec2 vFace;      // the position across the face, for the bevel
#endif
#if POINT_COUNT
// A set number of point lights on a flat face (FLAT): a point x on it has the same n.x as its
// corners, so how squarely each light faces it is the face's own number, and the squared
// distance |p - x|^2 = x.x + (p.p - 2 p.x) is a pixel's x.x plus a part linear across the face,
// which interpolates exactly. Four lights a vector.
uniform vec4 uPointPos[8];
out vec4 vPointSpan[(POINT_COUNT + 3) / 4];          // p.p - 2 p.x
flat out vec4 vPointFacing[(POINT_COUNT + 3) / 4];  // max(n.(p - x), 0)
#endif
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vColor = aColor;
    vEmission = aEmission;
    vUv = aUv;
    vWorld = w.xyz;
    vNormal = aNormalMat * aNormal;
    vLocal = aPos;
    gl_Position = uViewProj * w;
#if FLAT
    vec3 n = normalize(vNormal);
    vNormal = n;
    vec3 l = uToLight;
    vec3 v = uToViewer;
#if SURFACE == 3
    float diffuse = max((dot(n, l) + 0.5) / 1.5, 0.0);
#else
    float diffuse = max(dot(n, l), 0.0);
#endif
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + diffuse * uLightColor;
#if SURFACE == 2
    const float shininess = 80.0, strength = 1.0;
    float rim = 1.0 - max(dot(n, v), 0.0);
    light += 0.45 * rim * rim;
#elif SURFACE == 1
    const float shininess = 6.0, strength = 0.04;
#else
    const float shininess = 28.0, strength = 0.22;
#endif
    vec3 highlight = uLightColor * strength * pow(max(dot(n, uHalf), 0.0), shininess);
#if SOLID
    vFaceColor = aColor.rgb * light + highlight;
    vFaceKeep = vFaceColor * (1.0 - uVeil.a);
    vFaceAdd = aEmission * (1.0 - uVeil.a) + uVeil.rgb;
#else
    vLight = light;
    vHighlight = highlight;
#endif
    // The two coordinates of the mesh's own box along the face (its normal is along the third).
    vec3 axis = abs(aNormal);
    vFace = 2.0 * (axis.x > 0.5 ? aPos.yz : axis.y > 0.5 ? aPos.xz : aPos.xy);
#if POINT_COUNT
    for (int i = 0; i < POINT_COUNT; ++i) {
        vec3 p = uPointPos[i].xyz;
        vPointSpan[i >> 2][i & 3] = dot(p, p - 2.0 * w.xyz);
        vPointFacing[i >> 2][i & 3] = max(dot(n, p - w.xyz), 0.0);
    }
#endif
#endif
}
)";

const char* const kLitFragment = R"(
in vec3 vWorld;
#if FLAT
flat in vec3 vNormal;
#else
in vec3 vNormal;
#endif
in vec3 vLocal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec3 vEmission;
#if FLAT
#if SOLID
flat in vec3 vFaceColor;
flat in vec3 vFaceKeep;
flat in vec3 vFaceAdd;
#else
flat in vec3 vLight;
flat in vec3 vHighlight;
#endif
in vec2 vFace;
#endif
#if POINT_COUNT
in vec4 vPointSpan[(POINT_COUNT + 3) / 4];
flat in vec4 vPointFacing[(POINT_COUNT + 3) / 4];
#endif
uniform sampler2D uFace;  // TEXTURED: painted over the base colour
// SURFACE: 0 plastic, 1 stone, 2 gem, 3 skin.
uniform float uBevel;  // FLAT: 1 darkens a cube's edges so neighbours read as separate blocks
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform int uPointCount;
uniform vec4 uPointPos[8];  // xyz position, w 1 / range^2
uniform vec3 uPointColor[8];
uniform vec3 uToViewer;
uniform vec3 uHalf;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec4 uVeil;  // an open panel's dimming: rgb * (1 - a) + veil.rgb (zero: none)
out vec4 fragColor;

float hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.71, 0.113, 0.419));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
#if FLAT
    vec3 n = vNormal;
#else
    vec3 n = normalize(vNormal);
#endif
    vec3 base = vColor.rgb;
#if TEXTURED
    vec4 paint = texture(uFace, vUv);
    base = mix(base, paint.rgb, paint.a);
#endif
#if SURFACE == 1
    {
        // Stone: grainy, with darker flecks.
        float grain = hash(floor(vLocal * 10.0 + 31.0));
        float fleck = step(0.93, hash(floor(vLocal * 23.0 + 7.0)));
        base *= (0.8 + 0.28 * grain) * (1.0 - 0.35 * fleck);
    }
#endif
#if FLAT && SOLID
    vec3 color = vFaceColor;
#elif FLAT
    vec3 color = base * vLight;
#else
    vec3 l = uToLight;
    vec3 v = uToViewer;
#if SURFACE == 3
    float diffuse = max((dot(n, l) + 0.5) / 1.5, 0.0);
#else
    float diffuse = max(dot(n, l), 0.0);
#endif
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 color = base * (ambient + diffuse * uLightColor);
#endif
#if POINTS
    // Only in the programs for objects a point light reaches, and only the lights that reach
    // them: the loop costs a software rasteriser dearly, per pixel and light. w holds
    // 1 / range^2, so a turn takes no square root or division but one inverse root; what
    // scales with the surface colour is summed apart and multiplied once.
    vec3 lit = vec3(0.0), glow = vec3(0.0);
#if POINT_COUNT
    // A set count of lights of one colour (the blocks of a clear blink as one): the loop
    // unrolls, every light is read from a fixed place, and the colour multiplies the sums once.
    float xx = dot(vWorld, vWorld);
    float litSum = 0.0, glowSum = 0.0;
    for (int i = 0; i < POINT_COUNT; ++i) {
        float d2 = max(xx + vPointSpan[i >> 2][i & 3], 1e-8);
        float f = max(1.0 - d2 * uPointPos[i].w, 0.0);
        f *= f;
        litSum += f * vPointFacing[i >> 2][i & 3] * inversesqrt(d2);
        glowSum += f;
    }
    lit = uPointColor[0] * litSum;
    glow = uPointColor[0] * glowSum;
#else
    // Any count up to eight. These programs always have a light, and a software rasteriser
    // runs a loop's body once more, masked, for the test at its top that ends it: tested at
    // the bottom, the body runs once a light.
    int i = 0;
    do {
        vec3 d = uPointPos[i].xyz - vWorld;
        float d2 = max(dot(d, d), 1e-8);
        float f = max(1.0 - d2 * uPointPos[i].w, 0.0);
        f *= f;
        lit += uPointColor[i] * (f * max(dot(n, d), 0.0) * inversesqrt(d2));
        glow += uPointColor[i] * f;
    } while (++i < uPointCount);
#endif
    color += base * lit + 0.15 * glow;
#endif
#if FLAT && !SOLID
    color += vHighlight;
#elif !FLAT
#if SURFACE == 2
    const float shininess = 80.0, strength = 1.0;
#elif SURFACE == 1
    const float shininess = 6.0, strength = 0.04;
#else
    const float shininess = 28.0, strength = 0.22;
#endif
    vec3 h = uHalf;
    color += uLightColor * strength * pow(max(dot(n, h), 0.0), shininess);
#if SURFACE == 2
    float rim = 1.0 - max(dot(n, v), 0.0);
    color += base * 0.45 * rim * rim;
#endif
#endif
#if FLAT
    {
        // Nearer a face's edge than 0.82 of the way from its middle, it darkens; on a cube the
        // larger coordinate across the face says how near (the third, along the normal, is 1).
        vec2 a = abs(vFace);
        float bevel = 1.0 - uBevel * (SURFACE == 1 ? 0.45 : 0.3) * smoothstep(0.82, 0.97, max(a.x, a.y));
#if SOLID && !POINTS
        fragColor = vec4(vFaceKeep * bevel + vFaceAdd, vColor.a);
        return;
#endif
        color *= bevel;
    }
#endif
    fragColor = vec4((color + vEmission) * (1.0 - uVeil.a) + uVeil.rgb, vColor.a);
}
)";

const char* const kUiVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
// The quad in parts: corners with z = 1 move in by these shares of its size, from the left,
// bottom, right and top.
uniform vec4 uInset;
out vec2 vUv;
void main() {
    vec2 high = step(0.0, aPos.xy);
    vec2 p = aPos.xy + aPos.z * ((1.0 - high) * uInset.xy - high * uInset.zw);
    vUv = p + 0.5;
    gl_Position = uMvp * vec4(p, 0.0, 1.0);
}
)";

// Texts come in runs, one draw a run: each vertex carries its place on the canvas, its place
// in the texture, the text's colour and the veil over it.
const char* const kUiTextVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aVeil;
uniform mat4 uMvp;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vVeil;
void main() {
    vUv = aUv;
    vColor = aColor;
    vVeil = aVeil;
    gl_Position = uMvp * vec4(aPos, 0.0, 1.0);
}
)";

// One program per kind of UI quad, so a pixel runs only its own kind: a software rasteriser
// pays for every branch it cannot rule out. MODE: 0 shape (rounded rectangle, circle, panel),
// 1 texts (their outlines baked in; a run of them at once), 5 soft round shadow, 6 a shape's
// face alone (the middle of a large shape, where the shape program would give the face's
// colour anyway). The
// shapes (and the touch marker, a dot and a ring drawn as two circles) share one program, as
// every program the driver builds keeps 0.3-0.6 MB for the whole run: a circle is a rounded
// rectangle whose radius is past half its short side, a panel's shade is a uniform (1, 0 for
// none), and the edge lines a width (below -1e5: none).
const char* const kUiFragment = R"(
in vec2 vUv;
uniform vec4 uColor;
uniform vec2 uSizePx;
uniform float uRadiusPx;
uniform sampler2D uTex;
uniform vec2 uShade;    // shapes: the colour times x + y * height
uniform float uEdgePx;  // shapes: width of each of the two edge lines
uniform vec4 uEdgeOuter;
uniform vec4 uEdgeInner;
uniform vec4 uVeil;     // as in the lit program
#if MODE == 1
flat in vec4 vColor;
flat in vec4 vVeil;
#endif
out vec4 fragColor;
void main() {
#if MODE == 1
    fragColor = vColor * texture(uTex, vUv);
    fragColor.rgb = fragColor.rgb * (1.0 - vVeil.a) + vVeil.rgb;
    return;
#elif MODE == 5
    float r = length(vUv - 0.5) * 2.0;
    fragColor = vec4(uColor.rgb, uColor.a * (1.0 - smoothstep(0.2, 1.0, r)));
#elif MODE == 6
    fragColor = vec4(uColor.rgb * (uShade.x + uShade.y * vUv.y), uColor.a);
#else
    vec2 p = (vUv - 0.5) * uSizePx;
    float r = min(uRadiusPx, min(uSizePx.x, uSizePx.y) * 0.5);
    vec2 q = abs(p) - (uSizePx * 0.5 - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float alpha = clamp(0.5 - d, 0.0, 1.0);
    vec4 face = vec4(uColor.rgb * (uShade.x + uShade.y * vUv.y), uColor.a);
    // d runs from 0 at the border to -inf inside: outer line, inner line, then the face.
    float outer = clamp(d + uEdgePx + 0.5, 0.0, 1.0);
    float inner = clamp(d + 2.0 * uEdgePx + 0.5, 0.0, 1.0);
    face = mix(face, uEdgeInner, inner);
    face = mix(face, uEdgeOuter, outer);
    fragColor = vec4(face.rgb, face.a * alpha);
#endif
    fragColor.rgb = fragColor.rgb * (1.0 - uVeil.a) + uVeil.rgb;
}
)";

GLuint Compile(GLenum type, const char* source, const char* preamble = "") {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {preamble, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("shader: ") + log);
    }
    return s;
}

GLuint Link(const char* vertex, const char* fragment, const char* preamble = "") {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, preamble), fs = Compile(GL_FRAGMENT_SHADER, fragment, preamble);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Detached, the compiled shaders are freed now rather than with the program.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("shader link: ") + log);
    }
    return p;
}

glm::vec4 Vec(Color c) { return {c.r, c.g, c.b, c.a}; }

// Canvas units (y up) to clip space: every UI quad's projection.
const glm::mat4 kCanvasMatrix = glm::ortho(0.0f, UIRect::kWidth, 0.0f, UIRect::kHeight);

float Unit(std::uint32_t x) { return static_cast<float>(Mathf::MixBits(x) >> 8) / 16777216.0f; }

// The UIRect that places a UI element: its own object's, else the nearest parent's.
const UIRect* PlacingRect(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (const UIRect* r = t->gameObject().GetComponent<UIRect>()) return r;
    return nullptr;
}

struct View {
    glm::vec3 position;
    glm::quat rotation;
    float size;
};

// Where the scene's main camera looks from; a scene without one shows only its UI.
View CameraView(Engine& engine) {
    if (Camera* cam = Camera::main(engine)) {
        glm::quat q = cam->transform().rotation();
        if (std::fabs(std::fabs(q.w) - 1.0f) < 1e-6f) q = GlRenderer::IsometricRotation();
        return {cam->transform().position(), q, std::max(0.01f, cam->orthographicSize)};
    }
    const glm::quat q = GlRenderer::IsometricRotation();
    return {glm::vec3(0.0f) - (q * glm::vec3(0, 0, 1)) * 20.0f, q, 1.0f};
}
}  // namespace

GLuint GlRenderer::Upload(int width, int height, const std::uint8_t* rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Every level down to 1 x 1, made here (see Mipmaps.h).
    std::vector<std::uint8_t> level;
    for (int l = 1, w = width, h = height; w > 1 || h > 1; ++l) {
        int hw = 0, hh = 0;
        level = Mipmaps::Halve(l == 1 ? rgba : level.data(), w, h, hw, hh);
        glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, hw, hh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        w = hw;
        h = hh;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

GLuint GlRenderer::TextureFor(const std::shared_ptr<const TextureImage>& image) {
    for (const auto& t : textures_)
        if (t.first == image) return t.second;
    const std::vector<std::uint8_t> pixels = image->Paint();
    const GLuint texture = pixels.empty() ? 0 : Upload(image->width(), image->height(), pixels.data());
    if (!texture) Log::Warning("texture '" + image->name() + "' has no pixels; drawn plain");
    textures_.emplace_back(image, texture ? texture : Upload(1, 1, std::array<std::uint8_t, 4>{255, 255, 255, 255}.data()));
    return textures_.back().second;
}

void GlRenderer::Finish() { glFinish(); }

void GlRenderer::DrawBlank(float r, float g, float b) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

void GlRenderer::DrawBare() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
}

glm::quat GlRenderer::IsometricRotation() { return Transform::QuatFromEuler(Vector3(30.0f, 45.0f, 0.0f)); }

glm::mat4 GlRenderer::ViewProjection(Engine& engine) {
    const View v = CameraView(engine);
    const glm::vec3 forward = v.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 up = v.rotation * glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAtLH(v.position, v.position + forward, up);
    const float h = v.size, w = v.size * kCanvasAspect;
    // Generous depth both ways, a camera placed inside the scene still sees all of it, and no
    // more: a frame draws into a slice of the depth range (see kDepthSlices), with a 32nd of
    // its steps.
    return glm::orthoLH_NO(-w, w, -h, h, -100.0f, 100.0f) * view;
}

bool GlRenderer::SoftwareRenderer() {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") || std::strstr(r, "SWR"));
}

GlRenderer::GlRenderer(int samples, std::unique_ptr<TextRasterizer> text)
    : samples_(std::max(0, samples)), depthSliced_(SoftwareRenderer()) {
    for (int mode = 0; mode < kUiModes; ++mode) {
        if (UiProgramOf(mode) != mode) continue;
        UiProgram& ui = uiPrograms_[static_cast<std::size_t>(mode)];
        char preamble[160];
        std::snprintf(preamble, sizeof preamble, "%s#define MODE %d\n", gl::kGlslPrelude, mode);
        ui.id = Link(mode == 1 ? kUiTextVertex : kUiVertex, kUiFragment, preamble);
        auto U = [&ui](const char* name) { return glGetUniformLocation(ui.id, name); };
        ui.u = {U("uMvp"),   U("uColor"),     U("uSizePx"),    U("uRadiusPx"), U("uShade"),
                U("uEdgePx"), U("uEdgeOuter"), U("uEdgeInner"), U("uVeil"),     U("uInset")};
        glUseProgram(ui.id);
        glUniform1i(U("uTex"), 0);
    }
    glUseProgram(0);
    // The driver builds a shader variant per kind of texture it samples (a power-of-two size
    // or not, one level or more), so the warm-up draws with one of each kind the game has:
    // painted pictures (the face: 192 x 192, mipmapped) and textures sampled the way text
    // is (no mipmaps, transparent border, any size). The clear face is a picture of the
    // face's kind, so skin with and without a face shares the face's variant.
    const std::vector<std::uint8_t> white9(9 * 4, 255);
    std::vector<std::uint8_t> clear9(9 * 4, 255);
    for (std::size_t i = 3; i < clear9.size(); i += 4) clear9[i] = 0;
    clearTexture_ = Upload(3, 3, clear9.data());
    warmTexture_ = Upload(3, 3, white9.data());
    for (int i = 0; i < 2; ++i) {
        GLuint& t = warmTextTextures_[static_cast<std::size_t>(i)];
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, i ? 3 : 1, i ? 3 : 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white9.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl::kClampTransparent);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl::kClampTransparent);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenSamplers(1, &nearestSampler_);
    glSamplerParameteri(nearestSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearestSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearestSampler_, GL_TEXTURE_WRAP_S, gl::kClampTransparent);
    glSamplerParameteri(nearestSampler_, GL_TEXTURE_WRAP_T, gl::kClampTransparent);
    meshes_ = std::make_unique<GlMeshes>();
    text_ = std::make_unique<TextCache>(std::move(text));
    // A full atlas is painted over: the run drawn from it goes first.
    text_->OnAtlasReset([this] { FlushTexts(); });
    texturedRun_.reserve(6 * 96);
    glGenVertexArrays(1, &runVao_);
    glGenBuffers(1, &runVbo_);
    glBindVertexArray(runVao_);
    glBindBuffer(GL_ARRAY_BUFFER, runVbo_);
    {
        constexpr GLsizei stride = sizeof(RunVertex);
        const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(RunVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(RunVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(RunVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(RunVertex, veil)));
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    opaque_.reserve(256);
    instances_.reserve(512);
    batches_.reserve(128);
    transparent_.reserve(64);
    shadows_.reserve(64);
    ui_.reserve(128);
    instancedVaos_.reserve(8);  // one a built-in mesh: the first draw of each mid-game allocates nothing
}

GlRenderer::~GlRenderer() {
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
    if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &runVbo_);
    glDeleteVertexArrays(1, &runVao_);
    glDeleteSamplers(1, &nearestSampler_);
    glDeleteTextures(1, &clearTexture_);
    glDeleteTextures(1, &warmTexture_);
    glDeleteTextures(2, warmTextTextures_.data());
    for (const auto& t : textures_) glDeleteTextures(1, &t.second);
    for (const LitProgram& p : litPrograms_)
        if (p.id) glDeleteProgram(p.id);
    for (const UiProgram& ui : uiPrograms_)
        if (ui.id) glDeleteProgram(ui.id);
}

void GlRenderer::SetDrawableSize(int width, int height) {
    if (width != drawableW_ || height != drawableH_) depthSlice_ = 0;  // a new buffer holds anything
    drawableW_ = std::max(0, width);
    drawableH_ = std::max(0, height);
    viewport_ = CanvasViewport::Fit(drawableW_, drawableH_);
}

void GlRenderer::ResizeTargets() {
    if (samples_ <= 0 || (targetW_ == drawableW_ && targetH_ == drawableH_ && msaaFbo_)) return;
    if (!msaaFbo_) {
        glGenFramebuffers(1, &msaaFbo_);
        glGenRenderbuffers(1, &msaaColor_);
        glGenRenderbuffers(1, &msaaDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, drawableW_, drawableH_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, drawableW_, drawableH_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("multisampling unavailable; drawing without it");
        samples_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targetW_ = drawableW_;
    targetH_ = drawableH_;
}

int GlRenderer::LookOf(const MeshRenderer& renderer, const Material* material) {
    static const Material kDefault;
    const Material& m = material ? *material : kDefault;
    int surface = 0;
    switch (m.surface) {
        case Material::Surface::Plastic: surface = 0; break;
        case Material::Surface::Stone: surface = 1; break;
        case Material::Surface::Gem: surface = 2; break;
        case Material::Surface::Skin: surface = 3; break;
    }
    const bool flat = (renderer.mesh == MeshRenderer::Mesh::Cube || renderer.mesh == MeshRenderer::Mesh::Quad ||
                       renderer.mesh == MeshRenderer::Mesh::Diamond) &&
                      m.surface != Material::Surface::Gem;
    const bool face = m.texture || m.surface == Material::Surface::Skin;
    return surface * 4 + (flat ? 2 : 0) + (face ? 1 : 0);
}

void GlRenderer::WarmUp(Engine& engine) {
    warm_ = true;
    depthSlice_ = 0;  // its clear under a scissor leaves the nearest depth at a pixel
    warmScene_ = engine.ActiveScene();
    // Pictures no scene holds any more go with the scene that had them.
    std::erase_if(textures_, [](const auto& t) {
        if (t.first.use_count() > 1) return false;
        glDeleteTextures(1, &t.second);
        return true;
    });
    // Blended variants only for the looks the scene has see-through objects of: each variant
    // the driver builds is kept for the whole run (a look that turns see-through later builds
    // its variant then).
    std::uint32_t looks = 1u << kParticleLook, blended = 0;
    const auto& renderers = engine.Registered<MeshRenderer>();
    for (std::size_t i = 0; i < renderers.size(); ++i)
        if (auto* mr = static_cast<MeshRenderer*>(renderers[i].typed); !mr->IsDestroyed()) {
            const Material* material = mr->DrawMaterial();
            const std::uint32_t look = 1u << LookOf(*mr, material);
            looks |= look;
            if (material && material->color.a < 0.999f) blended |= look;
            // Paint and upload the scene's pictures now rather than on the frame that shows them.
            if (material && material->texture) TextureFor(material->texture);
        }
    looks &= ~warmLooks_;
    blended &= ~warmBlendedLooks_;
    if (!looks && !blended) return;
    warmLooks_ |= looks;
    warmBlendedLooks_ |= blended;
    const GlMeshes::Mesh& cube = meshes_->Get(MeshRenderer::Mesh::Cube);
    glBindVertexArray(cube.vao);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // A cube too small to cover a pixel centre still builds the variants; nothing shows.
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(1e-4f));
    instances_.assign(1, MakeInstance(model, glm::mat3(1.0f), glm::vec4(1.0f), glm::vec3(0.0f)));
    ++sceneFrame_;
    // Every program is linked first and the compiler's memory handed back before the draws
    // that build the driver's variants, so that building them reuses it.
    // The programs with a set count of lights are drawn in the opaque pass only.
    const auto has = [](std::uint32_t set, int program, bool opaque) {
        const int look = program % kLooks;
        const int n = SetCountOf(program);
        return (set & (1u << look)) != 0 && (n == 0 || (TakesSetCount(look, opaque) && BuiltSetCount(n)));
    };
    for (int program = 0; program < static_cast<int>(litPrograms_.size()); ++program)
        if (has(looks, program, true) || has(blended, program, false)) UseLit(program);
    ReleaseCompiler();
    current_ = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        const bool opaque = pass == 0;
        if (opaque) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        culling_ = -1;
        SetCulling(opaque, false);
        for (int program = 0; program < static_cast<int>(litPrograms_.size()); ++program) {
            if (!has(opaque ? looks : blended, program, opaque)) continue;
            UseLit(program);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, warmTexture_);
            glActiveTexture(GL_TEXTURE0);
            DrawInstances(cube, 0, 1);
        }
        if (!opaque) {
            // The ground shadows: the soft-disc program, depth-tested, blended.
            const UiUniforms& ui = UseUi(5);
            current_ = nullptr;
            glBindVertexArray(meshes_->UiQuad().vao);
            glUniformMatrix4fv(ui.mvp, 1, GL_FALSE, glm::value_ptr(model));
            glDrawArrays(GL_TRIANGLES, 0, meshes_->UiQuad().vertices);
            glBindVertexArray(cube.vao);
        }
    }
    SetCulling(false, false);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    // And every UI program, blended as the UI pass draws.
    if (!warmUi_) {
        warmUi_ = true;
        glEnable(GL_BLEND);
        glBindVertexArray(meshes_->UiQuad().vao);
        const glm::mat4 tiny = glm::scale(glm::mat4(1.0f), glm::vec3(1e-4f));
        for (int mode = 0; mode < kUiModes; ++mode) {
            const UiProgram& ui = uiPrograms_[static_cast<std::size_t>(mode)];
            if (!ui.id || mode == 1) continue;
            glUseProgram(ui.id);
            glUniformMatrix4fv(ui.u.mvp, 1, GL_FALSE, glm::value_ptr(tiny));
            glDrawArrays(GL_TRIANGLES, 0, meshes_->UiQuad().vertices);
        }
        uiCurrent_ = -1;
        // Texts are drawn filtered, and nearest at one texel a pixel, from the atlas or a
        // texture of their own.
        veil_ = {};
        nearestBound_ = false;
        glBindSampler(0, 0);
        for (const bool nearest : {false, true})
            for (GLuint texture : {text_->Atlas(), warmTextTextures_[0], warmTextTextures_[1]}) {
                if (!texture) continue;
                QueueTextured({glm::vec2(0.0f), glm::vec2(1e-4f), 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, glm::vec4(1.0f), texture,
                              nearest);
                FlushTexts();
            }
        UseSampler(false);
        glBindTexture(GL_TEXTURE_2D, 0);
        // An opaque shape's middle is drawn unblended.
        glDisable(GL_BLEND);
        glUseProgram(uiPrograms_[6].id);
        glUniformMatrix4fv(uiPrograms_[6].u.mvp, 1, GL_FALSE, glm::value_ptr(tiny));
        glDrawArrays(GL_TRIANGLES, 0, meshes_->UiQuad().vertices);
        uiCurrent_ = -1;
        // An open panel's depth clear over its hole: the driver clears part of a buffer with a
        // program of its own, built on first use, which would otherwise stall the frame the
        // first panel opens. One pixel, before this frame's own clear.
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport_.x(), viewport_.y(), 1, 1);
        gl::ClearDepth(0.0f);
        glClear(GL_DEPTH_BUFFER_BIT);
        gl::ClearDepth(1.0f);
        glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_BLEND);
    glFinish();
}

void GlRenderer::Draw(Engine& engine) {
    ++draws_;
    if (viewport_.Empty()) return;
    ResizeTargets();
    const bool msaa = samples_ > 0 && msaaFbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, msaa ? msaaFbo_ : 0);
    if (!warm_ || warmScene_ != engine.ActiveScene()) {
        glViewport(viewport_.x(), viewport_.y(), viewport_.width(), viewport_.height());
        WarmUp(engine);
    }
    CollectUi(engine);
    PrepareTexts();
    const std::uint64_t textsReady = text_->Rasterized();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawableW_, drawableH_);
    Camera* cam = Camera::main(engine);
    const Color sky = cam ? cam->backgroundColor : Color{0.11f, 0.12f, 0.16f, 1.0f};
    const glm::vec3 bg = sceneVeil_.Apply({sky.r, sky.g, sky.b});
    // Letterbox bars only when the canvas leaves some: a second full clear costs a visible
    // slice of a software-rendered frame.
    const bool bars = viewport_.x() != 0 || viewport_.y() != 0 || viewport_.width() != drawableW_ ||
                      viewport_.height() != drawableH_;
    if (bars)
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    else
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
    // A clear's frames (point lights, bursts) come out faster after a clear than in a slice:
    // back to back on five cores p99 / median went 2.36-3.26 -> 2.05-2.32 with game / bare as
    // it was, so those clear every frame.
    if (depthClearedEachFrame_ || sceneBusy_) depthSlice_ = 0;
    sceneBusy_ = false;
    const bool clearDepth = !depthSliced_ || depthSlice_ == 0;
    sliceNear_ = depthSliced_ ? 1.0f - static_cast<float>(depthSlice_ + 1) * kDepthSliceWidth : 0.0f;
    gl::DepthRange(sliceNear_, depthSliced_ ? sliceNear_ + kDepthSliceWidth : 1.0f);
    if (depthSliced_) depthSlice_ = (depthSlice_ + 1) % kDepthSlices;
    glClear(GL_COLOR_BUFFER_BIT | (clearDepth ? GL_DEPTH_BUFFER_BIT : 0));

    glViewport(viewport_.x(), viewport_.y(), viewport_.width(), viewport_.height());
    glScissor(viewport_.x(), viewport_.y(), viewport_.width(), viewport_.height());
    glEnable(GL_SCISSOR_TEST);
    if (bars) {
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Hand the clear to the driver now: a software rasteriser's threads then wake and clear
    // while the scene is still being sent, instead of after it.
    glFlush();
    leftOut_ = 0;
    if (Camera::main(engine) && !sceneCovered_) {
        HideUnderHole();
        // No flush between the scene and the UI: the driver then shades each tile's scene and
        // UI in one go, while it is in cache, which costs less than starting the UI's pass
        // early (a flush here made the frame 3-13 % slower, paced and back to back).
        DrawScene(engine);
    }

    if (msaa) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, drawableW_, drawableH_, 0, 0, drawableW_, drawableH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glEnable(GL_SCISSOR_TEST);
        glViewport(viewport_.x(), viewport_.y(), viewport_.width(), viewport_.height());
    }
    DrawUi();
    textsLate_ += text_->Rasterized() - textsReady;
    glDisable(GL_SCISSOR_TEST);
    text_->Trim(draws_);
    // The compiler's built-in function library is several megabytes the driver keeps until told
    // otherwise; with every program of the scene linked, that memory goes back to the heap for
    // the frames to use. A program linked later brings it back for a while.
    ReleaseCompiler();
}

void GlRenderer::ReleaseCompiler() {
    if (!compilerHeld_) return;
    compilerHeld_ = false;
    gl::ReleaseCompiler();
}

void GlRenderer::DrawScene(Engine& engine) {
    const View v = CameraView(engine);
    viewProj_ = ViewProjection(engine);
    viewDir_ = v.rotation * glm::vec3(0, 0, 1);

    // Lights: the first directional light, and the point lights nearest the front of the list.
    glm::vec3 lightDir = Transform::QuatFromEuler(Vector3(50.0f, -30.0f, 0.0f)) * glm::vec3(0, 0, 1);
    glm::vec3 lightColor(0.85f);
    bool haveSun = false;
    int points = 0;
    opaque_.clear();
    transparent_.clear();
    shadows_.clear();
    // Lights, then renderers, each in creation order, from the engine's lists by type.
    const auto& lights = engine.Registered<Light>();
    for (std::size_t i = 0; i < lights.size(); ++i) {
        auto* light = static_cast<Light*>(lights[i].typed);
        if (!light->isActiveAndEnabled()) continue;
        if (!light->enabled) continue;
        const glm::vec3 col = glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
        if (light->type == Light::Type::Directional) {
            if (haveSun) continue;
            haveSun = true;
            lightDir = light->transform().rotation() * glm::vec3(0, 0, 1);
            lightColor = col;
        } else if (points < kLitPointLights) {
            const float range = std::max(0.01f, light->range);
            pointPos_[points] = glm::vec4(light->transform().position(), 1.0f / (range * range));
            pointRange_[points] = range;
            pointColor_[points] = col;
            ++points;
        }
    }
    points_ = points;
    sceneBusy_ = points > 0;
    const auto& renderers = engine.Registered<MeshRenderer>();
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        auto* mr = static_cast<MeshRenderer*>(renderers[i].typed);
        if (!mr->isActiveAndEnabled()) continue;
        if (!mr->enabled) continue;
        if (mr->shadowRadius > 0.0f) shadows_.push_back(mr);
        const Material* m = mr->DrawMaterial();
        const float depth = glm::dot(mr->transform().position() - v.position, viewDir_);
        const glm::mat4 model = mr->transform().localToWorld();
        const GlMeshes::Mesh& mesh = meshes_->Get(mr->mesh);
        // Wholly under an open panel, where the depth test would throw all of it away.
        if (holeCleared_ && !drawAllUnderPanels_ && UnderHole(model, mesh)) {
            ++leftOut_;
            continue;
        }
        const std::uint32_t reach = LightsReaching(model, mesh);
        if (m && m->color.a < 0.999f) {
            transparent_.push_back({mr, m, model, depth, false, 0.0f, reach});
        } else {
            const Vector3 s = mr->transform().lossyScale();
            const float lo = std::min({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
            const float hi = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
            opaque_.push_back({mr, m, model, depth, lo < 0.25f * hi, hi, reach});
        }
    }

    // The lit programs' unit vectors, once a frame.
    toLight_ = -glm::normalize(lightDir);
    toViewer_ = -glm::normalize(viewDir_);
    half_ = glm::normalize(toLight_ + toViewer_);
    lightColor_ = lightColor;
    ++sceneFrame_;
    current_ = nullptr;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    culling_ = 0;
    opaquePass_ = true;
    // Nearest first: the depth test then throws away hidden fragments before they are shaded,
    // which is most of the frame's cost on a software rasteriser. Flat things (the slab, the
    // tiles) go after what stands on them, whose centres may be further away than theirs,
    // the smaller first (the tiles hide most of the slab).
    std::sort(opaque_.begin(), opaque_.end(), [](const MeshItem& a, const MeshItem& b) {
        if (a.flat != b.flat) return b.flat;
        if (a.flat && a.extent != b.extent) return a.extent < b.extent;  // tiles before the slab under them
        // Flat things of one size lie side by side and hide none of each other (the tiles):
        // those the same lights reach go together, one draw.
        if (a.flat && a.lights != b.lights) return a.lights < b.lights;
        return a.depth < b.depth;
    });
    BeginBatches();
    for (const MeshItem& item : opaque_) QueueMesh(item);
    DrawBatches();
    DrawParticles(engine);
    DrawShadows();
    // See-through shapes keep their far side: it shows through the near one.
    opaquePass_ = false;
    SetCulling(false, false);
    if (!transparent_.empty()) {
        std::sort(transparent_.begin(), transparent_.end(),
                  [](const MeshItem& a, const MeshItem& b) { return a.depth > b.depth; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        BeginBatches();
        for (const MeshItem& item : transparent_) QueueMesh(item);
        DrawBatches();
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_DEPTH_TEST);
}

const GlRenderer::LitUniforms& GlRenderer::UseLit(int program) {
    LitProgram& p = litPrograms_[static_cast<std::size_t>(program)];
    if (!p.id) {
        const int look = program % kLooks;
        char preamble[256];
        std::snprintf(preamble, sizeof preamble,
                      "%s#define SURFACE %d\n#define FLAT %d\n#define TEXTURED %d\n#define POINTS %d\n"
                      "#define POINT_COUNT %d\n#define SOLID (FLAT && !TEXTURED && SURFACE != 1)\n",
                      gl::kGlslPrelude, look / 4, (look >> 1) & 1, look & 1, program >= kLooks ? 1 : 0,
                      SetCountOf(program));
        p.id = Link(kLitVertex, kLitFragment, preamble);
        compilerHeld_ = true;
        auto L = [&p](const char* name) { return glGetUniformLocation(p.id, name); };
        p.u = {L("uViewProj"),   L("uToLight"), L("uLightColor"),    L("uPointCount"),   L("uPointPos"),
               L("uPointColor"), L("uToViewer"), L("uAmbientSky"),   L("uAmbientGround"), L("uFace"),
               L("uBevel"),      L("uVeil"),     L("uHalf")};
        glUseProgram(p.id);
        glUniform1i(p.u.face, 1);  // unit 1: the UI pass owns unit 0
        glUniform3f(p.u.ambientSky, 0.52f, 0.54f, 0.62f);
        glUniform3f(p.u.ambientGround, 0.36f, 0.34f, 0.32f);
        current_ = &p;
    }
    if (current_ != &p) {
        glUseProgram(p.id);
        current_ = &p;
    }
    // What every draw of the frame shares goes to each program once, on its first draw.
    if (p.frame != sceneFrame_) {
        p.frame = sceneFrame_;
        glUniformMatrix4fv(p.u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
        glUniform3fv(p.u.toLight, 1, glm::value_ptr(toLight_));
        glUniform3fv(p.u.lightColor, 1, glm::value_ptr(lightColor_));
        glUniform3fv(p.u.toViewer, 1, glm::value_ptr(toViewer_));
        glUniform3fv(p.u.half, 1, glm::value_ptr(half_));
        glUniform4fv(p.u.veil, 1, glm::value_ptr(sceneVeil_.Uniform()));
    }
    return p.u;
}

bool GlRenderer::OneColour(std::uint32_t lights) const {
    const glm::vec3* first = nullptr;
    for (int i = 0; i < points_; ++i)
        if (lights & (1u << i)) {
            if (!first)
                first = &pointColor_[i];
            else if (pointColor_[i] != *first)
                return false;
        }
    return true;
}

void GlRenderer::UseLights(LitProgram& p, std::uint32_t lights, int reads) {
    if (p.lightsFrame == sceneFrame_ && p.lights == lights) return;
    p.lightsFrame = sceneFrame_;
    p.lights = lights;
    glm::vec4 pos[kLitPointLights];
    glm::vec3 color[kLitPointLights];
    int count = 0;
    for (int i = 0; i < points_; ++i)
        if (lights & (1u << i)) {
            pos[count] = pointPos_[i];
            color[count] = pointColor_[i];
            ++count;
        }
    glUniform1i(p.u.pointCount, count);
    // A program for more lights than reach the object reads the rest as lights whose range is
    // next to nothing: 1 - d^2 / range^2 is below zero at every pixel, so each adds exactly 0.
    int sent = count;
    for (; count > 0 && sent < reads; ++sent) {
        pos[sent] = glm::vec4(glm::vec3(pos[0]), 1e30f);
        color[sent] = color[0];
    }
    if (sent > 0) {
        glUniform4fv(p.u.pointPos, sent, glm::value_ptr(pos[0]));
        glUniform3fv(p.u.pointColor, sent, glm::value_ptr(color[0]));
    }
}

GlRenderer::Instance GlRenderer::MakeInstance(const glm::mat4& model, const glm::mat3& normalMat, glm::vec4 color,
                                              glm::vec3 emission) {
    Instance in{};
    std::memcpy(in.model, glm::value_ptr(model), sizeof in.model);
    std::memcpy(in.normalMat, glm::value_ptr(normalMat), sizeof in.normalMat);
    std::memcpy(in.color, glm::value_ptr(color), sizeof in.color);
    std::memcpy(in.emission, glm::value_ptr(emission), sizeof in.emission);
    return in;
}

void GlRenderer::BeginBatches() {
    instances_.clear();
    batches_.clear();
}

void GlRenderer::Queue(const Batch& key, const Instance& instance) {
    // Objects next to each other in drawing order that look alike go in one draw; the order
    // of the draws, and so the picture, stays what one draw per object gives.
    Batch* last = batches_.empty() ? nullptr : &batches_.back();
    if (last && last->program == key.program && last->mesh == key.mesh && last->texture == key.texture &&
        last->bevel == key.bevel && last->cull == key.cull && last->mirrored == key.mirrored && last->lights == key.lights)
        ++last->count;
    else
        batches_.push_back(
            {key.program, key.mesh, key.texture, key.bevel, key.cull, key.mirrored, key.lights, instances_.size(), 1});
    instances_.push_back(instance);
}

std::uint32_t GlRenderer::LightsReaching(const glm::mat4& model, const GlMeshes::Mesh& mesh) const {
    // Point lights fade to nothing at their range: one that cannot reach the object's box adds
    // nothing to any of its pixels. Each draw gets only the lights that reach its objects (a
    // pixel pays for every light in its loop), and none: the program without the loop.
    std::uint32_t lights = 0;
    if (points_ == 0) return lights;
    const glm::vec3 centre(model * glm::vec4(0.5f * (mesh.boundsLo + mesh.boundsHi), 1.0f));
    const glm::vec3 half = 0.5f * (mesh.boundsHi - mesh.boundsLo);
    const glm::mat3 basis(model);
    glm::vec3 extent(0.0f);  // half the world box around the turned, scaled mesh box
    for (int c = 0; c < 3; ++c) extent += glm::abs(basis[c]) * half[c];
    for (int i = 0; i < points_; ++i) {
        const glm::vec3 at(pointPos_[i]);
        const glm::vec3 nearest = glm::clamp(at, centre - extent, centre + extent);
        const glm::vec3 gap = at - nearest;
        if (glm::dot(gap, gap) < pointRange_[i] * pointRange_[i]) lights |= 1u << i;
    }
    return lights;
}

void GlRenderer::FaceViewer(glm::mat4& model, glm::mat3& normalMat) const {
    for (int axis = 0; axis < 3; ++axis)
        if (glm::dot(normalMat[axis], viewDir_) > 0.0f) {  // its + face looks away
            model[axis] = -model[axis];
            normalMat[axis] = -normalMat[axis];
        }
}

void GlRenderer::QueueMesh(const MeshItem& item) {
    static const Material kDefault;
    const Material& m = item.material ? *item.material : kDefault;
    glm::mat4 model = item.model;
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
    const Color e = m.GetColor("_EmissionColor");
    const int look = LookOf(*item.renderer, item.material);
    const bool face = (look & 1) != 0;
    const bool cube = item.renderer->mesh == MeshRenderer::Mesh::Cube;
    // An opaque plain cube (a block, a tile, the slab) as its three faces that look at the
    // viewer, as the bursts' cubes are: half the vertices and triangles, the same picture. Not
    // a painted or grainy one, whose face or grain would come out mirrored.
    const bool corner = opaquePass_ && cube && look == kParticleLook && !cubesWhole_;
    if (corner) FaceViewer(model, normalMat);
    const GlMeshes::Mesh& mesh = corner ? meshes_->CubeCorner() : meshes_->Get(item.renderer->mesh);
    const std::uint32_t lights = item.lights;
    Batch key{};
    key.program = ProgramOf(look, std::popcount(lights),
                            TakesSetCount(look, opaquePass_) && !pointsLooped_ && OneColour(lights));
    key.lights = lights;
    key.mesh = &mesh;
    // A look with a face and a material without one: the clear texture leaves the colour as it is.
    key.texture = !face ? 0 : m.texture ? TextureFor(m.texture) : clearTexture_;
    key.bevel = cube;
    key.cull = opaquePass_ && mesh.closed;
    key.mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
    Queue(key, MakeInstance(model, normalMat, {m.color.r, m.color.g, m.color.b, m.color.a}, {e.r, e.g, e.b}));
}

void GlRenderer::DrawBatches() {
    for (const Batch& b : batches_) {
        UseLit(b.program);
        LitProgram& p = litPrograms_[static_cast<std::size_t>(b.program)];
        if (b.program >= kLooks) UseLights(p, b.lights, SetCountOf(b.program));
        if (const float bevel = b.bevel ? 1.0f : 0.0f; p.bevel != bevel) {
            p.bevel = bevel;
            glUniform1f(p.u.bevel, bevel);
        }
        if (b.texture) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, b.texture);
            glActiveTexture(GL_TEXTURE0);
        }
        SetCulling(b.cull, b.mirrored);
        DrawInstances(*b.mesh, b.first, b.count);
    }
}

void GlRenderer::DrawInstances(const GlMeshes::Mesh& mesh, std::size_t first, std::size_t count) {
    glBindVertexArray(mesh.vao);
    if (!instanceVbo_) glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Each run in a fresh store from its start, so the attributes always point at the same
    // offsets: offsets that moved with the run would make the driver build a new vertex
    // program now and then, mid-game. A fresh store also never waits for draws still reading
    // the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), instances_.data() + first,
                 GL_STREAM_DRAW);
    if (std::find(instancedVaos_.begin(), instancedVaos_.end(), mesh.vao) == instancedVaos_.end()) {
        instancedVaos_.push_back(mesh.vao);
        const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        constexpr GLsizei stride = sizeof(Instance);
        for (GLuint column = 0; column < 4; ++column) {
            glEnableVertexAttribArray(3 + column);
            glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + column * 16));
            glVertexAttribDivisor(3 + column, 1);
        }
        for (GLuint column = 0; column < 3; ++column) {
            glEnableVertexAttribArray(7 + column);
            glVertexAttribPointer(7 + column, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normalMat) + column * 12));
            glVertexAttribDivisor(7 + column, 1);
        }
        glEnableVertexAttribArray(10);
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
        glVertexAttribDivisor(10, 1);
        glEnableVertexAttribArray(11);
        glVertexAttribPointer(11, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
        glVertexAttribDivisor(11, 1);
    }
    if (mesh.ebo)
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indices, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    else
        glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.vertices, static_cast<GLsizei>(count));
}

const GlRenderer::UiUniforms& GlRenderer::UseUi(int mode) {
    const int index = UiProgramOf(mode);
    const UiProgram& ui = uiPrograms_[static_cast<std::size_t>(index)];
    if (uiCurrent_ != index) {
        glUseProgram(ui.id);
        uiCurrent_ = index;
    }
    return ui.u;
}

void GlRenderer::DrawShadows() {
    if (shadows_.empty()) return;
    SetCulling(false, false);
    const UiUniforms& u = UseUi(5);
    current_ = nullptr;
    glUniform4fv(u.veil, 1, glm::value_ptr(sceneVeil_.Uniform()));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(meshes_->UiQuad().vao);
    glUniform4f(u.color, 0.0f, 0.0f, 0.02f, 0.38f);
    for (const MeshRenderer* mr : shadows_) {
        const Vector3 at = mr->transform().position();
        // Just above the ground, so the ground's own depth does not hide it; what stands in
        // front of it still does.
        glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(at.x, mr->shadowGroundY + 0.004f, at.z));
        model = glm::rotate(model, glm::radians(90.0f), glm::vec3(1, 0, 0));
        model = glm::scale(model, glm::vec3(2.0f * mr->shadowRadius));
        const glm::mat4 mvp = viewProj_ * model;
        glUniformMatrix4fv(u.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        glDrawArrays(GL_TRIANGLES, 0, meshes_->UiQuad().vertices);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::SetCulling(bool cull, bool mirrored) {
    const int want = !cull ? 0 : mirrored ? 2 : 1;
    if (want == culling_) return;
    if (want == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        if (culling_ <= 0) glEnable(GL_CULL_FACE);
        glFrontFace(want == 1 ? GL_CW : GL_CCW);
    }
    culling_ = want;
}

void GlRenderer::DrawParticles(Engine& engine) {
    // Drawn in the opaque pass, where a cube's far faces are culled: each particle is the
    // cube's corner whose three faces look at the viewer, mirrored into place, for half the
    // vertices and triangles the driver would set up.
    const bool corner = opaquePass_ && !cubesWhole_;
    Batch key{};
    // The counted loop: a burst's cubes cover few pixels each, so a set count's work at
    // every corner would cost more than it saves them.
    key.program = ProgramOf(kParticleLook, points_, false);
    key.lights = (1u << points_) - 1;  // bursts fly out around the lights: all of them
    key.mesh = corner ? &meshes_->CubeCorner() : &meshes_->Get(MeshRenderer::Mesh::Cube);
    key.cull = opaquePass_ && !corner;
    BeginBatches();
    const double now = engine.time().timePrecise();
    const auto& systems = engine.Registered<ParticleSystem>();
    for (std::size_t s = 0; s < systems.size(); ++s) {
        auto* ps = static_cast<ParticleSystem*>(systems[s].typed);
        if (ps->IsDestroyed() || !ps->IsPlaying()) continue;
        const float age = static_cast<float>(now - ps->PlayStartTime());
        if (age < 0.0f || age > ps->lifetime || ps->lifetime <= 0.0f) continue;
        const float life = age / ps->lifetime;
        const glm::vec3 origin = ps->transform().position();
        const glm::vec4 col = Vec(ps->color);
        // Fresh bursts glow, then settle into the lit colour.
        const float glow = 0.6f * (1.0f - life);
        const glm::vec3 emission = glm::vec3(col) * glow;
        for (int i = 0; i < ps->count; ++i) {
            const std::uint32_t k = ps->Seed() ^ (static_cast<std::uint32_t>(i) * 0x9e3779b9u);
            const float yaw = 6.2831853f * Unit(k);
            const float up = 0.25f + 0.75f * Unit(k + 1);
            const float flat = std::sqrt(std::max(0.0f, 1.0f - up * up));
            const glm::vec3 dir(flat * std::cos(yaw), up, flat * std::sin(yaw));
            const float speed = ps->speed * (0.55f + 0.45f * Unit(k + 2));
            glm::vec3 p = origin + dir * speed * age;
            p.y -= 0.5f * ps->gravity * age * age;
            const float edge = ps->size * std::sqrt(1.0f - life);
            glm::mat4 model = glm::translate(glm::mat4(1.0f), p);
            model = glm::rotate(model, age * 6.0f + yaw, glm::normalize(glm::vec3(Unit(k + 3), 1.0f, Unit(k + 4))));
            model = glm::scale(model, glm::vec3(edge));
            glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
            if (corner) FaceViewer(model, normalMat);
            sceneBusy_ = true;
            Queue(key, MakeInstance(model, normalMat, {col.r, col.g, col.b, 1.0f}, emission));
        }
    }
    DrawBatches();
}

void GlRenderer::CollectUi(Engine& engine) {
    ui_.clear();
    // Images and texts from the engine's lists, put back into creation order within a layer.
    const auto add = [&](Component* c, bool enabled, bool image) {
        if (!enabled || !c->isActiveAndEnabled()) return;
        const UIRect* rect = PlacingRect(c->gameObject());
        ui_.push_back({rect ? rect->order : 0, c->CreationIndex(), c, image});
    };
    const auto& images = engine.Registered<Image>();
    for (std::size_t i = 0; i < images.size(); ++i)
        add(images[i].component, static_cast<const Image*>(images[i].typed)->enabled, true);
    const auto& texts = engine.Registered<Text>();
    for (std::size_t i = 0; i < texts.size(); ++i)
        add(texts[i].component, static_cast<const Text*>(texts[i].typed)->enabled, false);
    std::sort(ui_.begin(), ui_.end(), [](const UiItem& a, const UiItem& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });

    // An opaque backdrop is drawn as a clear of the canvas: nothing before it shows.
    uiFrom_ = 0;
    sceneCovered_ = false;
    for (std::size_t i = ui_.size(); i-- > 0;) {
        if (!ui_[i].image) continue;
        const auto& image = static_cast<const Image&>(*ui_[i].component);
        const int mode = ImageMode(image);
        if (ImageColor(image).a >= 1.0f && Backdrop(image, ImageQuad(image), mode)) {
            uiFrom_ = i;
            sceneCovered_ = true;
            break;
        }
    }

    // The topmost large opaque card (an open panel): what is drawn before it and lies
    // under it is hidden.
    hole_ = {};
    const float px = 1.0f / std::max(1e-6f, viewport_.PixelsPerUnit());
    for (std::size_t i = ui_.size(); i-- > 0;) {
        if (!ui_[i].image) continue;
        const auto& image = static_cast<const Image&>(*ui_[i].component);
        const int mode = ImageMode(image);
        if (mode != 0 && mode != 3) continue;
        const UiQuad q = ImageQuad(image);
        if (ImageColor(image).a < 0.999f || q.rotation != 0.0f) continue;
        if (std::fabs(q.size.x * q.size.y) < 0.25f * UIRect::kWidth * UIRect::kHeight) continue;
        const Vector3 s = image.gameObject().transform().lossyScale();
        const float scale = std::min(std::fabs(s.x), std::fabs(s.y));
        // Inside its rounded corners and its edge lines, with a pixel to spare, the card is
        // fully opaque.
        const float inset = std::max(image.cornerRadius, 2.0f * image.edgeWidth) * scale + 2.0f * px;
        const glm::vec2 half = glm::abs(q.size) * 0.5f - glm::vec2(inset);
        if (half.x <= 0.0f || half.y <= 0.0f) continue;
        hole_ = {true, q.center - half, q.center + half, i};
        break;
    }

    // Each scrim dims everything drawn before its panel: the scene, and the UI below it.
    Veil above;
    for (std::size_t i = ui_.size(); i-- > 0;) {
        ui_[i].veil = above;
        if (!ui_[i].image) continue;
        const glm::vec4 scrim = Vec(static_cast<const Image&>(*ui_[i].component).scrim);
        if (scrim.a > 0.0f) above = Veil::Scrim(glm::min(scrim, glm::vec4(1.0f))).Then(above);
    }
    sceneVeil_ = above;
}

void GlRenderer::PrepareTexts() {
    // Writing into the atlas after this frame has drawn from it makes a software driver finish
    // everything drawn so far first (1-5 ms, in the frames where a count-up or a caption brings
    // a new text), so every text is looked up now, before the frame draws anything.
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint64_t resets = text_->AtlasResets();
        UiQuad quad;
        for (const UiItem& item : ui_)
            if (!item.image) TextQuad(*item.component, quad);
        if (!overlayLine_.empty()) Label(kOverlayKey - overlayVersion_, overlayLine_.c_str(), kOverlaySize, true);
        // An emptied atlas dropped the texts looked up before it: once more for those.
        if (text_->AtlasResets() == resets) break;
    }
}

bool GlRenderer::Hole::Covers(const UiQuad& q) const {
    if (!open) return false;
    // A rotated quad is bounded by the circle through its corners.
    const glm::vec2 half = q.rotation == 0.0f ? glm::abs(q.size) * 0.5f : glm::vec2(glm::length(q.size) * 0.5f);
    return q.center.x - half.x >= lo.x && q.center.y - half.y >= lo.y && q.center.x + half.x <= hi.x &&
           q.center.y + half.y <= hi.y;
}

void GlRenderer::HideUnderHole() {
    holeCleared_ = false;
    if (!hole_.open) return;
    // Nearest depth over the hole: the scene's pixels there are rejected before they are
    // shaded. A scissored clear, as a quad would run a fragment program on every pixel of it.
    if (!ScissorTo(hole_.lo, hole_.hi)) return;
    // This frame's nearest, which the frames after it draw in front of.
    gl::ClearDepth(sliceNear_);
    glClear(GL_DEPTH_BUFFER_BIT);
    gl::ClearDepth(1.0f);
    glScissor(viewport_.x(), viewport_.y(), viewport_.width(), viewport_.height());
    holeCleared_ = true;
}

bool GlRenderer::UnderHole(const glm::mat4& model, const GlMeshes::Mesh& mesh) const {
    // The box round the mesh, on the canvas: the scene's projection maps onto it whole.
    const glm::mat4 toClip = viewProj_ * model;
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner((c & 1) ? mesh.boundsHi.x : mesh.boundsLo.x, (c & 2) ? mesh.boundsHi.y : mesh.boundsLo.y,
                               (c & 4) ? mesh.boundsHi.z : mesh.boundsLo.z);
        const glm::vec4 p = toClip * glm::vec4(corner, 1.0f);
        if (p.w <= 0.0f) return false;
        const glm::vec2 at = (glm::vec2(p) / p.w * 0.5f + 0.5f) * glm::vec2(UIRect::kWidth, UIRect::kHeight);
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
    }
    return lo.x >= hole_.lo.x && lo.y >= hole_.lo.y && hi.x <= hole_.hi.x && hi.y <= hole_.hi.y;
}

bool GlRenderer::ScissorTo(glm::vec2 lo, glm::vec2 hi) {
    // The pixels whose centres lie inside, as the rasteriser would cover them, on the canvas.
    const Vector2 a = viewport_.ToPixels(Vector2(lo.x, lo.y)), b = viewport_.ToPixels(Vector2(hi.x, hi.y));
    const auto edge = [](float v, int from, int to) {
        return std::clamp(static_cast<int>(std::ceil(v - 0.5f)), from, to);
    };
    const int x0 = edge(a.x, viewport_.x(), viewport_.x() + viewport_.width());
    const int x1 = edge(b.x, viewport_.x(), viewport_.x() + viewport_.width());
    const int y0 = edge(a.y, viewport_.y(), viewport_.y() + viewport_.height());
    const int y1 = edge(b.y, viewport_.y(), viewport_.y() + viewport_.height());
    if (x1 <= x0 || y1 <= y0) return false;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    return true;
}

void GlRenderer::DrawAroundHole(glm::vec4 color) {
    // The canvas less the hole, in four bands of the face-only program: no edge of its own,
    // so their shared edges stay seamless.
    const glm::vec2 canvas(UIRect::kWidth, UIRect::kHeight);
    const glm::vec2 lo = glm::clamp(hole_.lo, glm::vec2(0.0f), canvas), hi = glm::clamp(hole_.hi, glm::vec2(0.0f), canvas);
    const UiUniforms& u = UseUi(6);
    glUniform4fv(u.color, 1, glm::value_ptr(color));
    glUniform4fv(u.veil, 1, glm::value_ptr(veil_.Uniform()));
    glUniform4f(u.inset, 0.0f, 0.0f, 0.0f, 0.0f);
    SetShade(u, 0);
    const auto band = [&](glm::vec2 a, glm::vec2 b) {
        if (b.x <= a.x || b.y <= a.y) return;
        // Made as every other quad's matrix is: the hole's edges can fall on pixel centres, and
        // which side takes such a pixel must agree with what drew the hole.
        glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3((a + b) * 0.5f, 0.0f));
        model = glm::scale(model, glm::vec3(b - a, 1.0f));
        const glm::mat4 mvp = kCanvasMatrix * model;
        glUniformMatrix4fv(u.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        glDrawArrays(GL_TRIANGLES, 0, meshes_->UiQuad().vertices);
    };
    band({0.0f, hi.y}, canvas);
    band({0.0f, 0.0f}, {canvas.x, lo.y});
    band({0.0f, lo.y}, {lo.x, hi.y});
    band({hi.x, lo.y}, {canvas.x, hi.y});
}

void GlRenderer::QueueTextured(const UiQuad& quad, glm::vec4 uv, glm::vec4 color, GLuint texture, bool nearest) {
    if (quad.size.x <= 0.0f || quad.size.y <= 0.0f || color.a <= 0.0f) return;
    // The quad's corners, turned as a model matrix rotating about z would turn them.
    const glm::vec2 half = quad.size * 0.5f;
    glm::vec2 ax(half.x, 0.0f), ay(0.0f, half.y);
    if (quad.rotation != 0.0f) {
        const float a = glm::radians(quad.rotation), c = std::cos(a), sn = std::sin(a);
        ax = half.x * glm::vec2(c, sn);
        ay = half.y * glm::vec2(-sn, c);
    }
    QueueCorners({quad.center - ax - ay, quad.center + ax - ay, quad.center + ax + ay, quad.center - ax + ay}, uv, color,
                 texture, nearest);
}

void GlRenderer::QueueCorners(const std::array<glm::vec2, 4>& at, glm::vec4 uv, glm::vec4 color, GLuint texture,
                              bool nearest) {
    const glm::vec2 bl = at[0], br = at[1], tr = at[2], tl = at[3];
    if (!texturedRun_.empty() &&
        (texture != runTexture_ || nearest != runNearest_ || texturedRun_.size() + 6 > texturedRun_.capacity()))
        FlushTexts();
    runTexture_ = texture;
    runNearest_ = nearest;
    const glm::vec4 veil = veil_.Uniform();
    const auto corner = [&](glm::vec2 p, float u, float v) {
        texturedRun_.push_back({p.x, p.y, u, v, {color.r, color.g, color.b, color.a}, {veil.r, veil.g, veil.b, veil.a}});
    };
    // uv: left, top, right, bottom; the texture's rows run from the top.
    corner(bl, uv.x, uv.w);
    corner(br, uv.z, uv.w);
    corner(tr, uv.z, uv.y);
    corner(bl, uv.x, uv.w);
    corner(tr, uv.z, uv.y);
    corner(tl, uv.x, uv.y);
}

void GlRenderer::FlushTexts() {
    if (texturedRun_.empty()) return;
    const UiUniforms& u = UseUi(1);
    glUniformMatrix4fv(u.mvp, 1, GL_FALSE, glm::value_ptr(kCanvasMatrix));
    glBindVertexArray(runVao_);
    glBindBuffer(GL_ARRAY_BUFFER, runVbo_);
    // A fresh store each run: it never waits for a draw still reading the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(texturedRun_.size() * sizeof(RunVertex)), texturedRun_.data(),
                 GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_2D, runTexture_);
    UseSampler(runNearest_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(texturedRun_.size()));
    texturedRun_.clear();
    glBindVertexArray(meshes_->UiQuad().vao);
}

void GlRenderer::DrawUi() {
    uiCurrent_ = -1;
    glActiveTexture(GL_TEXTURE0);
    nearestBound_ = false;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(meshes_->UiQuad().vao);
    for (std::size_t i = uiFrom_; i < ui_.size(); ++i) {
        const UiItem& item = ui_[i];
        // Up to the open panel, only what shows around it.
        const bool under = hole_.open && i < hole_.owner;
        veil_ = item.veil;
        if (item.image) {
            FlushTexts();  // the texts before it go first
            DrawImage(*item.component, under);
        } else {
            DrawText(*item.component, under);
        }
    }
    FlushTexts();
    veil_ = {};
    if (!overlayLine_.empty()) {
        constexpr float kStrip = 56.0f;
        DrawRect({UIRect::kWidth / 2, UIRect::kHeight - kStrip / 2}, {UIRect::kWidth, kStrip}, 0.0f,
                 {0.0f, 0.0f, 0.0f, 0.75f}, 0.0f, 0);
        DrawLabel(kOverlayKey - overlayVersion_, overlayLine_.c_str(), kOverlaySize, true, {UIRect::kWidth / 2, UIRect::kHeight - kStrip / 2},
                  glm::vec4(1.0f));
        FlushTexts();
    }
    UseSampler(false);
    glDisable(GL_BLEND);
}

void GlRenderer::UseSampler(bool nearest) {
    if (nearest == nearestBound_) return;
    nearestBound_ = nearest;
    glBindSampler(0, nearest ? nearestSampler_ : 0);
}

void GlRenderer::DrawRect(glm::vec2 center, glm::vec2 size, float rotationDegrees, glm::vec4 color, float radius,
                          int mode, const UiEdge& edge) {
    if (size.x <= 0.0f || size.y <= 0.0f || (color.a <= 0.0f && edge.width <= 0.0f)) return;
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(center, 0.0f));
    if (rotationDegrees != 0.0f) model = glm::rotate(model, glm::radians(rotationDegrees), glm::vec3(0, 0, 1));
    model = glm::scale(model, glm::vec3(size, 1.0f));
    const glm::mat4 mvp = kCanvasMatrix * model;
    const float ppu = viewport_.PixelsPerUnit();
    const float edgePx = edge.width * ppu;
    const glm::vec2 sizePx = size * ppu;
    const bool shape = UiProgramOf(mode) == 0;
    const glm::vec2 inset =
        shape && !shapesWhole_ ? ShapeInset(sizePx, mode == 2 ? 1e9f : radius * ppu, edgePx, color.a <= 0.0f)
                                : glm::vec2(0.0f);
    const bool inParts = inset.x > 0.0f;
    glm::vec4 frameInset(inset, inset);  // left, bottom, right, top
    bool middleDone = false;
    if (inParts && color.a >= 1.0f && mode != 3 && rotationDegrees == 0.0f) {
        // An opaque face of one colour: its middle as a clear of the whole pixels in it, which
        // costs a software rasteriser a seventh of a flat fill. The frame's inner corners go
        // to those pixels' edges, so that it draws the rest.
        const Vector2 lo = viewport_.ToPixels(Vector2(center.x - 0.5f * size.x, center.y - 0.5f * size.y));
        const Vector2 hi = viewport_.ToPixels(Vector2(center.x + 0.5f * size.x, center.y + 0.5f * size.y));
        const glm::vec2 m = inset * sizePx;
        const int x0 = std::max(static_cast<int>(std::ceil(lo.x + m.x)), viewport_.x());
        const int y0 = std::max(static_cast<int>(std::ceil(lo.y + m.y)), viewport_.y());
        const int x1 = std::min(static_cast<int>(std::floor(hi.x - m.x)), viewport_.x() + viewport_.width());
        const int y1 = std::min(static_cast<int>(std::floor(hi.y - m.y)), viewport_.y() + viewport_.height());
        if (x1 > x0 && y1 > y0) {
            glScissor(x0, y0, x1 - x0, y1 - y0);
            const glm::vec3 c = veil_.Apply(glm::vec3(color));
            glClearColor(c.r, c.g, c.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glScissor(viewport_.x(), viewport_.y(), viewport_.width(), viewport_.height());
            frameInset = {(static_cast<float>(x0) - lo.x) / sizePx.x, (static_cast<float>(y0) - lo.y) / sizePx.y,
                          (hi.x - static_cast<float>(x1)) / sizePx.x, (hi.y - static_cast<float>(y1)) / sizePx.y};
            middleDone = true;
        }
    }
    if (inParts && color.a > 0.0f && !middleDone) {  // a clear face (a ring) leaves its middle as it is
        const UiUniforms& f = UseUi(6);
        glUniformMatrix4fv(f.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        glUniform4fv(f.color, 1, glm::value_ptr(color));
        glUniform4fv(f.veil, 1, glm::value_ptr(veil_.Uniform()));
        glUniform4fv(f.inset, 1, glm::value_ptr(frameInset));
        SetShade(f, mode);
        // Opaque, it needs no blending, which is a good part of a software rasteriser's cost.
        const bool opaque = color.a >= 1.0f;
        if (opaque) glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLES, GlMeshes::kUiInnerFirst, GlMeshes::kUiInnerVertices);
        if (opaque) glEnable(GL_BLEND);
    }
    const UiUniforms& u = UseUi(mode);
    glUniformMatrix4fv(u.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform4fv(u.color, 1, glm::value_ptr(color));
    glUniform4fv(u.veil, 1, glm::value_ptr(veil_.Uniform()));
    glUniform2fv(u.sizePx, 1, glm::value_ptr(sizePx));
    if (shape) SetShape(u, mode, radius * ppu, edgePx, edge);
    if (inParts) {
        glUniform4fv(u.inset, 1, glm::value_ptr(frameInset));
        glDrawArrays(GL_TRIANGLES, GlMeshes::kUiFrameFirst, GlMeshes::kUiFrameVertices);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, meshes_->UiQuad().vertices);
    }
}

glm::vec2 GlRenderer::ShapeInset(glm::vec2 sizePx, float radiusPx, float edgePx, bool clearFace) {
    // Where the shape program's distance d to the border is at most -(2 e + 1) (past both edge
    // lines of width e, and a pixel inside the border), it gives the face's colour, fully
    // covered. With r the corner's radius, that holds in the rectangle m in from every side:
    // along a side d <= -m, and across a corner's circle d <= sqrt(2) (r - m) - r.
    const float e = std::max(edgePx, 0.0f);
    const float r = std::min(radiusPx, 0.5f * std::min(sizePx.x, sizePx.y));
    const float m = std::max(2.0f * e + 1.0f, (1.0f - 0.70710678f) * r + 0.70710678f * (2.0f * e + 1.0f));
    // Only a middle large enough to pay for a second draw; a clear face (a ring) has no
    // middle to draw, so any middle saves its pixels.
    constexpr float kMinMiddlePx = 4000.0f;
    const glm::vec2 middle = sizePx - 2.0f * m;
    if (middle.x < (clearFace ? 1.0f : 8.0f) || middle.y < (clearFace ? 1.0f : 8.0f) ||
        (!clearFace && middle.x * middle.y < kMinMiddlePx))
        return glm::vec2(0.0f);
    return glm::vec2(m) / sizePx;
}

void GlRenderer::DrawTouchMarker(const UiQuad& quad, glm::vec4 color) {
    // A fingertip, so it reads as "touch here": a dot of 0.42 R inside a ring from 0.7 R to
    // 0.9 R, drawn as a circle and as a clear circle whose two edge lines are the ring.
    const float r = 0.5f * std::min(quad.size.x, quad.size.y);
    DrawRect(quad.center, glm::vec2(0.84f * r), quad.rotation, color, 0.0f, 2);
    UiEdge ring;
    ring.width = 0.1f * r;
    ring.outer = ring.inner = {color.r, color.g, color.b, 0.8f * color.a};
    DrawRect(quad.center, glm::vec2(1.8f * r), quad.rotation, {color.r, color.g, color.b, 0.0f}, 0.0f, 2, ring);
}

void GlRenderer::SetShade(const UiUniforms& u, int mode) {
    if (mode == 3)
        glUniform2f(u.shade, 0.92f, 0.16f);  // a touch darker at the bottom
    else
        glUniform2f(u.shade, 1.0f, 0.0f);
}

void GlRenderer::SetShape(const UiUniforms& u, int mode, float radiusPx, float edgePx, const UiEdge& edge) {
    glUniform1f(u.radiusPx, mode == 2 ? 1e9f : radiusPx);
    SetShade(u, mode);
    // Lines that far outside leave every pixel of the face as it is.
    glUniform1f(u.edgePx, edgePx > 0.0f ? edgePx : -1e6f);
    if (edgePx > 0.0f) {
        glUniform4fv(u.edgeOuter, 1, glm::value_ptr(edge.outer));
        glUniform4fv(u.edgeInner, 1, glm::value_ptr(edge.inner));
    }
}

GlRenderer::UiQuad GlRenderer::ImageQuad(const Component& component) const {
    const GameObject& object = component.gameObject();
    const UIRect* rect = object.GetComponent<UIRect>();
    const Vector3 p = object.transform().position();
    const Vector3 s = object.transform().lossyScale();
    const glm::vec2 size = rect ? rect->ScaledSize() : glm::vec2(100.0f * std::fabs(s.x), 100.0f * std::fabs(s.y));
    return {{p.x, p.y}, size, object.transform().eulerAngles().z};
}

glm::vec4 GlRenderer::ImageColor(const Image& image) {
    glm::vec4 color = Vec(image.color);
    if (const Button* b = image.gameObject().GetComponent<Button>()) {
        if (b->IsPressed())
            color = glm::vec4(glm::vec3(color) * 0.78f, color.a);
        else if (b->IsHovered())
            color = glm::vec4(glm::mix(glm::vec3(color), glm::vec3(1.0f), 0.15f), color.a);
        if (!b->interactable) color.a *= 0.55f;
    }
    return color;
}

int GlRenderer::ImageMode(const Image& image) {
    if (image.sprite == "circle" || image.sprite == "dot" || image.sprite == "ring") return 2;
    if (image.sprite == "panel" || image.sprite == "button") return 3;
    if (image.sprite == "hand") return 4;
    return 0;
}

void GlRenderer::DrawImage(const Component& component, bool hidden) {
    const auto& image = static_cast<const Image&>(component);
    const GameObject& object = image.gameObject();
    const UiQuad quad = ImageQuad(image);
    const glm::vec4 color = ImageColor(image);
    const int mode = ImageMode(image);
    if (hidden && hole_.Covers(quad)) return;
    const bool backdrop = Backdrop(image, quad, mode);
    if (backdrop && color.a >= 1.0f) {
        // Opaque: the same pixels as a cleared canvas, for none of a quad's shading.
        const glm::vec3 c = veil_.Apply(glm::vec3(color));
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (backdrop && hidden) {
        DrawAroundHole(color);  // see-through: only its part around the hole
        return;
    }
    if (mode == 4) {
        DrawTouchMarker(quad, color);
        return;
    }
    const Vector3 s = object.transform().lossyScale();
    const float scale = std::min(std::fabs(s.x), std::fabs(s.y));
    UiEdge edge;
    if (image.edgeWidth > 0.0f) {
        edge.width = image.edgeWidth * scale;
        edge.outer = Vec(image.edgeOuter);
        edge.inner = Vec(image.edgeInner);
        edge.outer.a *= color.a;
        edge.inner.a *= color.a;
    }
    DrawRect(quad.center, quad.size, quad.rotation, color, image.cornerRadius * scale, mode, edge);
}

bool GlRenderer::Backdrop(const Image& image, const UiQuad& quad, int mode) {
    return mode == 0 && image.cornerRadius <= 0.0f && image.edgeWidth <= 0.0f && quad.rotation == 0.0f &&
           quad.center.x - 0.5f * quad.size.x <= 0.0f && quad.center.y - 0.5f * quad.size.y <= 0.0f &&
           quad.center.x + 0.5f * quad.size.x >= UIRect::kWidth && quad.center.y + 0.5f * quad.size.y >= UIRect::kHeight;
}

const TextCache::Entry* GlRenderer::TextQuad(const Component& component, UiQuad& quad) {
    const auto& text = static_cast<const Text&>(component);
    const GameObject& object = text.gameObject();
    const float ppu = viewport_.PixelsPerUnit();
    // Rasterised at its own size in window pixels; the object's scale stretches the quad, so a
    // scale tween needs no new texture every frame.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize() * ppu)));
    const int align = text.align == Text::Align::Left ? 0 : text.align == Text::Align::Right ? 2 : 1;
    // The outline is drawn into the texture, once.
    const bool outlined = text.outlineWidth > 0.0f && text.outline.a > 0.0f;
    const int outlinePx = outlined ? std::max(1, static_cast<int>(std::lround(text.outlineWidth * ppu))) : 0;
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const std::uint32_t outlineRgb =
        (channel(text.outline.r) << 16) | (channel(text.outline.g) << 8) | channel(text.outline.b);
    const TextCache::Entry* e =
        text_->Get(text.Version(), text.text(), pixelSize, text.bold(), align, draws_, outlinePx, outlineRgb);
    if (!e) return nullptr;
    const Vector3 s = object.transform().lossyScale();
    const UIRect* rect = object.GetComponent<UIRect>();
    // A line wider than its rect (or than the canvas) shrinks to fit rather than being cut;
    // measured unscaled, so a scale tween still grows and shrinks the fitted line.
    const float natural = static_cast<float>(e->width) / ppu;
    const float room = std::min(rect ? rect->size.x : UIRect::kWidth, UIRect::kWidth);
    const float fit = natural > room && room > 0.0f ? room / natural : 1.0f;
    const glm::vec2 size(natural * fit * s.x, static_cast<float>(e->height) / ppu * fit * s.y);
    const Vector3 p = object.transform().position();
    glm::vec2 center(p.x, p.y);
    if (rect && align != 1) {
        const float half = rect->ScaledSize().x * 0.5f - std::fabs(size.x) * 0.5f;
        center.x += align == 0 ? -half : half;
    }
    quad = InkQuad(*e, center, size, object.transform().eulerAngles().z);
    return e;
}

GlRenderer::UiQuad GlRenderer::InkQuad(const TextCache::Entry& e, glm::vec2 center, glm::vec2 size, float rotation) {
    // The whole line spans `size` round `center`; its texture only the inked part of it.
    const glm::vec2 whole(static_cast<float>(e.width), static_cast<float>(e.height));
    const glm::vec2 lo(static_cast<float>(e.inkX), static_cast<float>(e.inkY));
    const glm::vec2 extent(static_cast<float>(e.inkWidth), static_cast<float>(e.inkHeight));
    const glm::vec2 mid = (lo + extent * 0.5f) / whole;  // rows from the top
    glm::vec2 offset((mid.x - 0.5f) * size.x, (0.5f - mid.y) * size.y);
    if (rotation != 0.0f) {
        const float a = glm::radians(rotation), c = std::cos(a), s = std::sin(a);
        offset = {c * offset.x - s * offset.y, s * offset.x + c * offset.y};
    }
    return {center + offset, glm::abs(size * extent / whole), rotation};
}

void GlRenderer::DrawText(const Component& component, bool hidden) {
    UiQuad quad;
    const TextCache::Entry* e = TextQuad(component, quad);
    if (!e || (hidden && hole_.Covers(quad))) return;
    // A baked stroke is tinted with the glyphs; dark stays dark under any tint.
    DrawInk(quad, Vec(static_cast<const Text&>(component).color), *e);
}

void GlRenderer::DrawInk(UiQuad quad, glm::vec4 color, const TextCache::Entry& e) {
    // Filtering is a large part of what a software rasteriser pays for a text's pixels. At one
    // texel a pixel (not scaled, fitted or turned) the quad's corner is moved onto the pixel
    // grid, so that each pixel centre falls on a texel centre: nearest then reads what filtering
    // would. A line laid out between pixels was drawn a little blurred before; it is now sharp.
    const glm::vec2 half = quad.size * 0.5f;
    const Vector2 lo = viewport_.ToPixels(Vector2(quad.center.x - half.x, quad.center.y - half.y));
    const Vector2 hi = viewport_.ToPixels(Vector2(quad.center.x + half.x, quad.center.y + half.y));
    const bool exact = quad.rotation == 0.0f && std::fabs(hi.x - lo.x - static_cast<float>(e.inkWidth)) < 0.01f &&
                       std::fabs(hi.y - lo.y - static_cast<float>(e.inkHeight)) < 0.01f;
    if (exact) {
        quad.center.x += (std::round(lo.x) - lo.x) * UIRect::kWidth / static_cast<float>(viewport_.width());
        quad.center.y += (std::round(lo.y) - lo.y) * UIRect::kHeight / static_cast<float>(viewport_.height());
    }
    // Scaled up far and not turned (a zoom), only the spans round its ink: the clear texels
    // between and round the glyphs would cost as much as the inked ones and leave the pixels
    // as they were. Every corner comes from the one formula, so spans meet exactly.
    const float areaPx = std::fabs((hi.x - lo.x) * (hi.y - lo.y));
    if (!exact && !textsWhole_ && quad.rotation == 0.0f && e.spanCount > 0 && areaPx >= kSpansFromPx &&
        areaPx >= 2.0f * static_cast<float>(e.inkWidth * e.inkHeight)) {
        const float left = quad.center.x - half.x, top = quad.center.y + half.y;
        const float perX = quad.size.x / static_cast<float>(e.inkWidth), perY = quad.size.y / static_cast<float>(e.inkHeight);
        const float du = (e.u1 - e.u0) / static_cast<float>(e.inkWidth), dv = (e.v1 - e.v0) / static_cast<float>(e.inkHeight);
        const auto x = [&](int t) { return left + static_cast<float>(t) * perX; };
        const auto y = [&](int t) { return top - static_cast<float>(t) * perY; };
        for (int i = 0; i < e.spanCount; ++i) {
            const TextCache::Entry::InkSpan& span = e.spans[static_cast<std::size_t>(i)];
            QueueCorners({glm::vec2(x(span.x0), y(span.y1)), glm::vec2(x(span.x1), y(span.y1)), glm::vec2(x(span.x1), y(span.y0)),
                          glm::vec2(x(span.x0), y(span.y0))},
                         {e.u0 + static_cast<float>(span.x0) * du, e.v0 + static_cast<float>(span.y0) * dv,
                          e.u0 + static_cast<float>(span.x1) * du, e.v0 + static_cast<float>(span.y1) * dv},
                         color, e.texture, false);
        }
        return;
    }
    QueueTextured(quad, {e.u0, e.v0, e.u1, e.v1}, color, e.texture, exact);
}

const TextCache::Entry* GlRenderer::Label(std::uint64_t key, const char* label, float size, bool bold) {
    const int pixelSize = std::max(1, static_cast<int>(std::lround(size * viewport_.PixelsPerUnit())));
    return text_->Get(key, label, pixelSize, bold, 1, draws_);
}

void GlRenderer::DrawLabel(std::uint64_t key, const char* label, float size, bool bold, glm::vec2 center,
                           glm::vec4 color) {
    const float ppu = viewport_.PixelsPerUnit();
    const TextCache::Entry* e = Label(key, label, size, bold);
    if (!e) return;
    DrawInk(InkQuad(*e, center, glm::vec2(static_cast<float>(e->width), static_cast<float>(e->height)) / ppu, 0.0f), color,
            *e);
}

std::vector<std::uint8_t> GlRenderer::ReadPixels(int& width, int& height) const {
    width = drawableW_;
    height = drawableH_;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (rows.empty()) return rows;
    // The offscreen driver does not flush on swap: finish before reading.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run bottom up; images run top down.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> line(stride);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rows.data() + static_cast<std::size_t>(y) * stride;
        std::uint8_t* b = rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        std::memcpy(line.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, line.data(), stride);
    }
    for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;  // a PNG of the screen is opaque
    return rows;
}
