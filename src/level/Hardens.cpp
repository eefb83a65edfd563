#include "level/Hardens.h"

#include "level/TrackContact.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"

namespace game {

REGISTER_COMPONENT(Hardens)

void Hardens::Fields(eng::FieldVisitor& v) {
    v(FIELD(timer));
    v(FIELD(tem));
}

void Hardens::OnEnable() {
    // Placed at rest (by the level, or a copy at its start point): it waits asleep until something runs
    // into it, so standing obstacles cost the physics step nothing. Its body is new each time it comes
    // alive; the first Update puts it to sleep, once the whole level is in place.
    m_fallAsleep = true;
}

void Hardens::Update() {
    if (m_fallAsleep) {
        m_fallAsleep = false;
        if (auto rb = GetComponent<eng::Rigidbody>()) rb->Sleep();
    }
    timer -= eng::Time::deltaTime();
    if (timer >= 0 || !CompareTag("Stc")) return; // the tag only matters once the interval is up
    timer = kRespawnInterval;                     // the copy starts with a full interval
    eng::GameObject* parent = gameObject().parent();
    if (!parent) throw eng::MissingReference("a respawning obstacle needs a parent to mark its start point");
    const eng::Transform& home = parent->transform();
    tem = eng::Instantiate(gameObject(), home.position(), home.rotation(), parent);
    // The copy's body is made now, in the frame that makes the copy, and waits asleep already.
    if (auto rb = tem->GetComponent<eng::Rigidbody>()) rb->Sleep();
    if (auto copy = tem->GetComponent<Hardens>()) copy->m_fallAsleep = false;
    eng::Destroy(gameObject());
}

void Hardens::OnCollisionEnter(eng::Collision& collision) {
    eng::GameObject& other = ContactObject(collision);
    if (other.CompareTag("Player")) {
        const float k = name() == "box" ? kBoxPush : kPush;
        ContactBody(collision).AddForce(transform().forward() * k, eng::ForceMode::VelocityChange);
    }
    if (collision.CompareTag("Finish") || other.CompareTag("Finish")) eng::Destroy(gameObject());
}

} // namespace game
