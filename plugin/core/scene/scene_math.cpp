/*
 * Implements the vector and matrix functions declared in scene_math.h as pure functions with no
 * shared state. Normalized, PerpendicularUp and Cross build the orthonormal frames used by
 * ObjectMatrix (object placement) and LookAt (camera). Matrices multiply as column-major arrays
 * read through At(row, col), so in (a * b) * v the matrix b acts on v first. ProjectToWindow maps
 * a scene point through clip space and the perspective divide to pixels with y down.
 * UnprojectFromWindow reverses that given the matrix from Inverted. CertainFacing combines
 * projection and modelView to classify winding, and gives a definite answer only for parallel
 * projections.
 */
#include "plugin/core/scene/scene_math.h"

#include <cmath>
#include <numbers>

namespace zelvaro::scene {

namespace {
// Lengths below this count as zero in Normalized, which then returns its fallback.
constexpr float kTiny = 1e-12f;

// True only when all three components are finite; rejects NaN or infinite results that a float
// comparison alone would let through.
bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(Vec3 v) {
    return std::sqrt(Dot(v, v));
}

Vec3 Normalized(Vec3 v, Vec3 fallback) {
    const float len = Length(v);
    // The isfinite test is needed because a NaN length makes len < kTiny false. Example: v = {3,
    // 4, 0} gives len 5 and returns {0.6, 0.8, 0}.
    if (!std::isfinite(len) || len < kTiny) {
        return fallback;
    }
    return v * (1.0f / len);
}

Vec3 RotatedAbout(Vec3 v, Vec3 axis, float degrees) {
    // Rodrigues' rotation formula.
    const Vec3 k = Normalized(axis);
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1 - c));
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    // r starts as identity, but the loops overwrite every element with the sum over k of a(row, k)
    // * b(k, col).
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a.At(row, k) * b.At(k, col);
            }
            r.At(row, col) = sum;
        }
    }
    return r;
}

Vec4 operator*(const Mat4& a, Vec4 v) {
    // The dot product of row r of the matrix with the four components of v.
    auto row = [&](int r) {
        return a.At(r, 0) * v.x + a.At(r, 1) * v.y + a.At(r, 2) * v.z + a.At(r, 3) * v.w;
    };
    return {row(0), row(1), row(2), row(3)};
}

Vec3 Mat4::TransformPoint(Vec3 p) const {
    // With w = 1 the translation column takes effect. The resulting w is dropped, not divided by.
    const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    return {r.x, r.y, r.z};
}

