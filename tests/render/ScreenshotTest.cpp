// Window runs under Xvfb (or SDL's offscreen driver): the RenderTest scene drawn and read back as a
// PNG; the lit box, the sky, the screen-space list on top, and the post effects' passes.
#include <gtest/gtest.h>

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
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/SunShafts.h"
#include "render/DisplayForTests.h"

using namespace eng;

namespace {

struct Shot {
    std::unique_ptr<Texture2D> image = std::make_unique<Texture2D>();
    RenderStats stats;
    Vector3 boxOnScreen;
    int exitCode = -1;
};

/// Runs RenderTest in a 640×360 window for `frames` frames, with a screenshot of the last one.
Shot RunScene(const std::string& file, int frames, bool bloom, bool shafts,
              const Draw2DSource& overlay = {}) {
    Shot s;
    RuntimeOptions o;
    o.headless = false;
    o.windowWidth = 640;
    o.windowHeight = 360;
    Runtime rt(o);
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

    // The sky (top row) is the scene's sky colour.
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
}

TEST_F(ScreenshotTest, ScreenSpaceListIsDrawnOnTopWithItsColours) {
    auto overlay = [](DrawList2D& l) {
        l.AddRect(10, 10, 110, 60, 0, 0, 1, 1, Color(1, 1, 1, 1));     // white, top-left
        l.AddRect(200, 20, 260, 80, 0, 0, 1, 1, Color(0, 0, 0, 0.5f)); // half-transparent black
        l.SetScissor({400, 0, 20, 360});
        l.AddRect(380, 100, 440, 140, 0, 0, 1, 1, Color(1, 0, 1, 1)); // clipped to x 400..420
    };
    Shot s = RunScene(Path("ui.png"), 3, false, false, overlay);
    EXPECT_EQ(s.image->GetPixel(50, 30), Color(1, 1, 1, 1));
    Color sky = s.image->GetPixel(230, 2);
    Color half = s.image->GetPixel(230, 50);
    EXPECT_NEAR(half.b, sky.b * 0.5f, 0.03f);
    Color in = s.image->GetPixel(410, 120), out = s.image->GetPixel(390, 120);
    EXPECT_GT(in.r, 0.95f);
    EXPECT_LT(in.g, 0.05f);
    EXPECT_LT(out.r, 0.95f) << "scissor let the rectangle through";
}

TEST_F(ScreenshotTest, BloomAndSunShaftsAddPassesAndLightWhenEnabled) {
    Shot plain = RunScene(Path("a.png"), 3, false, false);
    Shot both = RunScene(Path("b.png"), 3, true, true);
    EXPECT_EQ(plain.stats.postPasses, 0);
    EXPECT_GT(both.stats.postPasses, 5);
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
