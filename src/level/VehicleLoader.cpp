#include "level/VehicleLoader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(VehicleLoader)

void VehicleLoader::Fields(eng::FieldVisitor& v) {
    v(FIELD(Vehicle));
    v(FIELD(CheckPoint));
    v(FIELD(coins));
    v(FIELD(no));
    v(FIELD(pos));
    v(FIELD(flag));
    v(FIELD(savepointTXT));
}

void VehicleLoader::Awake() {
    Instant = this;
    Spawn();
}

void VehicleLoader::Spawn() {
    const std::string scene = eng::SceneManager::GetActiveScene().name;
    const bool resumes = scene == kStuntScene || scene == kEndLessScene;

    // The checkpoint to resume from. The car starts inside it, so it must not count again.
    const eng::Transform* resumePoint = nullptr;
    if (scene == kStuntScene) {
        no = eng::Prefs::GetInt(keys::CheckPointNo, 0);
    } else if (scene == kEndLessScene) {
        no = eng::Prefs::GetInt(keys::EndLess_CheckPointNo, 0);
        if (auto popup = eng::GameObject::Find("SavePointCoinTXT"))
            savepointTXT = popup->GetComponent<eng::Text>();
    }
    if (resumes) {
        if (CheckPoint.empty()) {
            eng::Log::Warning("VehicleLoader: no checkpoints in '" + scene +
                              "'; the car starts at the loader");
        } else {
            // Checkpoints passed twice (one behind the respawn point counts again) can take the
            // stored counter past the list: resume at the last checkpoint then.
            const int last = static_cast<int>(CheckPoint.size()) - 1;
            const int index = std::clamp(no, 0, last);
            if (index != no)
                eng::Log::Warning("VehicleLoader: checkpoint " + std::to_string(no) + " is beyond the " +
                                  std::to_string(CheckPoint.size()) + " of the track; resuming at " +
                                  std::to_string(index));
            const eng::Ref<eng::Transform>& entry = CheckPoint[static_cast<size_t>(index)];
            if (!entry)
                throw eng::MissingReference("VehicleLoader: CheckPoint " + std::to_string(index) +
                                            " is not set");
            entry->gameObject().SetActive(false);
            resumePoint = entry.get();
        }
    }

    // Where the car goes.
    eng::Vector3 position = transform().position();
    eng::Quaternion rotation = transform().rotation();
    if (resumes && resumePoint && !eng::GameObject::FindWithTag("Player")) {
        position = resumePoint->position();
        rotation = resumePoint->rotation();
    } else if (flag) {
        position = pos;
        flag = false;
    }

    const int carId = eng::Prefs::GetInt(keys::CarID);
    if (carId < 0 || static_cast<size_t>(carId) >= Vehicle.size())
        throw eng::IndexOutOfRange("VehicleLoader: CarID " + std::to_string(carId) +
                                   " has no car template (" + std::to_string(Vehicle.size()) +
                                   " in Vehicle)");
    const auto& prefab = Vehicle[static_cast<size_t>(carId)];
    if (!prefab)
        throw eng::MissingReference("VehicleLoader: Vehicle " + std::to_string(carId) + " is not set");
    eng::Instantiate(prefab->root(), position, rotation);
}

void VehicleLoader::SavePoint() {
    ++no;
    eng::Log::Info("Time3333--------" + std::to_string(eng::Prefs::GetInt(keys::GameOverMinute)) + " " +
                   std::to_string(eng::Prefs::GetInt(keys::GameOverSecond)));
    eng::Prefs::SetInt(keys::CheckPointNo, no);
}

void VehicleLoader::EndLessSavePoint() {
    if (no < 0 || static_cast<size_t>(no) >= coins.size()) {
        // More save points passed than rewards listed: the pass still counts, without a reward.
        eng::Log::Warning("VehicleLoader: save point " + std::to_string(no) + " has no reward (" +
                          std::to_string(coins.size()) + " in coins)");
        ++no;
        eng::Prefs::SetInt(keys::EndLess_CheckPointNo, no);
        return;
    }
    const int reward = coins[static_cast<size_t>(no)];
    // The popup only shows the reward: a scene without it still pays and counts.
    if (savepointTXT) {
        eng::Text& popup = *savepointTXT;
        auto animator = popup.GetComponent<eng::Animator>();
        if (animator) animator->SetEnabled(true);
        popup.text = "+" + std::to_string(reward);
        if (animator) animator->Play("PoinsAnimation", -1, 0.0f);
    } else {
        eng::Log::Warning("VehicleLoader: no \"SavePointCoinTXT\" text to show the reward");
    }
    ++no;
    // Coins and counter go together: a crash in between must neither lose the reward nor pay it twice.
    eng::Prefs::Atomic([&] {
        eng::Prefs::SetInt(keys::TotalCoins, eng::Prefs::GetInt(keys::TotalCoins) + reward);
        eng::Prefs::SetInt(keys::EndLess_CheckPointNo, no);
    });
}

} // namespace game
