/*
 * Draws an exhaust jet from a fixed set of camera-facing quads. LateUpdate drives it: it builds
 * the pool on the first unpaused frame with a source, moves and retires live flames, then emits
 * new ones for the time passed. Flames are kept as offsets in the source's axes and turned into
 * world positions through one Frame reading, so the jet turns and travels with the source. Emit
 * takes pool slots in a ring, and Place sets position, facing, size and colour for new and old
 * flames alike.
 */
#include "level/BoostTrail.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/image/Texture2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace game {

REGISTER_COMPONENT(BoostTrail)

namespace {
/// A soft round spot: white, opaque in the middle, clear at the rim.
std::shared_ptr<eng::Texture2D> SoftSpot() {
    // Built on the first call and then shared by the flames of every trail.
    static std::shared_ptr<eng::Texture2D> t = [] {
        constexpr int kSize = 32;
        std::vector<uint8_t> px(static_cast<size_t>(kSize) * kSize * 4, 255);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
                // Squaring k below softens the edge: halfway to the rim k is 0.5 and alpha about
                // 63 of 255. The corners lie beyond the rim and clamp to 0.
                const float k = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                px[(static_cast<size_t>(y) * kSize + x) * 4 + 3] = static_cast<uint8_t>(k * k * 255);
            }
        auto tex = std::make_shared<eng::Texture2D>(kSize, kSize);
        tex->SetPixels(kSize, kSize, px);
        return tex;
    }();
    return t;
}

eng::Color Mix(const eng::Color& a, const eng::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
} // namespace

void BoostTrail::Fields(eng::FieldVisitor& v) {
    v(FIELD(source));
    v(FIELD(emitting));
    v(FIELD(poolSize));
    v(FIELD(rate));
    v(FIELD(life));
    v(FIELD(exitSpeed));
    v(FIELD(startSize));
    v(FIELD(endSize));
    v(FIELD(spread));
    v(FIELD(hot));
    v(FIELD(cool));
}

int BoostTrail::alive() const {
    return static_cast<int>(std::count_if(m_pool.begin(), m_pool.end(), [](const Flame& f) { return f.on; }));
}

void BoostTrail::MakePool() {
    // Read once, when the pool is made; changing poolSize later has no effect on an existing pool.
    const int n = std::clamp(poolSize, 4, 128);
    m_pool.reserve(static_cast<size_t>(n));
    // Flames stand in the world: each is a root object of the scene, hidden until used.
    eng::GameObject tmpl("BoostFlameSprite");
    auto& r = tmpl.AddComponent<eng::MeshRenderer>();
    r.mesh = eng::Mesh::Builtin("quad");
    r.castShadows = false;
    r.receiveShadows = false;
    for (int i = 0; i < n; ++i) {
        Flame f;
        f.obj = eng::Instantiate(tmpl, eng::Vector3{}, eng::Quaternion::identity());
        if (!f.obj) continue;
        auto renderer = f.obj->GetComponent<eng::MeshRenderer>();
        if (!renderer) continue;
        f.renderer = renderer.get();
        // Each flame needs a material of its own, because Place writes a colour that depends on
        // that flame's age.
        f.mat = std::make_shared<eng::Material>();
        f.mat->name = "BoostFlame";
        f.mat->unlit = true;
        f.mat->transparent = true;
        f.mat->doubleSided = true;
        f.mat->mainTexture = SoftSpot();
        renderer->SetSharedMaterial(f.mat);
        renderer->SetEnabled(false);
        m_pool.push_back(std::move(f));
    }
}

BoostTrail::Frame BoostTrail::FrameNow() const {
    Frame f;
    if (source) {
        const eng::Transform& s = *source;
        const eng::Quaternion r = s.rotation();
        f.position = s.position();
        f.right = r * eng::Vector3::right();
        f.up = r * eng::Vector3::up();
        f.forward = r * eng::Vector3::forward();
    }
    eng::Camera* cam = eng::Camera::main();
    f.camera = cam ? cam->transform().position() : eng::Vector3{};
    return f;
}

