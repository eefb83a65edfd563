#pragma once
// A headless run with a canvas scene: screen size set per test, pointers injected in screen pixels
// (bottom-left origin, as the UI's world space).
#include "core/CoreFixture.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace testing_ui {

class UiTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        eng::Screen::SetHeadless(1280, 720);
        CoreTest::SetUp();
    }
    void TearDown() override {
        CoreTest::TearDown();
        eng::Screen::SetHeadless(1280, 720);
    }
    eng::RectTransform& Rt(const std::string& path) {
        auto* rt = dynamic_cast<eng::RectTransform*>(&Obj(path).transform());
        if (!rt) throw std::runtime_error(path + " has no RectTransform");
        return *rt;
    }
    /// One pointer event, dispatched in the next frame.
    void Pointer(int id, eng::PointerPhase phase, float x, float y) {
        eng::EventSystem::InjectPointer(id, phase, x, y);
        Frames(1);
    }
};

/// A canvas object entry with `children` (JSON text of the child entries).
inline std::string CanvasScene(const std::string& children) {
    return R"({"objects": [{"id": 1, "name": "Canvas", "transform": {"type": "RectTransform"},
              "components": [{"type": "Canvas"}], "children": [)" +
           children + "]}]}";
}

/// A UI child entry: a rect of `size` at `pos` (UI units, anchors and pivot centred) with components.
inline std::string Box(const std::string& name, const std::string& pos, const std::string& size,
                       const std::string& components, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "transform": {"type": "RectTransform", "anchoredPosition": )" +
           pos + R"(, "sizeDelta": )" + size + R"(}, "components": [)" + components + "]" + extra + "}";
}

} // namespace testing_ui
