#pragma once
// Window: the SDL2 window and its OpenGL context (window runs only; headless runs have none).
//
// Each frame (frame step 1) the window pumps SDL's events: a quit request calls Runtime::Quit(0);
// F11 and Alt+Enter toggle fullscreen; a resize updates Screen; every event (including those) is then
// passed to the listeners, in the order they were added. Input and UI modules subscribe here:
//
//   m_listener = eng::Window::AddEventListener([this](const SDL_Event& e) { OnEvent(e); });
//   ...
//   eng::Window::RemoveEventListener(m_listener);   // in the destructor
//
// Listeners are kept apart from the window itself, so a module can subscribe whether or not a window
// exists (headless: nothing calls them). DispatchEvent feeds an event through the same path, for
// injected input.
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/core/FramePacer.h"
#include "platform/core/Runtime.h"

namespace eng {

class Window : public Subsystem {
  public:
    using EventListener = std::function<void(const SDL_Event&)>;
    /// Adds a listener for every SDL event of window runs; returns an id for RemoveEventListener.
    static int AddEventListener(EventListener listener);
    static void RemoveEventListener(int id);
    /// Passes `e` to every listener (as the window does with real events).
    static void DispatchEvent(const SDL_Event& e);

    /// The window of the current run, or null (headless, or no window could be opened).
    static Window* Current() { return s_current; }

    explicit Window(Runtime& rt);
    ~Window() override;
    const char* name() const override { return "Window"; }
    void BeginFrame() override;

    /// False when SDL could not give a window and a GL 3.3 context (the run goes on without drawing).
    bool ok() const { return m_window != nullptr && m_gl != nullptr; }
    /// Drawable size in pixels.
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool fullscreen() const { return m_fullscreen; }
    void SetFullscreen(bool on);
    void SetSize(int width, int height);
    void ToggleFullscreen() { SetFullscreen(!m_fullscreen); }
    /// Syncs presenting to the display (default on). False when the driver refuses (harmless).
    bool SetVSync(bool on);
    /// Presents the frame (called by the renderer, at the end of its render step or late: Renderer.h),
    /// then waits as the frame cap (RuntimeOptions::maxFps) asks.
    void Swap();
    /// Frames presented so far.
    uint64_t framesPresented() const { return m_framesPresented; }

  private:
    void RefreshSize();

    static inline Window* s_current = nullptr;
    Runtime& m_rt;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_gl = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_fullscreen = false;
    uint64_t m_lastCounter = 0;
    FramePacer m_pacer;
    bool m_presented = false; ///< the first frame has been shown (its time is logged)
    uint64_t m_framesPresented = 0;
};

} // namespace eng
