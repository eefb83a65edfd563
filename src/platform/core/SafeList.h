#pragma once
// SafeList: a list of pointers that its owner walks every frame while the items it calls may add or
// remove items (a component enabling another, a sound finishing and untracking itself).
//
// A pass (ForEach) visits the items that were in the list when it began, in order, each only if it is
// still in the list when its turn comes; items added during the pass wait for the next one. That is
// what walking a copy and looking each item up again gives, without the copy or the lookups: a removal
// during a pass leaves a hole that is skipped, and the holes are closed when the pass ends. Passes may
// nest. Adding an item already in the list does nothing. O(1) per visit; Add and Remove are O(n).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

template <class T>
class SafeList {
  public:
    /// The items in order. Between passes there are no holes; during a pass a removed item's slot
    /// reads nullptr until the pass ends.
    const std::vector<T*>& items() const { return m_items; }
    size_t size() const { return m_items.size() - m_holes.size(); }
    bool empty() const { return size() == 0; }

    bool Contains(const T* t) const {
        return t && std::find(m_items.begin(), m_items.end(), t) != m_items.end();
    }

    /// Room for `n` items, so adding (and removing during a pass) up to that many takes nothing from
    /// the heap.
    void Reserve(size_t n) {
        m_items.reserve(n);
        m_holes.reserve(n);
    }

    void Add(T* t) {
        if (!t || Contains(t)) return;
        m_items.push_back(t);
    }

    void Remove(T* t) {
        if (!t) return;
        if (m_depth == 0) {
            std::erase(m_items, t);
            return;
        }
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == t) {
                m_items[i] = nullptr;
                m_holes.push_back({i, t, ++m_removals});
            }
    }

    void Clear() {
        if (m_depth == 0) {
            m_items.clear();
            return;
        }
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]) Remove(m_items[i]);
    }

    /// Calls `fn(T&)` for each item as the header describes.
    template <class Fn>
    void ForEach(Fn&& fn) {
        const size_t n = m_items.size();
        const uint64_t began = m_removals;
        ++m_depth;
        struct Close {
            SafeList* list;
            ~Close() {
                if (--list->m_depth == 0) list->CloseHoles();
            }
        } close{this};
        for (size_t i = 0; i < n; ++i) {
            T* t = m_items[i];
            // A hole made during this pass: the item left, but it may have come back (it then runs
            // here, where it stood when the pass began).
            if (!t) t = Returned(i, began);
            if (t) fn(*t);
        }
    }

  private:
    struct Hole {
        size_t index;
        T* item;
        uint64_t removal; ///< m_removals when it was made
    };

    T* Returned(size_t index, uint64_t passBegan) const {
        for (const Hole& h : m_holes)
            if (h.index == index) return h.removal > passBegan && Contains(h.item) ? h.item : nullptr;
        return nullptr;
    }

    void CloseHoles() {
        if (m_holes.empty()) return;
        std::erase(m_items, nullptr);
        m_holes.clear();
    }

    std::vector<T*> m_items;
    std::vector<Hole> m_holes; ///< slots emptied while passes run
    uint64_t m_removals = 0;   ///< holes made so far (orders them against the passes' starts)
    int m_depth = 0;           ///< passes running (they may nest)
};

} // namespace eng
