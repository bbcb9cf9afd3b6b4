#pragma once
// Draws the loaded scene from its render data, generically: every active MeshRenderer as a
// lit mesh, active particle bursts as small cubes, then the UI (Images, Texts, Button looks)
// on the 9:16 canvas, letterboxed in the drawable. The game never calls GL; this reads the
// components each frame.
//
// The view is orthographic through the scene's main Camera (position, orthographicSize,
// background colour). World x is the board column, z the row, y up, in the left-handed
// convention of the scenes: a camera looking along +x +z sees the next row toward the upper
// left and the next column toward the upper right. A camera the scene left unrotated gets
// the game's isometric angle; a scene without a camera shows only its UI.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "devices/gl/CanvasViewport.h"
#include "devices/gl/Gl.h"
#include "devices/gl/GlMeshes.h"
#include "devices/gl/TextCache.h"
#include "devices/gl/TextRasterizer.h"
#include "platform/Engine.h"

class MeshRenderer;
class Material;
class Component;
class TextureImage;
class Image;

// The edge lines of a UI shape.
struct UiEdge {
    float width = 0.0f;  // canvas units
    glm::vec4 outer{0.0f}, inner{0.0f};
};

class GlRenderer : public FrameDrawer {
public:
    // Needs a current OpenGL 3.3 core (or ES 3.0) context. `samples` is the multisampling
    // wanted (0: off); `text` rasterises the texts (none: the UI shows no text).
    GlRenderer(int samples, std::unique_ptr<TextRasterizer> text);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // True on Mesa's software rasteriser, where multisampling costs more than a frame.
    static bool SoftwareRenderer();

    // The drawable's size in pixels; the canvas is fitted inside it.
    void SetDrawableSize(int width, int height);
    // Every UI shape in one draw by the shape program, instead of a large one's middle apart:
    // the picture the split must keep.
    void DrawShapesWhole(bool whole) { shapesWhole_ = whole; }
    // Every particle and plain opaque cube as a whole cube, its far faces culled, instead of
    // only its near faces: the picture those must keep.
    void DrawCubesWhole(bool whole) { cubesWhole_ = whole; }
    // Every text as one quad, also when scaled up far, instead of its ink spans: the picture
    // those must keep.
    void DrawTextsWhole(bool whole) { textsWhole_ = whole; }
    // Every point-lit object by the program that counts its lights in a loop, instead of one
    // for a set count: the picture that one must keep.
    void CountPointLightsInALoop(bool loop) { pointsLooped_ = loop; }
    // The depth buffer cleared every frame, instead of once every kDepthSlices frames on a
    // software rasteriser: the picture the slices must keep.
    void ClearDepthEveryFrame(bool every) { depthClearedEachFrame_ = every; }
    // Every scene object drawn, also those wholly under an open panel: the picture leaving
    // those out must keep.
    void DrawAllUnderPanels(bool all) { drawAllUnderPanels_ = all; }
    // Scene objects left out last frame, as wholly under an open panel.
    int LeftOutUnderPanel() const { return leftOut_; }
    const CanvasViewport& Viewport() const { return viewport_; }
    int Samples() const { return samples_; }
    // Texts rasterised once the frame had begun to draw: none, when every new text of a
    // frame is in its texture before the first draw.
    std::uint64_t TextsMadeWhileDrawing() const { return textsLate_; }

    void Draw(Engine& engine) override;
    // One line of the player's own (a replay's position) over the top of the canvas; empty
    // for none. Not part of any scene.
    void SetOverlayLine(std::string line) {
        if (line == overlayLine_) return;
        overlayLine_ = std::move(line);
        ++overlayVersion_;  // the text cache keys a picture of text by its version
    }
    // Waits until the frame is drawn (timing and screenshots; an offscreen swap does not flush).
    void Finish();
    // A frame with nothing in it, finished: what a game frame is measured against.
    void DrawBare();
    // A frame of one colour, finished, in whatever context is current: what the window shows
    // while the renderer's shaders are still being built.
    static void DrawBlank(float r, float g, float b);

    // The finished frame as rows of RGBA, top row first; call after Draw, before the swap.
    std::vector<std::uint8_t> ReadPixels(int& width, int& height) const;

