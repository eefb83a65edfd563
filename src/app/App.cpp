#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "BuildSettings.h"

#include "app/Script.h"
#include "autopilot/Autopilot.h"
#include "garage/GraphicsSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/Http.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Product.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"

namespace app {

namespace {

void ApplyPrefs(eng::PreferenceStore& store, const std::vector<PrefSetting>& prefs) {
    for (auto& p : prefs) {
        // The command line has checked each value and its range.
        if (p.type == "int")
            store.SetInt(p.key, static_cast<int>(std::stol(p.value)));
        else if (p.type == "float")
            store.SetFloat(p.key, static_cast<float>(std::stod(p.value)));
        else
            store.SetString(p.key, p.value);
    }
}

/// The run's preference store, with the command line's values written. A window run opens it on a
/// helper thread while the window is made (opening and checking the file takes tens of milliseconds
/// on a real disk, the window a hundred or more): the first use of Prefs on the main thread waits for
/// it, and the lines it logged meanwhile are written then, on the main thread. Headless runs (and a
/// traced store) open it at once.
class RunStore {
  public:
    RunStore(const Options& o, bool inBackground) : m_path(eng::DataFolder::PathString() + "/prefs.db") {
        auto open = [this, &o] {
            m_store = std::make_unique<eng::PreferenceStore>(m_path);
            if (o.storeTrace) m_store->SetTrace(stdout);
            ApplyPrefs(*m_store, o.prefs);
        };
        if (!inBackground) {
            open();
            eng::Prefs::Use(m_store.get());
            return;
        }
        m_opener = std::thread([this, open] {
            m_log = std::make_unique<eng::Log::Held>(); // holds this thread's lines for the main thread
            open();
            m_log->Stop();
        });
        eng::Prefs::UseWhenOpen([this] { return &Wait(); });
    }
    ~RunStore() {
        Wait();
        eng::Prefs::Use(nullptr);
    }
    RunStore(const RunStore&) = delete;
    RunStore& operator=(const RunStore&) = delete;

    eng::PreferenceStore& Wait() {
        if (m_opener.joinable()) {
            m_opener.join();
            if (m_log) m_log->Release();
            m_log.reset();
        }
        return *m_store;
    }

  private:
    std::string m_path;
    std::unique_ptr<eng::PreferenceStore> m_store;
    std::thread m_opener;
    std::unique_ptr<eng::Log::Held> m_log;
};

/// Window runs take real elapsed time as frame time.
std::function<float()> RealClock() {
    auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return [last] {
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - *last).count();
        *last = now;
        return dt;
    };
}

/// One line per frame for comparing runs: the frame, a hash of the player's car pose (the root tagged
/// "Player"), every other body's pose, the game time and the clock text, and the car's position in
/// plain figures.
class FrameTrace {
  public:
    explicit FrameTrace(const std::string& path) : m_out(path) {}
    bool ok() const { return static_cast<bool>(m_out); }
    void Write() {
        uint64_t h = 1469598103934665603ull; // FNV-1a
        auto mix = [&h](const void* data, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                h ^= static_cast<const unsigned char*>(data)[i];
                h *= 1099511628211ull;
            }
        };
        const uint64_t frame = eng::Time::frameCount();
        const double time = eng::Time::time();
        mix(&frame, sizeof frame);
        mix(&time, sizeof time);
        eng::Vector3 p;
        if (auto car = eng::GameObject::FindWithTag("Player")) {
            p = car->transform().position();
            const eng::Quaternion q = car->transform().rotation();
            const float pose[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
            mix(pose, sizeof pose);
        }
        // Every other body too (crates, pushers), in the scene's order: a change in how they move
        // parts the traces even where the car never meets them.
        for (auto& rb : eng::FindObjectsOfType<eng::Rigidbody>()) {
            if (!rb || rb->CompareTag("Player")) continue;
            const eng::Vector3 at = rb->transform().position();
            const eng::Quaternion q = rb->transform().rotation();
            const float pose[7] = {at.x, at.y, at.z, q.x, q.y, q.z, q.w};
            mix(pose, sizeof pose);
        }
        std::string clock;
        if (auto o = eng::GameObject::Find("TimeDownTXT"))
            if (auto t = o->GetComponent<eng::Text>()) clock = t->text;
        mix(clock.data(), clock.size());
        char line[160];
        std::snprintf(line, sizeof line, "%llu %016llx %.3f %.3f %.3f %s\n",
                      static_cast<unsigned long long>(frame), static_cast<unsigned long long>(h),
                      static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                      clock.empty() ? "-" : clock.c_str());
        m_out << line;
    }

  private:
    std::ofstream m_out;
};

} // namespace

