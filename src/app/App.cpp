#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "BuildSettings.h"

#include "app/Script.h"
#include "autopilot/Autopilot.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/Http.h"
#include "platform/os/DataFolder.h"
#include "platform/render/Renderer.h"
#include "platform/store/Prefs.h"

namespace app {

namespace {

void ApplyPrefs(const std::vector<PrefSetting>& prefs) {
    for (auto& p : prefs) {
        if (p.type == "int")
            eng::Prefs::SetInt(p.key, static_cast<int>(std::stol(p.value)));
        else if (p.type == "float")
            eng::Prefs::SetFloat(p.key, std::stof(p.value));
        else
            eng::Prefs::SetString(p.key, p.value);
    }
}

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

} // namespace

int RunGame(const Options& o) {
    eng::Log::SetToStdout(o.logToStdout);
    eng::Log::SetVerbose(o.verbose);
    if (!o.dataDir.empty()) eng::DataFolder::Set(o.dataDir);
    eng::Log::SetFile(eng::DataFolder::PathString() + "/stuntcar.log");
    eng::Http::Init();
    if (!o.servicesUrl.empty()) eng::Http::SetBaseOverride(build::kServicesUrl, o.servicesUrl);

    eng::PreferenceStore store(eng::DataFolder::PathString() + "/prefs.db");
    eng::Prefs::Use(&store);
    ApplyPrefs(o.prefs);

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
        eng::GraphicsSettings graphics = eng::Renderer::graphics();
        if (o.antiAliasing == "fxaa") graphics.antiAliasing = eng::AntiAliasing::Fxaa;
        if (o.antiAliasing == "msaa") graphics.antiAliasing = eng::AntiAliasing::Msaa;
        if (o.antiAliasing == "off") graphics.antiAliasing = eng::AntiAliasing::None;
        if (o.shadows) graphics.shadows = *o.shadows;
        eng::Renderer::SetGraphics(graphics);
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
        if (o.autopilot) game::AddAutopilot(rt);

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

    if (o.dumpPrefs) std::printf("%s\n", store.Dump().dump(2).c_str());
    eng::Prefs::Use(nullptr);
    eng::Http::Shutdown();
    eng::Log::SetFile("");
    return exitCode;
}

} // namespace app