Vec3 Mat4::TransformVector(Vec3 v) const {
    // With w = 0 the translation column contributes nothing, so only rotation and scale apply.
    const Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

std::optional<Mat4> Inverted(const Mat4& m) {
    // Cofactor expansion in double precision (the matrices here are small and few).
    double a[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = m.Data()[i];
    }
    double inv[16];
    // inv[i] holds the cofactor for storage index i, in the same column-major layout that Data()
    // returned.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expansion along a[0..3], the first column in column-major storage, against their cofactors.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Non-finite or near-zero determinants give nothing rather than a matrix full of huge values.
    if (!std::isfinite(det) || std::abs(det) < 1e-30) {
        return std::nullopt;
    }
    Mat4 r;
    for (int i = 0; i < 16; ++i) {
        // Index i is stored at column i / 4 and row i % 4, matching At's c * 4 + r layout, divided
        // by det and narrowed back to float.
        r.At(i % 4, i / 4) = static_cast<float>(inv[i] / det);
    }
    return r;
}

Mat4 Translation(Vec3 t) {
    Mat4 r;
    r.At(0, 3) = t.x;
    r.At(1, 3) = t.y;
    r.At(2, 3) = t.z;
    return r;
}

Mat4 Scaling(Vec3 s) {
    Mat4 r;
    r.At(0, 0) = s.x;
    r.At(1, 1) = s.y;
    r.At(2, 2) = s.z;
    return r;
}

Vec3 PerpendicularUp(Vec3 direction, Vec3 up) {
    const Vec3 d = Normalized(direction);
    // Removes from up its component along d. Example: d = {0, 0, 1}, up = {0, 1, 1} gives Dot = 1
    // and u = {0, 1, 0}.
    Vec3 u = up - d * Dot(up, d);
    if (!Finite(u) || Length(u) < 1e-6f) {
        // Up along the direction: take whichever world axis is least parallel.
        const Vec3 axis = std::abs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        u = axis - d * Dot(axis, d);
    }
    return Normalized(u, {0, 1, 0});
}

Mat4 ObjectMatrix(Vec3 position, Vec3 direction, Vec3 up, Vec3 scale) {
    const Vec3 z = Normalized(direction);
    const Vec3 y = PerpendicularUp(z, up);
    // y cross z completes a right-handed frame. Example: direction {0, 0, 1}, up {0, 1, 0} gives x
    // = {1, 0, 0}, so the rotation part is identity.
    const Vec3 x = Cross(y, z);
    Mat4 r;
    // Columns 0 to 2 receive the scaled axes and column 3 the position, so a local point p maps to
    // position + x*sx*p.x + y*sy*p.y + z*sz*p.z.
    const Vec3 axes[3] = {x * scale.x, y * scale.y, z * scale.z};
    for (int c = 0; c < 3; ++c) {
        r.At(0, c) = axes[c].x;
        r.At(1, c) = axes[c].y;
        r.At(2, c) = axes[c].z;
    }
    r.At(0, 3) = position.x;
    r.At(1, 3) = position.y;
    r.At(2, 3) = position.z;
    return r;
}

Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up) {
    // When eye equals target the view falls back to looking down -z.
    const Vec3 f = Normalized(target - eye, {0, 0, -1});
    const Vec3 u0 = PerpendicularUp(f, up);
    const Vec3 s = Cross(f, u0);
    // u is recomputed from s and f so the three rows are exactly perpendicular even when u0 was
    // rounded.
    const Vec3 u = Cross(s, f);
    Mat4 r;
    r.At(0, 0) = s.x;
    r.At(0, 1) = s.y;
    r.At(0, 2) = s.z;
    r.At(1, 0) = u.x;
    r.At(1, 1) = u.y;
    r.At(1, 2) = u.z;
    r.At(2, 0) = -f.x;
    r.At(2, 1) = -f.y;
    r.At(2, 2) = -f.z;
    // The translation is minus the rotated eye. Row 2 holds -f, hence the sign of +Dot(f, eye).
    // Example: eye {0, 0, 5} looking at the origin has f = {0, 0, -1}, which gives z = -5 + 5 = 0,
    // so the eye maps to the origin.
    r.At(0, 3) = -Dot(s, eye);
    r.At(1, 3) = -Dot(u, eye);
    r.At(2, 3) = Dot(f, eye);
    return r;
}

