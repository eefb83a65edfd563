#pragma once
// Copies of object trees (Instantiate, prefab instances).
#include <memory>
#include <vector>

namespace eng {

class GameObject;

/// Copies a tree with its components and field values, pointing references inside the tree at the
/// copy, without waking it. Throws when a component's class can't be created.
std::unique_ptr<GameObject> CloneTree(const GameObject& original);
/// Copies several trees at once (a scene's roots): references from one tree into another point at
/// the other's copy.
std::vector<std::unique_ptr<GameObject>>
CloneTrees(const std::vector<std::unique_ptr<GameObject>>& originals);

} // namespace eng
