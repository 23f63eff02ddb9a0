#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/core/scene/camera_projection.h"
#include "plugin/core/scene/font_size.h"
#include "plugin/core/scene/hud_layout.h"
#include "plugin/core/scene/ink_spans.h"
#include "plugin/core/scene/mesh_builder.h"
#include "plugin/core/scene/pick_bounds.h"
#include "plugin/core/scene/scene_math.h"

namespace zelvaro::scene {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(SceneMath, ObjectAxesFollowDirectionAndUp) {
    // Default placement is the identity.
    const Mat4 id = ObjectMatrix({}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1});
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(id.At(r, c), r == c ? 1.0f : 0.0f);
        }
    }
    // Direction is the local z axis, up the local y axis, x = up x direction; then
    // scale and position apply.
    const Mat4 m = ObjectMatrix({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {2, 3, 4});
    ExpectNear(m.TransformPoint({0, 0, 1}), {1 + 4, 2, 3});
    ExpectNear(m.TransformPoint({0, 1, 0}), {1, 2 + 3, 3});
    ExpectNear(m.TransformPoint({1, 0, 0}), {1, 2, 3 - 2});
    // An up vector that is not perpendicular is straightened; a parallel one replaced.
    ExpectNear(PerpendicularUp({0, 0, 1}, {0, 1, 1}), {0, 1, 0});
    const Vec3 u = PerpendicularUp({0, 1, 0}, {0, 2, 0});
    EXPECT_NEAR(Dot(u, {0, 1, 0}), 0, 1e-6);
    EXPECT_NEAR(Length(u), 1, 1e-6);
}

TEST(SceneMath, RotationTurnsCounterClockwiseAboutTheAxis) {
    ExpectNear(RotatedAbout({1, 0, 0}, {0, 0, 1}, 90), {0, 1, 0});
    ExpectNear(RotatedAbout({0, 0, 1}, {0, 1, 0}, -90), {-1, 0, 0});
    ExpectNear(RotatedAbout({0, 0, 1}, {0, 0, 0}, 45), {0, 0, 1});  // no axis: default z
}

TEST(SceneMath, InverseUndoesAMatrixAndRefusesASingularOne) {
    const Mat4 m = ObjectMatrix({3, -2, 5}, {0.3f, 0.5f, 0.8f}, {0, 1, 0}, {2, 0.5f, 1.5f});
    const auto inv = Inverted(m);
    ASSERT_TRUE(inv);
    ExpectNear(inv->TransformPoint(m.TransformPoint({1, 2, 3})), {1, 2, 3});
    EXPECT_FALSE(Inverted(Scaling({1, 0, 1})));
}

struct OrthoCase {
    Viewport viewport;
    float sceneScale;
    float pixelsPerUnit;
};

TEST(CameraProjection, OrthogonalScaleKeepsObjectsAtConstantPixelSize) {
    // The display window sets the scale to 488 / the larger viewer side: 244 px per unit.
    const OrthoCase cases[] = {
        {{745, 326}, 488.0f / 745, 244}, {{1490, 652}, 488.0f / 1490, 244},
        {{300, 900}, 488.0f / 900, 244}, {{488, 488}, 1, 244},
        {{488, 200}, 0.5f, 122},
    };
    for (const auto& c : cases) {
        CameraLens lens{CameraStyle::Orthogonal, 50, c.sceneScale, 1000};
        const Mat4 vp = ProjectionMatrix(lens, c.viewport) * LookAt({0, 0, 100}, {}, {0, 1, 0});
        const auto origin = ProjectToWindow(vp, {0, 0, 0}, c.viewport);
        const auto right = ProjectToWindow(vp, {1, 1, 0}, c.viewport);
        ASSERT_TRUE(origin && right);
        EXPECT_NEAR(origin->x, c.viewport.width / 2.0, 1e-3);
        EXPECT_NEAR(origin->y, c.viewport.height / 2.0, 1e-3);
        EXPECT_NEAR(right->x - origin->x, c.pixelsPerUnit, 1e-2) << c.viewport.width;
        EXPECT_NEAR(origin->y - right->y, c.pixelsPerUnit, 1e-2) << "y grows downward";
        EXPECT_NEAR(1 / OrthogonalUnitsPerPixel(lens, c.viewport), c.pixelsPerUnit, 1e-2);
    }
}

