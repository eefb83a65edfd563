#pragma once
// Copies of object trees (Instantiate, prefab instances).
#include <chrono>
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

/// The copy CloneTrees makes, made a little at a time (a scene's copy kept ready for the next load).
/// The originals must stay as they are, and alive, until the copy is taken.
class TreesCopy {
  public:
    explicit TreesCopy(const std::vector<std::unique_ptr<GameObject>>& originals);
    ~TreesCopy();
    TreesCopy(const TreesCopy&) = delete;
    TreesCopy& operator=(const TreesCopy&) = delete;

    /// Copies for about `budget` (zero: to the end); true once the copy is complete. Throws as
    /// CloneTrees does, and then the copy can't go on.
    bool Step(std::chrono::nanoseconds budget);
    bool done() const { return m_done; }
    /// The copies of the originals, finished first when they are not yet.
    std::vector<std::unique_ptr<GameObject>> Take();

  private:
    struct Work;
    std::unique_ptr<Work> m_work;
    bool m_done = false;
};

} // namespace eng