    // World to clip space for the engine's current camera (as Draw uses it).
    static glm::mat4 ViewProjection(Engine& engine);
    // The rotation a camera gets when the scene left it unrotated.
    static glm::quat IsometricRotation();

private:
    struct MeshItem {
        const MeshRenderer* renderer;
        const Material* material;
        glm::mat4 model;
        float depth;
        bool flat;  // much thinner one way than another: drawn after what stands on it
        float extent;  // the largest scale: smaller flat things go first
        std::uint32_t lights;  // the point lights that reach it, a bit each
    };
    // The open panels' dimming of what lies under them, applied by every program as it shades
    // instead of as a blended quad over the canvas: colour * keep + add, which is what the
    // scrims blended over it would have left (for any blending of colour over colour under
    // them), for none of a full-canvas quad's cost.
    struct Veil {
        glm::vec3 add{0.0f};
        float keep = 1.0f;
        static Veil Scrim(glm::vec4 color) { return {glm::vec3(color) * color.a, 1.0f - color.a}; }
        // This one, then `after` over it.
        Veil Then(const Veil& after) const { return {add * after.keep + after.add, keep * after.keep}; }
        glm::vec3 Apply(glm::vec3 c) const { return c * keep + add; }
        glm::vec4 Uniform() const { return {add, 1.0f - keep}; }
    };
    struct UiItem {
        int order;
        std::uint64_t sequence;  // creation order, among images and texts alike
        const Component* component;
        bool image;  // else a text
        Veil veil{};  // the scrims of the panels above it
    };

