/*
 * Plays keyframed clips on object trees. Components join a process-wide list when enabled and
 * leave it when disabled; AdvanceAll walks both lists and hands each player its time step. The
 * player moves its clock, samples each track at that time and writes the result to the track's
 * target. Starting a clip only sets the clip and the clock, so its first pose appears at the next
 * advance.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Guard.h"
#include "platform/core/Log.h"
#include "platform/core/SafeList.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace eng {

REGISTER_COMPONENT(Animator)
REGISTER_COMPONENT(Animation)

namespace {
SafeList<Animator>& LiveAnimators() {
    static SafeList<Animator> v;
    return v;
}
SafeList<Animation>& LiveAnimations() {
    static SafeList<Animation> v;
    return v;
}

/// A track's values at one time: up to four (a colour), no heap work in the frame loop.
struct Sampled {
    std::array<float, 4> v{};
    size_t n = 0; ///< values set, 0..4
};

/// Values of `keys` at time `t` (linear between keys); none when there are no keys.
Sampled Sample(const std::vector<std::vector<float>>& keys, float t) {
    // After the loop, `a` is the last key at or before `t` and `b` the first at or after it. The
    // early break relies on keys being in time order. Outside the keyed range one of them is null
    // and takes the other's place, which holds the end value.
    const std::vector<float>* a = nullptr;
    const std::vector<float>* b = nullptr;
    for (const auto& k : keys) {
        if (k.empty()) continue;
        if (k[0] <= t) a = &k;
        if (k[0] >= t) {
            b = &k;
            break;
        }
    }
    Sampled out;
    if (!a && !b) return out;
    if (!a) a = b;
    if (!b) b = a;
    // Slot 0 of a key is its time, hence the minus one. The shorter of the two keys sets the
    // count, so neither is read past its end.
    out.n = std::min(std::min(a->size(), b->size()) - 1, out.v.size()); // keys are non-empty
    const float span = (*b)[0] - (*a)[0];
    // Keys [0, 1] and [0.5, 1.3] at t = 0.25 give f = 0.5 and the value 1.15. When both pointers
    // are the same key the span is 0, and f stays 0 instead of dividing by zero.
    const float f = span > 1e-9f ? (t - (*a)[0]) / span : 0.0f;
    for (size_t i = 0; i < out.n; ++i)
        out.v[i] = (*a)[i + 1] + ((*b)[i + 1] - (*a)[i + 1]) * f;
    return out;
}

void Write(GameObject& target, AnimProperty p, const Sampled& s) {
    if (s.n == 0) return;
    // Components the track does not give keep the target's current value: a three-value colour
    // track leaves alpha alone.
    auto at = [&](size_t i, float keep) { return i < s.n ? s.v[i] : keep; };
    Transform& t = target.transform();
    switch (p) {
    case AnimProperty::AnchoredPosition:
        if (auto* rt = AsRectTransform(t)) {
            // Both values given: no need to read the old one (reading lays out, as setting does).
            const Vector2 old = s.n >= 2 ? Vector2{} : rt->anchoredPosition();
            rt->SetAnchoredPosition({at(0, old.x), at(1, old.y)});
        }
        break;
    case AnimProperty::LocalPosition: {
        Vector3 o = t.localPosition();
        t.SetLocalPosition({at(0, o.x), at(1, o.y), at(2, o.z)});
        break;
    }
    case AnimProperty::Scale: {
        Vector3 o = t.localScale();
        t.SetLocalScale({at(0, o.x), at(1, o.y), at(2, o.z)});
        break;
    }
    case AnimProperty::Rotation: {
        Vector3 o = t.localEulerAngles();
        t.SetLocalEulerAngles({at(0, o.x), at(1, o.y), at(2, o.z)});
        break;
    }
    case AnimProperty::Color:
        if (auto g = target.GetComponent<Graphic>()) {
            Color& c = g->color;
            c = {at(0, c.r), at(1, c.g), at(2, c.b), at(3, c.a)};
        }
        break;
    case AnimProperty::Alpha:
        if (auto g = target.GetComponent<Graphic>()) g->color.a = s.v[0];
        break;
    }
}
} // namespace

// ---- ClipPlayer ----

void ClipPlayer::Start(const std::vector<AnimationClipData>* list, size_t index, float timeSeconds) {
    // Keeps a pointer to the owner's vector and an index, not the clip itself, so the vector
    // object must outlive playback.
    m_list = list;
    m_index = index;
    m_time = std::max(0.0f, timeSeconds);
}

bool ClipPlayer::finished() const {
    const AnimationClipData* c = clip();
    // Having no clip counts as finished; a looping clip never finishes.
    return !c || (!c->loop && m_time >= c->length);
}

void ClipPlayer::Advance(GameObject& root, float dt) {
    const AnimationClipData* c = clip();
    if (!c) return;
    // The floor keeps fmod from dividing by zero, which would turn the clock into NaN.
    const float length = c->length > 1e-6f ? c->length : 1e-6f;
    m_time += std::max(0.0f, dt * std::max(0.0f, c->speed));
    // With length 0.5, a clock reaching 0.6 wraps to 0.1 when looping and stops at 0.5 otherwise.
    if (c->loop)
        m_time = std::fmod(m_time, length);
    else
        m_time = std::min(m_time, length);
    // Runs even after a non-looping clip has ended, so its last pose is written again on each
    // advance.
    Apply(root);
}

void ClipPlayer::Apply(GameObject& root) const {
    const AnimationClipData* c = clip();
    if (!c) return;
    for (const auto& track : c->tracks) {
        GameObject* target = track.path.empty() ? &root : root.FindChild(track.path);
        if (!target) continue; // the clip names an object this tree lacks: that track does nothing
        Write(*target, track.property, Sample(track.keys, m_time));
    }
}

// ---- Animator ----

void Animator::Fields(FieldVisitor& v) {
    v(FIELD(states));
    v(FIELD(defaultState));
    v(FIELD(updateMode));
    v(FIELD(speed));
}

void Animator::OnEnable() {
    LiveAnimators().Add(this);
    // The default state starts only when no clip is set, so an animator that is disabled and
    // enabled again resumes where it was.
    if (!m_player.clip() && !defaultState.empty()) Play(defaultState, -1, 0);
}

void Animator::OnDisable() {
    LiveAnimators().Remove(this);
}

void Animator::Play(const std::string& name, int, float normalizedTime) {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) {
            // The finite check comes first because clamp would let NaN through. For a 2-second
            // state, 0.25 starts at 0.5 s.
            const float t = std::isfinite(normalizedTime) ? std::clamp(normalizedTime, 0.0f, 1.0f) : 0.0f;
            m_player.Start(&states, i, t * states[i].length);
            return;
        }
    Log::Warning("Animator on '" + gameObject().path() + "': no state '" + name + "'");
}

std::string Animator::currentState() const {
    return m_player.clip() ? m_player.clip()->name : std::string();
}

float Animator::normalizedTime() const {
    const AnimationClipData* c = m_player.clip();
    return c && c->length > 0 ? m_player.time() / c->length : 0.0f;
}

void Animator::AdvanceAll(float scaledDt, float unscaledDt) {
    // An animated change may enable or disable animators: the lists are walked safely.
    LiveAnimators().ForEach([&](Animator& a) {
        // This speed multiplies with the clip's own: 2 here and 0.5 on the clip play at normal
        // rate. Negative values count as 0, so time never runs backwards.
        const float dt =
            (a.updateMode == UpdateMode::UnscaledTime ? unscaledDt : scaledDt) * std::max(0.0f, a.speed);
        Guarded("Animator", "Update", [&] { a.m_player.Advance(a.gameObject(), dt); });
    });
    LiveAnimations().ForEach([&](Animation& a) {
        // These always use scaled time, so they stand still at time scale 0.
        Guarded("Animation", "Update", [&] { a.m_player.Advance(a.gameObject(), scaledDt); });
    });
}

// ---- Animation ----

void Animation::Fields(FieldVisitor& v) {
    v(FIELD(clips));
    v(FIELD(clip));
    v(FIELD(playAutomatically));
}

void Animation::OnEnable() {
    LiveAnimations().Add(this);
    // Unlike Animator, each enable restarts the default clip from 0.
    if (playAutomatically && !clip.empty()) Play(clip);
}

void Animation::OnDisable() {
    LiveAnimations().Remove(this);
}

bool Animation::Play(const std::string& name) {
    const std::string& want = name.empty() ? clip : name;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == want) {
            m_player.Start(&clips, i, 0);
            return true;
        }
    // An unknown name leaves whatever was playing untouched.
    return false;
}

} // namespace eng
