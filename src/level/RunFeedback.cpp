/*
 * Watches the player's car each frame and turns its velocity, its height against the road and its
 * boost effect into text, flashes, streaks and camera changes. Update finds the car, samples the
 * route once, tests for a fall and then a crash, and finally runs down the timers that Show
 * starts. A fall also sets a file-level flag, which outlives the component so that the Start after
 * a reload can report the lost life.
 */
#include "level/RunFeedback.h"

#include <algorithm>
#include <cmath>

#include "level/BoostTrail.h"
#include "level/SmoothFollow.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(RunFeedback)

namespace {
// A life was lost to a fall or crash in this run of the app: the next level start says so.
bool g_lifeLost = false;

// Depth-first search below `o`, which is not tested itself; the first match wins, and an empty
// reference means none.
eng::Ref<eng::GameObject> FindNamed(eng::GameObject& o, const std::string& name) {
    for (size_t i = 0; i < o.childCount(); ++i) {
        eng::GameObject& c = o.child(i);
        if (c.name() == name) return eng::Ref<eng::GameObject>(&c);
        if (auto found = FindNamed(c, name)) return found;
    }
    return {};
}
} // namespace

void RunFeedback::Fields(eng::FieldVisitor& v) {
    v(FIELD(speedText));
    v(FIELD(message));
    v(FIELD(messageText));
    v(FIELD(flash));
    v(FIELD(streaks));
    v(FIELD(chaseCamera));
    v(FIELD(messageSeconds));
    v(FIELD(fallDepth));
    v(FIELD(crashSpeedLoss));
    v(FIELD(boostFovKick));
    v(FIELD(boostShake));
    v(FIELD(boostShakeSeconds));
}

void RunFeedback::Start() {
    if (message) message->SetActive(false);
    if (streaks) streaks->SetActive(false);
    if (flash) flash->color.a = 0;
    // Boost adds its kick to these stored values, so repeated boosts cannot pile up: 60 goes to 68
    // and back to 60.
    if (chaseCamera) {
        m_baseMinFov = chaseCamera->minFov;
        m_baseMaxFov = chaseCamera->maxFov;
    }
    if (g_lifeLost) {
        g_lifeLost = false;
        const int lives = eng::Prefs::GetInt(keys::GameOverCount(eng::Prefs::GetInt(keys::LevelID)), 2);
        // Zero alpha means Show starts no flash with this message.
        Show("-1 LIFE  (" + std::to_string(lives) + " left)", eng::Color(0.9f, 0.2f, 0.15f, 0.0f));
    }
}

void RunFeedback::FindCar() {
    if (m_body) return;
    if (auto player = eng::GameObject::FindWithTag("Player")) {
        m_body = player->GetComponent<eng::Rigidbody>();
        m_boostEffect = FindNamed(*player, "BoostFlame");
        // Until a Rigidbody is found this block runs every frame; the m_trail test keeps it from
        // adding a second trail.
        if (m_boostEffect && !m_trail) {
            auto& trail = gameObject().AddComponent<BoostTrail>();
            trail.source = eng::Ref<eng::Transform>(&m_boostEffect->transform());
            m_trail = eng::Ref<BoostTrail>(&trail);
        }
    }
}

void RunFeedback::Show(const std::string& text, const eng::Color& flashColor) {
    if (messageText) messageText->text = text;
    if (message) message->SetActive(true);
    // The floor matters: Update hides the message only while this timer is above zero, so a zero
    // here would leave it on screen.
    m_messageLeft = std::max(messageSeconds, 0.1f);
    m_flashColor = flashColor;
    m_flashLeft = flashColor.a > 0 ? 0.5f : 0.0f;
}

