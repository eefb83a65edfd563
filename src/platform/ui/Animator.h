#pragma once
// Animator: named states, each a short clip defined in data, played by name; and the legacy
// Animation component (the same clips, played by name or automatically when enabled).
//
//   {"type": "Animator", "defaultState": "Idle", "updateMode": "UnscaledTime",
//    "states": [ {"name": "PauseExpandAnim", "length": 0.5, "loop": false,
//                 "tracks": [ {"path": "", "property": "Scale", "keys": [[0, 1, 1, 1], [0.5, 1.3, 1.3, 1]]},
//                             {"path": "Menu", "property": "Alpha", "keys": [[0, 0], [0.5, 1]]} ]} ]}
//
// A track animates one property of the animator's object ("path": "") or of a descendant ("A/B"):
// AnchoredPosition [x, y] (UI units), LocalPosition [x, y, z], Scale [x, y, z], Rotation [x, y, z]
// (Euler degrees), Color [r, g, b, a] and Alpha [a] (of the object's first graphic). Keys are
// [time in seconds, values...], in time order; values between keys are linear, before the first key
// the first value holds, after the last the last. A key may give fewer values than the property has:
// the rest stay as they are.
//
// Animators advance at frame step 7 (before LateUpdate) by the scaled frame time, or with updateMode
// UnscaledTime by the real frame time (a pause menu animating at time scale 0). A clip that does not
// loop stops on its last frame. Disabled animators and animations neither advance nor write.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace eng {

enum class AnimProperty { AnchoredPosition, LocalPosition, Scale, Rotation, Color, Alpha };
template <>
struct EnumNames<AnimProperty> {
    static constexpr const char* names[] = {"AnchoredPosition", "LocalPosition", "Scale",
                                            "Rotation",         "Color",         "Alpha"};
};

struct AnimationTrack {
    std::string path; ///< "" the animator's object, else a descendant path
    AnimProperty property = AnimProperty::LocalPosition;
    std::vector<std::vector<float>> keys; ///< [time (s), values...]
    void Fields(FieldVisitor& v) {
        v(FIELD(path));
        v(FIELD(property));
        v(FIELD(keys));
    }
};

struct AnimationClipData {
    std::string name;
    float length = 1.0f; ///< seconds (> 0)
    bool loop = false;
    float speed = 1.0f; ///< multiplies time (>= 0)
    std::vector<AnimationTrack> tracks;
    void Fields(FieldVisitor& v) {
        v(FIELD(name));
        v(FIELD(length));
        v(FIELD(loop));
        v(FIELD(speed));
        v(FIELD(tracks));
    }
};

/// Plays one clip on an object tree (shared by Animator and Animation).
class ClipPlayer {
  public:
    /// Plays clip `index` of `list` (the owner's vector, looked up each time: safe if it changes).
    void Start(const std::vector<AnimationClipData>* list, size_t index, float timeSeconds);
    void Stop() { m_list = nullptr; }
    /// Advances by `dt` seconds and writes the pose.
    void Advance(GameObject& root, float dt);
    void Apply(GameObject& root) const;
    const AnimationClipData* clip() const {
        return m_list && m_index < m_list->size() ? &(*m_list)[m_index] : nullptr;
    }
    float time() const { return m_time; }
    bool finished() const;

  private:
    const std::vector<AnimationClipData>* m_list = nullptr;
    size_t m_index = 0;
    float m_time = 0;
};

class Animator : public Behaviour {
    COMPONENT(Animator)
  public:
    enum class UpdateMode { Normal, UnscaledTime };

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Authored.
    std::vector<AnimationClipData> states;
    /// Played when the animator is enabled ("" none).
    std::string defaultState;
    UpdateMode updateMode = UpdateMode::Normal;
    /// Multiplies time (>= 0).
    float speed = 1.0f;

    /// Restarts state `name` at `normalizedTime` (0..1 of its length); `layer` is accepted for
    /// familiarity (one layer: 0 or -1). Logs a warning for an unknown state.
    void Play(const std::string& name, int layer = -1, float normalizedTime = 0.0f);
    /// The playing state's name ("" none) and its time as a fraction of its length (> 1 once a
    /// non-looping clip has ended is not reported: it stays at 1).
    std::string currentState() const;
    float normalizedTime() const;

    /// Advances every live animator and animation (the UI subsystem, frame step 7).
    static void AdvanceAll(float scaledDt, float unscaledDt);

  private:
    friend class Animation;
    ClipPlayer m_player;
};

/// The legacy animation component: clips played by name; `enabled` switches it.
class Animation : public Behaviour {
    COMPONENT(Animation)
  public:
    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    std::vector<AnimationClipData> clips;
    /// The default clip's name.
    std::string clip;
    bool playAutomatically = true;

    /// Plays `name` (the default clip when empty) from its start; false when there is no such clip.
    bool Play(const std::string& name = "");
    void Stop() { m_player.Stop(); }
    bool isPlaying() const { return m_player.clip() && !m_player.finished(); }

  private:
    friend class Animator;
    ClipPlayer m_player;
};

template <>
struct EnumNames<Animator::UpdateMode> {
    static constexpr const char* names[] = {"Normal", "UnscaledTime"};
};

} // namespace eng
