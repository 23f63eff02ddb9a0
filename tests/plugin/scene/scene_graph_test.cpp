// The object tree, change notice, cadencer, fonts and picking: everything of the scene
// layer that needs no OpenGL.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <functional>
#include <vector>

#include "plugin/scene/arrow_line.h"
#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/cadencer.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/cube.h"
#include "plugin/scene/cube_field.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/scene.h"
#include "plugin/scene/scene_group.h"
#include "plugin/scene/scene_picker.h"
#include "plugin/scene/torus.h"
#include "shared/platform/tick_counter.h"

namespace zelvaro::scene {
namespace {

// Each axis is checked on its own with the same absolute tolerance, so a failure names the
// coordinate that is off.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Ownership rules of the tree: an index past the last child reads as nullptr, deletion goes only
// through the direct parent, and an ObjectRef reads null once its object is destroyed.
TEST(SceneTree, ChildrenAreOwnedAndReferencesSeeTheirRemoval) {
    Scene scene;
    auto* group = scene.Root().AddNewChild<SceneGroup>("group");
    auto* a = group->AddNewChild<HudText>("a");
    auto* b = group->AddNewChild<Torus>("b");
    EXPECT_EQ(group->Count(), 2u);
    EXPECT_EQ(group->Child(1), b);
    EXPECT_EQ(group->Child(2), nullptr);
    EXPECT_EQ(a->Parent(), group);
    EXPECT_EQ(b->OwnerScene(), &scene);

    ObjectRef<HudText> refA(a);
    ObjectRef<SceneObject> refGroup(group);
    EXPECT_EQ(refA.Get(), a);
    // The root is the grandparent of `a`, so it refuses the delete and `a` stays alive until its
    // own group removes it.
    EXPECT_FALSE(scene.Root().DeleteChild(a)) << "not a direct child";
    EXPECT_TRUE(group->DeleteChild(a));
    EXPECT_EQ(refA.Get(), nullptr);
    EXPECT_EQ(group->Count(), 1u);
    // DeleteChildren empties the group but keeps the group itself, which is why `refGroup` still
    // resolves afterwards.
    group->DeleteChildren();
    EXPECT_EQ(group->Count(), 0u);
    EXPECT_EQ(refGroup.Get(), group);
    EXPECT_EQ(ObjectRef<SceneObject>().Get(), nullptr);
}

TEST(SceneTree, PlacementComposesThroughParents) {
    Scene scene;
    // The button strip: a group scaled 0.1 holding rings 1.2 apart.
    auto* buttons = scene.Root().AddNewChild<SceneGroup>();
    buttons->SetPosition({-1, -0.5f, 10});
    buttons->SetScale(0.1f);
    auto* play = buttons->AddNewChild<Torus>();
    play->SetX(1.2f);
    // The ring's local x of 1.2 is scaled by the group's 0.1 to 0.12 and added to the group's x of
    // -1; y and z come from the group unchanged.
    ExpectNear(play->AbsolutePosition(), {-1 + 0.12f, -0.5f, 10});
    // A point 0.4 along the ring's own x adds to its 1.2 before the group scale applies: (1.2 +
    // 0.4) × 0.1 = 0.16.
    ExpectNear(play->AbsoluteMatrix().TransformPoint({0.4f, 0, 0}), {-1 + 0.16f, -0.5f, 10});
}

TEST(SceneTree, AnglesTurnTheObjectAsDocumented) {
    SceneObject o;
    // Turn is relative, so -90 followed by +180 leaves a net turn of 90, which TurnAngle reports.
    o.Turn(-90);  // an arrow along +z now points left
    ExpectNear(o.Direction(), {-1, 0, 0});
    o.Turn(180);
    ExpectNear(o.Direction(), {1, 0, 0});
    EXPECT_FLOAT_EQ(o.TurnAngle(), 90);

    SceneObject p;
    p.SetPitchAngle(40);  // raises the z axis towards +y
    // sin 40° ≈ 0.6428 and cos 40° ≈ 0.7660: the direction tilts from +z towards +y by the pitch
    // angle.
    ExpectNear(p.Direction(), {0, 0.642788f, 0.766044f});
    // SetPitchAngle is absolute, so this replaces the 40 rather than adding to it; at 180 both
    // direction and up are flipped.
    p.SetPitchAngle(180);
    ExpectNear(p.Direction(), {0, 0, -1});
    ExpectNear(p.Up(), {0, -1, 0});
    p.SetPitchAngle(0);
    ExpectNear(p.Direction(), {0, 0, 1});
    ExpectNear(p.Up(), {0, 1, 0});

    SceneObject r;
    // A roll of 90 carries up from +y to -x about the direction axis.
    r.Roll(90);
    ExpectNear(r.Up(), {-1, 0, 0});

    // A child pitched against its parent keeps its attitude in the scene.
    Scene scene;
    auto* ring = scene.Root().AddNewChild<Torus>();
    auto* inner = ring->AddNewChild<Cube>();
    ring->SetPitchAngle(73);
    // Pitch -73 inside a parent pitched 73 cancels out, so the child's absolute matrix maps its
    // axes onto themselves; this only holds if parent and child rotations compose about the same
    // axis.
    inner->SetPitchAngle(-ring->PitchAngle());
    const Mat4 m = inner->AbsoluteMatrix();
    ExpectNear(m.TransformVector({0, 0, 1}), {0, 0, 1});
    ExpectNear(m.TransformVector({0, 1, 0}), {0, 1, 0});

    // Direction and up given as vectors stay perpendicular unit vectors.
    SceneObject v;
    v.SetDirection({0.0576081f, 0.649586f, 0.758103f});
    // The given up is already nearly perpendicular to the direction, so straightening it must move
    // it by less than 1e-4.
    v.SetUp({-0.14633f, 0.756657f, -0.637227f});
    EXPECT_NEAR(Dot(v.Direction(), v.Up()), 0, 1e-5);
    ExpectNear(v.Up(), {-0.14633f, 0.756657f, -0.637227f}, 1e-4f);
}

TEST(SceneTree, VisibilityIsInheritedFromParents) {
    Scene scene;
    auto* container = scene.Root().AddNewChild<HudText>();
    auto* line = container->AddNewChild<HudText>();
    // Visible is the object's own flag, while ShownInScene also needs every ancestor visible.
    EXPECT_TRUE(line->ShownInScene());
    container->SetVisible(false);
    EXPECT_TRUE(line->Visible());
    EXPECT_FALSE(line->ShownInScene());
}

TEST(SceneTree, ChangeNoticeRunsOncePerDrawnFrame) {
    Scene scene;
    int notices = 0;
    auto subscription = scene.Subscribe([&] { ++notices; });
    // Clearing first makes the next change the transition from unchanged to changed, the only
    // moment a notice is sent.
    scene.ClearChanged();
    auto* text = scene.Root().AddNewChild<HudText>();
    EXPECT_EQ(notices, 1);
    // These edits arrive while the scene is already marked changed, so they send no further
    // notice.
    text->SetText("a");
    text->SetModulateColor({1, 1, 0, 1});
    EXPECT_EQ(notices, 1) << "already marked changed";
    scene.ClearChanged();
    // An equal value is not a change: neither the flag nor a notice follows.
    text->SetText("a");  // same value
    EXPECT_FALSE(scene.IsChanged());
    text->SetVisible(false);
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(scene.IsChanged());
    { auto moved = std::move(subscription); }  // unsubscribed here
    scene.ClearChanged();
    text->SetVisible(true);
    // The count stays at 2 even though the moved-from `subscription` is still in scope, so it no
    // longer holds the handler.
    EXPECT_EQ(notices, 2);
}

TEST(SceneTree, DrawnSignatureFollowsThePictureNotTheNotices) {
    Scene scene;
    auto* group = scene.Root().AddNewChild<SceneGroup>();
    auto* text = group->AddNewChild<HudText>();
    // The font is given in pixels of character height (see the BitmapFont tests), and the text
    // keeps the shared font object.
    text->SetFont(BitmapFont::Create("DejaVu Sans", 20));
    text->SetText("line");
    text->SetPosition({100, 10, 0});
    text->SetModulateColor({0.75f, 0.75f, 0.75f, 1});
    auto* cube = scene.Root().AddNewChild<Cube>();
    struct Case {
        const char* name;
        std::function<void()> change;
        bool drawnDifferently;
    };
    const Case cases[] = {
        {"colour set and set back",
         [&] {
             text->SetModulateColor({0.75f, 0.75f, 0, 1});
             text->SetModulateColor({0.75f, 0.75f, 0.75f, 1});
         },
         false},
        {"text moved by a fifth of a pixel", [&] { text->SetY(10.2f); }, false},
        {"text moved back", [&] { text->SetY(10); }, false},
        {"hidden text changed",
         [&] {
             // Hiding removes the text from the picture; the text edit that follows is invisible,
             // but the hiding alone makes this case differ.
             text->SetVisible(false);
             text->SetText("other");
         },
         true},
        {"text shown again", [&] { text->SetVisible(true); }, true},
        {"text moved by a pixel", [&] { text->SetY(11); }, true},
        {"colour changed",
         [&] {
             text->SetModulateColor({1, 1, 0, 1});
         },
         true},
        {"text changed", [&] { text->SetText("line"); }, true},
        {"font grown", [&] { text->Font()->SetSize(21); }, true},
        {"solid turned", [&] { cube->SetTurnAngle(10); }, true},
        {"solid recoloured",
         [&] {
             cube->SetDiffuseColor({1, 0, 0, 1});
         },
         true},
        {"object added", [&] { group->AddNewChild<SceneGroup>(); }, true},
        {"notice for the whole scene", [&] { scene.NotifyChange(); }, true},
    };
    // Each case is measured against the signature left by the case before it, so the order of the
    // table matters: "text changed" restores "line" after the hidden case set "other".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = scene.DrawnSignature();
        c.change();
        EXPECT_EQ(scene.DrawnSignature() != before, c.drawnDifferently);
    }
}

TEST(CubeField, ReportsAChangeOnlyWhenAHeightOrColourChanged) {
    Scene scene;
    auto* field = scene.Root().AddNewChild<CubeField>();
    // Three cubes are laid along x; the first case reporting nothing shows Build leaves every cube
    // at z scale 1.0 in grey 0.8.
    field->Build({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.5f);
    int notices = 0;
    auto subscription = scene.Subscribe([&] { ++notices; });
    const Color grey{0.8f, 0.8f, 0.8f, 1};
    const Color red{1, 0, 0, 1};
    struct Case {
        const char* name;
        std::function<void()> batch;
        bool notified;
    };
    const Case cases[] = {
        {"every cube as it was",
         [&] {
             for (std::size_t k = 0; k < 3; ++k) {
                 field->SetCube(k, 1.0f, grey);
             }
         },
         false},
        {"one cube taller", [&] { field->SetCube(1, 2.5f, grey); }, true},
        {"the same height again", [&] { field->SetCube(1, 2.5f, grey); }, false},
        {"one cube red", [&] { field->SetCube(2, 1.0f, red); }, true},
        {"set and set back",
         [&] {
             field->SetCube(0, 3.0f, grey);
             field->SetCube(0, 1.0f, grey);
         },
         true},  // the vertices were rewritten: reported, the viewer compares
        {"ambient as it was", [&] { field->SetAmbient(field->Ambient()); }, false},
        {"ambient changed",
         [&] {
             field->SetAmbient({0.3f, 0.3f, 0.3f, 1});
         },
         true},
        {"a cube beyond the field", [&] { field->SetCube(3, 9.0f, red); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each batch starts from an unchanged scene, so one batch can send at most one notice.
        scene.ClearChanged();
        notices = 0;
        c.batch();
        // The batch's edits are reported here in one call, which is why a batch of two writes
        // still expects exactly one notice, not two.
        field->Changed();
        EXPECT_EQ(notices, c.notified ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(field->CubeZScale(1), 2.5f);
    EXPECT_EQ(field->CubeDiffuse(2), red);
}

TEST(Cadencer, RunsObjectHandlersThenItsOwnWithElapsedSeconds) {
    // The manual clock starts at 1000 ticks and is installed for this test's scope, so the
    // cadencer reads it instead of the real counter.
    ManualTickSource clock(1000);
    ScopedTickSource scoped(clock);
    Scene scene;
    Cadencer cadencer(&scene);
    std::vector<std::string> calls;
    std::vector<double> deltas;
    auto* a = scene.Root().AddNewChild<Torus>("a");
    auto* b = a->AddNewChild<Cube>("b");
    auto* hidden = scene.Root().AddNewChild<Torus>("hidden");
    hidden->SetVisible(false);  // progress runs for hidden objects too
    // Handlers run depth-first in tree order, `b` right after its parent `a`, then the next root
    // child, and only then the cadencer's own handler.
    for (SceneObject* o : {static_cast<SceneObject*>(a), static_cast<SceneObject*>(b),
                           static_cast<SceneObject*>(hidden)}) {
        o->SetOnProgress([&](SceneObject& self, double dt, double) {
            calls.push_back(self.Name());
            deltas.push_back(dt);
        });
    }
    cadencer.SetOnProgress([&](double dt, double t) {
        calls.push_back("cadencer");
        deltas.push_back(dt);
        EXPECT_DOUBLE_EQ(t, cadencer.CurrentTime());
    });
    clock.Advance(40);
    EXPECT_TRUE(cadencer.Progress());
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "hidden", "cadencer"}));
    for (double d : deltas) {
        // 40 ticks became 0.04 s, so one tick is a millisecond, and every object gets the same
        // step.
        EXPECT_DOUBLE_EQ(d, 0.04);
    }
    clock.Advance(10);
    cadencer.Progress();
    EXPECT_DOUBLE_EQ(deltas.back(), 0.01);
    // Time counts from the clock reading at construction: 0.04 + 0.01 = 0.05.
    EXPECT_DOUBLE_EQ(cadencer.CurrentTime(), 0.05);
    // The tick counter wraps; the elapsed time does not.
    clock.Set(0xFFFFFFF0u);
    // This step absorbs the jump from 1050 to the new reading, so the next delta measures only the
    // 32 ticks that cross the wrap.
    cadencer.Progress();
    clock.Advance(0x20);
    cadencer.Progress();
    // 0x20 ticks later the raw reading has wrapped to a small value below the previous one, yet
    // the step is still 32 ticks, 0.032 s.
    EXPECT_DOUBLE_EQ(deltas.back(), 0.032);
}

TEST(Cadencer, StepInsideAStepIsSkippedAndRemovedObjectsStaySafe) {
    ManualTickSource clock;
    ScopedTickSource scoped(clock);
    Scene scene;
    Cadencer cadencer(&scene);
    auto* group = scene.Root().AddNewChild<SceneGroup>("group");
    auto* first = group->AddNewChild<Torus>("first");
    auto* second = group->AddNewChild<Torus>("second");
    ObjectRef<Torus> secondRef(second);
    int secondRuns = 0;
    // Starting at true makes the check below prove the nested call really returned false.
    bool nested = true;
    first->SetOnProgress([&](SceneObject&, double, double) {
        nested = cadencer.Progress();
        // Both torus objects are destroyed while the walk is still inside the first one's handler;
        // the walk must neither call `second` nor touch what was freed.
        group->DeleteChildren();  // removes this very object and the next one
        group->AddNewChild<Cube>("new");
    });
    second->SetOnProgress([&](SceneObject&, double, double) { ++secondRuns; });
    cadencer.Progress();
    EXPECT_FALSE(nested);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(secondRef.Get(), nullptr);
    ASSERT_EQ(group->Count(), 1u);
    EXPECT_EQ(group->Child(0)->Name(), "new");
    // A nested call must not leave the cadencer believing a step is still running.
    EXPECT_TRUE(cadencer.Progress()) << "not stuck after the nested call";
}

TEST(Cadencer, HandlerMayReplaceItselfWhileRunning) {
    Scene scene;
    Cadencer cadencer(&scene);
    auto* o = scene.Root().AddNewChild<Torus>();
    std::string big(100, 'x');  // a capture too large for std::function's inline buffer
    int runs = 0;
    // The capture is copied into the handler, so it lives only as long as that handler object.
    o->SetOnProgress([&, big](SceneObject& self, double, double) {
        ++runs;
        // `big` is read after this line, so the cadencer must keep the running handler alive until
        // its call returns even though it has just been replaced.
        self.SetOnProgress(nullptr);
        EXPECT_EQ(big.size(), 100u) << "still alive after the replacement";
    });
    cadencer.ProgressBy(0.01);
    // The handler cleared itself during the first step, so this step runs nothing.
    cadencer.ProgressBy(0.01);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(o->HasProgressHandler());
}

TEST(BitmapFont, MissingFamiliesFallBackByKind) {
    const QStringList installed = QFontDatabase::families();
    ASSERT_TRUE(installed.contains("DejaVu Sans Mono")) << "fonts-dejavu-core";
    auto lyric = BitmapFont::Create("Lucida Console", 25);
    EXPECT_TRUE(QFontInfo(lyric->Font()).fixedPitch()) << lyric->ResolvedFamily().toStdString();
    // Family keeps the requested name, while ResolvedFamily names the installed substitute.
    EXPECT_EQ(lyric->Family(), "Lucida Console");
    for (const char* sans : {"Comic Sans MS", "Verdana", "No Such Family 123"}) {
        auto f = BitmapFont::Create(sans, 11);
        EXPECT_FALSE(QFontInfo(f->Font()).fixedPitch()) << sans;
        // The size passed to Create is a pixel height, kept exactly after the fallback.
        EXPECT_EQ(QFontInfo(f->Font()).pixelSize(), 11) << sans;
    }
    // An installed family is used as it is.
    EXPECT_EQ(BitmapFont::ResolveFamily("dejavu serif"), "DejaVu Serif");
}

TEST(BitmapFont, SizeInPointsAndCharacterHeightInPixels) {
    auto font = BitmapFont::Create("Lucida Console", 25);
    // 25 px at 96 dots per inch is 25 × 72 / 96 = 18.75, stored as 19 points.
    EXPECT_EQ(font->CharHeight(), 25);
    EXPECT_EQ(font->Size(), 19);
    EXPECT_EQ(QFontInfo(font->Font()).pixelSize(), 25);
    const auto before = font->Revision();
    font->SetSize(20);
    // SetSize takes points: 20 × 96 / 72 = 26.67, rounded to 27 pixels, and the revision changes
    // so holders of the font see that it changed.
    EXPECT_EQ(font->CharHeight(), 27);
    EXPECT_EQ(font->Size(), 20);
    EXPECT_NE(font->Revision(), before);
    font->SetSize(0);
    // Zero points is clamped to a one-pixel height, and a huge height to kMaxCharHeight.
    EXPECT_EQ(font->CharHeight(), 1);
    font->SetCharHeight(1 << 30);
    EXPECT_EQ(font->CharHeight(), BitmapFont::kMaxCharHeight);
    font->SetCharHeight(25);
    EXPECT_GE(font->LineHeight(), 25);
    EXPECT_LE(font->LineHeight(), 40);
}

TEST(BitmapFont, TextMetricsCoverEveryLine) {
    auto font = BitmapFont::Create("Lucida Console", 25);
    const double w = font->LineWidth("M");
    EXPECT_GT(w, 8);
    EXPECT_NEAR(font->LineWidth("MMMM"), 4 * w, 0.5) << "monospace";
    EXPECT_EQ(font->TextSize(""), QSize(0, 0));
    // Both "\r\n" and "\n" end a line, so three lines give three line heights, and the width is
    // that of the widest line, four Ms.
    EXPECT_EQ(font->TextSize("MM\r\nMMMM\nM").height(), 3 * font->LineHeight());
    EXPECT_NEAR(font->TextSize("MM\r\nMMMM\nM").width(), 4 * w, 1);
    // A tab becomes a space, the control character is dropped, a lone "\r" also breaks the line,
    // and a trailing "\n" leaves an empty last line.
    EXPECT_EQ(BitmapFont::DrawnLines("a\tb\x01\r\nc\rd\n"), (QStringList{"a b", "c", "d", ""}));
}

TEST(HudText, DrawnRectFollowsTextFontAlignmentAndLayout) {
    auto font = BitmapFont::Create("Lucida Console", 25);
    HudText t;
    EXPECT_TRUE(t.DrawnRect().IsEmpty()) << "no font, no text";
    t.SetFont(font);
    t.SetText("Hello");
    t.SetPosition({372, 100, 0});
    // With Center alignment the position's x is the middle of the text; with the default Top
    // layout its y is the top edge.
    t.SetAlignment(HudAlignment::Center);
    const QSize s = font->TextSize("Hello");
    EXPECT_EQ(t.TextSize(), s);
    EXPECT_EQ(t.DrawnRect(),
              HudTextRect(372, 100, s.width(), s.height(), HudAlignment::Center, HudLayout::Top));
    t.SetLayout(HudLayout::Bottom);
    // Bottom layout turns the anchor's y into the bottom edge.
    EXPECT_EQ(t.DrawnRect().Bottom(), 100);
    // A font change reaches the text's metrics without touching the text.
    font->SetSize(30);
    // The text holds the font object itself, so resizing it changes the text's size without
    // SetFont being called again.
    EXPECT_EQ(t.TextSize(), font->TextSize("Hello"));
    EXPECT_GT(t.TextSize().width(), s.width());
}

TEST(HudText, LinesOfABlockStepTogetherAndKeepTheirSpacing) {
    auto font = BitmapFont::Create("Lucida Console", 25);
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block ? "one block" : "each on its own");
        HudText page;
        page.SetChildrenMoveAsOneBlock(block);
        std::vector<HudText*> lines;
        for (int i = 0; i < 3; ++i) {
            auto* line = page.AddNewChild<HudText>();
            line->SetFont(font);
            line->SetText("line");
            lines.push_back(line);
        }
        // Lines 28.5 pixels apart (text size 19) scroll through two pixels by fractions.
        int moves = 0;
        std::vector<int> before;
        for (int step = 0; step <= 80; ++step) {
            // Offsets run from 0 to 2 in 81 steps of 0.025.
            const float offset = static_cast<float>(step) * 0.025f;
            std::vector<int> tops;
            for (int i = 0; i < 3; ++i) {
                lines[static_cast<std::size_t>(i)]->SetY((5 - offset) + 28.5f * i);
                tops.push_back(lines[static_cast<std::size_t>(i)]->DrawnRect().top);
            }
            if (!before.empty() && tops != before) {
                ++moves;
            }
            if (block) {
                // In a block the spacing 28.5 rounds once, halves upward, to 29, and twice that,
                // 57, stays exact, so the lines keep one shared rounding.
                EXPECT_EQ(tops[1] - tops[0], 29) << offset;
                EXPECT_EQ(tops[2] - tops[0], 57) << offset;
            }
            before = tops;
        }
        // A block moves once per pixel; lines on their own twice, in turn.
        EXPECT_EQ(moves, block ? 2 : 4);
    }
}

class PickTest : public testing::Test {
protected:
    void SetUp() override {
        target = scene.Root().AddNewChild<SceneGroup>("target");
        camera = scene.Root().AddNewChild<Camera>("camera");
        camera->SetStyle(CameraStyle::Orthogonal);
        camera->SetPosition({0, 0, 100});
        camera->SetDepthOfView(1000);
        // With a 745-wide viewport, 488 / 745 gives 244 pixels per scene unit.
        camera->SetSceneScale(488.0f / 745);
        camera->SetTarget(target);
    }
    HudText* AddText(SceneObject& parent, const QString& s, float x, float y) {
        auto* t = parent.AddNewChild<HudText>(s.toStdString());
        t->SetFont(font);
        t->SetText(s);
        t->SetPosition({x, y, 0});
        return t;
    }
    // The viewport is 745 × 326, whose centre (372.5, 163) is the scene origin.
    SceneObject* Pick(double x, double y) { return PickObjectAt(*camera, {745, 326}, x, y); }

