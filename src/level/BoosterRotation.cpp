#include "level/BoosterRotation.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "vehicle/InputSystem.h"

namespace game {

REGISTER_COMPONENT(BoosterRotation)

void BoosterRotation::Fields(eng::FieldVisitor& v) {
    v(FIELD(no));
    v(FIELD(text));
}

void BoosterRotation::ShowStock(int stock) {
    if (!text) return;
    if (auto label = text->GetComponent<eng::Text>()) label->text = "X " + std::to_string(stock);
}

void BoosterRotation::Start() {
    Instant = this;
    InputSystem::onBoostStock = [self = eng::Ref<BoosterRotation>(this)](int stock) {
        if (!self) return false;
        self->ShowStock(stock);
        return true;
    };
    text = eng::GameObject::FindWithTag("BoosterText");
    eng::Prefs::SetInt(keys::BoosterNo, eng::Prefs::GetInt(keys::ExtraBoosterNo, 0) + kBoostsPerRun);
    no = eng::Prefs::GetInt(keys::BoosterNo, 0);
    ShowStock(no);
    if (text) eng::Log::Info(text->name());
}

void BoosterRotation::Update() {
    // Transform::Rotate about the own z axis, with the turn of a frame kept while the frame time
    // stays the same to the bit (the fixed frame of a steady run): no sine and cosine each frame.
    const eng::Quaternion& turn =
        m_turn.About(kSpinDegreesPerSecond * eng::Time::deltaTime(), eng::Vector3::forward());
    eng::Transform& t = transform();
    t.SetLocalRotation(t.localRotation() * turn);
}

void BoosterRotation::OnTriggerEnter(eng::Collider& other) {
    if (!other.CompareTag("Player")) return;
    // Several colliders of the car may enter in one step: one pick-up is one boost.
    if (gameObject().isBeingDestroyed()) return;
    no = eng::Prefs::GetInt(keys::BoosterNo, 0) + 1;
    eng::Prefs::SetInt(keys::BoosterNo, no);
    ShowStock(no);
    eng::Destroy(gameObject());
}

} // namespace game
