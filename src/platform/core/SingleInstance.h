#pragma once
// The single-instance rule of the persistent managers: the first one survives every scene change;
// a later copy destroys its own object.
//
//   void Awake() override { if (!ClaimSingleInstance(Instance, *this)) return; ... }
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"

namespace eng {

/// Makes `self` the instance and keeps its object across scene loads; returns false (and destroys
/// the object) when another live instance exists.
template <class T>
bool ClaimSingleInstance(Ref<T>& instance, T& self) {
    if (instance && instance.get() != &self) {
        Destroy(self.gameObject());
        return false;
    }
    instance = Ref<T>(&self);
    GameObject* root = &self.gameObject();
    while (root->parent())
        root = root->parent();
    DontDestroyOnLoad(*root);
    return true;
}

} // namespace eng
