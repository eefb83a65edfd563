// A level loaded again after a lost life starts from the state of its first load: the real level pack
// file, driven a while by the autopilot, then lost and loaded again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../road/RoadFixture.h"
#include "autopilot/Autopilot.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneManager.h"

using namespace eng;

namespace {

/// Every object of the scene with its flags, components and their field values, in order.
std::vector<std::string> Snapshot(const Scene& scene) {
    std::vector<std::string> lines;
    scene.ForEachObject([&](GameObject& o) {
        std::string line = o.path() + (o.activeSelf() ? " on " : " off ") + o.tag();
        for (auto& c : o.components()) {
            line += " | " + std::string(c->typeName());
            if (Behaviour* b = c->asBehaviour()) line += b->enabled() ? "+" : "-";
            line += SceneLoader::DumpFields(*c).dump();
        }
        lines.push_back(std::move(line));
        return true;
    });
    return lines;
}

} // namespace

TEST(ReloadStateTest, ALevelLoadedAgainStartsAsItsFirstLoadDid) {
    Log::SetQuiet(true);
    testing_road::RoadWorld store("reload_state");
    Runtime rt;
    const int index = SceneManager::BuildIndexOf("BeginnerLevels");
    ASSERT_GE(index, 0);
    game::AddAutopilot(rt);
    store.Enter(rt, 0, "BeginnerLevels");
    const auto first = Snapshot(*rt.activeScene());
    ASSERT_GT(first.size(), 1000u);

    // Drive, then lose the car and load again, three times: the copy made with the first load, then
    // the ones made over the frames after each load.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("reload " + std::to_string(round + 1));
        for (int f = 0; f < 240; ++f)
            rt.Frame();
        Ref<GameObject> car = GameObject::FindWithTag("Player");
        ASSERT_TRUE(car);
        rt.LoadSceneNow("BeginnerLevels", index);
        EXPECT_FALSE(car) << "the driven car is gone";
        const auto again = Snapshot(*rt.activeScene());
        ASSERT_EQ(again.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(again[i], first[i]) << "object " << i;
    }
    Log::SetQuiet(false);
}