    // Where a UI element lands on the canvas (canvas units, before rotation).
    struct UiQuad {
        glm::vec2 center{0.0f}, size{0.0f};
        float rotation = 0.0f;
    };
    // The canvas rectangle an opaque panel surely covers, if one is open: what lies under it
    // is not drawn (most of a full-screen panel's cost on a software rasteriser is what it hides).
    struct Hole {
        bool open = false;
        glm::vec2 lo{0.0f}, hi{0.0f};
        std::size_t owner = 0;  // the panel's place in ui_
        bool Covers(const UiQuad& q) const;
    };
    void CollectUi(Engine& engine);
    // A plain image over the whole canvas (a full-screen ad's card, a menu's ground).
    static bool Backdrop(const Image& image, const UiQuad& quad, int mode);
    void PrepareTexts();  // puts this frame's new texts in their textures before anything is drawn
    UiQuad ImageQuad(const Component& image) const;
    // Null when the text draws nothing.
    const TextCache::Entry* TextQuad(const Component& text, UiQuad& quad);
    // Where a text's texture lands, of a line laid out over `size` round `center`.
    static UiQuad InkQuad(const TextCache::Entry& e, glm::vec2 center, glm::vec2 size, float rotation);
    void HideUnderHole();  // the scene's pixels under the hole fail the depth test
    // Whether the mesh drawn with `model` lies wholly inside the hole HideUnderHole cleared.
    bool UnderHole(const glm::mat4& model, const GlMeshes::Mesh& mesh) const;
    // Scissors to the canvas rectangle's pixels; false when it has none.
    bool ScissorTo(glm::vec2 lo, glm::vec2 hi);
    void DrawAroundHole(glm::vec4 color);  // the canvas less the hole
    void DrawScene(Engine& engine);
    // Per-object data of the lit draws, sent as instance attributes.
    struct Instance {
        float model[16];
        float normalMat[9];
        float color[4];
        float emission[3];
    };
    // A run of instances drawn at once: what must be the same for them to share a draw.
    struct Batch {
        int program = 0;
        const GlMeshes::Mesh* mesh = nullptr;
        GLuint texture = 0;  // 0: none
        bool bevel = false;  // flat looks: the edges of a cube darkened
        bool cull = false, mirrored = false;
        std::uint32_t lights = 0;  // the point lights that reach its objects, a bit each
        std::size_t first = 0, count = 0;
    };
    static Instance MakeInstance(const glm::mat4& model, const glm::mat3& normalMat, glm::vec4 color, glm::vec3 emission);
    void BeginBatches();
    void Queue(const Batch& key, const Instance& instance);
    void QueueMesh(const MeshItem& item);
    std::uint32_t LightsReaching(const glm::mat4& model, const GlMeshes::Mesh& mesh) const;
    // Mirrors a cube along each axis whose + face looks away from the viewer, so that the
    // corner mesh's three faces are the ones the viewer sees.
    void FaceViewer(glm::mat4& model, glm::mat3& normalMat) const;
    void DrawBatches();
    void DrawInstances(const GlMeshes::Mesh& mesh, std::size_t first, std::size_t count);
    void DrawParticles(Engine& engine);
    void DrawShadows();
    void DrawUi();
    // `hidden`: drawn before the open panel, so skipped where the panel hides it.
    void DrawImage(const Component& image, bool hidden = false);
    static glm::vec4 ImageColor(const Image& image);  // with its button's state
    static int ImageMode(const Image& image);
    void DrawText(const Component& text, bool hidden = false);  // `hidden`: as for DrawImage
    // A shape of the given mode (not a text).
    void DrawRect(glm::vec2 center, glm::vec2 size, float rotationDegrees, glm::vec4 color, float radius, int mode,
                  const UiEdge& edge = {});
    // A textured quad, uv its texture's left, top, right and bottom, added to the run of them
    // drawn at once; a different texture or sampler draws the run so far first.
    void QueueTextured(const UiQuad& quad, glm::vec4 uv, glm::vec4 color, GLuint texture, bool nearest);
    // The same with its corners given: bottom left, bottom right, top right, top left.
    void QueueCorners(const std::array<glm::vec2, 4>& at, glm::vec4 uv, glm::vec4 color, GLuint texture, bool nearest);
    // A text drawn over at least this many pixels, at twice its texels or more, is drawn as its
    // ink spans (TextCache::Entry::spans).
    static constexpr float kSpansFromPx = 16384.0f;
    void FlushTexts();  // draws the run
    void DrawLabel(std::uint64_t key, const char* text, float size, bool bold, glm::vec2 center, glm::vec4 color);
    const TextCache::Entry* Label(std::uint64_t key, const char* text, float size, bool bold);
    // A text's texture over `quad`; at one texel a pixel it is put on the pixel grid and
    // sampled nearest.
    void DrawInk(UiQuad quad, glm::vec4 color, const TextCache::Entry& e);
    void UseSampler(bool nearest);
    void ReleaseCompiler();  // if a program was linked since it last was
    void ResizeTargets();
    // Culls the far side of closed meshes in the opaque pass; a mirroring transform flips
    // which side that is.
    void SetCulling(bool cull, bool mirrored);
    // Draws each look the scene's meshes can take (hidden prefabs included) once in each
    // state the scene pass uses, so the driver compiles its shader variants when the scene
    // loads instead of stalling (and allocating) mid-game.
    void WarmUp(Engine& engine);
    static int LookOf(const MeshRenderer& renderer, const Material* material);