Mat4 Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Mat4 r;
    // Maps x from left..right onto -1..1. Example: left -2, right 2 gives scale 0.5 and offset 0.
    // z maps -nearZ to -1 and -farZ to 1.
    r.At(0, 0) = 2 / (right - left);
    r.At(1, 1) = 2 / (top - bottom);
    r.At(2, 2) = -2 / (farZ - nearZ);
    r.At(0, 3) = -(right + left) / (right - left);
    r.At(1, 3) = -(top + bottom) / (top - bottom);
    r.At(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

Mat4 Frustum(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Mat4 r;
    r.At(0, 0) = 2 * nearZ / (right - left);
    r.At(1, 1) = 2 * nearZ / (top - bottom);
    r.At(0, 2) = (right + left) / (right - left);
    r.At(1, 2) = (top + bottom) / (top - bottom);
    r.At(2, 2) = -(farZ + nearZ) / (farZ - nearZ);
    // Row 3 makes clip w equal to -z, so points in front of the eye (negative view z) get the
    // positive w that ProjectToWindow requires.
    r.At(3, 2) = -1;
    r.At(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
    r.At(3, 3) = 0;
    return r;
}

std::optional<WindowPoint> ProjectToWindow(const Mat4& viewProjection, Vec3 point,
                                           Viewport viewport) {
    if (viewport.width <= 0 || viewport.height <= 0) {
        return std::nullopt;
    }
    const Vec4 c = viewProjection * Vec4{point.x, point.y, point.z, 1};
    // The !(w > ...) form also rejects a NaN w. Points outside the view volume are not rejected,
    // so x, y or depth may lie beyond the viewport or outside 0..1.
    if (!(c.w > 1e-12f) || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
        return std::nullopt;
    }
    const double nx = c.x / c.w;
    const double ny = c.y / c.w;
    const double nz = c.z / c.w;
    // Example: an 800 x 600 viewport with nx = 0 and ny = 0.5 gives x = 400 and y = (1 - 0.5) *
    // 0.5 * 600 = 150. y is flipped because window rows grow downward.
    return WindowPoint{(nx + 1) * 0.5 * viewport.width, (1 - ny) * 0.5 * viewport.height,
                       (nz + 1) * 0.5};
}

std::optional<Vec3> UnprojectFromWindow(const Mat4& inverseViewProjection, WindowPoint window,
                                        Viewport viewport) {
    if (viewport.width <= 0 || viewport.height <= 0) {
        return std::nullopt;
    }
    // The exact reverse of ProjectToWindow's mapping. Example: x = 400 of width 800 gives nx = 0.
    const auto nx = static_cast<float>(2 * window.x / viewport.width - 1);
    const auto ny = static_cast<float>(1 - 2 * window.y / viewport.height);
    const auto nz = static_cast<float>(2 * window.depth - 1);
    const Vec4 p = inverseViewProjection * Vec4{nx, ny, nz, 1};
    // A w near zero means the pixel's ray is parallel to the view, and dividing by it would not
    // give a usable point.
    if (std::abs(p.w) < 1e-20f || !std::isfinite(p.w)) {
        return std::nullopt;
    }
    const Vec3 r{p.x / p.w, p.y / p.w, p.z / p.w};
    if (!Finite(r)) {
        return std::nullopt;
    }
    return r;
}

Facing CertainFacing(const Mat4& projection, const Mat4& modelView, Vec3 normal) {
    const Mat4 m = projection * modelView;
    // Parallel: w is the same positive number for every point, so the divide keeps the
    // winding of the x, y image.
    if (m.At(3, 0) != 0 || m.At(3, 1) != 0 || m.At(3, 2) != 0 || !(m.At(3, 3) > 0)) {
        return Facing::Unknown;
    }
    // A triangle's window-space winding is the sign of (row x cross row y) . (e1 cross e2)
    // for its edges e1, e2, and e1 cross e2 points along the outward normal of a
    // counter-clockwise triangle.
    const Vec3 rowX{m.At(0, 0), m.At(0, 1), m.At(0, 2)};
    const Vec3 rowY{m.At(1, 0), m.At(1, 1), m.At(1, 2)};
    const Vec3 facing = Cross(rowX, rowY);
    // Dividing d by scale gives the cosine between facing and normal, so the margin below is a
    // cosine of 1e-4. A zero normal or a degenerate projection makes scale 0 and gives Unknown.
    const float scale = Length(facing) * Length(normal);
    if (!std::isfinite(scale) || !(scale > 0)) {
        return Facing::Unknown;
    }
    // A margin for rounding: faces nearly edge-on are left to OpenGL.
    const float d = Dot(facing, normal);
    // Example: with m identity, facing = {0, 0, 1}, so a normal {0, 0, 1} gives d = 1, which is
    // Front, and {0, 0, -1} gives Back.
    return d < -1e-4f * scale ? Facing::Back : d > 1e-4f * scale ? Facing::Front : Facing::Unknown;
}

}  // namespace zelvaro::scene