    Scene scene;
    SceneGroup* target = nullptr;
    Camera* camera = nullptr;
    std::shared_ptr<BitmapFont> font = BitmapFont::Create("Lucida Console", 25);
};

TEST_F(PickTest, TextsAreHitInsideTheirDrawnRectangleTopmostFirst) {
    auto* container = AddText(scene.Root(), "", 200, 0);
    auto* first = AddText(*container, "first line", 100, 50);
    // Being added after `first`, `second` is drawn later, so it wins wherever the two rectangles
    // overlap.
    auto* second = AddText(*container, "second", 120, 55);  // overlaps, drawn later
    const PixelRect r = first->DrawnRect();
    EXPECT_EQ(Pick(r.left + 1, r.top + 1), first);
    EXPECT_EQ(Pick(second->DrawnRect().left + 1, second->DrawnRect().top + 1), second);
    EXPECT_EQ(Pick(r.left - 1, r.top + 1), nullptr);
    EXPECT_EQ(Pick(200, 0), nullptr) << "an empty text covers nothing";
    second->SetVisible(false);
    // Once hidden, `second` no longer covers `first` in the overlap.
    EXPECT_EQ(Pick(second->DrawnRect().left + 1, second->DrawnRect().top + 1), first);
    container->SetVisible(false);
    EXPECT_EQ(Pick(r.left + 1, r.top + 1), nullptr) << "hidden with its parent";
}

TEST_F(PickTest, SolidsAreHitByProjectedBoundsAndTextsDrawnLaterCoverThem) {
    auto* ring = scene.Root().AddNewChild<Torus>("ring");
    ring->SetShape(0.4f, 0.08f, 15, 8);
    auto* near = scene.Root().AddNewChild<Cube>("near");
    near->SetSize(0.1f, 0.1f, 0.1f);
    near->SetPosition({0.3f, 0, 5});
    // The centre of the view is scene point (0, 0); 244 pixels per unit.
    EXPECT_EQ(Pick(372.5 + 0.44 * 244, 163), ring);
    // The cube at z 5 is closer than the ring at z 0 to the camera at z 100, so it wins where both
    // cover.
    EXPECT_EQ(Pick(372.5 + 0.3 * 244, 163), near) << "nearer than the ring";
    // At 0.6 units the point is beyond both the ring's 0.48 and the cube.
    EXPECT_EQ(Pick(372.5 + 0.6 * 244, 163), nullptr);
    target->SetScale(2);  // groups are never hit themselves
    // The centre lies in the ring's hole but inside its projected bounding box, and the scaled
    // group itself is not offered.
    EXPECT_EQ(Pick(372.5, 163), ring);
    auto* label = AddText(scene.Root(), "label", 372, 150);
    // The label starts at y 150 with a line at least 25 pixels high, so y 163 is inside it; being
    // drawn later, it covers the solids there.
    EXPECT_EQ(Pick(label->DrawnRect().left + 2, 163), label);
}

}  // namespace
}  // namespace zelvaro::scene
