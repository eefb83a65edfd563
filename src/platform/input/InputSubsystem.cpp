// The input subsystem: subscribes Input to the window's SDL events, opens SDL's game-controller
// support in window runs, and applies the frame's input at frame step 1.
#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Window.h"

namespace eng {

namespace {

class InputSubsystem : public Subsystem {
  public:
    explicit InputSubsystem(Runtime& rt) {
        Input::Reset();
        m_listener = Window::AddEventListener([](const SDL_Event& e) { Input::HandleSdlEvent(e); });
        if (!rt.headless()) {
            // Connected pads arrive as SDL_CONTROLLERDEVICEADDED events once this is up (hot-plug too).
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
                m_controllers = true;
                if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) m_sensors = true;
            } else {
                Log::Info(std::string("Input: no game-controller support: ") + SDL_GetError());
            }
        }
    }
    ~InputSubsystem() override {
        Window::RemoveEventListener(m_listener);
        Input::Reset(); // closes the pads
        if (m_sensors) SDL_QuitSubSystem(SDL_INIT_SENSOR);
        if (m_controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    const char* name() const override { return "Input"; }
    // After the window (order 900) has pumped this frame's SDL events.
    void BeginFrame() override { Input::NewFrame(Time::unscaledDeltaTime()); }

  private:
    int m_listener = 0;
    bool m_controllers = false;
    bool m_sensors = false;
};

[[maybe_unused]] const bool kRegistered = RegisterSubsystem(
    SubsystemOrder::Input, [](Runtime& rt) { return std::make_unique<InputSubsystem>(rt); });

} // namespace

} // namespace eng
