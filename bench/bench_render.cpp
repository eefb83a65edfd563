// Rendering benchmark: frames per second of a level of the game (BeginnerLevels' first level with
// its scenery, HUD and car) seen from a chase camera that drives a fixed 600 m of the road, the same
// path whatever the number of frames, at 1280x720 and 1920x1080; one line per variant, naming the
// display and the features on (bloom, sun shadows, anti-aliasing), so each feature's cost shows.
// Builds without the level scene fall back to a level-sized stand-in (a 20k-triangle road, 200
// props, a car of a few parts, 50 UI elements). Last, the per-frame cost of UI layout + draw-list
// build in a headless run.
//
//   bench_render [frames]      (default 300 frames per figure)
//
// Displays: the one in DISPLAY when set, else an Xvfb of our own ("xvfb"), then SDL's offscreen
// driver. Mesa's llvmpipe is what both give on a machine without a GPU.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "../tests/render/DisplayForTests.h"
#include "level/Road.h"
#include "level/SmoothFollow.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/image/Texture2D.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Bloom.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList2D.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/SunShafts.h"
#include "platform/render/Window.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoadRows = 1000; // along the road
constexpr int kRoadCols = 10;   // across: 2 × 10 × 1000 = 20,000 triangles
constexpr float kRoadLength = 2000.0f;
constexpr float kRoadWidth = 12.0f;

Vector3 RoadCentre(float s) {
    return {std::sin(s * 0.004f) * 80.0f, 10.0f + std::sin(s * 0.011f) * 6.0f, s};
}

std::shared_ptr<Mesh> MakeRoad() {
    auto m = std::make_shared<Mesh>();
    m->name = "road";
    for (int r = 0; r <= kRoadRows; ++r) {
        float s = kRoadLength * r / kRoadRows;
        Vector3 c = RoadCentre(s);
        Vector3 ahead = (RoadCentre(s + 1) - c).normalized();
        Vector3 side = Vector3::Cross(Vector3::up(), ahead).normalized();
        for (int k = 0; k <= kRoadCols; ++k) {
            float t = static_cast<float>(k) / kRoadCols - 0.5f;
            m->vertices.push_back(c + side * (t * kRoadWidth));
            m->uv.push_back({t + 0.5f, s / 10.0f});
        }
    }
    for (int r = 0; r < kRoadRows; ++r)
        for (int k = 0; k < kRoadCols; ++k) {
            uint32_t a = r * (kRoadCols + 1) + k, b = a + 1, c = a + kRoadCols + 1, d = c + 1;
            // Facing up: Cross(b - a, c - a) must point along +Y.
            m->triangles.insert(m->triangles.end(), {a, c, b, b, c, d});
        }
    m->RecalculateNormals();
    m->MarkChanged();
    return m;
}

/// A canvas with 50 elements: 25 panels and 25 labels.
std::string UiCanvasJson() {
    std::string children;
    for (int i = 0; i < 50; ++i) {
        float x = 20.0f + (i % 5) * 250.0f, y = -20.0f - (i / 5) * 68.0f;
        std::string rect =
            "{\"type\": \"RectTransform\", \"anchorMin\": [0, 1], \"anchorMax\": [0, 1], \"pivot\": [0, 1], "
            "\"anchoredPosition\": [" +
            std::to_string(x) + ", " + std::to_string(y) + "], \"sizeDelta\": [230, 56]}";
        if (!children.empty()) children += ",";
        if (i % 2 == 0)
            children += "{\"name\": \"Panel" + std::to_string(i) + "\", \"transform\": " + rect +
                        ", \"components\": [{\"type\": \"Image\", \"color\": [0, 0, 0, 0.4]}]}";
        else
            children += "{\"name\": \"Label" + std::to_string(i) + "\", \"transform\": " + rect +
                        ", \"components\": [{\"type\": \"Text\", \"text\": \"Coins 12345 Time 01:23\", "
                        "\"fontSize\": 28, "
                        "\"color\": [1, 1, 1, 1]}]}";
    }
    return "{\"name\": \"Canvas\", \"transform\": {\"type\": \"RectTransform\"}, \"components\": "
           "[{\"type\": \"Canvas\", \"referenceResolution\": [1280, 720], \"matchWidthOrHeight\": 1}], "
           "\"children\": [" +
           children + "]}";
}

