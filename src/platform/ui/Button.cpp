/*
 * Turns pointer events into a press count, a tint and click calls. Downs and ups change the count,
 * and ApplyTint works out the tint afresh from transition, interactable and that count. Update
 * repeats this every frame, so fields changed from elsewhere show up without a setter.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"

namespace eng {

REGISTER_COMPONENT(Button)

void Button::Fields(FieldVisitor& v) {
    v(FIELD(interactable));
    v(FIELD(transition));
    v(FIELD(targetGraphic));
    v(FIELD(normalColor));
    v(FIELD(pressedColor));
    v(FIELD(disabledColor));
    v("onClick", onClick.persistentCalls);
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Button::Update() {
    ApplyTint();
}

void Button::OnDisable() {
    // A disabled button is sent no pointer up, so a press still held here would otherwise keep the
    // count above zero.
    m_pressCount = 0;
    ApplyTint();
}

void Button::ApplyTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    if (transition == Transition::None)
        g->SetTint(Color::white());
    else if (!interactable)
        g->SetTint(disabledColor);
    else if (m_pressCount > 0)
        g->SetTint(pressedColor);
    else
        g->SetTint(normalColor);
}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke("Button");
}

void Button::OnPointerDown(PointerEventData&) {
    ++m_pressCount;
    ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
    if (m_pressCount > 0) --m_pressCount;
    ApplyTint();
}

void Button::OnPointerClick(PointerEventData&) {
    Click();
}

} // namespace eng