void RunFeedback::Boost(bool on) {
    // Update calls this every frame, so only a change may pass; otherwise the camera would be
    // kicked afresh each frame.
    if (on == m_boosting) return;
    m_boosting = on;
    if (streaks) streaks->SetActive(on);
    if (chaseCamera) {
        chaseCamera->minFov = m_baseMinFov + (on ? boostFovKick : 0.0f);
        chaseCamera->maxFov = m_baseMaxFov + (on ? boostFovKick : 0.0f);
        if (on && boostShake > 0) chaseCamera->Kick(boostShake, boostShakeSeconds);
    }
    if (m_trail) m_trail->emitting = on;
}

void RunFeedback::Update() {
    const float dt = eng::Time::unscaledDeltaTime();
    FindCar();
    if (!m_haveRoute) {
        // Not in Start: the level loader switches on the level being played in its own Start, and
        // until then the scene's roads are whichever level the scene file left on.
        m_haveRoute = true;
        m_route = Road::Route();
        m_routeIndex = m_route.BuildIndex();
    }

    if (m_body) {
        const eng::Vector3 v = m_body->velocity();
        const float speed = v.magnitude();
        const int mph = static_cast<int>(std::lround(speed * eng::kMsToMph));
        if (speedText && mph != m_shownSpeed) {
            m_shownSpeed = mph;
            speedText->text = std::to_string(mph);
        }
        const bool running = eng::Time::timeScale() > 0;
        if (running && !m_fell) {
            const eng::Vector3 p = m_body->transform().position();
            if (!m_route.empty()) {
                // m_along starts at -1, which searches the whole line; later frames look only
                // within 40 m of the last place.
                m_along = m_route.Project(p, m_along, 40.0f, &m_routeIndex);
                // The line's height matters only while the car is dropping.
                if (v.y < -3.0f && p.y < m_route.SampleAt(m_along).point.y - fallDepth) {
                    // With the line at 10 m and fallDepth 3.5, this is reached below 6.5 m.
                    // Setting m_fell ends both tests, so a later impact cannot replace the
                    // message.
                    m_fell = true;
                    g_lifeLost = true;
                    Show("FELL OFF!", eng::Color(0.85f, 0.1f, 0.08f, 0.45f));
                }
            }
            // Dropping from 30 to 15 m/s between frames loses 15, over the default 14, and counts;
            // braking spread over many frames does not.
            if (!m_fell && m_lastSpeed - speed > crashSpeedLoss) {
                Show("CRASH!", eng::Color(1.0f, 0.55f, 0.1f, 0.4f));
            }
        }
        // Stored even while paused or after a fall, so the next comparison spans one frame only.
        m_lastSpeed = speed;
    }
    Boost(m_boostEffect && m_boostEffect->activeInHierarchy() && eng::Time::timeScale() > 0);

    if (m_messageLeft > 0) {
        m_messageLeft -= dt;
        if (m_messageLeft <= 0 && message) message->SetActive(false);
    }
    if (flash) {
        m_flashLeft = std::max(0.0f, m_flashLeft - dt);
        eng::Color c = m_flashColor;
        // Fades linearly over the half second set in Show: a strength of 0.45 is 0.225 with 0.25 s
        // left.
        c.a = m_flashColor.a * (m_flashLeft / 0.5f);
        flash->color = c;
    }
    if (m_boosting && streaks) {
        // The streaks slide down the screen, each child on its own phase, wrapping round.
        m_streakPhase = std::fmod(m_streakPhase + dt * 2.4f, 1.0f);
        for (size_t i = 0; i < streaks->childCount(); ++i) {
            auto* r = eng::AsRectTransform(streaks->child(i).transform());
            if (!r) continue;
            // At phase 0.5, child 2 gets 0.5 + 0.74 = 1.24, wrapped to 0.24, which puts it at y =
            // 218.4 on the way from 420 to -420.
            const float k = std::fmod(m_streakPhase + static_cast<float>(i) * 0.37f, 1.0f);
            eng::Vector2 at = r->anchoredPosition();
            r->SetAnchoredPosition({at.x, 420.0f - k * 840.0f});
        }
    }
}

} // namespace game
