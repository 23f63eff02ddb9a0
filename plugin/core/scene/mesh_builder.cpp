/*
 * Builds triangle meshes for a torus, a box and an arrow made of a shaft and a cone head. Each
 * shape is written through MeshWriter as flat vertex and normal arrays, three vertices per
 * triangle, and the bounding box is computed from the vertices when the writer finishes. Sizes go
 * through Size and segment counts through Segments, so a stray setting still yields a bounded
 * shape.
 */
#include "plugin/core/scene/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zelvaro::scene {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

int Segments(int n) {
    return std::clamp(n, kMinSegments, kMaxSegments);
}

// Negative sizes count by their magnitude and non-finite ones as 0, so they still give a shape,
// possibly a flat one.
float Size(float v) {
    return std::isfinite(v) ? std::abs(v) : 0.0f;
}

class MeshWriter {
public:
    void Vertex(Vec3 p, Vec3 n) {
        mesh_.vertices.insert(mesh_.vertices.end(), {p.x, p.y, p.z});
        mesh_.normals.insert(mesh_.normals.end(), {n.x, n.y, n.z});
    }
    void Triangle(Vec3 a, Vec3 na, Vec3 b, Vec3 nb, Vec3 c, Vec3 nc) {
        Vertex(a, na);
        Vertex(b, nb);
        Vertex(c, nc);
    }
    // The first vertex seeds the box, so a mesh with no vertices keeps the default Box.
    Mesh Finish() {
        Box& b = mesh_.bounds;
        for (std::size_t i = 0; i + 2 < mesh_.vertices.size(); i += 3) {
            const Vec3 p{mesh_.vertices[i], mesh_.vertices[i + 1], mesh_.vertices[i + 2]};
            if (i == 0) {
                b = {p, p};
                continue;
            }
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
        }
        // The mesh is moved out, so Finish is called once per writer.
        return std::move(mesh_);
    }

private:
    Mesh mesh_;
};

// A disk in the plane z = `z` facing `normalZ` (+1 or -1).
void Disk(MeshWriter& w, float z, float radius, int slices, float normalZ) {
    if (radius <= 0) {
        return;
    }
    const Vec3 n{0, 0, normalZ};
    const Vec3 centre{0, 0, z};
    for (int i = 0; i < slices; ++i) {
        const float a0 = kTwoPi * i / slices;
        const float a1 = kTwoPi * (i + 1) / slices;
        const Vec3 p0{radius * std::cos(a0), radius * std::sin(a0), z};
        const Vec3 p1{radius * std::cos(a1), radius * std::sin(a1), z};
        // The winding flips with the facing, so each triangle runs counter-clockwise seen from the
        // side its normal points to.
        if (normalZ > 0) {
            w.Triangle(centre, n, p0, n, p1, n);
        } else {
            w.Triangle(centre, n, p1, n, p0, n);
        }
    }
}

// The side of a cone frustum from (z0, r0) to (z1, r1), `stacks` bands high.
void Side(MeshWriter& w, float z0, float r0, float z1, float r1, int slices, int stacks) {
    // A side of zero or negative height adds nothing.
    const float height = z1 - z0;
    if (height <= 0) {
        return;
    }
    for (int s = 0; s < stacks; ++s) {
        const float t0 = static_cast<float>(s) / stacks;
        const float t1 = static_cast<float>(s + 1) / stacks;
        const float za = z0 + height * t0;
        const float zb = z0 + height * t1;
        const float ra = r0 + (r1 - r0) * t0;
        const float rb = r0 + (r1 - r0) * t1;
        for (int i = 0; i < slices; ++i) {
            const float a0 = kTwoPi * i / slices;
            const float a1 = kTwoPi * (i + 1) / slices;
            auto normal = [&](float a) {
                // The normal is perpendicular to the slanted side: its radial part is scaled by
                // the height and its z part is r0 - r1, so a side that narrows upward tilts its
                // normals toward +z. It depends only on the angle, so every band shares it.
                return Normalized(Vec3{std::cos(a) * height, std::sin(a) * height, r0 - r1});
            };
            auto point = [](float a, float r, float z) {
                return Vec3{r * std::cos(a), r * std::sin(a), z};
            };
            const Vec3 n0 = normal(a0);
            const Vec3 n1 = normal(a1);
            // Each quad of a band is split into two triangles along the diagonal from (a0, lower
            // ring) to (a1, upper ring).
            w.Triangle(point(a0, ra, za), n0, point(a1, ra, za), n1, point(a1, rb, zb), n1);
            w.Triangle(point(a0, ra, za), n0, point(a1, rb, zb), n1, point(a0, rb, zb), n0);
        }
    }
}

}  // namespace