TEST(CameraProjection, BadLensValuesFallBackInsteadOfDividingByZero) {
    for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        CameraLens lens{CameraStyle::Orthogonal, bad, bad, bad};
        const Mat4 p = ProjectionMatrix(lens, {0, 0});
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(std::isfinite(p.Data()[i]));
        }
    }
}

TEST(CameraProjection, PerspectiveSeesThirtySixMillimetresOfFilm) {
    const Viewport vp{800, 400};
    CameraLens lens{CameraStyle::Perspective, 50, 1, 1000};
    const Mat4 m = ProjectionMatrix(lens, vp) * LookAt({0, 0, 10}, {}, {0, 1, 0});
    // At distance 10 the half width is 10 x 18 / 50 = 3.6 units, the half height 1.8.
    const auto edge = ProjectToWindow(m, {3.6f, 1.8f, 0}, vp);
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->x, 800, 1e-2);
    EXPECT_NEAR(edge->y, 0, 1e-2);
    EXPECT_FALSE(ProjectToWindow(m, {0, 0, 20}, vp)) << "behind the eye";
}

TEST(CameraProjection, UnprojectReturnsTheProjectedPoint) {
    const Viewport vp{745, 326};
    for (auto style : {CameraStyle::Orthogonal, CameraStyle::Perspective}) {
        CameraLens lens{style, 50, 488.0f / 745, 1000};
        const Mat4 m = ProjectionMatrix(lens, vp) * LookAt({0, 0, 100}, {}, {0, 1, 0});
        const auto inv = Inverted(m);
        ASSERT_TRUE(inv);
        const Vec3 p{0.3f, -0.4f, 2};
        const auto w = ProjectToWindow(m, p, vp);
        ASSERT_TRUE(w);
        const auto back = UnprojectFromWindow(*inv, *w, vp);
        ASSERT_TRUE(back);
        ExpectNear(*back, p, 2e-2f);
    }
    EXPECT_FALSE(UnprojectFromWindow(Mat4{}, {1, 1, 0}, {0, 10}));
}

struct RectCase {
    double x, y, w, h;
    HudAlignment a;
    HudLayout l;
    PixelRect want;
};

TEST(HudLayout, AnchorIsTheEdgeOrCentreThatAlignmentAndLayoutName) {
    const RectCase cases[] = {
        {200, 0, 100, 30, HudAlignment::Left, HudLayout::Top, {200, 0, 100, 30}},
        {200, 0, 100, 30, HudAlignment::Center, HudLayout::Top, {150, 0, 100, 30}},
        {200, 0, 100, 30, HudAlignment::Right, HudLayout::Top, {100, 0, 100, 30}},
        {200, 100, 100, 30, HudAlignment::Left, HudLayout::Center, {200, 85, 100, 30}},
        {200, 100, 100, 30, HudAlignment::Left, HudLayout::Bottom, {200, 70, 100, 30}},
        // Odd widths and fractional anchors snap to whole pixels, halves upward.
        {372.5, 10.5, 101, 31, HudAlignment::Center, HudLayout::Top, {322, 11, 101, 31}},
        {10, -3.4, 7.6, 15.2, HudAlignment::Left, HudLayout::Top, {10, -3, 8, 15}},
        // Nothing to draw, or nonsense input: an empty rectangle, never a crash.
        {5, 5, 0, 20, HudAlignment::Center, HudLayout::Top, {5, 5, 0, 20}},
        {std::nan(""), 5, std::nan(""), 20, HudAlignment::Left, HudLayout::Top, {0, 5, 0, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HudTextRect(c.x, c.y, c.w, c.h, c.a, c.l), c.want) << c.x << "," << c.y;
    }
    const PixelRect r{10, 20, 30, 40};
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(39.9, 59.9));
    EXPECT_FALSE(r.Contains(40, 30));
    EXPECT_FALSE(r.Contains(20, 60));
    EXPECT_FALSE((PixelRect{10, 20, 0, 40}).Contains(10, 20));
}

