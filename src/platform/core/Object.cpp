#include "platform/core/Object.h"

#include <vector>

namespace eng {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1); // slot 0 is never used
    std::vector<uint32_t> freeList;
    size_t live = 0;
};
Table& TheTable() {
    static Table t;
    return t;
}
} // namespace

Handle HandleTable::Add(Object* object) {
    Table& t = TheTable();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].object = object;
    ++t.live;
    return {index, t.slots[index].generation};
}

void HandleTable::Remove(Handle handle) {
    Table& t = TheTable();
    if (handle.index == 0 || handle.index >= t.slots.size()) return;
    Slot& s = t.slots[handle.index];
    if (s.generation != handle.generation) return;
    s.object = nullptr;
    ++s.generation;
    t.freeList.push_back(handle.index);
    --t.live;
}

Object* HandleTable::Get(Handle handle) {
    Table& t = TheTable();
    if (handle.index == 0 || handle.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[handle.index];
    return s.generation == handle.generation ? s.object : nullptr;
}

Object::Object() : m_handle(HandleTable::Add(this)) {}
Object::~Object() {
    HandleTable::Remove(m_handle);
}

} // namespace eng
