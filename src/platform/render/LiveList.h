#pragma once
// The enabled-and-active instances of one render component class, kept by OnEnable/OnDisable, so the
// renderer walks only what draws. Insertion order is kept (the last enabled camera wins a depth tie).
#include <algorithm>
#include <vector>

namespace eng {

template <class T>
class LiveList {
  public:
    static const std::vector<T*>& items() { return List(); }
    static void Add(T* t) {
        auto& l = List();
        if (std::find(l.begin(), l.end(), t) == l.end()) l.push_back(t);
    }
    static void Remove(T* t) { std::erase(List(), t); }

  private:
    static std::vector<T*>& List() {
        static std::vector<T*> l;
        return l;
    }
};

} // namespace eng
