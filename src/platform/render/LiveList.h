#pragma once
// The enabled-and-active instances of one render component class, kept by OnEnable/OnDisable, so the
// renderer walks only what draws. Insertion order is kept (the last enabled camera wins a depth tie).
// One SafeList per class (platform/core/SafeList.h): walk it with ForEach when the walk may enable or
// disable instances.
#include <vector>

#include "platform/core/SafeList.h"

namespace eng {

template <class T>
class LiveList {
  public:
    static const std::vector<T*>& items() { return List().items(); }
    static void Add(T* t) { List().Add(t); }
    static void Remove(T* t) { List().Remove(t); }
    template <class Fn>
    static void ForEach(Fn&& fn) {
        List().ForEach(std::forward<Fn>(fn));
    }

  private:
    static SafeList<T>& List() {
        static SafeList<T> l;
        return l;
    }
};

} // namespace eng
