// Window runs under Xvfb (or SDL's offscreen driver): the RenderTest scene drawn and read back as a
// PNG; the lit box, the sky, the screen-space list on top, and the post effects' passes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/core/Assets.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/image/Texture2D.h"
#include "platform/render/Bloom.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList2D.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshPrograms.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/SunShafts.h"
#include "platform/render/Window.h"
#include "render/DisplayForTests.h"

using namespace eng;

namespace {

struct Shot {
    std::unique_ptr<Texture2D> image = std::make_unique<Texture2D>();
    RenderStats stats;
    Vector3 boxOnScreen;
    int exitCode = -1;
};

/// Options of a window run `w` × `h` pixels.
RuntimeOptions WindowRun(int w, int h) {
    RuntimeOptions o;
    o.headless = false;
    o.windowWidth = w;
    o.windowHeight = h;
    return o;
}

/// Runs RenderTest in a 640×360 window for `frames` frames, with a screenshot of the last one.
/// Anti-aliasing is off unless `graphics` says otherwise, so pixels compare exactly.
Shot RunScene(const std::string& file, int frames, bool bloom, bool shafts, const Draw2DSource& overlay = {},
              GraphicsSettings graphics = {AntiAliasing::None}) {
    Shot s;
    const GraphicsSettings kept = Renderer::graphics();
    Renderer::SetGraphics(graphics);
    Runtime rt(WindowRun(640, 360));
    Renderer* r = rt.subsystem<Renderer>();
    if (!r || !r->ok()) ADD_FAILURE() << "no renderer in a window run";
    rt.LoadSceneNow("RenderTest", SceneManager::BuildIndexOf("RenderTest"));
    auto cam = GameObject::Find("Main Camera");
    if (!cam) {
        ADD_FAILURE() << "RenderTest has no Main Camera";
        return s;
    }
    cam->GetComponent<Bloom>()->SetEnabled(bloom);
    cam->GetComponent<SunShafts>()->SetEnabled(shafts);
    int source = overlay ? AddDraw2DSource(0, overlay) : 0;
    Renderer::RequestScreenshot(file, frames);
    s.exitCode = rt.Run(frames + 5);
    s.boxOnScreen =
        cam->GetComponent<Camera>()->WorldToScreenPoint(GameObject::Find("Box")->transform().position());
    if (r) s.stats = r->stats();
    if (source) RemoveDraw2DSource(source);
    Renderer::SetGraphics(kept);
    auto bytes = Assets::ReadBytes(file);
    if (!bytes || !s.image->LoadImage(*bytes)) ADD_FAILURE() << "screenshot " << file << " not readable";
    return s;
}

class ScreenshotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_display = new testing_render::DisplayForTests(); }
    static void TearDownTestSuite() {
        delete s_display;
        s_display = nullptr;
    }
    void SetUp() override {
        if (!s_display->ok()) GTEST_SKIP() << s_display->why();
        m_dir = std::filesystem::temp_directory_path() / ("shots_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Path(const char* name) { return (m_dir / name).string(); }

    static inline testing_render::DisplayForTests* s_display = nullptr;
    std::filesystem::path m_dir;
};

/// Pixel at screen point (x right, y up from the bottom, as the camera gives it).
Color At(const Texture2D& t, float x, float yUp) {
    return t.GetPixel(static_cast<int>(x), t.height() - 1 - static_cast<int>(yUp));
}

} // namespace

TEST_F(ScreenshotTest, RenderTestSceneShowsALitBoxUnderTheSky) {
    LogCapture log;
    Shot s = RunScene(Path("plain.png"), 4, false, false);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_TRUE(log.Contains("Screenshot: frame 4")) << "display: " << s_display->kind();
    ASSERT_EQ(s.image->width(), 640);
    ASSERT_EQ(s.image->height(), 360);

    // The sky (top row) is the scene's sky colour (its horizon and zenith are the same here).
    Color sky = s.image->GetPixel(320, 2);
    EXPECT_NEAR(sky.r, 0.45f, 0.02f);
    EXPECT_NEAR(sky.g, 0.65f, 0.02f);
    EXPECT_NEAR(sky.b, 0.90f, 0.02f);

    // The box's centre is red and brighter than ambient light alone would make it (0.3 × 0.85).
    ASSERT_GT(s.boxOnScreen.z, 0);
    Color box = At(*s.image, s.boxOnScreen.x, s.boxOnScreen.y);
    EXPECT_GT(box.r, 0.4f) << "box not lit: " << box.r << " " << box.g << " " << box.b;
    EXPECT_GT(box.r, box.g * 1.8f);
    EXPECT_GT(box.r, box.b * 1.8f);
    // The ground below the box is green.
    Color ground = s.image->GetPixel(320, 350);
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);

    // Three boxes and props in few draws, nothing post-processed with the effects off.
    EXPECT_EQ(s.stats.postPasses, 0);
    EXPECT_EQ(s.stats.meshesDrawn, 4);
    EXPECT_GE(s.stats.triangles, 12u);
    EXPECT_GE(s.stats.shadowCasters, 3);
}

