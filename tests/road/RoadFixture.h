#pragma once
// A level scene with a built road (tests/fixtures/road/RoadLevel.json: the level layout of the
// menus fixture, a Road under Levels/Level0 and Level1, a VehicleLoader on the start pad) and the
// physics engineer's test car (assets/prefabs/TestCar.json) with the level result added, on a real
// store file in a temporary folder. Used by the road and autopilot tests and by bench_level.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"

/// The fixture folder (the tests and bench_level find it next to the assets).
#ifndef STUNTCAR_ROAD_FIXTURES
#define STUNTCAR_ROAD_FIXTURES STUNTCAR_ASSET_DIR "/../tests/fixtures/road"
#endif

namespace testing_road {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("can't read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A folder with the store file and the level car; registers the scene "RoadLevel" (and its
/// garage). Call before loading; one at a time.
class RoadWorld {
  public:
    explicit RoadWorld(const std::string& tag) {
        dir = std::filesystem::temp_directory_path() / ("road_" + std::to_string(::getpid()) + "_" + tag);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = std::make_unique<eng::PreferenceStore>((dir / "prefs.db").string());
        eng::Prefs::Use(store.get());

        // The test car with the level result on its root, as a level car template has it.
        auto car = nlohmann::json::parse(ReadText(STUNTCAR_ASSET_DIR "/prefabs/TestCar.json"));
        car["objects"][0]["components"].push_back({{"type", "LevelResultScript"}});
        carPath = (dir / "RoadCar.json").string();
        std::ofstream(carPath) << car.dump();

        std::string scene = ReadText(STUNTCAR_ROAD_FIXTURES "/RoadLevel.json");
        const std::string mark = "@CAR@";
        scene.replace(scene.find(mark), mark.size(), carPath);
        sceneText = scene;
    }
    ~RoadWorld() {
        eng::Prefs::Use(nullptr);
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    /// Puts the scenes in the build list (after the Runtime exists). The level is also registered as
    /// "BeginnerLevels" (level 0 of the pack's rewards and best times), for runs that check those.
    void Register() const {
        eng::SceneManager::RegisterSceneText("RoadGarage", R"({"objects": [{"name": "GarageRoot"}]})");
        eng::SceneManager::RegisterSceneText("RoadLevel", sceneText);
        eng::SceneManager::RegisterSceneText("BeginnerLevels", sceneText);
        auto list = eng::SceneManager::BuildList();
        for (const char* name : {"RoadGarage", "RoadLevel", "BeginnerLevels"})
            if (eng::SceneManager::BuildIndexOf(name) < 0) list.push_back(name);
        eng::SceneManager::SetBuildList(list);
    }
    /// Enters level `levelId` as the level menu does.
    void Enter(eng::Runtime& rt, int levelId, const std::string& scene = "RoadLevel") const {
        eng::Prefs::SetInt("LevelID", levelId);
        eng::Prefs::SetString("From", "Home");
        rt.LoadSceneNow(scene, eng::SceneManager::BuildIndexOf(scene));
    }

    std::filesystem::path dir;
    std::unique_ptr<eng::PreferenceStore> store;
    std::string carPath;
    std::string sceneText;
};

} // namespace testing_road
