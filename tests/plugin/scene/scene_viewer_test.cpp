// The viewer on a real OpenGL context (run under Xvfb): what it draws, where, and what
// picking and screen-to-world conversion answer for the same pixels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>

#include "plugin/scene/arrow_line.h"
#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/cube.h"
#include "plugin/scene/cube_field.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/light_source.h"
#include "plugin/scene/scene.h"
#include "plugin/scene/scene_group.h"
#include "plugin/scene/scene_viewer.h"
#include "plugin/scene/torus.h"

namespace zelvaro::scene {
namespace {

constexpr int kWidth = 745;
constexpr int kHeight = 326;
constexpr Color kGrey{0.75f, 0.75f, 0.75f, 1};

bool IsYellow(QRgb p) {
    return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 90;
}
bool IsGrey(QRgb p) {
    return qRed(p) > 100 && std::abs(qRed(p) - qBlue(p)) < 12 && std::abs(qRed(p) - qGreen(p)) < 12;
}
bool IsWhite(QRgb p) {
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}
bool IsBlack(QRgb p) {
    return qRed(p) < 10 && qGreen(p) < 10 && qBlue(p) < 10;
}

template <class Pred>
int CountIn(const QImage& image, const PixelRect& r, Pred pred) {
    int n = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.Bottom(), image.height()); ++y) {
        for (int x = std::max(r.left, 0); x < std::min(r.Right(), image.width()); ++x) {
            n += pred(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return n;
}

// A small scene laid out like the lyrics display: lyric lines above a separator, a field
// of cubes and five ring buttons below, a status label at the bottom left.
class ViewerTest : public testing::Test {
protected:
    void SetUp() override {
        Scene& s = scene;
        auto* light = s.Root().AddNewChild<LightSource>("light");
        light->SetPosition({0, -20, 50});
        target = s.Root().AddNewChild<SceneGroup>("target");
        camera = s.Root().AddNewChild<Camera>("camera");
        camera->SetStyle(CameraStyle::Orthogonal);
        camera->SetPosition({0, 0, 100});
        camera->SetDepthOfView(1000);
        camera->SetFocalLength(50);
        camera->SetSceneScale(488.0f / kWidth);
        camera->SetTarget(target);

        visualization = s.Root().AddNewChild<SceneGroup>("visualization");
        visualization->SetDirection({0.0576081f, 0.649586f, 0.758103f});
        visualization->SetUp({-0.14633f, 0.756657f, -0.637227f});
        visualization->SetScale(0.5f);
        const int r = 3;
        const float spacing = 70.0f / (2 * r + 1);
        for (int d = -r; d <= r; ++d) {
            for (int e = -r; e <= r; ++e) {
                auto* c = visualization->AddNewChild<Cube>();
                const float edge = 0.4f * spacing / 30;
                c->SetSize(edge, edge, edge);
                c->SetPosition({d * spacing / 50, e * spacing / 50, 0});
                const float v = 40.0f + 30 * static_cast<float>((d + r) * 7 + (e + r)) / 7;
                c->SetScale({1, 1, v / 30});
                const float t = v / 250;
                c->SetDiffuseColor({0.36f + 0.64f * t, 0.25f - 0.25f * t, 0.2f - 0.2f * t, 1});
            }
        }

        ring = s.Root().AddNewChild<Torus>("ring");
        ring->SetShape(0.25f, 0.08f, 24, 12);
        ring->SetPosition({0.9f, -0.1f, 0});
        ring->SetDiffuseColor({1, 0.2f, 0.1f, 1});

        lyricFont = BitmapFont::Create("Lucida Console", 25);
        smallFont = BitmapFont::Create("Comic Sans MS", 11);
        statusFont = BitmapFont::Create("Verdana", 11);
        container = AddText(s.Root(), lyricFont, "", 200, 0, kGrey);
        container->SetAlignment(HudAlignment::Center);
        const char* lines[] = {"Somewhere beyond the hills", "a song is sung",
                               "and the words keep time", "with every beat"};
        for (int i = 0; i < 4; ++i) {
            auto* line = AddText(*container, lyricFont, lines[i], kWidth / 2.0f,
                                 5 + 30.0f * static_cast<float>(i), kGrey);
            line->SetAlignment(HudAlignment::Center);
        }
        highlighted = static_cast<HudText*>(container->Child(1));
        highlighted->SetModulateColor({0.75f, 0.75f, 0, 1});
        separator =
            AddText(s.Root(), smallFont, "___", kWidth / 2.0f, kHeight - 162.0f, {1, 1, 1, 1});
        separator->SetAlignment(HudAlignment::Center);
        status = AddText(s.Root(), statusFont, "Downloading..", 2, kHeight - 55.0f,
                         {0.55f, 0.47f, 0.14f, 1});

        buttons = s.Root().AddNewChild<SceneGroup>("buttons");
        buttons->SetScale(0.1f);
        for (int i = 0; i < 5; ++i) {
            auto* t = buttons->AddNewChild<Torus>("button");
            t->SetShape(0.4f, 0.08f, 15, 8);
            t->SetX(1.2f * static_cast<float>(i));
            buttonRings.push_back(t);
        }
        AddArrow(*buttonRings[0], -0.19f, -90, 0.6f, {0.4f, 0.4f, 0.4f});
        AddArrow(*buttonRings[0], 0.08f, -90, 0.6f, {0.4f, 0.4f, 0.4f});
        AddArrow(*buttonRings[1], 0.04f, 90, 0.5f, {0.55f, 0.55f, 0.5f});
        for (float x : {-0.1f, 0.1f}) {
            auto* bar = buttonRings[2]->AddNewChild<Torus>();
            bar->SetShape(0.2f, 0.1f, 16, 6);
            bar->SetX(x);
            bar->SetTurnAngle(90);
        }
        buttonRings[3]->AddNewChild<Cube>()->SetSize(0.35f, 0.35f, 0.35f);
        AddArrow(*buttonRings[4], -0.08f, 90, 0.6f, {0.4f, 0.4f, 0.4f});
        AddArrow(*buttonRings[4], 0.19f, 90, 0.6f, {0.4f, 0.4f, 0.4f});

        viewer = std::make_unique<SceneViewer>();
        viewer->SetVSync(false);
        viewer->resize(kWidth, kHeight);
        viewer->SetCamera(camera);
        viewer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        ASSERT_EQ(viewer->width(), kWidth);
        ASSERT_EQ(viewer->height(), kHeight);

        // Anchors placed as the display window places them.
        const auto vis = viewer->ScreenToWorld(kWidth / 2, kHeight - 75);
        const auto strip = viewer->ScreenToWorld(18, kHeight - 18);
        ASSERT_TRUE(vis && strip);
        visualization->SetPosition({vis->x, vis->y, 0});
        buttons->SetPosition({strip->x, strip->y, 10});
    }

    HudText* AddText(SceneObject& parent, std::shared_ptr<BitmapFont> font, const QString& s,
                     float x, float y, Color c) {
        auto* t = parent.AddNewChild<HudText>();
        t->SetFont(std::move(font));
        t->SetText(s);
        t->SetPosition({x, y, 0});
        t->SetModulateColor(c);
        return t;
    }

    void AddArrow(Torus& ring, float x, float turn, float headRadius, Vec3 scale) {
        auto* a = ring.AddNewChild<ArrowLine>();
        a->SetShape({1, 0.1f, 0.1f, 1, headRadius, 8, 2});
        a->SetX(x);
        a->SetScale(scale);
        a->SetTurnAngle(turn);
    }

    QImage Grab() { return viewer->GrabFrame().convertToFormat(QImage::Format_RGB32); }

    QPoint ScreenOf(Vec3 p) {
        const auto w = viewer->WorldToScreen(p);
        EXPECT_TRUE(w);
        return w ? QPoint(static_cast<int>(w->x), static_cast<int>(w->y)) : QPoint();
    }

    Scene scene;
    SceneGroup* target = nullptr;
    Camera* camera = nullptr;
    SceneGroup* visualization = nullptr;
    SceneGroup* buttons = nullptr;
    Torus* ring = nullptr;
    std::vector<Torus*> buttonRings;
    std::shared_ptr<BitmapFont> lyricFont, smallFont, statusFont;
    HudText* container = nullptr;
    HudText* highlighted = nullptr;
    HudText* separator = nullptr;
    HudText* status = nullptr;
    std::unique_ptr<SceneViewer> viewer;
};

TEST_F(ViewerTest, DrawsTextsWhereTheirRectanglesSayInTheirColours) {
    const QImage image = Grab();
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    image.save(QStringLiteral(ZELVARO_BINARY_DIR "/scene_demo.png"));

    const PixelRect yellowRect = highlighted->DrawnRect();
    EXPECT_GT(CountIn(image, yellowRect, IsYellow), 60);
    EXPECT_EQ(CountIn(image, yellowRect, IsGrey), 0);
    const PixelRect greyRect = static_cast<HudText*>(container->Child(0))->DrawnRect();
    EXPECT_GT(CountIn(image, greyRect, IsGrey), 60);
    EXPECT_EQ(CountIn(image, greyRect, IsYellow), 0);
    // Nothing is drawn beside a centred line.
    EXPECT_EQ(CountIn(image, {0, yellowRect.top, yellowRect.left - 3, yellowRect.height},
                      [](QRgb p) { return !IsBlack(p); }),
              0);
    // Underscores reach below the font's descent; the texture keeps room for them.
    PixelRect sep = separator->DrawnRect();
    sep.height += TextTextureCache::kPad;
    EXPECT_GT(CountIn(image, sep, [](QRgb p) { return qRed(p) > 180 && qGreen(p) > 180; }), 8);
    EXPECT_GT(CountIn(image, status->DrawnRect(), [](QRgb p) { return qRed(p) > 60; }), 10);

    // Colour changes show at the next frame; hidden parents hide their children.
    highlighted->SetModulateColor({1, 1, 1, 1});
    container->Child(0)->SetVisible(false);
    const QImage after = Grab();
    EXPECT_EQ(CountIn(after, yellowRect, IsYellow), 0);
    EXPECT_GT(CountIn(after, yellowRect, IsWhite), 60);
    EXPECT_EQ(CountIn(after, greyRect, [](QRgb p) { return !IsBlack(p); }), 0);
    container->SetVisible(false);
    EXPECT_EQ(CountIn(Grab(), yellowRect, [](QRgb p) { return !IsBlack(p); }), 0);
}

TEST_F(ViewerTest, SolidsShowTheirMaterialAndPickingAgrees) {
    const QImage image = Grab();
    // A point on the ring's tube, facing the camera and the light.
    const QPoint onRing = ScreenOf({0.9f - 0.25f, -0.1f, 0.08f});
    const QRgb p = image.pixel(onRing);
    EXPECT_GT(qRed(p), 90);
    EXPECT_GT(qRed(p), 2 * qGreen(p));
    EXPECT_GT(qRed(p), 2 * qBlue(p));
    EXPECT_TRUE(IsBlack(image.pixel(ScreenOf({0.9f, -0.1f, 0})))) << "the ring's hole";
    EXPECT_EQ(viewer->PickAt(onRing.x(), onRing.y()), ring);
    EXPECT_EQ(viewer->PickAt(5, 5), nullptr);

    // The ring buttons sit about 29 pixels apart from (18, height - 18), as the strip
    // of 30-pixel buttons expects, and their symbols are drawn grey inside them.
    for (int i = 0; i < 5; ++i) {
        const QPoint c = ScreenOf(buttonRings[i]->AbsolutePosition());
        EXPECT_NEAR(c.x(), 18 + 29.28 * i, 1.0) << i;
        EXPECT_NEAR(c.y(), kHeight - 18, 1.0) << i;
        const QPoint edge =
            ScreenOf(buttonRings[i]->AbsoluteMatrix().TransformPoint({0.4f, 0, 0.08f}));
        EXPECT_GT(qGray(image.pixel(edge)), 60) << i;
        SceneObject* hit = viewer->PickAt(edge.x(), edge.y());
        EXPECT_TRUE(hit == buttonRings[i] || (hit && hit->Parent() == buttonRings[i])) << i;
    }
    // The highlighted line is a text under the mouse.
    const PixelRect r = highlighted->DrawnRect();
    EXPECT_EQ(viewer->PickAt(r.left + 3, r.top + r.height / 2), highlighted);
}

TEST_F(ViewerTest, ScreenToWorldMapsPixelsToTheSceneAtConstantScale) {
    const auto centre = viewer->ScreenToWorld(kWidth / 2.0, kHeight / 2.0);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 0, 1e-4);
    EXPECT_NEAR(centre->y, 0, 1e-4);
    const auto corner = viewer->ScreenToWorld(18, kHeight - 18);
    ASSERT_TRUE(corner);
    EXPECT_NEAR(corner->x, (18 - kWidth / 2.0) / 244, 1e-4);
    EXPECT_NEAR(corner->y, -(kHeight / 2.0 - 18) / 244, 1e-4);
    // A window taller than wide scales by its height.
    viewer->resize(326, 745);
    camera->SetSceneScale(488.0f / 745);
    const auto tall = viewer->ScreenToWorld(326 / 2.0 + 244, 745 / 2.0);
    ASSERT_TRUE(tall);
    EXPECT_NEAR(tall->x, 1, 1e-3);
    // Perspective: the point on a plane under a pixel projects back to that pixel.
    camera->SetStyle(CameraStyle::Perspective);
    camera->SetPosition({0, 0, 4});
    const auto onPlane = viewer->ScreenToWorldAtZ(100, 200, 0.5f);
    ASSERT_TRUE(onPlane);
    EXPECT_FLOAT_EQ(onPlane->z, 0.5f);
    const auto back = viewer->WorldToScreen(*onPlane);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, 100, 1e-2);
    EXPECT_NEAR(back->y, 200, 1e-2);
}

TEST_F(ViewerTest, ACubeFieldLooksTheSameWithoutItsHiddenSides) {
    visualization->SetVisible(false);
    auto* group = scene.Root().AddNewChild<SceneGroup>("field");
    group->SetDirection(visualization->Direction());
    group->SetUp(visualization->Up());
    group->SetPosition(visualization->Position());
    auto* field = group->AddNewChild<CubeField>();
    const int r = 18;
    const float step = 70.0f / (2 * r + 1) / 50;
    std::vector<Vec3> centres;
    for (int d = -r; d <= r; ++d) {
        for (int e = -r; e <= r; ++e) {
            centres.push_back({static_cast<float>(d) * step, static_cast<float>(e) * step, 0});
        }
    }
    field->Build(centres, 0.4f * step * 50 / 30);
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const float t = static_cast<float>((k * 37) % 101) / 100;
        field->SetCube(k, 0.2f + 6 * t, {0.36f + 0.64f * t, 0.25f - 0.25f * t, 0.2f, 1});
    }
    field->Changed();
    // As the display sets it, mirrored, and squeezed flat so that tops are nearly edge-on.
    for (const Vec3 scale :
         {Vec3{0.5f, 0.5f, 0.5f}, Vec3{-0.5f, 0.5f, 0.5f}, Vec3{0.5f, 0.5f, 0.01f}}) {
        group->SetScale(scale);
        field->SetDrawAllSides(true);
        const QImage all = Grab();
        field->SetDrawAllSides(false);
        const QImage some = Grab();
        int drawn = 0;
        for (int y = 0; y < all.height(); ++y) {
            for (int x = 0; x < all.width(); ++x) {
                drawn += qRed(all.pixel(x, y)) > qGreen(all.pixel(x, y)) + 40 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 2000) << "the field is on the screen, scale x " << scale.x;
        EXPECT_TRUE(all == some) << "scale x " << scale.x << ", z " << scale.z;
    }
}

TEST_F(ViewerTest, CountsFramesAndKeepsTheTextCacheBounded) {
    viewer->ResetFrameCounter();
    EXPECT_EQ(viewer->FramesSinceReset(), 0u);
    (void)Grab();
    (void)Grab();
    EXPECT_EQ(viewer->FramesSinceReset(), 2u);

    // A text that changes every frame leaves at most the recently used textures behind.
    viewer->MakeCurrent();
    for (int i = 0; i < 500; ++i) {
        highlighted->SetText(QString("line %1").arg(i));
        viewer->RenderFrame();
    }
    viewer->DoneCurrent();
    EXPECT_LE(viewer->CachedTextCount(), TextTextureCache::kUnusedFrames + 64 + 10);

    // Without a camera only the background is drawn.
    viewer->SetCamera(nullptr);
    viewer->SetBackgroundColor({0, 0, 1, 1});
    const QImage blank = Grab();
    EXPECT_EQ(CountIn(blank, {0, 0, kWidth, kHeight},
                      [](QRgb p) { return qBlue(p) < 250 || qRed(p) > 5; }),
              0);
}

TEST_F(ViewerTest, WithFrameStepsAChangeInsideTheSlotIsDrawnAfterTheFirstStepPastIt) {
    viewer->FrameStepDone();  // the owner steps the scene
    const auto presented = [&] { return viewer->PresentedFrames(); };
    // The frames of the fixture's own changes first: each round then draws its own.
    QTest::qWait(250);
    // Waits for the next frame without the naps of qWaitFor, so that what follows comes
    // right after it, inside its refresh slot.
    const auto waitForFrame = [&](std::uint64_t after) {
        QElapsedTimer waited;
        waited.start();
        while (presented() <= after && waited.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return presented() > after;
    };
    // On a loaded machine the change may land past the slot, or a step may come after the
    // stand-in timer, or the window system may ask for a frame of its own (another test's
    // window uncovering this one): then the premise is lost and the round is run again.
    bool checked = false;
    for (int round = 0; round < 10 && !checked; ++round) {
        std::uint64_t before = presented();
        highlighted->SetText(QString("a frame to start from %1").arg(round));
        ASSERT_TRUE(waitForFrame(before));
        QElapsedTimer sinceFrame;
        sinceFrame.start();
        const std::uint64_t exposed = viewer->ExposedFrames();

        // Changed inside the refresh slot that follows that frame: no timer draws it
        // between steps, and a step inside the slot does not either.
        before = presented();
        highlighted->SetText(QString("changed inside the slot %1").arg(round));
        viewer->FrameStepDone();
        const bool insideSlot = sinceFrame.elapsed() < 8;
        QTest::qWait(30);
        if (!insideSlot || sinceFrame.elapsed() > 80 || viewer->ExposedFrames() != exposed) {
            continue;
        }
        EXPECT_EQ(presented(), before);
        // The first step past the slot draws at once.
        viewer->FrameStepDone();
        EXPECT_EQ(presented(), before + 1);
        checked = true;
    }
    ASSERT_TRUE(checked) << "no round could change the scene inside a refresh slot";

    // Should the steps stop, a waiting change is still drawn.
    const std::uint64_t before = presented();
    highlighted->SetText("no step follows");
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented() > before; }, 2000));
}