TEST_F(ScreenshotTest, TheSunCastsShadowsThatTheSettingTurnsOff) {
    GraphicsSettings noShadows{AntiAliasing::None};
    noShadows.shadows = false;
    Shot lit = RunScene(Path("lit.png"), 3, false, false, {}, noShadows);
    Shot shadowed = RunScene(Path("shadow.png"), 3, false, false);
    EXPECT_EQ(lit.stats.shadowCasters, 0);
    // The ground beside the box away from the sun is darker with shadows; the sky is the same.
    int darker = 0, lighter = 0;
    for (int y = 150; y < 360; y += 2)
        for (int x = 0; x < 640; x += 2) {
            float a = lit.image->GetPixel(x, y).g, b = shadowed.image->GetPixel(x, y).g;
            darker += b < a - 0.05f;
            lighter += b > a + 0.01f;
        }
    EXPECT_GT(darker, 30) << "no shadow on the ground";
    EXPECT_EQ(lighter, 0);
    EXPECT_EQ(lit.image->GetPixel(320, 2), shadowed.image->GetPixel(320, 2));
}

TEST_F(ScreenshotTest, PartsOfALongMeshOutsideTheViewAreNotDrawn) {
    // A 2 km strip of 4000 quads from under the camera straight ahead; the camera looks along it, so
    // the stretch behind the camera is culled, part by part.
    auto strip = std::make_shared<Mesh>();
    for (int i = 0; i <= 4000; ++i) {
        strip->vertices.push_back({-3, 0.01f, -1000.0f + i * 0.5f});
        strip->vertices.push_back({3, 0.01f, -1000.0f + i * 0.5f});
    }
    for (uint32_t q = 0; q < 4000; ++q)
        strip->triangles.insert(strip->triangles.end(),
                                {2 * q, 2 * q + 2, 2 * q + 1, 2 * q + 1, 2 * q + 2, 2 * q + 3});
    strip->MarkChanged();
    auto overlay = [&](DrawList2D&) {
        if (auto g = GameObject::Find("Ground"); g && g->transform().lossyScale().x < 5) {
            g->GetComponent<MeshRenderer>()->SetMesh(strip);
            g->transform().SetLocalScale({1, 1, 1});
        }
    };
    Shot s = RunScene(Path("strip.png"), 4, false, false, overlay);
    EXPECT_GT(s.stats.chunksCulled, 3);
    EXPECT_LT(s.stats.triangles, 8000u - 3 * Mesh::kChunkTriangles);
    // The strip still shows in front of the camera.
    EXPECT_GT(s.image->GetPixel(320, 340).r, 0.1f);
}

TEST_F(ScreenshotTest, OpaqueSurfacesAreDrawnInTheirMaterialsQueueOrder) {
    // A blue copy of the red box in the same place: where two surfaces are at the same depth the one
    // drawn later shows, so the box's centre tells which queue went first.
    struct Case {
        int boxQueue, copyQueue;
        bool blue;
    } cases[] = {{2000, 2100, true}, {2100, 2000, false}};
    for (const Case& c : cases) {
        bool made = false;
        auto overlay = [&](DrawList2D&) {
            if (made) return;
            made = true;
            auto box = GameObject::Find("Box");
            if (!box) return;
            Ref<GameObject> copy = Instantiate(*box);
            box->GetComponent<MeshRenderer>()->material().renderQueue = c.boxQueue;
            Material& m = copy->GetComponent<MeshRenderer>()->material();
            m.renderQueue = c.copyQueue;
            m.color = {0.1f, 0.2f, 0.9f, 1};
        };
        Shot s = RunScene(Path("queue.png"), 4, false, false, overlay);
        const Color centre = At(*s.image, s.boxOnScreen.x, s.boxOnScreen.y);
        EXPECT_EQ(centre.b > centre.r, c.blue)
            << c.boxQueue << " / " << c.copyQueue << ": " << centre.r << " " << centre.g << " " << centre.b;
    }
}

