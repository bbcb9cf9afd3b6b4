#include "devices/gl/GlMeshes.h"

#include <cmath>
#include <utility>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace {
constexpr float kPi = 3.14159265358979f;

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv{0.0f};
};

// Every triangle is wound counter-clockwise seen from the side its normals point to, so the
// renderer can skip the far side of a closed shape (half of a cube's pixels).
void Triangle(std::vector<Vertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 na, glm::vec3 nb,
              glm::vec3 nc) {
    if (glm::dot(glm::cross(b - a, c - a), na + nb + nc) < 0.0f) {
        std::swap(b, c);
        std::swap(nb, nc);
    }
    out.push_back({a, na});
    out.push_back({b, nb});
    out.push_back({c, nc});
}

void Triangle(std::vector<Vertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n) {
    Triangle(out, a, b, c, n, n, n);
}

// Where a cube face lands in the 3 x 2 grid of the lower two thirds of a texture: the front
// (+z) in the first cell, so a face drawn there looks the way the object faces.
glm::ivec2 GridCell(glm::vec3 n) {
    if (n.z > 0.5f) return {0, 0};
    if (n.x < -0.5f) return {1, 0};
    if (n.x > 0.5f) return {2, 0};
    if (n.z < -0.5f) return {0, 1};
    if (n.y > 0.5f) return {1, 1};
    return {2, 1};
}

// Texture coordinates of a point on a cube face, upright and unmirrored for someone looking
// at that face from outside (left-handed: right = up x view direction).
glm::vec2 CubeUv(glm::vec3 p, glm::vec3 n) {
    const glm::vec3 up = std::fabs(n.y) > 0.5f ? glm::vec3(0.0f, 0.0f, n.y > 0.0f ? -1.0f : 1.0f) : glm::vec3(0, 1, 0);
    const glm::vec3 right = glm::cross(up, -n);
    const glm::ivec2 cell = GridCell(n);
    const float u = glm::dot(p, right) + 0.5f, v = glm::dot(p, up) + 0.5f;
    return {(static_cast<float>(cell.x) + u) / 3.0f, (static_cast<float>(cell.y) + v) / 3.0f};
}

// A triangle lit flat, its normal pointing away from the shape's centre.
void FlatTriangle(std::vector<Vertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    if (glm::dot(n, a + b + c) < 0.0f) n = -n;
    Triangle(out, a, b, c, n);
}

std::vector<Vertex> Cube() {
    std::vector<Vertex> v;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = sign;
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            glm::vec3 corner[4];
            for (int i = 0; i < 4; ++i) {
                corner[i] = n * 0.5f;
                corner[i][u] = (i == 1 || i == 2) ? 0.5f : -0.5f;
                corner[i][w] = (i >= 2) ? 0.5f : -0.5f;
            }
            Triangle(v, corner[0], corner[1], corner[2], n);
            Triangle(v, corner[0], corner[2], corner[3], n);
        }
    for (Vertex& vertex : v) vertex.uv = CubeUv(vertex.position, vertex.normal);
    return v;
}

// The three faces of the cube that meet at its (+, +, +) corner.
std::vector<Vertex> CornerFaces() {
    std::vector<Vertex> all = Cube(), v;
    for (std::size_t i = 0; i + 2 < all.size(); i += 3)
        if (all[i].normal.x + all[i].normal.y + all[i].normal.z > 0.0f) v.insert(v.end(), all.begin() + i, all.begin() + i + 3);
    return v;
}

std::vector<Vertex> Sphere() {
    std::vector<Vertex> v;
    // The largest sphere the game draws is some 55 pixels across: 18 sides leave its outline
    // within 0.4 pixel of a circle's, and every triangle costs the software driver's setup.
    constexpr int kRings = 12, kSegments = 18;
    auto point = [](int ring, int segment) {
        const float theta = kPi * static_cast<float>(ring) / kRings;
        const float phi = 2.0f * kPi * static_cast<float>(segment) / kSegments;
        return glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const glm::vec3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            // Smooth: the normal of a unit sphere is its position. At the poles one of the two
            // has two corners on the pole and covers nothing.
            if (r < kRings - 1) Triangle(v, a * 0.5f, b * 0.5f, c * 0.5f, a, b, c);
            if (r > 0) Triangle(v, a * 0.5f, c * 0.5f, d * 0.5f, a, c, d);
        }
    return v;
}

std::vector<Vertex> Quad() {
    std::vector<Vertex> v;
    const glm::vec3 n(0.0f, 0.0f, -1.0f);  // faces a camera looking along +z
    Triangle(v, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, n);
    Triangle(v, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, n);
    return v;
}

std::vector<Vertex> Diamond() {
    std::vector<Vertex> v;
    const glm::vec3 top(0.0f, 0.5f, 0.0f), bottom(0.0f, -0.5f, 0.0f);
    constexpr int kSides = 6;
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / kSides;
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / kSides;
        const glm::vec3 p0(0.35f * std::cos(a0), 0.1f, 0.35f * std::sin(a0));
        const glm::vec3 p1(0.35f * std::cos(a1), 0.1f, 0.35f * std::sin(a1));
        FlatTriangle(v, top, p0, p1);
        FlatTriangle(v, bottom, p1, p0);
    }
    return v;
}