TEST_F(ViewerTest, WhileBeatsComeChangesAreDrawnWithTheNextBeat) {
    const auto presented = [&] { return viewer->PresentedFrames(); };
    const auto steps = [&](int count, bool lastIsBeat) {
        for (int i = 0; i < count; ++i) {
            QTest::qWait(10);
            viewer->FrameStepDone(lastIsBeat && i == count - 1);
        }
    };
    viewer->FrameStepDone(true);
    steps(5, true);
    steps(5, true);
    QTest::qWait(100);  // the fixture's frames are done; the beats go on below
    steps(5, true);
    // Runs `round` right after a beat, and again until one keeps the pace: it ended at
    // most `withinMs` after the beat with no expose in between. On a loaded machine the
    // steps may come later than a change can wait (then the stand-in timer draws it).
    // The checks `round` returns run for the round that kept it.
    const auto afterABeat = [&](int withinMs,
                                const std::function<std::function<void()>(int)>& round) {
        for (int r = 0; r < 10; ++r) {
            steps(5, true);
            QElapsedTimer sinceBeat;
            sinceBeat.start();
            const std::uint64_t exposed = viewer->ExposedFrames();
            const auto check = round(r);
            if (sinceBeat.elapsed() <= withinMs && viewer->ExposedFrames() == exposed) {
                check();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(afterABeat(60, [&](int round) {
        const std::uint64_t before = presented();
        highlighted->SetText(QString("between two beats %1").arg(round));
        steps(3, false);
        const std::uint64_t betweenSteps = presented();
        steps(2, true);
        return std::function<void()>([&, before, betweenSteps] {
            EXPECT_EQ(betweenSteps, before) << "drawn before the beat";
            EXPECT_EQ(presented(), before + 1) << "not drawn with the beat";
        });
    })) << "no round kept the beats' pace";

    // Input does not wait for the beat: its change is drawn within the steps before it.
    ASSERT_TRUE(afterABeat(45, [&](int round) {
        const std::uint64_t before = presented();
        viewer->InputArrived();
        highlighted->SetText(QString("changed by a key %1").arg(round));
        steps(3, false);
        return std::function<void()>(
            [&, before] { EXPECT_EQ(presented(), before + 1) << "input waited for the beat"; });
    })) << "no round kept the steps' pace";

    // Should the beats stop, a waiting change is still drawn.
    steps(5, true);
    const std::uint64_t before = presented();
    highlighted->SetText("no beat follows");
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented() > before; }, 2000));
}

