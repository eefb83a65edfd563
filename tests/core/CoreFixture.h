#pragma once
// A headless run with scenes given as JSON text, stepped frame by frame on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneManager.h"

namespace testing_core {

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetQuiet(std::getenv("CORE_TEST_LOG") == nullptr);
        runtime = std::make_unique<eng::Runtime>();
    }
    void TearDown() override {
        runtime.reset();
        eng::SceneManager::ClearSceneTexts();
        eng::Log::SetQuiet(false);
    }
    /// Registers `json` as scene `name` (and puts it in the build list) and loads it now.
    eng::Scene& Load(const std::string& name, const std::string& json) {
        Register(name, json);
        return runtime->LoadSceneNow(name, eng::SceneManager::BuildIndexOf(name));
    }
    void Register(const std::string& name, const std::string& json) {
        eng::SceneManager::RegisterSceneText(name, json);
        auto list = eng::SceneManager::BuildList();
        if (eng::SceneManager::BuildIndexOf(name) < 0) list.push_back(name);
        eng::SceneManager::SetBuildList(list);
    }
    /// Runs frames until `done` holds (at most `maxFrames`); true when it did.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            runtime->Frame();
        }
        return done();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime->Frame();
    }
    /// Runs frames for `seconds` of virtual time (1/60 s a frame).
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    eng::GameObject& Obj(const std::string& path) {
        auto r = eng::GameObject::Find(path);
        if (!r) throw std::runtime_error("no object " + path);
        return *r;
    }

    std::unique_ptr<eng::Runtime> runtime;
};

} // namespace testing_core
