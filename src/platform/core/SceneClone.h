#pragma once
// Copies of object trees (Instantiate, prefab instances).
#include <memory>

namespace eng {

class GameObject;

/// Copies a tree with its components and field values, pointing references inside the tree at the
/// copy, without waking it. Throws when a component's class can't be created.
std::unique_ptr<GameObject> CloneTree(const GameObject& original);

} // namespace eng
