/*
 * Plays a JSON list of timed steps against the running game: input, calls, clicks, waits and
 * checks. Parse validates the list; Tick then runs steps from m_next on until one has to wait, one
 * fails or the list ends. Run makes a single attempt at a step and answers Done, Wait or Fail, and
 * a waiting step is tried again on the next Tick, measured from the start stamps Tick took for it.
 * Finish settles the checks that are next in line when the run ends. The first failure is kept in
 * m_failure and stops everything after it.
 */
#include "app/Script.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "app/ScriptInput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Guard.h"
#include "platform/core/JsonNumber.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace app {

using nlohmann::json;

namespace {

// A new step needs its name here and a branch in Run: Parse refuses names that aren't listed, and
// a listed name without a branch fails when reached. Finish recognises checks by their "expect_"
// prefix, so that prefix has a meaning too.
const std::set<std::string> kSteps = {
    "wait_seconds",  "wait_frames",     "wait_scene",  "key",  "key_down",   "key_up",      "touch_down",
    "touch_move",    "touch_up",        "tilt",        "call", "time_scale", "expect_pref", "expect_log",
    "expect_active", "expect_inactive", "expect_text", "log",  "quit",       "click"};

// Keys such as "timeout" are passed over. The JSON object iterates in sorted key order, so a step
// with both "log" and "click" runs as "click", whatever the order in the file. An empty result
// means that no step name was found.
std::string StepName(const json& step) {
    for (auto& [k, v] : step.items())
        if (kSteps.count(k)) return k;
    return "";
}

/// An object by name or path, active or not, in the loaded scenes.
eng::GameObject* FindAny(const std::string& nameOrPath) {
    if (auto r = eng::GameObject::Find(nameOrPath)) return r.get();
    eng::GameObject* found = nullptr;
    // This callback can't end the walk over scenes, so the `found` test keeps a later scene from
    // replacing the first match.
    eng::Runtime::Get().ForEachLoadedScene([&](eng::Scene& s) {
        if (found) return;
        s.ForEachObject([&](eng::GameObject& o) {
            if (o.name() == nameOrPath || o.path() == nameOrPath) found = &o;
            return found == nullptr;
        });
    });
    return found;
}

// Returns the first component whose type name equals `type` exactly, or null. Components already
// being destroyed are skipped, so a step can't act on one that is about to go.
eng::Component* FindComponent(eng::GameObject& o, const std::string& type) {
    for (auto& c : o.components())
        if (c->typeName() == type && !c->isBeingDestroyed()) return c.get();
    return nullptr;
}

// Numbers of a step, checked to fit (a failed step names the reason).
int IntOf(const json& j, const char* what) {
    int v = 0;
    std::string why;
    // Tick and Finish catch this exception and make it the step's failure, with `what` telling
    // which field was wrong.
    if (!eng::JsonToInt(j, v, why)) throw std::runtime_error(std::string(what) + ": " + why);
    return v;
}
float FloatOf(const json& j, const char* what) {
    float v = 0;
    std::string why;
    if (!eng::JsonToFloat(j, v, why)) throw std::runtime_error(std::string(what) + ": " + why);
    return v;
}
double DoubleOf(const json& j, const char* what) {
    double v = 0;
    std::string why;
    if (!eng::JsonToDouble(j, v, why)) throw std::runtime_error(std::string(what) + ": " + why);
    return v;
}

// `def` applies only when the step has no "timeout": 30 seconds for wait_scene, 0 for the others.
double Timeout(const json& step, double def) {
    return step.contains("timeout") ? DoubleOf(step["timeout"], "timeout") : def;
}

} // namespace

// Throws runtime_error, with the file's name, on malformed JSON, a top level that isn't a list, or
// an unknown step. Field values aren't checked here: {"wait_frames": "x"} parses and fails only
// when it is reached. An empty list is valid, and its first Tick returns false.
Script Script::Parse(const std::string& text, const std::string& file) {
    Script s;
    s.m_file = file;
    try {
        s.m_steps = json::parse(text);
    } catch (const json::exception& e) {
        throw std::runtime_error(file + ": malformed JSON: " + e.what());
    }
    if (!s.m_steps.is_array()) throw std::runtime_error(file + ": a script is a JSON list of steps");
    for (size_t i = 0; i < s.m_steps.size(); ++i) {
        const json& st = s.m_steps[i];
        if (!st.is_object() || StepName(st).empty())
            throw std::runtime_error(file + ": step " + std::to_string(i + 1) +
                                     " is not a known step: " + st.dump());
    }
    return s;
}

// `index` counts from 0 and must be inside the list; the text counts from 1, as Parse's messages
// do.
std::string Script::Describe(size_t index) const {
    const json& st = m_steps[index];
    return m_file + ": step " + std::to_string(index + 1) + " (" + st.dump() + ")";
}

