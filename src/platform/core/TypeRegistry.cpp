/*
 * Keeps one TypeInfo per registered component class, finds it by name or by C++ type, and unpacks
 * operation arguments into the type an operation asks for. Add feeds both indexes: the type index
 * takes each class it is given, while the name index owns the first class under a name and later
 * ones go to a side list. A clash is only recorded at that point, since registration can run in
 * static initialisers, and CheckAtStartUp later turns the records into one exception.
 */
#include "platform/core/TypeRegistry.h"

#include <cstdlib>
#include <cxxabi.h>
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
    // A whole number may arrive as an int, so 2 becomes 2.0f here; Int makes no such allowance for
    // a float.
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
    // An argument left unset counts as no object and gives an empty Ref, not an error.
    if (std::holds_alternative<std::monostate>(a)) return {};
    throw std::invalid_argument("the operation takes an object");
}

const Operation* TypeInfo::FindOperation(const std::string& op) const {
    auto it = operations.find(op);
    return it == operations.end() ? nullptr : &it->second;
}

namespace {
std::string Demangled(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    // The demangler allocates its result with malloc, so it must go back through free; on failure
    // the raw name is used and freeing null does nothing.
    std::free(d);
    return out;
}
} // namespace

TypeRegistry& TypeRegistry::Get() {
    // Built on the first call, so registrations in static initialisers of other source files work
    // in whatever order they run.
    static TypeRegistry r;
    return r;
}

const TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    TypeInfo* raw = info.get();
    m_byType[raw->type] = raw;
    // Two classes with one name: the first keeps it, and the clash stops the next Runtime's start.
    if (auto it = m_byName.find(raw->name); it != m_byName.end()) {
        m_problems.push_back("component name '" + raw->name + "' is registered by two classes (" +
                             Demangled(it->second->type.name()) + " and " + Demangled(raw->type.name()) +
                             ")");
        // Still owned here, because m_byType holds a bare pointer to it.
        m_unnamed.push_back(std::move(info));
    } else {
        m_byName.emplace(raw->name, std::move(info));
    }
    return *raw;
}

void TypeRegistry::CheckAtStartUp() const {
    if (m_byName.empty())
        throw std::logic_error("no component class is registered: the program was linked without the "
                               "libraries' registrations (link the engine and game libraries whole)");
    if (!m_problems.empty()) {
        std::string all;
        for (auto& p : m_problems)
            all += (all.empty() ? "" : "; ") + p;
        throw std::logic_error(all);
    }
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
