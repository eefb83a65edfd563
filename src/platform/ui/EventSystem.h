#pragma once
// EventSystem: routes pointer events (touches, the mouse as a touch) to the UI, at frame step 5 after
// Update (the UI subsystem's AfterUpdate).
//
// Each frame it takes the touches of Input::touches() (Began: down; Moved: drag; Ended: up; Canceled:
// up without a click), then the pointers injected with InjectPointer, in order. Routing:
//   - the hit is the topmost raycast target under the pointer: graphics that are active, enabled and
//     have raycastTarget set, in draw order (hierarchy order, later on top; root canvases by
//     sortingOrder). A graphic with no handler still blocks what lies under it;
//   - a handler is the hit's object or its nearest parent with a component that takes that kind of
//     event (Button: down, up, click; EventTrigger: every kind; InputField: down, click, select);
//   - press, drag and release follow one pointer: the object that took the down gets the drags and the
//     up wherever the pointer goes; a click goes to the pressed click handler only when the release is
//     over the same handler. Each finger is its own pointer (multi-touch), by its id.
// Every handler call runs inside the engine's guard ("Exception in Button.OnPointerClick: ...").
//
// Screen points here are pixels from the BOTTOM-LEFT corner, +y up, as UI world space is (Input's
// touches are top-left: they are flipped with the screen height).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace eng {

class Graphic;

enum class PointerPhase { Down, Move, Up, Cancel };

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;                      ///< screen pixels, bottom-left origin
    Vector2 delta;                         ///< since the last event of this pointer (pixels)
    Vector2 pressPosition;                 ///< where the pointer went down
    bool dragging = false;                 ///< moved since the press
    Ref<GameObject> pointerPress;          ///< object that took the down
    Ref<GameObject> pointerCurrentRaycast; ///< the topmost hit now (may be empty)
};

/// What a UI component takes; components that take pointer events also derive from PointerHandler.
enum PointerEventKind : uint32_t {
    kPointerDown = 1u << 0,
    kPointerUp = 1u << 1,
    kPointerClick = 1u << 2,
    kPointerDrag = 1u << 3, ///< begin drag, drag and end drag
    kPointerSelect = 1u << 4,
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    /// The kinds this component takes now (a set of PointerEventKind).
    virtual uint32_t pointerEvents() const = 0;
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

class EventSystem {
  public:
    /// Queues a pointer event for this frame's dispatch (or the next one, when dispatch has run).
    /// x, y: screen pixels from the bottom-left.
    static void InjectPointer(int id, PointerPhase phase, float x, float y);

    /// Topmost raycast target at screen point `p`, or null.
    static Graphic* RaycastTop(Vector2 p);
    /// The object that would take `kind` from a hit on `hit` (the hit or a parent), or null.
    static GameObject* FindHandler(GameObject* hit, uint32_t kind);

    /// The selected object (an input field being edited), if any.
    static Ref<GameObject> selected();
    static void SetSelected(GameObject* object);

    /// Runs the queued events (the UI subsystem calls this at frame step 5).
    static void Dispatch();
    /// Forgets pointers and queued events (scene switch, end of a run).
    static void Reset();
};

} // namespace eng