bool HaveUi() {
    return TypeRegistry::Get().Find("Canvas") && TypeRegistry::Get().Find("Text") &&
           TypeRegistry::Get().Find("Image");
}

/// A screen-space source the size of 50 UI elements with text, for builds without the UI.
void StandInUi(DrawList2D& l) {
    static auto atlas = [] {
        auto t = std::make_shared<Texture2D>(256, 256);
        for (auto& b : t->mutablePixels())
            b = 255;
        return t;
    }();
    for (int i = 0; i < 50; ++i) {
        float x = 20.0f + (i % 5) * 250.0f, y = 20.0f + (i / 5) * 68.0f;
        l.SetTexture(nullptr);
        l.AddRect(x, y, x + 230, y + 56, 0, 0, 1, 1, Color(0, 0, 0, 0.4f));
        if (i % 2 == 0) continue;
        l.SetTexture(atlas);
        for (int g = 0; g < 28; ++g)
            l.AddRect(x + 8 + g * 8, y + 14, x + 15 + g * 8, y + 42, 0.1f, 0.1f, 0.2f, 0.2f, Color::white());
    }
}

std::string Vec(const Vector3& v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

/// The level-sized scene as scene data (the road's mesh is set from code after loading).
std::string LevelJson(bool withUi) {
    std::string o = R"({"objects": [
  {"name": "RenderSettings", "components": [{"type": "RenderSettings", "fog": true, "fogStartDistance": 60,
                                             "fogEndDistance": 450}]},
  {"name": "Sun", "transform": {"rotation": [40, -30, 0]}, "components": [{"type": "Light"}]},
  {"name": "Main Camera", "components": [{"type": "Camera", "farClipPlane": 600}, {"type": "Bloom", "enabled": false},
                                         {"type": "SunShafts", "enabled": false}]},
  {"name": "Road", "components": [{"type": "MeshRenderer", "color": [0.3, 0.3, 0.32]}]})";
    const char* meshes[3] = {"box", "cylinder", "sphere"};
    for (int i = 0; i < 200; ++i) {
        Vector3 c =
            RoadCentre(10.0f * i) + Vector3{(i % 2 ? 1.0f : -1.0f) * (kRoadWidth * 0.5f + 1.5f), 1.0f, 0};
        o += ",\n  {\"name\": \"Prop" + std::to_string(i) + "\", \"transform\": {\"position\": " + Vec(c) +
             ", \"scale\": [1.2, 2, 1.2]}, \"components\": [{\"type\": \"MeshRenderer\", \"mesh\": \"" +
             meshes[i % 3] + "\", \"material\": \"materials/BenchProp" + std::to_string((i / 3) % 3) +
             ".json\"}]}";
    }
    o += ",\n  {\"name\": \"Car\", \"transform\": {\"position\": " +
         Vec(RoadCentre(30) + Vector3{0, 0.6f, 0}) +
         R"(}, "children": [
     {"name": "Body", "transform": {"position": [0, 0.3, 0], "scale": [1.8, 0.6, 4.2]},
      "components": [{"type": "MeshRenderer", "mesh": "box", "material": "materials/BenchPaint.json"}]},
     {"name": "Cabin", "transform": {"position": [0, 0.85, -0.3], "scale": [1.5, 0.5, 2.0]},
      "components": [{"type": "MeshRenderer", "mesh": "box", "material": "materials/BenchPaint.json"}]},
     {"name": "WheelFL", "transform": {"position": [-0.9, 0, 1.3], "rotation": [0, 0, 90], "scale": [0.7, 0.15, 0.7]},
      "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": [0.05, 0.05, 0.05]}]},
     {"name": "WheelFR", "transform": {"position": [0.9, 0, 1.3], "rotation": [0, 0, 90], "scale": [0.7, 0.15, 0.7]},
      "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": [0.05, 0.05, 0.05]}]},
     {"name": "WheelRL", "transform": {"position": [-0.9, 0, -1.3], "rotation": [0, 0, 90], "scale": [0.7, 0.15, 0.7]},
      "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": [0.05, 0.05, 0.05]}]},
     {"name": "WheelRR", "transform": {"position": [0.9, 0, -1.3], "rotation": [0, 0, 90], "scale": [0.7, 0.15, 0.7]},
      "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": [0.05, 0.05, 0.05]}]}]})";
    if (withUi) o += ",\n" + UiCanvasJson();
    return o + "]}";
}