std::vector<Vertex> Cylinder() {
    std::vector<Vertex> v;
    constexpr int kSides = 24;
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / kSides;
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / kSides;
        const glm::vec3 n0(std::cos(a0), 0.0f, std::sin(a0)), n1(std::cos(a1), 0.0f, std::sin(a1));
        const glm::vec3 b0 = n0 * 0.5f + glm::vec3(0, -1, 0), b1 = n1 * 0.5f + glm::vec3(0, -1, 0);
        const glm::vec3 t0 = n0 * 0.5f + glm::vec3(0, 1, 0), t1 = n1 * 0.5f + glm::vec3(0, 1, 0);
        Triangle(v, b0, b1, t1, n0, n1, n1);
        Triangle(v, b0, t1, t0, n0, n1, n0);
        Triangle(v, {0, 1, 0}, t0, t1, {0, 1, 0});
        Triangle(v, {0, -1, 0}, b1, b0, {0, -1, 0});
    }
    return v;
}

bool Same(const Vertex& a, const Vertex& b) { return a.position == b.position && a.normal == b.normal && a.uv == b.uv; }

// `indexed`: each distinct vertex stored once and the triangles as indices, so a corner
// shared by triangles (4 of a cube face's 6) is shaded once: the driver runs the vertex
// program on the CPU, per vertex and instance.
GlMeshes::Mesh Upload(const std::vector<Vertex>& corners, bool indexed = true) {
    GlMeshes::Mesh m;
    std::vector<Vertex> vertices;
    std::vector<GLushort> indices;
    if (indexed) {
        for (const Vertex& c : corners) {
            std::size_t i = 0;
            while (i < vertices.size() && !Same(vertices[i], c)) ++i;
            if (i == vertices.size()) vertices.push_back(c);
            indices.push_back(static_cast<GLushort>(i));
        }
    } else {
        vertices = corners;
    }
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    if (indexed) {
        glGenBuffers(1, &m.ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);  // kept by the vertex array
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        m.indices = static_cast<GLsizei>(indices.size());
    }
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glBindVertexArray(0);
    m.vertices = static_cast<GLsizei>(vertices.size());
    if (!vertices.empty()) m.boundsLo = m.boundsHi = vertices.front().position;
    for (const Vertex& v : vertices) {
        m.boundsLo = glm::min(m.boundsLo, v.position);
        m.boundsHi = glm::max(m.boundsHi, v.position);
    }
    return m;
}

void Free(GlMeshes::Mesh& m) {
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ebo) glDeleteBuffers(1, &m.ebo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    m = {};
}
}  // namespace

GlMeshes::GlMeshes()
    : cube_(Upload(Cube())),
      sphere_(Upload(Sphere())),
      quad_(Upload(Quad())),
      diamond_(Upload(Diamond())),
      cylinder_(Upload(Cylinder())),
      cubeCorner_(Upload(CornerFaces())) {
    cubeCorner_.closed = false;
    // The UI quad shares the vertex layout; its normals go unused.
    std::vector<Vertex> ui = Quad();
    for (Vertex& v : ui) v.normal = glm::vec3(0.0f);
    // The middle, then the frame: a trapezoid on each side, from the outer corners (z = 0) to
    // the inner ones (z = 1). Both parts share the inner corners exactly, so no pixel on the
    // seam is drawn twice or left out.
    for (const Vertex& v : Quad()) ui.push_back({glm::vec3(v.position.x, v.position.y, 1.0f), glm::vec3(0.0f), v.uv});
    const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = corners[i], b = corners[(i + 1) % 4];
        const auto at = [](glm::vec2 c, float inner) { return Vertex{glm::vec3(c, inner), glm::vec3(0.0f), c + 0.5f}; };
        for (const Vertex& v : {at(a, 0.0f), at(b, 0.0f), at(b, 1.0f), at(a, 0.0f), at(b, 1.0f), at(a, 1.0f)}) ui.push_back(v);
    }
    uiQuad_ = Upload(ui, false);
    uiQuad_.vertices = kUiInnerFirst;
    uiQuad_.boundsHi.z = 0.0f;
    quad_.closed = uiQuad_.closed = false;
}

GlMeshes::~GlMeshes() {
    for (Mesh* m : {&cube_, &sphere_, &quad_, &diamond_, &cylinder_, &cubeCorner_, &uiQuad_}) Free(*m);
}

const GlMeshes::Mesh& GlMeshes::Get(MeshRenderer::Mesh kind) const {
    switch (kind) {
        case MeshRenderer::Mesh::Cube: return cube_;
        case MeshRenderer::Mesh::Sphere: return sphere_;
        case MeshRenderer::Mesh::Quad: return quad_;
        case MeshRenderer::Mesh::Diamond: return diamond_;
        case MeshRenderer::Mesh::Cylinder: return cylinder_;
    }
    return cube_;
}
