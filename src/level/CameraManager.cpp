/*
 * Switches between scene cameras that are looked up by object name. Start launches a coroutine
 * that sizes Cams with empty entries, waits for the end of the frame and then fills them in.
 * NextCam advances the shared CameraID and hands it to ActivateCam, which does the actual
 * switching.
 */
#include "level/CameraManager.h"

#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"

namespace game {

REGISTER_COMPONENT(CameraManager)

void CameraManager::Fields(eng::FieldVisitor& v) {
    v(FIELD(camerasName));
    v(FIELD(Cams));
    v(FIELD(canChangeCamera));
    v(FIELD(CameraID));
}

void CameraManager::Operations(eng::OperationTable<CameraManager>& ops) {
    ops.Add("NextCam", &CameraManager::NextCam);
    ops.Add("ActivateCam", &CameraManager::ActivateCam);
}

void CameraManager::Start() {
    StartCoroutine(FindCameras(), "FindCameras");
}

eng::Routine CameraManager::FindCameras() {
    Cams.assign(camerasName.size(), {});
    canChangeCamera = true;
    co_await eng::EndOfFrame();
    // Both sizes bound the loop, since either list may change while the coroutine is suspended.
    for (size_t i = 0; i < camerasName.size() && i < Cams.size(); ++i) {
        auto object = eng::GameObject::Find(camerasName[i]);
        Cams[i] = object ? object->GetComponent<eng::Camera>() : eng::Ref<eng::Camera>();
    }
}

void CameraManager::NextCam() {
    if (!canChangeCamera || Cams.empty()) return;
    ++CameraID;
    // With three cameras, going on from index 2 gives 3, which wraps to 0.
    if (CameraID >= static_cast<int>(Cams.size()) || CameraID < 0) CameraID = 0;
    ActivateCam(CameraID);
}

void CameraManager::ActivateCam(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Cams.size())
        throw eng::IndexOutOfRange("CameraManager: camera " + std::to_string(index) + " of " +
                                   std::to_string(Cams.size()));
    eng::Camera& chosen = *Cams[static_cast<size_t>(index)]; // a name that found no camera stops here
    for (auto& cam : Cams)
        if (cam) cam->SetEnabled(false);
    // The loop switched this camera off too, so enabling it has to come last.
    chosen.SetEnabled(true);
}

} // namespace game
