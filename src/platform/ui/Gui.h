#pragma once
// Gui: immediate-mode overlay labels (a frame-rate counter, debug read-outs), drawn on top of every
// canvas. Call Gui::Label from a component's Update or LateUpdate (or a hook added with AddOnGui,
// called each frame after LateUpdate); the label shows for that frame only.
//
//   eng::Gui::Label({10, 10, 200, 30}, "FPS 60");   // pixels from the top-left of the window
//
// Style (font size in pixels, colour, alignment) is read when Label is called. Labels are not scaled by
// the canvas: they are for developers, and sharp at any size.
#include <functional>
#include <string>
#include <vector>

#include "platform/render/DrawList2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace eng {

class Gui {
  public:
    struct Style {
        int fontSize = 18; ///< pixels
        Color color = Color::white();
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool shadow = true; ///< a 1-pixel dark shadow, readable over any scene
    };
    static Style style;

    /// A label in `rect` (pixels from the top-left, y down) for this frame.
    static void Label(const Rect& rect, const std::string& text);
    /// A hook called every frame at frame step 7, after LateUpdate; returns an id for RemoveOnGui.
    static int AddOnGui(std::function<void()> fn);
    static void RemoveOnGui(int id);

    /// This frame's labels (tests).
    struct Entry {
        Rect rect;
        std::string text;
        Style style;
    };
    static const std::vector<Entry>& labels();

    // The UI subsystem: clear at the start of a frame, run hooks, draw.
    static void BeginFrame();
    static void RunHooks();
    static void Build(DrawList2D& out);
    static void Reset();
};

} // namespace eng
