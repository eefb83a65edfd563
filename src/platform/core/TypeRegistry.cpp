#include "platform/core/TypeRegistry.h"

#include <stdexcept>

#include "platform/core/GameObject.h"

namespace eng {

const char* ArgKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None:
        return "none";
    case ArgKind::Int:
        return "int";
    case ArgKind::Float:
        return "float";
    case ArgKind::String:
        return "string";
    case ArgKind::Bool:
        return "bool";
    case ArgKind::Object:
        return "object";
    }
    return "?";
}

int OpArgs::Int(const OpArg& a) {
    if (auto* i = std::get_if<int>(&a)) return *i;
    throw std::invalid_argument("the operation takes an int");
}
float OpArgs::Float(const OpArg& a) {
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
    throw std::invalid_argument("the operation takes a float");
}
bool OpArgs::Bool(const OpArg& a) {
    if (auto* b = std::get_if<bool>(&a)) return *b;
    throw std::invalid_argument("the operation takes a bool");
}
std::string OpArgs::String(const OpArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    throw std::invalid_argument("the operation takes a string");
}
Ref<GameObject> OpArgs::Object(const OpArg& a) {
    if (auto* o = std::get_if<Ref<GameObject>>(&a)) return *o;
    if (std::holds_alternative<std::monostate>(a)) return {};
    throw std::invalid_argument("the operation takes an object");
}

const Operation* TypeInfo::FindOperation(const std::string& op) const {
    auto it = operations.find(op);
    return it == operations.end() ? nullptr : &it->second;
}

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry r;
    return r;
}

const TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    TypeInfo* raw = info.get();
    m_byType[raw->type] = raw;
    // Two classes with one name (a test's local component, say): the first keeps the name.
    if (m_byName.count(raw->name))
        m_unnamed.push_back(std::move(info));
    else
        m_byName.emplace(raw->name, std::move(info));
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(const std::type_info& type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, i] : m_byName)
        out.push_back(n);
    return out;
}

} // namespace eng
