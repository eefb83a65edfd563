#pragma once
// A downcast that tries the exact class first: what dynamic_cast gives, without its walk of the class
// tree when the object is of exactly that class (the usual case where the engine casts every frame:
// a scene's physics world, a rect transform in layout).
#include <typeinfo>

namespace eng {

template <class T, class B>
T* ExactFirstCast(B* p) {
    if (!p) return nullptr;
    if (typeid(*p) == typeid(T)) return static_cast<T*>(p);
    return dynamic_cast<T*>(p);
}

} // namespace eng