    static GLuint Upload(int width, int height, const std::uint8_t* rgba);
    // The scene's painted pictures, uploaded once each (a scene has one or two).
    GLuint TextureFor(const std::shared_ptr<const TextureImage>& image);
    GLuint clearTexture_ = 0;  // 3 x 3 clear: a face for the looks with one and materials without
    std::string overlayLine_;
    std::uint64_t overlayVersion_ = 0;
    GLuint warmTexture_ = 0;                     // a 3 x 3 picture (see the constructor)
    std::array<GLuint, 2> warmTextTextures_{};  // 1 x 1 and 3 x 3, sampled as text is
    std::vector<std::pair<std::shared_ptr<const TextureImage>, GLuint>> textures_;
    std::unique_ptr<GlMeshes> meshes_;
    std::unique_ptr<TextCache> text_;
    std::uint64_t textsLate_ = 0;
    int drawableW_ = 0, drawableH_ = 0;
    CanvasViewport viewport_;
    int samples_ = 0;
    GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    int targetW_ = 0, targetH_ = 0;
    std::int64_t draws_ = 0;
    glm::mat4 viewProj_{1.0f};
    glm::vec3 viewDir_{0.0f, 0.0f, 1.0f};
    std::vector<MeshItem> opaque_, transparent_;
    std::vector<Instance> instances_;
    std::vector<Batch> batches_;
    GLuint instanceVbo_ = 0;
    std::vector<GLuint> instancedVaos_;  // mesh arrays whose instance attributes are set
    std::vector<UiItem> ui_;
    // The run of texts not yet drawn.
    struct RunVertex {
        float x, y, u, v;
        float color[4];
        float veil[4];
    };
    std::vector<RunVertex> texturedRun_;
    GLuint runTexture_ = 0;
    bool runNearest_ = false;
    GLuint runVao_ = 0, runVbo_ = 0;
    Hole hole_;
    // Where the UI's drawing starts: at the topmost opaque backdrop over the whole canvas (a
    // full-screen ad's card), which paints over the scene and everything before it.
    std::size_t uiFrom_ = 0;
    bool sceneCovered_ = false;
    Veil sceneVeil_;  // the scene's and the clear's: every scrim's
    Veil veil_;       // the UI item being drawn
    std::vector<const MeshRenderer*> shadows_;
    bool opaquePass_ = false;
    std::string warmScene_;
    bool warm_ = false;
    bool warmUi_ = false;
    bool shapesWhole_ = false;
    bool cubesWhole_ = false;
    bool textsWhole_ = false;
    bool pointsLooped_ = false;
    // On a software rasteriser, clearing the depth buffer writes all of it, though most of the
    // screen has no object on it. So it is cleared once every kDepthSlices frames, and each
    // frame draws into a slice of the depth range nearer than every earlier frame's since:
    // what those left is farther than anything drawn now, as it would be after a clear. The
    // slices are of one power-of-two width within [0.5, 1], where depth values are evenly
    // spaced: a slice is then the one before it moved by a whole number of depth steps, so
    // every frame rounds alike (where two faces meet, the same one shows in every frame). The
    // ground shadows' lift is still about 5 steps of a slice.
    static constexpr int kDepthSlices = 16;
    static constexpr float kDepthSliceWidth = 0.5f / kDepthSlices;
    bool depthSliced_ = false;
    bool depthClearedEachFrame_ = false;
    bool drawAllUnderPanels_ = false;
    bool holeCleared_ = false;  // this frame's scene has the hole's depth cleared
    int leftOut_ = 0;
    // The last scene had point lights or particles: the next frame clears depth all the same,
    // as such frames measured faster with it (see Draw).
    bool sceneBusy_ = false;
    int depthSlice_ = 0;      // this frame's; 0 clears
    float sliceNear_ = 0.0f;  // the near end of this frame's slice
    bool compilerHeld_ = true;  // a program was linked since the compiler was last released
    std::uint32_t warmLooks_ = 0;         // looks already drawn opaque
    std::uint32_t warmBlendedLooks_ = 0;  // and blended
    int culling_ = -1;  // 0 off, 1 counter-clockwise front, 2 clockwise front; -1 unknown