/// Loads the level-sized scene; returns the camera object.
GameObject& LoadLevel(Runtime& rt, bool withUi) {
    SceneManager::RegisterSceneText("BenchLevel", LevelJson(withUi));
    SceneManager::SetBuildList({"BenchLevel"});
    rt.LoadSceneNow("BenchLevel", 0);
    GameObject::Find("Road")->GetComponent<MeshRenderer>()->SetMesh(MakeRoad());
    return *GameObject::Find("Main Camera");
}

struct Figure {
    double fps = 0;
    RenderStats stats;
    bool level = false; ///< the game's level (false: the stand-in scene)
};

struct Variant {
    const char* name;
    bool bloom;
    GraphicsSettings graphics;
};

constexpr float kPathLength = 600.0f; // m of road the camera drives, whatever the frame count

/// Frames per second of a level in a window run of `w` × `h`.
Figure Measure(int frames, int w, int h, const Variant& v) {
    RuntimeOptions o;
    o.headless = false;
    o.windowWidth = w;
    o.windowHeight = h;
    Renderer::SetGraphics(v.graphics);
    Runtime rt(o);
    Figure f;
    Renderer* r = Renderer::Current();
    if (!r || !r->ok()) return f;
    if (Window::Current()) Window::Current()->SetVSync(false);

    // The game's level when it is in the build list, else the stand-in.
    game::CentreLine line;
    Ref<GameObject> cam, car;
    int standIn = 0;
    if (SceneManager::BuildIndexOf("BeginnerLevels") >= 0) {
        rt.LoadSceneNow("BeginnerLevels", SceneManager::BuildIndexOf("BeginnerLevels"));
        for (int i = 0; i < 3; ++i)
            rt.Frame();
        line = game::Road::Route();
        cam = GameObject::Find("Main Camera");
        car = GameObject::FindWithTag("Player");
        f.level = !line.empty() && cam;
    }
    if (!f.level) {
        bool ui = HaveUi();
        cam = Ref<GameObject>(&LoadLevel(rt, ui));
        if (!ui) standIn = AddDraw2DSource(0, StandInUi);
        for (int i = 0; i <= 200; ++i) {
            game::RoadSample x;
            x.distance = kRoadLength * i / 200;
            x.point = RoadCentre(x.distance);
            x.tangent = (RoadCentre(x.distance + 1) - x.point).normalized();
            x.up = Vector3::up();
            line.samples.push_back(x);
        }
    }
    if (auto follow = cam->GetComponent<game::SmoothFollow>()) follow->SetEnabled(false);
    Bloom* bloom = cam->GetComponent<Bloom>().get();
    if (!bloom) bloom = &cam->AddComponent<Bloom>();
    bloom->SetEnabled(v.bloom);
    if (car)
        if (auto body = car->GetComponent<Rigidbody>()) body->isKinematic = true;
    auto place = [&](float s) {
        const game::RoadSample at = line.SampleAt(s), ahead = line.SampleAt(s + 12.0f);
        if (car) {
            car->transform().SetPosition(at.point + at.up * 0.62f);
            car->transform().SetRotation(Quaternion::LookRotation(at.tangent, at.up));
        }
        cam->transform().SetPosition(at.point - at.tangent * 9.0f + Vector3::up() * 3.6f);
        cam->transform().LookAt(ahead.point + Vector3::up() * 1.0f);
    };
    const float start = 20.0f;
    for (int i = 0; i < 20; ++i) { // warm up: uploads, shader compiles
        place(start);
        rt.Frame();
    }
    auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        place(start + kPathLength * static_cast<float>(i) / static_cast<float>(frames));
        rt.Frame();
    }
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    f.fps = frames / secs;
    f.stats = r->stats();
    if (standIn) RemoveDraw2DSource(standIn);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    Log::SetQuiet(true);
    std::printf("bench_render: %d frames per figure over the same %.0f m of road, vsync off\n", frames,
                kPathLength);
    GraphicsSettings plain{AntiAliasing::None};
    plain.shadows = false;
    GraphicsSettings shadows = plain;
    shadows.shadows = true;
    GraphicsSettings fxaa = shadows;
    fxaa.antiAliasing = AntiAliasing::Fxaa;
    GraphicsSettings msaa = shadows;
    msaa.antiAliasing = AntiAliasing::Msaa;
    const Variant variants[] = {
        {"bloom off            ", false, plain}, {"bloom off shadows    ", false, shadows},
        {"bloom off shadows fxaa", false, fxaa}, {"bloom on  shadows fxaa", true, fxaa},
        {"bloom off shadows msaa", false, msaa},
    };
    const GraphicsSettings kept = Renderer::graphics();
    for (const char* mode : {"display", "offscreen"}) {
        std::unique_ptr<testing_render::DisplayForTests> display;
        std::string driver = mode;
        if (std::string(mode) == "offscreen") {
            unsetenv("DISPLAY");
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        } else {
            display = std::make_unique<testing_render::DisplayForTests>(1920, 1080);
            if (!display->ok() || display->kind().find("offscreen") != std::string::npos) {
                std::printf("  no X display (%s)\n", display->ok() ? display->kind().c_str() : "none");
                continue;
            }
            driver = display->kind().find("Xvfb") != std::string::npos ? "xvfb" : "display";
        }
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
            for (const Variant& v : variants) {
                // The larger window only for the default features, with and without bloom.
                if (w > 1280 && v.graphics.antiAliasing != AntiAliasing::Fxaa) continue;
                Figure f = Measure(frames, w, h, v);
                if (f.fps == 0) {
                    std::printf("  %-9s no GL window\n", driver.c_str());
                    break;
                }
                std::printf("  %-9s %4dx%-4d %s %7.1f fps  %6.2f ms/frame  draws %d (batches %d, post %d, "
                            "shadow casters %d), meshes drawn %d culled %d, parts culled %d, triangles %llu, "
                            "%s\n",
                            driver.c_str(), w, h, v.name, f.fps, 1000.0 / f.fps, f.stats.drawCalls,
                            f.stats.batches, f.stats.postPasses, f.stats.shadowCasters, f.stats.meshesDrawn,
                            f.stats.meshesCulled, f.stats.chunksCulled,
                            static_cast<unsigned long long>(f.stats.triangles),
                            f.level ? "BeginnerLevels level 0" : "stand-in scene");
                std::fflush(stdout);
            }
        }
    }
    Renderer::SetGraphics(kept);
    unsetenv("SDL_VIDEODRIVER");

    // Headless: UI layout + draw-list build per frame (the renderer's BuildDraw2D call).
    {
        Runtime rt;
        bool ui = HaveUi();
        int standIn = 0;
        if (ui) {
            SceneManager::RegisterSceneText("BenchUi", "{\"objects\": [" + UiCanvasJson() + "]}");
            SceneManager::SetBuildList({"BenchUi"});
            rt.LoadSceneNow("BenchUi", 0);
        } else {
            standIn = AddDraw2DSource(0, StandInUi);
        }
        DrawList2D list;
        for (int i = 0; i < 10; ++i) {
            rt.Frame();
            BuildDraw2D(list);
        }
        const int n = 2000;
        double total = 0;
        for (int i = 0; i < n; ++i) {
            rt.Frame();
            auto t0 = Clock::now();
            BuildDraw2D(list);
            total += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        std::printf(
            "  headless   UI layout + draw-list build: %.1f us/frame (%zu vertices, %zu commands, %s)\n",
            total / n * 1e6, list.vertices.size(), list.commands.size(),
            ui ? "engine UI" : "stand-in source");
        if (standIn) RemoveDraw2DSource(standIn);
    }
    return 0;
}
