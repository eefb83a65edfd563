// Rendering benchmark: frames per second of a level of the game (its scenery, HUD and car) seen from
// a chase camera that drives a fixed 600 m of the level's road, the same path whatever the number of
// frames, at 1280x720 and 1920x1080. One line per variant, naming the display and the features on
// (bloom, sun shadows, anti-aliasing; once the HUD switched off, once each frame presented at once
// instead of late, see Renderer.h), so each feature's cost shows; then the goals, met or missed.
//
// The variants of one window size share one window and one loaded level and take turns: the path is
// cut into `--rounds` stretches and every variant drives each stretch in turn, so a machine whose load
// changes during the run disturbs every variant alike. A variant's figure is its frames over its time
// on the whole path. Before the figures of a window size, a line says what the HUD's draw list asks of
// the driver at the level's start: its triangles and draws, the pixels they cover, and the triangles
// left out as off screen or fully transparent (BENCH_RENDER_DUMP_HUD=1 lists every draw).
//
//   bench_render [frames] [options]     frames per figure (default 300)
//     --scene NAME --level N            the level to draw (default BeginnerLevels, level 0)
//     --levels                          every level of every pack (1280x720, shadows and FXAA, bloom off
//                                       and on): each level's figure, each pack's slowest level measured
//                                       again with the full frame count, and the goals for every level
//     --size WxH                        only this window size (any size)
//     --variant TEXT                    only the variants whose name contains TEXT ("fxaa", "bloom on")
//     --display xvfb|offscreen          only this display (default both)
//     --rounds N                        stretches the path is cut into (default 4)
//     --passes                          also each pass's time (each finished before the next starts,
//                                       so the frames are slower than without it)
//
// Displays: the one in DISPLAY when set, else an Xvfb of our own ("xvfb"), then SDL's offscreen
// driver. Mesa's llvmpipe is what both give on a machine without a GPU; the Xvfb figure includes
// presenting each frame to the X server, the offscreen one does not. Vsync is off and there is no
// frame cap (the runtime's cap is only set by the game's `--fps`). Last, the per-frame cost of UI layout
// + draw-list build in a headless run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "../tests/render/DisplayForTests.h"
#include "flow/LevelLoader.h"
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
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Canvas.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kPathLength = 600.0f; // m of road the camera drives, whatever the frame count
constexpr float kPathStart = 20.0f;   // m from the start of the route
constexpr double kGoalFps = 60.0;     // 1280x720, Xvfb, shadows and FXAA, bloom off
constexpr double kGoalBloomFps = 50.0;

/// A canvas with 50 elements: 25 panels and 25 labels (the headless UI figure).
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

struct Variant {
    const char* name;
    bool bloom;
    GraphicsSettings graphics;
    bool hud = true; ///< false: the level's canvases are switched off (the HUD's share of the frame)
    bool presentAtOnce = false; ///< true: each frame presented at the end of its render step
};

std::vector<Variant> AllVariants() {
    GraphicsSettings plain = Renderer::graphics();
    plain.antiAliasing = AntiAliasing::None;
    plain.shadows = false;
    GraphicsSettings shadows = plain;
    shadows.shadows = true;
    GraphicsSettings fxaa = shadows;
    fxaa.antiAliasing = AntiAliasing::Fxaa;
    GraphicsSettings msaa = shadows;
    msaa.antiAliasing = AntiAliasing::Msaa;
    return {
        {"bloom off", false, plain},
        {"bloom off shadows", false, shadows},
        {"bloom off shadows fxaa", false, fxaa},
        {"bloom on  shadows fxaa", true, fxaa},
        {"bloom off shadows msaa", false, msaa},
        {"bloom off shadows fxaa hud off", false, fxaa, false},
        {"bloom off shadows fxaa present at once", false, fxaa, true, true},
    };
}

/// Processor time of the whole process (every thread, llvmpipe's too), s.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

