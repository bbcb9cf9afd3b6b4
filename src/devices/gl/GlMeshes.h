#pragma once
// The built-in meshes on the GPU, in the sizes the scenes expect: a unit cube and a sphere of
// diameter 1 centred on the origin, a 1 × 1 quad in the xy plane, a diamond (octahedron,
// taller than wide) and a cylinder of diameter 1 and height 2. Vertices carry a position, a
// per-face normal (cubes shade flat) and texture coordinates: each cube face maps to one cell
// of a 3 x 2 grid in the lower two thirds of a texture, the front (+z) face to the first cell.
#include <glm/vec3.hpp>

#include "devices/gl/Gl.h"

#include "platform/MeshRenderer.h"

class GlMeshes {
public:
    struct Mesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ebo = 0;       // the triangles' indices (16 bits), if drawn indexed
        GLsizei vertices = 0;  // distinct vertices when indexed
        GLsizei indices = 0;
        bool closed = true;  // wound outward all round: its far side may be culled
        glm::vec3 boundsLo{0.0f}, boundsHi{0.0f};  // the box around its vertices
    };

    GlMeshes();  // needs a current GL context
    ~GlMeshes();
    GlMeshes(const GlMeshes&) = delete;
    GlMeshes& operator=(const GlMeshes&) = delete;

    const Mesh& Get(MeshRenderer::Mesh kind) const;
    // The unit cube's three faces that meet at its (+, +, +) corner: a cube, mirrored along
    // the axes whose + face looks away, drawn with only the faces a viewer sees.
    const Mesh& CubeCorner() const { return cubeCorner_; }
    // Two triangles over [-0.5, 0.5]², position only, for the UI. Past its `vertices` the same
    // buffer holds the quad in two parts: its middle (kUiInnerFirst) and the frame around it
    // (kUiFrameFirst), whose inner corners have z = 1 for the vertex shader to move inwards.
    const Mesh& UiQuad() const { return uiQuad_; }
    static constexpr GLint kUiInnerFirst = 6, kUiInnerVertices = 6;
    static constexpr GLint kUiFrameFirst = 12, kUiFrameVertices = 24;

private:
    Mesh cube_, sphere_, quad_, diamond_, cylinder_, cubeCorner_, uiQuad_;
};