TEST(PickBounds, BoxProjectsToTheRectangleItCovers) {
    const Viewport vp{745, 326};
    CameraLens lens{CameraStyle::Orthogonal, 50, 488.0f / 745, 1000};
    const Mat4 m = ProjectionMatrix(lens, vp) * LookAt({0, 0, 100}, {}, {0, 1, 0});
    const auto b = ProjectBox(m, {{-0.5f, -0.25f, -1}, {0.5f, 0.25f, 1}}, vp);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->left, 372.5 - 122, 1e-2);
    EXPECT_NEAR(b->right, 372.5 + 122, 1e-2);
    EXPECT_NEAR(b->top, 163 - 61, 1e-2);
    EXPECT_NEAR(b->bottom, 163 + 61, 1e-2);
    EXPECT_TRUE(b->Contains(372, 163));
    EXPECT_FALSE(b->Contains(372, 230));
    // The nearest face (z = 1) lies 99 units from the eye.
    EXPECT_NEAR(b->nearestDepth, (99 - 0.1) / (1000 - 0.1), 1e-4);
    EXPECT_FALSE(ProjectBox(m, {{0, 0, 2000}, {1, 1, 2001}}, vp)) << "behind the camera";
    EXPECT_FALSE(ProjectBox(m, {{0, 0, -1200}, {1, 1, -1100}}, vp)) << "beyond the far plane";
}

TEST(PickBounds, TopmostFollowsDrawingOrderAndDepth) {
    {
        TopmostPick p;
        EXPECT_FALSE(p.Result());
        p.Offer3D(0, 0.5);
        p.Offer3D(1, 0.7);  // farther, drawn later: hidden
        EXPECT_EQ(p.Result(), 0u);
        p.Offer3D(2, 0.4);  // nearer
        EXPECT_EQ(p.Result(), 2u);
        p.OfferHud(3);  // texts cover what was drawn before them
        EXPECT_EQ(p.Result(), 3u);
        p.Offer3D(4, 0.6);  // behind the nearest 3D object, so it cannot cover the text
        EXPECT_EQ(p.Result(), 3u);
        p.Offer3D(5, 0.4);  // as near as the nearest: drawn over the text
        EXPECT_EQ(p.Result(), 5u);
    }
}

TEST(MeshBuilder, TorusLiesInTheXyPlaneWithUnitNormals) {
    const Mesh m = BuildTorus(0.4f, 0.08f, 15, 8);
    EXPECT_EQ(m.VertexCount(), 15 * 8 * 6);
    // The bounds are those of the polygons, a little inside the round shape.
    ExpectNear(m.bounds.max, {0.48f, 0.48f, 0.08f}, 0.015f);
    ExpectNear(m.bounds.min, {-0.48f, -0.48f, -0.08f}, 0.015f);
    for (std::size_t i = 0; i < m.normals.size(); i += 3) {
        ASSERT_NEAR(Length({m.normals[i], m.normals[i + 1], m.normals[i + 2]}), 1, 1e-4);
    }
    // Segment counts stay within limits; bad sizes give an empty-sized but valid shape.
    EXPECT_EQ(BuildTorus(1, 0.1f, 0, -5).VertexCount(), kMinSegments * kMinSegments * 6);
    EXPECT_EQ(BuildTorus(1, 0.1f, 1 << 30, 8).VertexCount(), kMaxSegments * 8 * 6);
    const Mesh nan = BuildTorus(std::nanf(""), -0.5f, 8, 8);
    ExpectNear(nan.bounds.max, {0.5f, 0.5f, 0.5f}, 1e-3f);
}

