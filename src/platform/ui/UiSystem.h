#pragma once
// UiSystem: the UI's place in the frame.
//   step 1 (BeginFrame)   last frame's immediate-mode labels are cleared;
//   step 5 (AfterUpdate)  canvases are laid out and pointer events dispatched (EventSystem.h);
//   step 7 (Animate)      animators and animations advance; after LateUpdate the Gui hooks run;
//   step 8 (render)       the renderer calls the draw sources: canvases (order 0), then the labels
//                         (order 1000), into its DrawList2D. Headless runs draw nothing; layout
//                         happens on demand (queries) and at step 5.
// Window runs forward SDL text and key events to the selected input field.
#include "platform/core/Runtime.h"
#include "platform/render/DrawList2D.h"

namespace eng {

class UiSystem : public Subsystem {
  public:
    static constexpr int kCanvasDrawOrder = 0;
    static constexpr int kGuiDrawOrder = 1000;

    explicit UiSystem(Runtime& rt);
    ~UiSystem() override;
    const char* name() const override { return "UI"; }
    void BeginFrame() override;
    void AfterUpdate() override;
    void Animate(float dt) override;
    void AfterLateUpdate() override;

    /// Lays out every canvas and appends their triangles (what the canvas draw source does).
    static void BuildCanvases(DrawList2D& out);

  private:
    int m_canvasSource = 0;
    int m_guiSource = 0;
    int m_listener = 0;
};

} // namespace eng