TEST_F(ViewerTest, ReportsMouseEventsForTheWindowToRoute) {
    std::vector<QPoint> moves, presses, doubles;
    QObject::connect(viewer.get(), &SceneViewer::MouseMoved,
                     [&](QMouseEvent* e) { moves.push_back(e->position().toPoint()); });
    QObject::connect(viewer.get(), &SceneViewer::MousePressed,
                     [&](QMouseEvent* e) { presses.push_back(e->position().toPoint()); });
    QObject::connect(viewer.get(), &SceneViewer::MouseDoubleClicked,
                     [&](QMouseEvent* e) { doubles.push_back(e->position().toPoint()); });
    QTest::mouseMove(viewer.get(), QPoint(100, 50));  // no button held
    // A move warps the X pointer; the server reports the motion when it gets to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moves.empty(); }, 2000));
    QTest::mousePress(viewer.get(), Qt::RightButton, {}, QPoint(45, 310));
    QTest::mouseDClick(viewer.get(), Qt::LeftButton, {}, QPoint(300, 20));
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), QPoint(100, 50));
    ASSERT_FALSE(presses.empty());  // a double click brings its own presses
    EXPECT_EQ(presses[0], QPoint(45, 310));
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0], QPoint(300, 20));

    // The X server sends the clicks to the native window the scene is drawn in; they
    // reach the viewer in its own coordinates all the same.
    QWindow* surface = viewer->window()->windowHandle()->findChild<QWindow*>();
    ASSERT_NE(surface, nullptr);
    presses.clear();
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 30));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], QPoint(20, 30));
}

}  // namespace
}  // namespace zelvaro::scene
