#include "platform/core/SceneClone.h"

#include <algorithm>
#include <chrono>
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

/// One object with its components (no children), counted in `remap` and `pairs`.
std::unique_ptr<GameObject> CloneObject(const GameObject& src, RemapTable& remap,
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
        Behaviour* from = c.asBehaviour();
        if (Behaviour* to = made->asBehaviour(); from && to) to->SetEnabled(from->enabled());
        remap.Add(&c, made);
        pairs.emplace_back(&c, made);
    }
    return copy;
}

std::unique_ptr<GameObject> CloneStructure(const GameObject& src, RemapTable& remap,
                                           std::vector<std::pair<Component*, Component*>>& pairs) {
    auto copy = CloneObject(src, remap, pairs);
    for (auto& ch : src.children())
        if (!ch->isBeingDestroyed()) copy->AttachChild(CloneStructure(*ch, remap, pairs));
    return copy;
}

} // namespace

struct TreesCopy::Work {
    /// An original still to copy and the copy of its parent (null: a root).
    struct Pending {
        const GameObject* original;
        GameObject* parentCopy;
    };
    std::vector<Pending> stack; ///< depth first, the next object on top
    std::vector<std::unique_ptr<GameObject>> roots;
    RemapTable remap;
    std::vector<std::pair<Component*, Component*>> pairs;
    size_t nextPair = 0;
    bool sealed = false;
    CollectVisitor collect;
};

TreesCopy::TreesCopy(const std::vector<std::unique_ptr<GameObject>>& originals)
    : m_work(std::make_unique<Work>()) {
    m_work->roots.reserve(originals.size());
    for (size_t i = originals.size(); i-- > 0;)
        m_work->stack.push_back({originals[i].get(), nullptr});
}

TreesCopy::~TreesCopy() = default;

bool TreesCopy::Step(std::chrono::nanoseconds budget) {
    Work& w = *m_work;
    if (m_done) return true;
    const auto until = std::chrono::steady_clock::now() + budget;
    // The clock is read every few items: one object or one component's fields is about a microsecond.
    constexpr int kItemsPerLook = 32;
    auto outOfTime = [&, items = 0]() mutable {
        if (budget.count() <= 0 || ++items < kItemsPerLook) return false;
        items = 0;
        return std::chrono::steady_clock::now() >= until;
    };
    while (!w.stack.empty()) {
        const Work::Pending p = w.stack.back();
        w.stack.pop_back();
        auto copy = CloneObject(*p.original, w.remap, w.pairs);
        GameObject* made = copy.get();
        if (p.parentCopy)
            p.parentCopy->AttachChild(std::move(copy));
        else
            w.roots.push_back(std::move(copy));
        const auto& children = p.original->children();
        for (size_t i = children.size(); i-- > 0;)
            if (!children[i]->isBeingDestroyed()) w.stack.push_back({children[i].get(), made});
        if (outOfTime()) return false;
    }
    if (!w.sealed) {
        w.remap.Seal();
        w.sealed = true;
        if (outOfTime()) return false;
    }
    while (w.nextPair < w.pairs.size()) {
        auto [from, to] = w.pairs[w.nextPair++];
        CopyFields(*from, *to, w.remap, w.collect);
        if (outOfTime()) return false;
    }
    m_done = true;
    return true;
}

std::vector<std::unique_ptr<GameObject>> TreesCopy::Take() {
    Step(std::chrono::nanoseconds(0));
    return std::move(m_work->roots);
}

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
    // One tree (Instantiate): the same copy as TreesCopy's, without its bookkeeping.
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
    return TreesCopy(originals).Take();
}

} // namespace eng