    // Uniform locations, looked up once per program.
    struct LitUniforms {
        GLint viewProj, toLight, lightColor, pointCount, pointPos, pointColor, toViewer, ambientSky, ambientGround, face,
            bevel, veil, half;
    };
    // One lit program per look (4 surfaces x flat faces x face texture) and per point lights
    // (none, any count, or a set count), compiled on first use; LookOf gives the look.
    struct LitProgram {
        GLuint id = 0;
        LitUniforms u{};
        std::int64_t frame = -1;  // the scene pass its shared uniforms were last set for
        std::int64_t lightsFrame = -1;  // and the pass and set of point lights it holds
        std::uint32_t lights = 0;
        float bevel = -1.0f;  // the bevel it holds, -1 unknown
    };
    static constexpr int kLitPointLights = 8;
    static constexpr int kParticleLook = 2;  // plastic, flat, no texture
    static constexpr int kLooks = 16;
    // A program is a look plus kLooks times its point lights: 0 none, 1 any count up to
    // kLitPointLights (a loop), 1 + n exactly n, all of one colour. Set counts only for the
    // particle look's blocks and floor in the opaque pass (the bursts keep the loop): each
    // program the driver builds costs it time at the start and memory for the whole run.
    static constexpr int kSetPointLights = kLitPointLights;
    // The set counts built. An object takes the first at or above the lights that reach it, the
    // rest sent as lights that reach nothing, which leaves its picture as it was. In play no
    // object is reached by one light of a clear alone (they reach 2.5 cells), and two or seven
    // are rare, while each program costs the driver about 0.6 MB for the whole run.
    static constexpr std::array<int, 5> kSetCounts{3, 4, 5, 6, 8};
    static constexpr int SetCountFor(int lights) {
        for (const int n : kSetCounts)
            if (n >= lights) return n;
        return 0;
    }
    static constexpr bool BuiltSetCount(int n) { return n > 0 && SetCountFor(n) == n; }
    static constexpr int ProgramOf(int look, int lights, bool setCount) {
        return look + kLooks * (lights == 0 ? 0 : setCount && lights <= kSetPointLights ? 1 + SetCountFor(lights) : 1);
    }
    static constexpr bool TakesSetCount(int look, bool opaque) { return opaque && look == kParticleLook; }
    static constexpr int SetCountOf(int program) { return program / kLooks > 1 ? program / kLooks - 1 : 0; }
    const LitUniforms& UseLit(int program);
    // `reads`: the lights a set-count program reads (0 for the loop).
    void UseLights(LitProgram& program, std::uint32_t lights, int reads);
    // Whether the point lights in the set share one colour, as those of the blocks of one
    // clear do: what the set-count programs take.
    bool OneColour(std::uint32_t lights) const;

    std::array<LitProgram, (2 + kSetPointLights) * kLooks> litPrograms_{};
    const LitProgram* current_ = nullptr;
    std::int64_t sceneFrame_ = 0;
    glm::vec3 lightColor_{1.0f};
    // Towards the sun, towards the viewer, and halfway between: unit vectors.
    glm::vec3 toLight_{0.0f, 1.0f, 0.0f}, toViewer_{0.0f, 0.0f, -1.0f}, half_{0.0f, 0.70710678f, -0.70710678f};
    glm::vec4 pointPos_[kLitPointLights]{};
    glm::vec3 pointColor_[kLitPointLights]{};
    float pointRange_[kLitPointLights]{};
    int points_ = 0;
    struct UiUniforms {
        GLint mvp, color, sizePx, radiusPx, shade, edgePx, edgeOuter, edgeInner, veil, inset;
    };
    // The UI programs, one per kind of quad (see the fragment shader).
    struct UiProgram {
        GLuint id = 0;
        UiUniforms u{};
    };
    // Modes: 0 rounded rectangle, 1 texture, 2 circle, 3 panel, 4 touch marker, 5 soft shadow,
    // 6 a shape's middle.
    static constexpr int kUiModes = 7;
    // The shapes (rounded rectangle, circle, panel, touch marker) share the rounded
    // rectangle's program.
    static constexpr int UiProgramOf(int mode) { return mode == 2 || mode == 3 || mode == 4 ? 0 : mode; }
    std::array<UiProgram, kUiModes> uiPrograms_{};
    int uiCurrent_ = -1;  // index of the UI program in use during the UI pass, -1 unknown
    GLuint nearestSampler_ = 0;  // unit 0's sampler for textures drawn a texel a pixel
    bool nearestBound_ = false;
    const UiUniforms& UseUi(int mode);
    // A shape's uniforms: its corner radius (circles: half the short side), its shade (panels)
    // and its edge lines (edgePx 0: none).
    static void SetShape(const UiUniforms& u, int mode, float radiusPx, float edgePx, const UiEdge& edge);
    static void SetShade(const UiUniforms& u, int mode);
    // A shape drawn in two parts, its middle by the face-only program: how far in (a share of
    // its size on each axis) the middle starts; zero to draw it whole.
    static glm::vec2 ShapeInset(glm::vec2 sizePx, float radiusPx, float edgePx, bool clearFace);
    void DrawTouchMarker(const UiQuad& quad, glm::vec4 color);
};
