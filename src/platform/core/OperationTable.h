#pragma once
// The operations a button may call from scene data, listed once per class:
//
//   static void Operations(eng::OperationTable<LevelLoader>& ops) {
//       ops.Add("BackToHome", &LevelLoader::BackToHome);          // no argument
//       ops.Add("SelectLevel", &LevelLoader::SelectLevel);        // one int
//   }
//
// An operation takes no argument or one of: int, float, bool, std::string (by value or const&),
// Ref<GameObject>.
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/core/Object.h"

namespace eng {

class Component;
class GameObject;

/// The argument a scene gives a bound operation.
using OpArg = std::variant<std::monostate, int, float, std::string, bool, Ref<GameObject>>;

enum class ArgKind { None, Int, Float, String, Bool, Object };
const char* ArgKindName(ArgKind k);

struct Operation {
    ArgKind arg = ArgKind::None;
    /// Calls the operation on `target` (of the class that listed it); throws on a wrong argument.
    std::function<void(Component& target, const OpArg& arg)> call;
};

/// Argument conversions shared by every table (int -> float allowed; anything else must match).
struct OpArgs {
    static int Int(const OpArg& a);
    static float Float(const OpArg& a);
    static bool Bool(const OpArg& a);
    static std::string String(const OpArg& a);
    static Ref<GameObject> Object(const OpArg& a);
};

namespace detail {
/// The argument kind of a parameter type, and its conversion from an OpArg.
template <class A>
struct OpParam;
template <>
struct OpParam<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int From(const OpArg& a) { return OpArgs::Int(a); }
};
template <>
struct OpParam<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float From(const OpArg& a) { return OpArgs::Float(a); }
};
template <>
struct OpParam<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool From(const OpArg& a) { return OpArgs::Bool(a); }
};
template <>
struct OpParam<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static std::string From(const OpArg& a) { return OpArgs::String(a); }
};
template <>
struct OpParam<Ref<GameObject>> {
    static constexpr ArgKind kind = ArgKind::Object;
    static Ref<GameObject> From(const OpArg& a) { return OpArgs::Object(a); }
};
} // namespace detail

template <class T>
class OperationTable {
  public:
    explicit OperationTable(std::map<std::string, Operation>& out) : m_out(out) {}

    /// Lists `fn` under `name`: a member of T taking nothing or one supported argument.
    template <class... Args>
    void Add(const std::string& name, void (T::*fn)(Args...)) {
        static_assert(sizeof...(Args) <= 1, "an operation takes at most one argument");
        if constexpr (sizeof...(Args) == 0) {
            m_out[name] = {ArgKind::None, [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }};
        } else {
            using P = detail::OpParam<std::remove_cvref_t<Args>...>;
            m_out[name] = {P::kind,
                           [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(P::From(a)); }};
        }
    }

  private:
    std::map<std::string, Operation>& m_out;
};

} // namespace eng