TEST_F(ScreenshotTest, AntiAliasingModesSmoothEdgesWithoutMovingThem) {
    Shot none = RunScene(Path("none.png"), 3, false, false);
    Shot fxaa = RunScene(Path("fxaa.png"), 3, false, false, {}, {AntiAliasing::Fxaa});
    Shot msaa = RunScene(Path("msaa.png"), 3, false, false, {}, {AntiAliasing::Msaa});
    EXPECT_EQ(none.stats.postPasses, 0);
    EXPECT_EQ(fxaa.stats.postPasses, 1); // one full-screen pass
    EXPECT_EQ(msaa.stats.postPasses, 0); // resolved by a blit
    for (const Shot* s : {&fxaa, &msaa}) {
        // Edge pixels change (in-between colours), flat areas do not.
        int changed = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x) {
                Color a = none.image->GetPixel(x, y), b = s->image->GetPixel(x, y);
                float d = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
                changed += d > 0.05f;
            }
        EXPECT_GT(changed, 100) << "no edge smoothed";
        EXPECT_LT(changed, 640 * 360 / 10) << "more than the edges changed";
        Color centre =
            s->image->GetPixel(static_cast<int>(s->boxOnScreen.x), 359 - static_cast<int>(s->boxOnScreen.y));
        EXPECT_EQ(centre, none.image->GetPixel(static_cast<int>(s->boxOnScreen.x),
                                               359 - static_cast<int>(s->boxOnScreen.y)));
    }
}

TEST_F(ScreenshotTest, ScreenSpaceListIsDrawnOnTopWithItsColours) {
    auto red = std::make_shared<Texture2D>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            red->SetPixel(x, y, Color(1, 0, 0, 1));
    red->Apply();
    auto overlay = [red](DrawList2D& l) {
        // A textured quad, then plain ones in the same batch: they stay plain.
        l.SetTexture(red);
        l.AddRect(120, 10, 180, 60, 0, 0, 1, 1, Color(1, 1, 1, 1));
        l.SetTexture(nullptr);
        l.AddRect(10, 10, 110, 60, 0, 0, 1, 1, Color(1, 1, 1, 1));     // white, top-left
        l.AddRect(200, 20, 260, 80, 0, 0, 1, 1, Color(0, 0, 0, 0.5f)); // half-transparent black
        l.SetScissor({400, 0, 20, 360});
        l.AddRect(380, 100, 440, 140, 0, 0, 1, 1, Color(1, 0, 1, 1)); // clipped to x 400..420
    };
    Shot s = RunScene(Path("ui.png"), 3, false, false, overlay);
    EXPECT_EQ(s.image->GetPixel(50, 30), Color(1, 1, 1, 1));
    EXPECT_EQ(s.image->GetPixel(150, 30), Color(1, 0, 0, 1));
    Color sky = s.image->GetPixel(230, 2);
    Color half = s.image->GetPixel(230, 50);
    EXPECT_NEAR(half.b, sky.b * 0.5f, 0.03f);
    Color in = s.image->GetPixel(410, 120), out = s.image->GetPixel(390, 120);
    EXPECT_GT(in.r, 0.95f);
    EXPECT_LT(in.g, 0.05f);
    EXPECT_LT(out.r, 0.95f) << "scissor let the rectangle through";
}