Mesh BuildTorus(float majorRadius, float minorRadius, int rings, int sides) {
    const float big = Size(majorRadius);
    const float small = Size(minorRadius);
    rings = Segments(rings);
    sides = Segments(sides);
    MeshWriter w;
    // u runs around the ring and v around the tube; p is the tube's centre at angle u moved out by
    // the minor radius along the unit normal n. At i = rings the angle is 2 pi, which closes the
    // ring on the i = 0 positions up to float rounding.
    auto at = [&](int i, int j, Vec3& p, Vec3& n) {
        const float u = kTwoPi * i / rings;
        const float v = kTwoPi * j / sides;
        n = {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
        const float r = big + small * std::cos(v);
        p = {r * std::cos(u), r * std::sin(u), small * std::sin(v)};
    };
    // Each cell gives two triangles: 10 rings and 8 sides make 160 triangles, or 480 vertices.
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            Vec3 p00, n00, p10, n10, p11, n11, p01, n01;
            at(i, j, p00, n00);
            at(i + 1, j, p10, n10);
            at(i + 1, j + 1, p11, n11);
            at(i, j + 1, p01, n01);
            w.Triangle(p00, n00, p10, n10, p11, n11);
            w.Triangle(p00, n00, p11, n11, p01, n01);
        }
    }
    return w.Finish();
}

Mesh BuildCube(float width, float height, float depth) {
    const float x = Size(width) / 2;
    const float y = Size(height) / 2;
    const float z = Size(depth) / 2;
    MeshWriter w;
    // Each face: its normal and two edge directions whose cross product is the normal.
    struct Face {
        Vec3 n, u, v;
    };
    // In each face u x v equals n, so the corners a, b, c, d run counter-clockwise seen from
    // outside.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    // The corners are unit-box points scaled by the half sizes: width 2, height 4 and depth 6 put
    // the corners at 1, 2 and 3 on either side. The normals stay unscaled.
    auto scaled = [&](Vec3 p) { return Vec3{p.x * x, p.y * y, p.z * z}; };
    for (const Face& f : faces) {
        const Vec3 a = scaled(f.n - f.u - f.v);
        const Vec3 b = scaled(f.n + f.u - f.v);
        const Vec3 c = scaled(f.n + f.u + f.v);
        const Vec3 d = scaled(f.n - f.u + f.v);
        w.Triangle(a, f.n, b, f.n, c, f.n);
        w.Triangle(a, f.n, c, f.n, d, f.n);
    }
    return w.Finish();
}

Mesh BuildArrowLine(const ArrowLineShape& shape) {
    const float length = Size(shape.length);
    // The head is at most the whole length; when it is, headBase equals bottom and no shaft is
    // built.
    const float head = std::min(Size(shape.headLength), length);
    const int slices = Segments(shape.slices);
    // Stacks may go down to 1, unlike slices, which keep at least 3.
    const int stacks = std::clamp(shape.stacks, 1, kMaxSegments);
    const float bottom = -length / 2;
    const float headBase = length / 2 - head;
    MeshWriter w;
    if (headBase > bottom) {
        // Only the shaft's bottom end gets a cap, facing -z.
        Disk(w, bottom, Size(shape.bottomRadius), slices, -1);
        Side(w, bottom, Size(shape.bottomRadius), headBase, Size(shape.topRadius), slices, stacks);
    }
    if (head > 0) {
        // The head's base disk faces -z, and its cone narrows to radius 0 at the tip z = length /
        // 2 in one band. The default shape (length 1, head 0.5, 4 slices, 1 stack) gives 4 + 8 + 4
        // + 8 = 24 triangles.
        Disk(w, headBase, Size(shape.headRadius), slices, -1);
        Side(w, headBase, Size(shape.headRadius), length / 2, 0, slices, 1);
    }
    return w.Finish();
}

}  // namespace zelvaro::scene