TEST(MeshBuilder, CubeAndArrowCoverTheirStatedSizes) {
    const Mesh cube = BuildCube(0.35f, 1, 2);
    EXPECT_EQ(cube.VertexCount(), 36);
    ExpectNear(cube.bounds.min, {-0.175f, -0.5f, -1});
    ExpectNear(cube.bounds.max, {0.175f, 0.5f, 1});
    // An arrow whose head is as long as the whole arrow is just the head: a cone
    // pointing to +z.
    const Mesh cone = BuildArrowLine({1, 0.1f, 0.1f, 1, 0.6f, 8, 2});
    EXPECT_NEAR(cone.bounds.min.x, -0.6f, 1e-5);
    EXPECT_NEAR(cone.bounds.max.z, 0.5f, 1e-5);
    EXPECT_NEAR(cone.bounds.min.z, -0.5f, 1e-5);
    EXPECT_EQ(cone.VertexCount(), 8 * 3 + 8 * 6) << "base disk and side";
    // With a shorter head the shaft appears below it.
    const Mesh arrow = BuildArrowLine({2, 0.1f, 0.1f, 0.5f, 0.3f, 8, 2});
    EXPECT_EQ(arrow.VertexCount(), (8 * 3 + 8 * 2 * 6) + (8 * 3 + 8 * 6));
    EXPECT_NEAR(arrow.bounds.max.x, 0.3f, 1e-5);
}

}  // namespace
}  // namespace zelvaro::scene

namespace zelvaro::scene {
namespace {

TEST(FontSize, PointsAndPixelsAtNinetySixDotsPerInch) {
    struct Case {
        int points, pixels;
    };
    for (const Case c : {Case{19, 25}, Case{20, 27}, Case{14, 19}, Case{30, 40}, Case{8, 11},
                         Case{0, 0}, Case{-19, -25}}) {
        EXPECT_EQ(PointsToPixels(c.points), c.pixels) << c.points;
    }
    EXPECT_EQ(PixelsToPoints(25), 19);
    EXPECT_EQ(PixelsToPoints(11), 8);
    EXPECT_EQ(PixelsToPoints(27), 20);
}

}  // namespace
}  // namespace zelvaro::scene

namespace zelvaro::scene {
namespace {

TEST(InkSpans, CoverEveryInkedPixelOnceAndLittleElse) {
    // Two glyph-like blobs 1 column apart (merged), one 4 columns further (separate), in
    // rows padded to a stride of 12.
    const int w = 10, h = 5;
    const std::size_t stride = 12;
    std::vector<std::uint8_t> a(stride * h, 0);
    auto ink = [&](int x, int y) { a[y * stride + x] = 200; };
    ink(0, 1);
    ink(0, 2);
    ink(2, 3);
    ink(7, 0);
    ink(8, 4);
    a[10] = a[11] = 255;  // padding beyond the width is not image
    const auto spans = FindInkSpans(a.data(), w, h, stride);
    EXPECT_EQ(spans, (std::vector<InkSpan>{{0, 1, 3, 4}, {7, 0, 9, 5}}));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (a[y * stride + x] == 0) {
                continue;
            }
            int covering = 0;
            for (const auto& s : spans) {
                covering += x >= s.left && x < s.right && y >= s.top && y < s.bottom;
            }
            EXPECT_EQ(covering, 1) << x << "," << y;
        }
    }
    EXPECT_TRUE(FindInkSpans(a.data(), 0, h, stride).empty());
    std::vector<std::uint8_t> blank(stride * h, 0);
    EXPECT_TRUE(FindInkSpans(blank.data(), w, h, stride).empty());
    EXPECT_TRUE(FindInkSpans(nullptr, w, h, stride).empty());
}

}  // namespace
}  // namespace zelvaro::scene

