/*
 * Applies three stored switches once, at start: first the ambient sound, then two effects on the
 * camera. The sound comes first, so it is already set if the camera lookup throws.
 */
#include "vehicle/SettingsLoader.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Bloom.h"
#include "platform/render/SunShafts.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(SettingsLoader)

void SettingsLoader::Fields(eng::FieldVisitor& v) {
    v("AmbiantSound", AmbiantSound);
    v("mainCamera", mainCamera);
}

void SettingsLoader::Start() {
    if (AmbiantSound) {
        if (eng::Prefs::GetInt(keys::AmbientSound, 0) == keys::Owned)
            AmbiantSound->Play();
        else
            AmbiantSound->Stop();
    }
    if (!mainCamera)
        if (auto tagged = eng::GameObject::FindWithTag("MainCamera"))
            mainCamera = tagged->GetComponent<eng::Camera>();
    // Also reached when the tagged object exists but carries no camera.
    if (!mainCamera) throw eng::MissingReference("SettingsLoader: no camera tagged \"MainCamera\"");
    const bool shafts = eng::Prefs::GetInt(keys::Shaft, 0) == keys::Owned;
    const bool bloom = eng::Prefs::GetInt(keys::amplifyColor, 0) == keys::Owned;
    // Both effects are optional: a camera without the component is skipped and its switch has no
    // effect.
    if (auto effect = mainCamera->GetComponent<eng::SunShafts>()) effect->SetEnabled(shafts);
    if (auto effect = mainCamera->GetComponent<eng::Bloom>()) effect->SetEnabled(bloom);
}

} // namespace game
