// Finished web requests are delivered to the game at frame step 1, on the main thread.
#include "platform/core/Runtime.h"
#include "platform/net/Http.h"

namespace eng {
namespace {
class HttpSubsystem : public Subsystem {
  public:
    const char* name() const override { return "http"; }
    void BeginFrame() override { Http::DeliverResults(); }
};
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(SubsystemOrder::Http, [](Runtime&) { return std::make_unique<HttpSubsystem>(); });
} // namespace
} // namespace eng