TEST_F(ScreenshotTest, LatePresentShowsTheSamePictureAndEveryFrameOnce) {
    Renderer::SetLatePresent(true);
    Shot late = RunScene(Path("late.png"), 4, false, true);
    Renderer::SetLatePresent(false);
    Shot atOnce = RunScene(Path("once.png"), 4, false, true);
    Renderer::SetLatePresent(std::nullopt);
    ASSERT_EQ(late.image->width(), atOnce.image->width());
    int differ = 0;
    for (int y = 0; y < late.image->height(); ++y)
        for (int x = 0; x < late.image->width(); ++x)
            differ += late.image->GetPixel(x, y) != atOnce.image->GetPixel(x, y);
    EXPECT_EQ(differ, 0) << "late present changed the picture";

    // Frame by frame: the first frame at once, then each one during the next frame's render step; a
    // frame that switches scenes presents the pending one before the new scene is built, and so does
    // a scene unloaded between frames.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "late" : "at once");
        Renderer::SetLatePresent(on);
        Runtime rt(WindowRun(320, 180));
        Window* w = Window::Current();
        Renderer* r = rt.subsystem<Renderer>();
        ASSERT_TRUE(w && w->ok() && r);
        EXPECT_EQ(r->latePresent(), on);
        const int index = SceneManager::BuildIndexOf("RenderTest");
        rt.LoadSceneNow("RenderTest", index);
        const uint64_t late = on ? 1 : 0;
        for (uint64_t f = 1; f <= 3; ++f) {
            rt.Frame();
            EXPECT_EQ(w->framesPresented(), f == 1 ? 1 : f - late) << "after frame " << f;
        }
        SceneManager::LoadScene("RenderTest");
        rt.Frame();
        EXPECT_EQ(w->framesPresented(), 4 - late);
        ASSERT_TRUE(rt.sceneSwitchArmed());
        r->BeginFrame(); // step 1 of the frame that switches
        EXPECT_EQ(w->framesPresented(), 4u);
        rt.Frame();
        EXPECT_EQ(w->framesPresented(), 5 - late);
        rt.LoadSceneNow("RenderTest", index);
        EXPECT_EQ(w->framesPresented(), 5u);
    }
    Renderer::SetLatePresent(std::nullopt);
}

TEST_F(ScreenshotTest, BloomAndSunShaftsAddPassesAndLightWhenEnabled) {
    Shot plain = RunScene(Path("a.png"), 3, false, false);
    Shot glow = RunScene(Path("b.png"), 3, true, false);
    Shot both = RunScene(Path("c.png"), 3, true, true);
    EXPECT_EQ(plain.stats.postPasses, 0);
    // Every pass costs llvmpipe a lot whatever its size: bloom is the bright pass, one blur pass per
    // axis and the composite to the screen.
    EXPECT_EQ(glow.stats.postPasses, 4);
    EXPECT_GE(both.stats.postPasses, glow.stats.postPasses);
    // Effects only add light: the picture is no darker anywhere sampled, and brighter on the whole.
    double sumPlain = 0, sumBoth = 0;
    for (int y = 0; y < 360; y += 9)
        for (int x = 0; x < 640; x += 9) {
            Color a = plain.image->GetPixel(x, y), b = both.image->GetPixel(x, y);
            EXPECT_GE(b.r + 0.01f, a.r);
            sumPlain += a.r + a.g + a.b;
            sumBoth += b.r + b.g + b.b;
        }
    EXPECT_GT(sumBoth, sumPlain * 1.02);
}

// Every program the renderer can ask for compiles (a failing one would leave its surfaces undrawn):
// each combination of features, less those that never meet (an unlit surface has no lights).
TEST_F(ScreenshotTest, EveryMeshProgramCompiles) {
    Runtime rt(WindowRun(64, 64));
    Renderer* r = rt.subsystem<Renderer>();
    ASSERT_TRUE(r && r->ok());
    MeshPrograms programs;
    MeshFrameValues values;
    programs.BeginFrame(values);
    const uint32_t litOnly = meshfx::kShadows | meshfx::kShadowTaps4 | meshfx::kPoints | meshfx::kSpecular;
    int asked = 0;
    for (uint32_t f = 0; f < meshfx::kCount; ++f) {
        if ((f & meshfx::kUnlit) && (f & litOnly)) continue;
        if ((f & meshfx::kShadowTaps4) && !(f & meshfx::kShadows)) continue;
        if ((f & meshfx::kPointCountBits) && !(f & meshfx::kPoints)) continue;
        ++asked;
        EXPECT_TRUE(programs.Use(f)) << "features " << f;
    }
    EXPECT_EQ(programs.compiled(), asked);
    programs.Release();
}
