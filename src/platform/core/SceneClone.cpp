#include "platform/core/SceneClone.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/core/TypeRegistry.h"

// Instantiate's copy: the structure first (objects and components, with a table from each original
// to its copy), then every field through the class's own Fields() list, in order, with references
// into the copied tree pointed at the copy.

namespace eng {

namespace {

/// One field's value, taken from the original and given to the copy.
struct FieldValue {
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Vector2 v2;
    Vector3 v3;
    Quaternion q;
    Color c;
    Object* ref = nullptr;
    std::shared_ptr<void> asset;
    std::vector<FieldValue> items;
};

/// Each original object and component to its copy: filled while the structure is copied, sorted
/// once, then searched (a scene's copy has thousands of entries; a hash map would allocate each).
class RemapTable {
  public:
    void Add(const Object* from, Object* to) { m_entries.emplace_back(from, to); }
    void Seal() { std::sort(m_entries.begin(), m_entries.end()); }
    /// The copy of `o`, or `o` itself when it is outside the copied trees.
    Object* Map(Object* o) const {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(),
                                   std::pair<const Object*, Object*>(o, nullptr));
        return it != m_entries.end() && it->first == o ? it->second : o;
    }

  private:
    std::vector<std::pair<const Object*, Object*>> m_entries;
};

class CollectVisitor : public FieldVisitor {
  public:
    std::vector<FieldValue> values;
    FieldValue& Add() { return values.emplace_back(); }
    void Visit(const char*, bool& v) override { Add().b = v; }
    void Visit(const char*, int& v) override { Add().i = v; }
    void Visit(const char*, float& v) override { Add().f = v; }
    void Visit(const char*, std::string& v) override { Add().s = v; }
    void Visit(const char*, Vector2& v) override { Add().v2 = v; }
    void Visit(const char*, Vector3& v) override { Add().v3 = v; }
    void Visit(const char*, Quaternion& v) override { Add().q = v; }
    void Visit(const char*, Color& v) override { Add().c = v; }
    void VisitEnum(const char*, int& v, std::span<const char* const>) override { Add().i = v; }
    void VisitRef(const char*, RefField& f) override { Add().ref = f.Get(); }
    void VisitAsset(const char*, AssetField& f) override { Add().asset = f.Raw(); }
    void VisitArray(const char* n, ArrayField& f) override {
        // One item per element, each holding the element's values (a struct element has several).
        std::vector<FieldValue> elements(f.Size());
        for (size_t i = 0; i < f.Size(); ++i) {
            CollectVisitor inner;
            f.VisitElement(i, inner, n);
            elements[i].items = std::move(inner.values);
        }
        Add().items = std::move(elements);
    }
};

class ApplyVisitor : public FieldVisitor {
  public:
    ApplyVisitor(const std::vector<FieldValue>& values, const RemapTable& remap)
        : m_values(values), m_remap(remap) {}
    void Visit(const char*, bool& v) override { v = Next().b; }
    void Visit(const char*, int& v) override { v = Next().i; }
    void Visit(const char*, float& v) override { v = Next().f; }
    void Visit(const char*, std::string& v) override { v = Next().s; }
    void Visit(const char*, Vector2& v) override { v = Next().v2; }
    void Visit(const char*, Vector3& v) override { v = Next().v3; }
    void Visit(const char*, Quaternion& v) override { v = Next().q; }
    void Visit(const char*, Color& v) override { v = Next().c; }
    void VisitEnum(const char*, int& v, std::span<const char* const>) override { v = Next().i; }
    void VisitRef(const char*, RefField& f) override {
        Object* o = m_remap.Map(Next().ref);
        if (!f.Assign(o)) f.Clear();
    }
    void VisitAsset(const char*, AssetField& f) override { f.SetRaw(Next().asset); }
    void VisitArray(const char* n, ArrayField& f) override {
        const auto& elems = Next().items;
        f.Resize(elems.size());
        for (size_t i = 0; i < elems.size(); ++i) {
            ApplyVisitor inner(elems[i].items, m_remap);
            f.VisitElement(i, inner, n);
        }
    }

  private:
    const FieldValue& Next() { return m_values.at(m_index++); }
    const std::vector<FieldValue>& m_values;
    const RemapTable& m_remap;
    size_t m_index = 0;
};

void CopyFields(Component& from, Component& to, const RemapTable& remap, CollectVisitor& collect) {
    collect.values.clear(); // the buffer is kept from one component to the next
    from.Fields(collect);
    ApplyVisitor apply(collect.values, remap);
    to.Fields(apply);
}

std::unique_ptr<GameObject> CloneStructure(const GameObject& src, RemapTable& remap,
                                           std::vector<std::pair<Component*, Component*>>& pairs) {
    auto copy = std::make_unique<GameObject>(src.name());
    copy->SetTag(src.tag());
    copy->SetActiveFlagOnly(src.activeSelf());
    remap.Add(&src, copy.get());
    const auto& comps = src.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        if (c.isBeingDestroyed()) continue;
        const TypeInfo* info = TypeRegistry::Get().Of(c);
        if (!info || !info->create)
            throw std::runtime_error("can't copy component '" + std::string(c.typeName()) + "' of '" +
                                     src.name() + "'");
        Component* made;
        if (i == 0) {
            auto t = info->create();
            auto* tr = dynamic_cast<Transform*>(t.get());
            t.release();
            copy->SetTransform(std::unique_ptr<Transform>(tr));
            made = tr;
        } else {
            made = &copy->AddComponent(*info);
        }
        if (auto* b = dynamic_cast<Behaviour*>(&c)) dynamic_cast<Behaviour*>(made)->SetEnabled(b->enabled());
        remap.Add(&c, made);
        pairs.emplace_back(&c, made);
    }
    for (auto& ch : src.children()) {
        if (ch->isBeingDestroyed()) continue;
        copy->AttachChild(CloneStructure(*ch, remap, pairs));
    }
    return copy;
}

} // namespace

void FieldVisitor::VisitAny(const char* name, AnyValue& value) {
    int kind = static_cast<int>(value.kind);
    Visit(name, kind);
    value.kind = static_cast<AnyValue::Kind>(kind);
    Visit(name, value.b);
    Visit(name, value.i);
    Visit(name, value.f);
    Visit(name, value.s);
    detail::RefFieldOf<GameObject> r(value.object);
    VisitRef(name, r);
}

std::unique_ptr<GameObject> CloneTree(const GameObject& original) {
    RemapTable remap;
    std::vector<std::pair<Component*, Component*>> pairs;
    auto copy = CloneStructure(original, remap, pairs);
    remap.Seal();
    CollectVisitor collect;
    for (auto& [from, to] : pairs)
        CopyFields(*from, *to, remap, collect);
    return copy;
}

std::vector<std::unique_ptr<GameObject>>
CloneTrees(const std::vector<std::unique_ptr<GameObject>>& originals) {
    RemapTable remap;
    std::vector<std::pair<Component*, Component*>> pairs;
    std::vector<std::unique_ptr<GameObject>> copies;
    copies.reserve(originals.size());
    for (const auto& o : originals)
        copies.push_back(CloneStructure(*o, remap, pairs));
    remap.Seal();
    CollectVisitor collect;
    for (auto& [from, to] : pairs)
        CopyFields(*from, *to, remap, collect);
    return copies;
}

} // namespace eng