// Blames the step at m_next, so it has to be called before m_next moves on.
Script::Status Script::Fail(const std::string& why) {
    m_failure = Describe(m_next) + ": " + why;
    return Status::Fail;
}

// Returns true while steps remain; false means either finished or failed, and m_failure tells
// which. Steps that are done at once share a tick. With [key, wait_frames 1, log], the first tick
// presses the key and waits; on the next frame the tick releases the key, finds the wait over,
// logs and returns false.
bool Script::Tick() {
    // The release comes before any step, so a step that presses the same key in this tick isn't
    // undone by it.
    if (!m_pendingKeyUp.empty()) {
        ScriptInput::Key(m_pendingKeyUp, false);
        m_pendingKeyUp.clear();
    }
    while (m_next < m_steps.size() && m_failure.empty()) {
        const json& step = m_steps[m_next];
        // The stamps are taken on the first attempt only. Taking them again on each retry would
        // keep the waited time near zero, and no wait or timeout would ever end.
        if (!m_started) {
            m_started = true;
            m_startRealtime = eng::Time::realtimeAsDouble();
            m_startFrame = eng::Time::frameCount();
        }
        Status st;
        try {
            st = Run(step);
        } catch (const std::exception& e) {
            // Catches wrong JSON types, such as a number where a string is read, as well as the
            // number helpers' errors.
            st = Fail(e.what());
        }
        if (st == Status::Fail) return false;
        if (st == Status::Wait) return true;
        ++m_next;
        m_started = false;
    }
    return m_failure.empty() && m_next < m_steps.size();
}

// Shared ending of the expect_ steps. An unmet check without a "timeout" fails at once; with
// "timeout": 2 it waits at 1.9 seconds and fails at 2.1. `why` is a function so that its message
// is built only on failure.
Script::Status Script::Check(bool ok, const json& step, double waited,
                             const std::function<std::string()>& why) {
    if (ok) return Status::Done;
    if (m_ending || !step.contains("timeout") || waited > Timeout(step, 0)) return Fail(why());
    return Status::Wait;
}

// Runs the unbroken row of expect_ steps at m_next and stops at the first other step, which stays
// unrun without being a failure. With [expect_log, log, expect_pref] left, only the first is
// checked. m_ending makes Check fail instead of wait, since no later tick will come, so the start
// stamps needn't be renewed here.
void Script::Finish() {
    m_ending = true;
    while (m_failure.empty() && m_next < m_steps.size() &&
           StepName(m_steps[m_next]).rfind("expect_", 0) == 0) {
        Status st;
        try {
            st = Run(m_steps[m_next]);
        } catch (const std::exception& e) {
            st = Fail(e.what());
        }
        if (st != Status::Done) {
            // A reason already recorded by Run or the catch says more, so it isn't overwritten.
            if (m_failure.empty()) Fail("the run ended before the check passed");
            return;
        }
        ++m_next;
        m_started = false;
    }
}

