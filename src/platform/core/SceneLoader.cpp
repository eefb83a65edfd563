/*
 * Turns scene and prefab JSON into unwoken object trees, and object fields back into JSON for
 * dumps. A Builder works in two passes: it makes the objects and components and notes their ids,
 * then ReadVisitor fills in the fields, so a reference may point to something further down the
 * file. Broken input ends in a SceneDataError that says where the reader was. Scenes already built
 * are kept in a short list shared by the load functions, which copy a kept scene when its key
 * matches and read the JSON otherwise. PrepareCopies advances the next copy between loads.
 */
#include "platform/core/SceneLoader.h"

#include <list>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/JsonNumber.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneClone.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

using nlohmann::json;

namespace {

// The words complete a sentence ending in "got". The parser stores signed and unsigned integers as
// different types, but for a message they are the same.
const char* JsonKind(const json& j) {
    switch (j.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a bool";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "an integer";
    case json::value_t::number_float:
        return "a number";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}

/// Where a reader is, for messages.
struct Where {
    std::string file;
    std::string object;
    std::string component;
    std::string field;
    // Empty parts are left out. With all of them set it reads like: a.json: object 'Car/Wheel',
    // component 'Spring', field 'points[2].x': expected a number, got null.
    std::string Message(const std::string& reason) const {
        std::string m = file;
        if (!object.empty()) m += ": object '" + object + "'";
        if (!component.empty()) m += ", component '" + component + "'";
        if (!field.empty()) m += ", field '" + field + "'";
        return m + ": " + reason;
    }
};

// Being noreturn, it lets callers use a pointer or iterator straight after the check that failed,
// without an else.
[[noreturn]] void Fail(const Where& w, const std::string& reason) {
    throw SceneDataError(w.Message(reason));
}

/// Resolves {"ref": id} in one file.
using IdMap = std::unordered_map<int64_t, Object*>;

/// Reads fields from a JSON object (or one JSON value, for array elements).
class ReadVisitor : public FieldVisitor {
  public:
    // The JSON and the id table are held by reference and must outlive the visitor. With `single`,
    // the source itself is the value, whatever name the field asks for.
    ReadVisitor(const json& source, bool single, Where where, const IdMap& ids)
        : m_src(source), m_single(single), m_where(std::move(where)), m_ids(ids) {}

    // Names that Find matched. Whoever made the visitor compares them with the entry's keys
    // afterwards, which is how a misspelt field is caught. Stays empty for a single value.
    std::set<std::string> consumed;

    void Visit(const char* n, bool& v) override {
        // A missing key leaves the field untouched, so the value the component was created with
        // stands. The other Visit methods keep to this too.
        if (auto* j = Find(n)) v = Expect(*j, j->is_boolean(), "a bool").get<bool>();
    }
    void Visit(const char* n, int& v) override {
        if (auto* j = Find(n)) v = Int(*j);
    }
    void Visit(const char* n, float& v) override {
        if (auto* j = Find(n)) v = Float(*j);
    }
    void Visit(const char* n, std::string& v) override {
        if (auto* j = Find(n)) v = Expect(*j, j->is_string(), "a string").get<std::string>();
    }
    void Visit(const char* n, Vector2& v) override {
        if (auto* j = Find(n)) {
            auto a = Numbers(*j, 2, 2, "[x, y]");
            v = {a[0], a[1]};
        }
    }
    void Visit(const char* n, Vector3& v) override {
        if (auto* j = Find(n)) {
            auto a = Numbers(*j, 3, 3, "[x, y, z]");
            v = {a[0], a[1], a[2]};
        }
    }
    void Visit(const char* n, Quaternion& v) override {
        if (auto* j = Find(n)) {
            auto a = Numbers(*j, 3, 3, "Euler angles [x, y, z] in degrees");
            // The file holds three angles, not the four parts of a quaternion, so an array of four
            // numbers is refused.
            v = Quaternion::Euler(a[0], a[1], a[2]);
        }
    }
    void Visit(const char* n, Color& v) override {
        if (auto* j = Find(n)) {
            auto a = Numbers(*j, 3, 4, "a colour [r, g, b] or [r, g, b, a]");
            // Alpha may be left out and is then 1: [1, 0, 0] gives the same colour as [1, 0, 0,
            // 1].
            v = {a[0], a[1], a[2], a.size() > 3 ? a[3] : 1.0f};
        }
    }
    void VisitEnum(const char* n, int& v, std::span<const char* const> names) override {
        if (auto* j = Find(n)) {
            if (!j->is_string()) WrongType(*j, "a name");
            const std::string s = j->get<std::string>();
            for (size_t i = 0; i < names.size(); ++i)
                if (s == names[i]) {
                    // The stored value is the position in `names`, so the list must be in the
                    // order of the enum's values from 0. With names A, B, C the string "C" gives
                    // 2.
                    v = static_cast<int>(i);
                    return;
                }
            std::string all;
            for (auto* nm : names)
                all += std::string(all.empty() ? "" : ", ") + nm;
            Fail(At(n), "'" + s + "' is not one of " + all);
        }
    }
    void VisitRef(const char* n, RefField& f) override {
        const json* j = Find(n);
        if (!j) return;
        if (j->is_null()) {
            f.Clear();
            return;
        }
        // Exactly one key is allowed, so a reference with anything beside "ref" is an error rather
        // than half understood.
        if (!j->is_object() || !j->contains("ref") || j->size() != 1 || !(*j)["ref"].is_number_integer())
            WrongType(*j, "a reference {\"ref\": id} or null");
        int64_t id = (*j)["ref"].get<int64_t>();
        auto it = m_ids.find(id);
        // The table is complete by now, because fields are read only after every object in the
        // file is built. It holds just this file's ids: an instance of a prefab can be reached by
        // the id on its own entry, not by ids used inside the prefab's file.
        if (it == m_ids.end())
            Fail(At(n), "dangling reference: no object or component has id " + std::to_string(id));
        if (!f.Assign(it->second))
            Fail(At(n), "id " + std::to_string(id) + " is not a " + f.TypeName() + " and has none");
    }
    void VisitAsset(const char* n, AssetField& f) override {
        const json* j = Find(n);
        if (!j) return;
        if (j->is_null()) {
            f.Clear();
            return;
        }
        if (!j->is_string()) WrongType(*j, "an asset path");
        std::string error;
        if (!f.Load(j->get<std::string>(), error))
            Fail(At(n), "asset '" + j->get<std::string>() + "': " + error);
    }
    void VisitArray(const char* n, ArrayField& f) override {
        const json* j = Find(n);
        if (!j) return;
        if (!j->is_array()) WrongType(*j, "an array");
        // The array takes the length of the JSON array, so elements the field had beyond that
        // don't survive. Each element gets its own visitor in single mode, with its index already
        // in the location.
        f.Resize(j->size());
        for (size_t i = 0; i < j->size(); ++i) {
            Where w = At(n);
            w.field += "[" + std::to_string(i) + "]";
            ReadVisitor element((*j)[i], true, w, m_ids);
            f.VisitElement(i, element, n);
        }
    }

    void VisitStruct(const char* n, StructField& f) override {
        const json* j = Find(n);
        if (!j) return;
        if (!j->is_object()) WrongType(*j, "an object");
        // The inner visitor looks names up again, even when the struct is itself an array element.
        // The location grows with the nesting: field x in the third element of points is reported
        // as points[2].x.
        ReadVisitor inner(*j, false, At(n), m_ids);
        f.VisitFields(inner);
        for (auto& [k, val] : j->items())
            if (!inner.consumed.count(k)) Fail(inner.At(k.c_str()), "unknown field");
    }
    void VisitAny(const char* n, AnyValue& v) override {
        const json* j = Find(n);
        if (!j) return;
        // Start from a fresh value, so nothing of the previous kind is left in the members that
        // the new kind doesn't set.
        v = AnyValue{};
        if (j->is_null()) {
            v.kind = AnyValue::Kind::None;
        } else if (j->is_boolean()) {
            v.kind = AnyValue::Kind::Bool;
            v.b = j->get<bool>();
        } else if (j->is_number_integer()) {
            v.kind = AnyValue::Kind::Int;
            v.i = Int(*j);
        } else if (j->is_number()) {
            v.kind = AnyValue::Kind::Float;
            v.f = Float(*j);
        } else if (j->is_string()) {
            v.kind = AnyValue::Kind::String;
            v.s = j->get<std::string>();
        } else if (j->is_object()) {
            v.kind = AnyValue::Kind::Object;
            detail::RefFieldOf<GameObject> r(v.object);
            VisitRef(n, r);
        } else {
            WrongType(*j, "null, a bool, a number, a string or a reference");
        }
    }

  private:
    Where At(const char* n) const {
        // A single value has no name of its own: the caller has already put the whole path, index
        // included, into m_where.
        if (m_single) return m_where;
        Where w = m_where;
        w.field = m_where.field.empty() ? std::string(n) : m_where.field + "." + n;
        return w;
    }
    const json* Find(const char* n) {
        if (m_single) return &m_src;
        auto it = m_src.find(n);
        if (it == m_src.end()) return nullptr;
        consumed.insert(n);
        // Remembered for WrongType, which isn't given the name. It is therefore right only for the
        // field looked up last.
        m_current = n;
        return &*it;
    }
    [[noreturn]] void WrongType(const json& j, const char* expected) {
        Fail(At(m_current.c_str()), std::string("expected ") + expected + ", got " + JsonKind(j));
    }
    const json& Expect(const json& j, bool ok, const char* expected) {
        if (!ok) WrongType(j, expected);
        return j;
    }
    // Both limits are inclusive. A wrong length and an element that isn't a number get the same
    // message, which shows the whole expected form.
    std::vector<float> Numbers(const json& j, size_t min, size_t max, const char* expected) {
        if (!j.is_array() || j.size() < min || j.size() > max) WrongType(j, expected);
        std::vector<float> out;
        for (auto& e : j) {
            if (!e.is_number()) WrongType(j, expected);
            out.push_back(Float(e));
        }
        return out;
    }
    int Int(const json& j) {
        // A float with no fraction passes: 3.0 equals its floor, while 3.5 doesn't and is reported
        // as a number where an integer was expected.
        if (!j.is_number() || (j.is_number_float() && j.get<double>() != std::floor(j.get<double>())))
            WrongType(j, "an integer");
        int v = 0;
        std::string why;
        if (!JsonToInt(j, v, why)) Fail(At(m_current.c_str()), why);
        return v;
    }
    float Float(const json& j) {
        if (!j.is_number()) WrongType(j, "a number");
        float v = 0;
        std::string why;
        if (!JsonToFloat(j, v, why)) Fail(At(m_current.c_str()), why);
        return v;
    }

    const json& m_src;
    bool m_single;
    Where m_where;
    const IdMap& m_ids;
    std::string m_current;
};

/// Writes fields as JSON (debug dumps).
class DumpVisitor : public FieldVisitor {
  public:
    json out = json::object();
    bool single = false;
    json value;

    // A single visitor stands for one array element and fills `value`; otherwise the field becomes
    // a key of `out`.
    void Put(const char* n, json v) {
        if (single)
            value = std::move(v);
        else
            out[n] = std::move(v);
    }
    void Visit(const char* n, bool& v) override { Put(n, v); }
    void Visit(const char* n, int& v) override { Put(n, v); }
    void Visit(const char* n, float& v) override { Put(n, v); }
    void Visit(const char* n, std::string& v) override { Put(n, v); }
    void Visit(const char* n, Vector2& v) override { Put(n, json::array({v.x, v.y})); }
    void Visit(const char* n, Vector3& v) override { Put(n, json::array({v.x, v.y, v.z})); }
    void Visit(const char* n, Quaternion& v) override {
        Vector3 e = v.eulerAngles();
        Put(n, json::array({e.x, e.y, e.z}));
    }
    void Visit(const char* n, Color& v) override { Put(n, json::array({v.r, v.g, v.b, v.a})); }
    void VisitEnum(const char* n, int& v, std::span<const char* const> names) override {
        // A value with no name, negative or past the end of the list, is written as the plain
        // number, so the dump still shows it.
        Put(n,
            v >= 0 && static_cast<size_t>(v) < names.size() ? json(names[static_cast<size_t>(v)]) : json(v));
    }
    // References are written as paths for a reader, not as ids. ReadVisitor wants {"ref": id}, so
    // a dump with references in it can't be loaded as a scene.
    void VisitRef(const char* n, RefField& f) override {
        Object* o = f.Get();
        if (!o) return Put(n, nullptr);
        if (auto* g = dynamic_cast<GameObject*>(o)) return Put(n, json{{"object", g->path()}});
        if (auto* c = dynamic_cast<Component*>(o))
            return Put(n,
                       json{{"object", c->gameObject().path()}, {"component", std::string(c->typeName())}});
        Put(n, nullptr);
    }
    void VisitAsset(const char* n, AssetField& f) override {
        std::string p = f.Path();
        Put(n, p.empty() ? json(nullptr) : json(p));
    }
    void VisitArray(const char* n, ArrayField& f) override {
        json arr = json::array();
        for (size_t i = 0; i < f.Size(); ++i) {
            // A new visitor for each element, so an element that writes nothing shows as null
            // instead of repeating the one before.
            DumpVisitor e;
            e.single = true;
            f.VisitElement(i, e, n);
            arr.push_back(e.value);
        }
        Put(n, std::move(arr));
    }
    void VisitStruct(const char* n, StructField& f) override {
        DumpVisitor inner;
        f.VisitFields(inner);
        Put(n, std::move(inner.out));
    }
    void VisitAny(const char* n, AnyValue& v) override {
        switch (v.kind) {
        case AnyValue::Kind::None:
            return Put(n, nullptr);
        case AnyValue::Kind::Bool:
            return Put(n, v.b);
        case AnyValue::Kind::Int:
            return Put(n, v.i);
        case AnyValue::Kind::Float:
            return Put(n, v.f);
        case AnyValue::Kind::String:
            return Put(n, v.s);
        case AnyValue::Kind::Object: {
            detail::RefFieldOf<GameObject> r(v.object);
            return VisitRef(n, r);
        }
        }
    }
};

// ---- loading ----

thread_local std::vector<std::string> t_prefabStack; // prefabs being loaded, to refuse cycles

// A component whose fields are still to be read. `entry` points into the parsed document, so it is
// good only while BuildFile is running.
struct PendingFields {
    Component* component;
    const json* entry;
    Where where;
    bool isTransform;
};

class Builder {
  public:
    // One Builder serves one file: the ids and pending entries pile up and are never cleared, and
    // the pending ones point into a document that is gone once BuildFile returns.
    Builder(std::string file) : m_file(std::move(file)) {}

    std::unique_ptr<GameObject> BuildObject(const json& e, const std::string& parentPath) {
        // Until the name has been read, messages can only give the parent's path. After that the
        // path is the parent's plus the name, as in Car/Wheel.
        Where w{m_file, parentPath, "", ""};
        if (!e.is_object()) Fail(w, std::string("an object entry must be a JSON object, got ") + JsonKind(e));
        static const std::set<std::string> allowed = {"id",        "name",       "tag",      "active",
                                                      "transform", "components", "children", "prefab"};
        std::string name = "GameObject";
        if (auto it = e.find("name"); it != e.end()) {
            if (!it->is_string()) Fail(w, "'name' must be a string");
            name = it->get<std::string>();
        }
        w.object = parentPath.empty() ? name : parentPath + "/" + name;
        for (auto& [k, v] : e.items())
            if (!allowed.count(k)) Fail(w, "unknown key '" + k + "'");

        std::unique_ptr<GameObject> obj;
        if (auto it = e.find("prefab"); it != e.end()) {
            if (!it->is_string()) Fail(w, "'prefab' must be a path");
            if (e.contains("components") || e.contains("children"))
                Fail(w, "a prefab instance sets only name, tag, active and transform");
            std::string error;
            auto prefab = detail::AssetLoader<Prefab>::Load(it->get<std::string>(), error);
            if (!prefab) Fail(w, "prefab '" + it->get<std::string>() + "': " + error);
            // The instance is a copy, so the tag, name and transform set below don't change the
            // prefab's own tree, which other instances are copied from.
            obj = CloneTree(prefab->root());
            // Only a name given in the entry replaces the one from the prefab. The default
            // "GameObject" must not, or every unnamed instance would lose its prefab's name.
            if (e.contains("name")) obj->SetName(name);
        } else {
            obj = std::make_unique<GameObject>(name);
        }
        if (auto it = e.find("tag"); it != e.end()) {
            if (!it->is_string()) Fail(w, "'tag' must be a string");
            obj->SetTag(it->get<std::string>());
        }
        if (auto it = e.find("active"); it != e.end()) {
            if (!it->is_boolean()) Fail(w, "'active' must be a bool");
            obj->SetActiveFlagOnly(it->get<bool>());
        }
        if (auto it = e.find("id"); it != e.end()) Register(*it, obj.get(), w);

        if (auto it = e.find("transform"); it != e.end()) {
            Where tw = w;
            tw.component = "transform";
            if (!it->is_object()) Fail(tw, "must be an object");
            if (auto t = it->find("type"); t != it->end()) {
                const TypeInfo* info =
                    t->is_string() ? TypeRegistry::Get().Find(t->get<std::string>()) : nullptr;
                if (!info || !info->isTransform || !info->create)
                    Fail(tw, "unknown transform type " + t->dump());
                tw.component = info->name;
                auto made = info->create();
                obj->SetTransform(std::unique_ptr<Transform>(static_cast<Transform*>(made.release())));
            }
            // Taken after SetTransform: a pointer from before it would be to the transform that
            // has just been replaced.
            m_pending.push_back({&obj->transform(), &*it, tw, true});
        }
        if (auto it = e.find("components"); it != e.end()) {
            if (!it->is_array()) Fail(w, "'components' must be an array");
            for (auto& ce : *it) {
                Where cw = w;
                if (!ce.is_object() || !ce.contains("type") || !ce["type"].is_string())
                    Fail(cw, "a component entry needs a \"type\"");
                std::string type = ce["type"].get<std::string>();
                cw.component = type;
                const TypeInfo* info = TypeRegistry::Get().Find(type);
                if (!info) Fail(cw, "unknown class '" + type + "'");
                if (info->isTransform) Fail(cw, "a transform is set under \"transform\"");
                if (!info->create) Fail(cw, "'" + type + "' can't be created");
                Component& c = obj->AddComponent(*info);
                if (auto id = ce.find("id"); id != ce.end()) Register(*id, &c, cw);
                // Set here and not with the fields, since "enabled" belongs to the entry and isn't
                // in the class's field list. A component that isn't a Behaviour can't have it.
                if (auto en = ce.find("enabled"); en != ce.end()) {
                    auto* b = dynamic_cast<Behaviour*>(&c);
                    if (!en->is_boolean() || !b) Fail(cw, "'enabled' must be a bool on a behaviour");
                    b->SetEnabled(en->get<bool>());
                }
                // Its fields wait for ApplyFields, because a reference among them may name an
                // object that hasn't been built yet.
                m_pending.push_back({&c, &ce, cw, false});
            }
        }
        if (auto it = e.find("children"); it != e.end()) {
            if (!it->is_array()) Fail(w, "'children' must be an array");
            for (auto& ch : *it)
                obj->AttachChild(BuildObject(ch, w.object));
        }
        return obj;
    }

    void ApplyFields() {
        for (auto& p : m_pending) {
            ReadVisitor v(*p.entry, false, p.where, m_ids);
            p.component->Fields(v);
            for (auto& [k, val] : p.entry->items()) {
                // These keys were dealt with in BuildObject. Under "transform" that is only
                // "type", so an "id" there is an unknown field unless the transform's own Fields
                // reads it.
                if (p.isTransform ? k == "type" : (k == "type" || k == "id" || k == "enabled")) continue;
                if (!v.consumed.count(k)) {
                    Where w = p.where;
                    w.field = k;
                    Fail(w, "unknown field");
                }
            }
        }
    }

    std::vector<std::unique_ptr<GameObject>> BuildFile(const std::string& text) {
        // Must live until ApplyFields is done and must not be changed before then: the pending
        // entries point into it.
        json doc;
        try {
            doc = json::parse(text);
        } catch (const json::exception& e) {
            // Syntax errors and numbers too large for the parser (1e999) alike.
            Fail(Where{m_file, "", "", ""}, std::string("malformed JSON: ") + e.what());
        }
        Where w{m_file, "", "", ""};
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            Fail(w, "expected {\"objects\": [...]}");
        for (auto& [k, v] : doc.items())
            if (k != "objects") Fail(w, "unknown key '" + k + "'");
        std::vector<std::unique_ptr<GameObject>> roots;
        for (auto& e : doc["objects"])
            roots.push_back(BuildObject(e, ""));
        // Runs once, after the last root, so objects under different roots can refer to each
        // other.
        ApplyFields();
        return roots;
    }

  private:
    void Register(const json& id, Object* o, const Where& w) {
        if (!id.is_number_integer()) Fail(w, "'id' must be an integer");
        // Objects and components share one set of ids. emplace leaves an existing entry alone and
        // returns false, which is how a repeated id shows.
        if (!m_ids.emplace(id.get<int64_t>(), o).second) Fail(w, "id " + id.dump() + " is used twice");
    }

    std::string m_file;
    IdMap m_ids;
    std::vector<PendingFields> m_pending;
};

} // namespace

namespace {

/// A scene as its file built it, never woken: loading the same file again copies it instead of
/// reading the JSON (a level reloaded after a lost life). The scene last loaded also has a second
/// copy ready (`spare`), so the next load of it only takes that copy: made with the first load, and
/// after a load from the kept scene a little each frame (PrepareCopies).
struct BuiltScene {
    // The asset root is part of the key, since the same relative path under another root is
    // another file.
    std::string file, assetRoot;
    std::string text;                       ///< what it was built from, when given as text
    std::optional<Assets::FileStamp> stamp; ///< the file's, when read from the assets
    std::vector<std::unique_ptr<GameObject>> roots;
    std::unique_ptr<TreesCopy> spare;
};
constexpr size_t kBuiltScenesKept = 2; ///< a level pack and the garage, say

std::list<BuiltScene>& BuiltScenes() {
    static std::list<BuiltScene> kept; // most recently used first
    return kept;
}
uint64_t s_loadFrame = UINT64_MAX; ///< the frame of the last load, which does no work on the next copy

/// Moves the kept scene `it` to the front, gives `scene` a copy of it and starts its next copy.
void CopyKept(std::list<BuiltScene>::iterator it, Scene& scene) {
    auto& kept = BuiltScenes();
    // splice relinks the node without copying or moving the scene, so `it` stays valid and the
    // copies' pointers into its roots hold.
    kept.splice(kept.begin(), kept, it);
    BuiltScene& built = kept.front();
    std::vector<std::unique_ptr<GameObject>> roots;
    if (built.spare) {
        // Moved out before Take: if finishing it throws, the kept scene is left with no spare and
        // the next load goes through CloneTrees.
        std::unique_ptr<TreesCopy> spare = std::move(built.spare);
        roots = spare->Take(); // finishes what the frames since the last load left
    } else {
        roots = CloneTrees(built.roots);
    }
    // The scene gets its first root only when all the copies are made, so a copy that throws
    // leaves it as it was.
    for (auto& r : roots)
        scene.AddRoot(std::move(r));
    for (auto& other : kept)
        other.spare.reset(); // only the scene now running is likely to be loaded again soon
    // This only queues the roots. The copying is done by PrepareCopies over later frames, or by
    // Take if the next load comes first.
    built.spare = std::make_unique<TreesCopy>(built.roots);
    s_loadFrame = Time::frameCount();
}

/// Builds `text` into `scene` and keeps an unwoken copy under `key`.
void BuildAndKeep(Scene& scene, const std::string& text, BuiltScene key) {
    Builder b(key.file);
    auto roots = b.BuildFile(text);
    auto& kept = BuiltScenes();
    for (auto& other : kept)
        other.spare.reset();
    // The scene gets the trees just built and the list keeps the copies. They must be made before
    // the roots are handed over, while nothing has woken or changed them.
    key.roots = CloneTrees(roots);
    // The first load is a long frame anyway: its spare copy is made at once, so the frames of the
    // level's first run stay free of it.
    key.spare = std::make_unique<TreesCopy>(key.roots);
    key.spare->Step(std::chrono::nanoseconds(0));
    kept.push_front(std::move(key));
    // Each call adds one scene, so dropping one is enough. With B and A kept, B the more recent,
    // loading C leaves C and B.
    if (kept.size() > kBuiltScenesKept) kept.pop_back();
    for (auto& r : roots)
        scene.AddRoot(std::move(r));
}

} // namespace

void SceneLoader::LoadInto(Scene& scene, const std::string& text, const std::string& file) {
    auto& kept = BuiltScenes();
    // Entries with a stamp were read from a file and are passed over here. The text, usually the
    // longest part, is compared last.
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (!it->stamp && it->file == file && it->assetRoot == Assets::Root() && it->text == text)
            return CopyKept(it, scene);
    BuiltScene key;
    key.file = file;
    key.assetRoot = Assets::Root();
    key.text = text;
    BuildAndKeep(scene, text, std::move(key));
}

void SceneLoader::LoadFileInto(Scene& scene, const std::string& file) {
    const auto stamp = Assets::Stamp(file);
    if (!stamp) throw std::runtime_error(file + ": no such file under " + Assets::Root());
    auto& kept = BuiltScenes();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->stamp == stamp && it->file == file && it->assetRoot == Assets::Root())
            return CopyKept(it, scene);
    // Read, then stamp again: a file written while it was read is read again next time.
    auto text = Assets::ReadText(file);
    if (!text) throw std::runtime_error(file + ": no such file under " + Assets::Root());
    BuiltScene key;
    key.file = file;
    key.assetRoot = Assets::Root();
    // If the two stamps differ, it isn't certain which state of the file was read, so the entry
    // gets none. The lookup above always has a stamp, so it can't match such an entry; only
    // LoadInto can, by its text.
    key.stamp = Assets::Stamp(file) == stamp ? stamp : std::nullopt;
    if (!key.stamp) key.text = *text;
    BuildAndKeep(scene, *text, std::move(key));
}

