/*
 * Connects the UI to the frame loop, the 2D renderer and the window's events. The constructor
 * registers two draw sources and an event listener, and the destructor removes them by the ids
 * kept in the members. BuildCanvases does the canvas drawing: it takes the root canvases in order,
 * lays each one out and lets its graphics draw through one shared painter.
 */
#include "platform/ui/UiSystem.h"

#include <SDL.h>

#include "platform/core/GameObject.h"
#include "platform/core/Guard.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Gui.h"
#include "platform/ui/InputField.h"

namespace eng {

namespace {
// The initialiser registers the factory during static initialisation; the variable exists only for
// that effect, hence maybe_unused.
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(SubsystemOrder::Ui, [](Runtime& rt) { return std::make_unique<UiSystem>(rt); });
}

UiSystem::UiSystem(Runtime&) {
    // Each source leaves the list's texture and scissor as it found them (none), so sources after it
    // draw plain colour unless they choose a texture.
    m_canvasSource = AddDraw2DSource(kCanvasDrawOrder, [](DrawList2D& out) {
        BuildCanvases(out);
        out.SetTexture(nullptr);
        out.ClearScissor();
    });
    m_guiSource = AddDraw2DSource(kGuiDrawOrder, [](DrawList2D& out) {
        Gui::Build(out);
        out.SetTexture(nullptr);
        out.ClearScissor();
    });
    m_listener = Window::AddEventListener([](const SDL_Event& e) {
        // Key releases and mouse events stop here; text and key presses go on only if the selected
        // object has an InputField.
        if (e.type != SDL_TEXTINPUT && e.type != SDL_KEYDOWN) return;
        if (auto sel = EventSystem::selected())
            if (auto field = sel->GetComponent<InputField>())
                Guarded("InputField", "HandleSdlEvent", [&] { field->HandleSdlEvent(e); });
    });
}

UiSystem::~UiSystem() {
    RemoveDraw2DSource(m_canvasSource);
    RemoveDraw2DSource(m_guiSource);
    Window::RemoveEventListener(m_listener);
    EventSystem::Reset();
    Gui::Reset();
}

void UiSystem::BeginFrame() {
    Gui::BeginFrame();
}

void UiSystem::AfterUpdate() {
    EventSystem::Dispatch();
}

void UiSystem::Animate(float dt) {
    Animator::AdvanceAll(dt, Time::unscaledDeltaTime());
}

void UiSystem::AfterLateUpdate() {
    Gui::RunHooks();
}

void UiSystem::BuildCanvases(DrawList2D& out) {
    UiPainter painter(out, static_cast<float>(Screen::height()));
    // The lists are kept from frame to frame; a build started from inside a draw gets its own.
    static std::vector<Canvas*> keptCanvases;
    static std::vector<Graphic*> keptGraphics;
    static int depth = 0;
    std::vector<Canvas*> ownCanvases;
    std::vector<Graphic*> ownGraphics;
    // The outermost build sees depth 0 and reuses the static lists; a nested one sees 1 or more
    // and uses its own, so it can't overwrite a list the outer loop is still walking.
    std::vector<Canvas*>& canvases = depth == 0 ? keptCanvases : ownCanvases;
    std::vector<Graphic*>& graphics = depth == 0 ? keptGraphics : ownGraphics;
    // Raised only after the lists are chosen, and lowered by the destructor even when an exception
    // leaves the build.
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } inBuild;
    Canvas::RootCanvasesInOrder(canvases);
    for (Canvas* c : canvases) {
        // Emptied for each canvas, so a graphic isn't drawn again with the next one; the capacity
        // stays for reuse.
        graphics.clear();
        c->LayoutTree(&graphics);
        for (Graphic* g : graphics)
            Guarded(g->typeName(), "Draw", [&] { g->Draw(painter); });
    }
}

} // namespace eng