/// Processor time of the calling (main) thread: the game, the GL calls and the driver's vertex work
/// and binning, which llvmpipe does on the thread that draws; its rasteriser threads are not in it.
double MainThreadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Figure {
    double fps = 0;
    double cpuMs = 0;  ///< processor time per frame, all threads (ms): steadier than fps on a busy machine
    double mainMs = 0; ///< of which the main thread's (ms per frame)
    double worstBlockFps = 0; ///< the slowest stretch (a busy machine shows here first)
    RenderStats stats;
    double passMs[RenderStats::kPasses * 2] = {}; ///< with --passes: mean time of each pass (ms/frame)
    double passCpuMs[RenderStats::kPasses] = {};  ///< and its processor time (ms/frame, all threads)
};

/// A level in a window: the camera and the car driven along the route by hand.
class LevelView {
  public:
    LevelView(int w, int h) {
        RuntimeOptions o;
        o.headless = false;
        o.windowWidth = w;
        o.windowHeight = h;
        o.maxFps = 0; // no frame cap
        m_rt = std::make_unique<Runtime>(o);
        if (Window::Current()) Window::Current()->SetVSync(false);
    }
    bool ok() const { return Renderer::Current() && Renderer::Current()->ok(); }
    std::string device() const { return ok() ? Renderer::Current()->deviceName() : ""; }

    /// Loads level `level` of `scene` as the level menu does; false when it has no road to follow.
    bool Load(const std::string& scene, int level) {
        const int index = SceneManager::BuildIndexOf(scene);
        if (index < 0) return false;
        Prefs::SetInt("LevelID", level);
        Prefs::SetString("From", "Home");
        m_rt->LoadSceneNow(scene, index);
        for (int i = 0; i < 3; ++i)
            m_rt->Frame();
        m_line = game::Road::Route();
        m_cam = GameObject::Find("Main Camera");
        m_car = GameObject::FindWithTag("Player");
        if (m_line.empty() || !m_cam) return false;
        if (auto follow = m_cam->GetComponent<game::SmoothFollow>()) follow->SetEnabled(false);
        m_bloom = m_cam->GetComponent<Bloom>();
        if (!m_bloom) m_bloom = Ref<Bloom>(&m_cam->AddComponent<Bloom>());
        if (m_car)
            if (auto body = m_car->GetComponent<Rigidbody>()) body->isKinematic = true;
        return true;
    }

    void Use(const Variant& v) {
        Renderer::SetGraphics(v.graphics);
        Renderer::SetLatePresent(v.presentAtOnce ? std::optional<bool>(false) : std::nullopt);
        if (m_bloom) m_bloom->SetEnabled(v.bloom);
        if (v.hud != m_hud) {
            // Off: every root canvas disabled (kept in a list to switch back on); their objects' scripts
            // go on running.
            if (!v.hud)
                for (Canvas* c : Canvas::RootCanvasesInOrder()) {
                    c->SetEnabled(false);
                    m_hidden.emplace_back(c);
                }
            for (Ref<Canvas>& c : m_hidden)
                if (v.hud && c) c->SetEnabled(true);
            if (v.hud) m_hidden.clear();
            m_hud = v.hud;
        }
    }

