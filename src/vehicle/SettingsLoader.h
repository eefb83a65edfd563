#pragma once
// A level scene's graphics and ambience switches, read once at start: the ambient sound plays when
// "AmbientSound" is 3, the camera's light shafts are on when "Shaft" is 3 and its bloom when
// "amplifyColor" is 3. With nothing stored all three are off.
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"

namespace game {

class SettingsLoader : public eng::Behaviour {
    COMPONENT(SettingsLoader)
  public:
    eng::Ref<eng::AudioSource> AmbiantSound; ///< the level's ambience
    eng::Ref<eng::Camera> mainCamera;        ///< may be left empty: the camera tagged "MainCamera"

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
};

} // namespace game