void SceneLoader::PrepareCopies(std::chrono::nanoseconds budget) {
    // The frame that did the load is long enough already, so copying starts with the next one.
    if (s_loadFrame == Time::frameCount()) return;
    for (auto& built : BuiltScenes()) {
        if (!built.spare || built.spare->done()) continue;
        try {
            built.spare->Step(budget);
        } catch (const std::exception&) {
            built.spare.reset(); // the next load copies at once and reports what is wrong
        }
        // At most one scene is worked on per call, so the budget is spent once. A budget of zero
        // would finish that copy in one go.
        return;
    }
}

void SceneLoader::ForgetBuiltScenes() {
    // Scenes already loaded own their objects and aren't touched. The next load of each reads the
    // JSON again.
    BuiltScenes().clear();
}

std::unique_ptr<GameObject> SceneLoader::LoadPrefab(const std::string& text, const std::string& file) {
    // Building a prefab can load others, so this may be entered again before it returns. If a.json
    // uses b.json and that uses a.json, the message shows a.json -> b.json -> a.json.
    for (auto& f : t_prefabStack)
        if (f == file) {
            std::string chain;
            for (auto& g : t_prefabStack)
                chain += g + " -> ";
            throw SceneDataError(file + ": cycle: the prefab includes itself (" + chain + file + ")");
        }
    t_prefabStack.push_back(file);
    // Pops on a throw as well. Otherwise a prefab that failed to load would stay on the stack, and
    // the next try would be refused as a cycle.
    struct Pop {
        ~Pop() { t_prefabStack.pop_back(); }
    } pop;
    Builder b(file);
    auto roots = b.BuildFile(text);
    if (roots.size() != 1)
        throw SceneDataError(file + ": a prefab has exactly one root object, this one has " +
                             std::to_string(roots.size()));
    return std::move(roots[0]);
}

nlohmann::json SceneLoader::DumpFields(Component& c) {
    DumpVisitor d;
    // Fields hands out writable references, which is why the component isn't const, though the
    // dump only reads them.
    c.Fields(d);
    return d.out;
}

} // namespace eng
