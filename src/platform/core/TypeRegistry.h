#pragma once
// The registry of component classes: name -> factory, the callbacks a class overrides, and the
// operations a button may call from scene data (OperationTable.h).
//
//   // LevelLoader.h
//   class LevelLoader : public eng::Behaviour {
//       COMPONENT(LevelLoader)
//     public:
//       void BackToHome();
//       static void Operations(eng::OperationTable<LevelLoader>& ops);
//   };
//   // LevelLoader.cpp
//   REGISTER_COMPONENT(LevelLoader)
//   void LevelLoader::Operations(eng::OperationTable<LevelLoader>& ops) {
//       ops.Add("BackToHome", &LevelLoader::BackToHome);
//   }
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Component.h"
#include "platform/core/OperationTable.h"
#include "platform/core/Transform.h"

namespace eng {

class GameObject;

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create; ///< empty for abstract classes
    uint32_t callbacks = kCallsAll;
    bool isTransform = false;
    std::map<std::string, Operation> operations;
    const TypeInfo* base = nullptr; ///< unused for now; operations are per class

    const Operation* FindOperation(const std::string& op) const;
};

template <class T>
constexpr uint32_t CallbackMaskOf() {
    uint32_t m = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) m |= kCallsUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>)
            m |= kCallsFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) m |= kCallsLateUpdate;
    }
    return m;
}

class TypeRegistry {
  public:
    static TypeRegistry& Get();

    template <class T>
    const TypeInfo& Ensure() {
        auto it = m_byType.find(typeid(T));
        if (it != m_byType.end()) return *it->second;
        auto info = std::make_unique<TypeInfo>();
        info->name = TypeNameOf<T>();
        info->type = typeid(T);
        if constexpr (!std::is_abstract_v<T>) info->create = [] { return std::make_unique<T>(); };
        info->callbacks = CallbackMaskOf<T>();
        info->isTransform = std::is_base_of_v<Transform, T>;
        if constexpr (requires(OperationTable<T> & t) { T::Operations(t); }) {
            OperationTable<T> table(info->operations);
            T::Operations(table);
        }
        return Add(std::move(info));
    }
    template <class T>
    bool Register() {
        Ensure<T>();
        return true;
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(const std::type_info& type) const;
    /// The info of a live component (its dynamic type).
    const TypeInfo* Of(const Component& c) const { return Find(typeid(c)); }
    std::vector<std::string> Names() const;

    /// What is wrong with the registrations: two classes under one name (the later one can't be
    /// found by name). Empty when all is well.
    const std::vector<std::string>& problems() const { return m_problems; }
    /// Throws std::logic_error naming the problem when a name is registered twice or nothing is
    /// registered at all (a program linked without the libraries' registrations). Runs when a
    /// Runtime starts.
    void CheckAtStartUp() const;

  private:
    const TypeInfo& Add(std::unique_ptr<TypeInfo> info);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> m_byName;
    std::unordered_map<std::type_index, TypeInfo*> m_byType;
    std::vector<std::unique_ptr<TypeInfo>> m_unnamed;
    std::vector<std::string> m_problems;
};

#define ENG_CONCAT_INNER(a, b) a##b
#define ENG_CONCAT(a, b) ENG_CONCAT_INNER(a, b)
/// Registers a component class from a static initialiser (libraries are linked whole).
#define REGISTER_COMPONENT(ClassName)                                                                        \
    namespace {                                                                                              \
    [[maybe_unused]] const bool ENG_CONCAT(kRegistered_,                                                     \
                                           __COUNTER__) = ::eng::TypeRegistry::Get().Register<ClassName>();  \
    }

} // namespace eng

#include "platform/core/GameObject.h"

namespace eng {
template <class T>
T& GameObject::AddComponent() {
    const TypeInfo& info = TypeRegistry::Get().Ensure<T>();
    auto c = std::make_unique<T>();
    T& ref = *c;
    AdoptComponent(std::move(c), info.callbacks);
    return ref;
}
} // namespace eng
