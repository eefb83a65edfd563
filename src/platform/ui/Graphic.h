#pragma once
// Graphic: the base of everything a canvas draws (texts, images, raw images). A graphic draws its
// RectTransform's rectangle; with raycastTarget set it also receives pointer events (see
// EventSystem.h). Graphics outside a canvas draw nothing.
#include "platform/core/Component.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiPainter.h"

namespace eng {

class Graphic : public Behaviour {
  public:
    void Fields(FieldVisitor& v) override;

    // Authored.
    /// Tint (0..1 each, alpha 0 = invisible).
    Color color = Color::white();
    /// Takes pointer events when active and enabled.
    bool raycastTarget = true;

    RectTransform* rectTransform() const { return AsRectTransform(transform()); }
    /// `color` times the tint a button puts on its target graphic.
    Color drawColor() const;
    /// Set by a Button on its target graphic (pressed, disabled); white when none.
    void SetTint(const Color& tint) { m_tint = tint; }

    /// Appends this graphic's triangles (its rect is laid out).
    virtual void Draw(UiPainter& painter) = 0;
    /// True when the graphic takes pointer events at screen point `p` (pixels, bottom-left origin).
    virtual bool Raycast(Vector2 p);

  private:
    Color m_tint = Color::white();
};

} // namespace eng
