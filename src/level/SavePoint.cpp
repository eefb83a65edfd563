#include "level/SavePoint.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "level/VehicleLoader.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(SavePoint)

void SavePoint::Fields(eng::FieldVisitor& v) {
    v(FIELD(timerTXT));
}

namespace {
bool ParseInt(std::string_view s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}
} // namespace

void SavePoint::ParseClock(const std::string& text, int& minutes, int& seconds) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || !ParseInt(std::string_view(text).substr(0, colon), minutes) ||
        !ParseInt(std::string_view(text).substr(colon + 1), seconds))
        throw std::invalid_argument("the clock text '" + text + "' is not mm:ss");
}

void SavePoint::OnTriggerEnter(eng::Collider& other) {
    if (!other.CompareTag("Player")) return;
    // Several colliders of the car may enter in one step: the first pass counts, once per scene load.
    if (!gameObject().activeInHierarchy()) return;
    if (auto clock = eng::GameObject::Find("TimeDownTXT"))
        if (auto text = clock->GetComponent<eng::Text>()) timerTXT = text;

    int minutes = 0, seconds = 0;
    ParseClock(timerTXT->text, minutes, seconds);
    eng::Prefs::SetInt(keys::GameOverMinute, minutes);
    eng::Prefs::SetInt(keys::GameOverSecond, seconds);

    VehicleLoader& loader = *VehicleLoader::Instant;
    if (eng::SceneManager::GetActiveScene().name == VehicleLoader::kEndLessScene)
        loader.EndLessSavePoint();
    else
        loader.SavePoint();
    gameObject().SetActive(false);
}

} // namespace game
