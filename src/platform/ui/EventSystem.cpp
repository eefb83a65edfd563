/*
 * Turns touches and injected events into handler calls on UI objects. Dispatch feeds both through
 * HandlePointer, which keeps one state per pointer id from down to up or cancel. A down hit-tests
 * the graphics, climbs to the nearest handler of each kind and remembers those objects; later
 * events go to them rather than to whatever lies under the pointer. Hit tests share a cached draw
 * order that lasts at most one dispatch. Handlers may change the UI or inject events while this
 * runs, so state is copied or detached before they are called.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Guard.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace eng {

namespace {

// The targets found at the down. They can differ: a press on a button inside a draggable panel
// gives down and click to the button, and drag to the panel.
struct PointerState {
    PointerEventData data;
    Ref<GameObject> press;
    Ref<GameObject> click;
    Ref<GameObject> drag;
    bool overUi = false;
};

struct Pending {
    int id;
    PointerPhase phase;
    Vector2 position;
};

struct State {
    std::map<int, PointerState> pointers;
    std::vector<Pending> queue;
    Ref<GameObject> selected;
};

State& S() {
    static State s;
    return s;
}

using HandlerFn = void (PointerHandler::*)(PointerEventData&);

/// Calls `fn` on every live component of `target` that takes `kind`.
void Send(const Ref<GameObject>& target, uint32_t kind, HandlerFn fn, const char* method,
          PointerEventData& data) {
    GameObject* o = target.get();
    if (!o) return;
    // Indexed, with the size read again on each pass, because a handler may add or remove
    // components and invalidate iterators.
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        auto* h = dynamic_cast<PointerHandler*>(c);
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!h || !b || !b->isActiveAndEnabled() || !(h->pointerEvents() & kind)) continue;
        Ref<Component> keep(c);
        Guarded(c->typeName(), method, [&] { (h->*fn)(data); });
        if (!target) return; // the handler destroyed the object
    }
}

void SendSelect(const Ref<GameObject>& target, bool select) {
    GameObject* o = target.get();
    if (!o) return;
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        auto* h = dynamic_cast<PointerHandler*>(c);
        auto* b = dynamic_cast<Behaviour*>(c);
        // Unlike Send, this doesn't ask for an active, enabled component, so a field that was just
        // disabled still hears that it lost the selection.
        if (!h || !b || !(h->pointerEvents() & kPointerSelect)) continue;
        Guarded(c->typeName(), select ? "OnSelect" : "OnDeselect", [&] {
            if (select)
                h->OnSelect();
            else
                h->OnDeselect();
        });
    }
}

/// The graphics in draw order, for hit tests. During dispatch the canvases are laid out once and the
/// order kept while nothing changes it: no object attached, detached, reordered, activated or
/// deactivated, no behaviour enabled or disabled (GameObject::hierarchyVersion), and no root canvas's
/// sortingOrder or scene changed nor the canvas destroyed. Graphics that a handler moved or resized need no
/// new walk: a hit test brings its graphic's rect up to date through its parents. Outside dispatch (queries
/// from game code or tests) every call lays out afresh.
class DrawOrderCache {
  public:
    void BeginDispatch() {
        ++m_dispatching;
        m_valid = false; // once per frame at least
    }
    void EndDispatch() {
        // The count allows dispatches to nest; only the outermost end drops the order.
        if (--m_dispatching == 0) m_valid = false;
    }

    // The list is refilled in place by the next Build, so callers shouldn't hold the reference
    // across handler calls.
    const std::vector<Ref<Graphic>>& Get() {
        if (!m_valid || !m_dispatching || !Fresh()) Build();
        return m_graphics;
    }

  private:
    struct CanvasKey {
        Ref<Canvas> canvas;
        int sortingOrder;
        const Scene* scene;
    };

    bool Fresh() const {
        if (m_version != GameObject::hierarchyVersion()) return false;
        for (const CanvasKey& k : m_canvasKeys) {
            const Canvas* c = k.canvas.get();
            if (!c || c->isBeingDestroyed() || c->sortingOrder != k.sortingOrder ||
                c->gameObject().scene() != k.scene)
                return false;
        }
        return true;
    }

    void Build() {
        Canvas::RootCanvasesInOrder(m_canvases);
        m_scratch.clear();
        m_canvasKeys.clear();
        for (Canvas* c : m_canvases) {
            c->LayoutTree(&m_scratch);
            m_canvasKeys.push_back({Ref<Canvas>(c), c->sortingOrder, c->gameObject().scene()});
        }
        m_graphics.clear();
        // Kept as Refs, since handlers may destroy graphics while the order is still in use;
        // Routable skips those.
        for (Graphic* g : m_scratch)
            m_graphics.emplace_back(g);
        m_version = GameObject::hierarchyVersion();
        m_valid = true;
    }

    int m_dispatching = 0;
    bool m_valid = false;
    uint64_t m_version = 0;
    std::vector<CanvasKey> m_canvasKeys;
    std::vector<Canvas*> m_canvases;
    std::vector<Graphic*> m_scratch;
    std::vector<Ref<Graphic>> m_graphics;
};

DrawOrderCache& Order() {
    static DrawOrderCache c;
    return c;
}

/// A graphic of the draw order that may still take a ray (the walk skips objects being destroyed).
Graphic* Routable(const Ref<Graphic>& r) {
    Graphic* g = r.get();
    return g && !g->gameObject().isBeingDestroyed() ? g : nullptr;
}

void HandlePointer(int id, PointerPhase phase, Vector2 pos) {
    auto& pointers = S().pointers;
    auto it = pointers.find(id);
    if (phase == PointerPhase::Down) {
        // A second down for an id still held ends the first press as a cancel: its object gets an
        // up but no click. The nested call erases the entry, so `it` must not be used afterwards.
        if (it != pointers.end())
            HandlePointer(id, PointerPhase::Cancel, it->second.data.position); // lost its end
        Graphic* g = EventSystem::RaycastTop(pos);
        GameObject* hit = g ? &g->gameObject() : nullptr;
        PointerState st;
        st.data.pointerId = id;
        st.data.position = pos;
        st.data.pressPosition = pos;
        st.data.pointerCurrentRaycast = Ref<GameObject>(hit);
        st.press = Ref<GameObject>(EventSystem::FindHandler(hit, kPointerDown));
        st.click = Ref<GameObject>(EventSystem::FindHandler(hit, kPointerClick));
        st.drag = Ref<GameObject>(EventSystem::FindHandler(hit, kPointerDrag));
        // When nothing takes the down, the click handler is reported as the pressed object.
        st.data.pointerPress = st.press ? st.press : st.click;
        st.overUi = hit != nullptr;
        auto& placed = pointers[id] = st;
        // Each down moves the selection to the nearest object that takes select events, or clears
        // it when there is none, so pressing elsewhere deselects. This happens before
        // OnPointerDown.
        EventSystem::SetSelected(EventSystem::FindHandler(hit, kPointerSelect));
        PointerEventData data = placed.data;
        Send(placed.press, kPointerDown, &PointerHandler::OnPointerDown, "OnPointerDown", data);
        return;
    }
    if (it == pointers.end()) return; // a move or release of a pointer that never went down on us
    PointerState& st = it->second;
    // Must come before the position is overwritten: from (100, 50) to (103, 54) the delta is (3,
    // 4).
    st.data.delta = pos - st.data.position;
    st.data.position = pos;
    if (phase == PointerPhase::Move) {
        // A move that goes nowhere must not start a drag. There is no distance threshold, so the
        // first real movement does.
        if (st.data.delta == Vector2{}) return;
        Graphic* g = EventSystem::RaycastTop(pos);
        st.data.pointerCurrentRaycast = Ref<GameObject>(g ? &g->gameObject() : nullptr);
        // Local copies for both calls below: a handler may change the pointer map, so st isn't
        // read once the first one has run.
        PointerEventData data = st.data;
        const Ref<GameObject> drag = st.drag;
        if (!st.data.dragging) {
            st.data.dragging = true;
            data.dragging = true;
            Send(drag, kPointerDrag, &PointerHandler::OnBeginDrag, "OnBeginDrag", data);
        }
        Send(drag, kPointerDrag, &PointerHandler::OnDrag, "OnDrag", data);
        return;
    }
    // Up or Cancel: the pointer is done; take its state out first (handlers may inject more).
    PointerState done = std::move(st);
    pointers.erase(it);
    Graphic* g = EventSystem::RaycastTop(pos);
    GameObject* hit = g ? &g->gameObject() : nullptr;
    done.data.pointerCurrentRaycast = Ref<GameObject>(hit);
    PointerEventData data = done.data;
    Send(done.press, kPointerUp, &PointerHandler::OnPointerUp, "OnPointerUp", data);
    // Looked up again after OnPointerUp, so a handler disabled there gets no click. Pressing a
    // button's label and releasing on its background still counts, as both climb to the same
    // object. The test of done.click keeps two empty results from matching.
    if (phase == PointerPhase::Up && done.click &&
        EventSystem::FindHandler(hit, kPointerClick) == done.click.get())
        Send(done.click, kPointerClick, &PointerHandler::OnPointerClick, "OnPointerClick", data);
    if (done.data.dragging) Send(done.drag, kPointerDrag, &PointerHandler::OnEndDrag, "OnEndDrag", data);
}

} // namespace

void EventSystem::InjectPointer(int id, PointerPhase phase, float x, float y) {
    S().queue.push_back({id, phase, {x, y}});
}

Graphic* EventSystem::RaycastTop(Vector2 p) {
    const auto& all = Order().Get();
    // Runs from the last drawn to the first, so the first hit is the topmost. The decrement inside
    // the test lets the unsigned index stop at 0.
    for (size_t i = all.size(); i-- > 0;)
        if (Graphic* g = Routable(all[i]); g && g->Raycast(p)) return g;
    return nullptr;
}

GameObject* EventSystem::FindHandler(GameObject* hit, uint32_t kind) {
    // Starts at the hit itself. A disabled component doesn't count, so the event can pass to a
    // parent that takes it.
    for (GameObject* o = hit; o; o = o->parent()) {
        for (auto& c : o->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (h && b && b->isActiveAndEnabled() && (h->pointerEvents() & kind)) return o;
        }
    }
    return nullptr;
}

Ref<GameObject> EventSystem::selected() {
    return S().selected;
}

void EventSystem::SetSelected(GameObject* object) {
    if (S().selected.get() == object) return;
    Ref<GameObject> old = S().selected;
    // Stored before the callbacks run, so a handler that asks for selected() already sees the new
    // object.
    S().selected = Ref<GameObject>(object);
    SendSelect(old, false);
    SendSelect(S().selected, true);
}

void EventSystem::Dispatch() {
    // Tied to scope, so the cached order is released however Dispatch is left.
    struct Dispatching {
        Dispatching() { Order().BeginDispatch(); }
        ~Dispatching() { Order().EndDispatch(); }
    } dispatching;
    const float h = static_cast<float>(Screen::height());
    for (const Touch& t : Input::touches()) {
        // Flips y: on a 720-pixel-high screen, a touch 100 from the top becomes 620 from the
        // bottom.
        const Vector2 p{t.position.x, h - t.position.y};
        switch (t.phase) {
        case TouchPhase::Began:
            HandlePointer(t.fingerId, PointerPhase::Down, p);
            break;
        case TouchPhase::Moved:
            HandlePointer(t.fingerId, PointerPhase::Move, p);
            break;
        case TouchPhase::Stationary:
            break;
        case TouchPhase::Ended:
            HandlePointer(t.fingerId, PointerPhase::Up, p);
            break;
        case TouchPhase::Canceled:
            HandlePointer(t.fingerId, PointerPhase::Cancel, p);
            break;
        }
    }
    // Taken out whole, so events that handlers inject during the loop wait for the next dispatch
    // and can't disturb the iteration.
    auto queue = std::move(S().queue);
    S().queue.clear();
    for (auto& e : queue)
        HandlePointer(e.id, e.phase, e.position);
}

// Drops the state silently: held objects get no up or end drag, and the selected one no
// OnDeselect.
void EventSystem::Reset() {
    S().pointers.clear();
    S().queue.clear();
    S().selected.Reset();
}

} // namespace eng
