#pragma once
// The reward wallet screen. Only what the ad layer uses is here so far: the current instance and the
// native-ad panel that the ad-network manager fills.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

class FirstSceneController : public eng::Behaviour {
    COMPONENT(FirstSceneController)
  public:
    /// The wallet screen that started last.
    static inline eng::Ref<FirstSceneController> Instance;

    // Authored: the native-ad panel.
    eng::Ref<eng::GameObject> adNativePanel; ///< activated once a native ad is on it
    eng::Ref<eng::RawImage> adIcon;          ///< the ad's icon
    eng::Ref<eng::RawImage> adChoices;       ///< the AdChoices logo
    eng::Ref<eng::Text> adHeadline;
    eng::Ref<eng::Text> adCallToAction;
    eng::Ref<eng::Text> adAdvertiser;

    void Fields(eng::FieldVisitor& v) override {
        v("adNativePanel", adNativePanel);
        v("adIcon", adIcon);
        v("adChoices", adChoices);
        v("adHeadline", adHeadline);
        v("adCallToAction", adCallToAction);
        v("adAdvertiser", adAdvertiser);
    }
    void Start() override;
};

} // namespace game
