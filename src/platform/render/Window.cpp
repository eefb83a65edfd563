/*
 * Opens the SDL window with its GL context, feeds SDL's events to the engine and presents finished
 * frames. The constructor also gives the runtime its frame clock, which the destructor takes back.
 * From then on BeginFrame drains the event queue and Swap shows the frame, then paces the loop.
 * The listener list is shared by the whole process and has no lock, so adding, removing and
 * dispatching belong on one thread.
 */
#include "platform/render/Window.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/core/Guard.h"
#include "platform/core/Log.h"
#include "platform/os/Product.h"
#include "platform/render/Screen.h"

namespace eng {

namespace {
/// Set while the program's statics are made, before main: the start of a run as a player sees it.
const std::chrono::steady_clock::time_point s_programStart = std::chrono::steady_clock::now();
} // namespace

namespace {
struct ListenerEntry {
    int id;
    Window::EventListener fn;
};
// A function-local static is built on first use, so a listener can be added even while other
// statics are still being initialised.
std::vector<ListenerEntry>& Listeners() {
    static std::vector<ListenerEntry> l;
    return l;
}
// Ids count up and are not handed out again, so a late removal can't hit a newer listener.
int g_nextListener = 1;

float DisplayDpi(SDL_Window* w) {
    float ddpi = 0, hdpi = 0, vdpi = 0;
    int display = w ? SDL_GetWindowDisplayIndex(w) : 0;
    if (display < 0) display = 0;
    if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) != 0) return Screen::kFallbackDpi;
    // The diagonal figure is preferred, then the horizontal one: 0 and 96 give 96, while 0 and 0
    // give the fallback.
    float dpi = ddpi > 0 ? ddpi : hdpi;
    return dpi > 1.0f ? dpi : Screen::kFallbackDpi;
}

// Window runs only: headless runs get no window subsystem (its place: SubsystemOrder).
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(SubsystemOrder::Window, [](Runtime& rt) -> std::unique_ptr<Subsystem> {
        if (rt.headless()) return nullptr;
        return std::make_unique<Window>(rt);
    });
} // namespace

int Window::AddEventListener(EventListener listener) {
    int id = g_nextListener++;
    Listeners().push_back({id, std::move(listener)});
    return id;
}

void Window::RemoveEventListener(int id) {
    std::erase_if(Listeners(), [id](const ListenerEntry& e) { return e.id == id; });
}

void Window::DispatchEvent(const SDL_Event& e) {
    auto& l = Listeners();
    // Indexing with the size read anew stays valid when an added listener makes the vector
    // reallocate; that listener gets this event too. The copy keeps a callable alive while it
    // removes itself.
    for (size_t i = 0; i < l.size(); ++i) {
        auto fn = l[i].fn; // a listener may add or remove listeners
        Guarded("Window", "EventListener", [&] {
            if (fn) fn(e);
        });
    }
}

// Each early return leaves both handles null, so ok() is false, and neither s_current nor the
// frame clock is set.
Window::Window(Runtime& rt) : m_rt(rt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Window: SDL video failed to start: ") + SDL_GetError());
        return;
    }
    // SDL reads these attributes when it creates the window and context, so they must come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    const auto& o = rt.options();
    int w = o.windowWidth > 0 ? o.windowWidth : Screen::kDefaultWidth;
    int h = o.windowHeight > 0 ? o.windowHeight : Screen::kDefaultHeight;
    m_window =
        SDL_CreateWindow(Product::Get().windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        Log::Error(std::string("Window: no window: ") + SDL_GetError());
        return;
    }
    m_gl = SDL_GL_CreateContext(m_window);
    if (!m_gl) {
        Log::Error(std::string("Window: no OpenGL 3.3 core context: ") + SDL_GetError());
        // BeginFrame, Swap and the size methods test m_window alone, so a window without a context
        // must not remain.
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        return;
    }
    SDL_GL_MakeCurrent(m_window, m_gl);
    if (SDL_GL_SetSwapInterval(1) != 0) Log::Info("Window: vsync not available; frames are not synced");
    s_current = this;
    RefreshSize();
    // A frame cap for displays that do not pace the frames (a virtual display ignores vsync); with
    // working vsync at the same rate it never waits.
    double cap = o.maxFps;
    // A negative cap means the display's refresh rate: -1 on a 144 Hz display gives 144, and an
    // unknown rate gives 60.
    if (cap < 0) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(m_window);
        cap = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                  ? mode.refresh_rate
                  : 60;
    }
    m_pacer.SetFps(cap);

    // Taken last, so the first frame's delta leaves out the time spent opening the window.
    m_lastCounter = SDL_GetPerformanceCounter();
    rt.SetFrameClock([this] {
        uint64_t now = SDL_GetPerformanceCounter();
        double dt =
            static_cast<double>(now - m_lastCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
        m_lastCounter = now;
        return static_cast<float>(dt);
    });
}

Window::~Window() {
    // The clock's lambda holds this pointer and must go before the object does. If another window
    // has become current, the clock is that one's and stays.
    if (s_current == this) {
        s_current = nullptr;
        m_rt.SetFrameClock(nullptr);
    }
    if (m_gl) SDL_GL_DeleteContext(m_gl);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::RefreshSize() {
    if (!m_window) return;
    // Drawable pixels can exceed the window's size units: 1280 × 720 at a scale of 2 gives 2560 ×
    // 1440.
    SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
    m_fullscreen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    Screen::SetFromWindow(m_width, m_height, DisplayDpi(m_window), m_fullscreen);
}

void Window::SetFullscreen(bool on) {
    if (!m_window) return;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("Window: fullscreen switch failed: ") + SDL_GetError());
    // Runs after a failed switch too, so m_fullscreen follows the window's real flags and the next
    // toggle starts from them.
    RefreshSize();
}

void Window::SetSize(int width, int height) {
    if (!m_window) return;
    SDL_SetWindowSize(m_window, width, height);
    RefreshSize();
}

void Window::BeginFrame() {
    if (!m_window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            m_rt.Quit(0);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
                e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                RefreshSize();
            break;
        case SDL_KEYDOWN:
            // A held key sends repeated key-down events; without the repeat test the mode would
            // flip back and forth.
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                  (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                ToggleFullscreen();
            break;
        default:
            break;
        }
        // Dispatched after the switch, so listeners already see the new Screen size on a resize.
        DispatchEvent(e);
    }
}

bool Window::SetVSync(bool on) {
    return m_gl && SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void Window::Swap() {
    if (!m_window) return;
    SDL_GL_SwapWindow(m_window);
    ++m_framesPresented;
    if (!m_presented) {
        m_presented = true;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s_programStart)
                .count();
        char line[96];
        std::snprintf(line, sizeof line, "Window: first frame on screen %.0f ms after start", ms);
        Log::Info(line);
    }
    // Waiting after the swap delays the next frame, not the one just finished.
    m_pacer.Wait();
}

} // namespace eng
