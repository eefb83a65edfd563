/*
 * Keeps the table that turns handles into object pointers. An Object takes a slot when constructed
 * and gives it back when destroyed; freed slots are reused under a new generation, so old handles
 * no longer match.
 */
#include "platform/core/Object.h"

#include <vector>

namespace eng {

/// The slots behind HandleTable. Get reads them through the table's mirror of their place and size.
struct HandleStorage {
    std::vector<HandleTable::Slot> slots = std::vector<HandleTable::Slot>(1); // slot 0 is never used
    std::vector<uint32_t> freeList;
    size_t live = 0;

    HandleStorage() { Publish(); }
    ~HandleStorage() {
        HandleTable::s_slots = nullptr;
        HandleTable::s_count = 0;
    }
    // Must follow any growth of `slots`, since the vector may move and leave Get reading freed
    // memory.
    void Publish() const {
        HandleTable::s_slots = slots.data();
        HandleTable::s_count = slots.size();
    }
};

namespace {
HandleStorage& TheTable() {
    static HandleStorage t;
    return t;
}
} // namespace

Handle HandleTable::Add(Object* object) {
    HandleStorage& t = TheTable();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
        t.Publish();
    }
    t.slots[index].object = object;
    ++t.live;
    return {index, t.slots[index].generation};
}

void HandleTable::Remove(Handle handle) {
    HandleStorage& t = TheTable();
    if (handle.index == 0 || handle.index >= t.slots.size()) return;
    HandleTable::Slot& s = t.slots[handle.index];
    // A stale handle must not free a slot that now has a new owner.
    if (s.generation != handle.generation) return;
    s.object = nullptr;
    // After {5, 1} is removed, slot 5 is reused as {5, 2}, and a Ref still holding {5, 1} finds
    // nothing.
    ++s.generation;
    t.freeList.push_back(handle.index);
    --t.live;
}

Object::Object() : m_handle(HandleTable::Add(this)) {}
Object::~Object() {
    // Runs after the derived destructors, so the handle still resolves while they execute.
    HandleTable::Remove(m_handle);
}

} // namespace eng