int RunGame(const Options& o) {
    eng::Product::Set({build::kProductName, build::kWindowTitle, build::kDataFolderName, build::kUserAgent,
                       build::kAdvertiser});
    eng::Log::SetToStdout(o.logToStdout);
    eng::Log::SetVerbose(o.verbose);
    if (!o.dataDir.empty()) eng::DataFolder::Set(o.dataDir);
    eng::Log::SetFile(eng::DataFolder::PathString() + "/stuntcar.log");
    eng::Http::Init();
    if (!o.servicesUrl.empty()) eng::Http::SetBaseOverride(build::kServicesUrl, o.servicesUrl);

    // A traced store opens at once: its lines must not interleave with the main thread's output.
    RunStore store(o, !o.headless && !o.storeTrace);

    std::optional<Script> script;
    if (!o.script.empty()) {
        std::ifstream in(o.script);
        if (!in) {
            eng::Log::Error("can't read the script " + o.script);
            return kExitBadData;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        try {
            script = Script::Parse(ss.str(), o.script);
        } catch (const std::exception& e) {
            eng::Log::Error(e.what());
            return kExitBadData;
        }
    }

    try {
        eng::TypeRegistry::Get().CheckAtStartUp();
    } catch (const std::exception& e) {
        eng::Log::Error(e.what());
        return kExitBadData;
    }

    int exitCode = kExitOk;
    {
        eng::RuntimeOptions ro;
        ro.headless = o.headless;
        ro.windowWidth = o.width;
        ro.windowHeight = o.height;
        ro.screenshotPath = o.screenshot;
        ro.screenshotFrame = o.frames.value_or(1);
        // The player's stored choice, unless the command line names one for this run.
        eng::GraphicsSettings graphics = game::GraphicsSettings::Stored(eng::Renderer::graphics());
        if (o.antiAliasing == "fxaa") graphics.antiAliasing = eng::AntiAliasing::Fxaa;
        if (o.antiAliasing == "msaa") graphics.antiAliasing = eng::AntiAliasing::Msaa;
        if (o.antiAliasing == "off") graphics.antiAliasing = eng::AntiAliasing::None;
        if (o.shadows) graphics.shadows = *o.shadows;
        eng::Renderer::SetGraphics(graphics);
        ro.maxFps = o.fps;
        eng::Runtime rt(ro);
        if (!o.headless) rt.SetFrameClock(RealClock());

        std::string start = o.scene;
        if (start.empty()) {
            const auto& list = eng::SceneManager::BuildList();
            if (list.empty()) {
                eng::Log::Error("the build list is empty: nothing to start");
                return kExitBadData;
            }
            start = list.front();
        }
        try {
            rt.LoadSceneNow(start, eng::SceneManager::BuildIndexOf(start));
        } catch (const eng::SceneDataError& e) {
            eng::Log::Error(e.what());
            return kExitBadData;
        } catch (const std::exception& e) {
            eng::Log::Error("Scene '" + start + "' couldn't be loaded: " + e.what());
            return kExitBadData;
        }
        if (o.autopilot) game::AddAutopilot(rt, !script); // a script plays on from the result
        std::optional<FrameTrace> trace;
        if (!o.trace.empty()) {
            trace.emplace(o.trace);
            if (!trace->ok()) {
                eng::Log::Error("can't write the trace file " + o.trace);
                return kExitBadData;
            }
        }

        // Headless runs end by frames, seconds, the script or the game; a bare headless run is capped
        // at ten virtual minutes so it can't run forever.
        const bool bounded = o.frames || o.seconds || script;
        const long maxFrames = o.frames ? *o.frames : (!bounded && o.headless ? 36000 : -1);
        auto started = std::chrono::steady_clock::now();
        for (long frame = 0; !rt.quitRequested(); ++frame) {
            if (maxFrames >= 0 && frame >= maxFrames) break;
            if (o.seconds) {
                double elapsed =
                    o.headless
                        ? eng::Time::realtimeAsDouble()
                        : std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                if (elapsed >= *o.seconds) break;
            }
            if (script && !script->Tick()) {
                if (script->failed()) {
                    eng::Log::Error(script->failure());
                    exitCode = kExitScriptFailed;
                    break;
                }
                if (!o.frames && !o.seconds) break; // the script has ended the run
            }
            rt.Frame();
            if (trace) trace->Write();
        }
        if (script && exitCode == kExitOk) {
            // The run ended (frames, seconds, or the game quit): a check still in progress gives its
            // verdict on this last frame.
            script->Finish();
            if (script->failed()) {
                eng::Log::Error(script->failure());
                exitCode = kExitScriptFailed;
            }
        }
        if (exitCode == kExitOk && rt.quitRequested()) exitCode = rt.exitCode();
        if (o.autopilot) {
            const int driven = game::AutopilotEndOfRun(); // prints the result when no dialog has
            if (exitCode == kExitOk) exitCode = driven;
        }
    }

    if (o.dumpPrefs) std::printf("%s\n", store.Wait().Dump().dump(2).c_str());
    eng::Http::Shutdown();
    eng::Log::SetFile("");
    return exitCode;
}

} // namespace app
