#pragma once
// Vector and matrix arithmetic for the scene layer: object placement from position,
// direction, up and scale, camera matrices, and the mapping between scene points and
// viewer pixels. Matrices are column-major, as OpenGL loads them.

#include <array>
#include <optional>

namespace zelvaro::scene {

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

[[nodiscard]] float Dot(Vec3 a, Vec3 b);
[[nodiscard]] Vec3 Cross(Vec3 a, Vec3 b);
[[nodiscard]] float Length(Vec3 v);
// The unit vector along v; `fallback` when v has no usable length.
[[nodiscard]] Vec3 Normalized(Vec3 v, Vec3 fallback = {0, 0, 1});
// v turned about the unit axis by `degrees` (right-handed: counter-clockwise when the
// axis points at the viewer).
[[nodiscard]] Vec3 RotatedAbout(Vec3 v, Vec3 axis, float degrees);

struct Vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};

class Mat4 {
public:
    Mat4() = default;  // identity
    // Element at row r, column c.
    [[nodiscard]] float At(int r, int c) const { return m_[c * 4 + r]; }
    float& At(int r, int c) { return m_[c * 4 + r]; }
    [[nodiscard]] const float* Data() const { return m_.data(); }

    friend Mat4 operator*(const Mat4& a, const Mat4& b);
    friend Vec4 operator*(const Mat4& a, Vec4 v);
    // The point with w = 1 through the matrix, without the perspective divide.
    [[nodiscard]] Vec3 TransformPoint(Vec3 p) const;
    // A direction (w = 0) through the matrix.
    [[nodiscard]] Vec3 TransformVector(Vec3 v) const;

private:
    std::array<float, 16> m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

[[nodiscard]] std::optional<Mat4> Inverted(const Mat4& m);
[[nodiscard]] Mat4 Translation(Vec3 t);
[[nodiscard]] Mat4 Scaling(Vec3 s);

// Placement of an object in its parent's space: its local z axis is `direction`, its
// y axis `up` (made perpendicular to the direction), its x axis up x direction; the axes
// are scaled by `scale` and the origin moved to `position`.
[[nodiscard]] Mat4 ObjectMatrix(Vec3 position, Vec3 direction, Vec3 up, Vec3 scale);

// Makes `up` a unit vector perpendicular to the unit vector `direction`; when they are
// parallel some perpendicular is chosen.
[[nodiscard]] Vec3 PerpendicularUp(Vec3 direction, Vec3 up);

// The view matrix of an eye at `eye` looking at `target` with `up` pointing up.
[[nodiscard]] Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);
[[nodiscard]] Mat4 Orthographic(float left, float right, float bottom, float top, float nearZ,
                                float farZ);
[[nodiscard]] Mat4 Frustum(float left, float right, float bottom, float top, float nearZ,
                           float farZ);

// How OpenGL sees every triangle that winds counter-clockwise about the outward
// `normal` (in the object's space) when drawn through `projection` after `modelView`,
// wherever the triangle lies: Back when it culls them all as back-facing, Front when it
// draws them all as front-facing (culling would drop none). Only a parallel projection
// can say; under a perspective one the answer depends on the triangle's place, and this
// says Unknown. A face seen edge-on is Unknown too: OpenGL decides those.
enum class Facing { Back, Unknown, Front };
[[nodiscard]] Facing CertainFacing(const Mat4& projection, const Mat4& modelView, Vec3 normal);

// A viewer's drawing area in pixels.
struct Viewport {
    int width = 0;
    int height = 0;
};

// Viewer pixel coordinates: x to the right and y downward from the top-left corner;
// depth 0 on the near plane and 1 on the far plane.
struct WindowPoint {
    double x = 0;
    double y = 0;
    double depth = 0;
};

// Where a scene point appears in the viewer; nothing when it lies behind the eye or the
// viewport is empty. `viewProjection` is projection x view x model.
[[nodiscard]] std::optional<WindowPoint> ProjectToWindow(const Mat4& viewProjection, Vec3 point,
                                                         Viewport viewport);
// The scene point seen at a viewer pixel and depth; `inverseViewProjection` is the
// inverse of the matrix given to ProjectToWindow.
[[nodiscard]] std::optional<Vec3> UnprojectFromWindow(const Mat4& inverseViewProjection,
                                                      WindowPoint window, Viewport viewport);

}  // namespace zelvaro::scene
