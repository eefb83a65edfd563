#pragma once
// Fields of a component, listed once per class and visited for loading, copying and dumping.
//
//   void LevelLoader::Fields(FieldVisitor& v) {
//       v(FIELD(Levels));                 // std::vector<Ref<GameObject>>, named "Levels" in data
//       v(FIELD(garageName));             // std::string
//       v("lightType", type);             // a data name that differs from the member's
//   }
//
// Supported: bool, int, float, std::string, Vector2, Vector3, Quaternion (Euler degrees in data),
// Color, enums (with EnumNames<T>), Ref<GameObject>, Ref<T> for any component type, assets
// (std::shared_ptr<T> of a registered asset type), AnyValue (a value whose kind the data picks),
// structs that list their own fields with a `void Fields(FieldVisitor&)` member (a JSON object in
// data), and std::vector of any of these.
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

/// A field whose name in data is the member's own name: `v(FIELD(garageName))`.
#define FIELD(member) #member, member

namespace eng {

class GameObject;
class Component;

/// Names of an enum's values, in order of their integer values 0..n-1. Specialise per enum:
///   template <> struct EnumNames<CameraMode> { static constexpr const char* names[] = {"A", "B"}; };
template <class T>
struct EnumNames;

/// A field holding a reference to an object or a component.
class RefField {
  public:
    virtual ~RefField() = default;
    virtual Object* Get() const = 0;
    /// Points the field at `target` (a GameObject or a Component); for a component field and a
    /// GameObject target, takes the object's first component of the field's type. False when the
    /// target is not of the field's type.
    virtual bool Assign(Object* target) = 0;
    virtual void Clear() = 0;
    virtual const char* TypeName() const = 0;
};

/// A field holding an asset (texture, sound, prefab, ...).
class AssetField {
  public:
    virtual ~AssetField() = default;
    /// Loads `path` (relative to the asset folder). False with `error` set when it can't.
    virtual bool Load(const std::string& path, std::string& error) = 0;
    virtual std::string Path() const = 0;
    /// The shared asset itself, type-erased (copies share it).
    virtual std::shared_ptr<void> Raw() const = 0;
    virtual void SetRaw(std::shared_ptr<void> asset) = 0;
    virtual void Clear() = 0;
};

class FieldVisitor;

/// A group of fields written as one JSON object in data (one entry of a button's click list).
class StructField {
  public:
    virtual ~StructField() = default;
    virtual void VisitFields(FieldVisitor& v) = 0;
};

/// A value whose kind the data picks: null, a bool, an integer, a number, a string or an object
/// reference {"ref": id} (the argument of an operation bound to a button).
struct AnyValue {
    enum class Kind { None, Bool, Int, Float, String, Object };
    Kind kind = Kind::None;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Ref<GameObject> object;
};

/// A std::vector field.
class ArrayField {
  public:
    virtual ~ArrayField() = default;
    virtual size_t Size() const = 0;
    virtual void Resize(size_t n) = 0;
    virtual void VisitElement(size_t i, FieldVisitor& v, const char* name) = 0;
};

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(const char* name, bool& value) = 0;
    virtual void Visit(const char* name, int& value) = 0;
    virtual void Visit(const char* name, float& value) = 0;
    virtual void Visit(const char* name, std::string& value) = 0;
    virtual void Visit(const char* name, Vector2& value) = 0;
    virtual void Visit(const char* name, Vector3& value) = 0;
    virtual void Visit(const char* name, Quaternion& value) = 0;
    virtual void Visit(const char* name, Color& value) = 0;
    virtual void VisitEnum(const char* name, int& value, std::span<const char* const> names) = 0;
    virtual void VisitRef(const char* name, RefField& field) = 0;
    virtual void VisitAsset(const char* name, AssetField& field) = 0;
    virtual void VisitArray(const char* name, ArrayField& field) = 0;
    /// Nested fields; the default visits them in place (right for visitors that go by order).
    virtual void VisitStruct(const char*, StructField& field) { field.VisitFields(*this); }
    /// The default visits kind, b, i, f, s and object in turn (defined in SceneClone.cpp).
    virtual void VisitAny(const char* name, AnyValue& value);

    template <class T>
    void operator()(const char* name, T& value);
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

template <class T>
class RefFieldOf : public RefField {
  public:
    explicit RefFieldOf(Ref<T>& r) : m_ref(r) {}
    Object* Get() const override { return m_ref.get(); }
    bool Assign(Object* target) override;
    void Clear() override { m_ref.Reset(); }
    const char* TypeName() const override;

  private:
    Ref<T>& m_ref;
};

/// Loader for an asset type; defined by the asset module for each registered type.
template <class T>
struct AssetLoader;

template <class T>
class AssetFieldOf : public AssetField {
  public:
    explicit AssetFieldOf(std::shared_ptr<T>& p) : m_ptr(p) {}
    bool Load(const std::string& path, std::string& error) override {
        m_ptr = AssetLoader<T>::Load(path, error);
        return m_ptr != nullptr;
    }
    std::string Path() const override { return m_ptr ? AssetLoader<T>::PathOf(*m_ptr) : std::string(); }
    std::shared_ptr<void> Raw() const override { return m_ptr; }
    void SetRaw(std::shared_ptr<void> asset) override { m_ptr = std::static_pointer_cast<T>(asset); }
    void Clear() override { m_ptr.reset(); }

  private:
    std::shared_ptr<T>& m_ptr;
};

template <class T>
class StructFieldOf : public StructField {
  public:
    explicit StructFieldOf(T& s) : m_s(s) {}
    void VisitFields(FieldVisitor& v) override { m_s.Fields(v); }

  private:
    T& m_s;
};

template <class T>
concept FieldStruct = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
}
&&!std::is_base_of_v<Component, T>;

template <class E>
class ArrayFieldOf : public ArrayField {
  public:
    explicit ArrayFieldOf(std::vector<E>& v) : m_vec(v) {}
    size_t Size() const override { return m_vec.size(); }
    void Resize(size_t n) override { m_vec.resize(n); }
    void VisitElement(size_t i, FieldVisitor& v, const char* name) override {
        if constexpr (std::is_same_v<E, bool>) {
            bool b = m_vec[i]; // vector<bool> has no bool&
            v(name, b);
            m_vec[i] = b;
        } else {
            v(name, m_vec[i]);
        }
    }

  private:
    std::vector<E>& m_vec;
};

} // namespace detail

template <class T>
void FieldVisitor::operator()(const char* name, T& value) {
    if constexpr (std::is_enum_v<T>) {
        int i = static_cast<int>(value);
        VisitEnum(name, i, std::span<const char* const>(EnumNames<T>::names));
        value = static_cast<T>(i);
    } else if constexpr (detail::IsVector<T>::value) {
        detail::ArrayFieldOf<typename T::value_type> a(value);
        VisitArray(name, a);
    } else if constexpr (detail::IsRef<T>::value) {
        detail::RefFieldOf<std::remove_cvref_t<decltype(*value.get())>> r(value);
        VisitRef(name, r);
    } else if constexpr (detail::IsShared<T>::value) {
        detail::AssetFieldOf<typename T::element_type> a(value);
        VisitAsset(name, a);
    } else if constexpr (std::is_same_v<T, AnyValue>) {
        VisitAny(name, value);
    } else if constexpr (detail::FieldStruct<T>) {
        detail::StructFieldOf<T> s(value);
        VisitStruct(name, s);
    } else {
        Visit(name, value);
    }
}

} // namespace eng
