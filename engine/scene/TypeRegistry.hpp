/*
 * Describes component classes at run time, so code holding only a Component& can reach its members
 * and call its methods by name. TypeRegistry::add makes a TypeInfo, passes it through a
 * TypeBuilder to T::reflect, then files it by name and by C++ type. Each field() or op() call made
 * there appends an entry whose lambdas hold the member pointer. Those lambdas cast the Component&
 * to T with an unchecked static_cast, so an entry may only be used on a component of the class it
 * was registered for.
 */
#pragma once
// Component types and their registered fields and operations. One registration per class serves the
// scene loader, the saver (dumps), the inspector and tests.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/math/Curve.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Template.hpp"

namespace zl {

struct LayerMask {
  uint32_t value = 0;
  // The range test has to come first, since shifting a 32-bit value by a negative count or by 32
  // and more is undefined. With value 5 (binary 101), layers 0 and 2 are in the mask and layer 1
  // is not.
  bool contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  bool operator==(const LayerMask&) const = default;
};

// Tells what the untyped pointer from FieldInfo::address points at, so a reader picks its cast by
// this value. A new kind needs its own branch in TypeBuilder::field.
enum class FieldKind {
  Float,
  Int,
  Bool,
  String,
  Vec2,
  Vec3,
  Color,
  Curve,
  Mask,
  ObjectRef,
  ComponentRef,
  Template,
  Operation,
  FloatArray,
  StringArray,
  Vec3Array,
  ObjectRefArray,
  ComponentRefArray,
  TemplateArray,
  OperationArray
};
const char* fieldKindName(FieldKind k);

using OpArg = std::variant<std::monostate, float, bool, int, std::string>;
struct OperationInfo;

// A named operation of a component, bound in scene data ("Hub:MainMenuController.pause"); widgets call it.
struct OpBinding {
  Ref<Component> target;
  const OperationInfo* op = nullptr;
  OpArg arg;         // a fixed argument given in the scene data, used when the caller passes none
  std::string text;  // the binding as written, for dumps and messages
  explicit operator bool() const { return op && target; }
  void invoke(const OpArg& callerArg = {}) const;
};

// Beyond address, the functions are set only for component references: findOn and readRefs for
// single fields and arrays, storeRef for single ones, storeRefAt for arrays. Elsewhere they stay
// empty, and calling an empty std::function throws, so check kind first.
struct FieldInfo {
  std::string name;
  FieldKind kind;
  std::string refType;                       // component type of a reference field ("" for any)
  std::function<void*(Component&)> address;  // the member inside a component of this type
  // For component references: finds a matching component on an object, and stores one into the field.
  std::function<Component*(Object&)> findOn;
  std::function<void(void* field, Component* c)> storeRef;
  std::function<void(void* field, size_t index, Component* c)> storeRefAt;  // arrays: resize as needed
  std::function<std::vector<Component*>(void* field)> readRefs;             // current targets (for dumps)
};

struct OperationInfo {
  std::string name;
  enum class Arg { None, Float, Bool, Int, String } arg = Arg::None;
  std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  // std::type_index has no default constructor, so the member needs an initial value; add() then
  // sets the real type.
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  const FieldInfo* field(const std::string& n) const;
  const OperationInfo* operation(const std::string& n) const;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using type = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using type = T;
};

class TypeRegistry;

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info, TypeRegistry& reg) : info_(info), reg_(reg) {}

  template <class M>
  TypeBuilder& field(const char* name, M T::*member);

  TypeBuilder& op(const char* name, void (T::*fn)()) {
    info_.operations.push_back(
        {name, OperationInfo::Arg::None, [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  TypeBuilder& op(const char* name, void (T::*fn)(float)) {
    info_.operations.push_back({name, OperationInfo::Arg::Float,
                                [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(argAs<float>(a)); }});
    return *this;
  }
  TypeBuilder& op(const char* name, void (T::*fn)(bool)) {
    info_.operations.push_back({name, OperationInfo::Arg::Bool,
                                [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(argAs<bool>(a)); }});
    return *this;
  }
  TypeBuilder& op(const char* name, void (T::*fn)(int)) {
    info_.operations.push_back({name, OperationInfo::Arg::Int,
                                [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(argAs<int>(a)); }});
    return *this;
  }
  // Numbers are not turned into text: an argument of 5, or none, reaches the method as an empty
  // string.
  TypeBuilder& op(const char* name, void (T::*fn)(std::string)) {
    info_.operations.push_back(
        {name, OperationInfo::Arg::String, [fn](Component& c, const OpArg& a) {
           (static_cast<T&>(c).*fn)(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : std::string());
         }});
    return *this;
  }

 private:
  // Lets a caller pass a different number type than the method takes: 2.7f becomes 2 for an int,
  // 0.5f becomes true for a bool, and true becomes 1 for a float. A string or an empty argument
  // gives zero or false.
  template <class A>
  static A argAs(const OpArg& a) {
    if (auto* f = std::get_if<float>(&a)) return static_cast<A>(*f);
    if (auto* b = std::get_if<bool>(&a)) return static_cast<A>(*b);
    if (auto* i = std::get_if<int>(&a)) return static_cast<A>(*i);
    return A{};
  }
  TypeInfo& info_;
  TypeRegistry& reg_;
};

class TypeRegistry {
 public:
  static TypeRegistry& instance();

  // Registers T under `name`; T provides `static void reflect(TypeBuilder<T>&)`.
  template <class T>
  void add(const std::string& name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = typeid(T);
    info->create = [] { return std::make_unique<T>(); };
    TypeBuilder<T> b(*info, *this);
    // Runs before the info is filed, so lookups see a type only once its fields and operations are
    // complete, and a reflect that throws registers nothing.
    T::reflect(b);
    // The raw pointer has to be taken before the next line moves the info away and leaves it null.
    byType_[info->type] = info.get();
    byName_[name] = std::move(info);
  }
  template <class T>
  bool has() const {
    return byType_.count(typeid(T)) != 0;
  }

  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index t) const;
  // typeid on a reference to a polymorphic object gives its dynamic type, so the key is the
  // component's own class even when the caller holds it as a base.
  const TypeInfo* typeOf(const Component& c) const { return find(std::type_index(typeid(c))); }
  template <class T>
  std::string nameOf() const {
    auto* t = find(std::type_index(typeid(T)));
    return t ? t->name : std::string();
  }
  std::vector<std::string> names() const;

  std::unique_ptr<Component> create(const std::string& name) const;

 private:
  // Owns the infos, while byType_ only borrows them. Each sits in its own allocation, so its
  // address holds when other types are added.
  std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
};

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::field(const char* name, M T::*member) {
  FieldInfo f;
  f.name = name;
  // A type that keeps state built from its fields (a collider's shape) is told when one is reached this
  // way, which is how scene data, the inspector and tests write them.
  if constexpr (requires(T & t) { t.markFieldsChanged(); })
    f.address = [member](Component& c) -> void* {
      T& t = static_cast<T&>(c);
      // Marked on every access, even one that only reads, because the write happens later through
      // the returned pointer and cannot be seen here. Fetch the address again for each later
      // change rather than keeping it.
      t.markFieldsChanged();
      return &(t.*member);
    };
  else
    f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
  if constexpr (std::is_same_v<M, float>)
    f.kind = FieldKind::Float;
  else if constexpr (std::is_same_v<M, int>)
    f.kind = FieldKind::Int;
  else if constexpr (std::is_same_v<M, bool>)
    f.kind = FieldKind::Bool;
  else if constexpr (std::is_same_v<M, std::string>)
    f.kind = FieldKind::String;
  else if constexpr (std::is_same_v<M, Vec2>)
    f.kind = FieldKind::Vec2;
  else if constexpr (std::is_same_v<M, Vec3>)
    f.kind = FieldKind::Vec3;
  else if constexpr (std::is_same_v<M, Color>)
    f.kind = FieldKind::Color;
  else if constexpr (std::is_same_v<M, Curve>)
    f.kind = FieldKind::Curve;
  else if constexpr (std::is_same_v<M, LayerMask>)
    f.kind = FieldKind::Mask;
  else if constexpr (std::is_same_v<M, TemplateRef>)
    f.kind = FieldKind::Template;
  else if constexpr (std::is_same_v<M, ObjectRef>)
    f.kind = FieldKind::ObjectRef;
  else if constexpr (std::is_same_v<M, std::vector<float>>)
    f.kind = FieldKind::FloatArray;
  else if constexpr (std::is_same_v<M, std::vector<std::string>>)
    f.kind = FieldKind::StringArray;
  else if constexpr (std::is_same_v<M, std::vector<Vec3>>)
    f.kind = FieldKind::Vec3Array;
  else if constexpr (std::is_same_v<M, std::vector<ObjectRef>>)
    f.kind = FieldKind::ObjectRefArray;
  else if constexpr (std::is_same_v<M, std::vector<TemplateRef>>)
    f.kind = FieldKind::TemplateArray;
  else if constexpr (std::is_same_v<M, OpBinding>)
    f.kind = FieldKind::Operation;
  else if constexpr (std::is_same_v<M, std::vector<OpBinding>>)
    f.kind = FieldKind::OperationArray;
  else if constexpr (IsRef<M>::value) {
    using C = typename IsRef<M>::type;
    f.kind = FieldKind::ComponentRef;
    f.refType = typeid(C).name();
    f.findOn = [](Object& o) -> Component* { return o.getComponent<C>(); };
    // A null component or one of another class clears the field instead of keeping its former
    // target, since dynamic_cast gives null for both.
    f.storeRef = [](void* field, Component* c) {
      auto* typed = dynamic_cast<C*>(c);
      *static_cast<M*>(field) = typed ? typed->template ref<C>() : M();
    };
    f.readRefs = [](void* field) { return std::vector<Component*>{static_cast<M*>(field)->get()}; };
  } else if constexpr (IsVector<M>::value && IsRef<typename IsVector<M>::type>::value) {
    using R = typename IsVector<M>::type;
    using C = typename IsRef<R>::type;
    f.kind = FieldKind::ComponentRefArray;
    f.refType = typeid(C).name();
    f.findOn = [](Object& o) -> Component* { return o.getComponent<C>(); };
    f.storeRefAt = [](void* field, size_t i, Component* c) {
      auto& v = *static_cast<M*>(field);
      // Grows but never shrinks: storing at index 2 of an empty array makes three entries, with 0
      // and 1 left as default references.
      if (v.size() <= i) v.resize(i + 1);
      auto* typed = dynamic_cast<C*>(c);
      v[i] = typed ? typed->template ref<C>() : R();
    };
    // Adds one entry per slot, without skipping unset references, so positions match the field's
    // indices.
    f.readRefs = [](void* field) {
      std::vector<Component*> out;
      for (auto& r : *static_cast<M*>(field)) out.push_back(r.get());
      return out;
    };
  } else {
    // The kinds above match exact types, so a double or unsigned member stops the build here. The
    // condition depends on M so that it fails only when this branch is instantiated.
    static_assert(sizeof(M) == 0, "field type cannot be registered");
  }
  info_.fields.push_back(std::move(f));
  return *this;
}

}  // namespace zl