void BoostTrail::Emit(const Frame& frame, float age) {
    if (m_pool.empty() || !source) return;
    // The oldest slot is taken even if its flame still burns. With the defaults about 70 * 0.32 =
    // 22 flames live at once, so the 28 slots normally come round burnt out.
    Flame& f = m_pool[m_next];
    m_next = (m_next + 1) % m_pool.size();
    if (!f.obj || !f.renderer) return;
    auto random = [this] { // -1 .. 1
        // The unsigned product wraps by design. The top 24 bits divided by 2^23 give 0 to just
        // under 2, then 1 is taken off.
        m_random = m_random * 1664525u + 1013904223u;
        return static_cast<float>(m_random >> 8) / static_cast<float>(1u << 23) - 1.0f;
    };
    f.local = {random() * spread, random() * spread * 0.4f, 0};
    // The backward speed varies from 0.6 to 1.0 of exitSpeed, so 5.4 to 9 m/s with the default.
    f.vel = {random() * 0.5f, 0.4f * random(), -exitSpeed * (0.8f + 0.2f * random())};
    // Born `age` s ago within this frame, so a long frame's flames spread out along the jet.
    f.age = std::max(age, 0.0f);
    f.local = f.local + f.vel * f.age;
    f.on = true;
    Place(f, frame, std::min(f.age / std::max(life, 0.05f), 1.0f));
    f.renderer->SetEnabled(true);
}

void BoostTrail::Place(Flame& f, const Frame& frame, float t) {
    const eng::Vector3 at =
        frame.position + frame.right * f.local.x + frame.up * f.local.y + frame.forward * f.local.z;
    eng::Transform& tr = f.obj->transform();
    tr.SetPosition(at);
    const eng::Vector3 toFlame = at - frame.camera;
    // A flame right at the camera has no direction to normalise, so it keeps its last rotation.
    if (toFlame.sqrMagnitude() > 1e-6f) tr.SetRotation(eng::Quaternion::LookRotation(toFlame.normalized()));
    tr.SetLocalScale(eng::Vector3::one() * (startSize + (endSize - startSize) * t));
    const eng::Color c = Mix(hot, cool, t);
    f.mat->color = c;
    f.mat->emissionColor = eng::Color(c.r * 0.3f, c.g * 0.25f, c.b * 0.2f);
}

void BoostTrail::LateUpdate() {
    const float dt = eng::Time::deltaTime();
    if (dt <= 0) return; // paused
    if (m_pool.empty() && source) MakePool();
    // The source and the camera are read only on a frame that places a flame (most frames have
    // none); placing one moves neither of them, so one reading serves the whole frame.
    const bool emit = emitting && source;
    if (!emit && std::none_of(m_pool.begin(), m_pool.end(), [](const Flame& f) { return f.on; })) {
        // Dropping the fraction owed makes the next boost start from zero.
        m_due = 0;
        return;
    }
    const Frame frame = FrameNow();
    const float lifeSecs = std::max(life, 0.05f);
    for (Flame& f : m_pool) {
        if (!f.on || !f.obj) continue;
        f.age += dt;
        const float t = f.age / lifeSecs;
        // A flame's offset means nothing without a source, so losing it puts out all live flames
        // at once.
        if (t >= 1.0f || !source) {
            f.on = false;
            if (f.renderer) f.renderer->SetEnabled(false);
            continue;
        }
        f.local = f.local + f.vel * dt;
        Place(f, frame, t);
    }
    // New flames after the old have moved, so none moves twice in its first frame.
    if (emit) {
        // At 70 per second a 0.02 s frame adds 1.4: one flame is emitted with 0.4 left over, which
        // makes it 0.4 / 70, about 0.006 s, old at birth.
        m_due += dt * std::max(rate, 0.0f);
        for (int guard = 0; m_due >= 1.0f && guard < 16; ++guard) {
            m_due -= 1.0f;
            Emit(frame, m_due / std::max(rate, 1.0f));
        }
        // After a long stall at most 16 flames appear, and the rest of the debt is cut to one so
        // it doesn't pour into later frames.
        m_due = std::min(m_due, 1.0f);
    } else {
        m_due = 0;
    }
}

// The flames are root objects of the scene, so they would not go away with this object by
// themselves.
void BoostTrail::OnDestroy() {
    for (Flame& f : m_pool)
        if (f.obj) eng::Destroy(*f.obj);
    m_pool.clear();
}

} // namespace game
