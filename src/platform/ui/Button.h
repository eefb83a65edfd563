#pragma once
// Button: calls its onClick handlers when a pointer presses and releases over it while it is
// interactable (see UiEvent.h for the scene-bound and run-time handlers, EventSystem.h for routing).
// With transition ColorTint it tints its target graphic (pressed, disabled).
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiEvent.h"

namespace eng {

class Button : public Behaviour, public PointerHandler {
    COMPONENT(Button)
  public:
    enum class Transition { None, ColorTint };

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // Authored.
    /// A button that is not interactable takes pointer events (they don't pass through) but does nothing.
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    /// The graphic tinted (default: the first graphic on this object).
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    /// Handlers: "onClick" in data holds the scene-bound calls.
    UiEvent onClick;

    /// Runs the click handlers as a release over the button would (nothing when not interactable).
    void Click();
    bool pressed() const { return m_pressCount > 0; }

    uint32_t pointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerClick(PointerEventData&) override;

    static void Operations(OperationTable<Button>& ops) { ops.Add("Click", &Button::Click); }

  private:
    void ApplyTint();
    int m_pressCount = 0; ///< pointers holding the button down
};

template <>
struct EnumNames<Button::Transition> {
    static constexpr const char* names[] = {"None", "ColorTint"};
};

} // namespace eng
