#pragma once
// Objects the scene owns (game objects and components) and the weak handles everything else holds.
//
// A Ref<T> is an index into one handle table plus a generation, as in Box2D's ids: when its target is
// destroyed the slot's generation moves on and every Ref to it turns empty. Testing a Ref (`if (ref)`)
// is always safe; dereferencing an empty one throws MissingReference, which the engine's guard turns
// into a log line, so the operation stops and the frame goes on.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace eng {

/// Thrown when an empty Ref is dereferenced.
class MissingReference : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Thrown by checked index access (children, lists).
class IndexOutOfRange : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

class Object;

struct Handle {
    uint32_t index = 0; ///< 0 is the null handle
    uint32_t generation = 0;
    constexpr bool operator==(const Handle&) const = default;
};

/// The one table every Ref looks its target up in. Main thread only.
class HandleTable {
  public:
    static Handle Add(Object* object);
    static void Remove(Handle handle);
    /// The object `handle` names, or nullptr once it is gone. Inline: every Ref access comes here.
    static Object* Get(Handle handle) {
        if (handle.index == 0 || handle.index >= s_count) return nullptr;
        const Slot& s = s_slots[handle.index];
        return s.generation == handle.generation ? s.object : nullptr;
    }

    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };

  private:
    friend struct HandleStorage;
    // The table's slots as Get reads them, kept up to date by the table itself (Object.cpp); plain
    // values, so a handle looked up after the table is gone at exit finds nothing.
    static inline const Slot* s_slots = nullptr;
    static inline size_t s_count = 0;
};

/// Base of everything a scene owns and a Ref can point at.
class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return m_handle; }
    /// True between Destroy() and the end of the frame, when the object really goes.
    bool isBeingDestroyed() const { return m_beingDestroyed; }

  protected:
    friend class Runtime;
    friend class GameObject;
    bool m_beingDestroyed = false;

  private:
    Handle m_handle;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_handle(target ? static_cast<const Object*>(target)->handle() : Handle{}) {}
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The target, or nullptr once it is gone.
    T* get() const { return static_cast<T*>(HandleTable::Get(m_handle)); }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }

    /// A handle to the same target as a derived type; empty when it is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
    void Reset() { m_handle = {}; }
    Handle handle() const { return m_handle; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

  private:
    T& deref() const {
        T* p = get();
        if (!p) throw MissingReference("missing reference: the object was destroyed or never set");
        return *p;
    }
    Handle m_handle;
};

} // namespace eng