// May be called many times for the same step, so a branch that returns Wait must not have acted
// yet. It returns Done as soon as its action is made.
Script::Status Script::Run(const json& step) {
    const std::string name = StepName(step);
    const json& v = step[name];
    const double waited = eng::Time::realtimeAsDouble() - m_startRealtime;

    if (name == "log") {
        eng::Log::Info("script: " + v.get<std::string>());
        return Status::Done;
    }
    if (name == "quit") {
        // Any value that isn't a number, such as true, quits with code 0.
        eng::Runtime::Get().Quit(v.is_number() ? IntOf(v, "quit") : 0);
        return Status::Done;
    }
    // The small allowance absorbs rounding: sixty steps of 1/60 may add up to slightly less than
    // 1, which would cost an extra frame.
    if (name == "wait_seconds")
        return waited + 1e-9 >= DoubleOf(v, "wait_seconds") ? Status::Done : Status::Wait;
    if (name == "wait_frames") {
        const int frames = IntOf(v, "wait_frames");
        // Must precede the unsigned cast below, where -1 would become a huge count that is never
        // reached. A step started at frame 100 with a count of 3 is done at frame 103; a count of
        // 0 is done at once.
        if (frames < 0) return Fail("wait_frames takes a count of frames, 0 or more");
        return eng::Time::frameCount() - m_startFrame >= static_cast<uint64_t>(frames) ? Status::Done
                                                                                       : Status::Wait;
    }
    if (name == "wait_scene") {
        // The scene is tested before the clock, so arriving just past the limit still passes.
        if (eng::SceneManager::GetActiveScene().name == v.get<std::string>()) return Status::Done;
        if (waited > Timeout(step, 30))
            return Fail("timed out; the active scene is '" + eng::SceneManager::GetActiveScene().name + "'");
        return Status::Wait;
    }
    if (name == "time_scale") {
        eng::Time::SetTimeScale(FloatOf(v, "time_scale"));
        return Status::Done;
    }
    if (name == "key" || name == "key_down" || name == "key_up") {
        std::string key = v.get<std::string>();
        // "key" and "key_down" both press. Only "key" is noted for release by the next Tick; after
        // "key_down" the script has to send "key_up" itself.
        if (!ScriptInput::Key(key, name != "key_up")) return Fail("unknown key '" + key + "'");
        if (name == "key") m_pendingKeyUp = key; // released before the next frame's steps
        return Status::Done;
    }
    if (name == "touch_down" || name == "touch_move" || name == "touch_up") {
        // The shape is checked first because v[0] and v[1] are then read without a bounds check.
        if (!v.is_array() || v.size() != 2) return Fail("a touch takes [x, y] in screen pixels");
        int finger = step.contains("finger") ? IntOf(step["finger"], "finger") : 0;
        // The phases passed on are 0 for down, 1 for move and 2 for up. Steps without "finger" use
        // finger 0, so touches meant to overlap need different numbers.
        int phase = name == "touch_down" ? 0 : name == "touch_move" ? 1 : 2;
        if (!ScriptInput::Touch(finger, phase, FloatOf(v[0], "x"), FloatOf(v[1], "y")))
            return Fail("touch input is not available");
        return Status::Done;
    }
    if (name == "tilt") {
        if (!v.is_array() || v.size() != 3) return Fail("tilt takes [x, y, z] in g");
        if (!ScriptInput::Tilt(FloatOf(v[0], "x"), FloatOf(v[1], "y"), FloatOf(v[2], "z")))
            return Fail("tilt input is not available");
        return Status::Done;
    }
    if (name == "call") {
        // {"call": "Class.Method", "object": "name or path", "arg": 12}
        std::string what = v.get<std::string>();
        // Splits at the first dot: "Car.Reset" gives the class "Car" and the method "Reset".
        auto dot = what.find('.');
        if (dot == std::string::npos) return Fail("call takes \"Class.Method\"");
        std::string cls = what.substr(0, dot), method = what.substr(dot + 1);
        std::string objName = step.value("object", "");
        eng::GameObject* o = objName.empty() ? nullptr : FindAny(objName);
        eng::Component* c = nullptr;
        // A named object that isn't found enters neither branch, so the step fails below instead
        // of falling back to another object. A named object may be inactive, while the search
        // without a name takes active ones only.
        if (o) {
            c = FindComponent(*o, cls);
        } else if (objName.empty()) {
            // No object named: the first live component of the class.
            eng::Runtime::Get().ForEachLoadedScene([&](eng::Scene& s) {
                s.ForEachObject([&](eng::GameObject& g) {
                    if (!c && g.activeInHierarchy()) c = FindComponent(g, cls);
                    return c == nullptr;
                });
            });
        }
        if (!c)
            return Fail(objName.empty() ? "no " + cls + " in the loaded scenes"
                                        : "no " + cls + " on '" + objName + "'");
        const eng::TypeInfo* info = eng::TypeRegistry::Get().Of(*c);
        const eng::Operation* op = info ? info->FindOperation(method) : nullptr;
        // Only operations listed in the type's registry entry can be called, and a class without
        // an entry ends with the same message.
        if (!op) return Fail(cls + " has no bindable operation '" + method + "'");
        eng::OpArg arg;
        if (step.contains("arg")) {
            const json& a = step["arg"];
            // The JSON type picks the argument's type: 12 is passed as an int, 12.0 as a float. A
            // null, a list or an object without "object" leaves `arg` as it was constructed.
            if (a.is_boolean())
                arg = a.get<bool>();
            else if (a.is_number_integer())
                arg = IntOf(a, "arg");
            else if (a.is_number())
                arg = FloatOf(a, "arg");
            else if (a.is_string())
                arg = a.get<std::string>();
            else if (a.is_object() && a.contains("object")) {
                eng::GameObject* t = FindAny(a["object"].get<std::string>());
                if (!t) return Fail("no object '" + a["object"].get<std::string>() + "' for the argument");
                arg = eng::Ref<eng::GameObject>(t);
            }
        }
        eng::Guarded(cls, method, [&] { op->call(*c, arg); });
        return Status::Done;
    }
    if (name == "expect_pref") {
        std::string key = v.get<std::string>();
        // The stored kind is compared as well as the value. Without that, expecting int 0 would
        // pass for a missing key, because the default given to GetInt is also 0.
        auto kind = eng::Prefs::Current().KindOf(key);
        bool ok = false;
        std::string found = "the key is not stored";
        if (step.contains("int")) {
            int want = IntOf(step["int"], "int"), got = eng::Prefs::GetInt(key, 0);
            ok = kind == eng::PreferenceStore::Kind::Int && got == want;
            if (kind) found = "found " + std::to_string(got);
        } else if (step.contains("float")) {
            float want = FloatOf(step["float"], "float"), got = eng::Prefs::GetFloat(key, 0);
            // Floats may differ by 0.0001 in absolute terms: 0.50005 passes for 0.5, 0.501
            // doesn't.
            ok = kind == eng::PreferenceStore::Kind::Float && std::fabs(got - want) <= 1e-4f;
            if (kind) found = "found " + std::to_string(got);
        } else if (step.contains("string")) {
            std::string want = step["string"].get<std::string>(), got = eng::Prefs::GetString(key, "");
            ok = kind == eng::PreferenceStore::Kind::String && got == want;
            if (kind) found = "found \"" + got + "\"";
        } else {
            return Fail("expect_pref needs \"int\", \"float\" or \"string\"");
        }
        return Check(ok, step, waited, [&] { return found; });
    }
    if (name == "expect_log") {
        std::string text = v.get<std::string>();
        // m_log must be set before such a step runs. The log is searched again on each attempt, so
        // with a timeout the line may arrive later.
        return Check(m_log->Contains(text), step, waited, [&] {
            return "no log line contains it" +
                   (m_log->lines().empty() ? std::string() : "; the last line was: " + m_log->lines().back());
        });
    }
    if (name == "click") {
        // {"click": "Canvas/Menu/Play", "timeout": 2}: a finger's press on a button that is shown,
        // interactable and not covered (waiting up to the timeout for it to become so).
        eng::GameObject* o = FindAny(v.get<std::string>());
        auto* button = o ? dynamic_cast<eng::Button*>(FindComponent(*o, "Button")) : nullptr;
        // The order matters: each test relies on the earlier ones, as `button` may be read only
        // once it is known to exist. The first obstacle becomes the reported reason.
        std::string why = !o                        ? "no such object"
                          : !button                 ? "the object has no Button"
                          : !o->activeInHierarchy() ? "it is not shown"
                          : !button->interactable   ? "it is not interactable"
                                                    : "";
        if (why.empty()) {
            // What a finger at the button's centre would press.
            auto rect = o->GetComponent<eng::RectTransform>();
            eng::GameObject* hit = nullptr;
            eng::GameObject* pressed = nullptr;
            if (rect) {
                const eng::Rect r = rect->ScreenRect();
                // Tests the middle of the rectangle: x 100 and width 40, y 50 and height 20 give
                // the point (120, 60).
                if (eng::Graphic* top =
                        eng::EventSystem::RaycastTop({r.x + r.width / 2, r.y + r.height / 2})) {
                    hit = &top->gameObject();
                    pressed = eng::EventSystem::FindHandler(hit, eng::kPointerClick);
                }
            }
            // The graphic on top needn't belong to the button's own object, so what is compared is
            // the object that would handle the click.
            if (pressed == o) {
                button->Click();
                return Status::Done;
            }
            // Names the object that would take the click, or else the graphic in the way. Both are
            // null when nothing was hit or the object has no RectTransform.
            eng::GameObject* cover = pressed ? pressed : hit;
            why = cover ? "it is covered by '" + cover->path() + "'" : "it is not under a canvas";
        }
        // Without a "timeout" the limit is 0, and an attempt with no time waited yet is still
        // retried; Check would fail at once.
        if (waited > Timeout(step, 0)) return Fail(why);
        return Status::Wait;
    }
    if (name == "expect_active" || name == "expect_inactive") {
        eng::GameObject* o = FindAny(v.get<std::string>());
        bool want = name == "expect_active";
        // A missing object meets neither check, so expect_inactive can't pass because of a
        // mistyped name.
        bool ok = o && o->activeInHierarchy() == want;
        return Check(ok, step, waited, [&] {
            return std::string(!o ? "no such object" : want ? "it is inactive" : "it is active");
        });
    }
    if (name == "expect_text") {
        eng::GameObject* o = FindAny(v.get<std::string>());
        eng::Component* t = o ? FindComponent(*o, "Text") : nullptr;
        // Goes through Check as well, so a step with a timeout can wait for the object or its Text
        // to appear.
        if (!t)
            return Check(false, step, waited,
                         [&] { return o ? "the object has no Text" : "no such object"; });
        std::string text = eng::SceneLoader::DumpFields(*t).value("text", "");
        // "equals" wins if both fields are given. With neither, the search is for an empty string,
        // which is found in any text, so the step only proves that the Text exists.
        bool ok = step.contains("equals") ? text == step["equals"].get<std::string>()
                                          : text.find(step.value("contains", "")) != std::string::npos;
        return Check(ok, step, waited, [&] { return "the text is \"" + text + "\""; });
    }
    return Fail("unknown step");
}

} // namespace app