namespace zelvaro::scene {
namespace {

// The signed window-space area of a triangle wound counter-clockwise about `normal`,
// placed at `at`: positive when OpenGL (front face counter-clockwise) sees its front.
float WindowWinding(const Mat4& projection, const Mat4& modelView, Vec3 normal, Vec3 at) {
    const Vec3 n = normal * (1 / Length(normal));
    const Vec3 t = PerpendicularUp(n, {0.3f, 0.5f, 0.8f});
    const Vec3 b = Cross(n, t);
    float xy[3][2];
    const Vec3 corners[3] = {at, at + t, at + b};
    for (int i = 0; i < 3; ++i) {
        const Vec4 clip =
            projection * (modelView * Vec4{corners[i].x, corners[i].y, corners[i].z, 1});
        xy[i][0] = clip.x / clip.w;
        xy[i][1] = clip.y / clip.w;
    }
    return (xy[1][0] - xy[0][0]) * (xy[2][1] - xy[0][1]) -
           (xy[1][1] - xy[0][1]) * (xy[2][0] - xy[0][0]);
}

TEST(SceneMath, FacingIsCertainOnlyWhereOpenGlAgreesUnderAParallelProjection) {
    const Mat4 ortho = Orthographic(-10, 10, -5, 5, 1, 100);
    const Mat4 view = LookAt({0, 0, 50}, {0, 0, 0}, {0, 1, 0});
    // The display's field: seen from above at an angle, scaled, and a mirrored variant.
    const Mat4 field = ObjectMatrix({0, -0.35f, 0}, {0.0576081f, 0.649586f, 0.758103f},
                                    {-0.14633f, 0.756657f, -0.637227f}, {0.5f, 0.5f, 0.5f});
    const Mat4 mirrored = field * Scaling({-1, 1, 1});
    const Mat4 stretched = field * Scaling({1, 3, 0.2f});
    const Vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Head-on, the four sides are edge-on and only the back and the front are certain.
    const struct {
        Mat4 model;
        int backFaces;
    } cases[] = {{Mat4{}, 1}, {field, 3}, {mirrored, 3}, {stretched, 3}};
    for (const auto& [model, backFaces] : cases) {
        const Mat4 modelView = view * model;
        int back = 0;
        int front = 0;
        for (const Vec3 n : normals) {
            const Facing facing = CertainFacing(ortho, modelView, n);
            const bool culled = facing == Facing::Back;
            const bool drawn = facing == Facing::Front;
            EXPECT_FALSE(culled && drawn);
            back += culled ? 1 : 0;
            front += drawn ? 1 : 0;
            for (const Vec3 at : {Vec3{0, 0, 0}, Vec3{4, -3, 2}, Vec3{-6, 2, -1}}) {
                const float winding = WindowWinding(ortho, modelView, n, at);
                if (culled) {
                    EXPECT_LT(winding, 0) << "reported back-facing but OpenGL draws it";
                } else if (drawn) {
                    EXPECT_GT(winding, 0) << "reported front-facing but OpenGL culls it";
                } else {
                    EXPECT_GE(winding, -1e-6f) << "OpenGL culls it but it was not reported";
                }
            }
        }
        EXPECT_EQ(back, backFaces);
        EXPECT_EQ(front, backFaces) << "a box shows as many sides as it hides";
    }
}

TEST(SceneMath, NoFacingIsCertainUnderPerspectiveOrEdgeOn) {
    const Mat4 view = LookAt({0, 0, 50}, {0, 0, 0}, {0, 1, 0});
    const Mat4 frustum = Frustum(-1, 1, -1, 1, 1, 100);
    // A face pointing away from the eye may still show its front off to the side.
    EXPECT_NE(CertainFacing(frustum, view, {0, 0, -1}), Facing::Back);
    EXPECT_LT(WindowWinding(frustum, view, {0, 0, -1}, {0, 0, 0}), 0);
    EXPECT_NE(CertainFacing(frustum, view, {1, 0, 0}), Facing::Back);
    EXPECT_GT(WindowWinding(frustum, view, {1, 0, 0}, {-20, 0, 0}), 0);
    // And one facing the eye may show its back off to the side.
    EXPECT_NE(CertainFacing(frustum, view, {1, 0, 0}), Facing::Front);
    EXPECT_NE(CertainFacing(frustum, view, {0, 0, 1}), Facing::Front);
    // Parallel and edge-on: left to OpenGL.
    EXPECT_NE(CertainFacing(Orthographic(-1, 1, -1, 1, 1, 100), view, {1, 0, 0}), Facing::Back);
    // A degenerate matrix decides nothing.
    EXPECT_NE(CertainFacing(Orthographic(-1, 1, -1, 1, 1, 100), Scaling({0, 1, 1}), {0, 0, -1}),
              Facing::Back);
}

}  // namespace
}  // namespace zelvaro::scene