    /// Frames spent driving from `from` to `to` m; returns the seconds taken (warm-up excluded) and
    /// adds the processor time to `cpu`.
    double Drive(float from, float to, int frames, int warmup, double& cpu, double& mainCpu, double* passes) {
        for (int i = 0; i < warmup; ++i) { // the variant's targets, shader variants, uploads
            Place(from);
            m_rt->Frame();
        }
        auto t0 = Clock::now();
        const double c0 = ProcessCpuSeconds(), m0 = MainThreadCpuSeconds();
        for (int i = 0; i < frames; ++i) {
            Place(from + (to - from) * static_cast<float>(i) / static_cast<float>(frames));
            m_rt->Frame();
            for (int p = 0; p < RenderStats::kPasses; ++p) {
                passes[p] += stats().passMs[p];
                passes[RenderStats::kPasses + p] += stats().passCpuMs[p];
            }
        }
        cpu += ProcessCpuSeconds() - c0;
        mainCpu += MainThreadCpuSeconds() - m0;
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

    const RenderStats& stats() const { return Renderer::Current()->stats(); }

  private:
    void Place(float s) {
        const game::RoadSample at = m_line.SampleAt(s), ahead = m_line.SampleAt(s + 12.0f);
        if (m_car) {
            m_car->transform().SetPosition(at.point + at.up * 0.62f);
            m_car->transform().SetRotation(Quaternion::LookRotation(at.tangent, at.up));
        }
        m_cam->transform().SetPosition(at.point - at.tangent * 9.0f + Vector3::up() * 3.6f);
        m_cam->transform().LookAt(ahead.point + Vector3::up() * 1.0f);
    }

    std::unique_ptr<Runtime> m_rt;
    game::CentreLine m_line;
    Ref<GameObject> m_cam, m_car;
    Ref<Bloom> m_bloom;
    bool m_hud = true;
    std::vector<Ref<Canvas>> m_hidden;
};

/// Every variant of `variants` on the loaded level, taking turns over `rounds` stretches of the path.
std::vector<Figure> MeasureVariants(LevelView& view, const std::vector<Variant>& variants, int frames,
                                    int rounds) {
    std::vector<Figure> out(variants.size());
    std::vector<double> seconds(variants.size(), 0.0), cpu(variants.size(), 0.0),
        mainCpu(variants.size(), 0.0);
    const int perRound = std::max(frames / rounds, 5);
    for (int r = 0; r < rounds; ++r) {
        const float from = kPathStart + kPathLength * r / rounds;
        const float to = kPathStart + kPathLength * (r + 1) / rounds;
        for (size_t i = 0; i < variants.size(); ++i) {
            view.Use(variants[i]);
            const double s =
                view.Drive(from, to, perRound, r == 0 ? 20 : 4, cpu[i], mainCpu[i], out[i].passMs);
            seconds[i] += s;
            const double blockFps = perRound / s;
            if (r == 0 || blockFps < out[i].worstBlockFps) out[i].worstBlockFps = blockFps;
            out[i].stats = view.stats();
        }
    }
    for (size_t i = 0; i < variants.size(); ++i) {
        out[i].fps = perRound * rounds / seconds[i];
        out[i].cpuMs = cpu[i] * 1000.0 / (perRound * rounds);
        out[i].mainMs = mainCpu[i] * 1000.0 / (perRound * rounds);
        for (int p = 0; p < RenderStats::kPasses; ++p) {
            out[i].passCpuMs[p] = out[i].passMs[RenderStats::kPasses + p] / (perRound * rounds);
            out[i].passMs[p] /= perRound * rounds;
        }
    }
    return out;
}

/// What the screen-space list of one frame asks llvmpipe to do: its triangles, the pixels they cover
/// (in screens of w x h; a triangle's area is cut by the share of its bounding box on the screen), and
/// how many of them cannot show (outside the screen, or every corner fully transparent).
struct ListCost {
    size_t triangles = 0, commands = 0, offScreen = 0, transparent = 0;
    double screens = 0;
};

ListCost MeasureList(const DrawList2D& list, int w, int h) {
    ListCost c;
    c.commands = list.commands.size();
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        const Vertex2D* v[3];
        bool bad = false;
        for (int k = 0; k < 3; ++k) {
            const uint32_t at = list.indices[i + k];
            if (at >= list.vertices.size()) bad = true;
            v[k] = bad ? nullptr : &list.vertices[at];
        }
        if (bad) continue;
        ++c.triangles;
        const float x0 = std::min({v[0]->x, v[1]->x, v[2]->x}), x1 = std::max({v[0]->x, v[1]->x, v[2]->x});
        const float y0 = std::min({v[0]->y, v[1]->y, v[2]->y}), y1 = std::max({v[0]->y, v[1]->y, v[2]->y});
        const float cw = std::min(x1, float(w)) - std::max(x0, 0.0f);
        const float ch = std::min(y1, float(h)) - std::max(y0, 0.0f);
        if (cw <= 0 || ch <= 0) {
            ++c.offScreen;
            continue;
        }
        if (v[0]->a == 0 && v[1]->a == 0 && v[2]->a == 0) ++c.transparent;
        const double area =
            std::abs((v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y)) *
            0.5;
        const double box = double(x1 - x0) * double(y1 - y0);
        c.screens += box > 0 ? area * (double(cw) * ch / box) / (double(w) * h) : 0.0;
    }
    return c;
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

struct Options {
    int frames = 300;
    std::string scene = "BeginnerLevels";
    int level = 0;
    bool everyLevel = false;
    int onlyW = 0, onlyH = 0;
    std::string variant;
    std::string display;
    int rounds = 4;
    bool passes = false;
};

/// The level packs: the build list after the splash and the garage, where a scene file exists.
std::vector<std::string> Packs() {
    std::vector<std::string> packs;
    const auto list = SceneManager::BuildList();
    for (size_t i = 2; i < list.size(); ++i)
        if (std::filesystem::exists(std::string(STUNTCAR_ASSET_DIR) + "/scenes/" + list[i] + ".json"))
            packs.push_back(list[i]);
    return packs;
}

int LevelCount(LevelView& view, const std::string& scene) {
    if (!view.Load(scene, 0)) return 0;
    auto loader = FindObjectOfType<game::LevelLoader>();
    return loader ? static_cast<int>(loader->Levels.size()) : 0;
}

void PrintFigure(const std::string& driver, int w, int h, const char* name, const Figure& f,
                 const std::string& where) {
    std::printf("  %-9s %4dx%-4d %-38s %6.1f fps %6.2f ms/frame (slowest stretch %5.1f fps, cpu %.0f "
                "ms/frame, main thread %.1f)  draws %d "
                "(batches %d, post %d, shadow casters %d), meshes drawn %d culled %d, parts culled %d, "
                "triangles %llu (shadow map %llu), %s\n",
                driver.c_str(), w, h, name, f.fps, 1000.0 / f.fps, f.worstBlockFps, f.cpuMs, f.mainMs,
                f.stats.drawCalls, f.stats.batches, f.stats.postPasses, f.stats.shadowCasters,
                f.stats.meshesDrawn, f.stats.meshesCulled, f.stats.chunksCulled,
                static_cast<unsigned long long>(f.stats.triangles),
                static_cast<unsigned long long>(f.stats.shadowTriangles), where.c_str());
    if (f.passMs[RenderStats::kPresentPass] > 0) {
        std::printf("            passes (ms, each finished before the next):");
        for (int p = 0; p < RenderStats::kPasses; ++p)
            std::printf(" %s %.2f", RenderStats::kPassNames[p], f.passMs[p]);
        std::printf("\n            processor time of each (ms, all threads):");
        for (int p = 0; p < RenderStats::kPasses; ++p)
            std::printf(" %s %.1f", RenderStats::kPassNames[p], f.passCpuMs[p]);
        std::printf("\n");
    }
    std::fflush(stdout);
}

/// The figure table of one level; returns false when no display gave a window.
void RunTable(const Options& opt) {
    const std::vector<Variant> all = AllVariants();
    std::vector<std::string> goals;
    for (const char* mode : {"xvfb", "offscreen"}) {
        if (!opt.display.empty() && opt.display != mode) continue;
        std::unique_ptr<testing_render::DisplayForTests> display;
        std::string driver = mode;
        if (driver == "offscreen") {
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
        std::vector<std::pair<int, int>> sizes = {{1280, 720}, {1920, 1080}};
        if (opt.onlyW) sizes = {{opt.onlyW, opt.onlyH}};
        for (auto [w, h] : sizes) {
            std::vector<Variant> variants;
            for (const Variant& v : all) {
                // The larger window only for the default features, with and without bloom.
                if (!opt.onlyW && w > 1280 &&
                    (v.graphics.antiAliasing != AntiAliasing::Fxaa || !v.hud || v.presentAtOnce))
                    continue;
                if (!opt.variant.empty() && std::string(v.name).find(opt.variant) == std::string::npos)
                    continue;
                variants.push_back(v);
            }
            if (variants.empty()) continue;
            LevelView view(w, h);
            if (!view.ok()) {
                std::printf("  %-9s no GL window\n", driver.c_str());
                break;
            }
            const std::string where = opt.scene + " level " + std::to_string(opt.level);
            if (!view.Load(opt.scene, opt.level)) {
                std::printf("  %s: no such level with a road in this build\n", where.c_str());
                return;
            }
            {
                DrawList2D hud;
                hud.SetCullBounds({0, 0, w, h}); // as the renderer does
                BuildDraw2D(hud);
                const ListCost c = MeasureList(hud, w, h);
                std::printf("  %-9s %4dx%-4d HUD list at the start: %zu triangles in %zu draws covering %.2f "
                            "screens of pixels (%zu triangles off screen or fully transparent left out); in "
                            "the list %zu off screen, %zu fully transparent\n",
                            driver.c_str(), w, h, c.triangles, c.commands, c.screens, hud.culled(),
                            c.offScreen, c.transparent);
                if (std::getenv("BENCH_RENDER_DUMP_HUD"))
                    for (const DrawCommand2D& cmd : hud.commands) {
                        DrawList2D one;
                        one.vertices = hud.vertices;
                        one.indices.assign(hud.indices.begin() + cmd.firstIndex,
                                           hud.indices.begin() + cmd.firstIndex + cmd.indexCount);
                        const ListCost k = MeasureList(one, w, h);
                        std::printf("    draw: %s %zu triangles %.3f screens, %zu off, %zu transparent%s\n",
                                    cmd.texture ? cmd.texture->path().c_str() : "(white)", k.triangles,
                                    k.screens, k.offScreen, k.transparent, cmd.scissor ? " scissor" : "");
                    }
            }
            const std::vector<Figure> figures = MeasureVariants(view, variants, opt.frames, opt.rounds);
            for (size_t i = 0; i < variants.size(); ++i) {
                PrintFigure(driver, w, h, variants[i].name, figures[i], where);
                // The goals are for a window on an X display (our own Xvfb, or the one in DISPLAY, such
                // as xvfb-run's).
                if (driver != "offscreen" && w == 1280 && variants[i].hud && !variants[i].presentAtOnce &&
                    variants[i].graphics.antiAliasing == AntiAliasing::Fxaa) {
                    const double goal = variants[i].bloom ? kGoalBloomFps : kGoalFps;
                    char line[200];
                    std::snprintf(line, sizeof line, "goal: %s 1280x720 %s >= %.0f fps: %.1f fps, %s",
                                  driver.c_str(), variants[i].name, goal, figures[i].fps,
                                  Verdict(figures[i].fps >= goal));
                    goals.push_back(line);
                }
            }
        }
    }
    unsetenv("SDL_VIDEODRIVER");
    for (const std::string& g : goals)
        std::printf("%s\n", g.c_str());
}

/// Every level of every pack at 1280x720 with the default features, bloom off and on.
void RunEveryLevel(const Options& opt) {
    testing_render::DisplayForTests display(1920, 1080);
    std::string driver = display.kind().find("Xvfb") != std::string::npos        ? "xvfb"
                         : display.kind().find("offscreen") != std::string::npos ? "offscreen"
                                                                                 : "display";
    if (!display.ok()) {
        std::printf("  no display\n");
        return;
    }
    std::vector<Variant> variants;
    for (const Variant& v : AllVariants())
        if (v.graphics.antiAliasing == AntiAliasing::Fxaa && v.hud && !v.presentAtOnce) variants.push_back(v);
    LevelView view(1280, 720);
    if (!view.ok()) {
        std::printf("  %s: no GL window\n", driver.c_str());
        return;
    }
    const int quick = std::max(opt.frames / 3, 40);
    struct Slowest {
        std::string scene;
        int level = -1;
        double fps = 1e9;
    };
    std::vector<Slowest> slowest;
    for (const std::string& pack : Packs()) {
        const int n = LevelCount(view, pack);
        if (n == 0) continue;
        Slowest s{pack};
        for (int level = 0; level < n; ++level) {
            if (!view.Load(pack, level)) {
                std::printf("  %s level %d: no road to follow\n", pack.c_str(), level);
                continue;
            }
            const std::vector<Figure> f = MeasureVariants(view, variants, quick, 2);
            std::printf("  %-9s 1280x720 %s level %d: %s %.1f fps, %s %.1f fps (%d frames each; meshes %d, "
                        "triangles %llu)\n",
                        driver.c_str(), pack.c_str(), level, variants[0].name, f[0].fps, variants[1].name,
                        f[1].fps, quick, f[0].stats.meshesDrawn,
                        static_cast<unsigned long long>(f[0].stats.triangles));
            std::fflush(stdout);
            if (f[0].fps < s.fps) s = {pack, level, f[0].fps};
        }
        if (s.level >= 0) slowest.push_back(s);
    }
    std::printf(
        "each pack's slowest level again, %d frames (goal: every level >= %.0f fps bloom off, >= %.0f "
        "bloom on):\n",
        opt.frames, kGoalFps, kGoalBloomFps);
    bool allMet = true;
    for (const Slowest& s : slowest) {
        if (!view.Load(s.scene, s.level)) continue;
        const std::vector<Figure> f = MeasureVariants(view, variants, opt.frames, opt.rounds);
        const std::string where = s.scene + " level " + std::to_string(s.level);
        for (size_t i = 0; i < variants.size(); ++i)
            PrintFigure(driver, 1280, 720, variants[i].name, f[i], where);
        const bool met = f[0].fps >= kGoalFps && f[1].fps >= kGoalBloomFps;
        allMet = allMet && met;
        std::printf("goal: %s 1280x720 %s, slowest level %d: bloom off %.1f fps (>= %.0f), bloom on %.1f fps "
                    "(>= %.0f): %s\n",
                    driver.c_str(), s.scene.c_str(), s.level, f[0].fps, kGoalFps, f[1].fps, kGoalBloomFps,
                    Verdict(met));
    }
    std::printf("goal: every level %s 1280x720 >= %.0f fps (bloom off), >= %.0f fps (bloom on): %s\n",
                driver.c_str(), kGoalFps, kGoalBloomFps, Verdict(allMet && !slowest.empty()));
}

void RunHeadlessUi() {
    Runtime rt;
    DrawList2D list;
    SceneManager::RegisterSceneText("BenchUi", "{\"objects\": [" + UiCanvasJson() + "]}");
    SceneManager::SetBuildList({"BenchUi"});
    rt.LoadSceneNow("BenchUi", 0);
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
    std::printf("  headless   UI layout + draw-list build: %.1f us/frame (%zu vertices, %zu commands)\n",
                total / n * 1e6, list.vertices.size(), list.commands.size());
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--scene") {
            const char* v = next();
            if (!v) return false;
            o.scene = v;
        } else if (a == "--level") {
            const char* v = next();
            if (!v) return false;
            o.level = std::atoi(v);
        } else if (a == "--passes") {
            o.passes = true;
        } else if (a == "--levels") {
            o.everyLevel = true;
        } else if (a == "--size") {
            const char* v = next();
            if (!v || std::sscanf(v, "%dx%d", &o.onlyW, &o.onlyH) != 2 || o.onlyW < 16 || o.onlyH < 16)
                return false;
        } else if (a == "--variant") {
            const char* v = next();
            if (!v) return false;
            o.variant = v;
        } else if (a == "--display") {
            const char* v = next();
            if (!v || (std::strcmp(v, "xvfb") != 0 && std::strcmp(v, "offscreen") != 0)) return false;
            o.display = v;
        } else if (a == "--rounds") {
            const char* v = next();
            if (!v) return false;
            o.rounds = std::clamp(std::atoi(v), 1, 50);
        } else if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) {
            o.frames = std::max(10, std::atoi(a.c_str()));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!Parse(argc, argv, opt)) {
        std::fprintf(stderr, "usage: bench_render [frames] [--scene NAME --level N | --levels] [--size WxH] "
                             "[--variant TEXT] [--display xvfb|offscreen] [--rounds N] [--passes]\n");
        return 2;
    }
    Log::SetQuiet(true);
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf(
        "bench_render: %d frames per figure over the same %.0f m of road in %d stretches, vsync off, no "
        "frame cap, late present (the driver's default: on with llvmpipe) unless a line says \"present at "
        "once\", llvmpipe threads %s\n",
        opt.frames, kPathLength, opt.rounds, threads ? threads : "Mesa's default (one per core)");
    const GraphicsSettings kept = Renderer::graphics();
    Renderer::SetPassTiming(opt.passes);
    if (opt.everyLevel)
        RunEveryLevel(opt);
    else
        RunTable(opt);
    Renderer::SetGraphics(kept);
    Renderer::SetLatePresent(std::nullopt);
    unsetenv("SDL_VIDEODRIVER");
    RunHeadlessUi();
    return 0;
}
